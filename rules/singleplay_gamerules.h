// The single-player rules: one player, nothing respawns, no teams.
#pragma once

#include "rules/gamerules.h"

// Holds no data of its own: the answers come from constants, globals or the objects passed in, so
// one call does not affect the next. An override added here has to match the signature in
// CGameRules exactly, which the override keyword makes the compiler check.
class CKestrelRules : public CGameRules {
public:
    // Loads the skill data for the level.
    CKestrelRules();

    void Think() override;
    int IsAllowedToSpawn(CBaseEntity* entity) override;
    int FAllowFlashlight() override;
    // Nonzero allows the switch; the second argument is not consulted.
    int FShouldSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon) override;
    int GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) override;
    int IsMultiplayer() override;
    int IsDeathmatch() override;
    int IsCoOp() override;
    // Nonzero lets the client in. rejectReason is an output buffer that this version does not
    // touch.
    int ClientConnected(edict_s* client, const char* name, const char* address, char* rejectReason) override;
    void InitHUD(CBasePlayer* player) override;
    void ClientDisconnected(edict_s* client) override;
    // Reads the player's fall velocity but does not change it.
    float FlPlayerFallDamage(CBasePlayer* player) override;
    void PlayerSpawn(CBasePlayer* player) override;
    void PlayerThink(CBasePlayer* player) override;
    int FPlayerCanRespawn(CBasePlayer* player) override;
    float FlPlayerSpawnTime(CBasePlayer* player) override;
    // Only on the easiest level.
    int AllowAutoTargetCrosshair() override;
    // One point whoever the two are, null included.
    int IPointsForKill(CBasePlayer* attacker, CBasePlayer* victim) override;
    void PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    void DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    void PlayerGotWeapon(CBasePlayer* player, CBasePlayerItem* weapon) override;
    int WeaponShouldRespawn(CBasePlayerItem* weapon) override;
    // The -1 returned here goes with the no-respawn answer of WeaponShouldRespawn; the item and
    // ammunition pairs follow the same pattern.
    float FlWeaponRespawnTime(CBasePlayerItem* weapon) override;
    float FlWeaponTryRespawn(CBasePlayerItem* weapon) override;
    // Where the weapon lies at the moment of the call, not where the map first placed it.
    Vector VecWeaponRespawnSpot(CBasePlayerItem* weapon) override;
    int CanHaveItem(CBasePlayer* player, CItem* item) override;
    void PlayerGotItem(CBasePlayer* player, CItem* item) override;
    int ItemShouldRespawn(CItem* item) override;
    float FlItemRespawnTime(CItem* item) override;
    Vector VecItemRespawnSpot(CItem* item) override;
    void PlayerGotAmmo(CBasePlayer* player, char* ammoName, int count) override;
    int AmmoShouldRespawn(CBasePlayerAmmo* ammo) override;
    float FlAmmoRespawnTime(CBasePlayerAmmo* ammo) override;
    Vector VecAmmoRespawnSpot(CBasePlayerAmmo* ammo) override;
    float FlHealthChargerRechargeTime() override;
    int DeadPlayerWeapons(CBasePlayer* player) override;
    int DeadPlayerAmmo(CBasePlayer* player) override;
    // Never null; the empty name stands for no team.
    const char* GetTeamID(CBaseEntity* entity) override;
    // The same answer for any pair, even an entity and itself.
    int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) override;
    int FAllowMonsters() override;
};
