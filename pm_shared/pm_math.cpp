#include "pm_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/float_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegToRad = static_cast<float>(kPi * 2.0 / 360.0);
constexpr double kAngleGrid = 65536.0;

struct SinCos {
    float sp, cp, sy, cy, sr, cr;
};

// The sine and cosine last computed for one of the three angles. The view
// vectors are asked for more than once a command, mostly with the same
// pitch and roll as before; the same angle, bit for bit, gives the same
// values, so they are not computed again.
struct SinCosMemo {
    bool valid;
    std::uint32_t bits;
    float s, c;
};
SinCosMemo g_pitch, g_yaw, g_roll;

void SinCosOf(float degrees, SinCosMemo& memo, float& s, float& c) {
    const float radians = degrees * kDegToRad;
    if (radians == 0.0f) {
        // sin(+-0) is +-0 and cos(+-0) is 1, exactly (IEEE 754 arithmetic).
        s = radians;
        c = 1.0f;
        return;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &degrees, sizeof bits);
    if (!memo.valid || memo.bits != bits) {
        memo.s = MATH_SinF(radians);
        memo.c = MATH_CosF(radians);
        memo.bits = bits;
        memo.valid = true;
    }
    s = memo.s;
    c = memo.c;
}

SinCos AngleSinCos(const float* angles) {
    SinCos s;
    SinCosOf(angles[1], g_yaw, s.sy, s.cy);
    SinCosOf(angles[0], g_pitch, s.sp, s.cp);
    SinCosOf(angles[2], g_roll, s.sr, s.cr);
    return s;
}

}  // namespace

extern "C" {

float anglemod(float angle) {
    // The grid step is taken on the truncated value's low 16 bits; fmod does
    // that without an integer conversion that huge or bad angles would overflow.
    double steps = std::trunc(static_cast<double>(angle) * (kAngleGrid / 360.0));
    if (!std::isfinite(steps)) return 0.0f;
    steps = std::fmod(steps, kAngleGrid);
    if (steps < 0.0) steps += kAngleGrid;
    return static_cast<float>((360.0 / kAngleGrid) * steps);
}

void AngleVectors(const float* angles, float* forward, float* right, float* up) {
    const SinCos s = AngleSinCos(angles);
    if (forward) {
        forward[0] = s.cp * s.cy;
        forward[1] = s.cp * s.sy;
        forward[2] = -s.sp;
    }
    if (right) {
        right[0] = -s.sr * s.sp * s.cy + s.cr * s.sy;
        right[1] = -s.sr * s.sp * s.sy - s.cr * s.cy;
        right[2] = -s.sr * s.cp;
    }
    if (up) {
        up[0] = s.cr * s.sp * s.cy + s.sr * s.sy;
        up[1] = s.cr * s.sp * s.sy - s.sr * s.cy;
        up[2] = s.cr * s.cp;
    }
}

void AngleVectorsTranspose(const float* angles, float* forward, float* right, float* up) {
    const SinCos s = AngleSinCos(angles);
    if (forward) {
        forward[0] = s.cp * s.cy;
        forward[1] = s.sr * s.sp * s.cy - s.cr * s.sy;
        forward[2] = s.cr * s.sp * s.cy + s.sr * s.sy;
    }
    if (right) {
        right[0] = s.cp * s.sy;
        right[1] = s.sr * s.sp * s.sy + s.cr * s.cy;
        right[2] = s.cr * s.sp * s.sy - s.sr * s.cy;
    }
    if (up) {
        up[0] = -s.sp;
        up[1] = s.sr * s.cp;
        up[2] = s.cr * s.cp;
    }
}

void AngleMatrix(const float* angles, float (*matrix)[4]) {
    float rows[3][3];
    AngleVectorsTranspose(angles, rows[0], rows[1], rows[2]);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) matrix[i][j] = rows[i][j];
        matrix[i][3] = 0.0f;
    }
}

void AngleIMatrix(const float* angles, float (*matrix)[4]) {
    float rows[3][3];
    AngleVectorsTranspose(angles, rows[0], rows[1], rows[2]);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) matrix[i][j] = rows[j][i];
        matrix[i][3] = 0.0f;
    }
}

