// A tiny engine for white-box tests of the entity framework: a handful of
// edicts, a string arena, searches by name, and recorded alerts. Only the
// operations the framework calls are filled; the rest stay null.
#pragma once

#include <string>
#include <vector>

#include "common/edict.h"
#include "common/engine_api.h"

namespace fake {

struct Alert {
    int level;
    std::string text;
};

// Resets the edicts, strings and alerts and binds the module to the fake.
void Install();

edict_s* World();
// A fresh used edict (the lowest free slot above the world).
edict_s* NewEdict();
// Frees at once, as the engine's RemoveEntity does: serial bumped.
void Free(edict_s* e);
string_t Alloc(const char* text);
globalvars_t& Globals();
// Runs 0.1 s frames until the time: due thinks in edict order (the clock
// set to nextthink for the call), then kill-flagged edicts are freed.
void RunUntil(float time);
// What the next traces answer, and the options of the last one.
void SetTrace(float fraction, bool inOpen = false, bool inWater = false);
int LastTraceOptions();
// Used edicts of a class name.
int CountClass(const char* className);

const std::vector<Alert>& Alerts();
// Alerts of one level whose text contains the fragment.
int CountAlerts(int level, const std::string& fragment);

}  // namespace fake
