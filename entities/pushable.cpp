// func_pushable: a box players push by walking into it and pull by holding
// use; it floats in water by its buoyancy and may also be breakable.
#include <cmath>
#include <climits>

#include "combat.h"
#include "common/const.h"
#include "entities/breakable.h"
#include "util.h"

// Turns contact and use by other entities into velocity for a box. Touch and Use both end in Move,
// with push 1 or 0, which adds part of the other's horizontal velocity and hands the result back
// to a player so the two travel together. The keys are stored first, and Spawn then derives the
// speed limit from friction and the final buoyancy from the box's size. With SF_PUSH_BREAKABLE
// set, precaching, spawning, damage and uses by non-players go to CBreakable.
LINK_ENTITY_TO_CLASS(func_pushable, CPushable);

namespace {

const char* const m_soundNames[] = {"debris/pushbox1.wav", "debris/pushbox2.wav", "debris/pushbox3.wav"};
// Has to match the number of entries in m_soundNames, since it bounds the random index.
constexpr int kPushSounds = 3;
constexpr float kSoundInterval = 0.7f;  // seconds between push sounds at most
constexpr float kMaxFriction = 399.0f;

// The hull by the "size" key.
struct PushHull {
    int size;
    Vector mins;
    Vector maxs;
};
const PushHull kPushHulls[] = {
    {0, Vector(-8, -8, -8), Vector(8, 8, 8)},
    {2, Vector(-32, -32, -36), Vector(32, 32, 36)},
    {3, Vector(-16, -16, -18), Vector(16, 16, 18)},
};
// Used for size 1 and for sizes missing from the table above.
const PushHull kDefaultHull = {1, Vector(-16, -16, -36), Vector(16, 16, 36)};

// A float into the int range; NaN reads as 0.
int WholeClamped(double value) {
    // Infinities read as 0 too. The range tests come before the cast because converting a float
    // outside the int range is undefined.
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

SAVE_TABLE(CPushable) = {
    SAVE_FIELD(CPushable, m_maxSpeed, FIELD_FLOAT),
    SAVE_FIELD(CPushable, m_soundTime, FIELD_TIME),
};
IMPLEMENT_SAVE_RESTORE(CPushable, CBreakable);

void CPushable::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "size")) {
        const int size = UTIL_StringToInt(kv->value);
        const PushHull* hull = &kDefaultHull;
        for (const PushHull& row : kPushHulls)
            if (row.size == size) hull = &row;
        UTIL_SetSize(m_pevSelf, hull->mins, hull->maxs);
        kv->handled = 1;
        return;
    }
    if (FStrEq(kv->key_name, "buoyancy")) {
        // Kept unscaled in skin until Spawn multiplies it by the floor area and 0.0005: a buoyancy
        // of 20 on a 32 by 32 box gives 10.24, stored as 10.
        m_pevSelf->skin = WholeClamped(UTIL_StringToFloat(kv->value));
        kv->handled = 1;
        return;
    }
    CBreakable::KeyValue(kv);
}

void CPushable::Precache() {
    for (const char* sound : m_soundNames) PRECACHE_SOUND(sound);
    if (m_pevSelf->spawnflags & SF_PUSH_BREAKABLE) CBreakable::Precache();
}

void CPushable::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (vars->spawnflags & SF_PUSH_BREAKABLE) CBreakable::Spawn();
    else Precache();
    // Set after CBreakable::Spawn so that these values hold for breakable boxes too.
    vars->movetype = MOVETYPE_PUSHSTEP;
    vars->solid = SOLID_BBOX;
    SET_MODEL(edict(), STRING(vars->model));
    // Friction only serves to set the speed limit: 50 gives 350, and the cap of 399 leaves at
    // least 1. It is cleared on the entity once read.
    float friction = std::isfinite(vars->friction) ? vars->friction : 0.0f;
    if (friction > kMaxFriction) friction = kMaxFriction;
    m_maxSpeed = 400.0f - friction;
    vars->flags |= FL_FLOAT;
    vars->friction = 0;
    vars->origin.z += 1;
    UTIL_SetOrigin(vars, vars->origin);
    // Buoyancy grows with the box's floor area.
    vars->skin = WholeClamped(static_cast<double>(vars->skin) * (vars->maxs.x - vars->mins.x) *
                              (vars->maxs.y - vars->mins.y) * 0.0005);
    m_soundTime = 0;
}

