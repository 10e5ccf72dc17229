// CBasePlayer: the game object of every connected client. It moves, carries
// weapons, takes damage, dies and respawns, and holds the per-player state
// of the HUD and of the modification.
//
// Where the operations live: spawn, precache, saved fields, the pre-think
// and post-think and the routines they run (fall damage, flashlight, jump,
// duck, train controls, spawn points) in player.cpp and player_train.cpp;
// body animation, water, the suit voice, the radiation counter and the AI
// sound in player_anim.cpp, player_water.cpp and player_suit.cpp; the HUD
// updates (UpdateClientData and friends) with the client hooks; damage,
// death, inventory, protection, observers, use and auto-aim in files of
// their own.
//
// Lifetimes. The object is allocated zero-filled when the client is put in
// the server and lives until the engine frees the edict. The members keep
// the declaration order the game gives them; the comment above each run
// says what resets it:
//   [Spawn]     reset by Spawn on every spawn and respawn;
//   [Precache]  reset by Precache (run from Spawn);
//   [frame]     rewritten by the pre-think, post-think or CmdStart every frame;
//   [conn]      zero at creation and kept for the connection (the
//               modification's per-player state; the player cache restores
//               some of it on a return during the same map);
//   [other]     set by the code that uses it (HUD, weapons, damage, chat...).
#pragma once

#include "engine/cbase.h"
#include "engine/monsters.h"

class CBasePlayerItem;
class CBasePlayerWeapon;

// ---- Constants --------------------------------------------------------------------------
constexpr int PLAYER_AIR_SUPPLY = 12;  // seconds of air under water
constexpr float PLAYER_MAX_SAFE_FALL_SPEED = 580.0f;  // faster landings hurt
constexpr float PLAYER_FALL_PUNCH_THRESHOLD = 350.0f;  // landings at least this fast count
constexpr float PLAYER_FALL_SOUND_SPEED = 64.0f;  // faster landings make an AI sound
constexpr float PLAYER_VIEW_HEIGHT = 28.0f;
constexpr int PLAYER_MAX_ITEM_TYPES = 5;  // m_rgItems
constexpr int MAX_ITEM_TYPES = 6;         // HUD slots of carried items
constexpr int MAX_AMMO_SLOTS = 32;
constexpr int CSUITPLAYLIST = 4;       // queued suit sentences
constexpr int CSUITNOREPEAT = 32;      // remembered suit sentences
constexpr int SUIT_GROUP = 1;          // SetSuitUpdate's is_group
constexpr int SUIT_SENTENCE = 0;
constexpr int SUIT_REPEAT_OK = 0;      // no_repeat seconds
constexpr int PLAYER_WEAPON_SUIT = 31;  // the suit's bit number in `weapons`
constexpr int PLAYER_SUIT_BIT = static_cast<int>(1u << PLAYER_WEAPON_SUIT);
constexpr int PLAYER_TEAM_NAME_LEN = 16;
constexpr int PLAYER_ANIM_SUFFIX_LEN = 32;
constexpr int PLAYER_CACHED_SEQUENCES = 5;  // the names the body animation looks up (player_anim.cpp)

// The body animation's sequences found by name, kept for the model they
// were found in and the weapon suffix the names were built with; all zero
// (as the entity's memory starts) knows nothing.
struct PlayerSequenceCache {
    const void* model;  // the studio header
    int modelIndex;
    char suffix[PLAYER_ANIM_SUFFIX_LEN];
    int known;  // a bit per name
    int sequence[PLAYER_CACHED_SEQUENCES];
};
constexpr int PLAYER_STATUS_TEXT_LEN = 128;
constexpr int PLAYER_MAP_VOTE_LEN = 84;
constexpr int PLAYER_STATUS_VALUES = 4;
constexpr int PLAYER_BLOOD_COLOR = 247;  // red
constexpr int PLAYER_CLASS = 2;           // Classify
constexpr float PLAYER_SPAWN_CLEAR_RADIUS = 128.0f;  // another player this close blocks a spawn point
constexpr float PLAYER_TELEFRAG_DAMAGE = 300.0f;
// A weapon timer at exactly this value is switched off and not counted down.
constexpr float PLAYER_TIMER_OFF = 1000.0f;

