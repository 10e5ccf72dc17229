// Flying body parts: they bounce, leave blood where they land, settle and
// fade out. Created by the gibbing of a body (CBaseMonster::GibMonster) and
// by the gib shooters; never map entities and never saved.
#pragma once

#include "cbase.h"

class CGib : public CBaseEntity {
public:
    int m_iBloodColor;       // DONT_BLEED for none
    int m_iBloodDecalsLeft;  // stains it may still leave while bouncing
    int m_iMaterial;         // impact sounds of a breakable material; matNone for none
    float m_flStayTime;      // seconds it lies before fading

    using CBaseEntity::Spawn;
    // Sets up a gib of the model: bouncing, lying 25 s once it rests.
    void Spawn(const char* model);
    int ObjectCaps() override { return FCAP_DONT_SAVE; }
    // Caps the speed at 1500 along the same direction.
    void LimitVelocity();

    SORREL_SAVED_FN void BounceGibTouch(CBaseEntity* other);
    SORREL_SAVED_FN void StickyGibTouch(CBaseEntity* other);
    SORREL_SAVED_FN void WaitTillLand();

    // Gibs flying out of a victim (null: at the world origin, at rest).
    static void SpawnHeadGib(entvars_s* victim);
    static void SpawnRandomGibs(entvars_s* victim, int count, bool human);
    static void SpawnStickyGibs(entvars_s* victim, const Vector& origin, int count);
};
