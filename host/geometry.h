// Geometry the host's parts share: the axes of a turn, the finite test and
// the float-to-int conversion of module values.
#pragma once

#include <cmath>

#include "common/float_math.h"
#include "common/vector.h"

namespace host {

// The axes of a turn by pitch, yaw and roll (degrees), as the engine's
// AngleVectors answers them: forward, right and up in world space. T is the
// precision the sines are taken in: float for the engine operations and
// the pushers, double for collision and models.
template <class T>
struct Axes {
    T forward[3];
    T right[3];
    T up[3];
};

// Float angles through the routines that answer alike on every system.
inline float Sine(float x) { return MATH_SinF(x); }
inline double Sine(double x) { return std::sin(x); }
inline float Cosine(float x) { return MATH_CosF(x); }
inline double Cosine(double x) { return std::cos(x); }

template <class T>
Axes<T> AnglesToAxes(const Vector& angles) {
    constexpr T kDeg = static_cast<T>(3.14159265358979323846) / static_cast<T>(180);
    const T sp = Sine(angles.x * kDeg), cp = Cosine(angles.x * kDeg);
    const T sy = Sine(angles.y * kDeg), cy = Cosine(angles.y * kDeg);
    const T sr = Sine(angles.z * kDeg), cr = Cosine(angles.z * kDeg);
    return Axes<T>{{cp * cy, cp * sy, -sp},
                   {-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp},
                   {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp}};
}

// A float the module set, as an int: the nearest representable one, 0 for
// NaN (a damaged saved game can leave any value in an entity's variables).
inline int ToInt(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483520.f) return 2147483647;
    if (f <= -2147483648.f) return -2147483647 - 1;
    return static_cast<int>(f);
}

// Every coordinate is a number (no NaN, no infinity).
inline bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace host