int CPushable::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    if (m_pevSelf->spawnflags & SF_PUSH_BREAKABLE) return CBreakable::TakeDamage(inflictor, attacker, damage, damageBits);
    // Without the breakable flag the damage is dropped and health is left alone.
    return 1;
}

void CPushable::Touch(CBaseEntity* other) {
    if (!other || FClassnameIs(other->m_pevSelf, "worldspawn")) return;
    Move(other, 1);
}

void CPushable::Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) {
    // A player's use pulls the box and does not reach CBreakable::Use; a standing player moves
    // nothing.
    if (!activator || !activator->IsPlayer()) {
        if (m_pevSelf->spawnflags & SF_PUSH_BREAKABLE) CBreakable::Use(activator, caller, useType, value);
        return;
    }
    if (!activator->m_pevSelf->velocity.IsZero()) Move(activator, 0);
}

void CPushable::Move(CBaseEntity* other, int push) {
    entvars_s* vars = m_pevSelf;
    entvars_s* toucher = other->m_pevSelf;
    // Standing on the box: only a floating box bobs under the rider.
    if ((toucher->flags & FL_ONGROUND) && toucher->groundentity == edict()) {
        if (vars->waterlevel > 0) vars->velocity.z += toucher->velocity.z * 0.1f;
        return;
    }

    const bool player = other->IsPlayer();
    float factor = 0.25f;
    if (player) {
        // Brushing against the box is not enough: pushing needs forward or use held down.
        if (push && !(toucher->button & (IN_FORWARD | IN_USE))) return;
        // A player on the ground passes on full velocity, one off the ground a tenth and only if
        // the box is in water; non-players pass on a quarter.
        if (toucher->flags & FL_ONGROUND) factor = 1.0f;
        else if (vars->waterlevel > 0) factor = 0.1f;
        else return;
    }

    vars->velocity.x += toucher->velocity.x * factor;
    vars->velocity.y += toucher->velocity.y * factor;
    const float length = std::sqrt(vars->velocity.x * vars->velocity.x + vars->velocity.y * vars->velocity.y);
    // Both components are scaled by the same ratio, which keeps the direction. With a limit of
    // 400, a box at 200 pushed by a player at 320 the same way reaches 520 and is cut to 400.
    // Pulling has no such limit.
    if (push && length > m_maxSpeed && length > 0) {
        vars->velocity.x *= m_maxSpeed / length;
        vars->velocity.y *= m_maxSpeed / length;
    }
    if (!player) return;

    // The player takes on the box's speed after the limit, so a heavy box slows the one pushing
    // it.
    toucher->velocity.x = vars->velocity.x;
    toucher->velocity.y = vars->velocity.y;
    if (gpGlobals->time - m_soundTime > kSoundInterval) {
        m_soundTime = gpGlobals->time;
        if (length > 0 && (vars->flags & FL_ONGROUND)) {
            m_lastSoundIndex = RANDOM_INT(0, kPushSounds - 1);
            // Keeps the index inside the array, as it is used again to stop the same sound when
            // the box is still or off the ground.
            if (m_lastSoundIndex < 0 || m_lastSoundIndex >= kPushSounds) m_lastSoundIndex = 0;
            EMIT_SOUND_DYN(edict(), CHAN_WEAPON, m_soundNames[m_lastSoundIndex], 0.5f, ATTN_NORM, 0, PITCH_NORM);
        } else {
            STOP_SOUND(edict(), CHAN_WEAPON, m_soundNames[m_lastSoundIndex]);
        }
    }
}
