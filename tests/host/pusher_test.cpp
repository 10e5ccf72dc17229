// Pushers: riders carried and turned, boxes pushed, blocks undone on the
// spot; push-step boxes that fall, land and float.
#include <gtest/gtest.h>

#include <string>

#include "physics_fixture.h"

namespace host_test {
namespace {

// Checks how moving brushes and push-step boxes act on the boxes around them, by running a real
// map frame by frame and comparing positions. The tests start a map, drop boxes until they rest,
// set a velocity on the mover and then let frames pass. A frame is 0.01 s, so 100 frames at 50
// units a second make 50 units. The user_ fields read back here are counters and pointers that the
// probe entities fill in.
class PusherTest : public PhysicsTest {
protected:
    // The room with a brush pusher: the probe takes "*1" and its bounds.
    edict_s* StartWithPusher(const Vector& mins, const Vector& maxs) {
        host::MapBuilder map = Room();
        // The solid, movetype and targetname keys make the probe a pusher that can be found again
        // by name, since the map start hands back no entity.
        map.BrushEntity("probe", mins, maxs, {{"solid", "4"}, {"movetype", "7"}, {"targetname", "pusher"}});
        if (!StartMap(map)) return nullptr;
        const auto found = S().FindByTargetname("pusher");
        // Null stands for a map that did not start as well as for a missing pusher, so each caller
        // must assert on it before use.
        return found.empty() ? nullptr : found[0];
    }

