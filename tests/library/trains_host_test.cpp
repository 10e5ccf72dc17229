// Path trains through the host: a train runs its loop of corners with their
// speeds and waits and fires their messages; corners with no wait, that
// teleport, or that wait for a trigger; a named train started and stopped by
// uses; blocking; a train saved between two corners; broken paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Tests compare the train's centre with the corners' positions, and measure travel by running
// single frames until it arrives. Expected times are distance over speed, plus a tenth of a second
// where the train has just started or has a wait to finish.
class TrainsTest : public WithGameDir<HostTest> {
protected:
    static host::MapBuilder Room() {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        map.PointEntity("info_player_deathmatch", Vector(-200, 200, 36));
        return map;
    }
    // A 32-unit cube whose centre starts at (0, 0, 64).
    static void Train(host::MapBuilder& map, const Keys& keys) {
        // The brush is given in world coordinates and no origin is set, so the train's origin is
        // an offset from this place and not its centre.
        map.BrushEntity("func_train", Vector(-16, -16, 48), Vector(16, 16, 80), keys);
    }
    static void Corner(host::MapBuilder& map, const std::string& name, const Vector& at, const Keys& extra) {
        // The corner's name comes first, then whatever wait, speed, message or flags the test
        // adds.
        Keys keys = {{"targetname", name}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        map.PointEntity("path_corner", at, keys);
    }
    static void Relay(host::MapBuilder& map, const std::string& name) {
        map.PointEntity("trigger_relay", Vector(0, 0, 200), {{"targetname", name}});
    }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    edict_s* TheTrain() { return S().FindByClass("func_train")[0]; }
    // Where the train's centre is.
    Vector Centre() {
        // The box is relative to the origin. With the origin at (-200, 0, 0), the middle of z 48
        // to 80 puts the centre at (-200, 0, 64).
        edict_s* t = TheTrain();
        return t->vars.origin + (t->vars.mins + t->vars.maxs) * 0.5f;
    }
    int Fired(const std::string& name) const {
        int n = 0;
        // Counts from the last time the logs were cleared, which matters to the test that saves
        // and loads.
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    float Now() { return S().Globals().time; }
    // Frames until the train's centre is within 1 unit of the point; the time taken.
    float TimeToReach(const Vector& p, float limit = 10.f) {
        // Returns 0 when the train is already there. If it does not come, the loop ends at the
        // limit and returns about that many seconds, so the caller's time check fails instead of
        // the test hanging.
        const float start = Now();
        while (Now() - start < limit && (Centre() - p).Length() > 1.f) RunFrames(1);
        return Now() - start;
    }
};

TEST_F(TrainsTest, ATrainRunsItsCornersWithTheirSpeedsAndWaitsAndFiresTheirMessages) {
    host::MapBuilder map = Room();
    Train(map, {{"target", "c1"}, {"speed", "100"}, {"movesnd", "1"}, {"stopsnd", "1"}});
    Corner(map, "c1", Vector(-200, 0, 64), {{"target", "c2"}});
    // c2 sets both a wait of 1 s and a new speed of 50, which the later legs keep because c3 gives
    // none.
    Corner(map, "c2", Vector(200, 0, 64), {{"target", "c3"}, {"wait", "1"}, {"message", "arrived"}, {"speed", "50"}});
    Corner(map, "c3", Vector(200, 100, 64), {{"target", "c1"}, {"wait", "0"}});
    Relay(map, "arrived");
    ASSERT_TRUE(StartMap(map));
    RunFrames(1);
    EXPECT_NEAR((Centre() - Vector(-200, 0, 64)).Length(), 0.f, 1e-3f) << "placed on its first corner";
    // 400 units at 100 a second take 4 s, and the tenth before the train leaves makes 4.1.
    const float toC2 = TimeToReach(Vector(200, 0, 64));
    EXPECT_NEAR(toC2, 4.1f, 0.15f) << "400 units at 100 a second, after a tenth";
    // TimeToReach returns up to a unit early, so the train needs these frames to arrive and fire
    // the message.
    RunFrames(2);
    EXPECT_EQ(Fired("arrived"), 1);
    // Stops just short of the full second, while the train must still be standing.
    S().RunSeconds(0.9f);
    EXPECT_NEAR((Centre() - Vector(200, 0, 64)).Length(), 0.f, 1e-3f) << "waits its second";
    // About a tenth of the wait is left, and 100 units at 50 a second take 2 s.
    const float toC3 = TimeToReach(Vector(200, 100, 64));
    EXPECT_NEAR(toC3, 2.1f, 0.15f) << "100 units at the corner's speed of 50, after the rest of the wait";
    S().RunSeconds(0.2f);
    EXPECT_GT(TheTrain()->vars.velocity.Length(), 1.f) << "no wait at c3: on at once";
    // The way back is the diagonal of 400 by 100, about 412.3 units or 8.25 s at 50. The 0.2 s
    // already run are taken off, leaving 8.05, below the 10 s limit.
    const float toC1 = TimeToReach(Vector(-200, 0, 64));
    EXPECT_NEAR(toC1, std::sqrt(400.f * 400.f + 100.f * 100.f) / 50.f - 0.2f, 0.15f) << "and round again";
}

TEST_F(TrainsTest, ATeleportCornerPutsTheTrainThereAndAWaitForTriggerCornerHoldsItUntilUsed) {
    host::MapBuilder map = Room();
    Train(map, {{"target", "c1"}, {"speed", "200"}, {"targetname", "cart"}});
    Corner(map, "c1", Vector(-200, 0, 64), {{"target", "c2"}});
    // Spawnflag 2 makes this corner a teleport, and on c3 spawnflag 1 makes the train wait for a
    // use.
    Corner(map, "c2", Vector(100, 100, 64), {{"target", "c3"}, {"spawnflags", "2"}, {"message", "jumped"}});
    Corner(map, "c3", Vector(100, -100, 64), {{"target", "c1"}, {"spawnflags", "1"}});
    Relay(map, "jumped");
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(1.f);
    EXPECT_NEAR((Centre() - Vector(-200, 0, 64)).Length(), 0.f, 1e-3f) << "a named train waits for its use";
    S().Entries().DispatchUse(TheTrain(), nullptr);
    RunFrames(1);
    // Teleported at once, and (no wait there) a frame's travel on toward c3.
    EXPECT_NEAR((Centre() - Vector(100, 100, 64)).Length(), 2.f, 1e-3f) << "teleported at once";
    EXPECT_LT(Centre().y, 100.f);
    EXPECT_EQ(Fired("jumped"), 1);
    // Only the arrival matters here, so the time is not checked. The 200 units take about a
    // second.
    TimeToReach(Vector(100, -100, 64));
    S().RunSeconds(2.f);
    EXPECT_NEAR((Centre() - Vector(100, -100, 64)).Length(), 0.f, 1e-3f) << "held by the corner's flag";
    S().Entries().DispatchUse(TheTrain(), nullptr);
    // Half a second covers at most 100 of the 316 units to c1, so the train is still between
    // corners when the next use stops it.
    S().RunSeconds(0.5f);
    EXPECT_GT((Centre() - Vector(100, -100, 64)).Length(), 50.f) << "used: on to c1";
    S().Entries().DispatchUse(TheTrain(), nullptr);
    const Vector stopped = Centre();
    S().RunSeconds(1.f);
    EXPECT_EQ(Centre(), stopped) << "used again: it stops where it is";
    EXPECT_TRUE(TheTrain()->vars.velocity.IsZero());
    // The expected time is worked out from the point where it stopped, so going back to c3 first
    // would take too long.
    S().Entries().DispatchUse(TheTrain(), nullptr);
    EXPECT_NEAR(TimeToReach(Vector(-200, 0, 64)), ((Vector(-200, 0, 64) - stopped).Length()) / 200.f, 0.1f)
        << "and goes on to the corner it was heading for";
}

TEST_F(TrainsTest, ABlockedTrainHurtsAtMostTwiceASecond) {
    host::MapBuilder map = Room();
    Train(map, {{"target", "c1"}, {"speed", "100"}, {"dmg", "7"}});
    Corner(map, "c1", Vector(-100, 0, 64), {{"target", "c2"}});
    // c2 lies beyond the east wall at 256, so the train keeps pressing east against the player
    // instead of stopping in front of him.
    Corner(map, "c2", Vector(300, 0, 64), {});
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("blocker");
    RunFrames(3);
    // Pinned between the train and the east wall.
    S().SetPos(slot, Vector(238, 0, 36), Vector(0, 0, 0));
    // He covers x 222 to 254, next to the wall. The train's front starts at -84 and needs about 3
    // s to reach him, half of the 600 frames allowed below.
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    S().ClientEdict(slot)->vars.health = 100;
    for (int i = 0; i < 600 && S().ClientEdict(slot)->vars.health >= 100; ++i) RunFrames(1);
    EXPECT_FLOAT_EQ(S().ClientEdict(slot)->vars.health, 93.f);
    S().RunSeconds(1.f);
    const float health = S().ClientEdict(slot)->vars.health;
    // With half a second between blows, two fit in a second, and a third is allowed for one at the
    // edge. Health therefore lies between 72 and 86.
    EXPECT_GE(health, 93.f - 3 * 7.f) << "at most three more blows in a second";
    EXPECT_LE(health, 93.f - 7.f);
}

TEST_F(TrainsTest, ATrainSavedBetweenTwoCornersGoesOnFromThereToItsNextCorner) {
    host::MapBuilder map = Room();
    Train(map, {{"target", "c1"}, {"speed", "100"}});
    Corner(map, "c1", Vector(-200, 0, 64), {{"target", "c2"}});
    // The long wait keeps the train at c2 once it arrives, both before the load and after it.
    Corner(map, "c2", Vector(200, 0, 64), {{"target", "c1"}, {"message", "arrived"}, {"wait", "5"}});
    Relay(map, "arrived");
    ASSERT_TRUE(StartMap(map));
    // After the first tenth, 2 s at 100 a second bring it about halfway, to x near 0.
    S().RunSeconds(2.1f);
    const Vector midway = Centre();
    ASSERT_GT(midway.x, -100.f);
    ASSERT_LT(midway.x, 100.f);
    ASSERT_TRUE(S().Save("between"));
    // The train reaches c2 and fires its message in this time, so the load has to bring back both
    // its place and its heading.
    S().RunSeconds(3.f);
    ASSERT_TRUE(S().Load("between"));
    EXPECT_NEAR((Centre() - midway).Length(), 0.f, 0.01f) << "where it was";
    // The message already fired before the load must not be counted with the one expected after
    // it.
    S().Logs().Clear();
    const float left = (Vector(200, 0, 64) - midway).Length() / 100.f;
    EXPECT_NEAR(TimeToReach(Vector(200, 0, 64)), left, 0.1f) << "and on to c2";
    RunFrames(2);
    EXPECT_EQ(Fired("arrived"), 1) << "its next corner's message";
}

TEST_F(TrainsTest, BrokenPathsLeaveTheLevelRunning) {
    {
        // Each block starts a level of its own, so one broken path does not affect the next.
        host::MapBuilder map = Room();
        Train(map, {{"target", "nowhere"}});
        ASSERT_TRUE(StartMap(map));
        S().RunSeconds(1.f);
        EXPECT_NEAR((Centre() - Vector(0, 0, 64)).Length(), 0.f, 1e-3f) << "no first corner: it stays";
    }
    {
        host::MapBuilder map = Room();
        Train(map, {});
        ASSERT_TRUE(StartMap(map));
        EXPECT_TRUE(Saw("FuncTrain with no target"));
    }
    {
        // Corners on one spot with no wait, round and round.
        host::MapBuilder map = Room();
        // The train already stands where both corners are, so going from one to the other takes no
        // travel and no time.
        Train(map, {{"target", "c1"}});
        Corner(map, "c1", Vector(0, 0, 64), {{"target", "c2"}});
        Corner(map, "c2", Vector(0, 0, 64), {{"target", "c1"}, {"message", "tick"}});
        Relay(map, "tick");
        ASSERT_TRUE(StartMap(map));
        S().RunSeconds(1.f);
        EXPECT_TRUE(S().LevelActive());
        EXPECT_TRUE(Saw("its corners lead round without travel, stopped"));
        // The message shows that the corners were really passed, and the upper bound that the
        // round was cut off.
        EXPECT_GE(Fired("tick"), 1);
        EXPECT_LE(Fired("tick"), 64);
    }
    {
        // A corner that names a missing one: the train stops there with its stop sound.
        host::MapBuilder map = Room();
        Train(map, {{"target", "c1"}, {"stopsnd", "2"}});
        Corner(map, "c1", Vector(-100, 0, 64), {{"target", "c2"}});
        // The last corner exists but its next does not, so the train gets there and has nowhere to
        // go on to.
        Corner(map, "c2", Vector(100, 0, 64), {{"target", "lost"}});
        ASSERT_TRUE(StartMap(map));
        S().RunSeconds(4.f);
        EXPECT_NEAR((Centre() - Vector(100, 0, 64)).Length(), 0.f, 1e-3f);
        EXPECT_TRUE(TheTrain()->vars.velocity.IsZero());
    }
}

}  // namespace
}  // namespace host_test
