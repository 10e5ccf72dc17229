// Bytes of effect messages computed from map keys: truncated and clamped
// into 0..255, never wrapped; NaN reads 0.
#pragma once

#include <cmath>

inline int EffectByte(double value) {
    if (!(value > 0)) return 0;
    if (value >= 255.0) return 255;
    return static_cast<int>(value);
}

// A real from a map key with NaN and the infinities read as 0.
inline float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }
