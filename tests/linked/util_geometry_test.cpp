// Angles, small geometry and the text parsers of the utility layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/util.h"

namespace {

// Checks the utility layer's angle arithmetic, small vector helpers and text parsers, mostly
// through tables of inputs with their exact answers. The functions get what they need as arguments
// and answer by return value or through the caller's array, so the tests share nothing and can run
// in any order. The parser tests that fill an array first load it with a marker, -1 or 'x', so
// that an element left unwritten, or one written beyond the limit, shows up.
TEST(Angles, AngleMod) {
    struct Case {
        float in, out;
    } const cases[] = {
        {0, 0}, {359, 359}, {360, 0}, {725, 5}, {-90, 270}, {-1, 359},
        // Below 0 the formula adds trunc(a / 360) + 1 turns: exact
        // for -360 < a < 0, and -360 itself stays (the clients do the same).
        {-360, -360}, {-450, -450},
    };
    // 725 loses two turns and gives 5. For -90 the formula adds trunc(-0.25) + 1 = 1 turn and
    // gives 270; for -450 it adds trunc(-1.25) + 1 = 0 turns, so the value stays.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(UTIL_AngleMod(c.in), c.out) << c.in;
}

TEST(Angles, AngleDiffAndDistance) {
    struct Case {
        // Both take the short way from b to a: 350 - 10 = 340 becomes -20. In these rows they part
        // only at a half turn, where 180 - 0 gives -180 as a difference but 180 as a distance.
        float a, b, diff, distance;
    } const cases[] = {
        {10, 0, 10, 10},      {0, 10, -10, -10},   {350, 10, -20, -20}, {10, 350, 20, 20},
        {180, 0, -180, 180},  {0, 180, 180, -180}, {270, 0, -90, -90},  {-170, 20, 170, 170},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(UTIL_AngleDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(UTIL_AngleDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
    }
}

TEST(Angles, ApproachAndApproachAngle) {
    struct Case {
        // From 10 toward 350, plain numbers go up to 15, while angles go down through zero to 5. A
        // step larger than the gap ends on the target: 3 toward 5 by 10 gives 5. For angles the
        // result is also wrapped, so -90 comes out as 270.
        float target, value, speed, approach, approachAngle;
    } const cases[] = {
        {90, 0, 10, 10, 10},       {350, 10, 5, 15, 5},     {0, 90, 10, 80, 80},
        {5, 3, 10, 5, 5},          {10, 350, 5, 345, 355},   {90, 0, -10, -10, 10},  // a negative speed: |speed| for angles only
        {-90, 0, 1000, -90, 270},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(UTIL_Approach(c.target, c.value, c.speed), c.approach) << c.target << " " << c.value;
        EXPECT_FLOAT_EQ(UTIL_ApproachAngle(c.target, c.value, c.speed), c.approachAngle)
            << c.target << " " << c.value;
    }
}

TEST(Geometry, SplineDotAndClamp) {
    // The value is multiplied by the scale and then eased as 3t² - 2t³. Both 0.5 x 1 and 1 x 0.5
    // give t = 0.5, and 0.75 - 0.25 = 0.5.
    EXPECT_FLOAT_EQ(UTIL_SplineFraction(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(UTIL_SplineFraction(1.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(UTIL_SplineFraction(1.0f, 1.0f), 1.0f);

    EXPECT_FLOAT_EQ(UTIL_DotPoints(Vector(0, 0, 0), Vector(10, 0, 99), Vector(1, 0, 0)), 1.0f) << "height ignored";
    EXPECT_FLOAT_EQ(UTIL_DotPoints(Vector(0, 0, 0), Vector(0, 10, 0), Vector(1, 0, 0)), 0.0f);
    // With height dropped the direction has no length, so the answer is 0 and not the result of
    // dividing by zero.
    EXPECT_FLOAT_EQ(UTIL_DotPoints(Vector(5, 5, 0), Vector(5, 5, 40), Vector(1, 0, 0)), 0.0f) << "same x and y";

    // Inside the box no part sticks out, so there is nothing to normalise and straight up is
    // returned.
    EXPECT_EQ(UTIL_ClampVectorToBox(Vector(5, 5, 5), Vector(10, 10, 10)), Vector(0, 0, 1)) << "inside";
    EXPECT_EQ(UTIL_ClampVectorToBox(Vector(30, 0, 0), Vector(10, 10, 10)), Vector(1, 0, 0));
    // What sticks out of the box is (-3, 4, 0), of length 5, which makes the unit vector (-0.6,
    // 0.8, 0).
    const Vector v = UTIL_ClampVectorToBox(Vector(-13, 14, 0), Vector(10, 10, 10));
    EXPECT_FLOAT_EQ(v.x, -0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Parsing, StringToVector) {
    struct Case {
        const char* text;
        Vector out;
    } const cases[] = {
        {"5", {5, 0, 0}},           {"1 2", {1, 2, 0}},    {"1.5 -2 3e1", {1.5f, -2, 30}},
        {"", {0, 0, 0}},            {"7 8 9 10", {7, 8, 9}}, {"x 4", {0, 4, 0}},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that components absent from the text are written as 0, not left
        // alone. A word that is no number also reads as 0 but still uses up its place.
        float out[3] = {-1, -1, -1};
        UTIL_StringToVector(out, c.text);
        EXPECT_EQ(Vector(out), c.out) << c.text;
    }
    // Only the first 127 characters are read: a number beyond them is lost.
    const std::string longText = std::string(126, '1').replace(0, 1, "4") + " 9";
    float out[3] = {-1, -1, -1};
    UTIL_StringToVector(out, longText.c_str());
    EXPECT_EQ(out[1], 0.0f);
}

// Whole numbers are read without the general conversion: every text gives
// the float that conversion gives, bit for bit (the sign of a zero too).
TEST(Parsing, StringToFloatReadsAsTheGeneralConversion) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it tests the rounding.
    // The rest cover signs, leading zeros, long digit runs and text that must go to the general
    // conversion.
    for (const char* text : {"0", "-0", "+0", "7", "-480", "007", "123456789012345", "-999999999999999",
                             "1234567890123456", "16777217", "12abc", "12.5", "1e3", " 5", "-", "+", "", "5 6",
                             "-0 1", "0x10", "inf"}) {
        const float expected = static_cast<float>(std::strtod(text, nullptr));
        const float got = UTIL_StringToFloat(text);
        // Compares bytes because 0.0f == -0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << '"' << text << "\": " << got << " vs " << expected;
    }
}

TEST(Parsing, StringToIntArray) {
    int out[5] = {-1, -1, -1, -1, -1};
    UTIL_StringToIntArray(out, 5, "3 -4 99999999999");
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], -4);
    EXPECT_EQ(out[2], 2147483647) << "clamped, not wrapped";
    // Elements beyond the last number in the text are set to 0.
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0);
}

TEST(Parsing, StripTokenHonoursTheCapacity) {
    struct Case {
        const char* key;
        int capacity;
        const char* out;
    } const cases[] = {
        {"door#2", 32, "door"}, {"door", 32, "door"}, {"#1", 32, ""}, {"longname#1", 5, "long"}, {"ab", 1, ""},
    };
    for (const Case& c : cases) {
        // Larger than the biggest capacity, 32, so out[c.capacity] is always an element of the
        // array. The capacity includes the closing zero: 5 leaves room for "long", and 1 for the
        // empty string alone.
        char out[40];
        std::memset(out, 'x', sizeof(out));
        UTIL_StripToken(c.key, out, c.capacity);
        EXPECT_STREQ(out, c.out) << c.key;
        EXPECT_EQ(out[c.capacity], 'x') << "nothing written past the capacity";
    }
}

}  // namespace
