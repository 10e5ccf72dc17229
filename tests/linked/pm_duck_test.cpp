// The timed duck, its eye-height curve, and standing up only where there is room.
#include "pm_test.h"

namespace pmtest {
namespace {

using DuckTest = MovementTest;

TEST_F(DuckTest, DuckOnTheGroundTakesFourHundredMilliseconds) {
    StandOnFloor();
    Input(0, 0, IN_DUCK);
    world.Move();
    EXPECT_EQ(r().ducking, 1);
    EXPECT_FLOAT_EQ(r().duck_time, 1000.0f);
    EXPECT_FLOAT_EQ(r().view_ofs.z, 28.0f);

    world.MoveFor(20);  // 200 ms into the curve: t = 0.2, halfway along the spline
    EXPECT_NEAR(r().view_ofs.z, 11.0f, 1e-3f);
    EXPECT_EQ(r().hull, 0);

    world.MoveFor(19);
    EXPECT_FALSE(r().flags & FL_DUCKING);
    world.Move();  // the 400th millisecond
    EXPECT_TRUE(r().flags & FL_DUCKING);
    EXPECT_EQ(r().hull, 1);
    EXPECT_EQ(r().ducking, 0);
    EXPECT_FLOAT_EQ(r().view_ofs.z, 12.0f);
    EXPECT_NEAR(r().origin.z, 18.0f, 0.05f);  // feet stay on the floor
    EXPECT_EQ(r().ground_entity, 0);
}

TEST_F(DuckTest, DuckInTheAirCompletesAtOnce) {
    r().origin = {0, 0, 500};
    Input(0, 0, IN_DUCK);
    world.Move();
    EXPECT_TRUE(r().flags & FL_DUCKING);
    EXPECT_EQ(r().hull, 1);
    EXPECT_NEAR(r().origin.z, 500.0f, 0.1f);
}

TEST_F(DuckTest, DuckedPlayerMovesAtAThirdOfTheSpeed) {
    StandOnFloor();
    Input(300, 0, IN_DUCK);
    world.MoveFor(41);
    ASSERT_TRUE(r().flags & FL_DUCKING);
    world.MoveFor(200);
    EXPECT_NEAR(HorizontalSpeed(), 300.0f * 0.333f, 0.01f);
}

TEST_F(DuckTest, StandsUpWhenReleasedAndThereIsRoom) {
    StandOnFloor();
    Input(0, 0, IN_DUCK);
    world.MoveFor(41);
    ASSERT_TRUE(r().flags & FL_DUCKING);
    Input(0);
    world.Move();
    EXPECT_FALSE(r().flags & FL_DUCKING);
    EXPECT_EQ(r().hull, 0);
    EXPECT_FLOAT_EQ(r().view_ofs.z, 28.0f);
    EXPECT_FLOAT_EQ(r().duck_time, 0.0f);
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);
}

TEST_F(DuckTest, StaysDuckedUnderALowCeiling) {
    StandOnFloor();
    Input(0, 0, IN_DUCK);
    world.MoveFor(41);
    ASSERT_TRUE(r().flags & FL_DUCKING);
    world.AddBox({-4096, -4096, 60}, {4096, 4096, 100});  // 60 units of room: the ducked hull fits, 72 needed
    Input(0);
    for (int i = 0; i < 10; i++) {
        world.Move();
        EXPECT_TRUE(r().flags & FL_DUCKING);
        EXPECT_EQ(r().hull, 1);
    }
    EXPECT_NEAR(r().origin.z, 18.0f, 0.05f);
}

TEST_F(DuckTest, NoDuckFlagStandsADuckedPlayer) {
    StandOnFloor();
    Input(0, 0, IN_DUCK);
    world.MoveFor(41);
    ASSERT_TRUE(r().flags & FL_DUCKING);
    r().user_int3 = 1;
    world.Move();  // duck still held
    EXPECT_FALSE(r().flags & FL_DUCKING);
    EXPECT_EQ(r().hull, 0);
    world.MoveFor(50);
    EXPECT_FALSE(r().flags & FL_DUCKING);
    EXPECT_EQ(r().ducking, 0);
}

TEST_F(DuckTest, ReleasingDuringTheTransitionStandsStraightAway) {
    StandOnFloor();
    Input(0, 0, IN_DUCK);
    world.MoveFor(10);
    Input(0);
    world.Move();
    EXPECT_EQ(r().ducking, 0);
    EXPECT_FLOAT_EQ(r().view_ofs.z, 28.0f);
    EXPECT_EQ(r().hull, 0);
    // Standing up always lifts a grounded player by the hull difference,
    // even when the hull never changed: he pops up 18 units.
    EXPECT_NEAR(r().origin.z, 54.0f, 0.1f);
    EXPECT_EQ(r().ground_entity, -1);
}

}  // namespace
}  // namespace pmtest
