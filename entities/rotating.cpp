// func_rotating (fans and wheels that spin up and down with their sound)
// and func_pendulum. Both are pushers: their thinks run on their own clock
// (ltime), and the engine turns them by avelocity.
#include "entities/bmodels.h"

#include <cmath>

#include "combat.h"
#include "sound.h"
#include "util.h"

// Spawn flags become a unit axis in movedir, and from then on each state of a brush is a think
// function that writes avelocity along that axis. For the fan, use installs SpinUp or SpinDown,
// which step every 0.1 s and hand over to Rotate; a zero avelocity is the only sign that it stands
// still. The pendulum keeps its signed present speed in speed and its top speed in m_maxSpeed, and
// Swing pulls it towards m_center. The engine moves a pusher only while a think is pending, so a
// turning brush must keep nextthink ahead of ltime.
LINK_ENTITY_TO_CLASS(func_rotating, CFuncRotating);
LINK_ENTITY_TO_CLASS(func_pendulum, CPendulum);

namespace {

// The whole part of a speed, held to the int range (NaN reads 0).
int WholePart(float value) {
    if (!std::isfinite(value)) return 0;
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined.
    if (value >= 2147483647.f) return 2147483647;
    // The low bound is the negated maximum, not the lowest int, so that AbsWhole can flip the sign
    // without overflow.
    if (value <= -2147483647.f) return -2147483647;
    return static_cast<int>(value);
}

int AbsWhole(float value) {
    const int whole = WholePart(value);
    return whole < 0 ? -whole : whole;
}

// The first component that is not zero (x, then y, then z), or zero.
float FirstNonZero(const Vector& v) {
    if (v.x != 0) return v.x;
    if (v.y != 0) return v.y;
    return v.z;
}

// The fan sounds by number; other numbers run silent.
const char* const kFanSounds[] = {"fans/fan1.wav", "fans/fan2.wav", "fans/fan3.wav", "fans/fan4.wav", "fans/fan5.wav"};
constexpr int kFanSoundCount = static_cast<int>(sizeof(kFanSounds) / sizeof(kFanSounds[0]));

// Pushes other away from the brush's centre at the speed of the damage.
void ThrowOff(entvars_s* brush, CBaseEntity* other, float speed) {
    // The push replaces the victim's velocity instead of adding to it, so earlier motion is lost.
    other->m_pevSelf->velocity = (other->m_pevSelf->origin - VecBModelOrigin(brush)).Normalize() * speed;
}

}  // namespace

// ---- func_rotating ---------------------------------------------------------------------