const Vector VEC_HULL_MIN(-16, -16, -36);
const Vector VEC_HULL_MAX(16, 16, 36);
const Vector VEC_DUCK_HULL_MIN(-16, -16, -18);
const Vector VEC_DUCK_HULL_MAX(16, 16, 18);
const Vector VEC_VIEW(0, 0, PLAYER_VIEW_HEIGHT);

// m_afPhysicsFlags bits.
constexpr int PFLAG_ONTRAIN = 0x02;    // at a train's controls
constexpr int PFLAG_ONBARNACLE = 0x04;  // held by a barnacle
constexpr int PFLAG_OBSERVER = 0x20;

// m_iTrain: the speed code in the low bits, and two bits marking a state
// the HUD has not been sent yet.
constexpr int TRAIN_ACTIVE = 0x80;
constexpr int TRAIN_NEW = 0xC0;
constexpr int TRAIN_OFF = 0x00;
constexpr int TRAIN_NEUTRAL = 0x01;
constexpr int TRAIN_SLOW = 0x02;
constexpr int TRAIN_MEDIUM = 0x03;
constexpr int TRAIN_FAST = 0x04;
constexpr int TRAIN_BACK = 0x05;
constexpr int SF_TRACKTRAIN_NOCONTROL = 0x0002;  // a train's spawnflag: players cannot drive it

// m_iHideHUD bits: the HUD parts the client hides ("HideWeapon" sends them
// as one byte). An observer hides weapons, flashlight and health: 11.
constexpr int HIDEHUD_WEAPONS = 0x01;
constexpr int HIDEHUD_FLASHLIGHT = 0x02;
constexpr int HIDEHUD_HEALTH = 0x08;

// `effects` bit of the flashlight.
constexpr int EF_DIMLIGHT = 8;

// The AI sound of a player.
constexpr int PLAYER_SOUND_MAX_BODY = 512;
constexpr int PLAYER_SOUND_JUMP = 100;
constexpr float PLAYER_SOUND_DECAY = 250.0f;  // per second
constexpr float PLAYER_FLASH_DECAY = 256.0f;  // per second

enum PLAYER_ANIM {
    PLAYER_IDLE = 0,
    PLAYER_WALK = 1,
    PLAYER_JUMP = 2,
    PLAYER_SUPERJUMP = 3,
    PLAYER_DIE = 4,
    PLAYER_ATTACK1 = 5,
};

