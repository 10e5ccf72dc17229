// The vector and angle library and the debug markers.
#include <cmath>

#include "pm_shared/pm_debug.h"
#include "pm_shared/pm_math.h"
#include "pm_test.h"

namespace pmtest {
namespace {

// The tolerance applies to each component, not to the distance between the vectors.
void ExpectVectorNear(const float* actual, const Vector& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(MovementMath, AngleModOnTheGrid) {
    EXPECT_FLOAT_EQ(anglemod(-90.0f), 270.0f);
    EXPECT_NEAR(anglemod(720.5f), 0.5f, 360.0f / 65536.0f);
    EXPECT_FLOAT_EQ(anglemod(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(anglemod(360.0f), 0.0f);
    const float huge = anglemod(1e30f);  // defined, on the grid
    EXPECT_GE(huge, 0.0f);
    EXPECT_LT(huge, 360.0f);
    EXPECT_EQ(anglemod(std::nanf("")), 0.0f);
}

// Angles are pitch, yaw and roll in degrees. Positive pitch looks down, so pitch 90 turns forward
// to -z, and at zero angles right is -y. An output that is not wanted may be null.
TEST(MovementMath, AngleVectorsOfKnownAngles) {
    struct Case {
        Vector angles, forward, right, up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{90, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Vector forward, right, up;
        AngleVectors(c.angles, forward, right, up);
        ExpectVectorNear(forward, c.forward);
        ExpectVectorNear(right, c.right);
        ExpectVectorNear(up, c.up);
    }
    Vector forward;
    AngleVectors(Vector(0, 180, 0), forward, nullptr, nullptr);
    ExpectVectorNear(forward, {-1, 0, 0});
}

TEST(MovementMath, MatricesRotateAndInvert) {
    // Three different angles that are not multiples of 90 keep the sine and cosine terms from
    // vanishing, so a swapped sign or order shows up.
    const Vector angles(20, 130, -35);
    float m[3][4], inverse[3][4];
    AngleMatrix(angles, m);
    AngleIMatrix(angles, inverse);
    Vector forward, right, up;
    AngleVectors(angles, forward, right, up);
    const Vector along_x(1, 0, 0);
    Vector out;
    VectorTransform(along_x, m, out);
    ExpectVectorNear(out, forward);  // the first column is forward
    Vector back;
    VectorTransform(out, inverse, back);
    ExpectVectorNear(back, along_x);
    for (int i = 0; i < 3; i++) EXPECT_EQ(m[i][3], 0.0f);

    // The transposed form yields rows: t0 is compared with row 0 of the matrix, whereas forward
    // was its column 0.
    Vector t0, t1, t2;
    AngleVectorsTranspose(angles, t0, t1, t2);
    for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(t0[j], m[0][j]);
}

// From 170 to -170 the short way is +20, so halfway is 180 and not 0. For z, half of -160 added to
// 170 gives 90.
TEST(MovementMath, NormaliseAndInterpolateTheShortWay) {
    Vector start(170, 0, -190), end(-170, 0, 10);
    Vector out;
    InterpolateAngles(start, end, out, 0.5f);
    EXPECT_FLOAT_EQ(out.x, 180.0f);
    EXPECT_FLOAT_EQ(start.z, 170.0f) << "the inputs are normalised in place";
    EXPECT_FLOAT_EQ(out.z, 90.0f);  // -190 reads as 170; to 10 the short way is -160

    // The normalised range includes 180 but not -180: 190 becomes -170, -200 becomes 160, and 180
    // stays as it is.
    Vector angles(190, -200, 180);
    NormalizeAngles(angles);
    EXPECT_EQ(angles, Vector(-170, 160, 180));
}

TEST(MovementMath, VectorHelpers) {
    // A zero vector has no direction: it must come back unchanged with length 0, without a
    // division by that length.
    Vector zero;
    EXPECT_EQ(VectorNormalize(zero), 0.0f);
    EXPECT_EQ(zero, Vector());
    Vector v(3, 0, 4);
    EXPECT_FLOAT_EQ(VectorNormalize(v), 5.0f);
    ExpectVectorNear(v, {0.6f, 0, 0.8f});
    EXPECT_FLOAT_EQ(Distance(Vector(1, 1, 1), Vector(4, 5, 1)), 5.0f);
    Vector ma(1, 2, 3);
    // Input and output are the same vector here, so the function must allow that: (1, 2, 3) + 2 x
    // (1, 0, -1) = (3, 2, 1).
    VectorMA(ma, 2.0f, Vector(1, 0, -1), ma);
    EXPECT_EQ(ma, Vector(3, 2, 1));
    Vector cross;
    CrossProduct(Vector(1, 0, 0), Vector(0, 1, 0), cross);
    EXPECT_EQ(cross, Vector(0, 0, 1));
    EXPECT_EQ(VectorCompare(Vector(1, 2, 3), Vector(1, 2, 3)), 1);
    EXPECT_EQ(VectorCompare(Vector(1, 2, 3), Vector(1, 2, 4)), 0);
    EXPECT_NEAR(AngleBetweenVectors(Vector(1, 0, 0), Vector(0, 2, 0)), 90.0f, 1e-4f);
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN. Near 1
    // acos also magnifies small errors, hence the wide tolerance.
    EXPECT_NEAR(AngleBetweenVectors(Vector(1, 1, 1), Vector(2, 2, 2)), 0.0f, 0.05f)
        << "parallel vectors never give a bad number";
    EXPECT_NEAR(AngleBetweenVectors(Vector(1, 1, 1), Vector(-2, -2, -2)), 180.0f, 0.05f);
    EXPECT_NEAR(AngleBetweenVectors(Vector(0.1f, 0.7f, 0.3f), Vector(0.1f, 0.7f, 0.3f)), 0.0f, 0.05f);
    EXPECT_EQ(AngleBetweenVectors(Vector(), Vector(1, 0, 0)), 0.0f);
}

// The result is rounded down, so 1023 gives 9 and 1024 gives 10. Zero and negative values have no
// logarithm and give 0.
TEST(MovementMath, Log2) {
    const int values[] = {0, 1, 2, 3, 8, 1023, 1024, -8};
    const int expected[] = {0, 0, 1, 1, 3, 9, 10, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(Q_log2(values[i]), expected[i]) << values[i];
}

TEST(MovementMath, AnglesFromAndToDirections) {
    struct Case {
        Vector forward, angles;
    };
    // Pitch has the opposite sign to AngleVectors: straight up is 90 here, while pitch 90 there
    // looks straight down. Negate it before passing these angles on. Results lie in 0 to 360, so a
    // slope of -45 reads as 315.
    const Case cases[] = {
        {{0, 0, -1}, {270, 0, 0}}, {{0, 0, 1}, {90, 0, 0}}, {{0, -1, 0}, {0, 270, 0}},
        {{1, 0, 1}, {45, 0, 0}},   {{1, 0, -1}, {315, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector angles;
        VectorAngles(c.forward, angles);
        ExpectVectorNear(angles, c.angles, 1e-4f);
    }
    Vector right, up;
    // A vertical direction leaves the horizontal axes undetermined, so fixed ones are returned and
    // can be compared exactly.
    VectorMatrix(Vector(0, 0, 1), right, up);
    EXPECT_EQ(right, Vector(1, 0, 0));
    EXPECT_EQ(up, Vector(-1, 0, 0));
    VectorMatrix(Vector(1, 0, 0), right, up);
    ExpectVectorNear(right, {0, -1, 0});
    ExpectVectorNear(up, {0, 0, 1});
}

using DebugMarkerTest = MovementTest;

TEST_F(DebugMarkerTest, ParticleLineEveryTwoUnits) {
    // The debug functions take no record argument, so the global pmove has to point at this world
    // first.
    pmove = &r();
    PM_ParticleLine(Vector(0, 0, 0), Vector(5, 0, 0), 7, 1.5f, 3);
    // Marks fall at 0, 2 and 4; the next would be at 6, past the end at 5.
    ASSERT_EQ(world.particles.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(world.particles[i].point, Vector(2.0f * i, 0, 0));
        EXPECT_EQ(world.particles[i].colour, 7);
        EXPECT_FLOAT_EQ(world.particles[i].duration, 1.5f);
        EXPECT_EQ(world.particles[i].z_position, 0);
        EXPECT_EQ(world.particles[i].z_velocity, 3);
    }
}

TEST_F(DebugMarkerTest, BoxOutlinesSixFaces) {
    pmove = &r();
    PM_DrawBBox(Vector(0, 0, 0), Vector(4, 4, 4), Vector(10, 0, 0), 5, 1.0f);
    // Six faces of four 4-unit edges, three particles per edge.
    ASSERT_EQ(world.particles.size(), 6u * 4u * 3u);
    for (const Particle& p : world.particles) {
        EXPECT_GE(p.point.x, 10.0f);
        EXPECT_LE(p.point.x, 14.0f);
    }
    world.particles.clear();
    PM_DrawPhysEntBBox(0, 5, 1.0f);  // the world is never outlined
    // The count itself is one past the last valid index and must draw nothing either.
    PM_DrawPhysEntBBox(r().phys_entity_count, 5, 1.0f);
    EXPECT_TRUE(world.particles.empty());
}

TEST_F(DebugMarkerTest, ViewEntityOutlinesWhatThePlayerLooksAt) {
    const int box = world.AddEntity(false);
    r().phys_entities[box].origin = {100, 0, 0};
    r().phys_entities[box].mins = {-4, -4, -4};
    r().phys_entities[box].maxs = {4, 4, 4};
    // Box corners are in world coordinates, so 96 to 104 matches the entity's origin 100 with its
    // bounds of 4 either way.
    world.AddBox({96, -4, -4}, {104, 4, 4}, "", box);
    pmove = &r();
    r().hull = 2;
    PM_ViewEntity();
    ASSERT_FALSE(world.particles.empty());
    EXPECT_EQ(world.particles[0].colour, 111);
    EXPECT_FLOAT_EQ(world.particles[0].duration, 0.3f);
    PM_ShowClipBox();
}

}  // namespace
}  // namespace pmtest
