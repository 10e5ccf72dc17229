// Map logic wired by target names, through the host: touch triggers a
// client walks into, relays, kill targets, counters, the timed
// multi-manager and its copies, and maps whose wiring is broken.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Saved games go to a throw-away game directory.
class TriggersTest : public WithGameDir<HostTest> {
protected:
    // A trigger volume across the room east of the start, x 96..160.
    static void Volume(host::MapBuilder& map, const std::string& className, const Keys& keys) {
        // The box spans 512 units across y and 256 in height, so a client heading due east along y
        // 0 must pass through it. Points used by the tests, such as (128, 64, 36), lie inside as
        // well.
        map.BrushEntity(className, Vector(96, -256, 0), Vector(160, 256, 256), keys, "trigger");
    }

    // Joins a client, or keeps the one joined for an earlier level; it
    // spawns at the room's start facing east.
    int Join() {
        // A test that starts several maps calls this once per map. A second client would also
        // stand in the volume and blur the firing counts, so the old slot is reused while it still
        // has an entity.
        if (slot_ <= 0 || !S().ClientEdict(slot_)) slot_ = S().AddClient("walker");
        RunFrames(3);
        EXPECT_NE(S().ClientEdict(slot_), nullptr);
        return slot_;
    }
    // A value of 0 or less means that nobody has joined yet. The slot lives in the fixture so that
    // it outlasts a single map within a test.
    int slot_ = -1;
    // With the view at yaw 0, the forward speed of 320 points along +x. The input is set once and
    // has to last, because callers then just run frames.
    void WalkEast(int slot) { S().SetInput(slot, 320.f, 0.f, 0.f, 0, Vector(0, 0, 0)); }
    void StandIn(int slot) {
        // (128, 0) is the middle of the volume's floor area, 32 units from the faces at x 96 and x
        // 160. The zero input set next replaces an earlier walk, which would carry the client out
        // again.
        S().SetPos(slot, Vector(128, 0, 36), Vector(0, 0, 0));
        S().SetInput(slot, 0.f, 0.f, 0.f, 0, Vector(0, 0, 0));
    }

    // How often a target name was fired so far.
    int Fired(const std::string& name) const {
        // The whole alert log is recounted on each call, so the number grows until a test clears
        // the logs. The comparison takes the full line, which keeps "a" from matching a firing of
        // "ab". A name is counted even when no entity bears it.
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    // The names fired so far, in order.
    std::vector<std::string> FiredNames() const {
        // The head is 9 characters long and the tail ")\n" another 2. "Firing: (mm)\n" has 13
        // characters, which leaves 13 - 9 - 2 = 2 for the name "mm".
        std::vector<std::string> names;
        const std::string head = "Firing: (";
        for (const std::string& line : Alerts(at_aiconsole))
            if (line.compare(0, head.size(), head) == 0) names.push_back(line.substr(head.size(), line.size() - head.size() - 2));
        return names;
    }
    float Now() { return S().Globals().time; }
    // Several entities may share a name, and then the first one found is returned. Null means that
    // none is left, which the tests use to see a removal.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
};

// One touch has to travel the whole chain: the volume fires "relay", which in turn fires "after"
// and removes "crate". The crate is a plain landmark, chosen merely to have something that can
// vanish.
TEST_F(TriggersTest, AClientWalkingIntoAVolumeFiresTheRelayAndItsKillTarget) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_once", {{"target", "relay"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}, {"target", "after"}, {"killtarget", "crate"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "after"}});
    map.PointEntity("info_landmark", Vector(-64, 0, 40), {{"targetname", "crate"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    RunFrames(20);
    EXPECT_EQ(Fired("relay"), 0) << "standing at the start touches nothing";
    // The crate must exist before the walk, or its absence afterwards would prove nothing.
    ASSERT_NE(Named("crate"), nullptr);

    WalkEast(slot);
    // The loop stops in the frame of the first firing, so the checks below see the chain's
    // immediate effects. The limit of 200 frames makes a trigger that stays silent fail the test
    // instead of hanging it.
    for (int i = 0; i < 200 && Fired("relay") == 0; ++i) RunFrames(1);
    EXPECT_EQ(Fired("relay"), 1);
    EXPECT_EQ(Fired("after"), 1);
    EXPECT_EQ(Named("crate"), nullptr) << "the kill target is removed";
    // The walking input is still set during this second, so a trigger that had survived could be
    // touched again and raise the count.
    S().RunSeconds(1.f);
    EXPECT_EQ(Fired("relay"), 1) << "a once trigger fires once";
    EXPECT_TRUE(S().FindByClass("trigger_once").empty()) << "and is gone";
}

// Firings are counted over nearly one second of constant touching. The number of firings gives the
// period, without reading the trigger's own fields.
TEST_F(TriggersTest, AMultipleTriggerReArmsAfterItsWait) {
    struct Case {
        const char* wait;  // empty: no key
        int minFires, maxFires;  // while a client stands inside for 1 s
    };
    // With a wait of 0.5 the firings fall near 0 and 0.5 s, and the third at 1.0 s lies past the
    // 0.99 s window, hence exactly 2. The range 4 to 6 fits a period near 0.2 s (0, 0.2, 0.4, 0.6,
    // 0.8), with one firing of slack either way.
    const Case cases[] = {{"", 4, 6}, {"0.5", 2, 2}};
    for (const Case& c : cases) {
        // Without this the second case would add the first case's firings to its own.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        Keys keys = {{"target", "relay"}};
        if (*c.wait) keys.push_back({"wait", c.wait});
        Volume(map, "trigger_multiple", keys);
        map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}});
        ASSERT_TRUE(StartMap(map));
        const int slot = Join();
        StandIn(slot);
        // The client gets one frame to touch the volume before the clock is read, so the first
        // firing falls at the start of the window.
        RunFrames(1);
        const float start = Now();
        while (Now() < start + 0.99f) RunFrames(1);
        EXPECT_GE(Fired("relay"), c.minFires) << "wait '" << c.wait << "'";
        EXPECT_LE(Fired("relay"), c.maxFires) << "wait '" << c.wait << "'";
        // Unlike the once trigger, this one must still be there after firing.
        EXPECT_EQ(S().FindByClass("trigger_multiple").size(), 1u);
    }
}