class CBasePlayer : public CBaseMonster {
public:
    // [frame] CmdStart.
    int m_iRandomSeed;  // random seed of the current user command, shared with predicted weapons
    // [Spawn: sound slot by the rules / sound list] and [other] AI loudness, set by weapons, decayed by UpdatePlayerSound.
    int m_iSoundSlot;        // reserved AI sound slot, -1 none
    int m_iTargetVolume;     // AI loudness the player is heading for
    int m_iWeaponVolume;     // loudness of the last weapon sound
    int m_iExtraSoundTypes;  // extra AI sound type bits
    int m_iWeaponFlash;      // brightness of the last muzzle flash
    float m_flExtraSoundEnd;  // when the extra sound types stop
    // [Spawn] flashlight.
    float m_flFlashLightTime;  // next battery drain or recharge step
    int m_iFlashBattery;       // 0 to 100
    // [frame] PreThink (buttons), PostThink (m_afButtonLast).
    int m_afButtonLast;
    int m_afButtonPressed;
    int m_afButtonReleased;
    // [other] room sound (the map's sound entities).
    edict_s* m_pentLastSoundEnt;
    float m_flSoundRoomType;
    float m_flSoundRange;
    // [Spawn] fall speed, kept by the pre-think.
    float m_flFallVelocity;  // downward speed while airborne
    // [other] inventory and its HUD.
    int m_rgItems[PLAYER_MAX_ITEM_TYPES];
    int m_fKnownItemsSent;
    int m_fAmmoListChanged;
    // [Spawn]
    int m_afPhysicsFlags;  // PFLAG_ bits
    // [other] the "kill" command.
    float m_flNextSuicideTime;
    // [other] movement timers (saved); m_flTimeStepSound reset by Spawn.
    float m_flTimeStepSound;
    float m_flTimeWeaponIdle;
    float m_flSwimTime;
    float m_flDuckTime;
    float m_flWallJumpTime;
    // [other] suit voice queue (SetSuitUpdate, CheckSuitUpdate).
    float m_flSuitUpdate;  // next suit sentence; 0 = queue empty
    int m_rgSuitPlayList[CSUITPLAYLIST];  // sentence index, negated group index, 0 empty
    int m_iSuitPlayNext;
    int m_rgiSuitNoRepeat[CSUITNOREPEAT];
    float m_rgflSuitNoRepeatTime[CSUITNOREPEAT];
    // [other] damage.
    int m_lastDamageAmount;
    float m_tbdPrev;  // last time-based damage check
    // [Precache] radiation counter.
    float m_flRadiationRange;  // 1000 = none
    // [Spawn]
    float m_flNextGeigerTime;
    // [Precache]
    int m_iGeigerSent;
    // [other] drowning (WaterMove, time-based damage).
    int m_idrowndmg;
    int m_idrownrestored;
    // [Precache] HUD state.
    int m_bitsHUDDamage;  // -1 forces a send
    int m_fInitHUD;
    // [conn]
    int m_fInitHudSent;
    // [Precache] train HUD state, kept by the pre-think.
    int m_iTrain;
    // [Spawn]
    int m_fWeaponSent;
    // [other] the mounted gun or vehicle in use.
    EHANDLE m_pTank;
    // [other] death.
    float m_flDeathTime;
    // [Spawn]
    int m_fSilent;     // makes no AI sound
    int m_fLongJump;   // carries the long-jump module
    float m_tSneaking;  // sneaking holds from this time on
    // [other] HUD values last sent; m_iSentBattery and m_iSentHideHUD reset by Spawn.
    int m_iSentHealth;
    int m_iSentBattery;
    int m_iHideHUD;  // HIDEHUD_ bits
    int m_iSentHideHUD;
    // [Spawn]
    int m_iFOV;  // 0 default
    int m_iSentFOV;
    // [other] inventory (the weapon framework).
    CBasePlayerItem* m_rgpPlayerItems[MAX_ITEM_TYPES];
    CBasePlayerItem* m_pActiveItem;
    // [Spawn]
    CBasePlayerItem* m_pSentActiveItem;
    CBasePlayerItem* m_pLastItem;
    int m_rgAmmo[MAX_AMMO_SLOTS];
    int m_rgAmmoSent[MAX_AMMO_SLOTS];
    // [other] auto-aim.
    Vector m_vecAutoAimAngles;
    int m_fAutoAimOnTarget;
    // [conn] score board (kept by the player cache).
    int m_iDeathCount;
    // [other]
    float m_flDeathAnimFrames;
    // [Spawn]
    int m_iLastAutoAimX;
    int m_iLastAutoAimY;
    // [other] spray logo; m_flNextSprayTime reset by Spawn.
    int m_iSprayFrames;  // -1 none
    float m_flNextSprayTime;
    // [other] team and weapon state.
    char m_szTeam[PLAYER_TEAM_NAME_LEN];
    char m_szWeaponAnimSuffix[PLAYER_ANIM_SUFFIX_LEN];  // set by the weapon in hand
    PlayerSequenceCache m_sequenceCache;  // not saved: rebuilt on first use
    float m_flChargeStartTime;
    float m_flFullChargeTime;
    float m_flAftershockTime;
    float m_flNextAmmoBurnTime;
    // [other] status bar and damage line.
    int m_rgiStatusValues[PLAYER_STATUS_VALUES];
    float m_flNextStatusBarTime;
    float m_flStatusValueHoldUntil;
    char m_szDamageMessage[PLAYER_STATUS_TEXT_LEN];
    char m_szStatusLine0Sent[PLAYER_STATUS_TEXT_LEN];
    char m_szStatusLine1Sent[PLAYER_STATUS_TEXT_LEN];
    // [Spawn]
    float m_flChatAllowedTime;
    // [conn] the modification's per-player state: protection, ticks, kill policing.
    int m_iSpawnKills;
    float m_flNextTickTime;
    int m_fTick;  // [frame] cleared by the pre-think before SRL_Think
    int m_iTickCount;
    // [Spawn] cleared there; set by observer mode.
    EHANDLE m_hObservedPlayer;
    // [conn]
    int m_fSpawnedOnce;
    int m_fInGame;
    float m_flObserverInputTime;
    int m_fSpecMessageShown;
    float m_flSpawnTime;  // last spawn (spawn protection), 0 when over
    Vector m_vecFreezeAngles;
    // [Spawn]
    float m_flFrozenUntil;  // end of a freeze, 0 none
    // [conn]
    float m_flTypeCheckTime;
    int m_fTyping;
    int m_iTypeKills;
    int m_fBanPending;
    int m_iMultiKills;
    int m_iSayCount;
    int m_fLocate;
    int m_fLeet;
    int m_fLlama;
    char m_szMapVote[PLAYER_MAP_VOTE_LEN];  // map voted for, or "extend"
    // [Spawn] m_iRune; the rest set by the rune and damage code.
    int m_iRune;  // rune bit, 0 none
    float m_flRuneEndTime;
    float m_flDamageMessageUntil;

