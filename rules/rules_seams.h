// What the rules read of players, weapons, items and ammunition: each
// function stands for the one member it names, so that the rules' sources
// need only the forward declarations of rules_fwd.h. Every function accepts
// null.
#pragma once

#include "rules/rules_fwd.h"

// The object as an entity (its entity variables): the implicit upcast.
CBaseEntity* RulesPlayerEntity(CBasePlayer* player);
CBaseEntity* RulesWeaponEntity(CBasePlayerItem* weapon);
CBaseEntity* RulesItemEntity(CItem* item);
CBaseEntity* RulesAmmoEntity(CBasePlayerAmmo* ammo);

// player->m_flFallVelocity; null when there is no player.
float* RulesFallVelocity(CBasePlayer* player);
// player->m_pActiveItem.
CBasePlayerItem* RulesActiveItem(CBasePlayer* player);
// player->HasPlayerItem(weapon).
int RulesHasPlayerItem(CBasePlayer* player, CBasePlayerItem* weapon);
// player->AmmoInventory(index).
int RulesAmmoInventory(CBasePlayer* player, int index);
// CBasePlayer::GetAmmoIndex(name): 1..31, or -1.
int RulesAmmoIndex(const char* ammoName);

// weapon->CanHolster().
int RulesCanHolster(CBasePlayerItem* weapon);
// The weapon's item-info entry: pszAmmo1 (null for none) and iMaxAmmo1.
const char* RulesPrimaryAmmoName(CBasePlayerItem* weapon);
int RulesPrimaryAmmoMax(CBasePlayerItem* weapon);

// weapon->CanDeploy().
int RulesCanDeploy(CBasePlayerItem* weapon);
// The weapon's item-info entry: iWeight (-1 for null), iFlags, iId, pszName
// ("" for null).
int RulesItemWeight(CBasePlayerItem* weapon);
int RulesItemFlags(CBasePlayerItem* weapon);
int RulesItemId(CBasePlayerItem* weapon);
const char* RulesItemName(CBasePlayerItem* weapon);
// The item's class name (its entity's classname); null for null.
const char* RulesItemClassName(CBasePlayerItem* weapon);
// The next item of a slot's list (m_pNext).
CBasePlayerItem* RulesNextItem(CBasePlayerItem* weapon);
// player->SwitchWeapon(weapon).
int RulesSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon);
// player->HasNamedPlayerItem(className).
int RulesHasNamedItem(CBasePlayer* player, const char* className);
// player->RemoveAllItems(removeSuit).
void RulesRemoveAllItems(CBasePlayer* player, int removeSuit);
// The hornet gun's fire mode (m_iMode); -1 when the item is not a hornet gun.
int RulesHornetMode(CBasePlayerItem* weapon);

// EntSelectSpawnPoint(player): the spawn-point choice; never null (the
// world when the map has no spawn point).
edict_s* RulesSelectSpawnPoint(CBasePlayer* player);
