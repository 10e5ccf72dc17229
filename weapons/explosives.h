// The thrown and placed explosives of slot 5: the hand grenade, the satchel
// and its remote charges, the trip mine and the flash mine, the snarks and
// the snark mine. The weapons take their ammunition from the reserve (no
// clip) and keep their timers in the relative time base; the objects they
// release are grenades (weapons/grenade.h) that explode, flash or hunt.
#pragma once

#include "weapons/grenade.h"
#include "weapons/weapons.h"

// ---- Hand grenade ------------------------------------------------------------------------
// The pin is pulled on the primary attack, the grenade is cooked while the
// button is held and thrown at the first idle after the release; the fuse
// runs 3 s from the pin pull. A grenade still held when the weapon is put
// away drops live at the hand.
class CHandGrenade : public CBasePlayerWeapon {
public:
    void Spawn() override;
    void Precache() override;
    int GetItemInfo(ItemInfo* info) override;
    int Deploy() override;
    int CanHolster() override;
    void Holster(int skipLocal = 0) override;
    int iItemSlot() override { return 5; }
    void PrimaryAttack() override;
    void WeaponIdle() override;
    int UseDecrement() override { return 1; }
};

// The class name of a thrown or dropped hand grenade; the grenade rune tests it.
constexpr const char* HAND_GRENADE_CLASS = "hand_grenade";
// Seconds from the pin pull to the blast.
constexpr float HAND_GRENADE_FUSE = 3.0f;
