// Buttons, masters and global-state switches through the host: buttons
// used, touched and shot, toggle and stay-in buttons, a master that locks
// a button, multisources fed by buttons and relays, a trigger locked by a
// multisource, global states switched by env_global, wheels that drive a
// momentary door, sparks and texture switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Starts small generated maps in the host and checks what buttons, multisources, wheels, sparks
// and wall panels do to the entities they target. A test adds its entities to Room(), starts the
// map, acts through Use or a joined player's input, lets frames run, and then reads entity fields,
// recorded alerts or recorded sounds. Firings are read from the log, so their counts are running
// totals that start over only when the logs are cleared; sound counts build up the same way.
// Entities can be looked up by name only once the map has started.
class ButtonsTest : public HostTest {
protected:
    // Gives the first entity with the name, or null when there is none. Use passes the result on
    // unchecked, so the name must belong to the running map.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name, edict_s* other = nullptr) { S().Entries().DispatchUse(Named(name), other); }
    int Join(const std::string& name = "presser") {
        const int slot = S().AddClient(name);
        RunFrames(3);
        EXPECT_NE(S().ClientEdict(slot), nullptr);
        return slot;
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Compares whole alert lines, so a count for "in3" would not take in "in31". The result is the
    // total since the logs were last cleared.
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    std::vector<host::SoundRecord> SoundsOf(const edict_s* e, int channel) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel) out.push_back(s);
        return out;
    }
    // A button on the east wall, in a player's reach from (160, 0).
    static void Button(host::MapBuilder& map, const std::string& name, const Keys& extra, float y = 0) {
        // The name comes first and the test's own keys follow it. The brush is 16 deep, 32 wide
        // and 32 tall, centred on y, so two buttons need y values at least 32 apart to keep clear
        // of each other.
        Keys keys = {{"targetname", name}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        map.BrushEntity("func_button", Vector(240, y - 16, 40), Vector(256, y + 16, 72), keys);
    }
    static void Relay(host::MapBuilder& map, const std::string& name) {
        map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", name}});
    }
};

// In the toggle row the first use fires at the top (1), the second sends the button home, where it
// fires again (2) with frame 0, and the third brings it in once more (3) with frame 1. The plain
// row ignores the second use and comes back by itself.
TEST_F(ButtonsTest, AButtonFiresAtTheTopAndComesBackAsItsWaitAndToggleSay) {
    // Three uses 2 s apart, the first while the button is out: fired
    // counts and the texture frame after the second and the third.
    const struct {
        const char* name;
        Keys keys;
        int fired2;
        float frame2;
        int fired3;
        float frame3;
    } cases[] = {
        {"plain", {{"wait", "1"}}, 1, 0, 2, 0},                       // a use while in is ignored
        {"toggle", {{"wait", "1"}, {"spawnflags", "32"}}, 2, 0, 3, 1},  // in until used again; fires at home
        {"stays", {{"wait", "-1"}}, 1, 1, 1, 1},                       // never comes back
    };
    for (const auto& c : cases) {
        // Without this the second row would start with the firings of the first.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        Keys keys = c.keys;
        keys.push_back({"target", "lamp"});
        Button(map, "press", keys);
        Relay(map, "lamp");
        ASSERT_TRUE(StartMap(map));
        edict_s* button = Named("press");
        ASSERT_NE(button, nullptr);
        const Vector home = button->vars.origin;
        Use("press");
        RunFrames(40);
        EXPECT_EQ(Fired("lamp"), 1) << c.name << ": at the top";
        EXPECT_EQ(button->vars.frame, 1) << c.name;
        // The brush is 16 deep: 16 less 2 is 14, and the expected 10 leaves a lip of 4.
        EXPECT_FLOAT_EQ(button->vars.origin.x, home.x + 10.f) << c.name << ": in by its depth less 2 and the lip";
        Use("press");
        // Longer than the 1 s wait and the way back together, so the plain button is out again
        // before the third use.
        S().RunSeconds(2.f);
        EXPECT_EQ(Fired("lamp"), c.fired2) << c.name;
        EXPECT_EQ(button->vars.frame, c.frame2) << c.name;
        Use("press");
        S().RunSeconds(2.f);
        EXPECT_EQ(Fired("lamp"), c.fired3) << c.name;
        EXPECT_EQ(button->vars.frame, c.frame3) << c.name;
    }
}

