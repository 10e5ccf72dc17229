// Track trains through the host: placed on their track with their start
// speed, riding the loop and firing the nodes' messages, turning to face
// along the track; driven from the controls by a player in quarter steps;
// the running sound's event; dead ends; control volumes; bad tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Each test fills a MapBuilder through the static helpers, starts it with StartMap, and then reads
// the car's entity variables as frames run. The helpers only add entities, so they have to be
// called before StartMap. A frame lasts a hundredth of a second, so frame counts and speeds can be
// turned into distances.
class TrackTrainTest : public HostTest {
protected:
    // The player start is tucked into a corner that the loop's car does not reach. At t4 the car
    // covers x -182 to -118, while a player at the start covers -216 to -184.
    static host::MapBuilder Room() {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        map.PointEntity("info_player_deathmatch", Vector(-200, 200, 36));
        return map;
    }
    // A 64 x 64 x 32 car whose origin is its centre, floating 8 over the floor at track height 24.
    static void Car(host::MapBuilder& map, const Keys& keys) {
        map.BrushEntityAbout("func_tracktrain", Vector(-32, -32, 8), Vector(32, 32, 40), Vector(0, 0, 24), keys);
    }
    static void Node(host::MapBuilder& map, const std::string& name, const Vector& at, const Keys& extra) {
        // The name goes in first and the extra keys follow in the caller's order. They are copied
        // into a new list because the argument is const.
        Keys keys = {{"targetname", name}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        map.PointEntity("path_track", at, keys);
    }
    // A square loop t1 (-150,-150) → t2 (150,-150) → t3 (150,150) → t4 (-150,150) at height 24.
    static void Loop(host::MapBuilder& map, const Keys& t2extra = {}) {
        // Only t2 takes extra keys, so a message given to Loop belongs to that one corner and
        // fires once a round.
        Node(map, "t1", Vector(-150, -150, 24), {{"target", "t2"}});
        Keys t2 = {{"target", "t3"}};
        t2.insert(t2.end(), t2extra.begin(), t2extra.end());
        Node(map, "t2", Vector(150, -150, 24), t2);
        Node(map, "t3", Vector(150, 150, 24), {{"target", "t4"}});
        Node(map, "t4", Vector(-150, 150, 24), {{"target", "t1"}});
    }
    // Needs a started map with at least one car, because the first result is taken without a
    // check. With several cars it returns the first one found.
    edict_s* TheCar() { return S().FindByClass("func_tracktrain")[0]; }
    int Fired(const std::string& name) const {
        int n = 0;
        // Compares the whole log line, so a target whose name merely begins with the given one is
        // not counted.
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
};

TEST_F(TrackTrainTest, ACarIsPlacedOnItsTrackAndRidesTheLoopFiringTheNodesItPasses) {
    host::MapBuilder map = Room();
    // The start speed is half the maximum, so the checks below can tell the current speed from the
    // limit.
    Car(map, {{"target", "t1"}, {"speed", "200"}, {"startspeed", "100"}, {"wheels", "50"}});
    Loop(map, {{"message", "corner"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 200), {{"targetname", "corner"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* car = TheCar();
    // Twenty frames are 0.2 s, enough for the car to be put on its track. At 100 units a second it
    // moves 1 unit a frame, so the tolerance of 2 allows for a little travel.
    RunFrames(20);
    EXPECT_NEAR((car->vars.origin - Vector(-150, -150, 24)).Length(), 0.f, 2.f) << "on its first node";
    EXPECT_NEAR(car->vars.angles.y, 180.f, 1e-3f) << "facing along +x, the model turned back";
    EXPECT_FLOAT_EQ(car->vars.speed, 100.f) << "its start speed";
    EXPECT_EQ(car->vars.impulse, 200) << "the maximum for the driver's indicator";
    S().RunSeconds(1.f);
    EXPECT_NEAR(car->vars.velocity.x, 100.f, 1.f);
    // The first side is 300 units, about 3 s at this speed. The limit of 500 frames, or 5 s, ends
    // the loop if the message does not come.
    for (int i = 0; i < 500 && Fired("corner") == 0; ++i) RunFrames(1);
    EXPECT_EQ(Fired("corner"), 1) << "t2 passed";
    // Three more seconds are about 300 units of travel. The check asks for only 50 of them along
    // the second side, and leaves 25 units sideways for the swing round the corner.
    S().RunSeconds(3.f);
    EXPECT_GT(car->vars.origin.y, -100.f) << "on along the second side";
    EXPECT_NEAR(car->vars.origin.x, 150.f, 25.f);
}

TEST_F(TrackTrainTest, APlayerAtTheControlsDrivesTheCarInQuarterStepsAndTheHudFollows) {
    // Each press is worth a quarter of the speed of 200, so three forward presses give 150 and two
    // back presses give -100. In the last row spawnflag 4 forbids reversing, so a back press
    // leaves the car at 0.
    const struct {
        const char* flags;
        int presses;  // forward presses (negative: back)
        float fraction;
        int hud;  // the train indicator after the presses
    } cases[] = {{"0", 3, 0.75f, 0x04}, {"0", 1, 0.25f, 0x02}, {"0", -2, -0.5f, 0x05}, {"4", -1, 0.f, 0x01}};
    // Every case starts the map afresh, so the speed counts from 0 and not from where the case
    // before left it.
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        // Wheels: the look-ahead at placement then sets it level (a zero look would stand it on end).
        Car(map, {{"target", "t1"}, {"speed", "200"}, {"wheels", "50"}, {"spawnflags", c.flags}});
        Loop(map);
        ASSERT_TRUE(StartMap(map));
        edict_s* car = TheCar();
        // The car has to be on its first node before the driver is set down there.
        RunFrames(40);
        const int slot = S().AddClient("driver");
        RunFrames(3);
        // The car's top is at 40, a standing player's origin is 36 above his feet, and 1 more unit
        // keeps him clear of the brush. He then drops onto it.
        S().SetPos(slot, Vector(-150, -150, 40 + 36 + 1), Vector(0, 0, 0));
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(10);
        // The test stops here if he missed the car, because the presses below would then prove
        // nothing.
        ASSERT_EQ(S().ClientEdict(slot)->vars.groundentity, car) << "standing on the car";
        // One frame of use takes the controls. It is released again before the first driving key
        // goes down.
        S().SetInput(slot, 0, 0, 0, IN_USE, Vector(0, 0, 0));
        RunFrames(1);
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(2);
        const int key = c.presses > 0 ? IN_FORWARD : IN_BACK;
        for (int i = 0; i < std::abs(c.presses); ++i) {
            // The key is down for one frame and up for two, so each round is a press of its own
            // and not one long hold.
            S().SetInput(slot, 0, 0, 0, key, Vector(0, 0, 0));
            RunFrames(1);
            S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
            RunFrames(2);
        }
        EXPECT_FLOAT_EQ(car->vars.speed, 200.f * c.fraction) << "flags " << c.flags << ", presses " << c.presses;
        // The last Train message wins, since an indicator is also sent for earlier steps. The
        // starting value of -1 matches no row, so a missing message fails the check.
        int hud = -1;
        for (const host::RecordedMessage* m : S().ClientMessages(slot))
            if (m->name == "Train" && !m->bytes.empty()) hud = m->bytes[0];
        EXPECT_EQ(hud, c.hud) << "flags " << c.flags << ", presses " << c.presses;
        // The driver leaves so that the next case begins with a newly joined one.
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(TrackTrainTest, TheRunningSoundStartsThenFollowsTheSpeedThroughTheTrainEventAndBrakesAtTheStop) {
    host::MapBuilder map = Room();
    Car(map, {{"target", "t1"}, {"targetname", "car"}, {"speed", "1000"}, {"sounds", "3"}, {"volume", "10"}});
    Loop(map);
    ASSERT_TRUE(StartMap(map));
    edict_s* car = TheCar();
    RunFrames(40);  // placed, and stopped again by its start speed of 0
    // Both records are emptied before the use, so what follows comes from this start and not from
    // the placement.
    S().ClearSounds();
    R().events.clear();
    S().Entries().DispatchUse(car, nullptr);  // off → on at full speed
    std::vector<host::SoundRecord> sounds;
    // Other entities may make sounds too, so only those of the car are kept, in the order they
    // were played.
    for (const auto& s : S().Sounds())
        if (s.entity == Number(car)) sounds.push_back(s);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].sample, "plats/ttrain_start1.wav");
    EXPECT_EQ(sounds[0].channel, CHAN_ITEM);
    EXPECT_EQ(sounds[1].sample, "plats/ttrain3.wav");
    EXPECT_EQ(sounds[1].channel, CHAN_STATIC);
    EXPECT_EQ(sounds[1].pitch, 200) << "1000 units a second";
    RunFrames(60);
    ASSERT_FALSE(R().events.empty()) << "later thinks send the event";
    // This refers into the recorded list, so it has to be read before the next use can add events.
    const host::EventRecord& e = R().events.back();
    EXPECT_EQ(e.flags, 10);
    EXPECT_EQ(e.invoker, Number(car));
    // Three numbers are packed into one: 3 from bit 12, 20 from bit 6 and 40 in the low six bits,
    // which makes 12288 + 1280 + 40 = 13608.
    EXPECT_EQ(e.iparam1, (3 << 12) | (20 << 6) | 40);
    EXPECT_EQ(e.bparam1, 0);
    S().ClearSounds();
    S().Entries().DispatchUse(car, nullptr);  // on → off
    EXPECT_FLOAT_EQ(car->vars.speed, 0.f);
    EXPECT_TRUE(car->vars.velocity.IsZero());
    EXPECT_EQ(R().events.back().iparam1, 3 << 12) << "the stop carries the sound bits only";
    EXPECT_EQ(R().events.back().bparam1, 1);
    ASSERT_FALSE(S().Sounds().empty());
    EXPECT_EQ(S().Sounds().back().sample, "plats/ttrain_brake1.wav");
}

TEST_F(TrackTrainTest, ACarDrivenIntoTheEndOfItsTrackStopsThereAndFiresTheEndsName) {
    host::MapBuilder map = Room();
    // The car starts on the middle node and runs backwards. The 150 units to e1 take 0.75 s at 200
    // a second, well inside the 2 s run below.
    Car(map, {{"target", "e2"}, {"speed", "200"}, {"startspeed", "-200"}});
    // No node leads to e1, so the track ends there for a car going back. The name to fire at that
    // end is in netname, not in message.
    Node(map, "e1", Vector(-150, 0, 24), {{"target", "e2"}, {"netname", "buffers"}});
    Node(map, "e2", Vector(0, 0, 24), {{"target", "e3"}});
    Node(map, "e3", Vector(150, 0, 24), {});
    map.PointEntity("trigger_relay", Vector(0, 0, 200), {{"targetname", "buffers"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* car = TheCar();
    S().RunSeconds(2.f);
    EXPECT_NEAR(car->vars.origin.x, -150.f, 1.f) << "backed to the start of the track";
    EXPECT_TRUE(car->vars.velocity.IsZero());
    EXPECT_FLOAT_EQ(car->vars.speed, 0.f);
    EXPECT_EQ(Fired("buffers"), 1);
    EXPECT_TRUE(Saw("Dead end"));
    EXPECT_TRUE(Saw("at e1"));
}

TEST_F(TrackTrainTest, AControlVolumeMovesTheDriversPlaceAndOneWithoutATrainStays) {
    host::MapBuilder map = Room();
    Car(map, {{"target", "t1"}, {"targetname", "car"}, {"speed", "200"}});
    Loop(map);
    // The first volume stands on the car's top at z 40 and names the car. The second names a train
    // that does not exist.
    map.BrushEntity("func_traincontrols", Vector(16, -16, 40), Vector(32, 16, 80), {{"target", "car"}});
    map.BrushEntity("func_traincontrols", Vector(-32, -16, 40), Vector(-16, 16, 80), {{"target", "nothing"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(20);
    EXPECT_TRUE(Saw("No train nothing"));
    EXPECT_EQ(S().FindByClass("func_traincontrols").size(), 1u) << "the one that found its train is gone";
}

TEST_F(TrackTrainTest, CarsOnBrokenTracksLeaveTheLevelRunning) {
    host::MapBuilder map = Room();
    Car(map, {{"target", "missing"}, {"startspeed", "100"}});
    // The second car stands right on its two nodes, so its track has no length at all.
    map.BrushEntityAbout("func_tracktrain", Vector(100, 100, 8), Vector(164, 164, 40), Vector(132, 132, 24),
                         {{"target", "r1"}, {"startspeed", "300"}, {"speed", "0.5"}});
    // Two nodes on one spot, each the other's next.
    Node(map, "r1", Vector(132, 132, 24), {{"target", "r2"}});
    Node(map, "r2", Vector(132, 132, 24), {{"target", "r1"}});
    // The third car has no keys, and its missing target brings the warning checked below.
    map.BrushEntityAbout("func_tracktrain", Vector(-164, 100, 8), Vector(-100, 164, 40), Vector(-132, 132, 24), {});
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(3.f);
    EXPECT_TRUE(S().LevelActive());
    EXPECT_TRUE(Saw("FuncTrain with no target"));
    for (edict_s* car : S().FindByClass("func_tracktrain")) {
        // A direction worked out from a zero length would give NaN, and this would show it in the
        // origin.
        EXPECT_TRUE(std::isfinite(car->vars.origin.x));
        // Each car is also used, so that starting or stopping on a broken track is covered before
        // the last second runs.
        S().Entries().DispatchUse(car, nullptr);
    }
    S().RunSeconds(1.f);
    EXPECT_TRUE(S().LevelActive());
}

}  // namespace
}  // namespace host_test
