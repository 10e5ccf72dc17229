// The limits an extension gives.
#include <gtest/gtest.h>

#include "rules/map_vote.h"

namespace {

TEST(MapVoteLimitsTest, AnExtensionAddsThirtyMinutesAndTwentyFiveFragsWithinTheBounds) {
    struct Case {
        float limit, most, time, frags;
    };
    const Case cases[] = {
        {0, 100, 30, 25},     // unlimited becomes limited
        {10, 120, 40, 35},    // both below their bounds
        {100, 120, 120, 120},  // both held
        {12.7f, 100, 42.7f, 37},  // the frag limit is a whole number
        {-5, 10, 10, 10},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ExtendedTimeLimit(c.limit, c.most), c.time) << c.limit;
        EXPECT_FLOAT_EQ(ExtendedFragLimit(c.limit, c.most), c.frags) << c.limit;
    }
}

}  // namespace
