// The weapon tables and the item base class: the item-info table and the
// ammunition registry rebuilt at every level start, the level precache of
// every weapon, and what an item does in the world (falling, materializing,
// being touched, respawning) and when it is attached to a player.
#include "weapons/weapons.h"

#include <algorithm>
#include <cstring>

#include "engine/level_precache.h"
#include "engine/sound.h"
#include "engine/combat.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Keeps the weapon and ammunition tables and runs the shared life of an item. W_Precache empties
// the tables and refills them by creating each listed weapon once and asking for its item info;
// MaxAmmoCarry and Info read them afterwards, so it has to run first in a level. In the world,
// FallInit starts a fall, FallThink waits for the ground and Materialize makes the item a trigger
// whose touch is DefaultTouch. A pick-up goes through the player's AddPlayerItem and then
// AttachToPlayer. Respawn makes a hidden copy that AttemptToMaterialize reveals when the rules
// allow it.
ItemInfo CBasePlayerItem::ItemInfoArray[MAX_WEAPONS];
AmmoInfo CBasePlayerItem::AmmoInfoArray[MAX_AMMO_TYPES];
int giAmmoIndex = 0;
int gEvilImpulse101 = 0;

int g_sModelIndexFireball = 0;
int g_sModelIndexWExplosion = 0;
int g_sModelIndexSmoke = 0;
int g_sModelIndexSpit = 0;
int g_sModelIndexLightning = 0;
int g_sModelIndexSmokeTrail = 0;
int g_sModelIndexFire = 0;
int g_sModelIndexFlare = 0;
int g_sModelIndexLaser = 0;
int g_sModelIndexLaserDot = 0;
const char* g_pModelNameLaser = "sprites/laserbeam.spr";

namespace {

// Items and ammunition are precached as entities; weapons also register
// their item info. In this order, so that the ammunition indices come out
// the same on every level.
struct PrecachedClass {
    const char* name;
    bool weapon;
};
// The flag chooses the path in W_Precache: true also fills the item-info table and registers
// ammunition names. A weapon marked false would have no row, and its ammunition limits would be
// unknown.
constexpr PrecachedClass kPrecachedClasses[] = {
    {"item_suit", false},          {"item_battery", false},       {"item_antidote", false},
    {"item_security", false},      {"item_longjump", false},      {"item_rune", false},
    {"item_CrowbarRune", false},   {"item_HealthRune", false},    {"item_BatteryRune", false},
    {"item_ShotgunRune", false},   {"item_357Rune", false},       {"item_GrenadeRune", false},
    {"weapon_shotgun", true},      {"ammo_buckshot", false},      {"weapon_crowbar", true},
    {"weapon_9mmhandgun", true},   {"ammo_9mmclip", false},       {"ammo_9mmbox", false},
    {"weapon_9mmAR", true},        {"ammo_9mmAR", false},         {"ammo_ARgrenades", false},
    {"weapon_357", true},          {"ammo_357", false},           {"weapon_gauss", true},
    {"ammo_gaussclip", false},     {"weapon_rpg", true},          {"ammo_rpgclip", false},
    {"weapon_crossbow", true},     {"ammo_crossbow", false},      {"weapon_egon", true},
    {"weapon_tripmine", true},     {"weapon_satchel", true},      {"weapon_handgrenade", true},
    {"weapon_snark", true},        {"weapon_hornetgun", true},
};

// Pairs a global with its sprite, so that one loop in W_Precache can refresh the indices, which
// are assigned anew for each level.
struct SharedSprite {
    int* index;
    const char* name;
};
const SharedSprite kSharedSprites[] = {
    {&g_sModelIndexFireball, "sprites/zerogxplode.spr"},
    {&g_sModelIndexWExplosion, "sprites/WXplo1.spr"},
    {&g_sModelIndexSmoke, "sprites/steam1.spr"},
    {&g_sModelIndexBubbles, "sprites/bubble.spr"},
    {&g_sModelIndexBloodSpray, "sprites/bloodspray.spr"},
    {&g_sModelIndexBloodDrop, "sprites/blood.spr"},
    {&g_sModelIndexSpit, "sprites/tinyspit.spr"},
    {&g_sModelIndexLightning, "sprites/lgtning.spr"},
    {&g_sModelIndexSmokeTrail, "sprites/smoke.spr"},
    {&g_sModelIndexFire, "sprites/fire.spr"},
    {&g_sModelIndexFlare, "sprites/flare6.spr"},
    {&g_sModelIndexLaser, "sprites/laserbeam.spr"},
    {&g_sModelIndexLaserDot, "sprites/laserdot.spr"},
};

constexpr const char* kSharedModels[] = {"models/grenade.mdl", "sprites/explode1.spr"};

constexpr const char* kSharedSounds[] = {
    "weapons/debris1.wav", "weapons/debris2.wav", "weapons/debris3.wav", "weapons/grenade_hit1.wav",
    "weapons/grenade_hit2.wav", "weapons/grenade_hit3.wav", "weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav",
    "items/weapondrop1.wav", "debris/beamstart8.wav", "fvox/alert.wav",
};

// Stands in for a missing row: names are null and numbers are 0. Its iMaxClip is thus 0, not the
// -1 that marks a weapon without a clip.
const ItemInfo kNoItemInfo{};

constexpr float kFallThinkInterval = 0.1f;
constexpr float kRemoveDelay = 0.1f;
constexpr int kMaterializePitch = 150;
constexpr int kDropPitchBase = 95;
// Added to the base of 95, a random 0 to 29 gives a landing pitch from 95 to 124, around the
// normal 100.
constexpr int kDropPitchSpread = 29;

const Vector kItemBoxMin(-24, -24, 0);
const Vector kItemBoxMax(24, 24, 16);

}  // namespace

