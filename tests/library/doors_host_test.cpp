// Doors through the host: a button a player presses opens a door; touched
// doors open, heal and sound; a master locks a door until its input fires;
// blocked doors hurt and turn back as their wait says; rotating doors swing
// away from the activator; a door saved in the middle of its travel goes on
// from there after the load; bad keys leave the level running.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Each test builds a map on top of the room, starts it, and drives doors through the entry table
// or through a simulated client. Results are read from the edict's vars and from the recorded
// sounds and alerts. Those records pile up, so a test clears them before the stretch it wants to
// count.
class DoorsTest : public WithGameDir<HostTest> {
protected:
    // One sentence in each lock group the doors use.
    void PutFiles() override { game_.Put("sound/sentences.txt", "NA0 vox/closed\nEA0 vox/open\n"); }
    // Gives the first match, or null when nothing has the name. Look the entity up again after a
    // new map or a load instead of keeping the old pointer.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // Uses the entity with no activator. The name has to exist, because a null from Named is
    // passed on unchecked.
    void Use(const std::string& name) { S().Entries().DispatchUse(Named(name), nullptr); }
    // Runs three frames so that the client is in the game before its edict is used. The check is
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    int Join(const std::string& name = "walker") {
        const int slot = S().AddClient(name);
        RunFrames(3);
        EXPECT_NE(S().ClientEdict(slot), nullptr);
        return slot;
    }
    // The slot must hold a joined client, as the edict is dereferenced without a check.
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Picks one entity's sounds on one channel, in the order they were recorded since the last
    // ClearSounds.
    std::vector<host::SoundRecord> SoundsOf(const edict_s* e, int channel) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel) out.push_back(s);
        return out;
    }
    // Counts the "Firing" alerts for a target name. The whole line has to match, including its
    // newline, so a longer name that contains this one is not counted.
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    // A door wall across the room at x 96..112 that slides up.
    static void Gate(host::MapBuilder& map, const Keys& keys) {
        map.BrushEntity("func_door", Vector(96, -256, 0), Vector(112, 256, 256), keys);
    }
    // Starts in the middle of the room facing +x, towards the Gate wall. The input stays in force
    // until the next SetInput, so the player keeps pushing against a closed door.
    void WalkEast(int slot) {
        S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
        S().SetInput(slot, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
    }
};

