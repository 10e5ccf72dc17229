// Level changes through landmarks, through the host: the change-level
// trigger, what travels with the player (his health, armour and weapons,
// entities in the transition volume), the level left kept for a return,
// the list of connections, and names that must not reach the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Shared steps for tests that cross from one level to another. The slot from Join stays valid
// across a change, so a test can go on reading the same player.
class LevelChange : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Set before a test starts its map, because in deathmatch the trigger changes nothing.
        S().Command("deathmatch 0");
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Joins a player and waits until he stands.
    int Join() {
        const int slot = S().AddClient("walker");
        // Twenty frames let him join and come to rest, so that a later walk begins from the
        // ground.
        RunFrames(20);
        EXPECT_TRUE(S().InServer(slot));
        return slot;
    }
    // Walks the player along x (+1 east, -1 west) until the level is another
    // (at most 3 s); the map name then.
    std::string WalkUntilTheLevelChanges(int slot, float direction) {
        const std::string start = R().MapName();
        // Forward speed follows the view, so yaw 0 walks east and yaw 180 west.
        S().SetInput(slot, 320.f, 0.f, 0.f, IN_FORWARD, Vector(0, direction > 0 ? 0.f : 180.f, 0));
        // 300 frames of a hundredth of a second make the 3 s. If nothing happens the starting name
        // is returned, so the caller's check fails instead of the loop running on.
        for (int i = 0; i < 300 && R().MapName() == start; ++i) RunFrames(1);
        // The input outlives the change, so it is set to zero or he would keep walking in the new
        // level.
        S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector(0, direction > 0 ? 0.f : 180.f, 0));
        return R().MapName();
    }
    int CountClass(const char* className) { return static_cast<int>(S().FindByClass(className).size()); }
    // The host's own list, one record for each change carried out, oldest first. It grows over a
    // test, so the way back is entry 1.
    std::vector<host::TransitionRecord>& Transitions() { return R().transitions; }
};

TEST_F(LevelChange, APlayerWalksThroughTheLandmarkWithWhatHeCarriesAndWhatLiesNearIt) {
    ASSERT_TRUE(S().StartMap("sorrel_hall"));
    const int slot = Join();
    // The suit's bit is masked out, since it alone would make the value nonzero without a weapon.
    ASSERT_NE(V(slot).weapons & ~(1 << 31), 0) << "he picked up the handgun at the start";
    const int weapons = V(slot).weapons;
    V(slot).health = 77;
    V(slot).armorvalue = 33;
    // y is 20 rather than 0, so that the check after the change also shows his sideways distance
    // from the landmark being kept.
    S().SetPos(slot, Vector(150, 20, 36), Vector(0, 0, 0));
    RunFrames(2);

    ASSERT_EQ(WalkUntilTheLevelChanges(slot, 1), "sorrel_annex");
    ASSERT_EQ(Transitions().size(), 1u);
    const host::TransitionRecord& t = Transitions()[0];
    EXPECT_EQ(t.from, "sorrel_hall");
    EXPECT_EQ(t.landmark, "passage");
    EXPECT_TRUE(t.useLandmark);
    EXPECT_EQ(t.connection, 0);
    // The same landmark stands at x 192 in the hall and 64 in the annex. Whatever travels is
    // therefore moved by 64 - 192 = -128 along x.
    EXPECT_EQ(t.oldLandmark, Vector(192, 0, 40));
    EXPECT_EQ(t.landmarkOffset, Vector(64, 0, 40));
    EXPECT_TRUE(Saw("CHANGE LEVEL: sorrel_annex passage\n"));

    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    // 128 west of where he touched the trigger in the hall (x 206..208 there).
    EXPECT_GT(V(slot).origin.x, 70.f);
    // 206 to 208 less 128 is 78 to 80, and the bounds leave about ten units on either side for the
    // frames run since.
    EXPECT_LT(V(slot).origin.x, 90.f);
    EXPECT_NEAR(V(slot).origin.y, 20.f, 1.f);
    EXPECT_FLOAT_EQ(V(slot).health, 77.f);
    EXPECT_FLOAT_EQ(V(slot).armorvalue, 33.f);
    EXPECT_EQ(V(slot).weapons, weapons);
    // The 357 in the transition volume came along, 128 further west; the
    // shotgun by the hall's west wall stayed.
    const std::vector<edict_s*> magnums = S().FindByClass("weapon_357");
    ASSERT_EQ(magnums.size(), 1u);
    // 32 here is 160 in the hall, once the 128 are added back.
    EXPECT_NEAR(magnums[0]->vars.origin.x, 32.f, 1.f);
    EXPECT_NEAR(magnums[0]->vars.origin.y, 128.f, 1.f);
    EXPECT_EQ(CountClass("weapon_shotgun"), 0);
}

