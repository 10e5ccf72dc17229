// The weapons a player carries and the ammunition and boxes that lie in the
// world: the item and weapon base classes, the per-weapon description
// record and the table of them indexed by weapon id, the ammunition
// registry, the ammunition pick-ups and the weapon box.
//
// Lifetimes. The item-info table and the ammunition registry are rebuilt by
// W_Precache at every level start and hold pointers onto module literals
// and interned strings only. Item objects live in their edicts' private
// data like every entity: an item is in the world, hidden while it waits to
// respawn, attached to a player (linked into one of the player's slot lists
// through m_pNext), packed into a weapon box, or removed.
#pragma once

#include "engine/animating.h"

class CBasePlayer;
class CBasePlayerWeapon;

// ---- Sizes and ids ---------------------------------------------------------------
constexpr int MAX_WEAPONS = 32;      // rows of the item-info table (ids 0..31)
constexpr int MAX_AMMO_TYPES = 32;   // rows of the ammunition registry (index 0 never given out)
constexpr int MAX_WEAPON_SLOTS = 6;  // inventory slot lists (iItemSlot 0..5)

// Weapon ids: the row of the item-info table and the bit in `weapons`.
constexpr int WEAPON_NONE = 0;
constexpr int WEAPON_CROWBAR = 1;
constexpr int WEAPON_GLOCK = 2;
constexpr int WEAPON_PYTHON = 3;
constexpr int WEAPON_MP5 = 4;
constexpr int WEAPON_CROSSBOW = 6;
constexpr int WEAPON_SHOTGUN = 7;
constexpr int WEAPON_RPG = 8;
constexpr int WEAPON_GAUSS = 9;
constexpr int WEAPON_EGON = 10;
constexpr int WEAPON_HORNETGUN = 11;
constexpr int WEAPON_HANDGRENADE = 12;
constexpr int WEAPON_TRIPMINE = 13;
constexpr int WEAPON_SATCHEL = 14;
constexpr int WEAPON_SNARK = 15;

// ItemInfo::iFlags bits.
constexpr int ITEM_FLAG_SELECTONEMPTY = 1;      // selectable with nothing to fire (passed to the HUD)
constexpr int ITEM_FLAG_NOAUTORELOAD = 2;       // an empty clip is not reloaded by itself
constexpr int ITEM_FLAG_NOAUTOSWITCHEMPTY = 4;  // an empty weapon stays in hand
constexpr int ITEM_FLAG_LIMITINWORLD = 8;       // the rules' weapon-stay answers treat it as limited
constexpr int ITEM_FLAG_EXHAUSTIBLE = 16;       // the weapon is its ammunition (grenades, mines)

// spawnflags bit of an item that must never respawn (given, dropped, packed).
constexpr int SF_NORESPAWN = 0x40000000;

// "CurWeapon" states.
constexpr int WEAPON_STATE_INACTIVE = 0;
constexpr int WEAPON_STATE_ACTIVE = 1;
constexpr int WEAPON_STATE_ONTARGET = 0x40;  // active, and the owner's auto-aim is on a target

// ---- Records -----------------------------------------------------------------------
// What a weapon's GetItemInfo reports; copied by value.
struct ItemInfo {
    int iSlot;             // HUD slot 0-4 (one less than the inventory slot)
    int iPosition;         // order inside the HUD slot
    const char* pszAmmo1;  // primary ammunition name, null for none
    int iMaxAmmo1;         // carry limit of the primary ammunition, -1 none
    const char* pszAmmo2;
    int iMaxAmmo2;
    const char* pszName;   // the weapon's class name
    int iMaxClip;          // -1: no clip, fires from the reserve
    int iId;               // WEAPON_ id
    int iFlags;            // ITEM_FLAG_ bits
    int iWeight;           // preference of the rules' automatic choice
};

// One row of the ammunition registry.
struct AmmoInfo {
    const char* pszName;
    int iId;  // the registry index
};

// ---- CBasePlayerItem ---------------------------------------------------------------
class CBasePlayerItem : public CBaseAnimating {
public:
    CBasePlayer* m_pPlayer;    // the owner; null in the world or in a box (saved)
    CBasePlayerItem* m_pNext;  // next item of the same slot list (saved)
    int m_iId;                 // WEAPON_ id (saved)
    string_t m_iszWorldModel;  // the world model it had when it started to fall

    // ---- Overrides ----
    // Table "CBasePlayerItem", after the animating chunks.
    DECLARE_SAVE_RESTORE();
    // origin + (-24, -24, 0) to origin + (24, 24, 16).
    void SetObjectCollisionBox() override;
    // A hidden copy at the rules' respawn spot that materializes later.
    CBaseEntity* Respawn() override;