SAVE_TABLE(CFuncRotating) = {
    SAVE_FIELD(CFuncRotating, m_flFanFriction, FIELD_FLOAT),
    SAVE_FIELD(CFuncRotating, m_flAttenuation, FIELD_FLOAT),
    SAVE_FIELD(CFuncRotating, m_flVolume, FIELD_FLOAT),
    SAVE_FIELD(CFuncRotating, m_pitch, FIELD_FLOAT),
    SAVE_FIELD(CFuncRotating, m_sounds, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CFuncRotating, CBaseEntity);

void CFuncRotating::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "fanfriction")) {
        // A percentage: 20 gives 0.2, and SpinUp then adds a fifth of the full speed at each step.
        m_flFanFriction = UTIL_StringToFloat(kv->value) / 100;
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "Volume")) {
        // The map scale is 0 to 10, so 8 gives 0.8. A result of zero reads as "not set" in Spawn
        // and becomes full volume.
        m_flVolume = UTIL_StringToFloat(kv->value) / 10.0f;
        if (m_flVolume > 1.0f) m_flVolume = 1.0f;
        if (!(m_flVolume > 0.0f)) m_flVolume = 0.0f;  // below zero, or not a number
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "spawnorigin")) {
        Vector origin;
        UTIL_StringToVector(&origin.x, kv->value);
        // An all-zero vector counts as no origin given and leaves the present one.
        if (!origin.IsZero()) m_pevSelf->origin = origin;
        kv->handled = 0;
    } else if (FStrEq(kv->key_name, "sounds")) {
        m_sounds = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CFuncRotating::Spawn() {
    entvars_s* vars = m_pevSelf;
    const int flags = vars->spawnflags;
    m_pitch = PITCH_NORM - 1;
    if (m_flVolume == 0) m_flVolume = 1;
    if (flags & SF_BRUSH_ROTATE_SMALLRADIUS) m_flAttenuation = 2.0f;
    else if (flags & SF_BRUSH_ROTATE_MEDIUMRADIUS) m_flAttenuation = 1.25f;
    else m_flAttenuation = ATTN_NORM;
    // Zero means the key was not given. A friction of 1 reaches full speed in a single step.
    if (m_flFanFriction == 0) m_flFanFriction = 1;

    // movedir is used as a turning direction, so its components are pitch, yaw and roll: the
    // default (0, 1, 0) turns about the vertical.
    if (flags & SF_BRUSH_ROTATE_Z_AXIS) vars->movedir = Vector(0, 0, 1);
    else if (flags & SF_BRUSH_ROTATE_X_AXIS) vars->movedir = Vector(1, 0, 0);
    else vars->movedir = Vector(0, 1, 0);
    // Backwards makes the one used component negative, which is why the spin code compares sizes
    // or looks at the sign of movedir.
    if (flags & SF_BRUSH_ROTATE_BACKWARDS) vars->movedir = vars->movedir * -1;

    if (flags & SF_BRUSH_ROTATE_NOT_SOLID) {
        vars->solid = SOLID_NOT;
        vars->skin = CONTENTS_EMPTY;
    } else {
        vars->solid = SOLID_BSP;
    }
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    SetUse(&CFuncRotating::RotatingUse);
    // A speed below zero, or one that is not a number, turns nothing.
    if (!(vars->speed >= 0) || !std::isfinite(vars->speed)) vars->speed = 0;

    // The fan uses itself 1.5 s after spawning, so it starts by the same path in RotatingUse as a
    // fan switched on by a trigger.
    if (flags & SF_BRUSH_ROTATE_INSTANT) {
        SetThink(&CBaseEntity::SUB_CallUseToggle);
        vars->nextthink = vars->ltime + 1.5f;
    }
    if (flags & SF_BRUSH_HURT) SetTouch(&CFuncRotating::HurtTouch);
    Precache();
}

void CFuncRotating::Precache() {
    entvars_s* vars = m_pevSelf;
    const char* custom = STRING(vars->message);
    // A sound named by the map wins over the numbered ones. All later sound calls play noise3, so
    // each branch fills it, the silent one with a null sound.
    if (!FStringNull(vars->message) && custom[0]) {
        PRECACHE_SOUND(custom);
        vars->noise3 = vars->message;
    } else if (m_sounds >= 1 && m_sounds <= kFanSoundCount) {
        PRECACHE_SOUND(kFanSounds[m_sounds - 1]);
        vars->noise3 = MAKE_STRING(kFanSounds[m_sounds - 1]);
    } else {
        vars->noise3 = MAKE_STRING("common/null.wav");
    }
    // A fan restored while it turned starts its sound again.
    if (!vars->avelocity.IsZero()) {
        // SpinUp is chosen whatever the fan was doing. One at full speed passes it on the first
        // step and goes on to Rotate, while one saved as it slowed down climbs back to full speed.
        SetThink(&CFuncRotating::SpinUp);
        vars->nextthink = vars->ltime + 1.5f;
    }
}

void CFuncRotating::HurtTouch(CBaseEntity* other) {
    if (!other || other->m_pevSelf->takedamage == DAMAGE_NO) return;
    entvars_s* vars = m_pevSelf;
    // Damage follows the present turning speed: 300 degrees a second gives 30. It is stored in
    // dmg, so Blocked deals the amount of the latest touch.
    vars->dmg = vars->avelocity.Length() / 10;
    other->TakeDamage(vars, vars, vars->dmg, DMG_CRUSH);
    ThrowOff(vars, other, vars->dmg);
}

void CFuncRotating::RampPitchVol(int fUp) {
    (void)fUp;  // the fraction of full speed says both ways
    entvars_s* vars = m_pevSelf;
    // Signs are dropped here and below, so a backwards fan ramps like a forward one. At 50 of 200
    // degrees a second the fraction is 0.25, which gives a quarter of m_flVolume and a pitch of 47
    // (47.5 cut to a whole number).
    const int current = AbsWhole(FirstNonZero(vars->avelocity));
    const int full = AbsWhole(FirstNonZero(vars->movedir) * vars->speed);
    // A fan whose full speed is under one degree a second ramps at nothing.
    const float fraction = full != 0 ? static_cast<float>(current) / static_cast<float>(full) : 0.0f;
    const float volume = m_flVolume * fraction;
    int pitch = WholePart(30 + 70 * fraction);
    if (pitch == PITCH_NORM) pitch = PITCH_NORM - 1;
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise3), volume, m_flAttenuation,
                   SND_CHANGE_PITCH | SND_CHANGE_VOL, pitch);
}