// ---- Tables ---------------------------------------------------------------------------------

void W_Precache() {
    // Rows left from the last level would keep old limits and names alive, and
    // AddAmmoNameToAmmoRegistry would take an old name as already registered.
    std::memset(static_cast<void*>(CBasePlayerItem::ItemInfoArray), 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(static_cast<void*>(CBasePlayerItem::AmmoInfoArray), 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;

    for (const PrecachedClass& entry : kPrecachedClasses) {
        if (entry.weapon)
            UTIL_PrecacheOtherWeapon(entry.name);
        else
            UTIL_PrecacheOther(entry.name);
    }
    // Dead players drop their weapons in boxes only in deathmatch.
    if (GameRulesIsDeathmatch()) UTIL_PrecacheOther("weaponbox");

    for (const SharedSprite& sprite : kSharedSprites) *sprite.index = PRECACHE_MODEL(sprite.name);
    for (const char* model : kSharedModels) PRECACHE_MODEL(model);
    for (const char* sound : kSharedSounds) PRECACHE_SOUND(sound);
}

// Item info comes from a virtual method, so a temporary entity of the class is created, precached,
// asked and removed again. The table keeps only pointers to the names, which must therefore
// outlive that entity.
void UTIL_PrecacheOtherWeapon(const char* className) {
    edict_s* e = CREATE_NAMED_ENTITY(MAKE_STRING(className));
    if (FNullEnt(e)) {
        ALERT(at_console, "NULL Ent in UTIL_PrecacheOtherWeapon\n");
        return;
    }
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (entity) {
        entity->Precache();
        // Only an item has item info; anything else under a weapon's name is
        // precached and left out of the table.
        CBasePlayerItem* item = dynamic_cast<CBasePlayerItem*>(entity);
        ItemInfo info{};
        if (item && item->GetItemInfo(&info)) {
            // The id is the row number, so an id outside 0 to 31 is not stored. Its ammunition
            // names are still registered.
            if (info.iId >= 0 && info.iId < MAX_WEAPONS) CBasePlayerItem::ItemInfoArray[info.iId] = info;
            if (info.pszAmmo1 && *info.pszAmmo1) AddAmmoNameToAmmoRegistry(info.pszAmmo1);
            if (info.pszAmmo2 && *info.pszAmmo2) AddAmmoNameToAmmoRegistry(info.pszAmmo2);
        }
    }
    // Reached even when the edict has no entity object, so the temporary edict is released on this
    // path too.
    REMOVE_ENTITY(e);
}

void AddAmmoNameToAmmoRegistry(const char* name) {
    if (!name) return;
    for (const AmmoInfo& row : CBasePlayerItem::AmmoInfoArray)
        if (row.pszName && FStrEqNoCase(row.pszName, name)) return;
    // Past the last row the registry starts over at 0 and overwrites.
    giAmmoIndex++;
    // The index is raised before use, so after a reset the first name gets 1 and index 0 stays
    // free until the wrap.
    if (giAmmoIndex >= MAX_AMMO_TYPES) giAmmoIndex = 0;
    CBasePlayerItem::AmmoInfoArray[giAmmoIndex].pszName = name;
    CBasePlayerItem::AmmoInfoArray[giAmmoIndex].iId = giAmmoIndex;
}

int MaxAmmoCarry(const char* name) {
    if (name) {
        // Rows are searched in id order and the first match decides. If ids 2 and 4 both name the
        // same ammunition, the limit in row 2 is the answer.
        for (const ItemInfo& row : CBasePlayerItem::ItemInfoArray) {
            if (row.pszAmmo1 && FStrEq(row.pszAmmo1, name)) return row.iMaxAmmo1;
            if (row.pszAmmo2 && FStrEq(row.pszAmmo2, name)) return row.iMaxAmmo2;
        }
    }
    ALERT(at_console, "MaxAmmoCarry() doesn't recognize '%s'!\n", name ? name : "");
    return -1;
}

// A null handle is passed on as a null pointer, so it gets the console message and -1 like an
// unknown name.
int MaxAmmoCarry(string_t name) { return MaxAmmoCarry(FStringNull(name) ? nullptr : STRING(name)); }

// Relative timers count down to 0, so 0.25 is still waiting and 0 or less is ready. Absolute ones
// compare with the clock: 12.5 is ready once now reaches 12.5.
bool CanAttack(float attackTime, float now, bool relative) { return attackTime <= (relative ? 0.0f : now); }

void CutItemChainLoops(CBasePlayerItem** heads, int count) {
    // More items than item ids cannot be a real inventory either.
    CBasePlayerItem* seen[MAX_WEAPONS];
    int seenCount = 0;
    for (int i = 0; i < count; ++i) {
        // Points at the link itself, head or m_pNext, so a cut needs no special case for the first
        // item. In A, B, A the m_pNext of B becomes null.
        CBasePlayerItem** link = &heads[i];
        while (*link) {
            CBasePlayerItem* item = *link;
            // The seen items are shared by all the lists. An item linked into two lists stays in
            // the earlier one, and the later list ends just before it.
            if (seenCount == MAX_WEAPONS || std::find(seen, seen + seenCount, item) != seen + seenCount) {
                *link = nullptr;
                break;
            }
            seen[seenCount++] = item;
            link = &item->m_pNext;
        }
    }
}

// ---- CBasePlayerItem --------------------------------------------------------------------------

SAVE_TABLE(CBasePlayerItem) = {
    SAVE_FIELD(CBasePlayerItem, m_pPlayer, FIELD_CLASSPTR),
    SAVE_FIELD(CBasePlayerItem, m_pNext, FIELD_CLASSPTR),
    SAVE_FIELD(CBasePlayerItem, m_iId, FIELD_INTEGER),
};
SAVE_TABLE_COUNT(CBasePlayerItem);

int CBasePlayerItem::Save(CSave& save) {
    if (!CBaseAnimating::Save(save)) return 0;
    return save.WriteFields("CBasePlayerItem", this, m_SaveData, m_SaveDataCount);
}

int CBasePlayerItem::Restore(CRestore& restore) {
    if (!CBaseAnimating::Restore(restore)) return 0;
    const int status = restore.ReadFields("CBasePlayerItem", this, m_SaveData, m_SaveDataCount);
    // The file decides which entities these pointers name, so their class is checked before other
    // code follows them.
    KeepRestoredPointerOfClass(m_pPlayer);
    KeepRestoredPointerOfClass(m_pNext);
    return status;
}

const ItemInfo& CBasePlayerItem::Info() const {
    // A saved game or a stray object may carry any id: outside the table is no row.
    return m_iId > 0 && m_iId < MAX_WEAPONS ? ItemInfoArray[m_iId] : kNoItemInfo;
}

// Gives a fixed pick-up volume of 48 x 48 x 16 units, although FallInit sets the item's own size
// to zero.
void CBasePlayerItem::SetObjectCollisionBox() {
    m_pevSelf->absmin = m_pevSelf->origin + kItemBoxMin;
    m_pevSelf->absmax = m_pevSelf->origin + kItemBoxMax;
}

// The caller must have set the model already, because it is noted here for later.
void CBasePlayerItem::FallInit() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_TOSS;
    vars->solid = SOLID_BBOX;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, g_vecZero, g_vecZero);
    SetTouch(&CBasePlayerItem::DefaultTouch);
    SetThink(&CBasePlayerItem::FallThink);
    vars->nextthink = gpGlobals->time + kFallThinkInterval;
    // AttachToPlayer and PackWeapon clear the model, so this copy is what a weapon box later uses
    // to show the item.
    m_iszWorldModel = vars->model;
}