    // ---- Added virtual operations, in slot order ----
    // Takes the player as owner; answers 1 when accepted.
    virtual int AddToPlayer(CBasePlayer* player);
    // A second copy of a carried weapon was touched; answers 1 when it gave anything.
    virtual int AddDuplicate(CBasePlayerItem* owned) { (void)owned; return 0; }
    virtual int GetItemInfo(ItemInfo* info) { (void)info; return 0; }
    virtual int CanDeploy() { return 1; }
    virtual int Deploy() { return 1; }
    virtual int CanHolster() { return 1; }
    virtual void Holster(int skipLocal = 0);
    virtual void UpdateItemInfo() {}
    // Each frame of the owner, before and after the movement.
    virtual void ItemPreFrame() {}
    virtual void ItemPostFrame() {}
    // Removed in 0.1 s, without touch.
    virtual void Drop();
    virtual void Kill();
    // Dropped, and no longer anyone's: the owner may be gone (a player who
    // left is freed by the engine) before the item's own removal comes.
    void DropFromOwner();
    // Hidden, following the player.
    virtual void AttachToPlayer(CBasePlayer* player);
    virtual int PrimaryAmmoIndex() { return -1; }
    virtual int SecondaryAmmoIndex() { return -1; }
    // Sends the HUD state of this item (and of the rest of its list).
    virtual int UpdateClientData(CBasePlayer* player) { (void)player; return 0; }
    virtual CBasePlayerWeapon* GetWeaponPtr() { return nullptr; }
    // Inventory slot list 0..5.
    virtual int iItemSlot() { return 0; }

    // ---- Think and touch functions (saved by name) ----
    // The end of each weapon's Spawn: falls, then materializes on the ground.
    SORREL_SAVED_FN void FallInit();
    SORREL_SAVED_FN void FallThink();
    SORREL_SAVED_FN void Materialize();
    SORREL_SAVED_FN void AttemptToMaterialize();
    SORREL_SAVED_FN void CheckRespawn();
    SORREL_SAVED_FN void DefaultTouch(CBaseEntity* other);
    SORREL_SAVED_FN void DestroyItem();

    // ---- This item's row of the item-info table (empty for an id outside 0..31) ----
    const ItemInfo& Info() const;
    int iItemPosition() const { return Info().iPosition; }
    const char* pszAmmo1() const { return Info().pszAmmo1; }
    int iMaxAmmo1() const { return Info().iMaxAmmo1; }
    const char* pszAmmo2() const { return Info().pszAmmo2; }
    int iMaxAmmo2() const { return Info().iMaxAmmo2; }
    const char* pszName() const { return Info().pszName; }
    int iMaxClip() const { return Info().iMaxClip; }
    int iWeight() const { return Info().iWeight; }
    int iFlags() const { return Info().iFlags; }

    // Rebuilt by W_Precache at every level start.
    static ItemInfo ItemInfoArray[MAX_WEAPONS];
    static AmmoInfo AmmoInfoArray[MAX_AMMO_TYPES];

};

// ---- CBasePlayerWeapon -------------------------------------------------------------
class CBasePlayerWeapon : public CBasePlayerItem {
public:
    int m_iPlayEmptySound;        // 1: the next empty click may sound
    int m_fFireOnEmpty;           // an attack button is held with nothing to fire
    float m_flPumpTime;           // shotgun pump-sound time
    int m_fInSpecialReload;       // shell-by-shell reload state
    float m_flNextPrimaryAttack;  // the three weapon timers (saved)
    float m_flNextSecondaryAttack;
    float m_flTimeWeaponIdle;
    int m_iPrimaryAmmoType;       // registry indices into the player's m_rgAmmo (saved)
    int m_iSecondaryAmmoType;
    int m_iClip;                  // rounds in the clip, -1 without a clip (saved)
    int m_iClientClip;            // clip and state last sent in "CurWeapon"
    int m_iClientWeaponState;
    int m_fInReload;              // a clip reload completes in ItemPostFrame
    int m_iDefaultAmmo;           // handed over with the first pick-up (saved)

    // ---- Overrides ----
    // Table "CBasePlayerWeapon", after the item's.
    DECLARE_SAVE_RESTORE();
    int AddToPlayer(CBasePlayer* player) override;
    int AddDuplicate(CBasePlayerItem* owned) override;
    int CanDeploy() override;
    void Holster(int skipLocal = 0) override;
    void UpdateItemInfo() override {}
    void ItemPostFrame() override;
    int PrimaryAmmoIndex() override { return m_iPrimaryAmmoType; }
    int SecondaryAmmoIndex() override { return -1; }
    int UpdateClientData(CBasePlayer* player) override;
    CBasePlayerWeapon* GetWeaponPtr() override { return this; }

