// The game rules behind g_pGameRules. The rules classes come with the rules
// work; until then only what the entity framework asks of them is here.
#pragma once

class CBaseEntity;
class CGameRules;

extern CGameRules* g_pGameRules;

// Placeholder until the rules issue: whether the rules let an entity exist
// after its spawn (the rules' IsAllowedToSpawn). True while no rules object
// exists.
bool GameRulesAllowsSpawn(CBaseEntity* entity);
