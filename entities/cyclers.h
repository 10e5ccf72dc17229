// Map-placed viewers for content work and decoration: a model viewer that
// steps through its sequences when shot, the probe-droid viewer, a sprite
// viewer, a weapon that shows a model's sequences in the player's hands and
// a smoking wreck.
#pragma once

#include "cbase.h"
#include "engine/monsters.h"
#include "weapons/weapons.h"

class CCycler : public CBaseMonster {
public:
    int m_animate;

    void GenericCyclerSpawn(const char* model, const Vector& mins, const Vector& maxs);
    void Spawn() override;
    // Save table "CCycler".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return FCAP_IMPULSE_USE | FCAP_ACROSS_TRANSITION; }
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    bool IsAlive() override { return false; }
    void Think() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGenericCycler : public CCycler {
public:
    void Spawn() override;
};

class CCyclerProbe : public CCycler {
public:
    void Spawn() override;
};

class CCyclerSprite : public CBaseEntity {
public:
    int m_animate;
    float m_lastTime;
    float m_maxFrame;

    void Spawn() override;
    // Save table "CCyclerSprite".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return static_cast<int>(0x8000000Au); }
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    void Think() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Animate(float frames);
};

// A weapon that shows its model in the player's hands: the primary attack
// plays the current sequence, the secondary steps to the next of the first
// eight. It has no item information (weapon id 0, no row of the table), so
// it sends no pick-up message, holds no bit of `weapons` and no ammunition.
class CWeaponCycler : public CBasePlayerWeapon {
public:
    string_t m_iszCycledModel;  // the model shown in the hands (saved)
    int m_iCycledModelIndex;    // its index, for reading its sequences (found again on restore)

    void Spawn() override;
    // Table "CWeaponCycler", after the weapon's.
    DECLARE_SAVE_RESTORE();
    int GetItemInfo(ItemInfo* info) override { (void)info; return 0; }
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 1; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
};

class CWreckage : public CBaseMonster {
public:
    float m_flStartTime;

    void Spawn() override;
    void Precache() override;
    // Save table "CWreckage".
    DECLARE_SAVE_RESTORE();
    void Think() override;
};
