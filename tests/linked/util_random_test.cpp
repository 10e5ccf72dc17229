// The shared random numbers: bit for bit what the clients compute. The
// pinned values were derived from the clients' table and steps by a
// separate implementation, not taken from this code's output; a second,
// independent implementation below checks a wider range of seeds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/util.h"

namespace {

// The same steps, written again in 64-bit arithmetic (mod 2^32 by
// hand) over the table: the check for every seed below.
struct Reference {
    std::uint64_t state = 0;
    void Srand(std::uint64_t seed) { state = seed_table[seed % 256]; }
    std::uint64_t Random() {
        state = (state * 69069u) % 0x100000000ull;
        state = (state + seed_table[state % 256] + 1u) % 0x100000000ull;
        return state % 0x10000000ull;
    }
};

TEST(SharedRandom, WorkedExample) {
    U_Srand(0);
    EXPECT_EQ(glSeed, 0x7139u);
    EXPECT_EQ(U_Random(), 0x0753F66Eu);
    EXPECT_EQ(glSeed, 0x7753F66Eu);
    // The next three draws of the same sequence.
    EXPECT_EQ(U_Random(), 0x082E4966u);
    EXPECT_EQ(U_Random(), 0x0031707Eu);
    EXPECT_EQ(U_Random(), 0x0ACB8814u);
}

TEST(SharedRandom, TableMatchesTheClientsTable) {
    // Sum and exclusive-or of the clients' 256 values; every entry is below 0x8000.
    std::uint32_t sum = 0, bits = 0;
    for (unsigned value : seed_table) {
        EXPECT_LT(value, 0x8000u);
        sum += value;
        bits ^= value;
    }
    EXPECT_EQ(sum, 0x4029B5u);
    EXPECT_EQ(bits, 0x3CDu);
    EXPECT_EQ(seed_table[165], 0x66C8u);
    EXPECT_EQ(seed_table[255], 0x4D87u);
}

TEST(SharedRandom, AgreesWithAnIndependentImplementation) {
    Reference ref;
    for (unsigned seed = 0; seed < 600; seed += 7) {
        U_Srand(seed);
        ref.Srand(seed);
        for (int draw = 0; draw < 5; draw++) ASSERT_EQ(U_Random(), ref.Random()) << "seed " << seed;
    }
}

TEST(SharedRandom, LongValues) {
    struct Case {
        unsigned seed;
        int low, high, expected;
    } const cases[] = {
        {0, 0, 10, 9},
        {1, 0, 10, 9},
        {12345, -5, 5, -3},
        {7, 1, 6, 3},
        {100, 0, 255, 231},
        {0xDEADBEEFu, -100, 100, 25},
        // The whole int span (a range of 0): low + the draw itself.
        {9, INT_MIN, INT_MAX, -1976541075},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTIL_SharedRandomLong(c.seed, c.low, c.high), c.expected)
            << c.seed << " " << c.low << ".." << c.high;
}

TEST(SharedRandom, LongEdgeCases) {
    for (unsigned seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
        EXPECT_EQ(UTIL_SharedRandomLong(seed, 5, 5), 5);
        EXPECT_EQ(glSeed, seed_table[(seed + 10) & 0xFF]) << "seeded, but nothing drawn";
        const int v = UTIL_SharedRandomLong(seed, -3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }
    // Only the arguments matter: the same call answers the same after other draws.
    const int first = UTIL_SharedRandomLong(4242, 0, 1000);
    U_Random();
    EXPECT_EQ(UTIL_SharedRandomLong(4242, 0, 1000), first);
}

TEST(SharedRandom, FloatValues) {
    struct Case {
        unsigned seed;
        float low, high, expected;
    } const cases[] = {
        {0, 10.0f, 15.0f, 12.197113037109375f},
        {1, 0.0f, 100.0f, 7.90557861328125f},
        {42, -1.0f, 1.0f, 0.9202880859375f},
        {77, 0.0f, 2.0f, 1.276123046875f},
        {1000, -0.5f, 0.5f, 0.314300537109375f},
        // A negative span wraps to a huge unsigned one, as the clients' arithmetic does.
        {8, 20.0f, 15.0f, 817233920.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTIL_SharedRandomFloat(c.seed, c.low, c.high), c.expected)
            << c.seed << " " << c.low << ".." << c.high;
}

TEST(SharedRandom, FloatSpreadsOnlyWholeSpans) {
    for (unsigned seed = 0; seed < 200; seed++) {
        EXPECT_EQ(UTIL_SharedRandomFloat(seed, 0.3f, 0.8f), 0.3f);
        const float v = UTIL_SharedRandomFloat(seed, 10.0f, 15.0f);
        EXPECT_GE(v, 10.0f);
        EXPECT_LT(v, 15.0f);
    }
    EXPECT_EQ(UTIL_SharedRandomFloat(3, 2.0f, 2.0f), 2.0f);
    EXPECT_EQ(UTIL_WeaponTimeBase(), 0.0f);
}

}  // namespace
