// The player's inventory: the six slot lists of carried items, the weapon in
// hand and the previous one, the 32 ammunition counts; picking items and
// ammunition up, switching, selecting, dropping and stripping them.
#include <algorithm>
#include <cstring>

#include "engine/world.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

namespace {

// The slot list an item belongs in; null for a slot outside the six (a
// stray or restored id must not index past them).
CBasePlayerItem** SlotList(CBasePlayerItem* (&lists)[MAX_ITEM_TYPES], CBasePlayerItem* item) {
    // Callers get the address of the list head, not the head itself, so they can link an item in
    // front or unlink the first one.
    const int slot = item->iItemSlot();
    return slot >= 0 && slot < MAX_ITEM_TYPES ? &lists[slot] : nullptr;
}

// Class names never given: the player and the world are not items.
constexpr const char* kNeverGiven[] = {"player", "worldspawn"};

// Pairs an ammunition name with the entity member that repeats its count. The member pointer lets
// TabulateAmmo fill them all in one loop.
struct AmmoMirror {
    const char* name;
    int CBaseEntity::*count;
};
constexpr AmmoMirror kAmmoMirrors[] = {
    {"9mm", &CBaseEntity::m_iAmmo9mm},           {"357", &CBaseEntity::m_iAmmo357},
    {"ARgrenades", &CBaseEntity::m_iAmmoARgrenades}, {"bolts", &CBaseEntity::m_iAmmoBolts},
    {"buckshot", &CBaseEntity::m_iAmmoBuckshot}, {"rockets", &CBaseEntity::m_iAmmoRockets},
    {"uranium", &CBaseEntity::m_iAmmoUranium},   {"Hornets", &CBaseEntity::m_iAmmoHornets},
};

constexpr float kDropDistance = 10.0f;
constexpr float kDropSpeed = 400.0f;
constexpr float kDropBoxLife = 120.0f;  // a dropped box not taken by then goes, with what it holds

}  // namespace

// Returns 1 when the item joins a slot list, and 0 otherwise. A duplicate also returns 0, even
// when AddDuplicate accepted it, so 0 does not mean the item is still in the world.
int CBasePlayer::AddPlayerItem(CBasePlayerItem* item) {
    if (!item) return 0;
    CBasePlayerItem** list = SlotList(m_rgpPlayerItems, item);
    if (!list) return 0;

    for (CBasePlayerItem* carried = *list; carried; carried = carried->m_pNext) {
        if (!FClassnameIs(carried->m_pevSelf, STRING(item->m_pevSelf->classname))) continue;
        if (item->AddDuplicate(carried)) {
            if (g_pGameRules) g_pGameRules->PlayerGotWeapon(this, item);
            item->CheckRespawn();
            carried->UpdateItemInfo();
            if (m_pActiveItem) m_pActiveItem->UpdateItemInfo();
            // Killed last, because the rules and the respawn check still need the item. With
            // AddDuplicate refusing, the item stays where it is unless gEvilImpulse101 is set.
            item->Kill();
        } else if (gEvilImpulse101) {
            item->Kill();
        }
        return 0;
    }

    if (item->AddToPlayer(this)) {
        if (g_pGameRules) g_pGameRules->PlayerGotWeapon(this, item);
        item->CheckRespawn();
        // The item goes to the front of its list before the rules are asked about a switch, so it
        // is already carried when SwitchWeapon deploys it.
        item->m_pNext = *list;
        *list = item;
        if (g_pGameRules && g_pGameRules->FShouldSwitchWeapon(this, item)) SwitchWeapon(item);
        return 1;
    }
    if (gEvilImpulse101) item->Kill();
    return 0;
}

// Unlinks the item without deleting it or clearing its weapon bit. The hand and the previous
// weapon are dealt with first, so these are cleared even when the item turns out to be in no list
// and 0 comes back.
int CBasePlayer::RemovePlayerItem(CBasePlayerItem* item) {
    if (!item) return 0;
    if (m_pActiveItem == item) {
        ResetAutoaim();
        item->Holster();
        // Done after Holster, so a think that holstering sets up is cancelled along with an older
        // one.
        item->m_pevSelf->nextthink = 0;
        item->SetThink(nullptr);
        m_pActiveItem = nullptr;
        m_pevSelf->viewmodel = 0;
        m_pevSelf->weaponmodel = 0;
    } else if (m_pLastItem == item) {
        m_pLastItem = nullptr;
    }

    CBasePlayerItem** list = SlotList(m_rgpPlayerItems, item);
    if (!list) return 0;
    // The walk holds the address of the link to change. Removing B from A, B, C writes C into A's
    // m_pNext; removing A writes B into the list head, with no special case.
    for (CBasePlayerItem** link = list; *link; link = &(*link)->m_pNext) {
        if (*link != item) continue;
        *link = item->m_pNext;
        return 1;
    }
    return 0;
}

