// Free movers by move type: falling, landing and resting, bouncing, flying,
// noclip, follow, missiles, and what an impact dispatches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace host_test {
namespace {

// The room's floor is z = 0 and its walls stand at x, y = +-256.
constexpr float kFloor = 0.f;
// A mover's origin comes to rest half its box short of the wall, so a box reaching 8 units each
// way stops at x = 256 - 8 = 248.
constexpr float kWallX = 256.f;

// A toss mover ends its fall in one landing. The sideways speed of 50 is there so that landing
// must also remove horizontal motion, not only the fall.
TEST_F(PhysicsTest, ATossedBoxFallsLandsAndRests) {
    ASSERT_TRUE(StartRoom());
    edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 100), Vector(50, 0, 0));
    ASSERT_NE(box, nullptr);
    RunFrames(1);
    EXPECT_LT(box->vars.velocity.z, 0.f) << "falling";
    EXPECT_FALSE(box->vars.flags & FL_ONGROUND);
    // A positive result means the condition came true within the frame limit. At gravity 800 the
    // 92 units down to the floor take about 0.48 seconds, or 48 frames of 0.01 seconds, so 200 is
    // a generous limit.
    ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
    EXPECT_NEAR(box->vars.origin.z, kFloor + 8.f, 0.1f);
    // The tolerance above would also accept a box sunk 0.1 into the floor; this check admits only
    // the upper side.
    EXPECT_GE(box->vars.origin.z, kFloor + 8.f) << "never inside the floor";
    EXPECT_EQ(box->vars.groundentity, World());
    EXPECT_TRUE(box->vars.velocity == Vector()) << "exactly zero";
    // The probe module's collision box is origin plus mins with no margin added, so the comparison
    // can be exact.
    EXPECT_EQ(box->vars.absmin.z, box->vars.origin.z - 8.f) << "relinked";
    const Vector rest = box->vars.origin;
    RunFrames(50);
    EXPECT_EQ(box->vars.origin, rest) << "a resting box stays put";
}

// Unlike the toss box, a stepper loses only its vertical speed on landing and keeps sliding until
// ground friction has used up the rest.
TEST_F(PhysicsTest, AStepperFallsToTheFloorStopsOnItAndSlowsToAStandstill) {
    ASSERT_TRUE(StartRoom());
    edict_s* walker = Mover(MOVETYPE_STEP, Vector(0, 0, 100), Vector(100, 0, 0));
    ASSERT_NE(walker, nullptr);
    RunFrames(1);
    EXPECT_LT(walker->vars.velocity.z, 0.f) << "gravity pulls it down";
    ASSERT_GT(RunUntil([&] { return (walker->vars.flags & FL_ONGROUND) != 0; }, 200), 0) << "it lands";
    EXPECT_NEAR(walker->vars.origin.z, kFloor + 8.f, 0.1f);
    EXPECT_EQ(walker->vars.groundentity, World());
    EXPECT_EQ(walker->vars.velocity.z, 0.f) << "no bounce off the floor";
    // The speed is sampled at the landing, so the later comparison measures what the ground does
    // and leaves out the time in the air.
    const float landedSpeed = walker->vars.velocity.x;
    RunFrames(10);
    EXPECT_LT(walker->vars.velocity.x, landedSpeed) << "ground friction";
    ASSERT_GT(RunUntil([&] { return walker->vars.velocity == Vector(); }, 500), 0) << "it comes to a stop";
    EXPECT_TRUE(walker->vars.flags & FL_ONGROUND);
}

