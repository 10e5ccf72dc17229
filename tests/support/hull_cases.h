// The module's three player hulls (movement numbering) and two numbers it
// must refuse, written down once for the tests that ask GetHullBounds.
#pragma once

#include "common/vector.h"

namespace host_test {

struct HullBoundsCase {
    int hull;
    int answer;  // 1 filled, 0 refused (the untouched 7s stay)
    Vector mins, maxs;
};

inline constexpr HullBoundsCase kHullBoundsCases[] = {
    {0, 1, {-16, -16, -36}, {16, 16, 36}},
    {1, 1, {-16, -16, -18}, {16, 16, 18}},
    {2, 1, {0, 0, 0}, {0, 0, 0}},
    {3, 0, {7, 7, 7}, {7, 7, 7}},
    {-1, 0, {7, 7, 7}, {7, 7, 7}},
};

}  // namespace host_test
