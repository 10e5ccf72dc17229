// momentary_rot_button: a wheel or crank turned while the use key is held.
// Every turn drives its targets with how far it is turned (0..1), and
// every wheel that shares its target turns with it.
#include "entities/buttons.h"

#include <cmath>

#include "sound.h"
#include "util.h"

// Turns a wheel in short bursts of angular velocity and passes its angle on as a fraction of the
// full turn. Use measures the fraction, UpdateAllButtons hands it to UpdateSelf on the wheels with
// the same target, and UpdateTarget sends it to the entities of that name. Each burst leaves Off
// as the next think, so the wheel stops soon after uses cease; with auto return set, Return then
// winds it back to m_start. m_lastUsed marks a turn in progress and m_direction holds its sense.
LINK_ENTITY_TO_CLASS(momentary_rot_button, CMomentaryRotButton);

SAVE_TABLE(CMomentaryRotButton) = {
    SAVE_FIELD(CMomentaryRotButton, m_lastUsed, FIELD_INTEGER),
    SAVE_FIELD(CMomentaryRotButton, m_direction, FIELD_INTEGER),
    SAVE_FIELD(CMomentaryRotButton, m_returnSpeed, FIELD_FLOAT),
    SAVE_FIELD(CMomentaryRotButton, m_start, FIELD_VECTOR),
    SAVE_FIELD(CMomentaryRotButton, m_end, FIELD_VECTOR),
    SAVE_FIELD(CMomentaryRotButton, m_sounds, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CMomentaryRotButton, CBaseToggle);

void CMomentaryRotButton::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "returnspeed")) {
        m_returnSpeed = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "sounds")) {
        m_sounds = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseToggle::KeyValue(kv);
    }
}

void CMomentaryRotButton::Spawn() {
    entvars_s* vars = m_pevSelf;
    // This has to come first, because movedir is read for both end angles below.
    CBaseToggle::AxisDir(vars);
    if (vars->speed == 0) vars->speed = 100;
    // A negative distance is turned round so that the rest of the code only meets a positive one.
    // With angles 0 and distance -90 the range runs from -90 to 0 and the distance becomes 90, so
    // the wheel spawns at its end, with fraction 1, and its first turn goes back towards m_start.
    if (m_flMoveDistance < 0) {
        m_start = vars->angles + vars->movedir * m_flMoveDistance;
        m_end = vars->angles;
        m_direction = 1;  // the first turn reverses it
        m_flMoveDistance = -m_flMoveDistance;
    } else {
        m_start = vars->angles;
        m_end = vars->angles + vars->movedir * m_flMoveDistance;
        m_direction = -1;
    }
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = (vars->spawnflags & SF_MOMENTARY_DOOR) ? SOLID_BSP : SOLID_NOT;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    const char* sound = ButtonSound(m_sounds);
    PRECACHE_SOUND(sound);
    vars->noise = MAKE_STRING(sound);
    m_lastUsed = 0;
}

int CMomentaryRotButton::ObjectCaps() {
    const int caps = CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION;
    // Continuous use lets a held key call Use again and again, which keeps the wheel turning. With
    // the door flag the wheel is solid and does not ask for it.
    return (m_pevSelf->spawnflags & SF_MOMENTARY_DOOR) ? caps : caps | FCAP_CONTINUOUS_USE;
}

float CMomentaryRotButton::Fraction() const {
    // No distance to turn through: it is always at its start.
    if (m_flMoveDistance == 0 || !std::isfinite(m_flMoveDistance)) return 0;
    // A quarter turn into a range of 180 degrees gives 90 / 180 = 0.5 when counted from m_start as
    // 90 degrees of travel. The result is not clamped, so a wheel that overshoots can give a
    // little under 0 or over 1; UpdateSelf and UpdateSelfReturn therefore test with <= and >=.
    return CBaseToggle::AxisDelta(m_pevSelf->spawnflags, m_pevSelf->angles, m_start) / m_flMoveDistance;
}

void CMomentaryRotButton::PlaySound() { EMIT_SOUND(edict(), CHAN_VOICE, STRING(m_pevSelf->noise), 1, ATTN_NORM); }