// The expected speed is cvar times factor times time. Ten frames are 0.1 seconds, so 800 x 0.5 x
// 0.1 gives -40, while a factor of 0 counts as 1 and 800 x 0.1 gives -80. The fall covers only a
// few units from z = 200, so the floor plays no part.
TEST_F(PhysicsTest, GravityIsTheCvarTimesTheEntityFactorWithZeroReadAsOne) {
    struct Case {
        const char* svGravity;
        float factor;
        float expectedVz;  // after 10 frames of free fall
    } cases[] = {{"800", 0.f, -80.f}, {"800", 1.f, -80.f}, {"800", 0.5f, -40.f}, {"400", 0.f, -40.f}};
    ASSERT_TRUE(StartRoom());
    for (const Case& c : cases) {
        // The cvar outlives a case, so each case sets its own value instead of relying on the one
        // before.
        S().Command(std::string("sv_gravity ") + c.svGravity);
        edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 200));
        ASSERT_NE(box, nullptr);
        box->vars.gravity = c.factor;
        RunFrames(10);
        EXPECT_NEAR(box->vars.velocity.z, c.expectedVz, 0.01f) << c.svGravity << " x " << c.factor;
        // The next box starts at the same point, so this one has to be gone first.
        S().FreeEdict(box);
    }
}

// The limit applies to each component by itself. With 2000, (5000, -5000, 100) becomes (2000,
// -2000, 100); scaling the whole vector down to a length would have shrunk the 100 too. Flying
// keeps gravity out of z, so the result can be compared exactly.
TEST_F(PhysicsTest, VelocityIsClampedToTheMaximumOnEveryAxis) {
    ASSERT_TRUE(StartRoom());
    for (const char* limit : {"2000", "300"}) {
        S().Command(std::string("sv_maxvelocity ") + limit);
        const float max = static_cast<float>(std::atof(limit));
        edict_s* box = Mover(MOVETYPE_FLY, Vector(0, 0, 100), Vector(5000, -5000, 100));
        ASSERT_NE(box, nullptr);
        RunFrames(1);
        EXPECT_EQ(box->vars.velocity, Vector(max, -max, 100)) << limit;
        S().FreeEdict(box);
    }
}

// The clip takes away the speed into the surface times the overbounce, so the rebound is
// (overbounce - 1) x 300: a factor of 1 leaves 0, 1.5 leaves 150 and 2 leaves 300.
TEST_F(PhysicsTest, ReboundsFollowTheOverbounceOfTheMoveType) {
    // Straight down onto the floor at 300: the speed right after the impact.
    struct Case {
        int movetype;
        float rebound;
    } cases[] = {{MOVETYPE_TOSS, 0.f}, {MOVETYPE_BOUNCE, 150.f}, {MOVETYPE_BOUNCEMISSILE, 300.f}};
    ASSERT_TRUE(StartRoom());
    for (const Case& c : cases) {
        // The underside starts 4 units above the floor and drops 3 units a frame, so the impact
        // falls in the second frame and the speed is read straight after it.
        edict_s* box = Mover(c.movetype, Vector(0, 0, 12), Vector(0, 0, -300));
        ASSERT_NE(box, nullptr);
        box->vars.gravity = 0.0001f;  // next to nothing, but not "unset"
        RunFrames(2);
        EXPECT_NEAR(box->vars.velocity.z, c.rebound, 0.5f) << "move type " << c.movetype;
        S().FreeEdict(box);
    }
}

// Rebounds are collected while the box is still bouncing and compared afterwards, each with the
// one before it.
TEST_F(PhysicsTest, ABounceLosesSpeedEveryBounceAndComesToRest) {
    ASSERT_TRUE(StartRoom());
    edict_s* box = Mover(MOVETYPE_BOUNCE, Vector(0, 0, 200));
    ASSERT_NE(box, nullptr);
    std::vector<float> rebounds;
    float last = 0.f;
    const int frames = RunUntil(
        [&] {
            const float vz = box->vars.velocity.z;
            // A bounce shows as a change of sign between two successive calls: -400 then 200
            // records 200. Since last starts at zero, the first call records nothing.
            if (last < 0.f && vz > 0.f) rebounds.push_back(vz);
            last = vz;
            return AtRest(box);
        },
        1000);
    ASSERT_GT(frames, 0) << "it settles";
    // With fewer than two rebounds the loop below would compare nothing and pass.
    ASSERT_GE(rebounds.size(), 2u);
    for (std::size_t i = 1; i < rebounds.size(); ++i) EXPECT_LT(rebounds[i], rebounds[i - 1]) << "bounce " << i;
    EXPECT_NEAR(box->vars.origin.z, kFloor + 8.f, 0.1f);
    EXPECT_EQ(box->vars.groundentity, World());
}

