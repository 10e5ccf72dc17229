// CWeaponBox: the weapons and ammunition of a dead player, of a drop, or of
// a thrown crowbar at rest, packed into one entity that a living player
// takes whole by touching it on the ground.
#include <algorithm>

#include "engine/sound.h"
#include "player/player.h"
#include "weapons/weapons.h"

// Collects items and named ammunition in one entity and hands them to the player who touches it.
// PackWeapon takes an item from its owner, hides it and links it through m_pNext into the list of
// its inventory slot; PackAmmo checks a name and stores its count through GiveAmmo. Touch hands
// over the ammunition first, then the items, and removes the box once the lists are empty, while
// Kill discards box and contents. A packed item has no player, and its edict's owner is the box.
// Ammunition names fill the slots from 1 upward without gaps, which GiveAmmo's search relies on.
LINK_ENTITY_TO_CLASS(weaponbox, CWeaponBox)

namespace {

constexpr const char* kBoxModel = "models/w_weaponbox.mdl";
constexpr float kCrowbarBoxLife = 240.0f;  // a box holding a crowbar lasts this long
constexpr float kItemRemoveDelay = 0.1f;
const Vector kBoxMin(-16, -16, 0);
const Vector kBoxMax(16, 16, 16);

// How a packed trip mine lies in the world.
constexpr int kMineBody = 3;
constexpr int kMineSequence = 7;
const Vector kMineMin(-8, -8, -4);
const Vector kMineMax(8, 8, 4);

}  // namespace

// Only the list heads are saved here. The links behind them are the m_pNext fields, which each
// packed item saves itself.
SAVE_TABLE(CWeaponBox) = {
    SAVE_ARRAY(CWeaponBox, m_rgAmmo, FIELD_INTEGER, MAX_AMMO_TYPES),
    SAVE_ARRAY(CWeaponBox, m_rgiszAmmo, FIELD_STRING, MAX_AMMO_TYPES),
    SAVE_ARRAY(CWeaponBox, m_rgpPlayerItems, FIELD_CLASSPTR, MAX_WEAPON_SLOTS),
    SAVE_FIELD(CWeaponBox, m_cAmmoTypes, FIELD_INTEGER),
};
SAVE_TABLE_COUNT(CWeaponBox);

int CWeaponBox::Save(CSave& save) {
    if (!CBaseEntity::Save(save)) return 0;
    return save.WriteFields("CWeaponBox", this, m_SaveData, m_SaveDataCount);
}

// The packed lists hold items only, whatever entities a damaged file names.
int CWeaponBox::Restore(CRestore& restore) {
    if (!CBaseEntity::Restore(restore)) return 0;
    const int status = restore.ReadFields("CWeaponBox", this, m_SaveData, m_SaveDataCount);
    for (CBasePlayerItem*& item : m_rgpPlayerItems) KeepRestoredPointerOfClass(item);
    return status;
}

void CWeaponBox::Precache() { PRECACHE_MODEL(kBoxModel); }

void CWeaponBox::Spawn() {
    Precache();
    m_pevSelf->movetype = MOVETYPE_TOSS;
    m_pevSelf->solid = SOLID_TRIGGER;
    UTIL_SetSize(m_pevSelf, g_vecZero, g_vecZero);
    SET_MODEL(edict(), kBoxModel);
}

// The touch volume is fixed around the origin, even after PackWeapon has set the trip mine's size.
// An origin of (100, 200, 0) gives (84, 184, 0) to (116, 216, 16).
void CWeaponBox::SetObjectCollisionBox() {
    m_pevSelf->absmin = m_pevSelf->origin + kBoxMin;
    m_pevSelf->absmax = m_pevSelf->origin + kBoxMax;
}

void CWeaponBox::KeyValue(KeyValueData_s* kv) {
    if (m_cAmmoTypes >= MAX_AMMO_TYPES) {
        ALERT(at_console, "WeaponBox too full! only %d ammotypes allowed\n", MAX_AMMO_TYPES);
        kv->handled = 0;
        return;
    }
    // GiveAmmo keeps a handle onto the text it is given, so the key name is first copied into the
    // string pool, where it outlives the caller's buffer.
    PackAmmo(ALLOC_STRING(kv->key_name), UTIL_StringToInt(kv->value));
    // Counts accepted keys, not filled slots: a repeated name adds to its old slot but still
    // counts here.
    m_cAmmoTypes++;
    kv->handled = 1;
}

bool CWeaponBox::PackAmmo(string_t name, int count) {
    if (FStringNull(name)) {
        ALERT(at_console, "NULL String in PackAmmo!\n");
        return false;
    }
    // The limit comes from the item-info table, so W_Precache must have registered a weapon that
    // uses this ammunition; otherwise the answer is -1 and nothing is packed.
    const int limit = MaxAmmoCarry(name);
    if (limit == -1 || count <= 0) return false;
    GiveAmmo(count, STRING(name), limit);
    return true;
}

int CWeaponBox::GiveAmmo(int count, const char* name, int limit, int* index) {
    if (!name) return -1;
    for (int i = 1; i < MAX_AMMO_TYPES; ++i) {
        // The first free slot ends the search, since no name can lie behind a gap. The name is
        // therefore new to the box.
        if (FStringNull(m_rgiszAmmo[i])) {
            // A handle onto the same text, not a copy.
            m_rgiszAmmo[i] = MAKE_STRING(name);
            m_rgAmmo[i] = count;
            if (index) *index = i;
            return i;
        }
        if (!FStrEqNoCase(name, STRING(m_rgiszAmmo[i]))) continue;
        if (index) *index = i;
        // With 30 held, a limit of 50 and a count of 30, add is min(30, 20) = 20 and the slot ends
        // at 50. At 50 held, add is 0 and the answer is -1, although index has already been set. A
        // count of 0 still answers the slot of a full name.
        const int add = std::min(count, limit - m_rgAmmo[i]);
        if (count == 0 || add > 0) {
            m_rgAmmo[i] += add;
            return i;
        }
        return -1;
    }
    ALERT(at_console, "out of named ammo slots\n");
    return -1;
}