    // ---- Added virtual operations, in slot order ----
    virtual int ExtractAmmo(CBasePlayerWeapon* target);
    virtual int ExtractClipAmmo(CBasePlayerWeapon* target);
    virtual int AddWeapon();
    virtual int PlayEmptySound();
    virtual void ResetEmptySound() { m_iPlayEmptySound = 1; }
    virtual void SendWeaponAnim(int animation, int skipLocal = 1, int body = 0);
    virtual bool IsUseable();
    virtual void PrimaryAttack() {}
    virtual void SecondaryAttack() {}
    virtual void Reload() {}
    virtual void WeaponIdle() {}
    virtual void RetireWeapon();
    virtual int ShouldWeaponIdle() { return 0; }
    // 1: the timers are relative countdowns ("now" is 0); 0: absolute server times.
    virtual int UseDecrement() { return 0; }
    // Counts down the weapon's own relative timers besides the three
    // common ones; the owner's frame calls it for relative weapons.
    virtual void DecrementTimers(float frameTime) { (void)frameTime; }

    // ---- Helpers of the weapons ----
    int DefaultDeploy(const char* viewModel, const char* weaponModel, int animation, const char* animSuffix,
                      int skipLocal = 0, int body = 0);
    int DefaultReload(int clipSize, int animation, float delay, int body = 0);
    int AddPrimaryAmmo(int count, const char* name, int clipSize, int maxCarry);
    int AddSecondaryAmmo(int count, const char* name, int maxCarry);
    // "Now" on this weapon's time base.
    float Now();
    // A diagnostic of the timers and the clip at console level.
    void PrintState();

};

// ---- Ammunition pick-ups -------------------------------------------------------------
class CBasePlayerAmmo : public CBaseEntity {
public:
    void Spawn() override;
    CBaseEntity* Respawn() override;
    // Gives this pick-up's ammunition to other; 1 when it took any.
    virtual int AddAmmo(CBaseEntity* other) { (void)other; return 1; }

    SORREL_SAVED_FN void Materialize();
    SORREL_SAVED_FN void DefaultTouch(CBaseEntity* other);
};

// ---- Weapon box ------------------------------------------------------------------------
// Holds the weapons and ammunition of a dead player, a drop or a thrown
// crowbar at rest; a living player who touches it on the ground takes it all.
class CWeaponBox : public CBaseEntity {
public:
    CBasePlayerItem* m_rgpPlayerItems[MAX_WEAPON_SLOTS];  // one list per inventory slot
    string_t m_rgiszAmmo[MAX_AMMO_TYPES];                 // ammunition names; slot 0 unused
    int m_rgAmmo[MAX_AMMO_TYPES];                         // their counts
    int m_cAmmoTypes;                                     // names added through map keys

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Table "CWeaponBox".
    DECLARE_SAVE_RESTORE();
    // origin + (-16, -16, 0) to origin + (16, 16, 16).
    void SetObjectCollisionBox() override;
    void Touch(CBaseEntity* other) override;

    bool PackWeapon(CBasePlayerItem* item);
    bool PackAmmo(string_t name, int count);
    // Adds count of a name (up to limit) into a slot; the slot index, or -1.
    int GiveAmmo(int count, const char* name, int limit, int* index = nullptr);
    bool HasWeapon(CBasePlayerItem* item);
    bool IsEmpty();
    // Every packed item goes in 0.1 s, the box at once.
    SORREL_SAVED_FN void Kill();
};

// ---- Free functions and globals ----------------------------------------------------------
// Registers one weapon class: precaches it and copies its item info into the table.
void UTIL_PrecacheOtherWeapon(const char* className);
// Cuts the slot lists where an item comes again (a damaged saved game can
// link an item into its own list or into two), so every walk of them ends.
void CutItemChainLoops(CBasePlayerItem** heads, int count);
// Gives an ammunition name the next registry index (once per name, any case).
void AddAmmoNameToAmmoRegistry(const char* name);
// The carry limit of an ammunition name from the item-info table; -1 unknown.
int MaxAmmoCarry(string_t name);
int MaxAmmoCarry(const char* name);
// True when the attack time has come on the weapon's time base.
bool CanAttack(float attackTime, float now, bool relative);

// The short green text a weapon shows the drawing player while its
// modification switch is on: HUD type 4, (20, 250, 20), fade-in 1 s, hold
// 4 s, then the given fade-out (2 s for most weapons).
constexpr float WEAPON_MOD_FADEOUT = 2.0f;
void WeaponModMessage(CBasePlayer* player, const char* text, float fadeOut = WEAPON_MOD_FADEOUT);

// The last ammunition index given out (0 after the reset).
extern int giAmmoIndex;
// Set only while the cheat impulse hands out every item: refused items are removed.
extern int gEvilImpulse101;
// "Logo" once registered; 0 otherwise.
extern int gmsgLogo;
