// Temporary-entity writers of impact effects (engine message 23, the effect
// type first).
#pragma once

#include "common/vector.h"

// A shower of sparks at a position, for the clients that can see it.
void UTIL_Sparks(const Vector& position);
