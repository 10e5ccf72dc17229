// Placeholders for the callees of the deathmatch rules and the operator's
// commands not written yet: the box marker. Each does nothing harmful
// until its real definition replaces it here; the call sites are final.
#include "rules/multiplay_placeholders.h"

#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/multiplay_gamerules.h"

// ---- the box marker --------------------------------------------------------------
// The marker class is not built yet: the creation fails (and says so).
CBaseEntity* SRL_CreateBoxMarker(const Vector& centre, const Vector&) {
    return CBaseEntity::Create("boxmarker", centre, g_vecZero, nullptr);
}