// The four values run through the combinations of the two low bits. With 3 both are set and the
// client is still refused, so bit 2 decides whatever bit 1 says.
TEST_F(TriggersTest, TouchFlagsChooseWhoMayFire) {
    // A client stops a trigger with spawn flag 2; flag 1 alone still lets it in.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"1", 1}, {"2", 0}, {"3", 0}};
    for (const auto& c : cases) {
        S().Logs().Clear();
        host::MapBuilder map = Room();
        Volume(map, "trigger_once", {{"target", "relay"}, {"spawnflags", c.first}});
        map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}});
        ASSERT_TRUE(StartMap(map));
        StandIn(Join());
        // Ten frames of standing inside are enough for a willing trigger to fire. Being a once
        // trigger, it cannot raise the count above 1 in that time.
        RunFrames(10);
        EXPECT_EQ(Fired("relay"), c.second) << "spawnflags " << c.first;
    }
}

// The volume uses the counter about every 0.3 s, so 2 s bring some seven uses against a count of
// 3. The surplus shows that the counter neither fires again nor speaks again once it is finished.
TEST_F(TriggersTest, ACounterTellsThePlayerTheCountAndFiresOnTheLastUse) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_multiple", {{"target", "count"}, {"wait", "0.3"}});
    map.PointEntity("trigger_counter", Vector(0, 0, 100), {{"targetname", "count"}, {"count", "3"}, {"target", "done"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "done"}});
    ASSERT_TRUE(StartMap(map));
    StandIn(Join());
    S().RunSeconds(2.f);
    EXPECT_GE(Fired("count"), 5) << "used more often than its count";
    EXPECT_EQ(Fired("done"), 1);
    // Other console alerts may be mixed in, so lines are picked by their wording. Comparing the
    // complete list afterwards also catches a message that is repeated or out of order.
    std::vector<std::string> told;
    for (const std::string& line : Alerts(at_console))
        if (line.find("to go") != std::string::npos || line.find("completed") != std::string::npos) told.push_back(line);
    const std::vector<std::string> expected = {"Only 2 more to go...", "Only 1 more to go...", "Sequence completed!"};
    EXPECT_EQ(told, expected);
}

