// The thrown and placed explosives of slot 5: the hand grenade, the satchel
// and its remote charges, the trip mine and the flash mine, the snarks and
// the snark mine. The weapons take their ammunition from the reserve (no
// clip) and keep their timers in the relative time base; the objects they
// release are grenades (weapons/grenade.h) that explode, flash or hunt.
#pragma once

#include "weapons/grenade.h"
#include "weapons/weapons.h"

// ---- Hand grenade ------------------------------------------------------------------------
// The pin is pulled on the primary attack, the grenade is cooked while the
// button is held and thrown at the first idle after the release; the fuse
// runs 3 s from the pin pull. A grenade still held when the weapon is put
// away drops live at the hand.
class CHandGrenade : public CBasePlayerWeapon {
public:
    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    int CanHolster() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 5; }
    void PrimaryAttack() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
};

// The class name of a thrown or dropped hand grenade; the grenade rune tests it.
constexpr const char* HAND_GRENADE_CLASS = "hand_grenade";
// Seconds from the pin pull to the blast.
constexpr float HAND_GRENADE_FUSE = 3.0f;

// ---- Satchel ----------------------------------------------------------------------------
// m_chargeReady states of the satchel weapon.
constexpr int SATCHEL_IDLE = 0;      // a pack in hand: the primary attack throws
constexpr int SATCHEL_READY = 1;     // charges out, the radio in hand: the primary attack detonates
constexpr int SATCHEL_RELOAD = 2;    // just detonated: the next idle draws a pack or retires

// Throws remote charges and detonates every charge its owner has out.
class CSatchel : public CBasePlayerWeapon {
public:
    void Spawn() override;
    void Precache() override;
    // Table "CSatchel", after the weapon's.
    DECLARE_SAVE_RESTORE();
    int AddToPlayer(CBasePlayer* player) override;
    int AddDuplicate(CBasePlayerItem* owned) override;
    int GetItemInfo(ItemInfo* info) override;
    int CanDeploy() override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 5; }
    bool IsUseable() override;
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }

    void Throw();
};

// A thrown charge: slides to rest and waits for its owner's radio. While
// spawn satchels are forbidden, one that comes to rest in a spawn column
// goes off at once.
class CSatchelCharge : public CGrenade {
public:
    void Spawn() override;
    void Precache() override;
    void BounceSound() override;

    SORREL_SAVED_FN void SatchelSlide(CBaseEntity* other);
    SORREL_SAVED_FN void SatchelThink();
    // True when the charge rests in the column above a deathmatch spawn point.
    bool IsSpawnSatchel();
};

// Removes a player's charges without explosions (death and disconnection).
void DeactivateSatchels(CBasePlayer* owner);

// ---- Snarks -------------------------------------------------------------------------------
// A snark's yellow blood.
constexpr int SNARK_BLOOD_COLOR = 195;

// Throws snarks; while its switch is on, the secondary attack lays a snark
// mine for five of them.
class CSqueak : public CBasePlayerWeapon {
public:
    int m_fJustReleased;  // a snark left the hand: the next idle raises another
    unsigned short m_usSnarkFireEvent;

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 5; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
};

// A snark: hops towards the best visible target, bites it, and pops after
// 15 s with a blast that grows with every bite. It never chooses a player
// who is typing; its blasts and bites are credited to its thrower.
class CSqueakGrenade : public CGrenade {
public:
    float m_flDie;       // when it pops
    Vector m_vecTarget;  // towards the enemy's eyes when last seen
    float m_flNextHunt;
    float m_flNextHit;   // touches before this are ignored
    Vector m_posPrev;    // origin at the last hunt step
    EHANDLE m_hOwner;    // the thrower
    int m_iCachedClass;  // Classify's answer while non-zero (not saved)

    // One for all snarks: bounce sounds are rationed in multiplayer.
    static float m_flNextBounceSoundTime;

    void Spawn() override;
    void Precache() override;
    // Table "CSqueakGrenade", after the toggle-level data.
    DECLARE_SAVE_RESTORE();
    int Classify() override;
    void Killed(entvars_s* attacker, int gibMode) override;
    int BloodColor() override { return SNARK_BLOOD_COLOR; }
    void GibMonster() override;

    SORREL_SAVED_FN void SuperBounceTouch(CBaseEntity* other);
    SORREL_SAVED_FN void HuntThink();
    // The best target of those Look found, leaving out typing players.
    CBaseEntity* SRL_BestVisibleEnemy();

private:
    void StartTrail();
    CBaseEntity* Thrower() { return m_hOwner; }
};

// ---- Trip mines, flash mines and snark mines --------------------------------------------------
class CBeam;
class CSprite;

// spawnflags bit of a mine that powers up in 1 s instead of 2.5 s.
constexpr int SF_TRIPMINE_QUICK = 1;

// What a kind of laser mine looks like and says.
struct BeamMineKind {
    int red, green, blue, brightness;  // its beam
    const char* spawnName;             // what the announcement calls it when it crosses a spawn column
    const char* fallsOffAs;            // the pick-up it becomes when its support moves
};

