// Removal: at once through RemoveEntity (also from inside the entity's own
// spawn, think or touch), at the end of the frame through the kill flag;
// serial numbers and the 0.5 s wait before a slot is used again.
#include <gtest/gtest.h>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class RemovalTest : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

TEST_F(RemovalTest, RemoveEntityOfItselfInsideItsThinkFreesAtOnce) {
    edict_s* a = Spawn("probe", {{"mode", "1"}, {"delay", "0.01"}});
    edict_s* b = Spawn("probe", {{"delay", "0.01"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int serial = a->serial_number;
    RunFrames(2);
    EXPECT_TRUE(a->free);
    EXPECT_EQ(a->private_data, nullptr);
    EXPECT_EQ(a->serial_number, serial + 1);
    EXPECT_EQ(a->vars.classname, 0) << "variables are zeroed";
    EXPECT_EQ(b->vars.user_int1, 1) << "the walk goes on after a removal";
}

TEST_F(RemovalTest, RemoveEntityOfALaterEntityInsideAThinkStopsItsThink) {
    // a removes b in the frame where b would think; b would have removed c.
    edict_s* a = Spawn("probe", {{"mode", "2"}, {"delay", "0.01"}});
    edict_s* b = Spawn("probe", {{"mode", "2"}, {"delay", "0.01"}});
    edict_s* c = Spawn("probe");
    ASSERT_TRUE(a && b && c);
    ASSERT_LT(Number(a), Number(b));
    a->vars.user_edict1 = b;
    b->vars.user_edict1 = c;
    RunFrames(2);
    EXPECT_TRUE(b->free);
    EXPECT_FALSE(c->free) << "a freed edict does not think";
    EXPECT_EQ(a->vars.user_int1, 1);
}

TEST_F(RemovalTest, KillFlagFreesAtTheEndOfTheFrame) {
    edict_s* a = Spawn("probe", {{"mode", "4"}, {"delay", "0.01"}});
    // Thinks later in the same frame and creates an entity: a's slot is
    // still in use then, so the new one lands elsewhere.
    edict_s* b = Spawn("probe", {{"mode", "6"}, {"delay", "0.01"}});
    ASSERT_TRUE(a && b);
    const int serial = a->serial_number;
    RunFrames(1);
    ASSERT_EQ(a->vars.user_int1, 0);
    RunFrames(1);
    ASSERT_EQ(b->vars.user_int1, 1);
    ASSERT_NE(b->vars.user_edict2, nullptr);
    EXPECT_NE(b->vars.user_edict2, a);
    EXPECT_TRUE(a->free);
    EXPECT_EQ(a->serial_number, serial + 1);
}

TEST_F(RemovalTest, AFreedSlotWaitsHalfASecondBeforeReuse) {
    edict_s* a = Spawn("probe");
    ASSERT_NE(a, nullptr);
    const int slot = Number(a);
    S().FreeEdict(a);
    edict_s* b = Spawn("probe");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(Number(b), slot);
    S().FreeEdict(b);
    RunFrames(49);
    edict_s* c = Spawn("probe");
    EXPECT_NE(Number(c), slot) << "0.49 s after the free";
    RunFrames(1);
    edict_s* d = Spawn("probe");
    EXPECT_EQ(Number(d), slot) << "0.5 s after the free, the lowest free slot again";
    EXPECT_GT(slot, S().Globals().max_clients) << "client slots are never handed out";
}

TEST_F(RemovalTest, RemoveEntityInsideItsOwnSpawnIsSafe) {
    const int before = S().Engine().EntityCount();
    EXPECT_EQ(Spawn("probe", {{"mode", "7"}}), nullptr);
    EXPECT_EQ(S().Engine().EntityCount(), before);
}

TEST_F(RemovalTest, SpawnAnsweringMinusOneFreesTheEdict) {
    const int before = S().Engine().EntityCount();
    EXPECT_EQ(Spawn("probe", {{"spawnresult", "-1"}}), nullptr);
    EXPECT_EQ(S().Engine().EntityCount(), before);
}

TEST_F(RemovalTest, ATriggerRemovingItselfInItsTouchIsSafe) {
    const Keys box = {{"solid", "1"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}};
    Keys first = box;
    first.push_back({"touchmode", "1"});
    first.push_back({"origin", "100 0 50"});
    edict_s* trigger = Spawn("probe", first);
    edict_s* later = Spawn("probe", box);
    edict_s* mover = Spawn("probe", {{"solid", "2"}, {"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}});
    ASSERT_TRUE(trigger && later && mover);
    // Put the second trigger in place without a relink of its own.
    later->vars.origin = Vector(100, 0, 50);
    later->vars.absmin = later->vars.origin + later->vars.mins;
    later->vars.absmax = later->vars.origin + later->vars.maxs;
    const int touches = later->vars.user_int3;
    const Vector inside(100, 0, 50);
    S().Engine().SetOrigin(mover, inside);
    EXPECT_TRUE(trigger->free);
    EXPECT_EQ(later->vars.user_int3, touches + 1) << "the walk goes on to the next trigger";
    EXPECT_EQ(later->vars.user_edict3, mover);
}

class FewEdictsTest : public ProbeTest {
protected:
    host::Options MakeOptions() const override {
        host::Options options = ProbeTest::MakeOptions();
        options.maxEntities = 16;
        return options;
    }
};

TEST_F(FewEdictsTest, RunningOutOfEdictsEndsTheRunWithAReason) {
    ASSERT_TRUE(StartRoom());
    // World and 8 client slots leave 7 entities; CreateEntity never answers null.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 8; ++i) S().Engine().CreateEntity();
        },
        ::testing::ExitedWithCode(5), "no free edicts \\(max_entities 16\\)");
}

}  // namespace
}  // namespace host_test
