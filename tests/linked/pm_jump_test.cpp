// Jumping, the take-off speed cut, the long jump, falling and landing.
#include "pm_test.h"

namespace pmtest {
namespace {

using JumpTest = MovementTest;

// Highest origin z reached while jump is held, and how many take-offs happened.
struct JumpTrace {
    // Starts far below any height used here, so the first command replaces it.
    float peak = -1e9f;
    int takeoffs = 0;
};

// The caller must set the buttons first, since this only runs commands and watches the record. A
// take-off is a command that began on the ground and ended rising faster than 100, which a jump at
// about 260 passes and standing does not.
JumpTrace HoldJump(World& w, int commands) {
    JumpTrace result;
    pmove_s& rec = w.Record();
    for (int i = 0; i < commands; i++) {
        const bool was_on_ground = rec.ground_entity != -1;
        w.Move();
        if (was_on_ground && rec.velocity.z > 100.0f) result.takeoffs++;
        if (rec.origin.z > result.peak) result.peak = rec.origin.z;
    }
    return result;
}

// 268.328 is the square root of 2 x 800 x 45: the launch speed that gravity 800 uses up in 45
// units. The player is already in the air when HoldJump starts, so the count stays 0 unless the
// held button causes a second jump after landing.
TEST_F(JumpTest, JumpReachesFortyFiveUnitsOncePerPress) {
    StandOnFloor();
    Input(0, 0, IN_JUMP);
    world.Move();
    EXPECT_EQ(r().ground_entity, -1);
    EXPECT_NEAR(r().velocity.z, 268.32816f - 8.0f, 1e-3f);  // two half-steps of gravity in the command
    EXPECT_TRUE(r().old_buttons & IN_JUMP);

    const JumpTrace held = HoldJump(world, 200);  // lands after about 0.67 s and keeps holding
    EXPECT_NEAR(held.peak - 36.0f, 45.0f, 0.1f);
    EXPECT_EQ(held.takeoffs, 0) << "the button must be released between jumps";
    EXPECT_EQ(r().ground_entity, 0);

    // One whole command without the button has to run, so that the next press counts as a new one.
    Input(0);
    world.Move();
    Input(0, 0, IN_JUMP);
    EXPECT_EQ(HoldJump(world, 5).takeoffs, 1);
}

// At 700 the speed is over 544 and drops to 353.6, well below the limit and not just down to it.
// At 500 it is kept in full: even the 500 x 4 x 0.01 = 20 that ground friction would take is
// missing.
TEST_F(JumpTest, FastTakeOffIsCutToSixtyFivePercentOfTheLimit) {
    StandOnFloor();
    r().velocity = {700, 0, 0};
    Input(0, 0, IN_JUMP);
    world.Move();
    EXPECT_NEAR(r().velocity.x, 353.6f, 0.01f);  // limit 1.7 x 320 = 544, times 0.65

    World slow;
    slow.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    slow.Record().origin = {0, 0, 36};
    slow.Record().velocity = {500, 0, 0};
    slow.input.button = IN_JUMP;
    slow.Move();
    EXPECT_NEAR(slow.Record().velocity.x, 500.0f, 1e-3f);
}

// Runs at 300 units per second, presses duck, then jumps during the duck.
void DuckThenJump(World& w, bool long_jump_module) {
    w.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    pmove_s& rec = w.Record();
    rec.origin = {0, 0, 36};
    rec.velocity = {300, 0, 0};
    if (long_jump_module) SetInfoKey(rec, "slj", "1");
    w.input.forward_speed = 320;
    // The duck gets a command of its own, so that the jump press arrives while the duck is still
    // in progress.
    w.input.button = IN_DUCK;
    w.Move();
    w.input.button = IN_DUCK | IN_JUMP;
    w.Move();
}

// 299.333 is the square root of 2 x 800 x 56, so this launch is good for 56 units instead of 45.
// Without the key the same presses give the ordinary launch speed.
TEST_F(JumpTest, LongJumpNeedsTheModuleAndTheDuck) {
    DuckThenJump(world, true);
    EXPECT_NEAR(r().velocity.x, 560.0f, 1e-3f);  // 350 x 1.6 along the view
    EXPECT_NEAR(r().velocity.z, 299.33258f - 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r().punchangle.x, -5.0f);

    World plain;
    DuckThenJump(plain, false);
    EXPECT_LT(plain.Record().velocity.x, 330.0f);
    EXPECT_NEAR(plain.Record().velocity.z, 268.32816f - 8.0f, 1e-3f);
}

// Both refusals keep the player on the ground but differ in old_buttons: with dead set the press
// is still recorded, with deadflag under the alternate rules it is not.
TEST_F(JumpTest, DeadOrAlternateRulesDeadflagDoNotJump) {
    StandOnFloor();
    r().dead = 1;
    Input(0, 0, IN_JUMP);
    world.Move();
    EXPECT_EQ(r().ground_entity, 0);
    EXPECT_TRUE(r().old_buttons & IN_JUMP);

    World alt;
    alt.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    alt.Record().origin = {0, 0, 36};
    alt.Record().deadflag = 5;
    SetInfoKey(alt.Record(), "vrx", "1");
    alt.input.button = IN_JUMP;
    alt.Move();
    EXPECT_EQ(alt.Record().ground_entity, 0);
    EXPECT_FALSE(alt.Record().old_buttons & IN_JUMP);
}

TEST_F(JumpTest, JumpSounds) {
    // In multiplayer a standing jump's footstep is silent; the alternate rules have their own sound.
    StandOnFloor();
    Input(0, 0, IN_JUMP);
    world.Move();
    EXPECT_TRUE(world.sounds.empty());

    World alt;
    alt.AddBox({-4096, -4096, -64}, {4096, 4096, 0});
    alt.Record().origin = {0, 0, 36};
    SetInfoKey(alt.Record(), "vrx", "1");
    alt.input.button = IN_JUMP;
    alt.Move();
    ASSERT_EQ(alt.sounds.size(), 1u);
    EXPECT_EQ(alt.sounds[0].sample, "player/plyrjmp8.wav");
    EXPECT_EQ(alt.sounds[0].channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(alt.sounds[0].volume, 0.5f);
}

// Each command adds 800 x 0.01 = 8, so 50 give 400 and the speed before the last one is 49 x 8 =
// 392. After 300 commands the sum would be 2400, which the limit holds at 2000.
TEST_F(JumpTest, FreeFallGainsGravityUpToMaxVelocity) {
    r().origin = {0, 0, 100000};
    world.MoveFor(50);
    EXPECT_NEAR(r().velocity.z, -400.0f, 1e-2f);
    EXPECT_NEAR(r().fall_velocity, 392.0f, 1e-2f);  // taken at the start of the last command
    world.MoveFor(250);
    EXPECT_FLOAT_EQ(r().velocity.z, -2000.0f);
    EXPECT_TRUE(world.HasPrint("PM  Got a velocity too low on 2\n"));
}

TEST_F(JumpTest, LandingSoundsAndViewKickBySpeed) {
    struct Case {
        float fall;
        bool alternate;
        bool pain;
        float step_volume;  // 0: no footstep
    };
    // The footstep starts somewhere above 340 and no later than 350. A fall at 400 hurts only
    // under the alternate rules, while its footstep volume stays the same.
    const Case cases[] = {
        {600, false, true, 1.0f}, {400, false, false, 0.85f}, {400, true, true, 0.85f},
        {340, false, false, 0.0f}, {350, false, false, 0.85f},
    };
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, "concrete");
        pmove_s& rec = w.Record();
        rec.is_multiplayer = 0;
        rec.origin = {0, 0, 36};
        // No real fall is needed: the player already rests on the floor, and the stored speed
        // alone makes the next command treat it as a landing.
        rec.fall_velocity = c.fall;
        if (c.alternate) SetInfoKey(rec, "vrx", "1");
        w.Move();

        // The lists are compared by position, so the pain sound has to come before the footstep.
        std::vector<Sound> expected;
        if (c.pain) expected.push_back({CHAN_VOICE, "player/pl_fallpain3.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM});
        if (c.step_volume > 0) expected.push_back({CHAN_BODY, "player/pl_step2.wav", c.step_volume, ATTN_NORM, 0, PITCH_NORM});
        ASSERT_EQ(w.sounds.size(), expected.size()) << "fall " << c.fall;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(w.sounds[i].sample, expected[i].sample);
            EXPECT_EQ(w.sounds[i].channel, expected[i].channel);
            EXPECT_FLOAT_EQ(w.sounds[i].volume, expected[i].volume);
        }
        EXPECT_FLOAT_EQ(rec.punchangle.z, c.step_volume > 0 ? c.fall * 0.013f : 0.0f);
        EXPECT_EQ(rec.fall_velocity, 0.0f);
    }
}

// The water is only 10 deep, and 900 is well beyond the 600 that hurts on a dry floor.
TEST_F(JumpTest, WaterBreaksTheFall) {
    StandOnFloor();
    world.AddWater({-4096, -4096, -64}, {4096, 4096, 10});
    r().is_multiplayer = 0;
    r().fall_velocity = 900;
    world.Move();
    ASSERT_FALSE(world.sounds.empty());
    for (const Sound& s : world.sounds) EXPECT_NE(s.sample, "player/pl_fallpain3.wav");
    EXPECT_FLOAT_EQ(world.sounds.back().volume, 0.5f);
}

}  // namespace
}  // namespace pmtest