// In a manager, a key it does not know is a target name and its value the delay in seconds. The
// suffix in "a#2" is dropped, which lets one target be listed twice. The delays are deliberately
// out of order in the map: 2.0, 0.5, 0.5.
TEST_F(TriggersTest, TheManagerFiresItsTargetsAtTheirTimes) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_auto", Vector(0, 0, 100), {{"target", "mm"}});
    map.PointEntity("multi_manager", Vector(0, 0, 100), {{"targetname", "mm"}, {"a", "2.0"}, {"b", "0.5"}, {"a#2", "0.5"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "a"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "b"}});
    ASSERT_TRUE(StartMap(map));
    // A negative value means not seen yet. Each time is noted in the first frame whose count shows
    // the event, so later frames cannot overwrite it.
    float start = -1, firstA = -1, secondA = -1, firstB = -1;
    for (int i = 0; i < 400 && secondA < 0; ++i) {
        RunFrames(1);
        // The manager's clock starts when the auto trigger fires it, not when the map loads, so
        // all delays are measured from here.
        if (start < 0 && Fired("mm") == 1) start = Now();
        if (firstB < 0 && Fired("b") == 1) firstB = Now();
        if (firstA < 0 && Fired("a") == 1) firstA = Now();
        if (secondA < 0 && Fired("a") == 2) secondA = Now();
    }
    ASSERT_GE(start, 0.f);
    // Events are seen only after a whole frame has run, so the times cannot be exact. The margin
    // of 0.11 s is still far below the 1.5 s between the two delays.
    EXPECT_NEAR(firstB - start, 0.5f, 0.11f);
    EXPECT_NEAR(firstA - start, 0.5f, 0.11f);
    EXPECT_NEAR(secondA - start, 2.0f, 0.11f);
    // Sorted by time the run is b at 0.5, a at 0.5 and a at 2.0. The tie goes to b because its key
    // stands before "a#2" in the map.
    const std::vector<std::string> order = {"mm", "b", "a", "a"};
    EXPECT_EQ(FiredNames(), order) << "equal delays keep their map order";
    S().RunSeconds(3.f);
    EXPECT_EQ(Fired("a"), 2) << "a run ends with its last target";
}