// Compares class names, not pointers: another item of the same class counts as carried.
int CBasePlayer::HasPlayerItem(CBasePlayerItem* item) {
    if (!item) return 0;
    CBasePlayerItem** list = SlotList(m_rgpPlayerItems, item);
    if (!list) return 0;
    for (CBasePlayerItem* carried = *list; carried; carried = carried->m_pNext)
        if (FClassnameIs(carried->m_pevSelf, STRING(item->m_pevSelf->classname))) return 1;
    return 0;
}

int CBasePlayer::HasNamedPlayerItem(const char* className) {
    if (!className) return 0;
    for (CBasePlayerItem* carried : m_rgpPlayerItems)
        for (; carried; carried = carried->m_pNext)
            if (FClassnameIs(carried->m_pevSelf, className)) return 1;
    return 0;
}

int CBasePlayer::SwitchWeapon(CBasePlayerItem* item) {
    // Asked before anything changes, so a weapon that cannot be deployed leaves the present one in
    // hand. Unlike SelectItem, this switch leaves m_pLastItem as it was.
    if (!item || !item->CanDeploy()) return 0;
    ResetAutoaim();
    if (m_pActiveItem) m_pActiveItem->Holster();
    m_pActiveItem = item;
    item->Deploy();
    return 1;
}

void CBasePlayer::SelectItem(const char* className) {
    if (!className) return;
    // Kept apart from the loop variable, which has already moved on to the next item when the
    // inner loop sees the match and stops.
    CBasePlayerItem* found = nullptr;
    for (CBasePlayerItem* carried : m_rgpPlayerItems) {
        for (; carried && !found; carried = carried->m_pNext)
            if (FClassnameIs(carried->m_pevSelf, className)) found = carried;
        if (found) break;
    }
    // Choosing the weapon already in hand must stop here; going on would make it its own previous
    // weapon.
    if (!found || found == m_pActiveItem) return;

    ResetAutoaim();
    if (m_pActiveItem) m_pActiveItem->Holster();
    m_pLastItem = m_pActiveItem;
    m_pActiveItem = found;
    found->Deploy();
    found->UpdateItemInfo();
}

// Swaps the two weapons, so a second call goes back: with A in hand and B previous, B is deployed
// and A becomes the previous one. A weapon in hand that refuses to be holstered blocks the swap
// before any change.
void CBasePlayer::SelectLastItem() {
    if (!m_pLastItem) return;
    if (m_pActiveItem && !m_pActiveItem->CanHolster()) return;
    ResetAutoaim();
    if (m_pActiveItem) m_pActiveItem->Holster();
    CBasePlayerItem* previous = m_pActiveItem;
    m_pActiveItem = m_pLastItem;
    m_pLastItem = previous;
    m_pActiveItem->Deploy();
    m_pActiveItem->UpdateItemInfo();
}

