// The per-command driver: parameter check, view roll and kick, timers, and bad input.
#include <cmath>

#include "pm_test.h"

namespace pmtest {
namespace {

using DriverTest = MovementTest;

TEST_F(DriverTest, ViewRollFollowsSidewaysSpeed) {
    struct Case {
        float sideways;  // velocity y; the right vector of yaw 0 is -y
        float roll;
    };
    // The roll is angle x speed / roll speed, then times 4: 2 x 100 / 200 = 1 gives 4. From the
    // roll speed of 200 up, the angle stays at 2, so 300 gives 8. The sign follows the side.
    const Case cases[] = {{-100, 4}, {100, -4}, {-300, 8}, {0, 0}};
    for (const Case& c : cases) {
        World w;
        w.Settings().roll_angle = 2;
        w.Settings().roll_speed = 200;
        // High above any floor, so ground friction cannot change the sideways speed.
        w.Record().origin = {0, 0, 1000};
        w.Record().velocity = {0, c.sideways, 0};
        w.Move();
        EXPECT_FLOAT_EQ(w.Record().angles.z, c.roll) << "sideways " << c.sideways;
    }
}

TEST_F(DriverTest, PunchDecaysToZero) {
    r().origin = {0, 0, 1000};
    r().punchangle = {10, 0, 0};
    world.Move();
    EXPECT_FLOAT_EQ(r().punchangle.x, 9.85f);  // 10 - (10 + 5) x 0.01
    EXPECT_FLOAT_EQ(r().angles.x, 9.85f) << "the kick adds to the view";
    // The decay rate is 10 plus half the remaining kick, so 10 degrees are gone in about 0.8 s;
    // 100 commands of 10 ms are enough. The result must be exactly zero, without overshoot to the
    // other side.
    world.MoveFor(100);
    EXPECT_EQ(r().punchangle, Vector());
}

TEST_F(DriverTest, YawAbove180Wraps) {
    r().origin = {0, 0, 1000};
    world.input.view_angles = {5, 190, 0};
    world.Move();
    // 190 - 360 = -170.
    EXPECT_FLOAT_EQ(r().angles.y, -170.0f);
    EXPECT_FLOAT_EQ(r().angles.x, 5.0f);
}

TEST_F(DriverTest, DeadPlayerKeepsOldAnglesAndDoesNotMove) {
    StandOnFloor();
    r().dead = 1;
    r().old_angles = {1, 2, 3};
    // Neither these angles nor the speeds below may take effect: a dead player's view comes from
    // the old angles, and his command's speeds are zeroed in the record itself.
    world.input.view_angles = {30, 40, 0};
    Input(320, 100);
    world.Move();
    EXPECT_EQ(r().angles, Vector(1, 2, 3));
    EXPECT_FLOAT_EQ(r().view_ofs.z, -8.0f);
    EXPECT_EQ(r().cmd.forward_speed, 0.0f);
    EXPECT_EQ(r().cmd.side_speed, 0.0f);
    EXPECT_EQ(r().velocity, Vector());
}

TEST_F(DriverTest, FrozenOrRidingPlayerHasNoWish) {
    // Either flag alone must suppress the forward input, so each gets a fresh world.
    for (int flag : {FL_FROZEN, FL_ONTRAIN}) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        w.Record().origin = {0, 0, 36};
        w.Record().flags = flag;
        w.input.forward_speed = 320;
        w.MoveFor(10);
        EXPECT_EQ(w.Record().velocity, Vector()) << "flag " << flag;
    }
}

TEST_F(DriverTest, ClientMaxSpeedLowersTheLimit) {
    StandOnFloor();
    r().client_max_speed = 100;
    Input(320);
    world.MoveFor(100);
    // The lower limit is written back to the record, not just applied to the speed.
    EXPECT_FLOAT_EQ(r().max_speed, 100.0f);
    EXPECT_NEAR(HorizontalSpeed(), 100.0f, 0.01f);
}

TEST_F(DriverTest, SinglePlayerResetsFrictionAfterEveryCommand) {
    for (int multiplayer : {0, 1}) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        w.Record().origin = {0, 0, 36};
        w.Record().is_multiplayer = multiplayer;
        // A value other than 1, so that a reset can be told from a value left alone.
        w.Record().friction = 0.5f;
        w.Move();
        EXPECT_FLOAT_EQ(w.Record().friction, multiplayer ? 0.5f : 1.0f);
    }
}

TEST_F(DriverTest, UnknownMovetypeIsReportedAndDoesNotMove) {
    r().origin = {0, 0, 1000};
    r().velocity = {100, 0, 0};
    r().dead = 1;  // only dead or riding players keep an odd movetype
    r().movetype = 42;
    world.Move();
    // The 1 in brackets is the server flag that Move passed on.
    EXPECT_TRUE(world.HasPrint("Bogus pmove player movetype 42 on (1) 0=cl 1=sv\n"));
    EXPECT_EQ(r().origin, Vector(0, 0, 1000));

    World live;
    live.Record().origin = {0, 0, 1000};
    live.Record().movetype = 42;
    // A live player's movetype is put back to walking before it is looked at, so nothing is
    // printed.
    live.Move(0);
    EXPECT_EQ(live.Record().movetype, MOVETYPE_WALK);
    EXPECT_TRUE(live.prints.empty());
}

