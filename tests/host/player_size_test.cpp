// A player's size follows his stance: after every user command his box is
// the hull the movement code used, and his hit boxes go with it.
#include <gtest/gtest.h>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr float kStand = 36.f;  // a standing player's origin above the floor
constexpr float kDuck = 18.f;   // a ducked one's

class PlayerSizeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(StartRoom());
        slot_ = S().AddClient("Crouch");
        ASSERT_GT(slot_, 0);
        RunFrames(2);
        ASSERT_NE(P(), nullptr);
        S().SetPos(slot_, Vector(0, 0, kStand + 1), Vector(0, 0, 0));
        RunFrames(20);
        ASSERT_NEAR(V().origin.z, kStand, 0.1f) << "standing on the floor";
    }
    edict_s* P() { return S().ClientEdict(slot_); }
    entvars_s& V() { return P()->vars; }
    void Hold(int buttons) { S().SetInput(slot_, 0.f, 0.f, 0.f, buttons, Vector(0, 0, 0)); }
    // A line across the player, 200 units in front of him to 200 behind, at height z.
    TraceResult Across(float z) {
        TraceResult tr{};
        S().Engine().TraceLine(Vector(200, 0, z), Vector(-200, 0, z), dont_ignore_monsters, nullptr, &tr);
        return tr;
    }
    int slot_ = -1;
};

TEST_F(PlayerSizeTest, TheBoxFollowsTheHullOfEveryCommand) {
    EXPECT_EQ(V().mins, Vector(-16, -16, -36));
    EXPECT_EQ(V().maxs, Vector(16, 16, 36));
    Hold(IN_DUCK);
    RunFrames(60);
    ASSERT_TRUE(V().flags & FL_DUCKING);
    EXPECT_NEAR(V().origin.z, kDuck, 0.1f);
    EXPECT_EQ(V().mins, Vector(-16, -16, -18)) << "the ducked hull";
    EXPECT_EQ(V().maxs, Vector(16, 16, 18));
    EXPECT_EQ(V().size, Vector(32, 32, 36));
    EXPECT_NEAR(V().absmax.z, 2.f * kDuck, 1.5f) << "relinked with the ducked box";
    Hold(0);
    RunFrames(60);
    ASSERT_FALSE(V().flags & FL_DUCKING);
    EXPECT_EQ(V().mins, Vector(-16, -16, -36)) << "standing again";
    EXPECT_EQ(V().maxs, Vector(16, 16, 36));
}

TEST_F(PlayerSizeTest, TracesMeetTheDuckedBoxAndItsHitBoxes) {
    // Standing: a line at head height hits the head.
    const float standingHead = kStand + 30.f;
    TraceResult tr = Across(standingHead);
    ASSERT_EQ(tr.hit, P());
    EXPECT_EQ(tr.hitgroup, 1);

    Hold(IN_DUCK);
    RunFrames(60);
    ASSERT_TRUE(V().flags & FL_DUCKING);
    tr = Across(standingHead);
    EXPECT_NE(tr.hit, P()) << "a line over a ducked player's standing head misses him";
    // His head is at the top of the ducked box now.
    tr = Across(V().origin.z + 15.f);
    ASSERT_EQ(tr.hit, P());
    EXPECT_EQ(tr.hitgroup, 1) << "the ducked head";
    tr = Across(V().origin.z + 8.f);
    ASSERT_EQ(tr.hit, P());
    EXPECT_EQ(tr.hitgroup, 2) << "the chest below it";
    // A box the size of a standing player no longer fits the gap above him.
    TraceResult hull{};
    S().Engine().TraceHull(Vector(0, 0, 2.f * kDuck + kStand + 2.f), Vector(0, 0, 2.f * kDuck + kStand - 20.f),
                           dont_ignore_monsters, human_hull, nullptr, &hull);
    EXPECT_EQ(hull.hit, P());
    EXPECT_NEAR(hull.end_pos.z, 2.f * kDuck + kStand, 0.1f) << "stopped on the top of the ducked box";
}

}  // namespace
}  // namespace host_test
