// Walking, friction, air control, steps and slopes.
#include <cmath>

#include "pm_test.h"

namespace pmtest {
namespace {

using GroundTest = MovementTest;

TEST_F(GroundTest, AcceleratesFromRestToMaxSpeed) {
    StandOnFloor();
    Input(320);
    world.Move();
    EXPECT_FLOAT_EQ(r().velocity.x, 32.0f);  // 10 x 0.01 s x 320
    world.Move();
    EXPECT_FLOAT_EQ(r().velocity.x, 60.0f);  // friction takes 100 x 4 x 0.01 first
    world.MoveFor(100);
    EXPECT_NEAR(HorizontalSpeed(), 320.0f, 0.01f);
    EXPECT_EQ(r().ground_entity, 0);
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);
}

TEST_F(GroundTest, FrictionSlowsByStopSpeedAndEdge) {
    struct Case {
        float x;      // where the player stands; the floor ends at x = 0 in the edge cases
        bool edge;
        float speed;
        float expected;
    };
    const Case cases[] = {
        {-100, false, 200, 192},  // speed x friction x time
        {-100, false, 50, 46},    // below stop speed: stop speed counts
        {-100, false, 3, 0},      // never reverses
        {5, true, 200, 184},      // nothing within 34 units below a point 16 ahead: edge friction x 2
        {-40, true, 200, 192},    // the probe still finds the floor
    };
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {c.edge ? 0.0f : 4096.0f, 4096, 0});
        pmove_s& rec = w.Record();
        rec.origin = {c.x, 0, 36};
        rec.velocity = {c.speed, 0, 0};
        w.Move();
        EXPECT_NEAR(rec.velocity.x, c.expected, 1e-3f) << "at x " << c.x << " speed " << c.speed;
    }
}

TEST_F(GroundTest, AirControlIsCappedAtThirty) {
    const float starts[] = {0, 29, 30, 100};
    const float expected[] = {30, 30, 30, 100};
    for (int i = 0; i < 4; i++) {
        World w;
        pmove_s& rec = w.Record();
        rec.origin = {0, 0, 1000};
        rec.velocity = {starts[i], 0, 0};
        w.input.forward_speed = 320;
        w.Move();
        EXPECT_EQ(rec.ground_entity, -1);
        EXPECT_FLOAT_EQ(rec.velocity.x, expected[i]) << "from " << starts[i];
    }
}

TEST_F(GroundTest, ClimbsStepsUpToStepSize) {
    for (float height : {18.0f, 19.0f}) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        w.AddBox({40, -4096, 0}, {400, 4096, height});
        pmove_s& rec = w.Record();
        rec.origin = {0, 0, 36};
        w.input.forward_speed = 320;
        w.MoveFor(50);
        if (height == 18.0f) {
            EXPECT_GT(rec.origin.x, 100.0f);
            EXPECT_NEAR(rec.origin.z, 54.0f, 0.05f);
        } else {
            EXPECT_NEAR(rec.origin.x, 24.0f, 0.05f);
            EXPECT_NEAR(rec.origin.z, 36.0f, 0.05f);
        }
    }
}

// A wedge rising along +x from x = 0; the player is put just above it at x = 200.
void PutOnSlope(World& w, float degrees) {
    const float rise = std::tan(degrees * 3.14159265f / 180.0f);
    w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    w.AddSlope({0, -400, 0}, {400, 400, 400 * rise}, degrees);
    w.Record().origin = {200, 0, 216 * rise + 36.5f};
}

TEST_F(GroundTest, StandsOnFortyFiveDegreeSlope) {
    PutOnSlope(world, 45);
    world.Move();
    ASSERT_EQ(r().ground_entity, 0);
    const Vector start = r().origin;
    world.MoveFor(100);
    EXPECT_EQ(r().ground_entity, 0);
    EXPECT_NEAR(r().origin.x, start.x, 0.01f);
    EXPECT_NEAR(r().origin.z, start.z, 0.01f);
}

TEST_F(GroundTest, SlidesDownSixtyDegreeSlope) {
    PutOnSlope(world, 60);
    for (int i = 0; i < 30; i++) {
        world.Move();
        EXPECT_EQ(r().ground_entity, -1) << "command " << i;  // normal z 0.5 cannot be stood on
    }
    EXPECT_LT(r().origin.x, 190.0f);
    EXPECT_LT(r().velocity.x, 0.0f);
}

TEST_F(GroundTest, GroundWithinTwoUnitsPullsThePlayerDown) {
    StandOnFloor();
    r().origin.z = 37.9f;
    r().ground_entity = -1;
    world.Move();
    EXPECT_EQ(r().ground_entity, 0);
    EXPECT_TRUE(r().flags & FL_ONGROUND);
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);
}

TEST_F(GroundTest, RisingFasterThan180LeavesTheGround) {
    for (float rise : {179.0f, 181.0f}) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        pmove_s& rec = w.Record();
        rec.origin = {0, 0, 36};
        rec.velocity = {200, 0, rise};
        w.Move();
        // Friction only for a player on the ground.
        EXPECT_FLOAT_EQ(rec.velocity.x, rise > 180 ? 200.0f : 192.0f) << "rising at " << rise;
    }
}

TEST_F(GroundTest, UseButtonSlowsBeforeFriction) {
    StandOnFloor();
    r().velocity = {200, 0, 0};
    Input(0, 0, IN_USE);
    world.Move();
    EXPECT_FLOAT_EQ(r().velocity.x, 56.0f);  // 200 x 0.3, then the stop-speed drop of 4
}

TEST_F(GroundTest, CornerStopsAWalkingPlayer) {
    StandOnFloor();
    world.AddBox({40, -4096, 0}, {100, 4096, 200});
    world.AddBox({-4096, 40, 0}, {4096, 100, 200});
    Input(320);
    world.input.view_angles = {0, 45, 0};
    world.MoveFor(100);
    EXPECT_NEAR(r().origin.x, 24.0f, 0.05f);
    EXPECT_NEAR(r().origin.y, 24.0f, 0.05f);
    EXPECT_LT(HorizontalSpeed(), 1.0f);
}

TEST_F(GroundTest, FlyingIntoACornerSlidesAlongTheCrease) {
    world.AddBox({20, -512, -512}, {512, 512, 512});
    world.AddBox({-512, 20, -512}, {512, 512, 512});
    pmove = &r();
    r().movetype = MOVETYPE_FLY;
    r().frame_time = 0.1f;
    r().velocity = {100, 100, 100};
    PM_FlyMove();
    EXPECT_EQ(r().velocity, Vector(0, 0, 100));
    EXPECT_NEAR(r().origin.x, 4.0f, 0.05f);
    EXPECT_NEAR(r().origin.y, 4.0f, 0.05f);
    EXPECT_NEAR(r().origin.z, 10.0f, 0.05f);

    world.AddBox({-512, -512, 36}, {512, 512, 512});  // a ceiling touching the head: stopped dead
    r().origin = {0, 0, 0};
    r().velocity = {100, 100, 100};
    PM_FlyMove();
    EXPECT_EQ(r().velocity, Vector());
}

}  // namespace
}  // namespace pmtest