    // A box dropped onto what lies below it, left when it rests.
    edict_s* DropBox(const Vector& origin) {
        edict_s* box = Mover(MOVETYPE_TOSS, origin);
        // RunUntil answers below zero when the condition has not come true within 300 frames. A
        // box that never settles is therefore reported as null, not returned while still falling.
        if (box && RunUntil([&] { return AtRest(box); }, 300) < 0) return nullptr;
        return box;
    }
};

TEST_F(PusherTest, APusherCarriesTheBoxStandingOnIt) {
    edict_s* plat = StartWithPusher(Vector(-64, -64, 16), Vector(64, 64, 32));
    ASSERT_NE(plat, nullptr);
    edict_s* rider = DropBox(Vector(0, 0, 80));
    edict_s* bystander = DropBox(Vector(150, 0, 40));
    ASSERT_TRUE(rider && bystander);
    // Resting on the pusher is the precondition for being carried; without this check a box lying
    // elsewhere would only fail later, in the distances.
    ASSERT_EQ(rider->vars.groundentity, plat);
    const Vector still = bystander->vars.origin;
    for (const Vector& velocity : {Vector(50, 0, 0), Vector(0, 0, 40), Vector(0, -30, -10)}) {
        // Both starting points are taken anew for each leg, as the pusher goes on from where the
        // last one ended: sideways, up, then sideways and down together.
        const Vector from = rider->vars.origin, platFrom = plat->vars.origin;
        plat->vars.velocity = velocity;
        RunFrames(100);
        plat->vars.velocity = Vector();
        const Vector moved = plat->vars.origin - platFrom;
        EXPECT_NEAR(moved.x, velocity.x, 0.01f);
        EXPECT_NEAR(moved.z, velocity.z, 0.01f);
        const Vector carried = rider->vars.origin - from;
        EXPECT_NEAR(carried.x, moved.x, 0.01f) << VectorText(velocity);
        EXPECT_NEAR(carried.y, moved.y, 0.01f) << VectorText(velocity);
        EXPECT_NEAR(carried.z, moved.z, 0.01f) << VectorText(velocity);
        EXPECT_EQ(rider->vars.groundentity, plat);
    }
    EXPECT_EQ(bystander->vars.origin, still) << "only riders and boxes in the way move";
    EXPECT_EQ(plat->vars.user_float4, 0.f) << "never blocked";
}

TEST_F(PusherTest, ATurningPusherTurnsItsRiderAboutItsOrigin) {
    edict_s* plat = StartWithPusher(Vector(-64, -64, 16), Vector(64, 64, 32));
    ASSERT_NE(plat, nullptr);
    edict_s* rider = DropBox(Vector(32, 0, 80));
    ASSERT_NE(rider, nullptr);
    const float height = rider->vars.origin.z;
    // 90 degrees a second for 100 frames is a quarter turn, so a rider at (32, 0) ends at (0, 32)
    // with its height unchanged.
    plat->vars.avelocity = Vector(0, 90, 0);
    RunFrames(100);
    EXPECT_NEAR(plat->vars.angles.y, 90.f, 0.01f);
    EXPECT_NEAR(rider->vars.origin.x, 0.f, 0.05f);
    EXPECT_NEAR(rider->vars.origin.y, 32.f, 0.05f);
    EXPECT_NEAR(rider->vars.origin.z, height, 0.01f);
    EXPECT_NEAR(rider->vars.angles.y, 90.f, 0.01f) << "turned with it";
    EXPECT_EQ(rider->vars.groundentity, plat);
}

TEST_F(PusherTest, APusherShovesABoxUntilTheWallBlocksItThenStaysAndKeepsItsLtime) {
    edict_s* door = StartWithPusher(Vector(-120, -32, 0), Vector(-100, 32, 64));
    ASSERT_NE(door, nullptr);
    edict_s* box = DropBox(Vector(0, 0, 9));
    ASSERT_NE(box, nullptr);
    // 200 units a second is 2 units a frame. The door's front face starts at -100 and the box's
    // near side at -8, so the first 46 frames or so only close the gap.
    door->vars.velocity = Vector(200, 0, 0);
    ClearProbeLog();

    float ltimeBefore = 0.f;
    Vector originBefore;
    const int frames = RunUntil(
        [&] {
            // The saved time and origin are refreshed only while the door is unblocked, so when
            // the wait ends they hold the state from just before the failed push.
            if (door->vars.user_float4 > 0.f) return true;
            ltimeBefore = door->vars.ltime;
            originBefore = door->vars.origin;
            return false;
        },
        300);
    ASSERT_GT(frames, 0) << "blocked at last";
    // The frame the push failed: Blocked already called, nothing moved.
    EXPECT_EQ(door->vars.user_float4, 1.f);
    EXPECT_EQ(door->vars.user_edict4, box);
    EXPECT_EQ(door->vars.ltime, ltimeBefore);
    EXPECT_EQ(door->vars.origin, originBefore);
    // The log was cleared after the box came to rest, so comparing the whole text also proves that
    // Blocked was called just once, with the door first and the box second.
    const std::string expected = "blocked:" + std::to_string(Number(door)) + ":" + std::to_string(Number(box)) + ";";
    EXPECT_EQ(ProbeLog(), expected);

    // The wall is at 256 and the box reaches 8 units from its centre, which makes 248 the furthest
    // it can get. The door moves in steps of 2 units, so the last step that fits may leave a gap
    // of nearly that much; 2.5 allows for it.
    EXPECT_GT(box->vars.origin.x, 256.f - 8.f - 2.5f) << "shoved up to the wall";
    EXPECT_LE(box->vars.origin.x, 256.f - 8.f);
    EXPECT_NEAR(box->vars.origin.z, 8.f, 0.1f);

    RunFrames(10);
    // One call from the frame that first failed and ten from these frames.
    EXPECT_EQ(door->vars.user_float4, 11.f) << "every frame it tries again";
    EXPECT_EQ(door->vars.ltime, ltimeBefore) << "local time stands while blocked";
    EXPECT_EQ(door->vars.origin, originBefore);

    door->vars.velocity = Vector(-200, 0, 0);  // what a door's Blocked would do: go back
    RunFrames(10);
    // Ten free frames give 0.1 s of local time and 20 units of travel back, while the blocked
    // count stays at 11.
    EXPECT_NEAR(door->vars.ltime, ltimeBefore + 0.1f, 1e-4f);
    EXPECT_NEAR(door->vars.origin.x, originBefore.x - 20.f, 0.01f);
    EXPECT_EQ(door->vars.user_float4, 11.f);
}

TEST_F(PusherTest, APushStepBoxFallsLandsAndKeepsItsLocalTime) {
    ASSERT_TRUE(StartRoom());
    edict_s* box = Mover(MOVETYPE_PUSHSTEP, Vector(0, 0, 100), Vector(), SOLID_BBOX, 16.f);
    ASSERT_NE(box, nullptr);
    const float ltime = box->vars.ltime;
    // The wait must end above zero: a negative answer would mean that the box never landed.
    ASSERT_GT(RunUntil([&] { return (box->vars.flags & FL_ONGROUND) != 0; }, 200), 0);
    EXPECT_NEAR(box->vars.origin.z, 16.f, 0.1f);
    EXPECT_EQ(box->vars.groundentity, World());
    EXPECT_EQ(box->vars.velocity.z, 0.f);
    RunFrames(20);
    EXPECT_NEAR(box->vars.origin.z, 16.f, 0.1f) << "stays on the floor";
    // The 20 frames alone make up 0.2 s; the frames spent falling push the total clearly past it.
    EXPECT_GT(box->vars.ltime, ltime + 0.2f);
    EXPECT_GE(World()->vars.user_int3, 1) << "landing touched the world";
}

TEST_F(PusherTest, APushStepBoxFloatsOnlyWithTheFloatFlag) {
    host::MapBuilder map = Room();
    map.Liquid(Vector(-256, -256, 0), Vector(256, 256, 128));
    ASSERT_TRUE(StartMap(map));
    // Both boxes get the same size, height and skin, so the flag alone decides the outcome. They
    // stand 200 units apart and cannot touch each other.
    struct Case {
        bool floats;
        float x;
    } cases[] = {{true, -100.f}, {false, 100.f}};
    edict_s* boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        boxes[i] = Mover(MOVETYPE_PUSHSTEP, Vector(cases[i].x, 0, 160), Vector(), SOLID_BBOX, 16.f);
        ASSERT_NE(boxes[i], nullptr);
        boxes[i]->vars.skin = 40;  // a pushable's buoyancy scaled by its area
        if (cases[i].floats) boxes[i]->vars.flags |= FL_FLOAT;
    }
    RunFrames(500);
    edict_s* floater = boxes[0];
    edict_s* sinker = boxes[1];
    // The water is 128 deep, and a box resting on the floor has its centre at 16. Anything above
    // 64 is thus well clear of the bottom.
    EXPECT_GT(floater->vars.origin.z, 64.f) << "held up by the water";
    EXPECT_FALSE(floater->vars.flags & FL_ONGROUND);
    EXPECT_GE(floater->vars.waterlevel, 1);
    EXPECT_LE(floater->vars.waterlevel, 2) << "not under";
    EXPECT_NEAR(sinker->vars.origin.z, 16.f, 0.1f) << "down to the floor";
    EXPECT_TRUE(sinker->vars.flags & FL_ONGROUND);
    EXPECT_EQ(sinker->vars.waterlevel, 3);
    EXPECT_EQ(sinker->vars.watertype, CONTENTS_WATER);
}

TEST_F(PusherTest, APushStepBoxShovesABoxInItsWay) {
    ASSERT_TRUE(StartRoom());
    edict_s* crate = Mover(MOVETYPE_PUSHSTEP, Vector(-100, 0, 16.5f), Vector(), SOLID_BBOX, 16.f);
    edict_s* box = DropBox(Vector(-40, 0, 9));  // 36 units ahead of it
    ASSERT_TRUE(crate && box);
    // The crate starts half a unit above the floor and has to land first, so that the slide begins
    // with ground under it.
    ASSERT_GT(RunUntil([&] { return (crate->vars.flags & FL_ONGROUND) != 0; }, 100), 0);
    const float boxX = box->vars.origin.x;
    crate->vars.velocity = Vector(300, 0, 0);
    RunFrames(80);
    // The gap is 36 units, so a slide of more than 50 proves that the crate reached the box and
    // had to move it by at least 14.
    EXPECT_GT(crate->vars.origin.x, -100.f + 50.f) << "it slid";
    EXPECT_EQ(crate->vars.velocity, Vector()) << "and its friction stopped it";
    EXPECT_GT(box->vars.origin.x, boxX + 10.f) << "and took the box along";
    // Half widths of 16 and 8 keep the centres at least 24 apart; the small allowance is for
    // rounding.
    EXPECT_GE(box->vars.origin.x - crate->vars.origin.x, 24.f - 0.01f) << "never inside each other";
}

}  // namespace
}  // namespace host_test
