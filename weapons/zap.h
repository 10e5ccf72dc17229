// The electrical effects of the hornet gun's charged modes: the zap rift,
// a glow in water that shocks what swims near it for 3 s, and the zap bolt,
// which hops and bounces five times and often splits. Both are created with
// CBaseEntity::Create, their owner the attacker they credit.
#pragma once

#include "engine/cbase.h"

class CZapRift : public CPointEntity {
public:
    int m_maxFrame;
    EHANDLE m_pSprite;  // the second, pulsing glow
    float m_flDieTime;  // when the rift closes
    float m_flNextZapTime;
    EHANDLE m_hOwner;   // the attacker it credits, checked before use
    int m_fClosed;      // hidden, its glow handed over to fade out

    void Spawn() override;
    void Precache() override;

    SORREL_SAVED_FN void Animate();

private:
    // A point in the water around the rift, at most 1024 units away.
    Vector FindBeam();
};

class CZapBounce : public CPointEntity {
public:
    Vector m_vecPos;          // where the bolt is now
    Vector m_vecDir;          // its direction of travel
    edict_s* m_pIgnoreEdict;  // what the next hop's trace ignores (only ever used so)
    int m_fFirstHop;          // the first hop keeps the direction exactly
    float m_flDamage;         // damage of the next hit
    int m_iBounces;           // hops left
    EHANDLE m_hOwner;         // the attacker it credits, checked before use

    void Spawn() override;
    void Precache() override;

    SORREL_SAVED_FN void BounceThink();
};

// Precaches what both effects use.
void ZapPrecache();