void CBasePlayerItem::FallThink() {
    entvars_s* vars = m_pevSelf;
    // Taken before this think saw it land: a carried item must not come
    // back into the world as a pick-up at its carrier's feet.
    if (m_pPlayer) {
        SetThink(nullptr);
        return;
    }
    vars->nextthink = gpGlobals->time + kFallThinkInterval;
    // Until it lands, the item just looks again every 0.1 s.
    if (!(vars->flags & FL_ONGROUND)) return;
    // An item without an owner, such as one placed in the map, lands silently.
    if (!FNullEnt(vars->owner))
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, "items/weapondrop1.wav", 1.0f, ATTN_NORM, 0,
                       kDropPitchBase + RANDOM_INT(0, kDropPitchSpread));
    // Pitch and roll are cleared so the item lies level; its yaw is kept.
    vars->angles.x = 0;
    vars->angles.z = 0;
    Materialize();
}

void CBasePlayerItem::Materialize() {
    entvars_s* vars = m_pevSelf;
    // Only an item that was hidden, such as a respawn copy, gets the sound and the flash. One that
    // has just fallen is already visible.
    if (vars->effects & EF_NODRAW) {
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1.0f, ATTN_NORM, 0, kMaterializePitch);
        vars->effects &= ~EF_NODRAW;
        vars->effects |= EF_MUZZLEFLASH;
    }
    vars->solid = SOLID_TRIGGER;
    // Setting the origin to itself relinks the entity, so the engine takes up the new solid type.
    UTIL_SetOrigin(vars, vars->origin);
    SetTouch(&CBasePlayerItem::DefaultTouch);
    SetThink(nullptr);
}

