// Entity creation and dispatch as the engine drives them: factories, spawn
// rules (kill flag, global names), the point entities, the collision box
// and the dispatchers' guards.
#include <gtest/gtest.h>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Every test here starts with a room already running. Entities are then made in one of three ways:
// Created gives an edict with its object but leaves the spawn call to the test, Spawn runs the
// host's whole spawn path and can return null, and CreateEntity gives a bare edict with no object.
// ASSERT_TRUE returns only from SetUp, but gtest skips the test body after a fatal failure there.
class DispatchTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

TEST_F(DispatchTest, ASecondFactoryCallKeepsTheFirstObject) {
    edict_s* e = Created("info_player_deathmatch");
    void* object = e->private_data;
    ASSERT_NE(object, nullptr);
    // Factories are exported under the class name and take the entvars. Calling the same class
    // again, and then a different one, must both leave private_data alone, or the first object
    // would be lost.
    reinterpret_cast<EntityFactoryFn>(S().ModuleSymbol("info_player_deathmatch"))(&e->vars);
    reinterpret_cast<EntityFactoryFn>(S().ModuleSymbol("info_null"))(&e->vars);
    EXPECT_EQ(e->private_data, object);
}

TEST_F(DispatchTest, SpawnPresetsTheBoxAroundTheOrigin) {
    edict_s* e = Spawn("info_player_start", {{"origin", "10 20 30"}});
    ASSERT_NE(e, nullptr);
    // The box is the origin widened by one unit on each side: 10 20 30 gives 9 19 29 to 11 21 31.
    EXPECT_EQ(e->vars.absmin, Vector(9, 19, 29));
    EXPECT_EQ(e->vars.absmax, Vector(11, 21, 31));
    EXPECT_EQ(e->vars.solid, SOLID_NOT);
}

TEST_F(DispatchTest, SpawnAsksForRemovalOfAKillFlaggedEntity) {
    edict_s* e = Created("info_landmark");
    // Here the flag is set directly, so the -1 comes straight from the dispatcher. The next Spawn
    // sends the same flag as key text, hence the decimal 1073741824 (2 to the 30th), and the host
    // acts on the -1.
    e->vars.flags = FL_KILLME;
    EXPECT_EQ(S().Entries().DispatchSpawn(e), -1);
    EXPECT_EQ(Spawn("info_landmark", {{"flags", "1073741824"}}), nullptr) << "the host removes it";
}

TEST_F(DispatchTest, SpawnWithoutAnObjectDoesNothing) {
    edict_s* e = S().Engine().CreateEntity();
    // With this origin a preset box would begin at 4 4 4, so a zero absmin proves that the spawn
    // stopped before touching the box.
    e->vars.origin = Vector(5, 5, 5);
    EXPECT_EQ(S().Entries().DispatchSpawn(e), 0);
    EXPECT_EQ(e->vars.absmin, Vector());
}

TEST_F(DispatchTest, InfoNullFreesItselfAtSpawn) {
    edict_s* e = Created("info_null");
    // Taken before the spawn, because freeing the edict raises its serial number by one.
    // DispatchSpawn still answers 0 here: the entity frees itself instead of asking the host for
    // removal.
    const int serial = e->serial_number;
    EXPECT_EQ(S().Entries().DispatchSpawn(e), 0);
    EXPECT_TRUE(e->free);
    EXPECT_EQ(e->serial_number, serial + 1);
    EXPECT_EQ(Spawn("info_null"), nullptr);
}

TEST_F(DispatchTest, PointEntitiesOfAMapAreNotSolidAndInfoNullIsGone) {
    host::MapBuilder map = Room();
    map.PointEntity("info_player_start", Vector(0, 0, 40));
    map.PointEntity("info_landmark", Vector(8, 8, 8), {{"targetname", "mark"}});
    map.PointEntity("info_null", Vector(1, 2, 3), {{"targetname", "spot"}});
    ASSERT_TRUE(StartMap(map, "points"));
    EXPECT_EQ(S().FindByClass("info_player_start").size(), 1u);
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 1u);
    ASSERT_EQ(S().FindByTargetname("mark").size(), 1u);
    EXPECT_EQ(S().FindByTargetname("mark")[0]->vars.solid, SOLID_NOT);
    EXPECT_TRUE(S().FindByTargetname("spot").empty());
    // A few frames run first, so that errors raised after loading are caught too.
    RunFrames(10);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(DispatchTest, NewGlobalEntityIsRecordedForThisMap) {
    edict_s* first = Spawn("info_landmark", {{"globalname", "gate"}});
    ASSERT_NE(first, nullptr);
    // No record of the name exists yet, so the entity is stored with the current map and stays
    // awake.
    EXPECT_FALSE(first->vars.flags & FL_DORMANT);
    // The record now says "this map", so a second one stays awake too.
    edict_s* second = Spawn("info_landmark", {{"globalname", "gate"}});
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->vars.flags & FL_DORMANT);
}