TEST_F(DoorsTest, APlayerPressesAButtonThatOpensADoorWhichClosesAfterItsWait) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_button", Vector(200, -16, 40), Vector(208, 16, 72),
                    {{"targetname", "press"}, {"target", "door"}, {"sounds", "3"}, {"wait", "1"}});
    // The door is 128 high and travels 126 units, which takes 1.26 s at speed 100. The times below
    // follow from that and from its wait of 2 s.
    map.BrushEntity("func_door", Vector(-64, -200, 0), Vector(-48, -136, 128),
                    {{"targetname", "door"}, {"angle", "-1"}, {"speed", "100"}, {"wait", "2"}, {"movesnd", "1"}, {"stopsnd", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* door = Named("door");
    edict_s* button = Named("press");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(button, nullptr);
    const int slot = Join();
    S().SetPos(slot, Vector(160, 0, 36), Vector(0, 0, 0));
    RunFrames(5);
    // Drops whatever was played while the map started and the player settled, so that the counts
    // below begin with the press.
    S().ClearSounds();
    // One frame with the key down and then a release make a single press.
    S().SetInput(slot, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    RunFrames(1);
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    auto pressed = SoundsOf(button, CHAN_VOICE);
    ASSERT_EQ(pressed.size(), 1u) << "the button is pressed";
    EXPECT_EQ(pressed[0].sample, "buttons/button3.wav");

    // The click is heard on the frame of the press. The extra frames let the button move in, fire
    // its target and set the door going.
    RunFrames(10);
    EXPECT_EQ(Fired("door"), 1);
    EXPECT_EQ(button->vars.frame, 1) << "pressed in";
    EXPECT_GT(door->vars.velocity.z, 0.f) << "the door goes up";
    auto moving = SoundsOf(door, CHAN_STATIC);
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(moving[0].sample, "doors/doormove1.wav");

    // Slightly longer than the 1.26 s of travel, so the door has just arrived.
    S().RunSeconds(1.3f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 126.f) << "open: its height less 2";
    EXPECT_TRUE(door->vars.velocity.IsZero());
    auto stops = SoundsOf(door, CHAN_STATIC);
    // The list still holds the start of the moving sound. Arrival adds two records: the same
    // sample with SND_STOP, which ends the loop, and then the stop sound.
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[1].sample, "doors/doormove1.wav");
    EXPECT_EQ(stops[1].flags, SND_STOP);
    EXPECT_EQ(stops[2].sample, "doors/doorstop1.wav");
    EXPECT_EQ(button->vars.frame, 0) << "the button came back after its wait";

    // 1.5 s falls within the 2 s wait. The next 2 s bring the total to 3.5 s, which covers the
    // wait plus 1.26 s of closing, 3.26 s in all.
    S().RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 126.f) << "still waiting";
    S().RunSeconds(2.f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 0.f) << "closed again";
    // Still one, so neither the button's return nor the door's closing fired the target again.
    EXPECT_EQ(Fired("door"), 1);
}

TEST_F(DoorsTest, ATouchedDoorOpensHealsThePlayerAndPlaysItsUnlockedSound) {
    const struct {
        const char* sentence;
        float volume;
        // The unlocked sound plays at full volume by itself, and drops to a quarter when a
        // sentence is spoken with it.
        bool spoken;
    } cases[] = {{"0", 1.f, false}, {"1", 0.25f, true}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        // The door has no targetname, which is what lets a touch open it.
        Gate(map, {{"angle", "-1"}, {"healthvalue", "10"}, {"unlocked_sound", "3"}, {"unlocked_sentence", c.sentence}});
        ASSERT_TRUE(StartMap(map));
        const auto doors = S().FindByClass("func_door");
        ASSERT_EQ(doors.size(), 1u);
        edict_s* door = doors[0];
        const int slot = Join();
        // Leaves room below full health, so that the heal of 10 shows as exactly 60.
        V(slot).health = 50;
        S().ClearSounds();
        WalkEast(slot);
        // Stops on the first frame in which the door moves, so health and sounds are read right at
        // the opening. The limit of 200 frames keeps a door that never opens from hanging the
        // test.
        for (int i = 0; i < 200 && door->vars.velocity.IsZero(); ++i) RunFrames(1);
        EXPECT_GT(door->vars.velocity.z, 0.f) << "opens on touch";
        EXPECT_FLOAT_EQ(V(slot).health, 60.f) << "healthvalue";
        auto item = SoundsOf(door, CHAN_ITEM);
        ASSERT_EQ(item.size(), 1u) << "sentence " << c.sentence;
        EXPECT_EQ(item[0].sample, "buttons/button3.wav");
        EXPECT_FLOAT_EQ(item[0].volume, c.volume);
        auto voice = SoundsOf(door, CHAN_VOICE);
        EXPECT_EQ(voice.size(), c.spoken ? 1u : 0u);
        // The player is still walking, so passing x 150 means getting beyond the far face of the
        // door at 112.
        S().RunSeconds(3.f);
        EXPECT_GT(V(slot).origin.x, 150.f) << "walked through";
        // The next case joins a client of its own on a new map, so this one has to leave first.
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(DoorsTest, ALockedDoorAnswersWithItsLockedSoundAndSentenceUntilItsMasterFires) {
    host::MapBuilder map = Room();
    Gate(map, {{"angle", "-1"}, {"master", "gate"}, {"locked_sound", "2"}, {"locked_sentence", "1"}});
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "gate"}});
    // Using the relay "key" fires "gate", the multisource that the door names as its master.
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "key"}, {"target", "gate"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* door = S().FindByClass("func_door")[0];
    const int slot = Join();
    S().ClearSounds();
    WalkEast(slot);
    // The player reaches the door in well under a second. Sounds then come at the first touch and
    // 3, 6, 9 and 12 s after it, which makes five, and the sixth would fall past 13.5 s.
    S().RunSeconds(13.5f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 0.f) << "stays shut";
    // The player's box reaches 16 units out from its centre, so a closed door at 96 stops it near
    // 80. The limit of 81 leaves one unit of slack.
    EXPECT_LT(V(slot).origin.x, 96.f - 15.f);
    auto item = SoundsOf(door, CHAN_ITEM);
    ASSERT_EQ(item.size(), 5u) << "at most once every 3 s";
    for (const auto& s : item) EXPECT_EQ(s.sample, "buttons/button2.wav");
    // The sentence plays at most every 6 s (the second a frame before the
    // third sound, which is then at full volume), and not again once its
    // group has nothing more to say (the second call answers the index it
    // was given).
    const float volumes[] = {0.25f, 1.f, 1.f, 1.f, 1.f};
    for (std::size_t i = 0; i < item.size(); ++i) EXPECT_FLOAT_EQ(item[i].volume, volumes[i]) << "sound " << i;
    auto spoken = SoundsOf(door, CHAN_VOICE);
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_FLOAT_EQ(spoken[0].volume, 0.85f);
    EXPECT_EQ(spoken[0].sample.compare(0, 1, "!"), 0) << "a sentence";

    Use("key");
    EXPECT_TRUE(Saw("Multisource gate enabled (1 inputs)"));
    // No new input is needed: the player is still pressing against the door, and the next touch
    // after the master is enabled opens it.
    for (int i = 0; i < 100 && door->vars.velocity.IsZero(); ++i) RunFrames(1);
    EXPECT_GT(door->vars.velocity.z, 0.f) << "unlocked: the touch opens it";
}