// The uses come at about 0, 0.5 and 1.5 s, and a run lasts 1 s. The first run therefore ends near
// 1.0 s, between the second use and the third.
TEST_F(TriggersTest, AManagerIsNotRestartedWhileItRuns) {
    host::MapBuilder map = Room();
    map.PointEntity("multi_manager", Vector(0, 0, 100), {{"targetname", "mm"}, {"late", "1.0"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "late"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* mm = Named("mm");
    ASSERT_NE(mm, nullptr);
    // The use goes straight to the entity instead of through its name, so it leaves no "Firing"
    // line for "mm". The null activator means that nobody in particular caused it.
    S().Entries().DispatchUse(mm, nullptr);
    S().RunSeconds(0.5f);
    S().Entries().DispatchUse(mm, nullptr);  // ignored: still running
    S().RunSeconds(1.f);
    EXPECT_EQ(Fired("late"), 1);
    S().Entries().DispatchUse(mm, nullptr);  // idle again
    // The third run needs its full second again, and 0.2 s are added as slack.
    S().RunSeconds(1.2f);
    EXPECT_EQ(Fired("late"), 2);
}

// Spawn flag 1 makes each use start its own copy, so runs may overlap. The uses here are 0.3 s
// apart, which puts the two firings near 1.0 and 1.3 s.
TEST_F(TriggersTest, AThreadedManagerRunsEachUseInACopyThatGoesAway) {
    host::MapBuilder map = Room();
    map.PointEntity("multi_manager", Vector(0, 0, 100), {{"targetname", "mm"}, {"spawnflags", "1"}, {"late", "1.0"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "late"}});
    ASSERT_TRUE(StartMap(map));
    // The pointer is kept from before the first use, because the copies carry the same name and a
    // later lookup by name could return one of them.
    edict_s* mm = Named("mm");
    ASSERT_NE(mm, nullptr);
    S().Entries().DispatchUse(mm, nullptr);
    S().RunSeconds(0.3f);
    S().Entries().DispatchUse(mm, nullptr);
    RunFrames(1);
    auto managers = S().FindByClass("multi_manager");
    ASSERT_EQ(managers.size(), 3u) << "the manager and two running copies";
    for (edict_s* e : managers) EXPECT_STREQ(Str(e->vars.targetname), "mm");
    // The clock now stands near 1.1 s, past the first copy's firing and short of the second's. The
    // next 0.5 s lead to about 1.6 s, past both.
    S().RunSeconds(0.8f);
    EXPECT_EQ(Fired("late"), 1) << "the first copy's time has come, not the second's";
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("late"), 2);
    managers = S().FindByClass("multi_manager");
    ASSERT_EQ(managers.size(), 1u) << "each copy removed after its last target";
    // What remains must be the original entity itself, so that the map can use it again.
    EXPECT_EQ(managers[0], mm);
}

TEST_F(TriggersTest, ARelayTriggerStateChoosesTheUseTypeItSends) {
    // The relay's delay leaves its firing to a waiting entity that carries the use type.
    // Without the key the relay sends off, the member's zero.
    const std::pair<const char*, int> cases[] = {{"0", USE_OFF}, {"2", USE_TOGGLE}, {"5", USE_ON}, {"", USE_OFF}};
    for (const auto& c : cases) {
        S().Logs().Clear();
        host::MapBuilder map = Room();
        // Nothing named "next" is needed, as the test looks at the waiting entity and not at the
        // firing. The delay of 5 s keeps that entity waiting while it is examined.
        Keys keys = {{"targetname", "relay"}, {"target", "next"}, {"delay", "5"}};
        if (*c.first) keys.push_back({"triggerstate", c.first});
        map.PointEntity("trigger_relay", Vector(0, 0, 100), keys);
        ASSERT_TRUE(StartMap(map));
        // No frame runs between this use and the lookup, so the waiting entity must already exist
        // when the call returns.
        S().Entries().DispatchUse(Named("relay"), nullptr);
        auto waiting = S().FindByClass("DelayedUse");
        ASSERT_EQ(waiting.size(), 1u);
        // The waiting entity keeps the use type in its button field. The value 5 is neither of the
        // two other numbers in the table and is expected to come out as on.
        EXPECT_EQ(waiting[0]->vars.button, c.second) << "triggerstate '" << c.first << "'";
    }
}

// Spawn flag 1 asks for the removal. The second relay is there to receive the firing and keeps its
// own place, since it lacks the flag.
TEST_F(TriggersTest, AFireOnceRelayIsRemovedAfterFiring) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}, {"target", "next"}, {"spawnflags", "1"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "next"}});
    ASSERT_TRUE(StartMap(map));
    S().Entries().DispatchUse(Named("relay"), nullptr);
    // Two frames pass before the check, so the relay need not vanish inside its own use call.
    RunFrames(2);
    EXPECT_EQ(Fired("next"), 1);
    EXPECT_EQ(Named("relay"), nullptr);
}

// Nothing in this map sets the state "power". The ungated trigger beside it proves that one second
// is long enough for an auto trigger to fire.
TEST_F(TriggersTest, AnAutoTriggerWaitsForItsGlobalState) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_auto", Vector(0, 0, 100), {{"target", "plain"}});
    map.PointEntity("trigger_auto", Vector(0, 0, 100), {{"target", "gated"}, {"globalstate", "power"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "plain"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "gated"}});
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(1.f);
    EXPECT_EQ(Fired("plain"), 1);
    EXPECT_EQ(Fired("gated"), 0) << "the state is not on";
    EXPECT_EQ(S().FindByClass("trigger_auto").size(), 2u) << "without flag 1 both stay";
}

// The order matters: the switch is used first and the relay second, so the relay's one firing
// already goes to the new name.
TEST_F(TriggersTest, AChangeTargetRewiresTheNamedEntity) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_changetarget", Vector(0, 0, 100), {{"targetname", "switch"}, {"target", "relay"}, {"m_iszNewTarget", "second"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}, {"target", "first"}});
    ASSERT_TRUE(StartMap(map));
    S().Entries().DispatchUse(Named("switch"), nullptr);
    EXPECT_STREQ(Str(Named("relay")->vars.target), "second");
    S().Entries().DispatchUse(Named("relay"), nullptr);
    // No entity is called "second". The firing is still logged, and that is enough to show where
    // the relay now points.
    EXPECT_EQ(Fired("second"), 1);
    EXPECT_EQ(Fired("first"), 0);
}

