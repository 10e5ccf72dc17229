// The game rules behind g_pGameRules: every question whose answer depends on
// the kind of game being played. The world's precache deletes the previous
// rules object and installs the next one at every level start.
#pragma once

#include "common/vector.h"
#include "rules/rules_fwd.h"

// Answers of the respawn and dead-player questions; callers compare against
// these numbers.
enum RULES_ANSWER : int {
    ANSWER_WEAPON_RESPAWNS = 1,
    ANSWER_WEAPON_NO_RESPAWN = 2,
    ANSWER_AMMO_RESPAWNS = 3,
    ANSWER_AMMO_NO_RESPAWN = 4,
    ANSWER_ITEM_RESPAWNS = 5,
    ANSWER_ITEM_NO_RESPAWN = 6,
    ANSWER_DROP_ALL_GUNS = 7,
    ANSWER_DROP_ACTIVE_GUN = 8,
    ANSWER_DROP_NO_GUNS = 9,
    ANSWER_DROP_ALL_AMMO = 10,
    ANSWER_DROP_ACTIVE_AMMO = 11,
    ANSWER_DROP_NO_AMMO = 12,
};

// Answers of PlayerRelationship; callers only test for the teammate.
constexpr int RELATION_NOT_TEAMMATE = 0;
constexpr int RELATION_TEAMMATE = 1;

