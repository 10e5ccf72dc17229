// Swimming, sinking, currents, swimming up, the jump out of water and the splashes.
#include "pm_test.h"

namespace pmtest {
namespace {

using WaterTest = MovementTest;

// 300 commands are 3 seconds, enough to settle at 320 x 0.8 = 256. With forward input the player
// keeps his depth, unlike the idle swimmer in the next test.
TEST_F(WaterTest, SwimsAtEightTenthsOfMaxSpeed) {
    world.AddWater({-8192, -8192, -8192}, {8192, 8192, 8192});
    Input(320);
    world.MoveFor(300);
    EXPECT_EQ(r().waterlevel, 3);
    EXPECT_NEAR(r().velocity.x, 256.0f, 0.01f);
    EXPECT_NEAR(r().velocity.z, 0.0f, 0.01f);
}

TEST_F(WaterTest, SinksAtFortyEightWithoutInput) {
    world.AddWater({-8192, -8192, -8192}, {8192, 8192, 8192});
    world.MoveFor(300);
    EXPECT_NEAR(r().velocity.z, -48.0f, 0.01f);
    EXPECT_NEAR(r().velocity.x, 0.0f, 1e-6f);
}

// The push is 50 per water level: 50 at the feet, 100 at the waist, 150 over the eyes. Surface 10
// covers the origin but not the eyes at 28, which makes level 2. PM_CheckWater returns 1 only from
// level 2 on, though level 1 is still pushed.
TEST_F(WaterTest, CurrentsPushByWaterLevel) {
    struct Case {
        int contents;
        float surface;  // the player's origin is at z = 0, eyes at 28
        int level;
        Vector push;
    };
    const Case cases[] = {
        {CONTENTS_CURRENT_UP, 10, 2, {0, 0, 100}},  {CONTENTS_CURRENT_UP, 40, 3, {0, 0, 150}},
        {CONTENTS_CURRENT_0, 10, 2, {100, 0, 0}},   {CONTENTS_CURRENT_270, 40, 3, {0, -150, 0}},
        {CONTENTS_CURRENT_DOWN, -20, 1, {0, 0, -50}}, {CONTENTS_WATER, 40, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        World w;
        w.AddWater({-512, -512, -512}, {512, 512, c.surface}, c.contents);
        pmove = &w.Record();
        EXPECT_EQ(PM_CheckWater(), c.level > 1 ? 1 : 0);
        EXPECT_EQ(w.Record().waterlevel, c.level);
        EXPECT_EQ(w.Record().watertype, CONTENTS_WATER) << "currents read as water";
        EXPECT_EQ(w.Record().basevelocity, c.push) << "contents " << c.contents << " level " << c.level;
    }
}

TEST_F(WaterTest, SwimmingUpSpeedByLiquid) {
    const int liquids[] = {CONTENTS_WATER, CONTENTS_SLIME, CONTENTS_LAVA};
    const float speeds[] = {100, 80, 50};
    for (int i = 0; i < 3; i++) {
        World w;
        pmove = &w.Record();
        // Level and liquid are set by hand and PM_Jump is called directly, so no gravity or water
        // friction alters the speed before it is checked.
        w.Record().waterlevel = 2;
        w.Record().watertype = liquids[i];
        PM_Jump();
        EXPECT_FLOAT_EQ(w.Record().velocity.z, speeds[i]);
        EXPECT_EQ(w.Record().ground_entity, -1);
    }
}

TEST_F(WaterTest, SwimSoundOncePerSecondWhileSwimmingUp) {
    world.AddWater({-8192, -8192, -8192}, {8192, 8192, 0});
    r().origin = {0, 0, -3000};
    Input(0, 0, IN_JUMP);
    // 205 commands last 2.05 s, just long enough to include the third sound.
    world.MoveFor(205);
    int swims = 0;
    for (const Sound& s : world.sounds) {
        // Wading steps share these samples, but at a volume of 0.65; the full volume tells the
        // swim sound apart.
        if (s.sample.rfind("player/pl_wade", 0) == 0 && s.channel == CHAN_BODY && s.volume == 1.0f) swims++;
    }
    EXPECT_EQ(swims, 3);  // at 0, 1.0 and 2.0 s
    EXPECT_GT(r().origin.z, -3000.0f);
}

// The hull reaches 16 units ahead, to x = 6, so the wall at 10 is close in front. The eyes at z =
// 18 are above the surface while the waist is under it.
TEST_F(WaterTest, JumpsOutOverALedge) {
    world.AddWater({-512, -512, -512}, {10, 512, 0});
    world.AddBox({10, -512, -512}, {512, 512, 20});  // a wall whose top is 20 above the surface
    r().origin = {-10, 0, -10};                        // waist deep, facing the wall
    Input(320);
    world.Move();
    EXPECT_FLOAT_EQ(r().water_jump_time, 2000.0f);
    EXPECT_TRUE(r().flags & FL_WATERJUMP);
    EXPECT_EQ(r().move_dir, Vector(50, 0, 0));

    // This is 1.5 s, less than the 2000 ms on the timer, so a zero shows that the jump ended
    // before its time ran out. The player then stands on the wall at 20 + 36 = 56, with the whole
    // hull past its edge at 10 + 16 = 26.
    world.MoveFor(150);
    EXPECT_FALSE(r().flags & FL_WATERJUMP);
    EXPECT_EQ(r().water_jump_time, 0.0f);
    EXPECT_GT(r().origin.x, 26.0f);
    EXPECT_NEAR(r().origin.z, 56.0f, 0.05f);
    EXPECT_EQ(r().ground_entity, 0);
}

// Only the height of the wall differs from the test before: 40 above the surface instead of 20.
TEST_F(WaterTest, NoWaterJumpWhenTheLedgeIsTooHigh) {
    world.AddWater({-512, -512, -512}, {10, 512, 0});
    world.AddBox({10, -512, -512}, {512, 512, 40});
    r().origin = {-10, 0, -10};
    Input(320);
    world.MoveFor(5);
    EXPECT_EQ(r().water_jump_time, 0.0f);
    EXPECT_FALSE(r().flags & FL_WATERJUMP);
}

TEST_F(WaterTest, SplashOnEnteringAndLeaving) {
    world.AddWater({-512, -512, -512}, {512, 512, 0});
    r().origin = {0, 0, 37};  // feet 2 units above the surface
    r().velocity = {0, 0, -300};
    // The queued 2 selects the third sample on entry. Nothing is queued for the way out, which
    // then plays the first one.
    world.randoms = {2};
    world.Move();
    ASSERT_EQ(r().waterlevel, 1);
    ASSERT_EQ(world.sounds.size(), 1u);
    EXPECT_EQ(world.sounds[0].sample, "player/pl_wade3.wav");
    EXPECT_EQ(world.sounds[0].channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(world.sounds[0].volume, 1.0f);
    EXPECT_EQ(world.sounds[0].pitch, PITCH_NORM);

    // Cleared so that the count below covers only the splash on leaving; 300 upward undoes the
    // roughly 3 units of the first move.
    world.sounds.clear();
    r().velocity = {0, 0, 300};
    world.Move();
    ASSERT_EQ(r().waterlevel, 0);
    ASSERT_EQ(world.sounds.size(), 1u);
    EXPECT_EQ(world.sounds[0].sample, "player/pl_wade1.wav");
}

}  // namespace
}  // namespace pmtest