TEST_F(LevelChange, WalkingBackFindsTheFirstLevelAsItWasLeft) {
    ASSERT_TRUE(S().StartMap("sorrel_hall"));
    const int slot = Join();
    // A carried weapon is still an entity of its class, so the count is 1 and not 0. This is the
    // figure to compare with after the return.
    ASSERT_EQ(CountClass("weapon_9mmhandgun"), 1) << "the one in his hands";
    const int weapons = V(slot).weapons;
    S().SetPos(slot, Vector(150, 0, 36), Vector(0, 0, 0));
    RunFrames(2);
    ASSERT_EQ(WalkUntilTheLevelChanges(slot, 1), "sorrel_annex");
    RunFrames(20);
    // Changed in the annex, so the check in the hall can tell what he brought back from what the
    // hall had kept from his first visit.
    V(slot).health = 55;
    ASSERT_EQ(WalkUntilTheLevelChanges(slot, -1), "sorrel_hall");
    ASSERT_EQ(Transitions().size(), 2u);
    // The second change finds a level visited before, while the first had nothing to return to.
    EXPECT_TRUE(Transitions()[1].returned);
    EXPECT_FALSE(Transitions()[0].returned);
    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    EXPECT_FLOAT_EQ(V(slot).health, 55.f);
    EXPECT_EQ(V(slot).weapons, weapons);
    // Back 128 east of where he left the annex, well west of the trigger.
    EXPECT_GT(V(slot).origin.x, 160.f);
    // The shift is now 128 the other way, so 160 to 200 here stands for 32 to 72 in the annex.
    EXPECT_LT(V(slot).origin.x, 200.f);
    // As it was left: the handgun he took is not lying at the start again,
    // the shotgun is where it was, and the 357 went with him.
    EXPECT_EQ(CountClass("weapon_9mmhandgun"), 1) << "only the one he carries";
    EXPECT_EQ(CountClass("weapon_shotgun"), 1);
    EXPECT_EQ(CountClass("weapon_357"), 1) << "carried back with him, as it lay near the landmark";
    // One trigger means the kept entities took the place of the map's own instead of being added
    // to them.
    EXPECT_EQ(CountClass("trigger_changelevel"), 1);
}

TEST_F(LevelChange, TheConnectionListHoldsEachMapAndLandmarkOnce) {
    host::MapBuilder map = Room();
    map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", "gate"}});
    map.PointEntity("info_landmark", Vector(-100, 0, 40), {{"targetname", "door"}});
    // Four triggers give two connections: the first two name the same map and landmark and count
    // once, and the last names a landmark that is not in the level, so it is reported and left
    // out.
    map.BrushEntity("trigger_changelevel", Vector(200, -32, 0), Vector(232, 32, 64), {{"map", "sorrel_box"}, {"landmark", "gate"}}, "trigger");
    map.BrushEntity("trigger_changelevel", Vector(200, 64, 0), Vector(232, 96, 64), {{"map", "sorrel_box"}, {"landmark", "gate"}}, "trigger");
    map.BrushEntity("trigger_changelevel", Vector(-232, -32, 0), Vector(-200, 32, 64), {{"map", "sorrel_room"}, {"landmark", "door"}}, "trigger");
    map.BrushEntity("trigger_changelevel", Vector(-232, 64, 0), Vector(-200, 96, 64), {{"map", "sorrel_room"}, {"landmark", "nowhere"}}, "trigger");
    ASSERT_TRUE(StartMap(map));
    Join();
    // The change is asked for by command, so nobody has to reach a trigger. The list is made
    // during the change.
    S().Command("changelevel sorrel_box gate");
    RunFrames(2);
    ASSERT_EQ(R().MapName(), "sorrel_box");
    const auto& calls = R().calls;
    std::string list;
    // The loop keeps the text of the last such call, the one that belongs to the latest change.
    for (const auto& c : calls)
        if (c.name == "ParmsChangeLevel") list = c.text;
    EXPECT_EQ(list, "sorrel_box gate;sorrel_room door");
    EXPECT_TRUE(Saw("Can't find landmark nowhere\n"));
}

