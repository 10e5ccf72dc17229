// env_global's trigger modes and initial state, read from the module's
// global-state list, and the fractions a momentary door is moved to: what a
// map cannot show from outside without a second entity reading it.
#include <gtest/gtest.h>

#include "engine/globalstate.h"
#include "entities/buttons.h"
#include "entities/doors.h"
#include "linked_host.h"

namespace linked {
namespace {

// The state list belongs to the module and not to a map, so it is emptied on both sides of a test
// to keep records from leaking into the next.
class GlobalSwitchTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        gGlobalState.ClearStates();
    }
    void TearDown() override { gGlobalState.ClearStates(); }
    GLOBALESTATE State(const char* name) { return gGlobalState.EntityGetState(S().AllocString(name)); }
};

// Each row gives the mode, the record before, and the state expected after one use. Mode 3 swaps
// on and off but leaves dead alone; the rows without a record start from what a missing name reads
// as, off.
TEST_F(GlobalSwitchTest, EachTriggerModeSetsTheStateAndToggleLeavesADeadStateDead) {
    const struct {
        const char* mode;
        GLOBALESTATE before;  // GLOBAL_OFF with no record for "none"
        bool exists;
        GLOBALESTATE after;
    } cases[] = {
        {"0", GLOBAL_ON, true, GLOBAL_OFF},    {"1", GLOBAL_OFF, true, GLOBAL_ON},   {"2", GLOBAL_ON, true, GLOBAL_DEAD},
        {"3", GLOBAL_ON, true, GLOBAL_OFF},    {"3", GLOBAL_OFF, true, GLOBAL_ON},   {"3", GLOBAL_DEAD, true, GLOBAL_DEAD},
        {"7", GLOBAL_OFF, false, GLOBAL_ON},   {"1", GLOBAL_OFF, false, GLOBAL_ON},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartRoom());
        // Cleared again for each row, because the record left by the row before would otherwise
        // decide the result and the count.
        gGlobalState.ClearStates();
        if (c.exists) gGlobalState.EntityAdd(S().AllocString("power"), S().AllocString("testroom"), c.before);
        edict_s* e = Spawn("env_global", {{"globalstate", "power"}, {"triggermode", c.mode}});
        ASSERT_NE(e, nullptr);
        // Nothing is expected of the spawn itself here: the record changes, or is first added,
        // when the entity is used.
        S().Entries().DispatchUse(e, nullptr);
        EXPECT_EQ(State("power"), c.after) << "mode " << c.mode << " from " << c.before;
        EXPECT_EQ(gGlobalState.Count(), 1) << "one record, added when missing";
    }
}

// The steps build on one another: the first spawn must leave the list empty for the second to add
// "lights", and the third then meets that record.
TEST_F(GlobalSwitchTest, TheInitialStateIsAddedOnlyWithItsFlagAndOnlyWhenMissing) {
    ASSERT_TRUE(StartRoom());
    ASSERT_NE(Spawn("env_global", {{"globalstate", "lights"}, {"initialstate", "1"}}), nullptr);
    EXPECT_EQ(gGlobalState.Count(), 0) << "no flag: nothing at spawn";
    ASSERT_NE(Spawn("env_global", {{"globalstate", "lights"}, {"initialstate", "1"}, {"spawnflags", "1"}}), nullptr);
    EXPECT_EQ(State("lights"), GLOBAL_ON);
    // Asks for a different state than the one on record, so a result of on proves that the spawn
    // did not overwrite it.
    ASSERT_NE(Spawn("env_global", {{"globalstate", "lights"}, {"initialstate", "2"}, {"spawnflags", "1"}}), nullptr);
    EXPECT_EQ(State("lights"), GLOBAL_ON) << "an existing state is kept";
    EXPECT_EQ(gGlobalState.Count(), 1);
    ASSERT_NE(Spawn("env_global", {{"globalstate", "odd"}, {"initialstate", "9"}, {"spawnflags", "1"}}), nullptr);
    EXPECT_EQ(State("odd"), GLOBAL_OFF) << "a number that is no state counts as off";
    EXPECT_EQ(Spawn("env_global", {{"triggermode", "1"}}), nullptr) << "no state name: removed at spawn";
}

// Only USE_SET moves the door, and its value is the fraction of the way. Full travel is 126, so
// 0.5 ends at 63 and -0.5 at -63, below the closed place, while 1.5 is held at 126.
TEST_F(GlobalSwitchTest, AMomentaryDoorGoesToTheFractionItIsSetToWithNoLowerBound) {
    ASSERT_TRUE(StartRoom());
    const struct {
        USE_TYPE type;
        float value;
        float z;  // where it ends; 126 is open
    } cases[] = {{USE_SET, 1.5f, 126.f}, {USE_SET, 0.5f, 63.f}, {USE_SET, -0.5f, -63.f}, {USE_ON, 1.f, 0.f},
                 {USE_TOGGLE, 1.f, 0.f}, {USE_SET, 0.f, 0.f}};
    for (const auto& c : cases) {
        // A new map for each row puts the door back at its closed place, so the height measured
        // comes from one use alone.
        host::MapBuilder map = Room();
        // The brush is 128 tall and travels 2 less than that; angle -1 means straight up.
        map.BrushEntity("momentary_door", Vector(-64, -200, 0), Vector(-48, -136, 128), {{"targetname", "lift"}, {"angle", "-1"}});
        ASSERT_TRUE(StartMap(map));
        auto found = S().FindByTargetname("lift");
        ASSERT_EQ(found.size(), 1u);
        CBaseEntity* lift = CBaseEntity::Instance(found[0]);
        lift->Use(nullptr, nullptr, c.type, c.value);
        // Long enough for the door to arrive, as the check wants its resting place and not a point
        // on the way.
        S().RunSeconds(0.3f);
        EXPECT_NEAR(found[0]->vars.origin.z, c.z, 1e-3f) << "use " << c.type << " value " << c.value;
    }
}

}  // namespace
}  // namespace linked