    // ---- Overrides, in the inherited slot order ----
    void Spawn() override;
    void Precache() override;
    // Save table "PLAYER".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return 0; }  // neither carried across transitions nor used
    int Classify() override { return PLAYER_CLASS; }
    void TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    int TakeHealth(float amount, int damageBits) override;
    void Killed(entvars_s* attacker, int gibMode) override;
    void AddPoints(int score, int allowNegative) override;
    void AddPointsToTeam(int score, int allowNegative) override;
    int AddPlayerItem(CBasePlayerItem* item) override;
    int RemovePlayerItem(CBasePlayerItem* item) override;
    int GiveAmmo(int amount, const char* name, int maximum) override;
    void StartSneaking() override;
    void StopSneaking() override;
    bool IsSneaking() override;
    bool IsAlive() override { return m_pevSelf->deadflag == DEAD_NO && m_pevSelf->health > 0; }
    bool IsPlayer() override { return true; }
    bool IsNetClient() override { return true; }
    const char* TeamID() override;
    bool FBecomeProne() override;
    Vector BodyTarget(const Vector& from) override;
    int Illumination() override;
    bool ShouldFadeOnDeath() override { return false; }

    // ---- Added virtual operations, in this order ----
    virtual void Jump();
    virtual void Duck();
    virtual void PreThink();
    virtual void PostThink();
    virtual Vector GetGunPosition();
    virtual void UpdateClientData();  // the HUD updates
    virtual void ImpulseCommands();

