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