TEST_F(PhysicsTest, ABounceSlideIsDampedByItsFriction) {
    ASSERT_TRUE(StartRoom());
    float slid[2] = {};
    const float frictions[2] = {1.f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        // The underside starts half a unit above the floor, so the box lands almost at once and
        // nearly the whole run is sliding.
        edict_s* box = Mover(MOVETYPE_BOUNCE, Vector(-200, 0, 8.5f), Vector(400, 0, 0));
        ASSERT_NE(box, nullptr);
        box->vars.friction = frictions[i];
        ASSERT_GT(RunUntil([&] { return AtRest(box); }, 1000), 0) << "friction " << frictions[i];
        // The start is x = -200, so adding 200 turns the final position into the distance covered.
        slid[i] = box->vars.origin.x + 200.f;
        // A box halted by the wall would have its distance cut short, and the comparison of the
        // two frictions would mean nothing.
        EXPECT_LT(box->vars.origin.x, kWallX - 8.f) << "stops before the wall";
        S().FreeEdict(box);
    }
    EXPECT_GT(slid[0], 20.f);
    EXPECT_GT(slid[1], slid[0] * 1.5f) << "less friction slides farther";
}

// Only the part of the velocity that points into the wall is lost. A head-on flight ends at zero,
// while (500, 100, 0) keeps its 100 along the wall.
TEST_F(PhysicsTest, FlyHasNoGravityAndStopsOrSlidesAtAWall) {
    struct Case {
        Vector velocity;
        Vector after;  // the velocity once at the wall
    } cases[] = {{Vector(500, 0, 0), Vector(0, 0, 0)}, {Vector(500, 100, 0), Vector(0, 100, 0)}};
    ASSERT_TRUE(StartRoom());
    for (const Case& c : cases) {
        edict_s* box = Mover(MOVETYPE_FLY, Vector(100, -100, 100), c.velocity);
        ASSERT_NE(box, nullptr);
        box->vars.gravity = 1.f;
        // The 148 units to the wall take about 30 frames at 5 units a frame. In all 60 frames the
        // sliding box moves at most 60 units in y, from -100 to -40, so it meets no second wall.
        RunFrames(60);
        EXPECT_EQ(box->vars.velocity, c.after);
        EXPECT_EQ(box->vars.origin.z, 100.f) << "no gravity";
        EXPECT_NEAR(box->vars.origin.x, kWallX - 8.f, 0.1f);
        EXPECT_GE(box->vars.user_int3, 1) << "touched the wall";
        EXPECT_EQ(box->vars.user_edict3, World());
        S().FreeEdict(box);
    }
}

TEST_F(PhysicsTest, MissilesHaveNoGravityAndMeetCreaturesWiderThanTheirBox) {
    ASSERT_TRUE(StartRoom());
    // A monster 12 units beside the line of flight: only a missile meets it.
    edict_s* monster = Mover(MOVETYPE_NONE, Vector(100, 20, 100), Vector(), SOLID_SLIDEBOX, 4.f);
    ASSERT_NE(monster, nullptr);
    // The flag is what marks this plain box as a creature; its own size stays 4 units each way.
    monster->vars.flags |= FL_MONSTER;
    struct Case {
        int movetype;
        bool hits;
    } cases[] = {{MOVETYPE_FLYMISSILE, true}, {MOVETYPE_FLY, false}};
    for (const Case& c : cases) {
        edict_s* shot = Mover(c.movetype, Vector(0, 0, 100), Vector(400, 0, 0), SOLID_BBOX, 4.f);
        ASSERT_NE(shot, nullptr);
        // Forty frames at 400 carry an unhindered shot to x = 160. That is beyond the monster's
        // far side at 104 but short of the wall, so a miss leaves the last toucher unset rather
        // than set to the world.
        RunFrames(40);  // past the monster
        EXPECT_EQ(shot->vars.origin.z, 100.f) << "no gravity";
        EXPECT_EQ(shot->vars.velocity.z, 0.f);
        EXPECT_EQ(shot->vars.user_edict3 == monster, c.hits) << "move type " << c.movetype;
        S().FreeEdict(shot);
    }
}