void CMomentaryRotButton::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const float fraction = Fraction();
    // The fraction is left in ideal_yaw for others to read: a mortar field takes its aim from
    // there. It is measured before this use turns the wheel, so it tells the position reached so
    // far.
    m_pevSelf->ideal_yaw = fraction;
    UpdateAllButtons(fraction, 1);
    UpdateTarget(fraction);
}

void CMomentaryRotButton::UpdateAllButtons(float value, int start) {
    // A wheel with no target drives no other wheel, but still turns itself.
    if (FStringNull(m_pevSelf->target)) {
        if (start) UpdateSelf(value);
        else UpdateSelfReturn(value);
        return;
    }
    edict_s* found = nullptr;
    // The search is by the "target" key, so it finds this wheel as well as its partners. All of
    // them get the caller's fraction instead of their own, which makes them reach their stops
    // together.
    while (!FNullEnt(found = FIND_ENTITY_BY_STRING(found, "target", STRING(m_pevSelf->target)))) {
        if (!FClassnameIs(VARS(found), "momentary_rot_button")) continue;
        CMomentaryRotButton* wheel = dynamic_cast<CMomentaryRotButton*>(CBaseEntity::Instance(found));
        if (!wheel) continue;
        if (start) wheel->UpdateSelf(value);
        else wheel->UpdateSelfReturn(value);
    }
}

void CMomentaryRotButton::UpdateSelf(float value) {
    entvars_s* vars = m_pevSelf;
    bool playSound = false;
    // Only the first use of a turn finds this clear. Later uses while the key is held must not
    // reverse the wheel again, and Off clears the mark once they stop.
    if (!m_lastUsed) {
        m_direction = -m_direction;  // every new turn goes the other way
        playSound = true;
    }
    m_lastUsed = 1;
    vars->nextthink = vars->ltime + 0.1f;
    // At the stop the angle is set exactly, which removes any overshoot, and the return skips the
    // sound and the new velocity.
    if (m_direction > 0 && value >= 1.0f) {
        vars->avelocity = Vector();
        vars->angles = m_end;
        return;
    }
    if (m_direction < 0 && value <= 0) {
        vars->avelocity = Vector();
        vars->angles = m_start;
        return;
    }
    if (playSound) PlaySound();
    // Held on: the turn goes on a little longer than one think.
    vars->nextthink += 0.1f;
    // The think time now lies 0.2 seconds ahead on ltime, the clock that pushed entities think by.
    // Each further use moves it on, so Off runs only when none has come for that long.
    vars->avelocity = vars->movedir * (static_cast<float>(m_direction) * vars->speed);
    SetThink(&CMomentaryRotButton::Off);
}

void CMomentaryRotButton::Off() {
    entvars_s* vars = m_pevSelf;
    vars->avelocity = Vector();
    m_lastUsed = 0;
    if ((vars->spawnflags & SF_MOMENTARY_AUTO_RETURN) && m_returnSpeed > 0) {
        SetThink(&CMomentaryRotButton::Return);
        vars->nextthink = vars->ltime + 0.1f;
        // The next use reverses this, so after a return the wheel turns forward from m_start.
        m_direction = -1;
    } else {
        SetThink(nullptr);
    }
}

void CMomentaryRotButton::Return() {
    const float value = Fraction();
    // This also sets the next think: UpdateSelfReturn schedules another 0.1 second step for each
    // wheel, or clears the think at the start position.
    UpdateAllButtons(value, 0);
    if (value > 0) UpdateTarget(value);
}

void CMomentaryRotButton::UpdateSelfReturn(float value) {
    entvars_s* vars = m_pevSelf;
    if (value <= 0) {
        vars->avelocity = Vector();
        vars->angles = m_start;
        vars->nextthink = -1;
        SetThink(nullptr);
    } else {
        vars->avelocity = vars->movedir * -m_returnSpeed;
        vars->nextthink = vars->ltime + 0.1f;
    }
}

void CMomentaryRotButton::UpdateTarget(float value) {
    if (FStringNull(m_pevSelf->target)) return;
    edict_s* found = nullptr;
    // Here the name is matched against targetname, to find the driven entities, while
    // UpdateAllButtons matches it against "target" to find fellow wheels.
    while (!FNullEnt(found = FIND_ENTITY_BY_TARGETNAME(found, STRING(m_pevSelf->target)))) {
        CBaseEntity* target = CBaseEntity::Instance(found);
        if (target) target->Use(this, this, USE_SET, value);
    }
}
