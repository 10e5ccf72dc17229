// The pick-up cycle every item shares (touch, take, hide, come back), the
// suit, the battery, the antidote, the security card, the long-jump module
// and the world_items placeholder.
#include "weapons/items.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/sound.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/gamerules.h"
#include "weapons/weapons.h"

// Gives items one shared pick-up cycle and leaves each kind to decide whether the player takes it.
// A kind's Spawn precaches, sets its model and hands over to CItem::Spawn, which arms ItemTouch. A
// touch passes through the game rules to the kind's MyTouch; a result of 1 fires the item's
// targets, then the item is either removed or hidden by Respawn until Materialize arms the touch
// again. The world_items entity stays outside the cycle: it creates one of four kinds by number,
// copies its keys over and removes itself.
LINK_ENTITY_TO_CLASS(item_suit, CItemSuit)
LINK_ENTITY_TO_CLASS(item_battery, CItemBattery)
LINK_ENTITY_TO_CLASS(item_antidote, CItemAntidote)
LINK_ENTITY_TO_CLASS(item_security, CItemSecurity)
LINK_ENTITY_TO_CLASS(item_longjump, CItemLongJump)
LINK_ENTITY_TO_CLASS(world_items, CWorldItem)

namespace {

constexpr int kMaterializePitch = 150;
constexpr int kArmourRune = 16;
constexpr int kBatterySentenceRepeat = 30;
constexpr int kAntidoteSentenceRepeat = 60;
// The box starts at height 0, so an item's origin lies at its underside and rests on the floor.
const Vector kItemMins(-16, -16, 0);
const Vector kItemMaxs(16, 16, 16);

// Pairs a map number with a class name; the name has to match one linked above, because Create is
// given nothing else to pick the class by.
struct WorldItemRow {
    int type;
    const char* className;
};
constexpr WorldItemRow kWorldItems[] = {
    {WORLD_ITEM_ANTIDOTE, "item_antidote"},
    {WORLD_ITEM_SECURITY, "item_security"},
    {WORLD_ITEM_BATTERY, "item_battery"},
    {WORLD_ITEM_SUIT, "item_suit"},
};

// A decimal map key clamped to the int range; garbage reads 0.
int KeyInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Matters where long is wider than int: there 3000000000 parses whole and is cut to INT_MAX
    // here. With a 32-bit long, strtol has already stopped at the limit.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Tells the taker's HUD what he picked up.
void SendItemPickup(CBasePlayer* player, const char* className) {
    if (!player) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgItemPickup, nullptr, player->edict());
    WRITE_STRING(className);
    MESSAGE_END();
}

// ---- The cycle ------------------------------------------------------------------------

void CItem::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_TOSS;
    vars->solid = SOLID_TRIGGER;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, kItemMins, kItemMaxs);
    SetTouch(&CItem::ItemTouch);
    // The drop traces the box set just above, so origin and size must come first. A result of 0
    // means no floor was found in reach, and the item is removed.
    if (DROP_TO_FLOOR(edict()) == 0) {
        ALERT(at_error, "Item %s fell out of level at %f,%f,%f", STRING(vars->classname), vars->origin.x,
              vars->origin.y, vars->origin.z);
        UTIL_Remove(this);
    }
}

void CItem::ItemTouch(CBaseEntity* other) {
    CBasePlayer* player = ToBasePlayer(other);
    if (!player || !g_pGameRules) return;
    if (!g_pGameRules->CanHaveItem(player, this)) return;
    // Reaching for an item ends typing, whether or not it is taken.
    player->SRL_ResetTypeKill();

    // MyTouch both decides and hands over the goods, so a 0 has to mean that the player was given
    // nothing.
    if (MyTouch(player)) {
        SUB_UseTargets(other, USE_TOGGLE, 0);
        // Disarmed before the rules are told, so the item can't be taken twice; Materialize arms
        // it again if it comes back.
        SetTouch(nullptr);
        g_pGameRules->PlayerGotItem(player, this);
        if (g_pGameRules->ItemShouldRespawn(this) == ANSWER_ITEM_RESPAWNS)
            Respawn();
        else
            UTIL_Remove(this);
    } else if (gEvilImpulse101) {
        // With gEvilImpulse101 set, an item the player refuses is removed instead of being left
        // lying in the world.
        UTIL_Remove(this);
    }
}

CBaseEntity* CItem::Respawn() {
    entvars_s* vars = m_pevSelf;
    SetTouch(nullptr);
    vars->effects |= EF_NODRAW;
    if (g_pGameRules) {
        UTIL_SetOrigin(vars, g_pGameRules->VecItemRespawnSpot(this));
        // The rules' answer is stored as it is, so it must be a moment on the game clock, not a
        // delay.
        vars->nextthink = g_pGameRules->FlItemRespawnTime(this);
    }
    SetThink(&CItem::Materialize);
    return this;
}

void CItem::Materialize() {
    entvars_s* vars = m_pevSelf;
    // Sound and flash belong to a hidden item coming back; one that is already visible only gets
    // its touch armed.
    if (vars->effects & EF_NODRAW) {
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/suitchargeok1.wav", 1.0f, ATTN_NORM, 0, kMaterializePitch);
        vars->effects &= ~EF_NODRAW;
        vars->effects |= EF_MUZZLEFLASH;
    }
    SetTouch(&CItem::ItemTouch);
}

// ---- The suit ------------------------------------------------------------------------