bool CWeaponBox::HasWeapon(CBasePlayerItem* item) {
    if (!item) return false;
    const int slot = item->iItemSlot();
    if (slot < 0 || slot >= MAX_WEAPON_SLOTS) return false;
    // Items are compared by class name, so another object of the same class counts as packed.
    for (CBasePlayerItem* packed = m_rgpPlayerItems[slot]; packed; packed = packed->m_pNext)
        if (FStrEq(STRING(packed->m_pevSelf->classname), STRING(item->m_pevSelf->classname))) return true;
    return false;
}

bool CWeaponBox::PackWeapon(CBasePlayerItem* item) {
    if (!item || HasWeapon(item)) return false;
    const int slot = item->iItemSlot();
    if (slot < 0 || slot >= MAX_WEAPON_SLOTS) return false;
    // The player's list runs through the same m_pNext that is rewritten below, so the item has to
    // leave that list first. If the player will not release it, the box stays unchanged.
    if (item->m_pPlayer && !item->m_pPlayer->RemovePlayerItem(item)) return false;

    item->m_pNext = m_rgpPlayerItems[slot];
    m_rgpPlayerItems[slot] = item;

    entvars_s* vars = m_pevSelf;
    // The box takes the look of the item packed last. An item that never went through FallInit has
    // no world model noted, and the box keeps its present one.
    if (!FStringNull(item->m_iszWorldModel)) SET_MODEL(edict(), STRING(item->m_iszWorldModel));
    if (FClassnameIs(item->m_pevSelf, "weapon_tripmine")) {
        vars->body = kMineBody;
        vars->frame = 0;
        vars->framerate = 0;
        vars->sequence = kMineSequence;
        UTIL_SetSize(vars, kMineMin, kMineMax);
        UTIL_SetOrigin(vars, vars->origin);
    } else if (FClassnameIs(item->m_pevSelf, "weapon_crowbar")) {
        // Only the time: the think stays the creator's.
        vars->nextthink = gpGlobals->time + kCrowbarBoxLife;
    }

    entvars_s* itemVars = item->m_pevSelf;
    itemVars->movetype = MOVETYPE_NONE;
    itemVars->effects = EF_NODRAW;
    itemVars->modelindex = 0;
    itemVars->model = 0;
    itemVars->solid = SOLID_NOT;
    itemVars->spawnflags |= SF_NORESPAWN;
    itemVars->owner = edict();
    // Without its think and touch, the hidden item can neither materialize nor be picked up on its
    // own while the box holds it.
    item->SetThink(nullptr);
    item->SetTouch(nullptr);
    item->m_pPlayer = nullptr;
    return true;
}

void CWeaponBox::Touch(CBaseEntity* other) {
    // UTIL_Remove only marks the box, so FL_KILLME keeps a second touch in the same frame from
    // emptying it again.
    if (!(m_pevSelf->flags & FL_ONGROUND) || (m_pevSelf->flags & FL_KILLME)) return;
    CBasePlayer* player = ToBasePlayer(other);
    if (!player || !player->IsAlive()) return;

    for (int i = 0; i < MAX_AMMO_TYPES; ++i) {
        if (FStringNull(m_rgiszAmmo[i])) continue;
        const char* name = STRING(m_rgiszAmmo[i]);
        player->GiveAmmo(m_rgAmmo[i], name, MaxAmmoCarry(m_rgiszAmmo[i]));
        m_rgiszAmmo[i] = 0;
        m_rgAmmo[i] = 0;
    }

    for (CBasePlayerItem*& list : m_rgpPlayerItems) {
        while (list) {
            CBasePlayerItem* item = list;
            // A player with a crowbar leaves this one, and what follows it, in the box.
            if (item->m_iId == WEAPON_CROWBAR) {
                for (CBasePlayerItem* carried : player->m_rgpPlayerItems)
                    for (; carried; carried = carried->m_pNext)
                        if (carried->m_iId == WEAPON_CROWBAR) return;
            }
            // The head moves on and the link is cut before AddPlayerItem, because the player's own
            // list will reuse m_pNext.
            list = item->m_pNext;
            item->m_pNext = nullptr;
            if (player->AddPlayerItem(item))
                item->AttachToPlayer(player);
            else
                item->Kill();  // refused: it has left the box and belongs to nobody
        }
    }

    EMIT_SOUND(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1.0f, ATTN_NORM);
    SetTouch(nullptr);
    UTIL_Remove(this);
}

bool CWeaponBox::IsEmpty() {
    for (CBasePlayerItem* list : m_rgpPlayerItems)
        if (list) return false;
    for (string_t name : m_rgiszAmmo)
        if (!FStringNull(name)) return false;
    return true;
}

void CWeaponBox::Kill() {
    for (CBasePlayerItem* item : m_rgpPlayerItems) {
        // The items get their own delayed removal, as removing the box does not remove the
        // entities it points to.
        while (item) {
            CBasePlayerItem* next = item->m_pNext;
            item->SetThink(&CBaseEntity::SUB_Remove);
            item->m_pevSelf->nextthink = gpGlobals->time + kItemRemoveDelay;
            item = next;
        }
    }
    UTIL_Remove(this);
}
