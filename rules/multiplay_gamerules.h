// The deathmatch rules: every player respawns, taken weapons and items come
// back, the match ends at a frag or time limit with an intermission and a
// change to the next map, and kills are scored, announced and policed.
//
// Where the operations live: construction, the answers, the per-frame think
// with the limits, the intermission and the level change here
// (multiplay_gamerules.cpp); connection, the HUD start with the message of
// the day and disconnection in multiplay_clients.cpp; kills and death
// notices in multiplay_kills.cpp; the map cycle in map_cycle.cpp; the
// published variables and the close of a map vote in map_vote.cpp; spawn
// equipment in multiplay_equipment.cpp and equipment_words.cpp.
#pragma once

#include "rules/gamerules.h"

class CKestrelMultiplay : public CGameRules {
public:
    CKestrelMultiplay();

    // Chooses the next map: writes "sr_map" and "sr_nextmap".
    void SRL_PreChangeLevel() override;
    void RefreshSkillData() override;
    void Think() override;
    int IsAllowedToSpawn(CBaseEntity* entity) override;
    int FAllowFlashlight() override;
    int FShouldSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon) override;
    int GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) override;
    int IsMultiplayer() override;
    int IsDeathmatch() override;
    int IsCoOp() override;
    int ClientConnected(edict_s* client, const char* name, const char* address, char* rejectReason) override;
    void InitHUD(CBasePlayer* player) override;
    void ClientDisconnected(edict_s* client) override;
    void UpdateGameMode(CBasePlayer* player) override;
    float FlPlayerFallDamage(CBasePlayer* player) override;
    int FPlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) override;
    void PlayerSpawn(CBasePlayer* player) override;
    void PlayerThink(CBasePlayer* player) override;
    int FPlayerCanRespawn(CBasePlayer* player) override;
    float FlPlayerSpawnTime(CBasePlayer* player) override;
    edict_s* GetPlayerSpawnSpot(CBasePlayer* player) override;
    int AllowAutoTargetCrosshair() override;
    int ClientCommand(CBasePlayer* player, const char* command) override;
    int IPointsForKill(CBasePlayer* attacker, CBasePlayer* victim) override;
    void PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    void DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) override;
    int CanHavePlayerItem(CBasePlayer* player, CBasePlayerItem* weapon) override;
    void PlayerGotWeapon(CBasePlayer* player, CBasePlayerItem* weapon) override;
    int WeaponShouldRespawn(CBasePlayerItem* weapon) override;
    float FlWeaponRespawnTime(CBasePlayerItem* weapon) override;
    float FlWeaponTryRespawn(CBasePlayerItem* weapon) override;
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
    float FlHEVChargerRechargeTime() override;
    int DeadPlayerWeapons(CBasePlayer* player) override;
    int DeadPlayerAmmo(CBasePlayer* player) override;
    const char* GetTeamID(CBaseEntity* entity) override;
    int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) override;
    int PlayTextureSounds() override;
    int PlayFootstepSounds(CBasePlayer* player, float volume) override;
    int FAllowMonsters() override;
    void EndMultiplayerGame() override;

    // ---- The modification's operations, after the interface's ----
    virtual void SRL_ClientDisconnected(edict_s* client, CBasePlayer* player);
    // The spawn effect, which also starts spawn protection.
    virtual void SRL_PlayerSpawn(CBasePlayer* player);
    // The HUD start of the modification: its counters and the version banner.
    virtual void SRL_InitHUD(CBasePlayer* player);
    // Once per frame before the limits: the published variables and the votes.
    virtual void SRL_Think();
    virtual void SRL_GiveGunsAndAmmo(CBasePlayer* player);
    virtual void SRL_GiveItems(CBasePlayer* player);
    virtual void SRL_UpdateGuns();
    virtual void SRL_UpdateMods();
    // Changes to the map named by "sr_nextmap" (the current one when that
    // name is empty or not a map name).
    virtual void ChangeLevel();
    // Starts the intermission, once per match.
    virtual void GoToIntermission();

    // The engine time from which the intermission may end.
    float m_flIntermissionEnd = 0;
    // A player pressed an ending button during the intermission.
    int m_fIntermissionButtonHit = 0;

protected:
    // The message of the day, in chunks, after the server's name.
    void SendMOTDToClient(edict_s* client);

private:
    void RefreshDeathmatchSkill();
};

// The time the intermission began; 0 until then.
extern float g_flIntermissionStartTime;

// The "ScoreInfo" of one player to every client.
void SendScoreInfoAll(CBasePlayer* player);