TEST_F(DispatchTest, GlobalEntityOfAnotherMapSleeps) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "lift"}}), nullptr);
    // The global records survive a level change, so "lift" still belongs to the map before this
    // one.
    ASSERT_TRUE(S().ChangeLevelText("othermap", Room().Text()));
    // nextthink and movetype start out nonzero, so the checks below show that going dormant clears
    // them.
    edict_s* e = Spawn("info_landmark", {{"globalname", "lift"}, {"nextthink", "5"}, {"movetype", "7"}});
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->vars.flags & FL_DORMANT);
    EXPECT_EQ(e->vars.solid, SOLID_NOT);
    EXPECT_EQ(e->vars.movetype, MOVETYPE_NONE);
    EXPECT_TRUE(e->vars.effects & EF_NODRAW);
    EXPECT_EQ(e->vars.nextthink, 0.0f);
    // A name this map has never seen is recorded awake.
    edict_s* fresh = Spawn("info_landmark", {{"globalname", "door"}});
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->vars.flags & FL_DORMANT);
}

TEST_F(DispatchTest, ResetGlobalStateForgetsOtherMaps) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "lift"}}), nullptr);
    // Without this call the steps match the test above and the second "lift" would sleep.
    S().Entries().ResetGlobalState();
    ASSERT_TRUE(S().ChangeLevelText("othermap", Room().Text()));
    edict_s* e = Spawn("info_landmark", {{"globalname", "lift"}});
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->vars.flags & FL_DORMANT);
}

TEST_F(DispatchTest, ADormantThinkerIsReportedAndStillDispatched) {
    edict_s* e = Spawn("info_landmark");
    ASSERT_NE(e, nullptr);
    // Set by hand after the spawn, since an entity without a global name is not put to sleep by
    // the spawn rules.
    e->vars.flags |= FL_DORMANT;
    S().Entries().DispatchThink(e);
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Dormant entity info_landmark is thinking!!\n");
}

TEST_F(DispatchTest, DispatchersTolerateMissingPartners) {
    edict_s* e = Spawn("info_landmark");
    edict_s* bare = S().Engine().CreateEntity();
    ASSERT_NE(e, nullptr);
    const entry_table_s& entries = S().Entries();
    // The calls cover a null partner, a partner without an object, and a bare edict as the entity
    // itself. None may crash or raise an error alert.
    entries.DispatchBlocked(e, nullptr);
    entries.DispatchUse(e, nullptr);
    entries.DispatchTouch(e, bare);
    entries.DispatchTouch(bare, e);
    entries.DispatchThink(bare);
    entries.DispatchUse(bare, e);
    entries.DispatchBlocked(bare, e);
    EXPECT_TRUE(Alerts(at_error).empty());
}

TEST_F(DispatchTest, RotatedBrushBoxHoldsEveryRotation) {
    struct Case {
        bool withObject;
        int solid;
        Vector angles;
        Vector absmin, absmax;
    };
    // A turned SOLID_BSP entity gets a cube from its largest absolute extent: 30 from the mins and
    // maxs below, plus the one unit margin, gives 31 on each axis. Without angles, or with
    // SOLID_BBOX, each axis keeps its own extent plus one: 11, 21, 31. Having an object makes no
    // difference.
    const Case cases[] = {
        {false, SOLID_BSP, {0, 90, 0}, {-31, -31, -31}, {31, 31, 31}},
        {true, SOLID_BSP, {0, 90, 0}, {-31, -31, -31}, {31, 31, 31}},
        {false, SOLID_BSP, {0, 0, 0}, {-11, -21, -31}, {11, 21, 31}},
        {true, SOLID_BBOX, {0, 90, 0}, {-11, -21, -31}, {11, 21, 31}},
    };
    for (const Case& c : cases) {
        edict_s* e = c.withObject ? Created("info_landmark") : S().Engine().CreateEntity();
        e->vars.solid = c.solid;
        e->vars.angles = c.angles;
        e->vars.mins = Vector(-10, -20, -30);
        e->vars.maxs = Vector(10, 20, 30);
        S().Entries().DispatchObjectCollsionBox(e);
        EXPECT_EQ(e->vars.absmin, c.absmin) << c.withObject << " " << c.solid;
        EXPECT_EQ(e->vars.absmax, c.absmax) << c.withObject << " " << c.solid;
    }
}

}  // namespace
}  // namespace host_test