TEST_F(DoorsTest, ANamedDoorIsNeverOpenedByTouchAndAMissingMasterLocksNothing) {
    host::MapBuilder map = Room();
    Gate(map, {{"angle", "-1"}, {"targetname", "shut"}, {"locked_sound", "4"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* door = Named("shut");
    const int slot = Join();
    S().ClearSounds();
    WalkEast(slot);
    // Shorter than the 3 s between locked sounds, so one touch sound is expected even though the
    // player keeps pushing.
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 0.f);
    EXPECT_EQ(SoundsOf(door, CHAN_ITEM).size(), 1u) << "the locked sound";
    Use("shut");
    S().RunSeconds(0.2f);
    EXPECT_GT(door->vars.origin.z, 0.f) << "what names it opens it";

    host::MapBuilder other = Room();
    // No entity is called "nowhere". The door raises an alert about it but counts as unlocked, and
    // having no targetname it opens on touch.
    Gate(other, {{"angle", "-1"}, {"master", "nowhere"}});
    ASSERT_TRUE(StartMap(other));
    edict_s* free = S().FindByClass("func_door")[0];
    // The client stays connected across StartMap and its forward input is still held, so putting
    // it back at the start is enough to make it walk into the new door.
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    for (int i = 0; i < 200 && free->vars.velocity.IsZero(); ++i) RunFrames(1);
    EXPECT_GT(free->vars.velocity.z, 0.f);
    EXPECT_TRUE(Saw("Master was null or not a master!"));
}

TEST_F(DoorsTest, ABlockedDoorHurtsAndTurnsBackUnlessItNeverWaits) {
    const struct {
        const char* wait;
        const char* flags;
        bool reverses;
    } cases[] = {{"1", "0", true}, {"-1", "32", false}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        // Comes down from the ceiling onto whoever stands in the doorway.
        map.BrushEntity("func_door", Vector(96, -256, 128), Vector(112, 256, 256),
                        {{"targetname", "drop"}, {"angle", "-2"}, {"dmg", "20"}, {"wait", c.wait}, {"spawnflags", c.flags}, {"speed", "200"}});
        ASSERT_TRUE(StartMap(map));
        edict_s* door = Named("drop");
        const int slot = Join();
        // Inside the door's x range of 96 to 112, directly under the slab. The top of a standing
        // player is at 72, so the door comes down 56 units from 128 before it is blocked, about
        // 0.28 s at speed 200.
        S().SetPos(slot, Vector(104, 0, 36), Vector(0, 0, 0));
        RunFrames(5);
        V(slot).health = 100;
        Use("drop");
        // Ends at the first loss of health, so exactly one hit of 20 is measured: 100 becomes 80.
        for (int i = 0; i < 200 && V(slot).health >= 100; ++i) RunFrames(1);
        EXPECT_FLOAT_EQ(V(slot).health, 80.f) << "wait " << c.wait;
        if (c.reverses) {
            EXPECT_GT(door->vars.velocity.z, 0.f) << "turned back up";
            S().RunSeconds(2.f);
            EXPECT_FLOAT_EQ(door->vars.origin.z, 0.f) << "back where it started";
        } else {
            EXPECT_LT(door->vars.velocity.z, 0.f) << "still pressing down";
        }
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(DoorsTest, ARotatingDoorSwingsAwayFromItsActivatorAndBack) {
    const struct {
        float spawnYaw;
        float playerYaw;
        float openYaw;
    } cases[] = {{0, 0, 90}, {0, 180, -90}, {30, 180, -60}, {30, 0, 120}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntityAbout("func_door_rotating", Vector(0, -4, 0), Vector(64, 4, 128), Vector(0, 0, 64),
                             {{"targetname", "swing"}, {"distance", "90"}, {"speed", "180"}, {"wait", "1"},
                              {"angles", "0 " + std::to_string(c.spawnYaw) + " 0"}});
        ASSERT_TRUE(StartMap(map));
        edict_s* door = Named("swing");
        ASSERT_NE(door, nullptr);
        const int slot = Join();
        S().SetPos(slot, Vector(32, -100, 36), Vector(0, c.playerYaw, 0));
        RunFrames(2);
        // Dispatched directly because the Use helper passes no activator, and the swing direction
        // depends on one.
        S().Entries().DispatchUse(door, S().ClientEdict(slot));
        // A swing of 90 degrees at 180 per second takes 0.5 s, so at 0.8 s the door is open and
        // within its 1 s wait. The next 2 s cover the rest of the wait and the swing back.
        S().RunSeconds(0.8f);
        EXPECT_NEAR(door->vars.angles.y, c.openYaw, 1e-3f) << "spawn " << c.spawnYaw << ", facing " << c.playerYaw;
        S().RunSeconds(2.f);
        EXPECT_NEAR(door->vars.angles.y, c.spawnYaw, 1e-3f) << "closed again";
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(DoorsTest, AStartOpenRotatingDoorClosesWhenUsedAndReopensAfterItsWait) {
    host::MapBuilder map = Room();
    // Spawnflag 1 swaps the two ends: the door rests at 90, a use swings it to 0, and the wait
    // then counts down to opening again.
    map.BrushEntityAbout("func_door_rotating", Vector(0, -4, 0), Vector(64, 4, 128), Vector(0, 0, 64),
                         {{"targetname", "swing"}, {"distance", "90"}, {"speed", "180"}, {"wait", "1"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* door = Named("swing");
    EXPECT_FLOAT_EQ(door->vars.angles.y, 90.f) << "spawns open";
    Use("swing");
    // The swing takes 0.5 s and the wait 1 s, so the door is closed at this point and back at 90
    // about 2 s after the use, well before the second check at 2.8 s.
    S().RunSeconds(0.8f);
    EXPECT_NEAR(door->vars.angles.y, 0.f, 1e-3f) << "closed";
    S().RunSeconds(2.f);
    EXPECT_NEAR(door->vars.angles.y, 90.f, 1e-3f) << "open again";
}

TEST_F(DoorsTest, ADoorSavedInTheMiddleOfItsTravelGoesOnFromThereAfterTheLoad) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_door", Vector(-64, -200, 0), Vector(-48, -136, 128),
                    {{"targetname", "door"}, {"angle", "-1"}, {"speed", "100"}, {"wait", "1"}, {"target", "up"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "up"}});
    ASSERT_TRUE(StartMap(map));
    Use("door");
    // Half a second at speed 100 puts the door near 50 of its 126 units. The bounds below make
    // sure that the save really happens in mid travel.
    S().RunSeconds(0.5f);
    const float height = Named("door")->vars.origin.z;
    ASSERT_GT(height, 40.f);
    ASSERT_LT(height, 60.f);
    ASSERT_TRUE(S().Save("midway"));
    // Lets the door finish opening, wait and come most of the way down again, so the height
    // checked after the load can only come from the save.
    S().RunSeconds(3.f);
    ASSERT_TRUE(S().Load("midway"));
    // Looked up again, since the load rebuilds the level's entities.
    edict_s* door = Named("door");
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(door->vars.origin.z, height, 0.01f) << "where it was";
    EXPECT_FLOAT_EQ(door->vars.velocity.z, 100.f);
    // The door already fired "up" in the run before the load. Clearing the log leaves only the
    // firing that belongs to the restored door.
    S().Logs().Clear();
    // About 76 units remain, or 0.76 s at speed 100.
    S().RunSeconds(0.8f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 126.f) << "arrived";
    EXPECT_EQ(Fired("up"), 1) << "and fired its target at the top";
    // Covers the 1 s wait and the 1.26 s of closing.
    S().RunSeconds(2.5f);
    EXPECT_FLOAT_EQ(door->vars.origin.z, 0.f) << "and closed after its wait";
}

TEST_F(DoorsTest, DoorsWithBadKeysLeaveTheLevelRunning) {
    // Zero, negative, not-a-number and huge values, plus 300 and 258, which do not fit in a byte.
    // Each entry holds one bad key, which the loop reads as bad[0].
    const Keys cases[] = {
        {{"speed", "0"}}, {{"speed", "nan"}}, {{"speed", "-50"}}, {{"lip", "nan"}}, {{"wait", "nan"}},
        {{"angles", "nan 0 0"}}, {{"movesnd", "300"}}, {{"locked_sentence", "258"}}, {{"lip", "1e38"}},
    };
    for (const Keys& bad : cases) {
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "door"}, {"angle", "-1"}};
        // The bad key goes after the good ones, so the door still has its name and direction when
        // it is parsed.
        keys.insert(keys.end(), bad.begin(), bad.end());
        map.BrushEntity("func_door", Vector(-64, -200, 0), Vector(-48, -136, 128), keys);
        // The rotating door gets the bad value twice: as its distance, and again under the key it
        // came with. The "speed" "nan" case, for example, also gives it a distance of "nan".
        Keys turn = {{"targetname", "turn"}, {"distance", bad[0].second}};
        turn.insert(turn.end(), bad.begin(), bad.end());
        map.BrushEntityAbout("func_door_rotating", Vector(0, -4, 0), Vector(64, 4, 128), Vector(0, 0, 64), turn);
        ASSERT_TRUE(StartMap(map)) << bad[0].first << " " << bad[0].second;
        Use("door");
        Use("turn");
        S().RunSeconds(3.f);
        // How the doors move with such keys is left open. The level has to keep running, and both
        // doors must still exist with a finite height after 3 s.
        EXPECT_TRUE(S().LevelActive());
        for (const char* name : {"door", "turn"}) {
            edict_s* e = Named(name);
            ASSERT_NE(e, nullptr) << name;
            EXPECT_TRUE(std::isfinite(e->vars.origin.z)) << name << " with " << bad[0].first << " " << bad[0].second;
        }
    }
}

}  // namespace
}  // namespace host_test
