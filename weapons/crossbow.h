// The crossbow (slot 3): it fires a bolt that flies, sticks in the world
// and, in multiplayer, explodes a tenth of a second after it touches
// anything; zoomed in multiplayer it fires an instant sniper shot instead.
#pragma once

#include "weapons/firearms.h"

class CCrossbow : public CBasePlayerWeapon {
public:
    int m_fInZoom;  // zoomed to a field of view of 20
    unsigned short m_usFireEvent;
    unsigned short m_usSniperEvent;

    void Spawn() override;
    void Precache() override;
    int AddToPlayer(CBasePlayer* player) override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 3; }
    void PrimaryAttack() override;
    // Zooms in, or back out.
    void SecondaryAttack() override;
    void Reload() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }

    void FireBolt();
    void FireSniperBolt();
};

// The flying bolt, class name "bolt".
class CCrossbowBolt : public CBaseEntity {
public:
    int m_iTrailSprite;

    void Spawn() override;
    void Precache() override;
    int Classify() override { return 0; }

    SORREL_SAVED_FN void BubbleThink();
    SORREL_SAVED_FN void ExplodeThink();
    SORREL_SAVED_FN void BoltTouch(CBaseEntity* other);

    // A new bolt, named and spawned; null when no edict is free.
    static CCrossbowBolt* BoltCreate();
};
