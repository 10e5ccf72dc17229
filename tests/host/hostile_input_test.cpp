// What the host makes of hostile input: class names that are not plain
// identifiers, scripts that exec without end, names that change without
// end, a bigger edict limit, and failed loads seen in the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/const.h"
#include "host/saved_game.h"
#include "support/fixture.h"
#include "support/host_run.h"
#include "support/with_game_dir.h"
#include "temp_game_dir.h"

namespace host_test {
namespace {

// Feeds the host input that is malformed or grows without bound, and checks that it is refused or
// capped while the rest keeps working. The first tests drive a host inside the test process, with
// scripts and saves placed in its game directory, and read its log, edicts and string arena. The
// later ones run the sorrel_host command and judge it by exit status and output.
class HostileInputTest : public WithGameDir<HostTest> {};

// Exported by the module for saved games, but never a class.
const char* const kNotFactories[] = {
    "_ZN11CBaseEntity10SUB_RemoveEv",
    "_ZN10CBaseDelay10DelayThinkEv",
    "_ZN11CBaseEntity13SUB_DoNothingEv",
    "info_null@",
    "info null",
    "_info_null",
};

TEST_F(HostileInputTest, AMapClassThatIsNotAPlainIdentifierIsAnUnknownClass) {
    host::MapBuilder map = Room();
    // Every bad name goes into the map as an entity, next to one real info_null, so the level has
    // to start in spite of them.
    for (const char* name : kNotFactories) map.PointEntity(name, Vector(8, 8, 40));
    map.PointEntity("info_null", Vector(0, 0, 40));
    ASSERT_TRUE(StartMap(map));
    RunFrames(5);
    for (const char* name : kNotFactories) {
        EXPECT_TRUE(Saw(std::string("unknown class \"") + name + "\"")) << name;
        EXPECT_TRUE(S().FindByClass(name).empty()) << name;
        // The direct call has to refuse the name too, not just the map loader.
        EXPECT_EQ(S().Internals().CreateNamedEntity(name), nullptr) << name;
    }
    // The message is evaluated only when the expectation fails, which means the list has an entry,
    // so [0] is not reached on an empty list.
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

// Saves two landmarks, decodes the file, gives one row a member function's name as its class,
// encodes it again and loads it. Only that row may be lost.
TEST_F(HostileInputTest, ASavedRowNamingAMemberFunctionIsLeftOut) {
    ASSERT_TRUE(StartRoom());
    edict_s* keep = Spawn("info_landmark", {{"targetname", "keep"}});
    edict_s* bent = Spawn("info_landmark", {{"targetname", "bent"}});
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(bent, nullptr);
    // Taken before the save, because the number is what ties the edict to its row in the file and
    // to its slot after the load.
    const int bentNumber = Number(bent);
    ASSERT_TRUE(S().Save("named"));
    std::string bytes;
    ASSERT_TRUE(S().Fs().Read("save/named.sav", bytes));
    host::SavedGame game;
    std::string error;
    ASSERT_TRUE(host::DecodeSavedGame(bytes, R().edicts.Max(), game, error)) << error;
    bool found = false;
    for (host::SavedRow& row : game.rows)
        if (row.id == bentNumber) {
            row.className = kNotFactories[0];
            found = true;
        }
    ASSERT_TRUE(found);
    ASSERT_TRUE(S().Fs().Write("save/named.sav", host::EncodeSavedGame(game)));

    ASSERT_TRUE(S().Load("named"));
    RunFrames(5);
    EXPECT_TRUE(Saw(std::string("load: the module has no class \"") + kNotFactories[0] + "\""));
    // The slot of the dropped row stays free, while the other landmark comes back exactly once.
    EXPECT_TRUE(S().Edict(bentNumber)->free);
    EXPECT_EQ(S().FindByTargetname("keep").size(), 1u);
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

// --- exec chains ---------------------------------------------------------------

TEST_F(HostileInputTest, ScriptsThatExecTheNextTwiceStopAtTheChainCap) {
    // Each script runs the next twice: 2^31 runs without a cap on the whole chain.
    for (int i = 0; i < 31; ++i) {
        const std::string next = "wide" + std::to_string(i + 1) + ".cfg";
        game_.Put("wide" + std::to_string(i) + ".cfg", "exec " + next + "\nexec " + next + "\n");
    }
    game_.Put("wide31.cfg", "sv_gravity 700\n");
    S().Command("exec wide0.cfg");
    EXPECT_TRUE(Saw("exec: these scripts have queued more than 16384 commands; "));
    // A later chain starts afresh.
    game_.Put("small.cfg", "sv_gravity 650\n");
    // Without this the message from the wide chain would still be in the log and the last check
    // would fail.
    S().Logs().Clear();
    S().Command("exec small.cfg");
    EXPECT_FLOAT_EQ(S().Con().GetFloat("sv_gravity"), 650.f);
    EXPECT_FALSE(Saw("queued more than"));
}

// Each wait ends the work of a frame, so the chain is spread over many frames and the count has to
// carry across them. A count begun again each frame would never reach the cap.
TEST_F(HostileInputTest, TwoScriptsThatExecEachOtherAfterAWaitEnd) {
    ASSERT_TRUE(StartRoom());
    game_.Put("ping.cfg", "wait\nexec pong.cfg\n");
    game_.Put("pong.cfg", "wait\nexec ping.cfg\n");
    S().Command("exec ping.cfg");
    int frames = 0;
    // Each script holds two commands, one of them a wait, so 16384 commands are used up after
    // roughly 8192 waits. The bound of 20000 leaves room for that and keeps a failing run from
    // looping for ever.
    while (S().Con().PendingWaitFrames() > 0 && frames < 20000) {
        RunFrames(1);
        ++frames;
    }
    RunFrames(2);
    EXPECT_EQ(S().Con().PendingWaitFrames(), 0);
    EXPECT_LT(frames, 20000);
    EXPECT_TRUE(Saw("exec: these scripts have queued more than 16384 commands; "));
    // The console still runs scripts.
    game_.Put("after.cfg", "sv_gravity 640\n");
    S().Command("exec after.cfg");
    EXPECT_FLOAT_EQ(S().Con().GetFloat("sv_gravity"), 640.f);
}

// Twenty scripts of two commands and a last one of one command make 41, far below 16384. The cap
// is on the number of commands, so depth alone must not stop a chain.
TEST_F(HostileInputTest, ADeepButNarrowChainStillRunsWhole) {
    for (int i = 0; i < 20; ++i)
        game_.Put("deep" + std::to_string(i) + ".cfg",
                  "sv_gravity " + std::to_string(100 + i) + "\nexec deep" + std::to_string(i + 1) + ".cfg\n");
    game_.Put("deep20.cfg", "sv_stepsize 17\n");
    S().Command("exec deep0.cfg");
    EXPECT_FLOAT_EQ(S().Con().GetFloat("sv_stepsize"), 17.f);
    EXPECT_FALSE(Saw("queued more than"));
}

// --- strings ---------------------------------------------------------------------

TEST_F(HostileInputTest, RenamesDoNotGrowTheStringArena) {
    ASSERT_TRUE(StartRoom());
    const int slot = S().AddClient("First");
    ASSERT_GT(slot, 0);
    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    // One rename comes before the measurement, so that whatever the first one allocates is already
    // part of the baseline.
    ASSERT_TRUE(S().SetInfo(slot, "name", "Warmup"));
    const std::size_t used = R().strings.Used();
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(S().SetInfo(slot, "name", "Renamed" + std::to_string(i)));
    // Keeping all 3000 names would take more than 30000 characters, so a slack of 64 is passed
    // only if their storage is reused.
    EXPECT_LE(R().strings.Used(), used + 64);
    EXPECT_STREQ(Str(S().ClientEdict(slot)->vars.netname), "Renamed2999");
    RunFrames(2);
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

TEST_F(HostileInputTest, LevelStringsGoWithTheirLevel) {
    ASSERT_TRUE(StartRoom());
    // The baseline is a plain room level. The same room started again at the end needs the same
    // strings, so the two figures can be compared exactly.
    const std::size_t firstLevel = R().strings.Used();
    for (int level = 0; level < 5; ++level) {
        host::MapBuilder map = Room();
        // Each level brings many texts of its own.
        for (int i = 0; i < 40; ++i)
            map.PointEntity("info_null", Vector(0, 0, 40),
                            {{"targetname", "level" + std::to_string(level) + "_name" + std::to_string(i)}});
        ASSERT_TRUE(StartMap(map, "level" + std::to_string(level)));
        RunFrames(2);
    }
    ASSERT_TRUE(StartRoom());
    EXPECT_EQ(R().strings.Used(), firstLevel);
    // A text of this level is made again, and reads back.
    const string_t handle = S().AllocString("level4_name39");
    EXPECT_STREQ(Str(handle), "level4_name39");
    edict_s* world = S().Edict(0);
    EXPECT_STREQ(Str(world->vars.classname), "worldspawn");
}

// --- the sorrel_host command ---------------------------------------------------------

// sorrel_host with the real module over a game directory.
HostRun RunHost(const TempGameDir& game, const std::string& args) {
    return RunHostCommand("-game '" + game.Path() + "' " + args);
}

// Works through the command alone, with a fresh game directory for each test, so a save made by
// one test is not seen by another.
class HostExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::MapBuilder map = HostTest::Room();
        // 1000 entities are more than the default 900 edicts but fit in the 2048 that a test asks
        // for.
        for (int i = 0; i < 1000; ++i) map.PointEntity("info_null", Vector(0, 0, 40));
        game_.Put("maps/ok.map", HostTest::Room().Text());
        game_.Put("maps/crowded.map", map.Text());
        game_.Put("save/broken.sav", "SRLSAVE1 this is not a saved game");
    }
    TempGameDir game_;
};

TEST_F(HostExitTest, AFailedLoadOfAScriptOrTheCommandLineExitsNonZero) {
    // The map starts properly first, so the non-zero status can only come from the load after it.
    game_.Put("loads.cfg", "map ok\nload broken\n");
    const std::string runs[] = {
        "-script '" + game_.Path() + "/loads.cfg' -frames 5",  // a damaged file from a script
        "+map ok +load broken -frames 5",                       // the same from the command line
        "+map ok +load missing -frames 5",                      // no such saved game
    };
    for (const std::string& args : runs) {
        const HostRun run = RunHost(game_, args);
        EXPECT_EQ(run.status, 3) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("ERROR: load: "), std::string::npos) << args << "\n" << run.output;
    }
    // The counterpart: a save and a load that both work leave the status at zero.
    const HostRun clean = RunHost(game_, "+map ok +save good +load good -frames 5");
    EXPECT_EQ(clean.status, 0) << clean.output;
}

TEST_F(HostExitTest, NumEdictsRaisesTheEdictLimit) {
    const HostRun small = RunHost(game_, "+map crowded -frames 2");
    // Running out of edicts has its own status, 5, apart from the 3 of a failed map or load.
    EXPECT_EQ(small.status, 5) << small.output;
    EXPECT_NE(small.output.find("no free edicts (max_entities 900)"), std::string::npos) << small.output;

    const HostRun raised = RunHost(game_, "-num_edicts 2048 +map crowded -frames 2");
    EXPECT_EQ(raised.status, 0) << raised.output;
    EXPECT_NE(raised.output.find("Level \"crowded\" started"), std::string::npos) << raised.output;

    // One value too low, one too high and one that is not a number; all are refused as options,
    // with status 1.
    for (const char* bad : {"-num_edicts 10", "-num_edicts 100000", "-num_edicts many"}) {
        const HostRun refused = RunHost(game_, std::string(bad) + " +map ok");
        EXPECT_EQ(refused.status, 1) << bad << "\n" << refused.output;
        EXPECT_NE(refused.output.find("bad number for -num_edicts"), std::string::npos) << refused.output;
    }
}

}  // namespace
}  // namespace host_test