void NormalizeAngles(float* angles) {
    for (int i = 0; i < 3; i++) {
        if (angles[i] > 180.0f)
            angles[i] -= 360.0f;
        else if (angles[i] < -180.0f)
            angles[i] += 360.0f;
    }
}

void InterpolateAngles(float* start, float* end, float* output, float fraction) {
    NormalizeAngles(start);
    NormalizeAngles(end);
    for (int i = 0; i < 3; i++) {
        float d = end[i] - start[i];
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        output[i] = start[i] + d * fraction;
    }
    NormalizeAngles(output);
}

void VectorTransform(const float* in, const float (*matrix)[4], float* out) {
    for (int i = 0; i < 3; i++) out[i] = _DotProduct(in, matrix[i]) + matrix[i][3];
}

int VectorCompare(const float* a, const float* b) {
    for (int i = 0; i < 3; i++)
        if (a[i] != b[i]) return 0;
    return 1;
}

void VectorMA(const float* start, float scale, const float* direction, float* out) {
    for (int i = 0; i < 3; i++) out[i] = start[i] + scale * direction[i];
}

float _DotProduct(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void _VectorSubtract(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

void _VectorAdd(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; i++) out[i] = a[i] + b[i];
}

void _VectorCopy(const float* in, float* out) {
    for (int i = 0; i < 3; i++) out[i] = in[i];
}

void CrossProduct(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Length(const float* v) { return std::sqrt(_DotProduct(v, v)); }

float Distance(const float* a, const float* b) {
    float d[3];
    _VectorSubtract(b, a, d);
    return Length(d);
}

float VectorNormalize(float* v) {
    const float length = Length(v);
    if (length != 0.0f) {
        const float inverse = 1.0f / length;
        for (int i = 0; i < 3; i++) v[i] *= inverse;
    }
    return length;
}

void VectorInverse(float* v) {
    for (int i = 0; i < 3; i++) v[i] = -v[i];
}

void VectorScale(const float* in, float scale, float* out) {
    for (int i = 0; i < 3; i++) out[i] = in[i] * scale;
}

float AngleBetweenVectors(const float* a, const float* b) {
    const float la = Length(a);
    const float lb = Length(b);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    // Rounding can carry the cosine of (anti)parallel vectors just past 1.
    double cosine = _DotProduct(a, b) / (la * lb);
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    return static_cast<float>(std::acos(cosine) * 180.0 / kPi);
}

int Q_log2(int value) {
    int answer = 0;
    if (value <= 0) return 0;  // a negative value would shift for ever
    while (value >>= 1) answer++;
    return answer;
}

void VectorMatrix(const float* forward, float* right, float* up) {
    if (forward[0] == 0.0f && forward[1] == 0.0f) {
        right[0] = 1.0f;
        right[1] = 0.0f;
        right[2] = 0.0f;
        up[0] = -forward[2];
        up[1] = 0.0f;
        up[2] = 0.0f;
        return;
    }
    const float z_axis[3] = {0.0f, 0.0f, 1.0f};
    CrossProduct(forward, z_axis, right);
    VectorNormalize(right);
    CrossProduct(right, forward, up);
    VectorNormalize(up);
}

void VectorAngles(const float* forward, float* angles) {
    float yaw, pitch;
    if (forward[1] == 0.0f && forward[0] == 0.0f) {
        yaw = 0.0f;
        pitch = forward[2] > 0.0f ? 90.0f : 270.0f;
    } else {
        yaw = static_cast<float>(std::atan2(forward[1], forward[0]) * 180.0 / kPi);
        if (yaw < 0.0f) yaw += 360.0f;
        const float flat = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1]);
        pitch = static_cast<float>(std::atan2(forward[2], flat) * 180.0 / kPi);
        if (pitch < 0.0f) pitch += 360.0f;
    }
    angles[0] = pitch;
    angles[1] = yaw;
    angles[2] = 0.0f;
}

}  // extern "C"
