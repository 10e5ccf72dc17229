// The rocket launcher and what it fires: the launcher (one rocket a clip),
// the rocket (a grenade with a motor that steers toward laser spots it can
// see), and the laser spot the launcher projects where its owner looks.
// The mounted rocket gun creates rockets by class name, without a launcher.
#pragma once

#include "weapons/grenade.h"
#include "weapons/weapons.h"

class CLaserSpot;

class CRpg : public CBasePlayerWeapon {
public:
    EHANDLE m_hLaserSpot;       // the spot while shown (not saved)
    int m_fSpotActive;          // guidance on
    int m_cActiveRockets;       // rockets of this launcher in flight
    unsigned short m_usFireEvent;

    void Spawn() override;
    void Precache() override;
    // Table "CRpg", after the weapon's.
    DECLARE_SAVE_RESTORE();
    int AddToPlayer(CBasePlayer* player) override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    // Refused while guidance is on and rockets of this launcher fly.
    int CanHolster() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 4; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    // Idles after every attack frame too, which keeps the spot moving.
    int ShouldWeaponIdle() override { return 1; }
    int UseDecrement() override { return 1; }

    // Moves the spot (made when missing) to where the owner looks, while guidance is on.
    void UpdateSpot();
    CLaserSpot* LaserSpot() const;
    // A rocket of this launcher ended; the count never goes below 0.
    void RocketEnded();

private:
    void KillSpot(int gibMode);
};

class CRpgRocket : public CGrenade {
public:
    int m_iTrailSprite;    // "sprites/smoke.spr"
    float m_flIgniteTime;  // when the motor started
    CRpg* m_pLauncher;     // the launcher that fired it, or null
    EHANDLE m_hLauncher;   // not saved: tells whether m_pLauncher still lives

    void Spawn() override;
    void Precache() override;
    // Table "CRpgRocket", after the toggle entity's chunks.
    DECLARE_SAVE_RESTORE();

    // A rocket at origin along angles, owned by owner, counted by its
    // launcher (which may be null). Null when no entity could be made.
    static CRpgRocket* CreateRpgRocket(const Vector& origin, const Vector& angles, CBaseEntity* owner, CRpg* launcher);
    // The launcher while it still exists, else null.
    CRpg* Launcher() const;

    SORREL_SAVED_FN void IgniteThink();
    SORREL_SAVED_FN void FollowThink();
    SORREL_SAVED_FN void RocketTouch(CBaseEntity* other);

private:
    // The launcher loses this rocket from its count, once.
    void ReleaseLauncher();
    void StopMotorSound();
};

class CLaserSpot : public CBaseEntity {
public:
    void Spawn() override;
    void Precache() override;
    int ObjectCaps() override { return FCAP_DONT_SAVE; }

    static CLaserSpot* CreateSpot();
    // Hidden for the given seconds, then shown again.
    void Suspend(float seconds);
    SORREL_SAVED_FN void Revive();
};