// The long name comes first, so it takes one of the 16 places and t0 to t14 take the other 15.
// From t15 on the keys are dropped, although 300 are given.
TEST_F(TriggersTest, AManagerCutsLongNamesAndIgnoresKeysPastSixteen) {
    const std::string longName(300, 'n');
    host::MapBuilder map = Room();
    Keys keys = {{"targetname", "mm"}, {longName, "0"}};
    for (int i = 0; i < 300; ++i) keys.push_back({"t" + std::to_string(i), "0.1"});
    map.PointEntity("multi_manager", Vector(0, 0, 100), keys);
    ASSERT_TRUE(StartMap(map));
    S().Entries().DispatchUse(Named("mm"), nullptr);
    // The longest delay is 0.1 s, so by now each stored target has had its turn.
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired(std::string(127, 'n')), 1) << "the name is cut to 127 characters";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Fired("t" + std::to_string(i)), 1) << i;
    EXPECT_EQ(Fired("t15"), 0) << "the manager holds 16 targets";
    // 1 cut name + 15 short ones = 16. The total also rules out stray firings under a name that
    // the checks above do not ask for.
    EXPECT_EQ(FiredNames().size(), 16u);
}

// Three kinds of endless chain are tried: a relay aimed at itself, two relays aimed at each other,
// and a manager that lists its own name with no delay. Each has to be stopped by the library, or
// the use call would not come back.
TEST_F(TriggersTest, RelaysThatFireThemselvesAreCutAndTheLevelGoesOn) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "loop"}, {"target", "loop"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "ping"}, {"target", "pong"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "pong"}, {"target", "ping"}});
    map.PointEntity("multi_manager", Vector(0, 0, 100), {{"targetname", "mm"}, {"mm", "0"}, {"loop", "0.2"}});
    ASSERT_TRUE(StartMap(map));
    for (const char* name : {"loop", "ping", "mm"}) {
        // Errors from earlier passes stay in the log, so each chain has to add at least one of its
        // own.
        const size_t before = Alerts(at_error).size();
        S().Entries().DispatchUse(Named(name), nullptr);
        S().RunSeconds(0.5f);
        EXPECT_GT(Alerts(at_error).size(), before) << name << ": the chain is reported as cut";
    }
    // The loop is started by its own pass and again by the manager's "loop" key. The bound of 210
    // firings is an upper limit and not an exact count; it shows that the repetition ends.
    EXPECT_LE(Fired("loop"), 3 * 70);
    const int slot = Join();
    EXPECT_TRUE(S().InServer(slot)) << "the level still runs";
}

// The master key names an entity that does not exist. Such a trigger acts as if it had no master,
// so a typing error in a map costs a warning and not a blocked passage.
TEST_F(TriggersTest, AMissingMasterIsReportedAndDoesNotLock) {
    host::MapBuilder map = Room();
    Volume(map, "trigger_once", {{"target", "relay"}, {"master", "nobody"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}});
    ASSERT_TRUE(StartMap(map));
    StandIn(Join());
    RunFrames(10);
    EXPECT_EQ(Fired("relay"), 1);
    EXPECT_TRUE(Saw("Master was null or not a master!"));
}

// Spawn flags 9 = 1 + 8, so the effect and the colour are kept while the amount and the mode are
// copied. Each crate has its own effect and colour, which makes an unwanted copy visible.
TEST_F(TriggersTest, RenderSettingsAreCopiedUnlessTheirFlagKeepsThem) {
    host::MapBuilder map = Room();
    map.PointEntity("env_render", Vector(0, 0, 100),
                    {{"targetname", "paint"}, {"target", "crate"}, {"spawnflags", "9"}, {"renderfx", "3"},
                     {"renderamt", "120"}, {"rendermode", "5"}, {"rendercolor", "10 20 30"}});
    map.PointEntity("info_landmark", Vector(-64, 0, 40), {{"targetname", "crate"}, {"renderfx", "7"}, {"rendercolor", "1 2 3"}});
    // A second crate with the same name checks that the settings reach each bearer of the name and
    // not just the first found.
    map.PointEntity("info_landmark", Vector(64, 0, 40), {{"targetname", "crate"}, {"renderfx", "7"}, {"rendercolor", "1 2 3"}});
    ASSERT_TRUE(StartMap(map));
    S().Entries().DispatchUse(Named("paint"), nullptr);
    const auto crates = S().FindByTargetname("crate");
    ASSERT_EQ(crates.size(), 2u);
    for (edict_s* e : crates) {
        EXPECT_EQ(e->vars.renderfx, 7) << "flag 1 keeps the effect";
        EXPECT_EQ(e->vars.renderamt, 120.f);
        EXPECT_EQ(e->vars.rendermode, 5);
        EXPECT_EQ(e->vars.rendercolor, Vector(1, 2, 3)) << "flag 8 keeps the colour";
    }
}

