// CBaseToggle: keys, saved fields, constant-speed moves and masters.
#include "toggle.h"

#include <cmath>

// The saved order puts m_sMaster before m_bitsDamageInflict, the reverse of
// the members; saved games depend on it.
SAVE_TABLE(CBaseToggle) = {
    SAVE_FIELD(CBaseToggle, m_toggle_state, FIELD_INTEGER),
    SAVE_FIELD(CBaseToggle, m_flActivateFinished, FIELD_TIME),
    SAVE_FIELD(CBaseToggle, m_flMoveDistance, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_flWait, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_flLip, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_flTWidth, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_flTLength, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_vecPosition1, FIELD_POSITION_VECTOR),
    SAVE_FIELD(CBaseToggle, m_vecPosition2, FIELD_POSITION_VECTOR),
    SAVE_FIELD(CBaseToggle, m_vecAngle1, FIELD_VECTOR),
    SAVE_FIELD(CBaseToggle, m_vecAngle2, FIELD_VECTOR),
    SAVE_FIELD(CBaseToggle, m_cTriggersLeft, FIELD_INTEGER),
    SAVE_FIELD(CBaseToggle, m_flHeight, FIELD_FLOAT),
    SAVE_FIELD(CBaseToggle, m_hActivator, FIELD_EHANDLE),
    SAVE_FIELD(CBaseToggle, m_pfnCallWhenMoveDone, FIELD_FUNCTION),
    SAVE_FIELD(CBaseToggle, m_vecFinalDest, FIELD_POSITION_VECTOR),
    SAVE_FIELD(CBaseToggle, m_vecFinalAngle, FIELD_VECTOR),
    SAVE_FIELD(CBaseToggle, m_sMaster, FIELD_STRING),
    SAVE_FIELD(CBaseToggle, m_bitsDamageInflict, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CBaseToggle, CBaseAnimating);

// Key names are compared with strcmp, so their case must match. The fallback names CBaseDelay
// directly, so a KeyValue given to CBaseAnimating would not be reached from here. It returns early
// because the base call has to settle the handled flag for its own keys.
void CBaseToggle::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "lip")) {
        m_flLip = UTIL_StringToFloat(kv->value);
    } else if (FStrEq(kv->key_name, "wait")) {
        m_flWait = UTIL_StringToFloat(kv->value);
    } else if (FStrEq(kv->key_name, "master")) {
        m_sMaster = ALLOC_STRING(kv->value);
    } else if (FStrEq(kv->key_name, "distance")) {
        m_flMoveDistance = UTIL_StringToFloat(kv->value);
    } else {
        CBaseDelay::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

// ---- Moves ----------------------------------------------------------------------

namespace {

// A speed from a map key may be zero, negative or garbage: such a mover
// cannot travel, so it arrives at once instead of dividing by it.
bool UsableSpeed(entvars_s* vars, const char* move, float speed) {
    // NaN fails the first comparison. Infinity passes it but fails isfinite; it would otherwise
    // give a travel time of 0.
    if (speed > 0 && std::isfinite(speed)) return true;
    ALERT(at_aiconsole, "%s: %s has no usable speed (%g), finishing the move at once\n", move,
          STRING(vars->classname), static_cast<double>(speed));
    return false;
}

}  // namespace

// The velocity is set once and the think only ends the move. With 128 units to go at speed 64,
// travelTime is 2, the velocity is 64 along the path and the think falls at ltime + 2. Set the
// callback with SetMoveDone first, since a move that ends at once runs it before this returns.
void CBaseToggle::LinearMove(const Vector& destination, float speed) {
    entvars_s* vars = m_pevSelf;
    // Stored ahead of the early exits because LinearMoveDone reads its target from this field.
    m_vecFinalDest = destination;
    if (destination == vars->origin || !UsableSpeed(vars, "LinearMove", speed)) {
        LinearMoveDone();
        return;
    }

    const Vector delta = destination - vars->origin;
    const float travelTime = delta.Length() / speed;
    if (!(travelTime > 0)) {  // a step too small to take any time
        LinearMoveDone();
        return;
    }
    // Pushers think on their own clock.
    vars->nextthink = vars->ltime + travelTime;
    // Linear and angular moves share the think function and nextthink, so an entity can wait for
    // the end of only one of them at a time.
    SetThink(&CBaseToggle::LinearMoveDone);
    vars->velocity = delta / travelTime;
}

// Setting the origin outright removes the rounding and frame-time error left by moving at a
// velocity, so repeated trips don't drift.
void CBaseToggle::LinearMoveDone() {
    entvars_s* vars = m_pevSelf;
    UTIL_SetOrigin(vars, m_vecFinalDest);
    vars->velocity = Vector();
    vars->nextthink = -1;
    // Runs last, so that a callback which starts the next move keeps the velocity and think time
    // it sets.
    if (m_pfnCallWhenMoveDone) (this->*m_pfnCallWhenMoveDone)();
}

// The speed applies to the length of the whole angle difference, not to each axis: a turn of (30,
// 40, 0) at 25 has length 50, takes 2 seconds and gives avelocity (15, 20, 0). Differences are not
// wrapped, so going from 350 to 10 turns back through 340 degrees.
void CBaseToggle::AngularMove(const Vector& destinationAngles, float speed) {
    entvars_s* vars = m_pevSelf;
    m_vecFinalAngle = destinationAngles;
    if (destinationAngles == vars->angles || !UsableSpeed(vars, "AngularMove", speed)) {
        AngularMoveDone();
        return;
    }

    const Vector delta = destinationAngles - vars->angles;
    const float travelTime = delta.Length() / speed;
    if (!(travelTime > 0)) {
        AngularMoveDone();
        return;
    }
    vars->nextthink = vars->ltime + travelTime;
    SetThink(&CBaseToggle::AngularMoveDone);
    vars->avelocity = delta / travelTime;
}

void CBaseToggle::AngularMoveDone() {
    entvars_s* vars = m_pevSelf;
    vars->angles = m_vecFinalAngle;
    vars->avelocity = Vector();
    vars->nextthink = -1;
    if (m_pfnCallWhenMoveDone) (this->*m_pfnCallWhenMoveDone)();
}

// ---- Masters and axes -------------------------------------------------------------

bool CBaseToggle::IsLockedByMaster() {
    // With no master set, the activator is never consulted.
    if (FStringNull(m_sMaster)) return false;
    // The handle must already hold the current user when this is asked, as the master may answer
    // differently for each activator.
    return !UTIL_IsMasterTriggered(m_sMaster, m_hActivator);
}

// The z flag is tested first, so it wins when both are set. AxisDir and AxisDelta keep the same
// order and must stay in step with it.
float CBaseToggle::AxisValue(int spawnFlags, const Vector& angles) {
    if (spawnFlags & SF_ROTATE_Z) return angles.z;
    if (spawnFlags & SF_ROTATE_X) return angles.x;
    return angles.y;
}

void CBaseToggle::AxisDir(entvars_s* vars) {
    if (vars->spawnflags & SF_ROTATE_Z)
        vars->movedir = Vector(0, 0, 1);
    else if (vars->spawnflags & SF_ROTATE_X)
        vars->movedir = Vector(1, 0, 0);
    else
        vars->movedir = Vector(0, 1, 0);
}

// Signed and not wrapped: 10 against 350 on the chosen axis gives -340, not 20.
float CBaseToggle::AxisDelta(int spawnFlags, const Vector& angles1, const Vector& angles2) {
    if (spawnFlags & SF_ROTATE_Z) return angles1.z - angles2.z;
    if (spawnFlags & SF_ROTATE_X) return angles1.x - angles2.x;
    return angles1.y - angles2.y;
}
