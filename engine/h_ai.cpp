// Sight and throw helpers shared by the creatures of the module.
#include "h_ai.h"

#include <cmath>

#include "cbase.h"
#include "game.h"

namespace {

constexpr int kBoxTries = 5;
constexpr float kMaxTossRise = 500.0f;  // a lob never climbs higher than this
constexpr float kCeilingProbe = 500.0f;
constexpr float kCeilingClearance = 15.0f;
constexpr float kMinTossTime = 0.1f;

// The world's gravity scaled by the grenade's factor (a missing engine
// record is asked for again by name).
float ScaledGravity(float factor) { return EngineCvarValue(EngineCvar::sv_gravity) * factor; }

// Spread of a lob's aim: two random offsets summed, as a hand would wobble.
float AimJitter() { return RANDOM_FLOAT(-8, 8) + RANDOM_FLOAT(-16, 16); }

// Both halves of the arc must be clear: from the hand (the thrower's own
// body ignored, creatures in the way block) and from the target (creatures
// there are what the grenade is for).
bool ArcIsClear(entvars_s* thrower, const Vector& start, const Vector& target, const Vector& apex) {
    TraceResult tr;
    UTIL_TraceLine(start, apex, dont_ignore_monsters, ENT(thrower), &tr);
    if (tr.fraction != 1.0f) return false;
    UTIL_TraceLine(target, apex, ignore_monsters, ENT(thrower), &tr);
    return tr.fraction == 1.0f;
}

}  // namespace

bool FBoxVisible(entvars_s* looker, entvars_s* target, Vector& out, float inset) {
    // Across a water surface nothing is seen.
    if ((target->waterlevel == 3 && looker->waterlevel != 3) || (target->waterlevel == 0 && looker->waterlevel == 3))
        return false;

    const Vector eyes = looker->origin + looker->view_ofs;
    for (int i = 0; i < kBoxTries; i++) {
        Vector point = target->origin;
        point.x += RANDOM_FLOAT(target->mins.x + inset, target->maxs.x - inset);
        point.y += RANDOM_FLOAT(target->mins.y + inset, target->maxs.y - inset);
        point.z += RANDOM_FLOAT(target->mins.z + inset, target->maxs.z - inset);

        TraceResult tr;
        UTIL_TraceLine(eyes, point, ignore_monsters, true, ENT(looker), &tr);
        if (tr.fraction == 1.0f) {
            out = point;
            return true;
        }
    }
    return false;
}

Vector VecCheckToss(entvars_s* thrower, const Vector& start, Vector target, float gravityFactor) {
    const float gravity = ScaledGravity(gravityFactor);
    // The flight times below divide by gravity; without it nothing falls
    // back down, so there is no lob.
    if (!(gravity > 0) || !std::isfinite(gravity)) return Vector();
    if (target.z - start.z > kMaxTossRise) return Vector();

    UTIL_MakeVectors(thrower->angles);
    target = target + gpGlobals->right * AimJitter();
    target = target + gpGlobals->forward * AimJitter();

    // The arc's apex sits just under whatever ceiling is above the midpoint.
    Vector midpoint = start + (target - start) * 0.5f;
    TraceResult tr;
    UTIL_TraceLine(midpoint, midpoint + Vector(0, 0, kCeilingProbe), ignore_monsters, ENT(thrower), &tr);
    midpoint = tr.end_pos;
    midpoint.z -= kCeilingClearance;
    if (midpoint.z < start.z || midpoint.z < target.z) return Vector();

    const float rise = std::sqrt((midpoint.z - start.z) / (0.5f * gravity));
    const float fall = std::sqrt((midpoint.z - target.z) / (0.5f * gravity));
    if (rise < kMinTossTime) return Vector();

    Vector velocity = (target - start) / (rise + fall);
    velocity.z = gravity * rise;

    Vector apex = start + velocity * rise;
    apex.z = midpoint.z;
    if (!ArcIsClear(thrower, start, target, apex)) return Vector();
    return velocity;
}

Vector VecCheckThrow(entvars_s* thrower, const Vector& start, Vector target, float speed, float gravityFactor) {
    const float gravity = ScaledGravity(gravityFactor);
    // The flight time divides by the speed and the velocity by the time: a
    // throw without speed, or at the hand's own position, has no answer.
    if (!(speed > 0) || !std::isfinite(speed) || !std::isfinite(gravity)) return Vector();
    const Vector delta = target - start;
    const float time = delta.Length() / speed;
    if (!(time > 0)) return Vector();

    Vector velocity = delta / time;
    velocity.z += gravity * time * 0.5f;

    Vector apex = start + delta * 0.5f;
    const float half = time / 2.0f;
    apex.z += 0.5f * gravity * half * half;
    if (!ArcIsClear(thrower, start, target, apex)) return Vector();
    return velocity;
}