// The modifier is a percentage, so 50 becomes a friction of 0.5.
TEST_F(TriggersTest, AFrictionVolumeSetsTheFrictionOfWhatTouchesItButNotOfBouncers) {
    host::MapBuilder map = Room();
    Volume(map, "func_friction", {{"modifier", "50"}});
    map.PointEntity("info_landmark", Vector(-64, 0, 40), {{"targetname", "ball"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    StandIn(slot);
    RunFrames(3);
    EXPECT_FLOAT_EQ(S().ClientEdict(slot)->vars.friction, 0.5f);

    edict_s* ball = Named("ball");
    ASSERT_NE(ball, nullptr);
    // A landmark is turned into a bouncing box by hand, since solidity and movement type are what
    // the volume has to judge by. The 0.9 differs from the volume's 0.5, so a change would show.
    ball->vars.solid = SOLID_BBOX;
    ball->vars.movetype = MOVETYPE_BOUNCE;
    ball->vars.friction = 0.9f;
    // This point is inside the volume but 64 units north of the client, which keeps the two apart.
    ball->vars.origin = Vector(128, 64, 40);
    // The fields were written directly, so the entity has to be linked again before the engine
    // finds it at its new place.
    S().Relink(ball);
    RunFrames(2);
    EXPECT_FLOAT_EQ(ball->vars.friction, 0.9f);
}

// The fixture's first start is a deathmatch, where both triggers must be missing. The same map is
// then started again with the rule off, and each trigger is entered in turn.
TEST_F(TriggersTest, SectionAndAutosaveTriggersAreGoneInDeathmatchAndActOtherwise) {
    host::MapBuilder map = Room();
    // The two volumes share the strip x 96..160 but meet at y 0. A client at y -64 is thus in the
    // autosave half alone, and one at y 64 in the section half alone.
    map.BrushEntity("trigger_autosave", Vector(96, -256, 0), Vector(160, 0, 256), {}, "trigger");
    map.BrushEntity("trigger_endsection", Vector(96, 0, 0), Vector(160, 256, 256), {{"section", "chapter"}}, "trigger");
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(S().FindByClass("trigger_autosave").empty());
    EXPECT_TRUE(S().FindByClass("trigger_endsection").empty());

    // The cvar matters while the map's entities spawn, so it is set before the restart.
    S().Command("deathmatch 0\n");
    ASSERT_TRUE(StartMap(map));
    ASSERT_EQ(S().FindByClass("trigger_autosave").size(), 1u);
    ASSERT_EQ(S().FindByClass("trigger_endsection").size(), 1u);
    const int slot = Join();
    S().SetPos(slot, Vector(128, -64, 36), Vector());
    RunFrames(3);
    int saves = 0;
    // The comparison yields 0 or 1, so the sum counts the autosave commands. Three frames inside
    // must cause a single one.
    for (const std::string& c : S().ServerCommands()) saves += c == "autosave\n";
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(S().FindByClass("trigger_autosave").empty());
    S().SetPos(slot, Vector(128, 64, 36), Vector());
    RunFrames(3);
    ASSERT_EQ(R().sections.size(), 1u);
    EXPECT_EQ(R().sections[0], "chapter");
    EXPECT_TRUE(S().FindByClass("trigger_endsection").empty());
}

// The view is followed through the recorded SetView calls. Each gives a client and the entity it
// looks through, so a full cycle is one pair for the camera and one pair for the client itself.
TEST_F(TriggersTest, ACameraTakesThePlayersViewForItsWaitAndGivesItBack) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_camera", Vector(-128, 0, 100),
                    {{"targetname", "cam"}, {"target", "crate"}, {"wait", "1"}, {"spawnflags", "4"}});
    map.PointEntity("trigger_camera", Vector(-128, 0, 100), {{"targetname", "blind"}, {"wait", "1"}});
    map.PointEntity("info_landmark", Vector(128, 128, 40), {{"targetname", "crate"}});
    ASSERT_TRUE(StartMap(map));
    // Used with nobody in slot 1, the camera does nothing.
    S().Entries().DispatchUse(Named("cam"), nullptr);
    RunFrames(2);
    const int slot = Join();
    // The views set from here on (joining sets the player's own).
    const size_t joined = R().calls.size();
    auto views = [&]() {
        std::vector<std::pair<int, int>> out;
        for (size_t i = joined; i < R().calls.size(); ++i) {
            const host::CallRecord& c = R().calls[i];
            if (c.name == "SetView") out.push_back({static_cast<int>(c.args[0]), static_cast<int>(c.args[1])});
        }
        return out;
    };

    edict_s* cam = Named("cam");
    S().Entries().DispatchUse(cam, S().ClientEdict(slot));
    RunFrames(2);
    const std::vector<std::pair<int, int>> on = {{slot, Number(cam)}};
    EXPECT_EQ(views(), on);
    EXPECT_TRUE(S().ClientEdict(slot)->vars.flags & FL_FROZEN) << "flag 4 takes control";
    // From (-128, 0, 100) to (128, 128, 40) the way is 256 east, 128 north and 60 down. That is
    // about 27 degrees to the left and 13 degrees down, so both turning speeds must be positive.
    EXPECT_GT(cam->vars.avelocity.y, 0.f) << "it turns toward its target, to the left";
    EXPECT_GT(cam->vars.avelocity.x, 0.f) << "and down (the pitch grows downward)";
    // With the two frames before, this passes the camera's wait of 1 s.
    S().RunSeconds(1.2f);
    // The second pair names the client's own entity, whose number equals its slot.
    const std::vector<std::pair<int, int>> back = {{slot, Number(cam)}, {slot, slot}};
    EXPECT_EQ(views(), back);
    EXPECT_FALSE(S().ClientEdict(slot)->vars.flags & FL_FROZEN);

    // Without a target nothing is shown, and a later use may try again.
    S().Entries().DispatchUse(Named("blind"), S().ClientEdict(slot));
    RunFrames(2);
    // The list is still the earlier one, so the camera without a target made no SetView call at
    // all.
    EXPECT_EQ(views(), back);
}

// The delay of 0.5 s counts twice: once as the wait after the restore and once more on the firing
// itself. After the load the entity is gone near 0.5 s and the relay fires near 1.0 s.
TEST_F(TriggersTest, AFireAndDieWaitsForTheRestoreThenFiresOnce) {
    host::MapBuilder map = Room();
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "relay"}});
    ASSERT_TRUE(StartMap(map));
    ASSERT_NE(Spawn("fireanddie", {{"target", "relay"}, {"delay", "0.5"}}), nullptr);
    // This is twice the delay, so a countdown that began at the spawn would have shown itself.
    S().RunSeconds(1.f);
    EXPECT_EQ(Fired("relay"), 0) << "its wait starts with the restore";
    ASSERT_TRUE(S().Save("carried"));
    ASSERT_TRUE(S().Load("carried"));
    S().RunSeconds(0.7f);
    EXPECT_EQ(Fired("relay"), 0) << "its delay also delays the firing itself";
    EXPECT_TRUE(S().FindByClass("fireanddie").empty()) << "gone after its wait";
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("relay"), 1);
}

// The save is made 0.5 s into the run, between the targets at 0.2 and 1.5 s. The manager must keep
// both its place in the list and its start time across the load.
TEST_F(TriggersTest, AManagerSavedMidRunFiresTheRestAfterTheLoad) {
    host::MapBuilder map = Room();
    map.PointEntity("multi_manager", Vector(0, 0, 100), {{"targetname", "mm"}, {"early", "0.2"}, {"late", "1.5"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "early"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "late"}});
    ASSERT_TRUE(StartMap(map));
    S().Entries().DispatchUse(Named("mm"), nullptr);
    S().RunSeconds(0.5f);
    ASSERT_EQ(Fired("early"), 1);
    ASSERT_TRUE(S().Save("midrun"));
    ASSERT_TRUE(S().Load("midrun"));
    // About 1.0 s of the run is left, so 1.5 s are enough. The log was not cleared, and an early
    // target fired twice would therefore count 2.
    S().RunSeconds(1.5f);
    EXPECT_EQ(Fired("early"), 1) << "not fired again";
    EXPECT_EQ(Fired("late"), 1);
}

}  // namespace
}  // namespace host_test