void CItemSuit::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_suit.mdl");
    // Comes after SET_MODEL, which sets bounds of its own; the shared pick-up box must replace
    // them.
    CItem::Spawn();
}

void CItemSuit::Precache() { PRECACHE_MODEL("models/w_suit.mdl"); }

int CItemSuit::MyTouch(CBasePlayer* player) {
    // A second suit is refused, so it stays in place for another player and its targets don't
    // fire.
    if (player->HasSuit()) return 0;
    EMIT_SOUND_SUIT(player->edict(), (m_pevSelf->spawnflags & SF_SUIT_SHORTLOGON) ? "!HEV_A0" : "!HEV_AAx");
    player->m_pevSelf->weapons |= PLAYER_SUIT_BIT;
    return 1;
}

// ---- The battery ---------------------------------------------------------------------

void CItemBattery::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_battery.mdl");
    CItem::Spawn();
}

void CItemBattery::Precache() {
    PRECACHE_MODEL("models/w_battery.mdl");
    PRECACHE_SOUND("items/gunpickup2.wav");
}

int CItemBattery::MyTouch(CBasePlayer* player) {
    entvars_s* pv = player->m_pevSelf;
    if (pv->deadflag != DEAD_NO || pv->armorvalue >= MAX_NORMAL_BATTERY || !player->HasSuit()) return 0;

    pv->armorvalue += gSkillData.battery;
    // This rune makes a battery count twice. If one is worth 15, armour 40 becomes 70, while 90
    // reaches 120 and is cut to 100 below.
    if (player->m_iRune == kArmourRune) pv->armorvalue += gSkillData.battery;
    if (pv->armorvalue > MAX_NORMAL_BATTERY) pv->armorvalue = MAX_NORMAL_BATTERY;

    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/gunpickup2.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    SendItemPickup(player, STRING(m_pevSelf->classname));

    // The suit says the new charge in steps of five.
    int percent = static_cast<int>(pv->armorvalue * 100.0f * 0.01f + 0.5f);
    // Whole fives, counted from zero: armour 37 gives 7, then 6, so "!HEV_6P"; a full 100 gives
    // "!HEV_19P". Below 5 the index stays 0 instead of going negative.
    percent /= 5;
    if (percent > 0) percent--;
    char sentence[24];
    std::snprintf(sentence, sizeof(sentence), "!HEV_%1dP", percent);
    player->SetSuitUpdate(sentence, SUIT_SENTENCE, kBatterySentenceRepeat);
    return 1;
}

// ---- Antidote and security card ---------------------------------------------------------

void CItemAntidote::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_antidote.mdl");
    CItem::Spawn();
}

void CItemAntidote::Precache() { PRECACHE_MODEL("models/w_antidote.mdl"); }

int CItemAntidote::MyTouch(CBasePlayer* player) {
    player->SetSuitUpdate("!HEV_DET4", SUIT_SENTENCE, kAntidoteSentenceRepeat);
    // Antidotes are never refused: the count grows by one each time, with no upper limit and no
    // suit needed.
    player->m_rgItems[ITEM_ANTIDOTE] += 1;
    return 1;
}

void CItemSecurity::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_security.mdl");
    CItem::Spawn();
}

void CItemSecurity::Precache() { PRECACHE_MODEL("models/w_security.mdl"); }

int CItemSecurity::MyTouch(CBasePlayer* player) {
    player->m_rgItems[ITEM_SECURITY] += 1;
    return 1;
}

// ---- The long-jump module ------------------------------------------------------------------

void CItemLongJump::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_longjump.mdl");
    CItem::Spawn();
}

void CItemLongJump::Precache() { PRECACHE_MODEL("models/w_longjump.mdl"); }

int CItemLongJump::MyTouch(CBasePlayer* player) {
    // Needs the suit, and a player who already has the module leaves this one where it is.
    if (player->m_fLongJump || !player->HasSuit()) return 0;
    player->m_fLongJump = 1;
    // The movement code reads the key to allow the long jump.
    SET_MOVEMENT_INFO_KEY(player->edict(), "slj", "1");
    SendItemPickup(player, STRING(m_pevSelf->classname));
    EMIT_SOUND_SUIT(player->edict(), "!HEV_A1");
    return 1;
}

// ---- world_items ---------------------------------------------------------------------------

void CWorldItem::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "type")) {
        m_iItemType = KeyInt(kv->value);
        // Marks the key as consumed; any other key goes on to the base class.
        kv->handled = 1;
        return;
    }
    CBaseEntity::KeyValue(kv);
}

void CWorldItem::Spawn() {
    entvars_s* vars = m_pevSelf;
    const char* className = nullptr;
    for (const WorldItemRow& row : kWorldItems)
        if (row.type == m_iItemType) className = row.className;

    CBaseEntity* item = className ? CBaseEntity::Create(className, vars->origin, vars->angles, nullptr) : nullptr;
    if (item) {
        // ItemTouch fires the target when the item is taken, and a suit reads its short-logon bit
        // from spawnflags at pick-up, so both must move to the new item before this entity goes.
        item->m_pevSelf->target = vars->target;
        item->m_pevSelf->targetname = vars->targetname;
        item->m_pevSelf->spawnflags = vars->spawnflags;
    } else {
        ALERT(at_console, "unable to create world_item %d\n", m_iItemType);
    }
    // The placeholder goes in either case, even when the number matched no row and nothing was
    // created.
    REMOVE_ENTITY(edict());
}