TEST_F(DriverTest, BadNumbersAreReportedAndZeroed) {
    struct Case {
        bool origin;
        int axis;
        float value;
        const char* message;
    };
    // Infinity is caught by the same check as NaN and reported with the same words; the number at
    // the end is the axis.
    const Case cases[] = {
        {false, 0, std::nanf(""), "PM  Got a NaN velocity 0\n"},
        {false, 1, INFINITY, "PM  Got a NaN velocity 1\n"},
        {false, 2, -INFINITY, "PM  Got a NaN velocity 2\n"},
        {true, 2, std::nanf(""), "PM  Got a NaN origin on 2\n"},
    };
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
        pmove_s& rec = w.Record();
        rec.origin = {0, 0, 36};
        (c.origin ? rec.origin : rec.velocity)[c.axis] = c.value;
        w.Move();
        EXPECT_TRUE(w.HasPrint(c.message)) << c.message;
        // All axes are checked, since one bad number could spread to the others through the move.
        for (int i = 0; i < 3; i++) {
            EXPECT_TRUE(std::isfinite(rec.velocity[i]));
            EXPECT_TRUE(std::isfinite(rec.origin[i]));
        }
    }
}

TEST_F(DriverTest, LongestCommandMovesAQuarterSecond) {
    StandOnFloor();
    world.input.duration = 255;
    // Less than the command's 255 ms, so a plain subtraction would go below zero.
    r().step_sound_time = 100;
    Input(320);
    world.Move();
    EXPECT_FLOAT_EQ(r().frame_time, 0.255f);
    EXPECT_FLOAT_EQ(r().velocity.x, 320.0f);  // 10 x 0.255 x 320 = 816, capped at the wish
    // 320 x 0.255 = 81.6, all in one move.
    EXPECT_NEAR(r().origin.x, 81.6f, 1e-3f);
    EXPECT_GE(r().step_sound_time, 0);

    World air;
    air.Record().origin = {0, 0, 1000};
    air.input.duration = 255;
    air.Move();
    // Gravity of 800 x 0.255 s = 204 downward.
    EXPECT_NEAR(air.Record().velocity.z, -204.0f, 1e-3f);
}

TEST_F(DriverTest, ZeroDurationMovesNothingButStillChecks) {
    r().origin = {0, 0, 1000};
    r().velocity = {100, 0, 0};
    // No time means no distance, but the view angles are still taken over and the ground is still
    // looked for, which gives -1 in mid-air.
    world.input.duration = 0;
    world.input.view_angles = {0, 90, 0};
    world.Move();
    EXPECT_EQ(r().origin, Vector(0, 0, 1000));
    EXPECT_FLOAT_EQ(r().angles.y, 90.0f);
    EXPECT_EQ(r().ground_entity, -1);
}

TEST_F(DriverTest, PlayerIndexOutOfRangeStaysInsideTheTables) {
    const int bad[] = {32, 1000, -5};
    double start = 1.0;
    for (int index : bad) {
        World w;
        w.AddBox({-100, -100, -100}, {100, 100, 100});
        w.Record().player_index = index;
        for (int i = 0; i < 3; i++) {
            w.now = start + 0.06 * i;
            w.Move();
        }
        // Each index starts a second later, so even if two of them share a pacing slot, the
        // earlier one cannot hold back the later one's first trial.
        start += 1.0;
        EXPECT_EQ(w.stuckTouches.size(), 3u) << "index " << index;
    }
    // Player 1's pacing was never touched by the bad numbers.
    World w;
    w.AddBox({-100, -100, -100}, {100, 100, 100});
    w.Record().player_index = 1;
    // Earlier than the times used for the later bad indices. Had one of them written its time into
    // this player's slot, the trial at 1.0 would be refused as too soon.
    w.now = 1.0;
    w.Move();
    EXPECT_EQ(w.stuckTouches.size(), 1u);
}

TEST_F(DriverTest, EngineCountsAreClampedToTheLists) {
    r().origin = {0, 0, 1000};
    r().phys_entity_count = 5000;
    r().move_entity_count = 1000;
    r().vis_entity_count = -3;
    r().phys_entities[0].entity_index = 0;
    r().phys_entities[1].entity_index = 41;
    world.Move();
    EXPECT_EQ(r().phys_entity_count, PM_MAX_PHYS_ENTITIES);
    EXPECT_EQ(r().move_entity_count, PM_MAX_MOVE_ENTITIES);
    EXPECT_EQ(r().vis_entity_count, 0);

    // Index 1 lies inside the clamped list and gives the stored number; an index equal to the
    // count, or a negative one, gives -1, as does index 0 of the empty visible list.
    EXPECT_EQ(PM_GetPhysEntInfo(1), 41);
    EXPECT_EQ(PM_GetPhysEntInfo(PM_MAX_PHYS_ENTITIES), -1);
    EXPECT_EQ(PM_GetPhysEntInfo(-1), -1);
    EXPECT_EQ(PM_GetVisEntInfo(0), -1);
}

TEST_F(DriverTest, HullOutOfRangeReadsAsStanding) {
    StandOnFloor();
    // The value would index past the hull sizes, so it is replaced by 0 in the record before the
    // floor is searched for.
    r().hull = 9;
    world.Move();
    EXPECT_EQ(r().hull, 0);
    EXPECT_EQ(r().ground_entity, 0);
}

using DriverDeathTest = MovementTest;

TEST_F(DriverDeathTest, SecondInitStopsTheProcess) {
    // The fixture has already initialised the module, so this is the second call. It needs a build
    // with assertions enabled.
    EXPECT_DEATH(PM_Init(&r()), "Assertion `!pm_shared_initialized' failed");
}

TEST_F(DriverDeathTest, MoveBeforeInitStopsTheProcess) {
    // The statement runs in a child process, so clearing the flag there does not disturb later
    // tests.
    EXPECT_DEATH(
        {
            pm_shared_initialized = 0;
            PM_Move(&r(), 1);
        },
        "PM_Move: Assertion `pm_shared_initialized' failed");
}

}  // namespace
}  // namespace pmtest