void CFuncRotating::SpinUp() {
    entvars_s* vars = m_pevSelf;
    vars->nextthink = vars->ltime + 0.1f;
    // With speed 200 and friction 0.3 the steps are 60, 120, 180 and 240.
    vars->avelocity = vars->avelocity + vars->movedir * (vars->speed * m_flFanFriction);
    const Vector full = vars->movedir * vars->speed;
    // Unused axes compare 0 with 0 and pass. Comparing whole parts keeps a tiny rounding shortfall
    // from costing another step.
    const bool reached = AbsWhole(vars->avelocity.x) >= AbsWhole(full.x) &&
                         AbsWhole(vars->avelocity.y) >= AbsWhole(full.y) &&
                         AbsWhole(vars->avelocity.z) >= AbsWhole(full.z);
    if (!reached) {
        RampPitchVol(1);
        return;
    }
    // Sets the exact speed, since the last step may overshoot, as 240 does for a full speed of
    // 200.
    vars->avelocity = full;
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise3), m_flVolume, m_flAttenuation,
                   SND_CHANGE_PITCH | SND_CHANGE_VOL, PITCH_NORM);
    SetThink(&CFuncRotating::Rotate);
}

void CFuncRotating::SpinDown() {
    entvars_s* vars = m_pevSelf;
    vars->nextthink = vars->ltime + 0.1f;
    vars->avelocity = vars->avelocity - vars->movedir * (vars->speed * m_flFanFriction);
    const float d = FirstNonZero(vars->movedir);
    const Vector& a = vars->avelocity;
    // Stopped means that the speed has reached zero or crossed it, seen from the turning
    // direction. From 200 with friction 0.3 it goes 140, 80, 20, -40, and the last one ends it.
    const bool stopped = (d > 0 && a.x <= 0 && a.y <= 0 && a.z <= 0) || (d < 0 && a.x >= 0 && a.y >= 0 && a.z >= 0);
    if (!stopped) {
        RampPitchVol(0);
        return;
    }
    // The overshoot must be cleared, or the fan would creep backwards and RotatingUse would take
    // it for a turning one.
    vars->avelocity = Vector();
    EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise3), 0, 0, SND_STOP, WholePart(m_pitch));
    SetThink(&CFuncRotating::Rotate);
}

// Does no work of its own; it renews the pending think so that the engine keeps turning the brush.
void CFuncRotating::Rotate() { m_pevSelf->nextthink = m_pevSelf->ltime + 10; }

