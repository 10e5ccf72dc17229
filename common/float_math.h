// Sines and cosines of floats with the same bits on every system. The C
// libraries' single-precision routines disagree in the last bit (glibc's and
// mingw-w64's sinf, cosf and sincosf on about one argument in a hundred), and
// a movement or a bot's steering that turns on such a bit goes another way.
// Computed in double precision and rounded once to float, the results agree
// (the double routines differ by far less than a float's last bit). Module
// and host use these for every float angle.
#pragma once

#include <cmath>

inline float MATH_SinF(float x) {
    const double wide = x;
    return static_cast<float>(std::sin(wide));
}

inline float MATH_CosF(float x) {
    const double wide = x;
    return static_cast<float>(std::cos(wide));
}
