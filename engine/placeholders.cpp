// Entry points (and a few entity defaults) whose behaviour is not written
// yet. Each does nothing harmful until its real definition replaces it
// here; the entry table already names them by their final names.
#include <cstring>

#include "cbase.h"
#include "combat.h"
#include "entry_points.h"

// ---- placeholders until chat and the client commands exist ------------------------------
void ClientCommand(edict_s*) {}
void ClientUserInfoChanged(edict_s*, char*) {}
