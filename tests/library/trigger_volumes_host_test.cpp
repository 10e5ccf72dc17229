// Brush triggers that act on their touchers, through the host: hurt and
// heal volumes and their rate, push fields and kicks, teleporters, gravity
// volumes, the ladder entity, and the CD-track entities' client commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Most tests put one volume across the room, join a client, and then either walk it in or set it
// down inside. Several start a number of levels in one test while keeping the same client, so they
// clear the logs or remember how many messages there were before looking at new ones.
class TriggerVolumes : public WithGameDir<HostTest> {
protected:
    void SetUp() override {
        WithGameDir<HostTest>::SetUp();
        // With no time as a fresh spawn, a client that has just joined is treated like any other.
        // The base set-up has to run first, because the commands need the running host.
        S().Command("sr_spawnkilltime 0");
        // With all runes off, none can appear and change a player's health or movement. The rune
        // test turns one back on for itself.
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
    }
    // A trigger volume east of the start, x 96..160 across the room.
    static void Volume(host::MapBuilder& map, const std::string& className, const Keys& keys) {
        // The box runs the whole width and height, so a client walking east cannot pass round it.
        map.BrushEntity(className, Vector(96, -256, 0), Vector(160, 256, 256), keys, "trigger");
    }
    // Joins a client; the default one is kept from an earlier level of the
    // test, so that it stays the first client.
    int Join(const char* name = "walker") {
        // Only the default name is kept. Any other name adds a new client each time, which is how
        // two players join in one test.
        const bool keep = std::string(name) == "walker";
        // The edict is checked as well as the slot, since a remembered client may no longer be
        // there. Both ways out run three frames so that the client has spawned into the level.
        if (keep && walker_ > 0 && S().ClientEdict(walker_)) {
            RunFrames(3);
            return walker_;
        }
        const int slot = S().AddClient(name);
        RunFrames(3);
        // An ASSERT cannot be used in a function that returns a value, so this only records the
        // failure.
        EXPECT_NE(S().ClientEdict(slot), nullptr);
        if (keep) walker_ = slot;
        return slot;
    }
    // Below zero means that no default client has joined yet. Each test gets a new fixture, so it
    // starts this way every time.
    int walker_ = -1;
    // The slot must hold a client, because its edict is used without a check. The result is a
    // reference, so assigning to its fields changes the player.
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Puts a client inside the volume at rest.
    void StandIn(int slot, float y = 0.f) {
        // 128 is the middle of the volume's x range, and 36 puts a standing player's feet on the
        // floor.
        S().SetPos(slot, Vector(128, y, 36), Vector(0, 0, 0));
        S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector(0, 0, 0));
    }
    void StandOut(int slot) {
        // This is well west of the volume, whose near side is at 96.
        S().SetPos(slot, Vector(-128, 0, 36), Vector(0, 0, 0));
        S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector(0, 0, 0));
    }
    // Walks clients from just west of the volume slowly east until the
    // first touch changes the first one's health (at most 1 s), then lets
    // them stop inside. False when nothing changed.
    bool WalkIn(int slot, float y = 0.f, int second = -1, float secondY = 0.f) {
        // The health at this moment is the mark to compare with, so a test has to set it before
        // calling.
        const float before = V(slot).health;
        // The second client is optional, and its default slot of -1 is skipped here and again when
        // they are stopped.
        for (const auto& c : {std::make_pair(slot, y), std::make_pair(second, secondY)}) {
            if (c.first < 0) continue;
            // At x 60 the front of the player's box is at 76, 20 units short of the volume.
            // Clients that start level at the same speed reach it in the same frame.
            S().SetPos(c.first, Vector(60, c.second, 36), Vector(0, 0, 0));
            S().SetInput(c.first, 100.f, 0.f, 0.f, IN_FORWARD, Vector(0, 0, 0));
        }
        bool changed = false;
        for (int i = 0; i < 100 && !changed; ++i) {
            RunFrames(1);
            // Any change counts, up or down, so healing volumes work as well as harmful ones.
            changed = V(slot).health != before;
        }
        // The input is taken away even when nothing changed, so that the clients do not walk on
        // through the volume.
        for (int c : {slot, second})
            if (c >= 0) S().SetInput(c, 0.f, 0.f, 0.f, 0, Vector(0, 0, 0));
        return changed;
    }
    float Now() { return S().Globals().time; }
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
};

