// The tau cannon (slot 4): an instant beam that hurts what it hits, bounces
// off brush struck at a glancing angle and, charged, punches through one
// wall to blast on the far side. The primary attack is a fixed shot of two
// rounds; the secondary charges while held, eating rounds, and fires on
// release or when the rounds run out.
#pragma once

#include "weapons/firearms.h"

class CGauss : public CBasePlayerWeapon {
public:
    int m_iBallSprite;
    int m_iGlowSprite;
    int m_iBeamSprite;
    int m_iSoundState;   // 0, or the pitch-change flag once the spin sound runs
    int m_fPrimaryFire;  // the last shot came from the primary attack (saved)
    unsigned short m_usFireEvent;
    unsigned short m_usSpinEvent;
    // m_fInAttack is the charge: 0 idle, 1 spinning up, 2 charging, 3 a
    // shot without recoil.

    void Spawn() override;
    void Precache() override;
    // Table "CGauss", after the weapon's.
    DECLARE_SAVE_RESTORE();
    int AddToPlayer(CBasePlayer* player) override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 4; }
    void PrimaryAttack() override;
    // Called every frame while held: spins up, charges, burns rounds.
    void SecondaryAttack() override;
    // Fires a charge whose button was let go.
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }

    float GetFullChargeTime();
    void StartFire();
    void Fire(Vector source, Vector direction, float damage);

private:
    void PlayStopEvent(int flags);
    int& Reserve();
};