    // ---- Spawn, thinks and controls (player.cpp, player_train.cpp) ----
    void ItemPreFrame();
    void ItemPostFrame();
    int FlashlightIsOn();
    void FlashlightTurnOn();
    void FlashlightTurnOff();
    void EnableControl(int enable);
    int IsOnLadder();
    bool HasSuit() const { return (m_pevSelf->weapons & PLAYER_SUIT_BIT) != 0; }
    void BarnacleVictimReleased();
    void BarnacleVictimBitten(entvars_s* barnacle);
    int HasWeapons();
    int AmmoInventory(int index);
    void RenewItems();
    // Train controls of the pre-think; false when the pre-think stops here.
    bool UpdateTrainControls();
    // Fall damage of the post-think.
    void CheckFallDamage();
    // Weapon and charge countdowns of the post-think.
    void DecrementWeaponTimers();

    // ---- Body animation, water, suit voice and sound (player_anim.cpp...) ----
    void SetAnimation(PLAYER_ANIM anim);
    void WaterMove();
    void CheckSuitUpdate();
    void SetSuitUpdate(const char* name, int isGroup, int noRepeatSeconds);
    void UpdateGeigerCounter();
    void UpdatePlayerSound();

    // ---- Damage and death ----
    void DeathSound();
    SORREL_SAVED_FN void PlayerDeathThink();  // also the think Killed sets
    void StartDeathCam();
    void CheckTimeBasedDamage();
    void PackDeadPlayerItems();

    // ---- Inventory and impulses ----
    int HasPlayerItem(CBasePlayerItem* item);
    int HasNamedPlayerItem(const char* className);
    int SwitchWeapon(CBasePlayerItem* item);
    void SelectItem(const char* className);
    void SelectLastItem();
    // False when no entity could be created. An item the player can't take
    // stays at his feet.
    bool GiveNamedItem(const char* className);
    // One of a count of items: true when the player took it. An item he
    // touched and left is removed instead, or every spawn would add one more
    // to the level.
    bool GiveNamedItemIfTaken(const char* className);
    static int GetAmmoIndex(const char* name);
    void TabulateAmmo();
    void DropPlayerItem(char* className);
    void RemoveAllItems(int removeSuit);
    void CheatImpulseCommands(int impulse);
    CBaseEntity* FindEntityForward(CBaseEntity* from);
    int GetCustomDecalFrames();
    void SetCustomDecalFrames(int frames);

    // ---- HUD (with the client hooks) ----
    void SendAmmoUpdate();
    void ForceClientDllUpdate();  // the "fullupdate" command: everything is sent again
    void InitStatusBar();
    void UpdateStatusBar();

    // ---- Protection, ticks and identification ----
    void SRL_PreThink();
    void SRL_Think();
    void SRL_Identify();
    void SRL_ResetSpawnKill();
    void SRL_ResetTypeKill();
    int SRL_IsTyping();
    int SRL_IsASpawn();
    int SRL_WasSpawnKilled();
    int SRL_WasTypeKilled();

    // ---- Observers ----
    void StartObserver(Vector position, Vector viewAngles);
    void StopObserver();
    void Observer_SetMode(int mode);
    void Observer_FindNextPlayer(int reverse);
    void Observer_FindPlayerByName(const char* name);
    void Observer_HandleButtons();

    // ---- Use key and auto-aim ----
    void PlayerUse();
    Vector GetAutoaimVector(float delta);
    Vector AutoaimDeflection(Vector& source, float distance, float delta);
    void ResetAutoaim();
};

// Train HUD speed code for a train's speed and its maximum speed.
int TrainSpeed(int speed, int maxSpeed);

// Spawn points (the rules' GetPlayerSpawnSpot and Restore use them).
edict_s* EntSelectSpawnPoint(CBaseEntity* player);
int IsSpawnPointValid(CBaseEntity* player, CBaseEntity* spot);

// The spawn point chosen last; a handle, since an administrator can delete it.
extern EHANDLE g_pLastSpawn;
// The model index of "models/player.mdl", set by every spawn and restore.
extern int g_ulModelIndexPlayer;

// Forgets the player last identified, at every level start.
void SRL_ResetIdentification();

// The entity as a player, after the type test; null for anything else.
inline CBasePlayer* ToBasePlayer(CBaseEntity* entity) {
    return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}
