// Level transitions as the engine drives them: a new game and a level
// change each give the module its own parameter call, "reload" restarts the
// map at the end of the frame, "autosave" is recorded, and a saved game
// brings back the light styles and the connected players with their state.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Drives the server through map commands and frames, then reads back what the module logged and
// what the host recorded. TransitionTest runs the probe module, whose log shows which parameter
// call came first; SavedTransitionTest runs the real module and checks what Save and Load carry
// over. Both fixtures put their maps in the game directory before the base SetUp, start testroom
// and run two frames, so a test begins on a live level. Tests clear the probe log around the step
// they judge, so that a match at position 0 belongs to that step.
class TransitionTest : public WithGameDir<ProbeTest> {
protected:
    void SetUp() override {
        game_.Put("maps/testroom.map", Room().Text());
        game_.Put("maps/other.map", Room().Text());
        ProbeTest::SetUp();
        S().Command("map testroom");
        ASSERT_TRUE(S().LevelActive());
        // Two frames move the clock past 1, which the reload test needs as its starting point.
        RunFrames(2);
    }
    // Neither ClearProbeLog nor a restart of the map resets this count, so the second reload below
    // is expected as 2.
    int Calls(const std::string& name) {
        int n = 0;
        for (const host::CallRecord& c : R().calls) n += c.name == name ? 1 : 0;
        return n;
    }
};

TEST_F(TransitionTest, ANewGameAndALevelChangeEachRunTheirParameterCall) {
    struct Case {
        const char* command;
        bool newGame;
    };
    const Case cases[] = {
        {"map other", true},
        {"restart", true},
        {"changelevel testroom", false},
        {"changelevel other door", false},
    };
    // The cases share one server, so each starts on the map the one before it left: testroom,
    // other, other, testroom. The last case leaves other, which the check after the loop relies
    // on.
    for (const Case& c : cases) {
        ClearProbeLog();
        // Copied before the command, because map_name names the new map afterwards.
        const std::string map = S().String(S().Globals().map_name);
        S().Command(c.command);
        const std::string log = ProbeLog();
        if (c.newGame) {
            // rfind with position 0 can match only at the start, so nothing may be logged ahead of
            // these two calls.
            EXPECT_EQ(log.rfind("resetglobals;parmsnew;", 0), 0u) << c.command << ": " << log;
            EXPECT_EQ(log.find("parmschange"), std::string::npos) << c.command;
        } else {
            // The old level's name is in the record the module fills, before anything is freed.
            EXPECT_EQ(log.rfind("parmschange:" + map + ";", 0), 0u) << c.command << ": " << log;
            EXPECT_EQ(log.find("parmsnew"), std::string::npos) << c.command;
            EXPECT_EQ(log.find("resetglobals"), std::string::npos) << c.command;
            ASSERT_FALSE(R().calls.empty());
            EXPECT_EQ(R().calls.back().name, "ParmsChangeLevel");
            EXPECT_EQ(R().calls.back().text, "nextmap door") << "the level list the module filled";
        }
        EXPECT_EQ(S().Globals().save_data, nullptr) << c.command << ": only during the call";
        RunFrames(2);
    }
    // A level change the module asks for is a level change too.
    ClearProbeLog();
    ASSERT_STREQ(S().String(S().Globals().map_name), "other");
    S().Engine().StartLevelChange("testroom", nullptr);
    RunFrames(1);
    EXPECT_EQ(ProbeLog().rfind("parmschange:other;", 0), 0u) << ProbeLog();
    EXPECT_STREQ(S().String(S().Globals().map_name), "testroom");
}

TEST_F(TransitionTest, ReloadRestartsTheMapAtTheEndOfTheFrame) {
    S().Engine().ServerCommand("reload\n");
    EXPECT_EQ(S().ServerCommands().back(), "reload\n");
    // Cleared after the command is given, so the restart found at position 0 must have happened in
    // the frame and not inside ServerCommand.
    ClearProbeLog();
    const float before = S().Globals().time;
    ASSERT_GT(before, 1.f);
    RunFrames(1);
    EXPECT_EQ(Calls("reload"), 1);
    EXPECT_EQ(ProbeLog().find("resetglobals;parmsnew;"), 0u) << "a new game of the same map: " << ProbeLog();
    // Exactly 1 means that the restart came after the frame's own time step: no time has been
    // added to the new game yet.
    EXPECT_EQ(S().Globals().time, 1.f) << "its clock starts again";
    EXPECT_STREQ(S().String(S().Globals().map_name), "testroom");

    // Tests may keep it recorded only.
    R().performReloads = false;
    RunFrames(3);
    ClearProbeLog();
    S().Engine().ServerCommand("reload\n");
    RunFrames(1);
    EXPECT_EQ(Calls("reload"), 2);
    EXPECT_EQ(ProbeLog().find("resetglobals"), std::string::npos);
    // A restart would have put the clock back to exactly 1, as above.
    EXPECT_GT(S().Globals().time, 1.f);
}

