// Angles and the small geometric helpers of the utility set.
#include <cmath>

#include "util.h"

// Compares, steps and wraps angles in degrees, and answers small vector questions about direction
// and bounds. Most functions stand alone; UTIL_ApproachAngle alone wraps its inputs through
// UTIL_AngleMod first, turning -90 into 270 and 450 into 90.
float UTIL_AngleMod(float a) {
    // Written so that an exact negative multiple of 360 is left alone: the
    // clients run the same arithmetic.
    if (a < 0.0f) return a + 360.0f * (std::trunc(a / 360.0f) + 1.0f);
    if (a >= 360.0f) return a - 360.0f * std::trunc(a / 360.0f);
    return a;
}

// Exactly half a turn flips sign: a difference of 180 returns -180, and -180 returns 180.
// UTIL_AngleDistance leaves both as they are.
float UTIL_AngleDiff(float a, float b) {
    const float d = a - b;
    if (a > b) {
        if (d >= 180.0f) return d - 360.0f;
    } else if (d <= -180.0f) {
        return d + 360.0f;
    }
    return d;
}

float UTIL_AngleDistance(float next, float current) {
    const float d = next - current;
    if (d < -180.0f) return d + 360.0f;
    if (d > 180.0f) return d - 360.0f;
    return d;
}

float UTIL_Approach(float target, float value, float speed) {
    const float d = target - value;
    if (d > speed) return value + speed;
    if (d < -speed) return value - speed;
    return target;
}

float UTIL_ApproachAngle(float target, float value, float speed) {
    target = UTIL_AngleMod(target);
    value = UTIL_AngleMod(value);
    float d = target - value;
    // Takes the shorter way round: from 350 to 10 the raw -340 becomes 20, so a speed of 5 gives
    // 355.
    if (d < -180.0f) d += 360.0f;
    else if (d > 180.0f) d -= 360.0f;
    speed = std::fabs(speed);
    if (d > speed) return value + speed;
    if (d < -speed) return value - speed;
    return target;
}

float UTIL_SplineFraction(float value, float scale) {
    const float v = value * scale;
    return 3.0f * v * v - 2.0f * v * v * v;
}

float UTIL_DotPoints(const Vector& source, const Vector& check, const Vector& direction) {
    const float dx = check.x - source.x;
    const float dy = check.y - source.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Points that differ only in height have no horizontal direction, and dividing would give NaN.
    if (length == 0.0f) return 0.0f;
    return (dx / length) * direction.x + (dy / length) * direction.y;
}

// Returns the unit direction of the overshoot past the box, not a clamped point.
Vector UTIL_ClampVectorToBox(const Vector& input, const Vector& extent) {
    Vector outside;
    for (int axis = 0; axis < 3; axis++) {
        if (input[axis] > extent[axis]) outside[axis] = input[axis] - extent[axis];
        else if (input[axis] < -extent[axis]) outside[axis] = input[axis] + extent[axis];
    }
    return outside.Normalize();  // the zero vector normalises to (0, 0, 1)
}
