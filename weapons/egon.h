// The gluon gun and, with the modification's switch, the Froth Gun: a
// damaging energy beam with a spark at its end, or a stream of bubbles that
// pushes its user back and gives him air, and a charged burst that heals
// everyone close to the gun. Its timers are absolute server times.
#pragma once

#include "weapons/weapons.h"

class CEgon : public CBasePlayerWeapon {
public:
    float m_flAmmoUseTime;      // next moment a unit of uranium is used (saved)
    EHANDLE m_pBeam;            // the main beam
    EHANDLE m_pNoise;           // the second, noisy beam
    EHANDLE m_pSprite;          // the spark at the beam's end
    unsigned short m_usEgonStop;
    float m_flNextEffectTime;   // next bubble effect of the Froth Gun
    int m_iHealCharge;          // heal charge ticks so far
    float m_flNextHealTime;     // earliest start of the next heal charge
    int m_iSprayState;          // Froth Gun: 0 idle, 1 breathing stream, 2 heal charge
    float m_shootTime;          // when the running sound is next (re)started (saved)
    int m_fireMode;             // 1 wide beam / stream, 0 narrow beam / heal charge (saved)
    float m_shakeTime;          // next screen shake of the wide beam (saved)
    unsigned short m_usEgonFire;

    void Spawn() override;
    void Precache() override;
    // Table "CEgon", after the weapon's.
    DECLARE_SAVE_RESTORE();
    int AddToPlayer(CBasePlayer* player) override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 4; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    void WeaponIdle() override;

private:
    bool HasAmmo();
    void UseAmmo(int count);
    void EndAttack();
    void Attack();
    void Fire(const Vector& src, const Vector& direction);
    void CreateEffect();
    void UpdateEffect(const Vector& end, float t);
    void DestroyEffect();
    void BubbleAttack();
    void BubbleFire(const Vector& src);
    void FireHeal();
};

class CEgonAmmo : public CBasePlayerAmmo {
public:
    void Spawn() override;
    void Precache() override;
    int AddAmmo(CBaseEntity* other) override;
};