namespace {

// Taken by the touch: it went into the player's inventory (its owner is the
// player), or it gave what it held and is going (freed, removed, or killed:
// no touch left).
bool TakenBy(edict_s* e, const edict_s* player) {
    // These marks are tested first, so that a freed slot is not searched for an entity.
    if (e->free || (e->vars.flags & FL_KILLME)) return true;
    const CBaseEntity* item = CBaseEntity::Instance(e);
    return !item || e->vars.owner == player || !item->m_pfnTouch;
}

// How far a gift got: nothing created, gone during its spawn, without a touch to be picked up by,
// touched but left, or taken.
enum class GiveOutcome { kNotCreated, kGone, kNotAnItem, kLeft, kTaken };

// Creates the entity at the player's origin, spawns it, then touches it with the player, so a gift
// runs through the same pickup code as an item found on the ground. The flags set before the spawn
// are there for the spawn to see.
GiveOutcome Give(CBasePlayer* player, const char* className, bool removeLeft) {
    if (!className) return GiveOutcome::kNotCreated;
    for (const char* refused : kNeverGiven) {
        if (!FStrEq(className, refused)) continue;
        ALERT(at_aiconsole, "GiveNamedItem: \"%s\" is not an item\n", className);
        return GiveOutcome::kNotCreated;
    }
    edict_s* e = CREATE_NAMED_ENTITY(MAKE_STRING(className));
    if (FNullEnt(e)) {
        ALERT(at_console, "NULL Ent in GiveNamedItem!\n");
        return GiveOutcome::kNotCreated;
    }
    e->vars.origin = player->m_pevSelf->origin;
    e->vars.spawnflags |= SF_NORESPAWN;
    // A refused spawn goes, as the engine's own spawn would free it; the
    // item is not touched.
    const int spawned = DispatchSpawn(e);
    // Looked up after the spawn, which may have freed the entity; the spawn result is read only
    // once that is ruled out.
    CBaseEntity* item = CBaseEntity::Instance(e);
    if (!item || e->free) return GiveOutcome::kGone;
    if (spawned == -1) {
        UTIL_Remove(item);
        return GiveOutcome::kGone;
    }
    if (e->vars.flags & FL_KILLME) return GiveOutcome::kGone;
    // Only what a touch picks up can be taken.
    if (!item->m_pfnTouch) return GiveOutcome::kNotAnItem;
    DispatchTouch(e, player->edict());
    if (TakenBy(e, player->edict())) return GiveOutcome::kTaken;
    if (removeLeft) UTIL_Remove(CBaseEntity::Instance(e));
    return GiveOutcome::kLeft;
}

}  // namespace

// True means an entity was created, not that the player has it: one left lying or gone during its
// spawn counts too.
bool CBasePlayer::GiveNamedItem(const char* className) {
    return Give(this, className, false) != GiveOutcome::kNotCreated;
}

// Stricter than GiveNamedItem: true only for a gift taken by the touch, and one the player leaves
// is removed instead of lying at his feet.
bool CBasePlayer::GiveNamedItemIfTaken(const char* className) {
    return Give(this, className, true) == GiveOutcome::kTaken;
}

// Returns -1 when the ammunition is refused or unknown, otherwise its index, even if nothing was
// added. Callers cannot tell a full player from a supplied one by the result.
int CBasePlayer::GiveAmmo(int amount, const char* name, int maximum) {
    if (!name) return -1;
    if (g_pGameRules && !g_pGameRules->CanHaveAmmo(this, name, maximum)) return -1;
    const int index = GetAmmoIndex(name);
    if (index < 0 || index >= MAX_AMMO_SLOTS) return -1;

    // Capped by the room left: with 240 carried, a maximum of 250 and 50 offered, min(50, 10) adds
    // 10. At 250 the result is 0 and no message is sent.
    const int added = std::min(amount, maximum - m_rgAmmo[index]);
    if (added <= 0) return index;
    m_rgAmmo[index] += added;
    if (gmsgAmmoPickup) {
        MESSAGE_BEGIN(MSG_ONE, gmsgAmmoPickup, nullptr, edict());
        WRITE_BYTE(index);
        WRITE_BYTE(added);
        MESSAGE_END();
    }
    TabulateAmmo();
    return index;
}

// The search starts at 1, so index 0 is never returned and -1 is the sole sign of failure. Case is
// ignored.
int CBasePlayer::GetAmmoIndex(const char* name) {
    if (!name) return -1;
    for (int i = 1; i < MAX_AMMO_TYPES; ++i) {
        const char* registered = CBasePlayerItem::AmmoInfoArray[i].pszName;
        if (registered && FStrEqNoCase(name, registered)) return i;
    }
    return -1;
}

void CBasePlayer::TabulateAmmo() {
    for (const AmmoMirror& mirror : kAmmoMirrors) this->*mirror.count = AmmoInventory(GetAmmoIndex(mirror.name));
}

