/*
 * Answers the game's rule questions for single play, mostly with constants: everything is allowed,
 * nothing respawns and nobody is a team mate. The event hooks for spawns, kills and pick-ups are
 * empty, so no score or match state is kept here. Only a few answers are worked out, from the
 * active weapon, the fall speed, the skill level or an entity's origin, and these reach players
 * and items through the functions of rules_seams.h.
 */
#include "rules/singleplay_gamerules.h"

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "rules/rules_seams.h"

namespace {

// Where a taken thing would come back: where it lies. Nothing comes back in
// single play, but callers still ask.
Vector OriginOf(CBaseEntity* entity) { return entity ? entity->m_pevSelf->origin : g_vecZero; }

}  // namespace

// Runs once for each rules object, so the skill values are reloaded whenever new rules are
// created.
CKestrelRules::CKestrelRules() { CGameRules::RefreshSkillData(); }

void CKestrelRules::Think() {}
int CKestrelRules::IsAllowedToSpawn(CBaseEntity*) { return 1; }
int CKestrelRules::FAllowFlashlight() { return 1; }

// The offered weapon plays no part: the answer depends only on whether the active one can be
// holstered. Empty hands always accept.
int CKestrelRules::FShouldSwitchWeapon(CBasePlayer* player, CBasePlayerItem*) {
    CBasePlayerItem* active = RulesActiveItem(player);
    return active ? RulesCanHolster(active) : 1;
}

// Reports that no switch took place; both arguments are ignored.
int CKestrelRules::GetNextBestWeapon(CBasePlayer*, CBasePlayerItem*) { return 0; }
int CKestrelRules::IsMultiplayer() { return 0; }
int CKestrelRules::IsDeathmatch() { return 0; }
int CKestrelRules::IsCoOp() { return 0; }
// Accepts every client, so the reject reason is left unwritten.
int CKestrelRules::ClientConnected(edict_s*, const char*, const char*, char*) { return 1; }
void CKestrelRules::InitHUD(CBasePlayer*) {}
void CKestrelRules::ClientDisconnected(edict_s*) {}

// The damage follows from the fall speed the player has at the call, so that speed must not be
// reset before asking. A null player takes 0.
float CKestrelRules::FlPlayerFallDamage(CBasePlayer* player) {
    float* fallVelocity = RulesFallVelocity(player);
    return fallVelocity ? RealisticFallDamage(*fallVelocity) : 0.0f;
}

void CKestrelRules::PlayerSpawn(CBasePlayer*) {}
void CKestrelRules::PlayerThink(CBasePlayer*) {}
int CKestrelRules::FPlayerCanRespawn(CBasePlayer*) { return 1; }
// The current time as spawn time means there is no wait.
float CKestrelRules::FlPlayerSpawnTime(CBasePlayer*) { return gpGlobals->time; }
int CKestrelRules::AllowAutoTargetCrosshair() { return g_iSkillLevel == 1 ? 1 : 0; }
int CKestrelRules::IPointsForKill(CBasePlayer*, CBasePlayer*) { return 1; }
void CKestrelRules::PlayerKilled(CBasePlayer*, entvars_s*, entvars_s*) {}
void CKestrelRules::DeathNotice(CBasePlayer*, entvars_s*, entvars_s*) {}
void CKestrelRules::PlayerGotWeapon(CBasePlayer*, CBasePlayerItem*) {}
int CKestrelRules::WeaponShouldRespawn(CBasePlayerItem*) { return ANSWER_WEAPON_NO_RESPAWN; }
float CKestrelRules::FlWeaponRespawnTime(CBasePlayerItem*) { return -1.0f; }
float CKestrelRules::FlWeaponTryRespawn(CBasePlayerItem*) { return 0.0f; }
// A null weapon gives g_vecZero, the map's origin, instead of a crash; the item and ammunition
// versions below behave alike.
Vector CKestrelRules::VecWeaponRespawnSpot(CBasePlayerItem* weapon) { return OriginOf(RulesWeaponEntity(weapon)); }
int CKestrelRules::CanHaveItem(CBasePlayer*, CItem*) { return 1; }
void CKestrelRules::PlayerGotItem(CBasePlayer*, CItem*) {}
int CKestrelRules::ItemShouldRespawn(CItem*) { return ANSWER_ITEM_NO_RESPAWN; }
float CKestrelRules::FlItemRespawnTime(CItem*) { return -1.0f; }
Vector CKestrelRules::VecItemRespawnSpot(CItem* item) { return OriginOf(RulesItemEntity(item)); }
void CKestrelRules::PlayerGotAmmo(CBasePlayer*, char*, int) {}
int CKestrelRules::AmmoShouldRespawn(CBasePlayerAmmo*) { return ANSWER_AMMO_NO_RESPAWN; }
float CKestrelRules::FlAmmoRespawnTime(CBasePlayerAmmo*) { return -1.0f; }
Vector CKestrelRules::VecAmmoRespawnSpot(CBasePlayerAmmo* ammo) { return OriginOf(RulesAmmoEntity(ammo)); }
float CKestrelRules::FlHealthChargerRechargeTime() { return 0.0f; }
int CKestrelRules::DeadPlayerWeapons(CBasePlayer*) { return ANSWER_DROP_NO_GUNS; }
int CKestrelRules::DeadPlayerAmmo(CBasePlayer*) { return ANSWER_DROP_NO_AMMO; }
// An empty string, not null, so callers may read its first character.
const char* CKestrelRules::GetTeamID(CBaseEntity*) { return ""; }
int CKestrelRules::PlayerRelationship(CBaseEntity*, CBaseEntity*) { return RELATION_NOT_TEAMMATE; }
int CKestrelRules::FAllowMonsters() { return 1; }