TEST_F(LevelChange, BadNamesAreRefusedAndNothingChanges) {
    struct Case {
        const char* map;
        const char* landmark;
    };
    // Two rows spoil the map name and two the landmark, with parts of a path or with a semicolon,
    // which separates console commands.
    const Case cases[] = {
        {"../secret", "gate"}, {"box;quit", "gate"}, {"sorrel_box", "ga;te"}, {"sorrel_box", ".."},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a refusal reported for the row before cannot be found again.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        // The landmark carries the same bad name as the trigger, so it does exist and the refusal
        // must come from the name itself.
        map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", c.landmark}});
        map.BrushEntity("trigger_changelevel", Vector(96, -256, 0), Vector(160, 256, 256), {{"map", c.map}, {"landmark", c.landmark}}, "trigger");
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        S().SetPos(slot, Vector(128, 0, 36));
        RunFrames(5);
        EXPECT_EQ(R().MapName(), "testroom") << c.map;
        EXPECT_TRUE(R().levelChanges.empty()) << c.map;
        bool refused = false;
        for (const std::string& line : Alerts(at_error)) refused = refused || line.find("refused") != std::string::npos;
        EXPECT_TRUE(refused) << c.map << " " << c.landmark;
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(LevelChange, AQuoteInAUsedTriggersMapNameIsRefused) {
    host::MapBuilder map = Room();
    map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", "gate"}});
    ASSERT_TRUE(StartMap(map));
    Join();
    // Spawned directly because a quote inside a value would end that value in the map's entity
    // text. The trigger is then fired through DispatchUse, which covers the route that needs no
    // touch.
    edict_s* trigger = Spawn("trigger_changelevel", {{"map", "box\"x"}, {"landmark", "gate"}, {"targetname", "go"}, {"spawnflags", "2"}});
    ASSERT_NE(trigger, nullptr);
    S().Entries().DispatchUse(trigger, nullptr);
    RunFrames(2);
    EXPECT_TRUE(R().levelChanges.empty());
    EXPECT_EQ(R().MapName(), "testroom");
    EXPECT_TRUE(Saw("Level change to 'box\"x' through 'gate' refused: not a valid map or landmark name\n"));
}

TEST_F(LevelChange, ALongMapNameIsReportedAndCut) {
    // Forty characters exceed the 32 there is room for. One of those is the closing zero, so 31
    // letters are left.
    const std::string forty(40, 'm');
    host::MapBuilder map = Room();
    map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", "gate"}});
    map.BrushEntity("trigger_changelevel", Vector(96, -256, 0), Vector(160, 256, 256), {{"map", forty}, {"landmark", "gate"}}, "trigger");
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("Map name '" + forty + "' too long (32 chars)\n"));
    // The host now records a request without carrying it out, so the shortened name can be read
    // although no such map is there to load.
    R().performLevelChanges = false;
    const int slot = Join();
    S().SetPos(slot, Vector(128, 0, 36));
    RunFrames(3);
    ASSERT_GE(R().levelChanges.size(), 1u);
    EXPECT_EQ(R().levelChanges[0].map, std::string(31, 'm'));
    EXPECT_EQ(R().levelChanges[0].landmark, "gate");
}

TEST_F(LevelChange, TwoTouchesInOneFrameChangeOnceAndDeathmatchNever) {
    for (const char* deathmatch : {"0", "1"}) {
        S().Command(std::string("deathmatch ") + deathmatch);
        S().Logs().Clear();
        // The requests of the first round would otherwise be counted in the second, where none are
        // expected.
        R().levelChanges.clear();
        host::MapBuilder map = Room();
        map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", "gate"}});
        map.BrushEntity("trigger_changelevel", Vector(96, -256, 0), Vector(160, 256, 256), {{"map", "sorrel_box"}, {"landmark", "gate"}}, "trigger");
        ASSERT_TRUE(StartMap(map));
        R().performLevelChanges = false;
        const int a = S().AddClient("alice");
        const int b = S().AddClient("bob");
        RunFrames(20);
        // Both places are inside the trigger, whose y runs from -256 to 256, and 200 apart so the
        // players do not block each other.
        S().SetPos(a, Vector(128, -100, 36));
        S().SetPos(b, Vector(128, 100, 36));
        // A single frame, so both touches fall into the same one. More frames would no longer test
        // that case.
        RunFrames(1);
        const std::size_t expected = std::string(deathmatch) == "0" ? 1u : 0u;
        EXPECT_EQ(R().levelChanges.size(), expected) << "deathmatch " << deathmatch;
        S().DropClient(a);
        S().DropClient(b);
        RunFrames(2);
        // Switched back on so that the next round begins with the host in its usual state.
        R().performLevelChanges = true;
    }
}

TEST_F(LevelChange, AMissingNextMapLeavesTheLevelRunningAndAMissingLandmarkStartsAtASpawnPoint) {
    host::MapBuilder map = Room();
    map.PointEntity("info_landmark", Vector(100, 0, 40), {{"targetname", "gate"}});
    map.PointEntity("info_player_start", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // No such map exists, so the player must still be in the running level after a few frames.
    S().Command("changelevel sorrel_nowhere gate");
    RunFrames(3);
    EXPECT_EQ(R().MapName(), "testroom");
    ASSERT_TRUE(S().InServer(slot));

    // An unusual value, so that finding it in the next level proves he was carried over and not
    // created anew.
    V(slot).health = 66;
    S().Command("changelevel sorrel_box gate");  // the box has no landmark
    RunFrames(3);
    ASSERT_EQ(R().MapName(), "sorrel_box");
    // One record, not two: the change to the map that does not exist left none.
    ASSERT_EQ(Transitions().size(), 1u);
    EXPECT_FALSE(Transitions()[0].useLandmark);
    ASSERT_TRUE(S().InServer(slot));
    EXPECT_FLOAT_EQ(V(slot).health, 66.f) << "he travelled all the same";
    EXPECT_TRUE(Saw("No Landmark:gate\n"));
}

}  // namespace
}  // namespace host_test