TEST_F(PhysicsTest, NoclipPassesWallsWithoutTouches) {
    ASSERT_TRUE(StartRoom());
    edict_s* ghost = Mover(MOVETYPE_NOCLIP, Vector(0, 0, 100), Vector(1000, 0, 0));
    ASSERT_NE(ghost, nullptr);
    ghost->vars.avelocity = Vector(0, 90, 0);
    ghost->vars.gravity = 1.f;
    // Half a second at 1000 units a second gives x = 500, and at 90 degrees a second it gives a
    // yaw of 45.
    RunFrames(50);
    EXPECT_NEAR(ghost->vars.origin.x, 500.f, 0.01f) << "through the wall at 256";
    // The gravity factor was set to 1 above, so an unchanged height shows that the move type
    // ignores it.
    EXPECT_EQ(ghost->vars.origin.z, 100.f);
    EXPECT_NEAR(ghost->vars.angles.y, 45.f, 0.01f);
    EXPECT_EQ(ghost->vars.user_int3, 0);
    // Both sides are checked because an impact would count a touch on the world as well as on the
    // mover.
    EXPECT_EQ(World()->vars.user_int3, 0);
    EXPECT_NEAR(ghost->vars.absmin.x, 492.f, 0.01f) << "relinked";
}

TEST_F(PhysicsTest, FollowSitsOnItsAimentEveryFrame) {
    ASSERT_TRUE(StartRoom());
    edict_s* leader = Mover(MOVETYPE_NOCLIP, Vector(0, 0, 100), Vector(30, 20, 10));
    edict_s* follower = Mover(MOVETYPE_FOLLOW, Vector(-50, 0, 0), Vector(), SOLID_NOT);
    ASSERT_TRUE(leader && follower);
    // Turning on three axes makes the angle comparison cover every component.
    leader->vars.avelocity = Vector(10, 20, 30);
    follower->vars.aiment = leader;
    for (int frame = 0; frame < 5; ++frame) {
        RunFrames(7);
        // Equality is exact, so the follower has to take the leader's position of the same frame.
        // One frame of lag would leave it 0.3 units behind in x.
        EXPECT_EQ(follower->vars.origin, leader->vars.origin);
        EXPECT_EQ(follower->vars.angles, leader->vars.angles);
    }
    S().FreeEdict(leader);
    // The position is read after the leader is freed and before another frame runs, so any later
    // move would show.
    const Vector kept = follower->vars.origin;
    RunFrames(3);
    EXPECT_EQ(follower->vars.origin, kept) << "a lost aiment leaves it where it is";
}

// The probe's touch function copies both velocities and the trace globals at the moment it is
// called. The tests read those copies afterwards, which is how the state inside the impact can be
// checked once the box is at rest.
TEST_F(PhysicsTest, AnImpactTouchesBothWaysWithTheTraceAndTheVelocityFromBefore) {
    ASSERT_TRUE(StartRoom());
    edict_s* block = Mover(MOVETYPE_NONE, Vector(0, 0, 8));
    edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 60));
    ASSERT_TRUE(block && box);
    ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
    EXPECT_EQ(box->vars.groundentity, block);
    // The block's top is at z = 16 and the box reaches 8 below its origin, which gives 24.
    EXPECT_NEAR(box->vars.origin.z, 24.f, 0.1f);
    // Exactly one touch: lying on the block afterwards does not count as another impact.
    EXPECT_EQ(box->vars.user_int3, 1);
    EXPECT_EQ(box->vars.user_edict3, block);
    // The underside falls 36 units, from 52 to 16, which at gravity 800 builds up a speed of about
    // 240. A velocity taken after the clip would be near zero and fail this bound.
    EXPECT_LT(box->vars.user_vec1.z, -100.f) << "the mover's velocity before the clip";
    EXPECT_EQ(box->vars.user_vec3, Vector(0, 0, 1)) << "the impact trace in the globals";
    EXPECT_LT(box->vars.user_float3, 1.f);
    EXPECT_EQ(block->vars.user_int3, 1);
    EXPECT_EQ(block->vars.user_edict3, box);
    EXPECT_LT(block->vars.user_vec2.z, -100.f) << "the other touch also comes before the clip";
    EXPECT_EQ(block->vars.user_vec3, Vector(0, 0, 1));
}

