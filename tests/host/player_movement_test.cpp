// Player movement through the real module's movement code: a client whose
// player object does not exist yet moves on its edict's variables alone.
#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr float kStandingHeight = 36.f;  // origin above the floor

class PlayerMovementTest : public HostTest {
protected:
    // A walker on the floor of the map, facing +x, with forward input.
    int Walker(const host::MapBuilder& map, const Vector& start) {
        if (!StartMap(map)) return -1;
        const int slot = S().AddClient("Walker");
        RunFrames(2);  // put in
        edict_s* e = S().ClientEdict(slot);
        if (!e) return -1;
        entvars_s& v = e->vars;
        v.movetype = MOVETYPE_WALK;
        v.solid = SOLID_SLIDEBOX;
        v.flags |= FL_CLIENT;
        v.health = 100.f;
        v.gravity = 1.f;
        v.friction = 1.f;
        v.view_ofs = Vector(0, 0, 28);
        v.mins = Vector(-16, -16, -36);
        v.maxs = Vector(16, 16, 36);
        S().SetPos(slot, start, Vector(0, 0, 0));
        S().SetInput(slot, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
        return slot;
    }

    edict_s* E(int slot) { return S().ClientEdict(slot); }
};

TEST_F(PlayerMovementTest, WalksOnAFlatFloorAndStopsAtAWall) {
    const int slot = Walker(Room(), Vector(-200, 0, kStandingHeight + 1));
    ASSERT_GT(slot, 0);
    RunFrames(20);
    const Vector mid = E(slot)->vars.origin;
    EXPECT_GT(mid.x, -200.f + 10.f) << "walked forward";
    EXPECT_NEAR(mid.z, kStandingHeight, 0.1f) << "on the floor";
    EXPECT_NEAR(mid.y, 0.f, 0.01f);
    EXPECT_TRUE(E(slot)->vars.flags & FL_ONGROUND);
    EXPECT_EQ(E(slot)->vars.groundentity, S().Edict(0));

    RunFrames(300);
    const entvars_s& v = E(slot)->vars;
    EXPECT_NEAR(v.origin.x, 256.f - 16.f, 0.1f) << "against the wall";
    EXPECT_LE(v.origin.x, 256.f - 16.f);
    EXPECT_NEAR(v.velocity.x, 0.f, 1.f);
    EXPECT_NEAR(v.origin.z, kStandingHeight, 0.1f);
}

// A step as high as sv_stepsize is climbed; a higher one stops the walker.
class StepTest : public PlayerMovementTest, public ::testing::WithParamInterface<float> {};

TEST_P(StepTest, ClimbsAStepOfStepSizeButNotAHigherOne) {
    const float height = GetParam();
    const bool climbs = height <= 18.f;
    host::MapBuilder map = Room();
    map.Box(Vector(64, -256, 0), Vector(128, 256, height));
    const int slot = Walker(map, Vector(-100, 0, kStandingHeight + 1));
    ASSERT_GT(slot, 0);
    RunFrames(150);
    const entvars_s& v = E(slot)->vars;
    if (climbs) {
        EXPECT_GT(v.origin.x, 128.f) << "over the step";
    } else {
        EXPECT_NEAR(v.origin.x, 64.f - 16.f, 0.1f) << "stopped at the step";
        EXPECT_NEAR(v.origin.z, kStandingHeight, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, StepTest, ::testing::Values(18.f, 24.f));

TEST_F(PlayerMovementTest, StandsOnTheStepItClimbed) {
    host::MapBuilder map = Room();
    map.Box(Vector(64, -256, 0), Vector(256, 256, 18));
    const int slot = Walker(map, Vector(0, 0, kStandingHeight + 1));
    ASSERT_GT(slot, 0);
    RunFrames(200);
    EXPECT_NEAR(E(slot)->vars.origin.z, 18.f + kStandingHeight, 0.1f);
    EXPECT_TRUE(E(slot)->vars.flags & FL_ONGROUND);
}

}  // namespace
}  // namespace host_test
