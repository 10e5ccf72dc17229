// Three floats with the vector arithmetic both the module and the host use.
// Trivially copyable and exactly 12 bytes, so it sits directly inside the
// engine records.
#pragma once

#include <cmath>

// Holds three floats and gives them value-style arithmetic: the binary operators build a new
// vector, the compound ones change this one and return it. The same memory is also open as a float
// array, through indexing, Data and the pointer conversions, so a Vector can go straight to a
// routine that takes float*. That view needs the members to stay just x, y and z, in this order.
struct Vector {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector() = default;
    constexpr Vector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit Vector(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector operator-() const { return {-x, -y, -z}; }
    constexpr Vector operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr Vector operator/(float f) const { return {x / f, y / f, z / f}; }
    Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    constexpr bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector& o) const { return !(*this == o); }

    // i must be 0 to 2: it counts floats onward from x.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float* Data() { return &x; }
    const float* Data() const { return &x; }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float Length2D() const { return std::sqrt(x * x + y * y); }
    // A zero vector has no direction and would divide by zero, so it answers (0, 0, 1). Otherwise
    // (3, 4, 0), of length 5, gives (0.6, 0.8, 0).
    Vector Normalize() const {
        const float len = Length();
        if (len == 0.0f) return {0.0f, 0.0f, 1.0f};
        return {x / len, y / len, z / len};
    }
    constexpr bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

inline constexpr Vector operator*(float f, const Vector& v) { return v * f; }
inline constexpr float DotProduct(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector CrossProduct(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static_assert(sizeof(Vector) == 12, "Vector must stay three packed floats");
