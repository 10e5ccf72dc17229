// The movement code's three entry points, bound by the engine through the
// entry-point table (slots 34, 35, 36).
#pragma once

#include "common/pmove.h"
#include "common/platform.h"

// Runs one user command on the record; server is non-zero on the server.
SORREL_EXPORT void PM_Move(pmove_s* record, int server);
// Once per process, before anything else: stuck table and material table.
SORREL_EXPORT void PM_Init(pmove_s* record);
// Material letter of a texture name; 'C' when unknown (or null).
SORREL_EXPORT char PM_FindTextureType(const char* name);