// 288 is 256 + 32: the 32 is the toggle flag of the test above, and the 256 leaves touch as the
// only way to press.
TEST_F(ButtonsTest, ATouchOnlyToggleButtonFiresAsItStartsBackAndAgainAtHome) {
    host::MapBuilder map = Room();
    Button(map, "press", {{"spawnflags", "288"}, {"target", "lamp"}, {"wait", "1"}});
    Relay(map, "lamp");
    ASSERT_TRUE(StartMap(map));
    Use("press");
    RunFrames(10);
    EXPECT_EQ(Fired("lamp"), 0) << "no use function: triggers cannot press it";
    const int slot = Join();
    // One call is one press: the player starts short of the button, walks into it along +x, and is
    // put back in the middle with no input, since he could press again if left against it. The
    // last second lets the button finish its travel.
    auto touch = [&](int frames) {
        S().SetPos(slot, Vector(200, 0, 36), Vector(0, 0, 0));
        S().SetInput(slot, 320, 0, 0, IN_FORWARD, Vector(0, 0, 0));
        for (int i = 0; i < frames; ++i) RunFrames(1);
        S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        S().RunSeconds(1.f);
    };
    touch(20);
    EXPECT_EQ(Fired("lamp"), 1) << "pressed in by the touch";
    EXPECT_EQ(Named("press")->vars.frame, 1);
    touch(20);
    EXPECT_EQ(Fired("lamp"), 3) << "once as it starts back, once at home";
    EXPECT_EQ(Named("press")->vars.frame, 0);
}

// The health key makes the button a target for damage and takes away the player's use. The spawn
// equipment is kept because the blow at the end needs the crowbar.
TEST_F(ButtonsTest, AShootableButtonIsNotUsedButAShotPressesIt) {
    keepSpawnEquipment_ = true;
    host::MapBuilder map = Room();
    Button(map, "press", {{"health", "1"}, {"target", "lamp"}, {"sounds", "1"}});
    Relay(map, "lamp");
    ASSERT_TRUE(StartMap(map));
    edict_s* button = Named("press");
    EXPECT_EQ(button->vars.takedamage, DAMAGE_YES);
    const int slot = Join();
    S().SetPos(slot, Vector(210, 0, 36), Vector(0, 0, 0));
    RunFrames(5);
    S().SetInput(slot, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    RunFrames(1);
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(20);
    EXPECT_EQ(Fired("lamp"), 0) << "players cannot use it";
    // Attack goes down on odd passes and up on even ones, so it is pressed afresh each time. The
    // loop ends at the first firing; after 100 frames without one the count is still 0 and the
    // check below fails.
    for (int i = 0; i < 100 && Fired("lamp") == 0; ++i) {
        S().SetInput(slot, 0, 0, 0, i % 2 ? IN_ATTACK : 0, Vector(0, 0, 0));
        RunFrames(1);
    }
    EXPECT_EQ(Fired("lamp"), 1) << "the crowbar's blow presses it";
}

// The multisource has one input, the relay "key", and the button asks it through its master key.
// Until the relay is used that input is off, so the press is refused.
TEST_F(ButtonsTest, ALockedButtonSoundsButStaysOutUntilItsMasterLetsItThrough) {
    host::MapBuilder map = Room();
    Button(map, "press", {{"master", "ms"}, {"target", "lamp"}, {"sounds", "4"}, {"locked_sound", "12"}});
    Relay(map, "lamp");
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "ms"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "key"}, {"target", "ms"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(20);
    edict_s* button = Named("press");
    const Vector home = button->vars.origin;
    S().ClearSounds();
    Use("press");
    RunFrames(20);
    EXPECT_EQ(button->vars.origin, home) << "locked: it does not move";
    EXPECT_EQ(Fired("lamp"), 0);
    ASSERT_EQ(SoundsOf(button, CHAN_VOICE).size(), 1u) << "the press sound still plays";
    EXPECT_EQ(SoundsOf(button, CHAN_VOICE)[0].sample, "buttons/button4.wav");
    ASSERT_EQ(SoundsOf(button, CHAN_ITEM).size(), 1u);
    EXPECT_EQ(SoundsOf(button, CHAN_ITEM)[0].sample, "buttons/latchlocked1.wav");
    Use("key");
    Use("press");
    RunFrames(30);
    EXPECT_EQ(Fired("lamp"), 1);
}

TEST_F(ButtonsTest, TwoButtonsOpenAMultisourceOnlyWhileBothAreIn) {
    host::MapBuilder map = Room();
    Button(map, "left", {{"target", "ms"}, {"wait", "2"}}, -100);
    Button(map, "right", {{"target", "ms"}, {"wait", "2"}}, 100);
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "ms"}, {"target", "opened"}});
    Relay(map, "opened");
    ASSERT_TRUE(StartMap(map));
    RunFrames(20);
    // The left button goes in and waits 2 s; the right one follows after 0.5 s, so both are in for
    // a while and the multisource fires once.
    Use("left");
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("opened"), 0) << "one input is not enough";
    Use("right");
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("opened"), 1);
    EXPECT_TRUE(Saw("Multisource ms enabled (2 inputs)"));
    S().RunSeconds(3.f);  // both come back: their inputs go off
    Use("left");
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("opened"), 1) << "the right one is out again";
}

