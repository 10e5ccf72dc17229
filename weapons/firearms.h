// The hit-scan firearms: the 9 mm handgun and the .357 revolver (slot 2),
// the submachine gun and the shotgun (slot 3). Each fires through the
// player's shared-seed bullets, tells the clients through its events, and
// keeps its timers in the relative time base.
#pragma once

#include "weapons/weapons.h"

// PlaybackEvent flag: the shooter's own client predicted the event and does
// not get it again.
constexpr int FEV_NOTHOST = 1;

// Sines of the auto-aim cones the firearms ask for.
constexpr float AUTOAIM_5DEGREES = 0.08715574f;
constexpr float AUTOAIM_10DEGREES = 0.17364818f;

// The suit's out-of-ammunition sentence after the last round of the reserve.
constexpr const char* WEAPON_SENTENCE_NO_AMMO = "!HEV_AMO0";

// ---- The shot every firearm makes ----------------------------------------------------------
// What one pull of the trigger spends, how it shows, the bullets it fires
// and the event that tells the other clients.
struct FirearmShot {
    int rounds;            // leaving the clip
    int volume;            // the player's m_iWeaponVolume and m_iWeaponFlash
    int flash;
    bool animate;          // the player's attack animation
    float autoaimCone;     // sine of the auto-aim cone; 0 fires along the view (view + punch angles)
    unsigned bullets;
    Vector spread;
    float distance;
    int bulletType;
    int tracerFrequency;
    unsigned short event;  // played with flags FEV_NOTHOST from the player
    bool markLastRound;    // the event's first boolean: 1 when this shot emptied the clip
};

// Fires one shot of a firearm held by a player: the rounds leave the clip,
// the muzzle flashes, the bullets leave the gun position along the aim
// through the shared random numbers of the player's command, the event
// carries the spread direction (x, y) to the other clients, and the suit
// warns when clip and reserve are both empty. Answers the spread direction.
Vector FireFirearmShot(CBasePlayerWeapon* weapon, const FirearmShot& shot);

// Sends "WeapPickup" with the weapon id to the player who took it.
void SendWeaponPickup(CBasePlayer* player, int weaponId);
// The suit's sentence when the shot emptied the clip and the reserve is dry.
void WarnWhenOutOfAmmo(CBasePlayerWeapon* weapon);

// The reserve of the weapon's primary ammunition; 0 without an owner or a
// registered kind.
int PrimaryReserve(const CBasePlayerWeapon* weapon);

// The next idle time most weapons draw: shared random 10-15 s.
float SharedIdleDelay(CBasePlayer* player);

// One idle animation of a table: the first row whose limit is not below the
// shared random number r picks its animation and how long it plays.
struct IdleChoice {
    float upTo;
    int animation;
    float duration;
};
template <int N>
const IdleChoice& PickIdle(const IdleChoice (&rows)[N], float r) {
    for (const IdleChoice& row : rows)
        if (r <= row.upTo) return row;
    return rows[N - 1];
}

// ---- 9 mm handgun ----------------------------------------------------------------------
class CGlock : public CBasePlayerWeapon {
public:
    int m_iShellModel;
    unsigned short m_usFireEvent1;  // the aimed shot
    unsigned short m_usFireEvent2;  // the rapid shot

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    int iItemSlot() override { return 2; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }

    void GlockFire(float spread, float cycleTime, bool useAutoAim);
};

// ---- .357 revolver -------------------------------------------------------------------------
class CPython : public CBasePlayerWeapon {
public:
    float m_flReloadSoundTime;  // relative time of the delayed reload sound; 0 none
    int m_fInZoom;
    unsigned short m_usFireEvent;

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int AddToPlayer(CBasePlayer* player) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 2; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
    void DecrementTimers(float frameTime) override;
};

// ---- Shotgun -------------------------------------------------------------------------------
class CShotgun : public CBasePlayerWeapon {
public:
    float m_flNextReload;  // when a shell insertion started plus its time (saved, not read)
    int m_iShellModel;
    unsigned short m_usDoubleFireEvent;
    unsigned short m_usSingleFireEvent;

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int AddToPlayer(CBasePlayer* player) override;
    int Deploy() override;
    int iItemSlot() override { return 3; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
    // Table "CShotgun", after the weapon's.
    DECLARE_SAVE_RESTORE();

private:
    // Both barrels share the firing; shells 1 or 2.
    void Fire(int shells);
    void PlayPump();
};

// ---- Submachine gun ------------------------------------------------------------------------
class CMP5 : public CBasePlayerWeapon {
public:
    int m_iShellModel;
    unsigned short m_usFireEvent;
    unsigned short m_usGrenadeEvent;

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int AddToPlayer(CBasePlayer* player) override;
    int Deploy() override;
    int iItemSlot() override { return 3; }
    int SecondaryAmmoIndex() override { return m_iSecondaryAmmoType; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
};
