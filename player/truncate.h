// Float to int as the network records and the HUD take numbers: truncated
// toward zero, clamped to the int range, NaN and infinities read 0 (a
// conversion outside the range would be undefined).
#pragma once

#include <cmath>
#include <climits>

inline int TruncToInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// The low 8 bits of the truncated value: a byte field of a record.
inline unsigned char TruncToByte(double value) { return static_cast<unsigned char>(TruncToInt(value) & 0xFF); }