// A null or empty name means the weapon in hand. Nothing is dropped outside multiplayer or while
// mp_weaponstay is above zero.
void CBasePlayer::DropPlayerItem(char* className) {
    if (!GameRulesIsMultiplayer() || GET_CVAR_FLOAT("mp_weaponstay") > 0) return;
    const bool active = !className || !*className;

    CBasePlayerItem* item = nullptr;
    for (CBasePlayerItem* carried : m_rgpPlayerItems) {
        for (; carried && !item; carried = carried->m_pNext)
            if (active ? carried == m_pActiveItem : FClassnameIs(carried->m_pevSelf, className)) item = carried;
        if (item) break;
    }
    if (!item) return;

    if (g_pGameRules) g_pGameRules->GetNextBestWeapon(this, item);
    UTIL_MakeVectors(m_pevSelf->angles);
    // Copied because the global vectors are shared and creating the box may change them; the same
    // direction is needed again for the throw.
    const Vector forward = gpGlobals->forward;

    CBaseEntity* created = CBaseEntity::Create("weaponbox", m_pevSelf->origin + forward * kDropDistance,
                                               m_pevSelf->angles, edict());
    CWeaponBox* box = dynamic_cast<CWeaponBox*>(created);
    if (!box) {
        if (created) UTIL_Remove(created);
        return;
    }
    box->m_pevSelf->angles.x = 0;
    box->m_pevSelf->angles.z = 0;
    // Before packing: a crowbar's longer life replaces this time.
    box->SetThink(&CWeaponBox::Kill);
    box->m_pevSelf->nextthink = gpGlobals->time + kDropBoxLife;
    // Read before packing, since the weapon belongs to the box afterwards.
    const int id = item->m_iId;
    // The weapon leaves the inventory only when the box takes it; a refused
    // drop keeps the weapon, its bit and its ammunition.
    if (!box->PackWeapon(item)) {
        UTIL_Remove(box);
        return;
    }
    // The range check keeps the shift and the later ItemInfoArray lookup in bounds. For id 5 the
    // mask clears bit value 32.
    if (id > 0 && id < MAX_WEAPONS) m_pevSelf->weapons &= ~(1 << id);
    box->m_pevSelf->velocity = forward * kDropSpeed;

    const int ammoIndex = id > 0 && id < MAX_WEAPONS ? GetAmmoIndex(CBasePlayerItem::ItemInfoArray[id].pszAmmo1) : -1;
    if (ammoIndex < 0) return;
    const char* ammoName = CBasePlayerItem::ItemInfoArray[id].pszAmmo1;
    // An exhaustible weapon takes its whole count into the box, and the player's count goes to
    // zero so the same rounds do not exist twice.
    if (CBasePlayerItem::ItemInfoArray[id].iFlags & ITEM_FLAG_EXHAUSTIBLE) {
        box->PackAmmo(MAKE_STRING(ammoName), m_rgAmmo[ammoIndex]);
        m_rgAmmo[ammoIndex] = 0;
    } else {
        box->PackAmmo(MAKE_STRING(ammoName), m_rgAmmo[ammoIndex] / 2);
        m_rgAmmo[ammoIndex] /= 2;
    }
}

// Strips the player completely; with removeSuit zero, the suit bit survives in the weapon mask.
void CBasePlayer::RemoveAllItems(int removeSuit) {
    if (m_pActiveItem) {
        ResetAutoaim();
        m_pActiveItem->Holster();
    }
    m_pLastItem = nullptr;
    for (CBasePlayerItem*& list : m_rgpPlayerItems) {
        CBasePlayerItem* item = list;
        while (item) {
            CBasePlayerItem* next = item->m_pNext;  // taken before the item goes
            m_pActiveItem = item;
            item->DropFromOwner();
            item = next;
        }
        list = nullptr;
    }
    m_pActiveItem = nullptr;
    m_pevSelf->viewmodel = 0;
    m_pevSelf->weaponmodel = 0;
    if (removeSuit)
        m_pevSelf->weapons = 0;
    else
        m_pevSelf->weapons &= PLAYER_SUIT_BIT;
    // The mask and the counts are cleared before UpdateClientData, so it works from the stripped
    // state.
    for (int& count : m_rgAmmo) count = 0;
    UpdateClientData();
    MESSAGE_BEGIN(MSG_ONE, gmsgCurWeapon, nullptr, edict());
    WRITE_BYTE(0);
    WRITE_BYTE(0);
    WRITE_BYTE(0);
    MESSAGE_END();
}