TEST_F(PhysicsTest, WorldImpactsTouchTheWorldToo) {
    ASSERT_TRUE(StartRoom());
    edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 60));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
    EXPECT_EQ(box->vars.user_edict3, World());
    // The exact count also shows that the resting box does not touch the world again in later
    // frames.
    EXPECT_EQ(World()->vars.user_int3, 1);
    EXPECT_EQ(World()->vars.user_edict3, box);
}

// Being non-solid switches off the touch calls, not the collision with the floor.
TEST_F(PhysicsTest, ANonSolidMoverLandsWithoutTouches) {
    ASSERT_TRUE(StartRoom());
    edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 60), Vector(), SOLID_NOT);
    ASSERT_NE(box, nullptr);
    ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
    EXPECT_NEAR(box->vars.origin.z, 8.f, 0.1f) << "it still meets the floor";
    EXPECT_EQ(box->vars.user_int3, 0);
    EXPECT_EQ(World()->vars.user_int3, 0);
}

// The link works from either end: it makes no difference whether the falling box or the block
// below it names the other as owner.
TEST_F(PhysicsTest, OwnerAndOwnedPassThroughEachOther) {
    ASSERT_TRUE(StartRoom());
    for (bool moverOwned : {true, false}) {
        edict_s* block = Mover(MOVETYPE_NONE, Vector(0, 0, 8));
        edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 60));
        ASSERT_TRUE(block && box);
        if (moverOwned) box->vars.owner = block;
        else block->vars.owner = box;
        ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
        // The block fills z = 0 to 16 at the same spot, so a rest height of 8 means the box fell
        // right into it; a collision would have left it at 24.
        EXPECT_NEAR(box->vars.origin.z, 8.f, 0.1f) << "down to the floor, owned " << moverOwned;
        EXPECT_EQ(box->vars.groundentity, World());
        EXPECT_EQ(block->vars.user_int3, 0);
        // Both go before the second round, which places its pair at the same points.
        S().FreeEdict(block);
        S().FreeEdict(box);
    }
}

TEST_F(PhysicsTest, AMoverGoneInItsTouchIsLeftAlone) {
    ASSERT_TRUE(StartRoom());
    // Removed at once: the freed slot stays zeroed.
    edict_s* removed = Mover(MOVETYPE_BOUNCE, Vector(0, 0, 40), Vector(0, 0, -200), SOLID_BBOX, 8.f,
                             {{"touchmode", "1"}});
    ASSERT_NE(removed, nullptr);
    // The underside has 32 units to fall, starting at 2 units a frame, so the touch comes after
    // about 14 frames and the rest run with the mover gone.
    RunFrames(20);
    EXPECT_TRUE(removed->free);
    // Had the move gone on after the touch and stored its result, the freed slot would hold a
    // position or velocity again.
    EXPECT_TRUE(removed->vars.origin.IsZero() && removed->vars.velocity.IsZero());
    EXPECT_EQ(removed->vars.flags, 0);
    EXPECT_EQ(World()->vars.user_int3, 0) << "no touch back to the world once gone";

    // Kill-flagged: no touch back, nothing more, freed at the end of the frame.
    edict_s* killed = Mover(MOVETYPE_BOUNCE, Vector(100, 0, 40), Vector(0, 0, -200), SOLID_BBOX, 8.f,
                            {{"touchmode", "3"}});
    ASSERT_NE(killed, nullptr);
    // Touch mode 3 only sets the kill flag, so the edict still exists when the touch returns, and
    // the return touch has to be withheld because of the flag alone.
    RunFrames(20);
    EXPECT_TRUE(killed->free);
    EXPECT_EQ(World()->vars.user_int3, 0);
}