// A laser mine stuck onto a surface: it powers up, shines its beam and goes
// off when the beam's length changes, its support moves, it is shot, or its
// beam crosses the column above a spawn point while spawn mines are
// forbidden. Trip mines explode or flash; snark mines release snarks.
class CBeamMine : public CGrenade {
public:
    // Saved, in this order, under each kind's own table name.
    float m_flPowerUp;      // when it arms
    Vector m_vecDir;        // the beam's direction
    Vector m_vecEnd;        // origin + m_vecDir x 2048
    float m_flBeamLength;   // trace fraction of the beam when it was made
    EHANDLE m_hOwner;       // the support it is stuck to (the world included)
    CBeam* m_pBeam;         // the beam, null for none
    Vector m_posOwner;      // the support's origin and angles when it attached
    Vector m_angleOwner;
    edict_s* m_pRealOwner;  // the placing player, null for a mine of the map
    EHANDLE m_hBeam;        // not saved: tells whether m_pBeam still lives

    void Spawn() override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    void Killed(entvars_s* attacker, int gibMode) override;

    virtual const BeamMineKind& Kind() = 0;
    // The blast, flash or release once the death delay is over.
    virtual void Blow(TraceResult* tr) = 0;
    // Played when it arms.
    virtual void ArmedSound() = 0;
    // Reach of the spawn-column test along the beam.
    virtual float SpawnReach() = 0;

    SORREL_SAVED_FN void PowerupThink();
    SORREL_SAVED_FN void BeamBreakThink();
    SORREL_SAVED_FN void DelayDeathThink();

    void MakeBeam();
    void KillBeam();
    // Removed without a blast (its placer left).
    void Deactivate();
    // True when its beam crosses the column above a deathmatch spawn point.
    bool SRL_IsSpawnMine();

protected:
    // Writes and reads the toggle-level data and the mine's table under the name.
    int SaveMine(CSave& save, const char* name, const TYPEDESCRIPTION* table, int count);
    int RestoreMine(CRestore& restore, const char* name, const TYPEDESCRIPTION* table, int count);
    // The beam while it still exists, else null.
    CBeam* Beam();
    // After a restore: keep the beam only when it is still a beam.
    void RestoreBeam();
    // Goes off credited to its placer.
    void SetOff();
    // Stops the deploy and charge sounds.
    void StopSounds();
};

// The saved members of a laser mine, in table order.
#define BEAM_MINE_SAVE_FIELDS(Class)                          \
    SAVE_FIELD(Class, m_flPowerUp, FIELD_TIME),               \
        SAVE_FIELD(Class, m_vecDir, FIELD_VECTOR),            \
        SAVE_FIELD(Class, m_vecEnd, FIELD_POSITION_VECTOR),   \
        SAVE_FIELD(Class, m_flBeamLength, FIELD_FLOAT),       \
        SAVE_FIELD(Class, m_hOwner, FIELD_EHANDLE),           \
        SAVE_FIELD(Class, m_pBeam, FIELD_CLASSPTR),           \
        SAVE_FIELD(Class, m_posOwner, FIELD_POSITION_VECTOR), \
        SAVE_FIELD(Class, m_angleOwner, FIELD_VECTOR),        \
        SAVE_FIELD(Class, m_pRealOwner, FIELD_EDICT)

class CTripmineGrenade : public CBeamMine {
public:
    int m_fFlashMine;  // set by the weapon right after creation (not saved)

    void Spawn() override;
    void Precache() override;
    // Table "CTripmineGrenade", after the toggle-level data.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();

    const BeamMineKind& Kind() override;
    void Blow(TraceResult* tr) override;
    void ArmedSound() override;
    float SpawnReach() override;

    // Whites out the screens of the players who can see it.
    void FlashBang();
};

class CTripSnarkGrenade : public CBeamMine {
public:
    float m_flRiftEnd;        // when the rift closes (not saved)
    CSprite* m_pRiftSprite;   // the rift's sparks (not saved)
    EHANDLE m_hRiftSprite;    // tells whether m_pRiftSprite still lives
    short m_iBeamSprite;      // "sprites/laserbeam.spr"

    void Spawn() override;
    void Precache() override;
    // Table "CTripSnarkGrenade", after the toggle-level data.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();

    const BeamMineKind& Kind() override;
    void Blow(TraceResult* tr) override;
    void ArmedSound() override;
    float SpawnReach() override;

    SORREL_SAVED_FN void RiftThink();
    // The rift sprite while it still exists, else null.
    CSprite* RiftSprite();
    // Removes the rift sprite, if any.
    void CloseRift();
};

// Lays trip mines; while its switch is on, the secondary attack lays flash mines.
class CTripmine : public CBasePlayerWeapon {
public:
    unsigned short m_usTripFireEvent;

    void Spawn() override;
    void Precache() override;
    void SetObjectCollisionBox() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 5; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }

    // Lays a mine of the kind (0 trip mine, 1 flash mine).
    void SrlAttack(int kind);
};

// Remove a leaving player's mines without a blast.
void DeactivateTrips(CBasePlayer* owner);
void DeactivateSnarkTrips(CBasePlayer* owner);
