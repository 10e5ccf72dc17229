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

// Placeholder until the rules issue: whether surfaces make impact sounds
// (the rules' PlayTextureSounds). True while no rules object exists.
bool GameRulesPlayTextureSounds();

// Placeholder until the rules issue: whether the game is multiplayer (the
// rules' IsMultiplayer). Without a rules object, whether the engine runs a
// deathmatch game, which is what the installed rules will answer.
bool GameRulesIsMultiplayer();