TEST_F(PhysicsTest, AFallingMoverTouchesTheTriggerItPassesAndSoDoesATriggerMover) {
    ASSERT_TRUE(StartRoom());
    edict_s* trigger = Spawn("probe", {{"solid", "1"},
                                       {"origin", "0 0 100"},
                                       {"mins", "-64 -64 -16"},
                                       {"maxs", "64 64 16"}});
    ASSERT_NE(trigger, nullptr);
    RunFrames(1);
    // A zero count here shows that the trigger is not touched while nothing passes through it.
    ASSERT_EQ(trigger->vars.user_int3, 0);
    struct Case {
        int solid;
        bool touches;
    } cases[] = {{SOLID_BBOX, true}, {SOLID_TRIGGER, true}, {SOLID_NOT, false}};
    for (const Case& c : cases) {
        // The same trigger serves every case, so its record is cleared before each fall.
        trigger->vars.user_int3 = 0;
        trigger->vars.user_edict3 = nullptr;
        edict_s* box = Mover(MOVETYPE_TOSS, Vector(0, 0, 200), Vector(), c.solid, 4.f);
        ASSERT_NE(box, nullptr);
        RunUntil([&] { return AtRest(box); }, 300);
        // Only whether it was touched matters, not how often, since the box overlaps the 32 unit
        // deep trigger for several frames.
        EXPECT_EQ(trigger->vars.user_int3 > 0, c.touches) << "solid " << c.solid;
        if (c.touches) {
            EXPECT_EQ(trigger->vars.user_edict3, box);
        }
        S().FreeEdict(box);
    }
}

TEST_F(PhysicsTest, WaterLevelAndTypeOfASinkingBox) {
    // Three pools side by side, 64 deep; a box sinks to the bottom of each.
    struct Case {
        const char* texture;
        float x;
        int type;
    } cases[] = {{"!water", -176.f, CONTENTS_WATER}, {"!slime", 0.f, CONTENTS_SLIME}, {"!lava", 176.f, CONTENTS_LAVA}};
    host::MapBuilder map = Room();
    // Each pool is 160 units wide, so the three cover -256 to -96, -80 to 80 and 96 to 256, and a
    // box 32 units wide in the middle of one stays clear of the others.
    for (const Case& c : cases) map.Liquid(Vector(c.x - 80, -256, 0), Vector(c.x + 80, 256, 64), c.texture);
    ASSERT_TRUE(StartMap(map));
    for (const Case& c : cases) {
        edict_s* box = Mover(MOVETYPE_TOSS, Vector(c.x, 0, 120), Vector(), SOLID_BBOX, 16.f);
        ASSERT_NE(box, nullptr);
        std::vector<int> levels;
        RunUntil(
            [&] {
                // A level is stored only when it differs from the last one. The list is therefore
                // the order of changes, and a skipped or repeated level on the way down would make
                // it differ from 0, 1, 2, 3.
                if (levels.empty() || levels.back() != box->vars.waterlevel) levels.push_back(box->vars.waterlevel);
                return AtRest(box);
            },
            300);
        EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3})) << c.texture;
        EXPECT_EQ(box->vars.watertype, c.type) << c.texture;
        // Lifted out, it is dry again.
        box->vars.origin.z = 120.f;
        // Without the ground flag the box counts as airborne again after being lifted by hand.
        box->vars.flags &= ~FL_ONGROUND;
        RunFrames(1);
        EXPECT_EQ(box->vars.waterlevel, 0);
        EXPECT_EQ(box->vars.watertype, CONTENTS_EMPTY);
        S().FreeEdict(box);
    }
}

