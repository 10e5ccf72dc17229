// The map's pick-ups that are not weapons (the suit, batteries, antidotes,
// security cards, the long-jump module, health kits), the world_items
// placeholder that makes one of them by number, the air tank, and the wall
// chargers a player holds the use key against.
//
// Every item asks the game rules whether a player may take it, whether it
// comes back, where and when. Entity memory is engine-allocated and zeroed;
// nothing here owns anything.
#pragma once

#include "engine/cbase.h"
#include "engine/skill.h"
#include "engine/toggle.h"
#include "weapons/grenade.h"

class CBasePlayer;

// spawnflags bit of a suit that plays the short sentence.
constexpr int SF_SUIT_SHORTLOGON = 0x0001;
// CBasePlayer::m_rgItems rows the antidote and the security card count in.
constexpr int ITEM_ANTIDOTE = 2;
constexpr int ITEM_SECURITY = 3;
// The armour a battery or a charger fills up to.
constexpr float MAX_NORMAL_BATTERY = 100.0f;
// world_items "type" numbers.
constexpr int WORLD_ITEM_ANTIDOTE = 42;
constexpr int WORLD_ITEM_SECURITY = 43;
constexpr int WORLD_ITEM_BATTERY = 44;
constexpr int WORLD_ITEM_SUIT = 45;

// Sends "ItemPickup" with the class name to the player who took it.
void SendItemPickup(CBasePlayer* player, const char* className);

// ---- Pick-ups -----------------------------------------------------------------------
class CItem : public CBaseEntity {
public:
    void Spawn() override;
    // Hidden at the rules' spot until the rules' time.
    CBaseEntity* Respawn() override;
    // The kind's pick-up: 1 when the player took it.
    virtual int MyTouch(CBasePlayer* player) { (void)player; return 0; }

    SORREL_SAVED_FN void ItemTouch(CBaseEntity* other);
    SORREL_SAVED_FN void Materialize();
};

class CItemSuit : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

class CItemBattery : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

class CItemAntidote : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

class CItemSecurity : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

class CItemLongJump : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

class CHealthKit : public CItem {
public:
    void Spawn() override;
    void Precache() override;
    int MyTouch(CBasePlayer* player) override;
};

// Makes the item its "type" names, then frees its own edict.
class CWorldItem : public CBaseEntity {
public:
    int m_iItemType;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
};

// The air tank: air for 12 s to whoever touches it while full, then empty
// for 30 s; shot to pieces it explodes.
class CAirtank : public CGrenade {
public:
    int m_state;  // 1 full, 0 empty

    void Spawn() override;
    void Precache() override;
    // Table "CAirtank".
    DECLARE_SAVE_RESTORE();
    void Killed(entvars_s* attacker, int gibMode) override;
    int BloodColor() override { return DONT_BLEED; }

    SORREL_SAVED_FN void TankThink();
    SORREL_SAVED_FN void TankTouch(CBaseEntity* other);
};

// ---- Wall chargers --------------------------------------------------------------------
// What sets the health charger and the suit charger apart.
struct ChargerKind {
    float skilldata_t::*store;  // the store's size
    bool suit;                  // the suit charger: armour, the activator kept, no refill sound
    const char* denySound;
    const char* startSound;
    const char* loopSound;
    float volume;
};

class CWallCharger : public CBaseToggle {
public:
    float m_flNextCharge;  // next tick allowed
    int m_iReactivate;     // seconds until the store refills after it ran dry
    int m_iJuice;          // points left in the store
    int m_iOn;             // 0 idle, 1 start sound played, 2 loop sound playing
    float m_flSoundTime;   // next deny sound; while starting, when the loop starts

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    int ObjectCaps() override { return FCAP_CONTINUOUS_USE; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    virtual const ChargerKind& Kind() const = 0;

    SORREL_SAVED_FN void Off();
    SORREL_SAVED_FN void Recharge();

protected:
    // The rules' refill time for this kind.
    float RefillTime() const;
    // The player who may use it; null for anything else.
    CBasePlayer* User(CBaseEntity* activator) const;
    void Tick(CBasePlayer* player);
};

class CWallHealth : public CWallCharger {
public:
    // Table "CWallHealth".
    DECLARE_SAVE_RESTORE();
    const ChargerKind& Kind() const override;
};

class CRecharge : public CWallCharger {
public:
    // Table "CRecharge".
    DECLARE_SAVE_RESTORE();
    const ChargerKind& Kind() const override;
};
