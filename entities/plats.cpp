// func_plat and func_platrot, their trigger volume, and the keys and sounds
// of every plat train.
#include "entities/plats.h"

#include "combat.h"
#include "sound.h"
#include "util.h"

// Moves platforms between a top and a bottom position. A touch in the trigger volume, a use or a
// timed think calls GoUp or GoDown, which start a LinearMove whose done callback is CallHitTop or
// CallHitBottom. m_toggle_state ties these together: it decides which requests are accepted and
// which way a blocked platform turns back. Setup has to run before Precache, because the trigger
// is sized from the two positions. The rotating platform wraps the same virtual steps and takes
// its turning time from the think time the linear move leaves.
LINK_ENTITY_TO_CLASS(func_plat, CFuncPlat);
LINK_ENTITY_TO_CLASS(func_platrot, CFuncPlatRot);

namespace {

const char* const kMoveSounds[] = {
    "plats/bigmove1.wav",    "plats/bigmove2.wav",    "plats/elevmove1.wav",  "plats/elevmove2.wav",
    "plats/elevmove3.wav",   "plats/freightmove1.wav", "plats/freightmove2.wav", "plats/heavymove1.wav",
    "plats/rackmove1.wav",   "plats/railmove1.wav",   "plats/squeekmove1.wav", "plats/talkmove1.wav",
    "plats/talkmove2.wav",
};
const char* const kStopSounds[] = {
    "plats/bigstop1.wav",  "plats/bigstop2.wav",  "plats/freightstop1.wav", "plats/heavystop2.wav",
    "plats/rackstop1.wav", "plats/railstop1.wav", "plats/squeekstop1.wav",  "plats/talkstop1.wav",
};

// The number counts from 1: movesnd 3 reads table[2], plats/elevmove1.wav. Zero or a number past
// the end gives common/null.wav, as 9 does for the eight stop sounds. Only the chosen sound is
// precached.
template <std::size_t N>
string_t TableSound(const char* const (&table)[N], int n) {
    if (n < 1 || n > static_cast<int>(N)) return MAKE_STRING("common/null.wav");
    PRECACHE_SOUND(table[n - 1]);
    return MAKE_STRING(table[n - 1]);
}

}  // namespace

// ---- the plat train base -------------------------------------------------------------

SAVE_TABLE(CBasePlatTrain) = {
    SAVE_FIELD(CBasePlatTrain, m_bMoveSnd, FIELD_CHARACTER),
    SAVE_FIELD(CBasePlatTrain, m_bStopSnd, FIELD_CHARACTER),
    SAVE_FIELD(CBasePlatTrain, m_volume, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CBasePlatTrain, CBaseToggle);

// A known key falls through to the shared handled = 1; an unknown one returns early so the base
// decides. The sound numbers are cut to a byte, so 257 becomes 1. "rotation" is stored in
// m_vecFinalAngle.x, where SetupRotation reads the degrees to turn.
void CBasePlatTrain::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "lip")) m_flLip = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "wait")) m_flWait = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "height")) m_flHeight = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "rotation")) m_vecFinalAngle.x = UTIL_StringToFloat(kv->value);
    else if (FStrEq(kv->key_name, "movesnd")) m_bMoveSnd = static_cast<unsigned char>(UTIL_StringToInt(kv->value));
    else if (FStrEq(kv->key_name, "stopsnd")) m_bStopSnd = static_cast<unsigned char>(UTIL_StringToInt(kv->value));
    else if (FStrEq(kv->key_name, "volume")) m_volume = UTIL_StringToFloat(kv->value);
    else {
        CBaseToggle::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

void CBasePlatTrain::Precache() {
    m_pevSelf->noise = TableSound(kMoveSounds, m_bMoveSnd);
    m_pevSelf->noise1 = TableSound(kStopSounds, m_bStopSnd);
}

// ---- func_plat -----------------------------------------------------------------------

void CFuncPlat::Setup() {
    entvars_s* vars = m_pevSelf;
    vars->angles = Vector();
    vars->solid = SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    SET_MODEL(edict(), STRING(vars->model));
    // The platform is placed in the map at its top position. Without a height it drops by its own
    // height less 8: a platform 128 tall goes down 120, leaving its upper face 8 above where its
    // underside was. The size is read only after UTIL_SetSize and SET_MODEL have run.
    m_vecPosition1 = vars->origin;  // the top
    m_vecPosition2 = vars->origin;  // the bottom
    m_vecPosition2.z = vars->origin.z - (m_flHeight != 0 ? m_flHeight : vars->size.z - 8);
    if (vars->speed == 0) vars->speed = 150;
    if (m_volume == 0) m_volume = 0.85f;
}

// The trigger is made here and not in Spawn because it is never saved, while precaching runs again
// after a restore. A toggle platform gets none.
void CFuncPlat::Precache() {
    CBasePlatTrain::Precache();
    if (IsTogglePlat()) return;
    CPlatTrigger* trigger = GetClassPtr<CPlatTrigger>(nullptr);
    if (trigger) trigger->SpawnInsideTrigger(this);
}

void CFuncPlat::Spawn() {
    Setup();
    Precache();
    entvars_s* vars = m_pevSelf;
    // A named platform waits at the top for the use that sends it down.
    if (!FStringNull(vars->targetname)) {
        UTIL_SetOrigin(vars, m_vecPosition1);
        m_toggle_state = TS_AT_TOP;
        SetUse(&CFuncPlat::PlatUse);
    } else {
        // An unnamed platform rests at the bottom and gets no use function here; its trigger sends
        // it up.
        UTIL_SetOrigin(vars, m_vecPosition2);
        m_toggle_state = TS_AT_BOTTOM;
    }
}

void CFuncPlat::PlatUse(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    if (IsTogglePlat()) {
        // "On" is at the bottom.
        if (!ShouldToggle(useType, m_toggle_state == TS_AT_BOTTOM ? 1 : 0)) return;
        // A toggle platform that is travelling matches neither state, so a use in mid-travel does
        // nothing.
        if (m_toggle_state == TS_AT_TOP) GoDown();
        else if (m_toggle_state == TS_AT_BOTTOM) GoUp();
        return;
    }
    // From here on the trigger and the wait at the top run the platform.
    SetUse(nullptr);  // one use only
    if (m_toggle_state == TS_AT_TOP) GoDown();
}

void CFuncPlat::GoDown() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->noise)) EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise), m_volume, ATTN_NORM);
    m_toggle_state = TS_GOING_DOWN;
    // The callback is in place before the move starts. It goes through CallHitBottom so that the
    // virtual HitBottom of a rotating platform is reached.
    SetMoveDone(&CFuncPlat::CallHitBottom);
    LinearMove(m_vecPosition2, vars->speed);
}

