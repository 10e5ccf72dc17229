// The seeded generator and the test queue in front of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "host/random.h"

namespace {

// Checks the seeded generator by comparing drawn sequences, range ends and recorded calls. Draw
// takes numbers from the generator it is given and so moves it on, which is why two generators can
// be compared only after equal numbers of draws. Queued values are answered ahead of the generated
// ones, and using them must leave the generated sequence where it was.
std::vector<std::int32_t> Draw(host::Random& r, int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.Int(0, 1000000));
    return out;
}

TEST(Random, SameSeedSameSequence) {
    host::Random a(7), b(7), c(8);
    const auto first = Draw(a, 50);
    EXPECT_EQ(first, Draw(b, 50));
    EXPECT_NE(first, Draw(c, 50));
    // The generator is 50 draws into its sequence here, so a match shows that Seed resets the
    // position too.
    a.Seed(7);
    EXPECT_EQ(Draw(a, 50), first) << "reseeding starts the sequence again";
}

TEST(Random, IntsAreInclusiveAndCoverTheRange) {
    host::Random r(1);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t v = r.Int(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    // This range holds 2^32 values, more than a 32-bit span can count, so a width computed too
    // narrowly would show up here.
    const auto lo = std::numeric_limits<std::int32_t>::min();
    const auto hi = std::numeric_limits<std::int32_t>::max();
    std::set<bool> signs;
    for (int i = 0; i < 64; ++i) signs.insert(r.Int(lo, hi) < 0);
    EXPECT_EQ(signs.size(), 2u) << "the full range is reachable on both sides";
}

TEST(Random, FloatsStayBelowTheTop) {
    host::Random r(3);
    // The starting values lie outside the range being drawn, so the first draw replaces both.
    float lowest = 2.f, highest = 0.f;
    for (int i = 0; i < 5000; ++i) {
        const float v = r.Float(1.f, 2.f);
        ASSERT_GE(v, 1.f);
        ASSERT_LT(v, 2.f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 1.01f);
    EXPECT_GT(highest, 1.99f);
}

TEST(Random, EmptyAndReversedRangesAnswerLow) {
    host::Random r(1);
    EXPECT_EQ(r.Int(5, 5), 5);
    EXPECT_EQ(r.Int(7, 3), 7);
    EXPECT_EQ(r.Float(3.f, 3.f), 3.f);
    EXPECT_EQ(r.Float(5.f, -5.f), 5.f);
    r.Queue(2);
    EXPECT_EQ(r.Int(4, 1), 4) << "a queued value does not escape an empty range";
}

TEST(Random, QueuedValuesAnswerFirstClampedIntoTheRange) {
    struct IntCase {
        double queued;
        // Fractions are cut towards zero, so -2.9 gives -2 and not -3. Values outside go to the
        // nearer end, and NaN, which compares with nothing, gives the low end.
        std::int32_t low, high, answer;
    } const ints[] = {{2.9, 0, 10, 2}, {-2.9, -5, 5, -2}, {99, 0, 10, 10}, {-99, 0, 10, 0}, {NAN, 3, 9, 3}};
    for (const auto& c : ints) {
        host::Random r(1);
        r.Queue(c.queued);
        EXPECT_EQ(r.Int(c.low, c.high), c.answer) << c.queued;
    }
    struct FloatCase {
        double queued;
        // The top is excluded for floats, so a queued 1 in the range 0 to 1 becomes the largest
        // float below 1.
        float low, high, answer;
    } const floats[] = {{0.25, 0, 1, 0.25f}, {-1, 0, 1, 0.f}, {1, 0, 1, std::nextafter(1.f, 0.f)}, {7.5, -10, 10, 7.5f}};
    for (const auto& c : floats) {
        host::Random r(1);
        r.Queue(c.queued);
        EXPECT_EQ(r.Float(c.low, c.high), c.answer) << c.queued;
    }
}

TEST(Random, AnExhaustedQueueFallsBackToTheUntouchedSequence) {
    host::Random queued(5), plain(5);
    queued.Queue(1);
    queued.Queue(0.5);
    EXPECT_EQ(queued.Int(0, 9), 1);
    EXPECT_EQ(queued.Float(0, 1), 0.5f);
    // Equal draws show that the two queued answers used up nothing from the seed's sequence.
    EXPECT_EQ(Draw(queued, 20), Draw(plain, 20));
    queued.Queue(3);
    queued.ClearQueue();
    EXPECT_EQ(Draw(queued, 5), Draw(plain, 5));
}

TEST(Random, EveryCallIsRecorded) {
    host::Random r(1);
    r.Queue(4);
    r.Int(1, 6);
    const float f = r.Float(-1.f, 1.f);
    // Queued and generated answers are both recorded, in call order.
    ASSERT_EQ(r.Calls().size(), 2u);
    EXPECT_FALSE(r.Calls()[0].isFloat);
    EXPECT_EQ(r.Calls()[0].low, 1);
    EXPECT_EQ(r.Calls()[0].high, 6);
    EXPECT_EQ(r.Calls()[0].answer, 4);
    EXPECT_TRUE(r.Calls()[1].isFloat);
    EXPECT_EQ(r.Calls()[1].low, -1);
    EXPECT_EQ(r.Calls()[1].answer, f);
    r.ClearCalls();
    EXPECT_TRUE(r.Calls().empty());
}

}  // namespace
