// The members the rules read (rules_seams.h).
#include "rules/rules_seams.h"

#include "engine/util.h"
#include "player/player.h"
#include "weapons/hornetgun.h"
#include "weapons/items.h"
#include "weapons/weapons.h"

// ---- the player -----------------------------------------------------------------

CBaseEntity* RulesPlayerEntity(CBasePlayer* player) { return player; }
// Hands out the address of the player's own field, so a write through it changes the player. The
// pointer is good only as long as the player exists.
float* RulesFallVelocity(CBasePlayer* player) { return player ? &player->m_flFallVelocity : nullptr; }
CBasePlayerItem* RulesActiveItem(CBasePlayer* player) { return player ? player->m_pActiveItem : nullptr; }
// A missing player reads as -1 rather than 0, so it can be told from a player who has run out.
int RulesAmmoInventory(CBasePlayer* player, int index) { return player ? player->AmmoInventory(index) : -1; }
edict_s* RulesSelectSpawnPoint(CBasePlayer* player) { return EntSelectSpawnPoint(player); }

// ---- the inventory, weapons and ammunition --------------------------------------------

int RulesHasPlayerItem(CBasePlayer* player, CBasePlayerItem* weapon) {
    return player && weapon ? player->HasPlayerItem(weapon) : 0;
}
int RulesAmmoIndex(const char* ammoName) { return CBasePlayer::GetAmmoIndex(ammoName); }

// The conversion needs the full class definition, which sources that see only the forward
// declarations lack. A null pointer stays null through the upcast.
CBaseEntity* RulesWeaponEntity(CBasePlayerItem* weapon) { return weapon; }
CBaseEntity* RulesAmmoEntity(CBasePlayerAmmo* ammo) { return ammo; }
// No weapon counts as one that can be put away, so empty hands never block a switch.
// RulesCanDeploy answers the opposite for null, as there is nothing to draw.
int RulesCanHolster(CBasePlayerItem* weapon) { return weapon ? weapon->CanHolster() : 1; }
const char* RulesPrimaryAmmoName(CBasePlayerItem* weapon) { return weapon ? weapon->pszAmmo1() : nullptr; }
int RulesPrimaryAmmoMax(CBasePlayerItem* weapon) { return weapon ? weapon->iMaxAmmo1() : 0; }

// ---- the pick-up items ------------------------------------------------------------------

CBaseEntity* RulesItemEntity(CItem* item) { return item; }

// ---- what the deathmatch rules read of weapons ----------------------------------------

int RulesCanDeploy(CBasePlayerItem* weapon) { return weapon ? weapon->CanDeploy() : 0; }
int RulesItemWeight(CBasePlayerItem* weapon) { return weapon ? weapon->iWeight() : -1; }
int RulesItemFlags(CBasePlayerItem* weapon) { return weapon ? weapon->iFlags() : 0; }
int RulesItemId(CBasePlayerItem* weapon) { return weapon ? weapon->m_iId : 0; }
// Both a null weapon and a null name end up as "", so the result can be compared or printed
// without a check.
const char* RulesItemName(CBasePlayerItem* weapon) {
    const char* name = weapon ? weapon->pszName() : nullptr;
    return name ? name : "";
}
// Unlike RulesItemName, this gives null for a null weapon, so a caller must test it before using
// it as a string.
const char* RulesItemClassName(CBasePlayerItem* weapon) {
    return weapon ? STRING(weapon->m_pevSelf->classname) : nullptr;
}
// Null in gives null out, so a loop over a slot's list can simply run until the result is null.
CBasePlayerItem* RulesNextItem(CBasePlayerItem* weapon) { return weapon ? weapon->m_pNext : nullptr; }
int RulesSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon) {
    return player && weapon ? player->SwitchWeapon(weapon) : 0;
}
int RulesHasNamedItem(CBasePlayer* player, const char* className) {
    return player && className ? player->HasNamedPlayerItem(className) : 0;
}
void RulesRemoveAllItems(CBasePlayer* player, int removeSuit) {
    if (player) player->RemoveAllItems(removeSuit);
}

int RulesHornetMode(CBasePlayerItem* weapon) {
    // The id is compared first, which spares other weapons the cast; the cast then confirms the
    // type before Mode is called. Failing either test gives -1.
    if (!weapon || weapon->m_iId != WEAPON_HORNETGUN) return -1;
    CHgun* gun = dynamic_cast<CHgun*>(weapon);
    return gun ? gun->Mode() : -1;
}