void CFuncPlat::HitBottom() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->noise)) STOP_SOUND(edict(), CHAN_STATIC, STRING(vars->noise));
    if (!FStringNull(vars->noise1)) EMIT_SOUND(edict(), CHAN_WEAPON, STRING(vars->noise1), m_volume, ATTN_NORM);
    m_toggle_state = TS_AT_BOTTOM;
}

void CFuncPlat::GoUp() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->noise)) EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise), m_volume, ATTN_NORM);
    m_toggle_state = TS_GOING_UP;
    SetMoveDone(&CFuncPlat::CallHitTop);
    LinearMove(m_vecPosition1, vars->speed);
}

void CFuncPlat::HitTop() {
    entvars_s* vars = m_pevSelf;
    if (!FStringNull(vars->noise)) STOP_SOUND(edict(), CHAN_STATIC, STRING(vars->noise));
    if (!FStringNull(vars->noise1)) EMIT_SOUND(edict(), CHAN_WEAPON, STRING(vars->noise1), m_volume, ATTN_NORM);
    m_toggle_state = TS_AT_TOP;
    // A toggle platform stays up until used; others go down after 3 seconds. The time is taken
    // from ltime because pushers think on their own clock, not on gpGlobals->time.
    if (IsTogglePlat()) return;
    SetThink(&CFuncPlat::CallGoDown);
    vars->nextthink = vars->ltime + 3;
}

void CFuncPlat::Blocked(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    ALERT(at_aiconsole, "%s Blocked by %s\n", STRING(vars->classname), other ? STRING(other->m_pevSelf->classname) : "(null)");
    if (other) other->TakeDamage(vars, vars, 1, DMG_CRUSH);
    // The travel sound is stopped before turning back because GoUp and GoDown start it again. Both
    // are virtual, so a rotating platform reverses its turn as well.
    if (!FStringNull(vars->noise)) STOP_SOUND(edict(), CHAN_STATIC, STRING(vars->noise));
    if (m_toggle_state == TS_GOING_UP) GoDown();
    else if (m_toggle_state == TS_GOING_DOWN) GoUp();
}

// ---- the trigger volume --------------------------------------------------------------

