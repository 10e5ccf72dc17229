// Placeholder until the rules issue: no rules object exists yet, so every
// entity is allowed to spawn. Replaced by the rules' own definitions.
#include "rules/gamerules.h"

CGameRules* g_pGameRules = nullptr;

bool GameRulesAllowsSpawn(CBaseEntity*) { return true; }
