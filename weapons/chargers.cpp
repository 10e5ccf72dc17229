// The wall chargers: a player holding the use key against one gains a point
// of health (func_healthcharger) or armour (func_recharge) every 0.1 s from
// a limited store, which refills after the rules' time once it ran dry. The
// health and armour runes double each tick; the store still loses one.
#include "weapons/items.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Hands out health or armour in single points while a player keeps using a wall unit. Both classes
// share CWallCharger and differ in the ChargerKind row that Kind() returns. Use does the checks,
// sounds and timing, Tick moves one point from the store to the player, and Off ends a session
// and, if the store is empty, schedules Recharge. The think function therefore serves both as the
// switch-off timer and as the refill timer.
LINK_ENTITY_TO_CLASS(func_healthcharger, CWallHealth)
LINK_ENTITY_TO_CLASS(func_recharge, CRecharge)

SAVE_TABLE(CWallHealth) = {
    SAVE_FIELD(CWallHealth, m_flNextCharge, FIELD_TIME),
    SAVE_FIELD(CWallHealth, m_iReactivate, FIELD_INTEGER),
    SAVE_FIELD(CWallHealth, m_iJuice, FIELD_INTEGER),
    SAVE_FIELD(CWallHealth, m_iOn, FIELD_INTEGER),
    SAVE_FIELD(CWallHealth, m_flSoundTime, FIELD_TIME),
};
IMPLEMENT_SAVE_RESTORE(CWallHealth, CBaseEntity);

SAVE_TABLE(CRecharge) = {
    SAVE_FIELD(CRecharge, m_flNextCharge, FIELD_TIME),
    SAVE_FIELD(CRecharge, m_iReactivate, FIELD_INTEGER),
    SAVE_FIELD(CRecharge, m_iJuice, FIELD_INTEGER),
    SAVE_FIELD(CRecharge, m_iOn, FIELD_INTEGER),
    SAVE_FIELD(CRecharge, m_flSoundTime, FIELD_TIME),
};
IMPLEMENT_SAVE_RESTORE(CRecharge, CBaseEntity);

namespace {

// The first entry points to a member of the skill data, so the store size is looked up when needed
// and not fixed here.
constexpr ChargerKind kHealthCharger{&skilldata_t::healthcharger, false, "items/medshotno1.wav",
                                     "items/medshot4.wav", "items/medcharge4.wav", 1.0f};
constexpr ChargerKind kSuitCharger{&skilldata_t::suitcharger, true, "items/suitchargeno1.wav",
                                   "items/suitchargeok1.wav", "items/suitcharge1.wav", 0.85f};

constexpr int kHealthRune = 8;
constexpr int kArmourRune = 16;
constexpr float kDenyInterval = 0.62f;
constexpr float kLoopDelay = 0.56f;
constexpr float kOffDelay = 0.25f;
constexpr float kTickInterval = 0.1f;

// Keys the chargers accept and ignore.
constexpr const char* kIgnoredKeys[] = {"style", "height", "value1", "value2", "value3"};

// Fractions are cut off: a setting of 50.9 gives 50 points.
int StoreSize(const ChargerKind& kind) { return static_cast<int>(gSkillData.*kind.store); }

}  // namespace

const ChargerKind& CWallHealth::Kind() const { return kHealthCharger; }
const ChargerKind& CRecharge::Kind() const { return kSuitCharger; }

void CWallCharger::KeyValue(KeyValueData_s* kv) {
    for (const char* key : kIgnoredKeys) {
        if (FStrEq(kv->key_name, key)) {
            kv->handled = 1;
            return;
        }
    }
    if (FStrEq(kv->key_name, "dmdelay")) {
        // Read, but the rules' time replaces it before any refill.
        errno = 0;
        // Values beyond the range of int are clamped to its ends, and text without a number gives
        // 0.
        const long value = std::strtol(kv->value, nullptr, 10);
        m_iReactivate = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        kv->handled = 1;
        return;
    }
    CBaseToggle::KeyValue(kv);
}

void CWallCharger::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    vars->solid = SOLID_BSP;
    // Brush models that are SOLID_BSP need the push movetype, and its local clock ltime drives the
    // thinks set below.
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    SET_MODEL(edict(), STRING(vars->model));
    m_iJuice = StoreSize(Kind());
    vars->frame = 0;
}

void CWallCharger::Precache() {
    const ChargerKind& kind = Kind();
    PRECACHE_SOUND(kind.denySound);
    PRECACHE_SOUND(kind.startSound);
    PRECACHE_SOUND(kind.loopSound);
}