TEST_F(TransitionTest, AutosaveIsRecordedOnly) {
    S().Engine().ServerCommand("autosave\n");
    ClearProbeLog();
    RunFrames(1);
    EXPECT_EQ(Calls("autosave"), 1);
    EXPECT_FALSE(Saw("Unknown command"));
    EXPECT_EQ(ProbeLog().find("resetglobals"), std::string::npos);
}

// Saved games through the real module.
class SavedTransitionTest : public WithGameDir<HostTest> {
protected:
    void SetUp() override {
        game_.Put("maps/testroom.map", Room().Text());
        HostTest::SetUp();
        S().Command("map testroom");
        ASSERT_TRUE(S().LevelActive());
        RunFrames(2);
    }
};

TEST_F(SavedTransitionTest, LightStylesComeBackWithTheGame) {
    const std::string world = R().lightStyles[0];
    ASSERT_FALSE(world.empty()) << "the world sets style 0";
    S().Engine().SetLightStyle(40, "abcz");
    ASSERT_TRUE(S().Save("styles"));
    // Both styles are overwritten after the save, so neither check can pass on a value that was
    // simply left alone.
    S().Engine().SetLightStyle(40, "m");
    S().Engine().SetLightStyle(0, "z");
    ASSERT_TRUE(S().Load("styles"));
    EXPECT_EQ(R().lightStyles[40], "abcz");
    EXPECT_EQ(R().lightStyles[0], world);
}

TEST_F(SavedTransitionTest, AConnectedPlayerSurvivesALoadWithHisState) {
    const int slot = S().AddClient("Keeper");
    RunFrames(3);
    edict_s* e = S().ClientEdict(slot);
    ASSERT_NE(e, nullptr);
    ASSERT_STREQ(Str(e->vars.classname), "player");
    S().SetPos(slot, Vector(100, 50, 37), Vector(0, 90, 0));
    RunFrames(10);
    e->vars.health = 57.f;
    e->vars.frags = 4.f;
    // Read after the ten frames instead of reusing the SetPos value, so any settling on the floor
    // is already included.
    const Vector saved = e->vars.origin;
    ASSERT_TRUE(S().Save("keeper"));

    // Health, frags and place all move away from the saved values; the 200 units in x are far
    // outside the 0.5 tolerance below.
    e->vars.health = 100.f;
    e->vars.frags = 0.f;
    S().SetPos(slot, Vector(-100, -100, 37));
    RunFrames(2);
    ASSERT_TRUE(S().Load("keeper"));
    RunFrames(3);
    ASSERT_TRUE(S().InServer(slot));
    // The edict is looked up again because the load may have rebuilt it.
    e = S().ClientEdict(slot);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->private_data, nullptr);
    EXPECT_STREQ(Str(e->vars.classname), "player");
    EXPECT_EQ(e->vars.health, 57.f) << "not a fresh player";
    EXPECT_EQ(e->vars.frags, 4.f);
    EXPECT_NEAR(e->vars.origin.x, saved.x, 0.5f) << "where he was saved, not at a spawn point";
    EXPECT_NEAR(e->vars.origin.y, saved.y, 0.5f);
    EXPECT_STREQ(Str(e->vars.netname), "Keeper");
    EXPECT_FALSE(Saw("No Landmark"));
    // The [0] in the message is evaluated only when the check fails, that is, when the list has an
    // entry.
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

TEST_F(SavedTransitionTest, ASavedPlayerNobodyOwnsIsLeftOut) {
    const int slot = S().AddClient("Leaver");
    RunFrames(3);
    ASSERT_TRUE(S().Save("leaver"));
    ASSERT_TRUE(S().DropClient(slot));
    ASSERT_TRUE(S().Load("leaver"));
    // The client slot doubles as the edict index here.
    EXPECT_TRUE(S().Edict(slot)->free) << "no client to own it";
    EXPECT_TRUE(Saw("its saved player is left out"));
    RunFrames(5);
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

}  // namespace
}  // namespace host_test
