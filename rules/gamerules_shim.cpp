// Placeholder until the rules issue: no rules object exists yet, so every
// entity is allowed to spawn. Replaced by the rules' own definitions.
#include "rules/gamerules.h"

#include "engine/enginecallback.h"

CGameRules* g_pGameRules = nullptr;

bool GameRulesAllowsSpawn(CBaseEntity*) { return true; }

bool GameRulesPlayTextureSounds() { return true; }

bool GameRulesIsMultiplayer() { return gpGlobals->deathmatch != 0.0f; }