TEST_F(ButtonsTest, AMultisourceKeepsItsFirst32InputsAndRefusesOthers) {
    host::MapBuilder map = Room();
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "ms"}, {"target", "opened"}});
    Relay(map, "opened");
    // Eight more relays than a multisource takes: in0 to in31 become its inputs, in32 to in39 are
    // left out.
    for (int i = 0; i < 40; ++i)
        map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "in" + std::to_string(i)}, {"target", "ms"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(20);
    Use("in35");
    EXPECT_TRUE(Saw("MultiSrc:Used by non member trigger_relay."));
    S().Entries().DispatchUse(Named("ms"), nullptr);
    EXPECT_TRUE(Saw("MultiSrc:Used by non member (null)."));
    for (int i = 0; i < 31; ++i) Use("in" + std::to_string(i));
    EXPECT_EQ(Fired("opened"), 0);
    Use("in31");
    EXPECT_EQ(Fired("opened"), 1);
    EXPECT_TRUE(Saw("Multisource ms enabled (32 inputs)"));
    Use("in31");  // that input off again
    // With in31 already off this switches in0 off as well, so nothing new can fire.
    Use("in0");
    EXPECT_EQ(Fired("opened"), 1);
}

// The multisource has no relay as input; it stands for the global state "power". Mode 3 makes a
// use of the env_global flip that state, so the first use unlocks the trigger and the second locks
// it.
TEST_F(ButtonsTest, ATriggerLockedByAMultisourceFiresOnlyOnceItsGlobalStateIsSwitchedOn) {
    host::MapBuilder map = Room();
    map.BrushEntity("trigger_multiple", Vector(96, -256, 0), Vector(160, 256, 256),
                    {{"target", "lamp"}, {"master", "ms"}, {"wait", "0.5"}}, "trigger");
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "ms"}, {"globalstate", "power"}});
    map.PointEntity("env_global", Vector(0, 0, 100),
                    {{"targetname", "switch"}, {"globalstate", "power"}, {"triggermode", "3"}, {"spawnflags", "1"}});
    Relay(map, "lamp");
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    S().SetPos(slot, Vector(128, 0, 36), Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_EQ(Fired("lamp"), 0) << "the state starts off";
    Use("switch");
    S().RunSeconds(1.f);
    const int on = Fired("lamp");
    EXPECT_GE(on, 2) << "on: the trigger fires while the player stands in it";
    Use("switch");
    S().RunSeconds(1.f);
    EXPECT_LE(Fired("lamp"), on + 1) << "off again";
}

