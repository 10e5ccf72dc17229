// What the client data, the weapon data and the HUD read from carried
// items, in the records they fill (weapons/weapon_client.cpp reads them
// off the weapon framework's classes).
#pragma once

class CBasePlayer;
class CBasePlayerItem;

// The state of a carried weapon that the client predicts.
struct PredictedWeapon {
    int id;  // item-info id
    int clip;
    float nextPrimaryAttack;
    float nextSecondaryAttack;
    float idleTime;
    int inReload;
    int inSpecialReload;
    float userFloat1;  // the weapon entity's user_float1
    int chargeReady;
    float throwStartTime;
    float throwReleaseTime;
    int inAttack;
    int fireState;
    int primaryAmmoIndex;
    int secondaryAmmoIndex;
    int spotActive;      // rocket launcher: the laser spot is on
    int activeRockets;   // rocket launcher: rockets in flight
};

// One row of the weapon list the HUD is sent once per connection.
struct WeaponListEntry {
    const char* className;  // null: "Empty"
    const char* ammo1;      // null: none
    int maxAmmo1;
    const char* ammo2;
    int maxAmmo2;
    int slot;
    int position;
    int id;  // 0: no weapon in this row
    int flags;
};

// Fills out and answers true when the item is a weapon that the client
// predicts (UseDecrement); false for anything else.
bool PredictedWeaponOf(CBasePlayerItem* item, PredictedWeapon* out);
// The first item of a slot sends its HUD state and follows its list.
void ItemUpdateClientData(CBasePlayerItem* item, CBasePlayer* player);
// Row index (0..31) of the item-info table; false when the row is empty.
bool WeaponListEntryAt(int index, WeaponListEntry* out);