// A result of 0, as when there are no rules, makes Off leave the charger empty for good.
float CWallCharger::RefillTime() const {
    if (!g_pGameRules) return 0;
    return Kind().suit ? g_pGameRules->FlHEVChargerRechargeTime() : g_pGameRules->FlHealthChargerRechargeTime();
}

CBasePlayer* CWallCharger::User(CBaseEntity* activator) const {
    if (!activator) return nullptr;
    // The suit charger goes by the class name; either way the object must
    // really be a player before it is treated as one.
    if (Kind().suit && !FClassnameIs(activator->m_pevSelf, "player")) return nullptr;
    return ToBasePlayer(activator);
}

// Called again and again while the key is held. An empty store or a missing suit is refused first,
// then the switch-off time is renewed, and only then is the 0.1 s pace checked.
void CWallCharger::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    CBasePlayer* player = User(activator);
    if (!player) return;
    entvars_s* vars = m_pevSelf;
    const ChargerKind& kind = Kind();

    if (m_iJuice <= 0) {
        vars->frame = 1;
        Off();
    }
    if (m_iJuice <= 0 || !player->HasSuit()) {
        // Limits the refusal sound to one every 0.62 s while the key stays down.
        if (m_flSoundTime <= gpGlobals->time) {
            m_flSoundTime = gpGlobals->time + kDenyInterval;
            EMIT_SOUND_DYN(edict(), CHAN_ITEM, kind.denySound, kind.volume, ATTN_NORM, 0, PITCH_NORM);
        }
        return;
    }

    // Switches itself off a moment after the last use.
    vars->nextthink = vars->ltime + kOffDelay;
    SetThink(&CWallCharger::Off);

    if (m_flNextCharge >= gpGlobals->time) return;

    // m_iOn goes from 0 (off) to 1 (start sound) to 2 (loop running). Switched on at 10.0 s, the
    // loop begins with the first point given at 10.56 s or later.
    if (m_iOn == 0) {
        m_iOn = 1;
        EMIT_SOUND_DYN(edict(), CHAN_ITEM, kind.startSound, kind.volume, ATTN_NORM, 0, PITCH_NORM);
        m_flSoundTime = gpGlobals->time + kLoopDelay;
    }
    if (m_iOn == 1 && m_flSoundTime <= gpGlobals->time) {
        m_iOn = 2;
        EMIT_SOUND_DYN(edict(), CHAN_STATIC, kind.loopSound, kind.volume, ATTN_NORM, 0, PITCH_NORM);
    }

    if (kind.suit) m_hActivator = player;
    Tick(player);
    m_flNextCharge = gpGlobals->time + kTickInterval;
}

void CWallCharger::Tick(CBasePlayer* player) {
    if (!Kind().suit) {
        // TakeHealth returns 0 when nothing was healed, so a player at full health does not drain
        // the store.
        if (player->TakeHealth(1, DMG_GENERIC)) {
            if (player->m_iRune == kHealthRune) player->TakeHealth(1, DMG_GENERIC);
            m_iJuice--;
        }
        return;
    }
    entvars_s* pv = player->m_pevSelf;
    if (pv->armorvalue < MAX_NORMAL_BATTERY) {
        m_iJuice--;
        pv->armorvalue += 1;
        if (player->m_iRune == kArmourRune) pv->armorvalue += 1;
        // The cap is applied after the rune's extra point: one below the maximum, both points are
        // added and the surplus one is cut off again.
        if (pv->armorvalue > MAX_NORMAL_BATTERY) pv->armorvalue = MAX_NORMAL_BATTERY;
    }
}

void CWallCharger::Off() {
    const ChargerKind& kind = Kind();
    // The loop only runs in state 2; stopping it takes the same channel and sample that started
    // it.
    if (m_iOn > 1) EMIT_SOUND_DYN(edict(), CHAN_STATIC, kind.loopSound, 0, 0, SND_STOP, PITCH_NORM);
    m_iOn = 0;
    if (m_iJuice <= 0) {
        // Cut to whole seconds, so 30.5 becomes 30 and anything below 1 means no refill.
        m_iReactivate = static_cast<int>(RefillTime());
        if (m_iReactivate > 0) {
            m_pevSelf->nextthink = m_pevSelf->ltime + static_cast<float>(m_iReactivate);
            SetThink(&CWallCharger::Recharge);
            return;
        }
    }
    SetThink(&CBaseEntity::SUB_DoNothing);
}

void CWallCharger::Recharge() {
    const ChargerKind& kind = Kind();
    // Only the health charger is heard when it refills.
    if (!kind.suit) EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/medshot4.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    m_iJuice = StoreSize(kind);
    m_pevSelf->frame = 0;
    SetThink(&CBaseEntity::SUB_DoNothing);
}