void CPlatTrigger::SpawnInsideTrigger(CFuncPlat* plat) {
    m_pOwnerPlat = plat;
    entvars_s* vars = m_pevSelf;
    const entvars_s* pv = plat->m_pevSelf;
    vars->solid = SOLID_TRIGGER;
    vars->movetype = MOVETYPE_NONE;
    vars->origin = pv->origin;
    // Both corners move by 25 in x and y: the box is shifted, not shrunk.
    Vector low = pv->mins + Vector(25, 25, 0);
    Vector high = pv->maxs + Vector(25, 25, 8);
    // The volume reaches from the platform's upper face at the bottom to 8 above that face at the
    // top. With maxs.z 16 and a travel of 120, high.z is 24 and low.z is -104, which is 16 - 120.
    low.z = high.z - (plat->m_vecPosition1.z - plat->m_vecPosition2.z + 8);
    // A side of 50 or less gets a strip one unit wide from its middle: -20 to 20 becomes 0 to 1.
    if (pv->size.x <= 50) {
        low.x = (pv->mins.x + pv->maxs.x) / 2;
        high.x = low.x + 1;
    }
    if (pv->size.y <= 50) {
        low.y = (pv->mins.y + pv->maxs.y) / 2;
        high.y = low.y + 1;
    }
    UTIL_SetSize(vars, low, high);
}

void CPlatTrigger::Touch(CBaseEntity* other) {
    if (!other || !FClassnameIs(other->m_pevSelf, "player") || !other->IsAlive()) return;
    CFuncPlat* plat = dynamic_cast<CFuncPlat*>(static_cast<CBaseEntity*>(m_pOwnerPlat));
    if (!plat) return;
    // Touches while it travels are ignored. At the top each touch sets the descent to one second
    // from now, replacing the 3 second wait, so it leaves a second after the last touch.
    if (plat->m_toggle_state == TS_AT_BOTTOM) plat->GoUp();
    else if (plat->m_toggle_state == TS_AT_TOP) plat->m_pevSelf->nextthink = plat->m_pevSelf->ltime + 1;  // held at the top
}

// ---- func_platrot --------------------------------------------------------------------

SAVE_TABLE(CFuncPlatRot) = {
    SAVE_FIELD(CFuncPlatRot, m_end, FIELD_VECTOR),
    SAVE_FIELD(CFuncPlatRot, m_start, FIELD_VECTOR),
};
IMPLEMENT_SAVE_RESTORE(CFuncPlatRot, CFuncPlat);

void CFuncPlatRot::Spawn() {
    // The base goes first: Setup clears the angles, which would undo the starting angle
    // SetupRotation gives a named platform.
    CFuncPlat::Spawn();
    SetupRotation();
}

void CFuncPlatRot::SetupRotation() {
    entvars_s* vars = m_pevSelf;
    if (m_vecFinalAngle.x != 0) {
        CBaseToggle::AxisDir(vars);
        m_start = vars->angles;
        // With movedir (0, 1, 0) and a rotation of 90, m_end is 90 degrees of yaw from m_start. A
        // rotation of 0 makes both equal, so no turn takes place.
        m_end = vars->angles + vars->movedir * m_vecFinalAngle.x;
    } else {
        m_start = Vector();
        m_end = Vector();
    }
    if (!FStringNull(vars->targetname)) vars->angles = m_end;  // it starts at the top
}

void CFuncPlatRot::RotMove(const Vector& destAngle, float time) {
    entvars_s* vars = m_pevSelf;
    const Vector delta = destAngle - vars->angles;
    if (time >= 0.1f) {
        vars->avelocity = delta / time;
    } else {
        vars->avelocity = delta;
        vars->nextthink = vars->ltime + 1;
    }
}

void CFuncPlatRot::GoDown() {
    // The base call must come first, since LinearMove sets the nextthink that the turning time is
    // computed from.
    CFuncPlat::GoDown();
    RotMove(m_start, m_pevSelf->nextthink - m_pevSelf->ltime);
}

void CFuncPlatRot::GoUp() {
    CFuncPlat::GoUp();
    RotMove(m_end, m_pevSelf->nextthink - m_pevSelf->ltime);
}

void CFuncPlatRot::HitBottom() {
    CFuncPlat::HitBottom();
    // The turn does not stop by itself; the speed is cleared and the exact angle set, so rounding
    // cannot build up over many trips.
    m_pevSelf->avelocity = Vector();
    m_pevSelf->angles = m_start;
}

void CFuncPlatRot::HitTop() {
    CFuncPlat::HitTop();
    m_pevSelf->avelocity = Vector();
    m_pevSelf->angles = m_end;
}