// At 45 degrees a second, one second of use turns the wheel about 45 of its 90 degrees, a fraction
// of 0.5. The door is 128 tall, less 2 makes 126 of travel, so it should be near 63, well inside
// the bounds.
TEST_F(ButtonsTest, TurningAWheelDrivesAMomentaryDoorAndTheWheelsThatShareItsTarget) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("momentary_rot_button", Vector(232, -16, 40), Vector(248, 16, 72), Vector(240, 0, 56),
                         {{"targetname", "wheel"}, {"target", "lift"}, {"distance", "90"}, {"speed", "45"}, {"spawnflags", "64"}});
    map.BrushEntityAbout("momentary_rot_button", Vector(232, 100, 40), Vector(248, 132, 72), Vector(240, 116, 56),
                         {{"targetname", "twin"}, {"target", "lift"}, {"distance", "90"}, {"speed", "45"}, {"spawnflags", "64"}});
    map.BrushEntity("momentary_door", Vector(-64, -200, 0), Vector(-48, -136, 128),
                    {{"targetname", "lift"}, {"angle", "-1"}, {"movesnd", "2"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* wheel = Named("wheel");
    edict_s* twin = Named("twin");
    edict_s* lift = Named("lift");
    const int slot = Join();
    // In front of the first wheel only; the twin is 116 units along the wall, so its turning must
    // come from the shared target.
    S().SetPos(slot, Vector(200, 0, 36), Vector(0, 0, 0));
    RunFrames(5);
    S().SetInput(slot, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_GT(wheel->vars.angles.z, 30.f) << "turned while use is held";
    EXPECT_NEAR(twin->vars.angles.z, wheel->vars.angles.z, 1.f) << "the twin turns with it";
    EXPECT_GT(lift->vars.origin.z, 30.f) << "the door follows the fraction";
    EXPECT_LT(lift->vars.origin.z, 126.f);
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    S().RunSeconds(0.5f);
    const float held = wheel->vars.angles.z;
    S().RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(wheel->vars.angles.z, held) << "let go: it stops";
}

TEST_F(ButtonsTest, SparksComeAtRandomAndASwitchableEmitterStartsAndStopsWhenUsed) {
    host::MapBuilder map = Room();
    map.PointEntity("env_spark", Vector(0, 0, 100), {{"targetname", "always"}, {"MaxDelay", "0.5"}});
    map.PointEntity("env_spark", Vector(0, 100, 100), {{"targetname", "switched"}, {"spawnflags", "32"}});
    ASSERT_TRUE(StartMap(map));
    S().ClearSounds();
    S().RunSeconds(3.f);
    EXPECT_GE(SoundsOf(Named("always"), CHAN_VOICE).size(), 2u);
    EXPECT_TRUE(SoundsOf(Named("switched"), CHAN_VOICE).empty()) << "starts off";
    for (const auto& s : SoundsOf(Named("always"), CHAN_VOICE)) {
        // "buttons/spark" is 13 characters long; what follows it may vary.
        EXPECT_EQ(s.sample.compare(0, 13, "buttons/spark"), 0) << s.sample;
        EXPECT_GE(s.volume, 0.1f - 1e-6f);
        EXPECT_LE(s.volume, 0.3f + 1e-6f);
    }
    Use("switched");
    S().RunSeconds(6.f);
    const std::size_t on = SoundsOf(Named("switched"), CHAN_VOICE).size();
    EXPECT_GE(on, 2u) << "switched on";
    Use("switched");
    S().RunSeconds(3.f);
    EXPECT_EQ(SoundsOf(Named("switched"), CHAN_VOICE).size(), on) << "switched off";
}

// The panel starts on and the wall starts off, so they begin out of step. That tells a sent state
// from a toggle: the first use sends off and the wall must stay open, while a toggle would have
// made it solid.
TEST_F(ButtonsTest, ATextureSwitchFlipsItsFrameAndSwitchesItsTargetOnAndOff) {
    host::MapBuilder map = Room();
    map.BrushEntity("button_target", Vector(240, -16, 40), Vector(256, 16, 72),
                    {{"targetname", "panel"}, {"target", "gate"}, {"spawnflags", "2"}});
    map.BrushEntity("func_wall_toggle", Vector(96, -256, 0), Vector(112, 256, 256), {{"targetname", "gate"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* panel = Named("panel");
    edict_s* gate = Named("gate");
    EXPECT_EQ(panel->vars.frame, 1) << "starts on";
    Use("panel");
    EXPECT_EQ(panel->vars.frame, 0);
    EXPECT_EQ(gate->vars.solid, SOLID_NOT) << "off: the wall stays off";
    Use("panel");
    EXPECT_EQ(panel->vars.frame, 1);
    EXPECT_EQ(gate->vars.solid, SOLID_BSP) << "on";
}

}  // namespace
}  // namespace host_test