// The global is a countdown: while it is above zero a frame touches triggers again even for
// entities that do not move, and takes one off.
TEST_F(PhysicsTest, ForceRetouchTouchesTheTriggersAgainForAsManyFrames) {
    ASSERT_TRUE(StartRoom());
    edict_s* trigger = Spawn("probe", {{"solid", "1"}, {"origin", "0 0 32"}, {"mins", "-64 -64 -32"},
                                       {"maxs", "64 64 32"}});
    edict_s* still = Mover(MOVETYPE_NONE, Vector(0, 0, 8));
    ASSERT_TRUE(trigger && still);
    trigger->vars.user_int3 = 0;  // its spawn relink touched it
    RunFrames(3);
    ASSERT_EQ(trigger->vars.user_int3, 0) << "a still box touches nothing by itself";
    S().Globals().force_retouch = 2.f;
    RunFrames(1);
    EXPECT_EQ(trigger->vars.user_int3, 1);
    EXPECT_EQ(trigger->vars.user_edict3, still);
    EXPECT_EQ(S().Globals().force_retouch, 1.f);
    // Three more frames run but only one retouch is left, so the total ends at 2 and the counter
    // stops at 0.
    RunFrames(3);
    EXPECT_EQ(trigger->vars.user_int3, 2);
    EXPECT_EQ(S().Globals().force_retouch, 0.f);
}

TEST_F(PhysicsTest, AConveyorCarriesWhatRestsOnIt) {
    ASSERT_TRUE(StartRoom());
    edict_s* belt = Spawn("probe", {{"solid", "2"}, {"origin", "0 0 8"}, {"mins", "-200 -32 -8"},
                                    {"maxs", "200 32 8"}});
    edict_s* box = Mover(MOVETYPE_TOSS, Vector(-100, 0, 40));
    ASSERT_TRUE(belt && box);
    // The probe's key handler has no keys for speed and direction, so the belt is set up directly
    // on its edict.
    belt->vars.flags |= FL_CONVEYOR;
    belt->vars.speed = 100.f;
    belt->vars.movedir = Vector(1, 0, 0);
    ASSERT_GT(RunUntil([&] { return AtRest(box); }, 200), 0);
    ASSERT_EQ(box->vars.groundentity, belt);
    // Measured from the landing, so that the fall does not count. Fifty frames at 100 units a
    // second then carry the box 50 units, which leaves it well within the belt's end at x = 200.
    const float x = box->vars.origin.x;
    RunFrames(50);
    EXPECT_NEAR(box->vars.origin.x - x, 50.f, 1.f) << "100 units a second";
    EXPECT_NEAR(box->vars.origin.z, 24.f, 0.1f) << "still on the belt";
    // The belt's motion is movedir times speed, (1, 0, 0) x 100, and is held apart from the box's
    // own velocity. That is why the box can count as at rest while it is being carried.
    EXPECT_EQ(box->vars.basevelocity, Vector(100, 0, 0));
    EXPECT_EQ(box->vars.velocity, Vector()) << "its own velocity stays at rest";
}

// The flag, not the velocity, decides what survives. A frame that finds the flag set clears it and
// keeps the velocity; the next one finds no flag and clears the velocity.
TEST_F(PhysicsTest, ABaseVelocitySetByATouchLastsOneFrame) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Mover(MOVETYPE_NONE, Vector(0, 0, 100));
    ASSERT_NE(e, nullptr);
    e->vars.basevelocity = Vector(5, 0, 0);
    RunFrames(1);
    EXPECT_EQ(e->vars.basevelocity, Vector()) << "without the flag it is cleared";
    e->vars.basevelocity = Vector(5, 0, 0);
    e->vars.flags |= FL_BASEVELOCITY;
    RunFrames(1);
    EXPECT_EQ(e->vars.basevelocity, Vector(5, 0, 0)) << "kept for the frame after the touch";
    EXPECT_FALSE(e->vars.flags & FL_BASEVELOCITY);
    RunFrames(1);
    EXPECT_EQ(e->vars.basevelocity, Vector());
}

}  // namespace
}  // namespace host_test