// --- trigger_hurt ---------------------------------------------------------------

TEST_F(TriggerVolumes, AHurtVolumeTakesHalfItsDamageEveryHalfSecond) {
    host::MapBuilder map = Room();
    // The damage is given per second, so each half second takes 10.
    Volume(map, "trigger_hurt", {{"damage", "20"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    V(slot).health = 100;
    ASSERT_TRUE(WalkIn(slot));
    // The times at which the health fell, and by how much.
    std::vector<std::pair<float, float>> drops = {{Now(), 100.f - V(slot).health}};
    float last = V(slot).health;
    const float start = Now();
    // 1.2 s take in the blows at 0.5 and 1.0 but end before the one at 1.5, which makes three with
    // the first.
    while (Now() < start + 1.2f) {
        RunFrames(1);
        if (V(slot).health != last) {
            drops.push_back({Now(), last - V(slot).health});
            last = V(slot).health;
        }
    }
    ASSERT_EQ(drops.size(), 3u);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_FLOAT_EQ(drops[i].second, 10.f) << "drop " << i;
        if (i > 0) {
            // The lower bound gives a little for float rounding, and the upper one allows about
            // two frames of delay.
            EXPECT_GE(drops[i].first - drops[i - 1].first, 0.5f - 1e-3f) << "drop " << i;
            EXPECT_LE(drops[i].first - drops[i - 1].first, 0.52f) << "drop " << i;
        }
    }
    StandOut(slot);
    // A full second outside would have held two more blows.
    RunFrames(100);
    EXPECT_FLOAT_EQ(V(slot).health, last) << "no harm outside the volume";
}

TEST_F(TriggerVolumes, PlayersEnteringInOneFrameAreAllHurtAndTheIntervalMasksTheFirst) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_hurt", {{"damage", "20"}});
    ASSERT_TRUE(StartMap(map));
    const int a = Join("alice");
    S().SetPos(a, Vector(-200, 150, 36));  // off the start, so the next player does not land on her
    const int b = Join("bob");
    V(a).health = 100;
    V(b).health = 100;
    // Alice and bob walk in side by side, 200 units apart in y, so they touch the volume in one
    // frame without blocking each other.
    ASSERT_TRUE(WalkIn(a, -100.f, b, 100.f));
    EXPECT_FLOAT_EQ(V(a).health, 90.f);
    EXPECT_FLOAT_EQ(V(b).health, 90.f) << "the second toucher of the frame is hurt too";
    // The interval's mask holds only the player that opened it: the one hurt
    // as the frame's second toucher is hurt once more in a later frame.
    RunFrames(20);
    EXPECT_FLOAT_EQ(V(a).health, 90.f);
    EXPECT_FLOAT_EQ(V(b).health, 80.f);
    RunFrames(20);
    EXPECT_FLOAT_EQ(V(a).health, 90.f) << "no more within the interval";
    EXPECT_FLOAT_EQ(V(b).health, 80.f) << "no more within the interval";
    // Each new interval goes the same way: alice opens it, bob follows.
    S().RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(V(a).health, 80.f);
    EXPECT_FLOAT_EQ(V(b).health, 60.f);
}

TEST_F(TriggerVolumes, ANegativeDamageHealsThroughTakeHealth) {
    host::MapBuilder map = Room();
    // A damage of -10 a second gives back 5 every half second.
    Volume(map, "trigger_hurt", {{"damage", "-10"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    V(slot).health = 50;
    ASSERT_TRUE(WalkIn(slot));
    EXPECT_FLOAT_EQ(V(slot).health, 55.f);
    RunFrames(50);
    EXPECT_FLOAT_EQ(V(slot).health, 60.f);
    // A full step would bring 99 to 104, so this shows the cut at 100.
    V(slot).health = 99;
    RunFrames(50);
    EXPECT_FLOAT_EQ(V(slot).health, 100.f) << "healing stops at the maximum";
}

TEST_F(TriggerVolumes, HurtFlagsChooseWhoIsHurtAndWhenTheTargetFires) {
    struct Case {
        const char* spawnflags;
        const char* targetname;  // empty: none
        float health;            // 1.2 s after entering
        int fired;               // the target's firings
    };
    // Three blows of 10 fall in the time measured, at 0, 0.5 and 1.0 s, so a hurt player ends at
    // 70. Unless the flag limits it to one, the target fires with each blow.
    const Case cases[] = {
        {"0", "", 70.f, 3},
        {"1", "", 70.f, 1},   // the target fires once
        {"2", "", 100.f, 0},  // starts off, no name: never switched on
        {"8", "", 100.f, 0},  // players are not hurt
        {"16", "", 70.f, 3},  // a player was hurt: the target fires
        {"32", "", 70.f, 3},  // only players are hurt
        {"2", "hurter", 100.f, 0},
    };
    for (const Case& c : cases) {
        // The firings of the case before would otherwise be counted again.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        Keys keys = {{"damage", "20"}, {"spawnflags", c.spawnflags}, {"target", "relay"}};
        // An empty name in the table means that the key is left out altogether.
        if (*c.targetname) keys.push_back({"targetname", c.targetname});
        Volume(map, "trigger_hurt", keys);
        map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        V(slot).health = 100;
        // The result is not checked, because in the harmless cases nothing changes and the walk
        // runs its full second.
        WalkIn(slot);
        const float start = Now();
        while (Now() < start + 1.2f) RunFrames(1);
        EXPECT_FLOAT_EQ(V(slot).health, c.health) << "spawnflags " << c.spawnflags;
        EXPECT_EQ(Fired("relay"), c.fired) << "spawnflags " << c.spawnflags;
    }
}

TEST_F(TriggerVolumes, AHurtVolumeStartingOffIsSwitchedByItsName) {
    host::MapBuilder map = Room();
    // The volume starts off through spawnflag 2, but it has a name by which the relay below can
    // switch it.
    Volume(map, "trigger_hurt", {{"damage", "20"}, {"spawnflags", "2"}, {"targetname", "hurter"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "switch"}, {"target", "hurter"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    V(slot).health = 100;
    // WalkIn uses up its whole second here and leaves the player inside, so he is already there
    // when the volume is switched on.
    EXPECT_FALSE(WalkIn(slot));
    RunFrames(60);
    EXPECT_FLOAT_EQ(V(slot).health, 100.f);
    const std::vector<edict_s*> relays = S().FindByTargetname("switch");
    ASSERT_EQ(relays.size(), 1u);
    // The same relay is used twice in this test: the first use switches the volume on and the
    // second switches it off.
    S().Entries().DispatchUse(relays[0], S().Edict(0));
    RunFrames(1);
    const float hurt = V(slot).health;
    EXPECT_LT(hurt, 100.f) << "switched on: what stands inside is touched again";
    S().Entries().DispatchUse(relays[0], S().Edict(0));
    // A second would hold two more blows if the volume were still on.
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(V(slot).health, hurt) << "switched off again";
}

TEST_F(TriggerVolumes, ARuneFallingIntoAHurtVolumeShowsAgainElsewhere) {
    // The first spawn makes a rune that comes out at the room's one start;
    // with a hurt volume there it is sent away at once, every time. The
    // player is a fresh spawn for ten seconds and cannot catch it. (Without
    // the volume a rune shows once and stays: the deathmatch rune tests.)
    S().Command("sr_rune_health 1");
    S().Command("sr_spawnkilltime 10");
    host::MapBuilder map = Room();
    // The volume covers the middle of the room, where the one start is, and the player is moved
    // away from it below.
    map.BrushEntity("trigger_hurt", Vector(-64, -64, 0), Vector(64, 64, 128), {{"damage", "20"}}, "trigger");
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("alice");
    RunFrames(2);
    S().SetPos(slot, Vector(-200, 150, 36));
    // Sounds made before this are dropped, so the count below holds only the rune's arrivals in
    // the measured time.
    S().ClearSounds();
    int visibleFrames = 0;
    // 700 frames are 7 s, which stays inside the player's ten seconds as a fresh spawn.
    for (int i = 0; i < 700; ++i) {
        RunFrames(1);
        const std::vector<edict_s*> runes = S().FindByClass("rune");
        // The rune is hidden and shown again but not removed, so there is exactly one in each
        // frame.
        ASSERT_EQ(runes.size(), 1u) << "frame " << i;
        if (!(runes[0]->vars.effects & EF_NODRAW)) ++visibleFrames;
        EXPECT_EQ(runes[0]->vars.takedamage, DAMAGE_NO);
    }
    int comings = 0;
    // The comparison adds 1 for each matching sound and 0 for the others.
    for (const host::SoundRecord& sound : S().Sounds()) comings += sound.sample == "items/suitchargeok1.wav";
    EXPECT_GE(comings, 3) << "it keeps coming back";
    // On average the rune may be seen for at most five frames each time it comes.
    EXPECT_LE(visibleFrames, 5 * comings) << "and is sent away at once";
}

TEST_F(TriggerVolumes, ARadiationVolumeSetsTheGeigerRangeOfAPlayerItSees) {
    // The volume's centre is (128, 0, 128); the player's is his origin.
    const Vector at(-72, 0, 36);
    // The two points are 200 apart in x and 92 in z, about 220.1 units. A quarter of that is cut
    // to 55.
    const int expected = static_cast<int>((Vector(128, 0, 128) - at).Length() / 4);
    for (const char* bits : {"262144", "0"}) {
        host::MapBuilder map = Room();
        // Zero damage leaves the player's health alone, so the two passes differ only in the
        // damage type.
        Volume(map, "trigger_hurt", {{"damage", "0"}, {"damagetype", bits}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        S().SetPos(slot, at);
        // The client is kept from the first pass, so its list still holds that level's messages.
        // Reading starts after them.
        const std::size_t before = S().ClientMessages(slot).size();
        S().RunSeconds(3.f);
        std::vector<int> ranges;
        const std::vector<const host::RecordedMessage*> messages = S().ClientMessages(slot);
        for (std::size_t i = before; i < messages.size(); ++i)
            if (messages[i]->name == "Geiger" && !messages[i]->writes.empty()) ranges.push_back(messages[i]->writes[0].ivalue);
        const bool near = std::find(ranges.begin(), ranges.end(), expected) != ranges.end();
        EXPECT_EQ(near, std::string(bits) != "0") << "damagetype " << bits;
        // The range stands for distance, so a smaller number would mean that something nearer was
        // reported.
        for (int range : ranges) EXPECT_GE(range, expected) << "damagetype " << bits;
    }
}

// --- trigger_push ---------------------------------------------------------------

TEST_F(TriggerVolumes, APushFieldSetsTheBaseVelocityAndOverlappingFieldsAddUp) {
    struct Case {
        int fields;  // overlapping fields at the player
        Vector expected;
    };
    // The first field pushes along yaw 90, +y, at 250. The second pushes along yaw 180, -x, at
    // 300, and the two are added axis by axis.
    const Case cases[] = {{1, Vector(0, 250, 0)}, {2, Vector(-300, 250, 0)}};
    for (const Case& c : cases) {
        host::MapBuilder map = Room();
        Volume(map, "trigger_push", {{"speed", "250"}, {"angles", "0 90 0"}});
        if (c.fields > 1) Volume(map, "trigger_push", {{"speed", "300"}, {"angles", "0 180 0"}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        StandIn(slot);
        RunFrames(1);
        const Vector base = V(slot).basevelocity;
        EXPECT_NEAR(base.x, c.expected.x, 0.01f) << c.fields;
        EXPECT_NEAR(base.y, c.expected.y, 0.01f) << c.fields;
        EXPECT_NEAR(base.z, c.expected.z, 0.01f) << c.fields;
        // At 250 units a second, 20 frames could carry him about 50 units, so 10 is an easy bound.
        RunFrames(20);
        EXPECT_GT(V(slot).origin.y, 10.f) << "the movement carries the player along";
        // Without the once flag the fields stay in the level after they have pushed someone.
        EXPECT_EQ(S().FindByClass("trigger_push").size(), static_cast<std::size_t>(c.fields));
    }
}

TEST_F(TriggerVolumes, APushOnceKicksOnceAndIsRemoved) {
    host::MapBuilder map = Room();
    // Straight up, 400 units a second, with no angles given: the default
    // speed is 100 and yaw 360 points along +x.
    Volume(map, "trigger_push", {{"speed", "400"}, {"angles", "-90 0 0"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    StandIn(slot);
    // A pitch of -90 points straight up. The bound of 300 leaves room for what gravity takes off
    // the 400 in the first frame.
    RunFrames(1);
    EXPECT_GT(V(slot).velocity.z, 300.f) << "kicked up";
    // He has to count as in the air, or the ground would hold him and the kick would be lost.
    EXPECT_FALSE(V(slot).flags & FL_ONGROUND);
    RunFrames(2);
    EXPECT_TRUE(S().FindByClass("trigger_push").empty());
}

TEST_F(TriggerVolumes, APushWithoutKeysPushesAlongXAtOneHundred) {
    host::MapBuilder map = Room();
    // Neither speed nor direction is given, so both have to come from the entity's defaults.
    Volume(map, "trigger_push", {});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    StandIn(slot);
    RunFrames(1);
    EXPECT_NEAR(V(slot).basevelocity.x, 100.f, 0.01f);
    EXPECT_NEAR(V(slot).basevelocity.y, 0.f, 0.01f);
}

// --- trigger_teleport -------------------------------------------------------------

TEST_F(TriggerVolumes, ATeleporterPutsThePlayerOnItsDestinationFacingItsWay) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_teleport", {{"target", "there"}});
    map.PointEntity("info_teleport_destination", Vector(-200, 150, 0), {{"targetname", "there"}, {"angles", "0 270 0"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // He starts short of the volume and runs east into it, so he arrives with a speed that the
    // teleport has to take away.
    S().SetPos(slot, Vector(40, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 320.f, 0.f, 0.f, 0, Vector(0, 0, 0));
    // Walking takes him east, so only the teleport can bring him west of -100. The loop gives up
    // after 100 frames.
    for (int i = 0; i < 100 && V(slot).origin.x > -100.f; ++i) RunFrames(1);
    ASSERT_LT(V(slot).origin.x, -100.f) << "teleported";
    S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector(0, 270, 0));
    // Its feet one unit above the point: the origin is the box's centre.
    EXPECT_NEAR(V(slot).origin.x, -200.f, 0.01f);
    EXPECT_NEAR(V(slot).origin.y, 150.f, 0.01f);
    // The point is on the floor at 0, and 36 for half the player's height plus the 1 unit of
    // clearance makes 37.
    EXPECT_NEAR(V(slot).origin.z, 37.f, 0.01f);
    EXPECT_NEAR(V(slot).angles.y, 270.f, 0.01f);
    EXPECT_NEAR(V(slot).v_angle.y, 270.f, 0.01f);
    EXPECT_NEAR(V(slot).velocity.x, 0.f, 0.01f);
}

TEST_F(TriggerVolumes, ATeleporterWithoutItsDestinationOrRefusingClientsLeavesThePlayer) {
    // In the first three cases no destination is found, although one stands in the map. In the
    // last the target is right but spawnflag 2 keeps clients out.
    const std::vector<Keys> cases = {
        {{"target", "nowhere"}},
        {},
        {{"target", ""}},
        {{"target", "there"}, {"spawnflags", "2"}},
    };
    for (const Keys& keys : cases) {
        host::MapBuilder map = Room();
        Volume(map, "trigger_teleport", keys);
        map.PointEntity("info_teleport_destination", Vector(-200, 150, 0), {{"targetname", "there"}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        StandIn(slot);
        RunFrames(10);
        // The number of keys is printed with a failure to help tell the cases apart.
        EXPECT_NEAR(V(slot).origin.x, 128.f, 1.f) << keys.size();
        EXPECT_NEAR(V(slot).origin.y, 0.f, 1.f) << keys.size();
    }
}

TEST_F(TriggerVolumes, ATeleporterLockedByAMasterWaitsUntilItLetsThrough) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_teleport", {{"target", "there"}, {"master", "gate"}});
    map.PointEntity("info_teleport_destination", Vector(-200, 150, 0), {{"targetname", "there"}});
    // The multisource is the master that locks the teleporter, and the relay named key is what
    // switches it.
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "gate"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "key"}, {"target", "gate"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    StandIn(slot);
    // He stands in the volume for 0.2 s without being moved, which shows the lock at work.
    RunFrames(20);
    EXPECT_NEAR(V(slot).origin.x, 128.f, 1.f) << "locked";
    const std::vector<edict_s*> key = S().FindByTargetname("key");
    ASSERT_EQ(key.size(), 1u);
    S().Entries().DispatchUse(key[0], nullptr);
    // The player has not stirred since, so a toucher turned away while it was locked is tried
    // again without having to leave and come back.
    RunFrames(3);
    EXPECT_NEAR(V(slot).origin.x, -200.f, 1.f) << "let through";
    EXPECT_NEAR(V(slot).origin.y, 150.f, 1.f);
}

// --- trigger_gravity --------------------------------------------------------------

TEST_F(TriggerVolumes, AGravityVolumeSetsThePlayersGravity) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_gravity", {{"gravity", "0.25"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // The value before the touch is kept for comparison, so the test does not depend on what a new
    // player's gravity is.
    const float before = V(slot).gravity;
    RunFrames(5);
    EXPECT_FLOAT_EQ(V(slot).gravity, before) << "not touched yet";
    StandIn(slot);
    RunFrames(2);
    EXPECT_FLOAT_EQ(V(slot).gravity, 0.25f);
    // Leaving does not restore the old gravity. A map that wants it back needs another volume to
    // set it.
    StandOut(slot);
    RunFrames(5);
    EXPECT_FLOAT_EQ(V(slot).gravity, 0.25f) << "kept after leaving";
}

// --- func_ladder ------------------------------------------------------------------

TEST_F(TriggerVolumes, ALadderIsAnInvisibleClimbableBrushAlsoAfterALoad) {
    host::MapBuilder map = Room();
    map.Ladder(Vector(200, -32, 0), Vector(216, 32, 256));
    // A solid block stands right behind the ladder, so the player cannot walk on through the
    // ladder, which is not solid itself.
    map.Box(Vector(216, -64, 0), Vector(248, 64, 256));
    ASSERT_TRUE(StartMap(map));
    // The first pass checks the ladder as it spawned and then saves and loads. The second checks
    // the restored one, looked up again because the load builds the level anew.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<edict_s*> ladders = S().FindByClass("func_ladder");
        ASSERT_EQ(ladders.size(), 1u) << "pass " << pass;
        const entvars_s& l = ladders[0]->vars;
        EXPECT_EQ(l.solid, SOLID_NOT) << "pass " << pass;
        // The brush blocks nobody, and it is these contents that tell the player's movement he is
        // at a ladder.
        EXPECT_EQ(l.skin, CONTENTS_LADDER) << "pass " << pass;
        EXPECT_EQ(l.movetype, MOVETYPE_PUSH) << "pass " << pass;
        EXPECT_EQ(l.rendermode, kRenderTransTexture) << "pass " << pass;
        // It is a zero render amount that hides the ladder, not EF_NODRAW, and the model must
        // still be set.
        EXPECT_FLOAT_EQ(l.renderamt, 0.f) << "pass " << pass;
        EXPECT_FALSE(l.effects & EF_NODRAW) << "pass " << pass;
        EXPECT_NE(l.modelindex, 0) << "pass " << pass;
        if (pass == 0) {
            ASSERT_TRUE(S().Save("ladder"));
            ASSERT_TRUE(S().Load("ladder"));
        }
    }
    // A player walking into it climbs when looking up.
    const int slot = Join();
    S().SetPos(slot, Vector(150, 0, 37), Vector(0, 0, 0));
    S().SetInput(slot, 320.f, 0.f, 0.f, IN_FORWARD, Vector(0, 0, 0));
    // In 1.5 s he has to cover the last units to the ladder and then rise about 100 from his start
    // at 37.
    RunFrames(150);
    EXPECT_EQ(V(slot).movetype, MOVETYPE_FLY) << "on the ladder";
    EXPECT_GT(V(slot).origin.z, 136.f) << "climbed";
}

TEST_F(TriggerVolumes, ShownTriggersLeaveTheLadderDrawn) {
    // This is set before the map starts, so that the ladder spawns with it on.
    S().Command("showtriggers 1");
    host::MapBuilder map = Room();
    map.Ladder(Vector(200, -32, 0), Vector(216, 32, 256));
    ASSERT_TRUE(StartMap(map));
    const std::vector<edict_s*> ladders = S().FindByClass("func_ladder");
    ASSERT_EQ(ladders.size(), 1u);
    // Normal rendering takes the place of the transparent mode used above, while the contents stay
    // those of a ladder, so it can still be climbed.
    EXPECT_EQ(ladders[0]->vars.rendermode, kRenderNormal);
    EXPECT_EQ(ladders[0]->vars.skin, CONTENTS_LADDER);
}

// --- CD tracks ----------------------------------------------------------------------

TEST_F(TriggerVolumes, ACDTriggerSendsItsTrackToTheFirstClientAndGoesAway) {
    struct Case {
        const char* health;
        const char* command;  // empty: none sent
        const char* line;     // empty: no report
    };
    // Tracks from 0 to 30 are played and -1 pauses. The number is padded to three places, a
    // fraction is cut off (7.9 plays 7), and 1e30, too big for an int, is reported as the largest
    // one.
    const Case cases[] = {
        {"5", "cd play   5\n", ""},
        {"30", "cd play  30\n", ""},
        {"0", "cd play   0\n", ""},
        {"7.9", "cd play   7\n", ""},
        {"-1", "cd pause\n", ""},
        {"31", "", "TriggerCDAudio - Track 31 out of range\n"},
        {"-2", "", "TriggerCDAudio - Track -2 out of range\n"},
        {"1e30", "", "TriggerCDAudio - Track 2147483647 out of range\n"},
    };
    for (const Case& c : cases) {
        // A report left from the case before would otherwise be read as this one's.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        Volume(map, "trigger_cdaudio", {{"health", c.health}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        // The kept client also keeps its earlier commands, so only those sent after this count are
        // looked at.
        const std::size_t before = S().ClientCommandsSent(slot).size();
        StandIn(slot);
        RunFrames(3);
        const std::vector<std::string> sent = S().ClientCommandsSent(slot);
        std::vector<std::string> cd;
        for (std::size_t i = before; i < sent.size(); ++i)
            if (sent[i].compare(0, 3, "cd ") == 0) cd.push_back(sent[i]);
        // An empty entry in the table means that no cd command may be sent at all.
        if (*c.command) {
            ASSERT_EQ(cd.size(), 1u) << c.health;
            EXPECT_EQ(cd[0], c.command) << c.health;
        } else {
            EXPECT_TRUE(cd.empty()) << c.health;
        }
        bool reported = false;
        for (const std::string& line : Alerts(at_console))
            if (line.find("TriggerCDAudio") != std::string::npos) {
                // Where the table has no line, any report at all fails this comparison.
                EXPECT_EQ(line, c.line) << c.health;
                reported = true;
            }
        EXPECT_EQ(reported, *c.line != 0) << c.health;
        // The trigger goes away even when its track was out of range and nothing was played.
        EXPECT_TRUE(S().FindByClass("trigger_cdaudio").empty()) << c.health;
    }
}

TEST_F(TriggerVolumes, ACDPointPlaysWhenTheFirstClientComesNearOrWhenUsed) {
    host::MapBuilder map = Room();
    // The first point watches a radius of 100 around the middle of the volume's place. The second
    // has no radius, so only a use can set it off.
    map.PointEntity("target_cdaudio", Vector(128, 0, 36), {{"health", "3"}, {"radius", "100"}, {"targetname", "near"}});
    map.PointEntity("target_cdaudio", Vector(-128, 0, 36), {{"health", "4"}, {"radius", "0"}, {"targetname", "used"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // This reads the client's whole list each time, so later checks see the earlier commands too,
    // in the order they were sent.
    const auto cdCommands = [&] {
        std::vector<std::string> cd;
        for (const std::string& s : S().ClientCommandsSent(slot))
            if (s.compare(0, 3, "cd ") == 0) cd.push_back(s);
        return cd;
    };
    StandOut(slot);  // on the radius-0 point, 256 from the other
    S().RunSeconds(3.f);
    EXPECT_TRUE(cdCommands().empty()) << "out of reach of one, the other never thinks";
    StandIn(slot);
    // 0.6 s give the point time for its next look at how far away the player is.
    S().RunSeconds(0.6f);
    EXPECT_EQ(cdCommands(), std::vector<std::string>({"cd play   3\n"}));
    EXPECT_TRUE(S().FindByTargetname("near").empty());
    const std::vector<edict_s*> used = S().FindByTargetname("used");
    ASSERT_EQ(used.size(), 1u);
    S().Entries().DispatchUse(used[0], nullptr);
    // The use sends the command at once, with no frame run in between.
    EXPECT_EQ(cdCommands(), std::vector<std::string>({"cd play   3\n", "cd play   4\n"}));
    // The point is removed a little after it has played, so a few frames have to pass before it is
    // gone.
    RunFrames(2);
    EXPECT_TRUE(S().FindByTargetname("used").empty());
}

TEST_F(TriggerVolumes, ACDPointWithoutAFirstClientStopsThinking) {
    host::MapBuilder map = Room();
    map.PointEntity("target_cdaudio", Vector(128, 0, 36), {{"health", "3"}, {"radius", "100"}});
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(2.f);
    const std::vector<edict_s*> points = S().FindByClass("target_cdaudio");
    ASSERT_EQ(points.size(), 1u);
    // A think time that is not ahead of the clock means that none is waiting to run.
    EXPECT_LE(points[0]->vars.nextthink, Now()) << "no further think";
    // The client now joins and stands right on the point, which must not wake it.
    const int slot = Join();
    StandIn(slot);
    S().RunSeconds(2.f);
    // The empty check has to come first, because back() must not be called on an empty list.
    EXPECT_TRUE(S().ClientCommandsSent(slot).empty() ||
                S().ClientCommandsSent(slot).back().compare(0, 3, "cd ") != 0);
}

}  // namespace
}  // namespace host_test