void CFuncRotating::RotatingUse(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    if (vars->spawnflags & SF_BRUSH_ACCDCC) {
        // Any turning at all counts as on. A use during spin-up therefore starts the slowdown, and
        // a use during the slowdown only continues it; the fan cannot speed up again before it has
        // stopped.
        if (vars->avelocity.IsZero()) {
            SetThink(&CFuncRotating::SpinUp);
            // Starts the sound almost silent and at 30, the lowest pitch of the ramp, so that
            // SpinUp has a playing sound to raise.
            EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise3), 0.01f, m_flAttenuation, 0, 30);
        } else {
            SetThink(&CFuncRotating::SpinDown);
        }
        vars->nextthink = vars->ltime + 0.1f;
        return;
    }
    if (vars->avelocity.IsZero()) {
        EMIT_SOUND_DYN(edict(), CHAN_STATIC, STRING(vars->noise3), m_flVolume, m_flAttenuation, 0, PITCH_NORM);
        vars->avelocity = vars->movedir * vars->speed;
        SetThink(&CFuncRotating::Rotate);
        // Called directly to set nextthink at once, because SetThink alone schedules nothing.
        Rotate();
    } else {
        // A plain rotating coasts to a stop by its friction.
        SetThink(&CFuncRotating::SpinDown);
        vars->nextthink = vars->ltime + 0.1f;
    }
}

void CFuncRotating::Blocked(CBaseEntity* other) {
    if (other) other->TakeDamage(m_pevSelf, m_pevSelf, m_pevSelf->dmg, DMG_CRUSH);
}

// ---- func_pendulum ---------------------------------------------------------------------

SAVE_TABLE(CPendulum) = {
    SAVE_FIELD(CPendulum, m_accel, FIELD_FLOAT),
    SAVE_FIELD(CPendulum, m_distance, FIELD_FLOAT),
    SAVE_FIELD(CPendulum, m_time, FIELD_TIME),
    SAVE_FIELD(CPendulum, m_damp, FIELD_FLOAT),
    SAVE_FIELD(CPendulum, m_maxSpeed, FIELD_FLOAT),
    SAVE_FIELD(CPendulum, m_dampSpeed, FIELD_FLOAT),
    SAVE_FIELD(CPendulum, m_center, FIELD_VECTOR),
    SAVE_FIELD(CPendulum, m_start, FIELD_VECTOR),
};
// m_time is saved as a time, so a restore moves it to the new level clock and the first Swing
// afterwards does not see a huge step.
IMPLEMENT_SAVE_RESTORE(CPendulum, CBaseEntity);

