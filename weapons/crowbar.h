// The crowbar, the melee weapon every player spawns with, and the crowbar
// it throws (while the crowbar switch is on), which strikes what it hits
// and then lies as a weapon box holding a fresh crowbar.
#pragma once

#include "weapons/weapons.h"

class CCrowbar : public CBasePlayerWeapon {
public:
    int m_iSwingCount;         // swings that hit and rune throws; its parity picks the view animation
    TraceResult m_trLastHit;   // the last swing that hit the world: the delayed decal is drawn from it
    unsigned short m_usSwingEvent;

    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 1; }
    void PrimaryAttack() override;
    void SecondaryAttack() override;
    int UseDecrement() override { return 1; }

    // One swing; true when it hit something.
    bool Swing(bool first);
    SORREL_SAVED_FN void SwingAgain();
    SORREL_SAVED_FN void Smack();
};

class CFlyingCrowbar : public CBaseEntity {
public:
    CBasePlayer* m_pPlayer;  // the thrower, null for a crowbar made any other way
    EHANDLE m_hOwner;        // credited with the damage

    void Spawn() override;
    void Precache() override;
    SORREL_SAVED_FN void BubbleThink();
    SORREL_SAVED_FN void SpinTouch(CBaseEntity* other);

private:
    // The thrower while he is still in the game: he may have left (and been
    // freed) while the crowbar flew.
    CBasePlayer* StillHereThrower();
};

// Of the traces from source to the hull around the trace's end, the one that
// hits nearest; the trace is replaced by it.
void FindHullIntersection(const Vector& source, TraceResult& tr, const Vector& mins, const Vector& maxs,
                          edict_s* ignore);
