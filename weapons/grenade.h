// CGrenade: the explosive projectile and the base of everything that blows
// up. It owns the explosion every kind shares (blast, AI sound, radius
// damage credited to the thrower, scorch, debris, sparks, smoke), the bounce
// and tumble of a thrown grenade, the contact fuse, and the two creation
// functions the weapons call.
#pragma once

#include "engine/monsters.h"

class CGrenade : public CBaseMonster {
public:
    int m_fSettleSoundSent;  // the danger sound of a grenade slowed on a bounce has been made
    int m_iSmokeStage;       // MegaSmoke thinks run so far

    void Spawn() override;
    void Killed(entvars_s* attacker, int gibMode) override;
    int BloodColor() override { return DONT_BLEED; }
    virtual void BounceSound();

    // A thrown hand grenade with a fuse of the given seconds.
    static CGrenade* ShootTimed(entvars_s* owner, Vector start, Vector velocity, float fuse);
    // A launched grenade that goes off on the first touch.
    static CGrenade* ShootContact(entvars_s* owner, Vector start, Vector velocity);

    void Explode(TraceResult* tr, int damageBits);
    // Both arguments are ignored: explodes on the floor 32 units below.
    void Explode(Vector, Vector);

    SORREL_SAVED_FN void Detonate();
    SORREL_SAVED_FN void DetonateUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void ExplodeTouch(CBaseEntity* other);
    SORREL_SAVED_FN void BounceTouch(CBaseEntity* other);
    SORREL_SAVED_FN void TumbleThink();
    SORREL_SAVED_FN void DangerSoundThink();
    SORREL_SAVED_FN void Smoke();
    SORREL_SAVED_FN void MegaSmoke();

private:
    void SmokeEffect();
};