// Asks the rules whether the hidden copy may appear. An answer of 0, or having no rules, means
// now; otherwise the think stays set and the question is repeated later.
void CBasePlayerItem::AttemptToMaterialize() {
    const float wait = g_pGameRules ? g_pGameRules->FlWeaponTryRespawn(this) : 0.0f;
    if (wait == 0) {
        Materialize();
        return;
    }
    // The rules answer the absolute time of the next try.
    m_pevSelf->nextthink = wait;
}

void CBasePlayerItem::CheckRespawn() {
    if (g_pGameRules && g_pGameRules->WeaponShouldRespawn(this) == ANSWER_WEAPON_RESPAWNS) Respawn();
}

// The item itself is left alone, and a new entity of its class waits in its place. Without rules,
// the copy appears at the same origin and its first try is due at once.
CBaseEntity* CBasePlayerItem::Respawn() {
    const char* className = STRING(m_pevSelf->classname);
    const Vector spot = g_pGameRules ? g_pGameRules->VecWeaponRespawnSpot(this) : m_pevSelf->origin;
    CBaseEntity* copy = CBaseEntity::Create(className, spot, m_pevSelf->angles, m_pevSelf->owner);
    if (!copy) {
        ALERT(at_console, "Respawn failed to create %s!\n", className);
        return nullptr;
    }
    // These lines come after Create because spawning a weapon ends in FallInit, which sets its own
    // touch and think. Replacing both keeps the copy hidden and untouchable until it materializes.
    copy->m_pevSelf->effects |= EF_NODRAW;
    copy->SetTouch(nullptr);
    copy->SetThink(&CBasePlayerItem::AttemptToMaterialize);
    copy->m_pevSelf->nextthink = g_pGameRules ? g_pGameRules->FlWeaponRespawnTime(this) : gpGlobals->time;
    return copy;
}

