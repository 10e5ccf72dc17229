// The members the rules read (rules_seams.h). The player's are final; the
// weapon, item and ammunition ones are placeholders until those classes are
// built: no such object exists before then, so they only ever see null.
#include "rules/rules_seams.h"

#include "engine/util.h"
#include "player/player.h"

// ---- the player -----------------------------------------------------------------

CBaseEntity* RulesPlayerEntity(CBasePlayer* player) { return player; }
float* RulesFallVelocity(CBasePlayer* player) { return player ? &player->m_flFallVelocity : nullptr; }
CBasePlayerItem* RulesActiveItem(CBasePlayer* player) { return player ? player->m_pActiveItem : nullptr; }
int RulesAmmoInventory(CBasePlayer* player, int index) { return player ? player->AmmoInventory(index) : -1; }
edict_s* RulesSelectSpawnPoint(CBasePlayer* player) { return EntSelectSpawnPoint(player); }

// ---- placeholders until the inventory and the weapon framework --------------------

int RulesHasPlayerItem(CBasePlayer*, CBasePlayerItem*) { return 0; }  // nothing is carried yet
int RulesAmmoIndex(const char*) { return -1; }  // the registry is empty

CBaseEntity* RulesWeaponEntity(CBasePlayerItem*) { return nullptr; }
CBaseEntity* RulesItemEntity(CItem*) { return nullptr; }
CBaseEntity* RulesAmmoEntity(CBasePlayerAmmo*) { return nullptr; }
int RulesCanHolster(CBasePlayerItem*) { return 1; }
const char* RulesPrimaryAmmoName(CBasePlayerItem*) { return nullptr; }
int RulesPrimaryAmmoMax(CBasePlayerItem*) { return 0; }