void CPendulum::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "distance")) {
        m_distance = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "damp")) {
        // Given in thousandths: 100 becomes 0.1, a loss of about a tenth of the speed limit per
        // second.
        m_damp = UTIL_StringToFloat(kv->value) * 0.001f;
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CPendulum::Spawn() {
    entvars_s* vars = m_pevSelf;
    CBaseToggle::AxisDir(vars);
    vars->solid = (vars->spawnflags & SF_PENDULUM_NOT_SOLID) ? SOLID_NOT : SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    // No swing distance (or one that is not a number): it never moves.
    if (m_distance == 0 || !std::isfinite(m_distance)) return;

    if (vars->speed == 0) vars->speed = 100;
    if (!std::isfinite(vars->speed)) return;
    // From v² = 2as, the steady rate that reaches the given speed over the whole distance: speed
    // 100 and distance 90 give 10000 / 180, about 55.6.
    m_accel = (vars->speed * vars->speed) / (2 * std::fabs(m_distance));
    m_maxSpeed = vars->speed;
    m_start = vars->angles;
    // The spawn angle is one end of the swing. With a distance of 90 from angle 0 the centre is at
    // 45; a negative distance puts it on the other side.
    m_center = vars->angles + vars->movedir * (m_distance * 0.5f);
    if (vars->spawnflags & SF_PENDULUM_START_ON) {
        SetThink(&CBaseEntity::SUB_CallUseToggle);
        vars->nextthink = gpGlobals->time + 0.1f;
    }
    // The map's speed now lives in m_maxSpeed. From here on speed is the present swing speed, and
    // PendulumUse takes anything but zero as moving.
    vars->speed = 0;
    SetUse(&CPendulum::PendulumUse);
    if (vars->spawnflags & SF_PENDULUM_ROPE) SetTouch(&CPendulum::RopeTouch);
}

void CPendulum::PendulumUse(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    if (vars->speed != 0) {
        if (vars->spawnflags & SF_PENDULUM_SWING) {
            const float delta = CBaseToggle::AxisDelta(vars->spawnflags, vars->angles, m_start);
            vars->avelocity = vars->movedir * m_maxSpeed;
            // A delta of 90 at a top speed of 100 schedules Stop in 0.9 s. Stop sets the exact
            // start angles itself; speed stays nonzero until then, so another use comes back to
            // this branch.
            vars->nextthink = vars->ltime + delta / m_maxSpeed;
            SetThink(&CPendulum::Stop);
        } else {
            vars->speed = 0;
            SetThink(nullptr);
            vars->avelocity = Vector();
        }
        return;
    }
    vars->nextthink = vars->ltime + 0.1f;
    // Restarts the step clock, or the first Swing would count all the time spent at rest as one
    // step.
    m_time = gpGlobals->time;
    SetThink(&CPendulum::Swing);
    m_dampSpeed = m_maxSpeed;
}

void CPendulum::Stop() {
    m_pevSelf->angles = m_start;
    m_pevSelf->speed = 0;
    SetThink(nullptr);
    m_pevSelf->avelocity = Vector();
}

// Moves the step clock forward while something is in the way, so that blocked time does not build
// up speed.
void CPendulum::Blocked(CBaseEntity*) { m_time = gpGlobals->time; }

void CPendulum::Swing() {
    entvars_s* vars = m_pevSelf;
    const float delta = CBaseToggle::AxisDelta(vars->spawnflags, vars->angles, m_center);
    const float dt = gpGlobals->time - m_time;
    m_time = gpGlobals->time;
    // A positive delta means the angle is beyond the centre, so the pull is negative; otherwise it
    // is positive. At 55.6 a step of 0.1 s changes the speed by about 5.6.
    if (delta > 0 && m_accel > 0) vars->speed -= m_accel * dt;
    else vars->speed += m_accel * dt;
    if (vars->speed > m_maxSpeed) vars->speed = m_maxSpeed;
    else if (vars->speed < -m_maxSpeed) vars->speed = -m_maxSpeed;
    vars->avelocity = vars->movedir * vars->speed;
    vars->nextthink = vars->ltime + 0.1f;

    if (m_damp == 0) return;
    m_dampSpeed -= m_damp * m_dampSpeed * dt;
    // Under 30 the pendulum is parked at its centre. A damped one whose top speed is already below
    // 30 parks on its first think.
    if (m_dampSpeed < 30.0f) {
        vars->angles = m_center;
        vars->speed = 0;
        SetThink(nullptr);
        vars->avelocity = Vector();
    } else if (vars->speed > m_dampSpeed) {
        // avelocity was set above, so this trimmed speed only shows in the turning from the next
        // think on.
        vars->speed = m_dampSpeed;
    } else if (vars->speed < -m_dampSpeed) {
        vars->speed = -m_dampSpeed;
    }
}

void CPendulum::Touch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    if (vars->dmg <= 0 || !other || other->m_pevSelf->takedamage == DAMAGE_NO) return;
    // Scaled by the present speed without its sign: dmg 10 at speed 50 or -50 deals 5.
    const float damage = std::fabs(vars->dmg * vars->speed * 0.01f);
    other->TakeDamage(vars, vars, damage, DMG_CRUSH);
    ThrowOff(vars, other, damage);
}

// Installed under the rope flag; the class's own touch receives every
// touch, so it stays unreached.
void CPendulum::RopeTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) {
        ALERT(at_console, "Not a client\n");
        return;
    }
    if (ENT(other->m_pevSelf) == m_pevSelf->enemy) return;
    m_pevSelf->enemy = other->edict();
    other->m_pevSelf->velocity = Vector();
    other->m_pevSelf->movetype = MOVETYPE_NONE;
}
