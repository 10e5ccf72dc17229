// Level start: the order of the calls, keys in file order, the world first,
// activation, and maps that fail to load.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class LevelStartTest : public ProbeTest {};

TEST_F(LevelStartTest, WorldThenEntitiesInFileOrderThenActivation) {
    host::MapBuilder map;
    map.WorldKey("message", "hello").WorldKey("skyname", "night");
    map.Room(Vector(-128, -128, 0), Vector(128, 128, 128));
    map.PointEntity("probe", Vector(1, 2, 3), {{"targetname", "first"}, {"mode", "0"}});
    map.PointEntity("probe", Vector(4, 5, 6), {{"targetname", "second"}});
    ClearProbeLog();
    ASSERT_TRUE(StartMap(map, "order"));
    const std::string log = ProbeLog();
    // A new game: the global state reset and the new-level parameters first;
    // the world's keys, then its spawn; each entity's keys, then its spawn;
    // activation with the highest used edict + 1; the encoders once.
    const std::string world = "resetglobals;parmsnew;key:worldspawn:message;key:worldspawn:skyname;spawn:0;";
    ASSERT_EQ(log.rfind(world, 0), 0u) << log;
    const int first = Number(S().FindByTargetname("first").at(0));
    const int second = Number(S().FindByTargetname("second").at(0));
    EXPECT_EQ(second, first + 1);
    const std::string rest = log.substr(world.size());
    const std::string expected = "key:probe:origin;key:probe:targetname;key:probe:mode;spawn:" +
                                 std::to_string(first) + ";key:probe:origin;key:probe:targetname;spawn:" +
                                 std::to_string(second) + ";activate:" + std::to_string(second + 1) + ":8;encoders;";
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(log.find("classname"), std::string::npos) << "classname is not fed as a key";

    edict_s* worldEdict = S().Edict(0);
    EXPECT_FALSE(worldEdict->free);
    EXPECT_STREQ(Str(worldEdict->vars.classname), "worldspawn");
    EXPECT_STREQ(Str(worldEdict->vars.model), "*0");
    EXPECT_EQ(worldEdict->vars.modelindex, 1);
    EXPECT_EQ(worldEdict->vars.solid, SOLID_BSP);
    EXPECT_STREQ(Str(S().Globals().map_name), "order");
    EXPECT_EQ(S().Globals().time, 1.0f);
}

TEST_F(LevelStartTest, ANewLevelFreesTheOldOneAndRestartsTheClock) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"targetname", "old"}});
    ASSERT_NE(e, nullptr);
    const int serial = e->serial_number;
    RunFrames(250);
    EXPECT_GT(S().Globals().time, 3.0f);
    ClearProbeLog();
    ASSERT_TRUE(StartMap(Room(), "again"));
    EXPECT_TRUE(S().FindByTargetname("old").empty());
    EXPECT_EQ(e->serial_number, serial + 1);
    EXPECT_EQ(S().Globals().time, 1.0f);
    EXPECT_EQ(ProbeLog().find("encoders;"), std::string::npos) << "encoders register once per process";
    // Slots freed by the old level are free at once in the new one.
    edict_s* fresh = Spawn("probe");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Number(fresh), S().Globals().max_clients + 1);
}

TEST_F(LevelStartTest, AMapThatDoesNotParseIsRefusedWithFileLineAndReason) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"targetname", "survivor"}});
    ASSERT_NE(e, nullptr);
    const std::string broken = "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 )\n";
    EXPECT_FALSE(S().StartMapText("broken", broken));
    EXPECT_TRUE(S().MapFailed());
    EXPECT_TRUE(Saw("ERROR: maps/broken.map:")) << "file and line";
    EXPECT_STREQ(Str(S().Globals().map_name), "testroom") << "the old level goes on";
    EXPECT_FALSE(e->free);
}

TEST_F(LevelStartTest, AMissingMapIsRefused) {
    EXPECT_FALSE(S().StartMap("no_such_map_here"));
    EXPECT_TRUE(Saw("maps/no_such_map_here.map: no such map"));
    EXPECT_FALSE(S().LevelActive());
}

TEST_F(LevelStartTest, MapCommandFromTheBufferWaitsForTheEndOfTheFrame) {
    ASSERT_TRUE(StartRoom());
    RunFrames(5);
    edict_s* e = Spawn("probe", {{"targetname", "before"}});
    ASSERT_NE(e, nullptr);
    // Queued as the module would: runs at the next frame start, and the level
    // changes at the end of that frame.
    S().Engine().ServerCommand("restart\n");
    RunFrames(1);
    EXPECT_TRUE(S().FindByTargetname("before").empty());
    EXPECT_EQ(S().Globals().time, 1.0f);
    EXPECT_EQ(S().ServerCommands().back(), "restart\n");
}

TEST_F(LevelStartTest, StartLevelChangeHappensAtTheEndOfTheFrame) {
    ASSERT_TRUE(StartRoom());
    RunFrames(3);
    S().Engine().StartLevelChange("../../etc/passwd", nullptr);
    EXPECT_FALSE(S().Logs().EngineErrors().empty()) << "a bad map name is refused";
    S().Engine().StartLevelChange("testroom", "landmark1");
    ASSERT_EQ(R().levelChanges.size(), 2u);
    EXPECT_EQ(R().levelChanges.back().landmark, "landmark1");
    EXPECT_GT(S().Globals().time, 1.0f) << "not at once";
    RunFrames(1);
    EXPECT_EQ(S().Globals().time, 1.0f);
    EXPECT_STREQ(Str(S().Globals().start_spot), "landmark1");
}

}  // namespace
}  // namespace host_test