// The interface every rules object answers. The slot order is fixed (the
// deathmatch rules add their own operations after slot 60); a default body
// here is the answer of every kind of game that does not override it.
class CGameRules {
public:
    /*  0 */ virtual void SRL_PreChangeLevel();
    // Reloads gSkillData from the "skill" level and the sk_ variables.
    /*  1 */ virtual void RefreshSkillData();
    // Once per server frame.
    /*  2 */ virtual void Think() = 0;
    // 0 makes the dispatch remove a new entity.
    /*  3 */ virtual int IsAllowedToSpawn(CBaseEntity* entity) = 0;
    /*  4 */ virtual int FAllowFlashlight() = 0;
    /*  5 */ virtual int FShouldSwitchWeapon(CBasePlayer* player, CBasePlayerItem* weapon) = 0;
    // 1 when it switched the player to another weapon.
    /*  6 */ virtual int GetNextBestWeapon(CBasePlayer* player, CBasePlayerItem* current) = 0;
    /*  7 */ virtual int IsMultiplayer() = 0;
    /*  8 */ virtual int IsDeathmatch() = 0;
    /*  9 */ virtual int IsTeamplay();
    /* 10 */ virtual int IsCoOp() = 0;
    /* 11 */ virtual const char* GetGameDescription();
    // 0 refuses the client; the reason goes into rejectReason (128 bytes).
    /* 12 */ virtual int ClientConnected(edict_s* client, const char* name, const char* address,
                                         char* rejectReason) = 0;
    /* 13 */ virtual void InitHUD(CBasePlayer* player) = 0;
    /* 14 */ virtual void ClientDisconnected(edict_s* client) = 0;
    /* 15 */ virtual void UpdateGameMode(CBasePlayer* player);
    /* 16 */ virtual float FlPlayerFallDamage(CBasePlayer* player) = 0;
    /* 17 */ virtual int FPlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker);
    /* 18 */ virtual int ShouldAutoAim(CBasePlayer* player, edict_s* target);
    /* 19 */ virtual void PlayerSpawn(CBasePlayer* player) = 0;
    // Every player frame.
    /* 20 */ virtual void PlayerThink(CBasePlayer* player) = 0;
    /* 21 */ virtual int FPlayerCanRespawn(CBasePlayer* player) = 0;
    /* 22 */ virtual float FlPlayerSpawnTime(CBasePlayer* player) = 0;
    // Moves the player onto a spawn spot and answers the spot (never null).
    /* 23 */ virtual edict_s* GetPlayerSpawnSpot(CBasePlayer* player);
    /* 24 */ virtual int AllowAutoTargetCrosshair();
    // 1 when the rules handled the command.
    /* 25 */ virtual int ClientCommand(CBasePlayer* player, const char* command);
    /* 26 */ virtual void ClientUserInfoChanged(CBasePlayer* player, char* infoBuffer);
    /* 27 */ virtual int IPointsForKill(CBasePlayer* attacker, CBasePlayer* victim) = 0;
    /* 28 */ virtual void PlayerKilled(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) = 0;
    /* 29 */ virtual void DeathNotice(CBasePlayer* victim, entvars_s* killer, entvars_s* inflictor) = 0;
    /* 30 */ virtual int CanHavePlayerItem(CBasePlayer* player, CBasePlayerItem* weapon);
    /* 31 */ virtual void PlayerGotWeapon(CBasePlayer* player, CBasePlayerItem* weapon) = 0;
    /* 32 */ virtual int WeaponShouldRespawn(CBasePlayerItem* weapon) = 0;
    /* 33 */ virtual float FlWeaponRespawnTime(CBasePlayerItem* weapon) = 0;
    // 0 means respawn now.
    /* 34 */ virtual float FlWeaponTryRespawn(CBasePlayerItem* weapon) = 0;
    /* 35 */ virtual Vector VecWeaponRespawnSpot(CBasePlayerItem* weapon) = 0;
    /* 36 */ virtual int CanHaveItem(CBasePlayer* player, CItem* item) = 0;
    /* 37 */ virtual void PlayerGotItem(CBasePlayer* player, CItem* item) = 0;
    /* 38 */ virtual int ItemShouldRespawn(CItem* item) = 0;
    /* 39 */ virtual float FlItemRespawnTime(CItem* item) = 0;
    /* 40 */ virtual Vector VecItemRespawnSpot(CItem* item) = 0;
    /* 41 */ virtual int CanHaveAmmo(CBasePlayer* player, const char* ammoName, int maxCarry);
    /* 42 */ virtual void PlayerGotAmmo(CBasePlayer* player, char* ammoName, int count) = 0;
    /* 43 */ virtual int AmmoShouldRespawn(CBasePlayerAmmo* ammo) = 0;
    /* 44 */ virtual float FlAmmoRespawnTime(CBasePlayerAmmo* ammo) = 0;
    /* 45 */ virtual Vector VecAmmoRespawnSpot(CBasePlayerAmmo* ammo) = 0;
    // Seconds until a charger refills; 0 means never.
    /* 46 */ virtual float FlHealthChargerRechargeTime() = 0;
    /* 47 */ virtual float FlHEVChargerRechargeTime();
    /* 48 */ virtual int DeadPlayerWeapons(CBasePlayer* player) = 0;
    /* 49 */ virtual int DeadPlayerAmmo(CBasePlayer* player) = 0;
    /* 50 */ virtual const char* GetTeamID(CBaseEntity* entity) = 0;
    /* 51 */ virtual int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) = 0;
    /* 52 */ virtual int GetTeamIndex(const char* teamName);
    /* 53 */ virtual const char* GetIndexedTeamName(int index);
    /* 54 */ virtual int IsValidTeam(const char* teamName);
    /* 55 */ virtual void ChangePlayerTeam(CBasePlayer* player, const char* teamName, int kill, int gib);
    /* 56 */ virtual const char* SetDefaultPlayerTeam(CBasePlayer* player);
    // 0 silences bullet impact sounds.
    /* 57 */ virtual int PlayTextureSounds();
    /* 58 */ virtual int PlayFootstepSounds(CBasePlayer* player, float volume);
    /* 59 */ virtual int FAllowMonsters() = 0;
    /* 60 */ virtual void EndMultiplayerGame();

    // After the slots, so that the table keeps its order; the world deletes
    // the rules through a CGameRules pointer.
    virtual ~CGameRules();
};

// The rules object of the running level; null before the first level start.
extern CGameRules* g_pGameRules;
// 1 while team-play rules are installed.
extern int g_teamplay;
// The integer value of "skill" at the last skill refresh, not clamped: never
// use it as an index.
extern int g_iSkillLevel;

// Runs "game.cfg", then creates the rules object the engine's game mode
// asks for. The caller stores it in g_pGameRules.
CGameRules* InstallGameRules();

// The realistic fall rule: the fall speed above the greatest safe one (580)
// is stored back into fallVelocity, and 444 units per second more than safe
// do 100 damage.
float RealisticFallDamage(float& fallVelocity);

// Puts a player on a spawn spot: one unit above it, facing its way, at rest,
// with the client told to take the new view direction.
void PlaceOnSpawnSpot(entvars_s* player, const entvars_s* spot);

// Questions other code asks of the installed rules. Before any rules object
// exists they answer what the rules of the engine's current mode will.
bool GameRulesAllowsSpawn(CBaseEntity* entity);  // IsAllowedToSpawn
bool GameRulesPlayTextureSounds();               // PlayTextureSounds
bool GameRulesIsMultiplayer();                   // IsMultiplayer
bool GameRulesIsDeathmatch();                    // IsDeathmatch
