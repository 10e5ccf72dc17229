// Climbing a ladder volume that faces the player (its face normal points to -x).
#include "pm_test.h"

namespace pmtest {
namespace {

class LadderTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        StandOnFloor();
        world.AddLadder({32, -32, 0}, {40, 32, 512});
        r().origin = {20, 0, 36};  // within reach: the ladder grown by the hull
    }
};

TEST_F(LadderTest, ClimbsAtTwoHundredUnitsPerSecond) {
    Input(0, 0, IN_FORWARD);
    world.Move();
    EXPECT_EQ(r().movetype, MOVETYPE_FLY);
    EXPECT_FLOAT_EQ(r().gravity, 0.0f);
    EXPECT_EQ(r().velocity, Vector(0, 0, 200));
    world.MoveFor(99);
    EXPECT_NEAR(r().origin.z, 236.0f, 0.05f);
    EXPECT_NEAR(r().origin.x, 20.0f, 1e-3f);
}

TEST_F(LadderTest, OpposedButtonsHoldStill) {
    r().velocity = {0, 0, -50};
    Input(0, 0, IN_FORWARD | IN_BACK);
    world.MoveFor(20);
    EXPECT_EQ(r().velocity, Vector());
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);
    EXPECT_EQ(r().movetype, MOVETYPE_FLY);
}

TEST_F(LadderTest, BackOnTheFloorStepsAway) {
    Input(0, 0, IN_BACK);
    world.Move();
    // Climbing down while standing on the floor also pushes away from the
    // ladder; the floor then takes the downward part.
    EXPECT_FLOAT_EQ(r().velocity.x, -200.0f);
    EXPECT_EQ(r().velocity.z, 0.0f);
    EXPECT_NEAR(r().origin.x, 18.0f, 1e-3f);
    EXPECT_NEAR(r().origin.z, 36.0f, 0.05f);
}

TEST_F(LadderTest, JumpPushesOffTheLadder) {
    Input(0, 0, IN_FORWARD);
    world.MoveFor(20);
    Input(0, 0, IN_JUMP);
    world.Move();
    EXPECT_EQ(r().movetype, MOVETYPE_WALK);
    EXPECT_LT(r().velocity.x, -250.0f);  // 270 along the face normal, then gravity and the move
    EXPECT_EQ(r().velocity.y, 0.0f);
}

TEST_F(LadderTest, LadderStepsAreHeardInMultiplayer) {
    Input(0, 0, IN_FORWARD);
    world.MoveFor(100);  // one second of climbing
    int steps = 0;
    for (const Sound& s : world.sounds) {
        if (s.sample.rfind("player/pl_ladder", 0) != 0) continue;
        steps++;
        EXPECT_FLOAT_EQ(s.volume, 0.35f);
    }
    EXPECT_EQ(steps, 3);  // every 350 + 100 ms
}

TEST_F(LadderTest, OutOfReachWalksAgain) {
    r().origin = {-100, 0, 36};
    r().movetype = MOVETYPE_FLY;
    world.Move();
    EXPECT_EQ(r().movetype, MOVETYPE_WALK);
}

}  // namespace
}  // namespace pmtest