void CBasePlayerItem::DefaultTouch(CBaseEntity* other) {
    CBasePlayer* player = ToBasePlayer(other);
    if (!player) return;
    if (g_pGameRules && !g_pGameRules->CanHavePlayerItem(player, this)) {
        if (gEvilImpulse101) UTIL_Remove(this);
        return;
    }
    // AddPlayerItem decides whether the player keeps the item. Only then is it hidden and made to
    // follow; a refused one stays in the world.
    if (other->AddPlayerItem(this)) {
        AttachToPlayer(player);
        EMIT_SOUND(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1.0f, ATTN_NORM);
    }
    // The targets fire even when AddPlayerItem refused the item, but not when the rules turned the
    // player away above.
    SUB_UseTargets(other, USE_TOGGLE, 0);
}

void CBasePlayerItem::DestroyItem() {
    // The player's list must let go of the item before its removal is scheduled, or it would point
    // at a freed entity.
    if (m_pPlayer) m_pPlayer->RemovePlayerItem(this);
    Kill();
}

int CBasePlayerItem::AddToPlayer(CBasePlayer* player) {
    m_pPlayer = player;
    if (player) player->SRL_ResetTypeKill();
    return 1;
}

// Clears the models on the owner, not on the item, so the player shows no weapon until another
// deploys. An item with no owner is left as it is.
void CBasePlayerItem::Holster(int) {
    if (!m_pPlayer) return;
    m_pPlayer->m_pevSelf->viewmodel = 0;
    m_pPlayer->m_pevSelf->weaponmodel = 0;
}

void CBasePlayerItem::Drop() {
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time + kRemoveDelay;
}

// Clears m_pNext as well, so a loop over a list must read the next item before calling this.
void CBasePlayerItem::DropFromOwner() {
    Drop();
    m_pPlayer = nullptr;
    m_pNext = nullptr;
}

// The object stays valid for another 0.1 s. Its owner and list links are not touched, so a caller
// has to unlink it first, as DestroyItem does.
void CBasePlayerItem::Kill() {
    SetTouch(nullptr);
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time + kRemoveDelay;
}

// Sets only how the entity behaves; m_pPlayer is set in AddToPlayer. A null player leaves the item
// hidden with nobody to follow.
void CBasePlayerItem::AttachToPlayer(CBasePlayer* player) {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_FOLLOW;
    vars->solid = SOLID_NOT;
    vars->aiment = player ? player->edict() : nullptr;
    vars->owner = player ? player->edict() : nullptr;
    vars->effects = EF_NODRAW;
    vars->modelindex = 0;
    vars->model = 0;
    // If the item was taken in mid-fall, FallThink is still set. It runs once more, finds
    // m_pPlayer and switches itself off.
    vars->nextthink = gpGlobals->time + kFallThinkInterval;
    SetTouch(nullptr);
}
