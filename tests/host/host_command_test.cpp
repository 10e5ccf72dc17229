// The sorrel_host command run as an operator would, and the console
// commands of the runtime.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/host_run.h"
#include "temp_game_dir.h"

namespace host_test {
namespace {

// Runs sorrel_host with the probe module and the given arguments; input, when
// given, is its standard input.
HostRun RunHost(const TempGameDir& game, const std::string& args, const std::string& input = {}) {
    // The two paths are quoted here, while args goes in as it stands, so a caller quotes its own
    // values where they need it.
    return RunHostCommand("-game '" + game.Path() + "' -module '" + ProbeModulePath() + "' " + args, input);
}

class HostCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Put("maps/ok.map", HostTest::Room().Text());
        // The world entity is well formed. The second one has a bare point where a key or a brace
        // belongs and is never closed, so the parse fails after a good start.
        game_.Put("maps/bad.map", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"probe\"\n( 1 2 3 )\n");
    }
    TempGameDir game_;
};

TEST_F(HostCommandTest, ACleanRunExitsZero) {
    const HostRun run = RunHost(game_, "+map ok -frames 10");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Level \"ok\" started"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no clients"), std::string::npos) << run.output;
}

TEST_F(HostCommandTest, AMapThatDoesNotParseExitsNonZeroWithFileLineAndReason) {
    const HostRun run = RunHost(game_, "+map bad -frames 10");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("maps/bad.map:"), std::string::npos) << run.output;
    // The level must not start with the part of the map that was read before the error.
    EXPECT_EQ(run.output.find("Level \"bad\" started"), std::string::npos) << run.output;
}

TEST_F(HostCommandTest, AMissingMapExitsNonZero) {
    const HostRun run = RunHost(game_, "+map nowhere -frames 1");
    // Status 3 stands for a map that could not be started, apart from 1 for bad options and 2 for
    // a refused module.
    EXPECT_EQ(run.status, 3) << run.output;
}

TEST_F(HostCommandTest, ARefusedModuleExitsNonZero) {
    // Calls RunHostCommand directly, because RunHost would put the ordinary probe module on the
    // command line as well.
    const HostRun run = RunHostCommand("-module '" + RefusingProbeModulePath() + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("refused"), std::string::npos) << run.output;
}

TEST_F(HostCommandTest, AnUnbalancedQuoteOnStandardInputDoesNotBreakTheHost) {
    // Four input lines: the open quote must end with its own line, the first status must run, and
    // quit must stop the host before the second status.
    const HostRun run = RunHost(game_, "+map ok", "echo \"never closed\nstatus\nquit\nstatus\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("map: ok"), std::string::npos) << "the next line still runs:\n" << run.output;
    // The first and the last match are at the same place only when the text occurs once, so the
    // status after quit printed nothing.
    EXPECT_EQ(run.output.find("map: ok"), run.output.rfind("map: ok")) << "nothing after quit";
}

TEST_F(HostCommandTest, BadOptionsAreRefused) {
    // In turn: an option without its value, a value too low, a value too high, and an unknown
    // option. Each gives status 1 before any map is asked for.
    for (const char* args : {"-frames", "-fps 0", "-maxplayers 40", "-nonsense"}) {
        const HostRun run = RunHost(game_, args);
        EXPECT_EQ(run.status, 1) << args << "\n" << run.output;
    }
}

TEST_F(HostCommandTest, QuietStillPrintsWhyAMapOrTheModuleFailed) {
    struct Case {
        std::string args;
        const char* reason;
    };
    // Both maps fail with status 3, so the printed reason is what tells a parse error from a
    // missing file.
    const Case cases[] = {
        {"-quiet +map bad -frames 1", "ERROR: maps/bad.map:"},
        {"-quiet +map nowhere -frames 1", "ERROR: maps/nowhere.map: no such map"},
    };
    for (const Case& c : cases) {
        const HostRun run = RunHost(game_, c.args);
        EXPECT_EQ(run.status, 3) << c.args;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.args << "\n" << run.output;
    }
    const HostRun refused = RunHostCommand("-quiet -module '" + RefusingProbeModulePath() + "'");
    EXPECT_NE(refused.output.find("ERROR: module"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("refused"), std::string::npos) << refused.output;
}

TEST_F(HostCommandTest, APlusCommandArgumentMayStartWithAMinus) {
    // The values -100 and -256 belong to the plus command before them, while -frames and -seed
    // also follow one and are still taken as options. The second +sv_gravity has no value, so it
    // prints the current one, and +ent 1 shows where setpos put bob.
    const HostRun run = RunHost(game_,
                                "+map ok +sv_gravity -100 +client_add bob +setpos bob -256 0 36 +sv_gravity "
                                "+ent 1 -frames 1 -seed 3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"sv_gravity\" is \"-100\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("origin (-256 0 36)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("unknown option"), std::string::npos) << "-frames and -seed are still options";
    EXPECT_EQ(run.output.find("Unknown command"), std::string::npos) << run.output;
}

class ConsoleCommandsTest : public ProbeTest {};

TEST_F(ConsoleCommandsTest, StatusEntitiesAndEntDescribeTheLevel) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"targetname", "shown"}, {"origin", "1 2 3"}});
    ASSERT_NE(e, nullptr);
    S().Command("status");
    EXPECT_TRUE(Saw("map: testroom"));
    // The two are the world and the probe; slots kept for clients who have not joined are not
    // counted.
    EXPECT_TRUE(Saw("edicts: 2 used of 900"));
    S().Command("entities probe");
    EXPECT_TRUE(Saw(std::to_string(Number(e)) + " probe \"shown\" (1 2 3)"));
    S().Command("ent " + std::to_string(Number(e)));
    EXPECT_TRUE(Saw("targetname \"shown\""));
    EXPECT_TRUE(Saw("origin (1 2 3)"));
    EXPECT_TRUE(Saw("containing_edict #" + std::to_string(Number(e))));
    // 99999 lies far beyond the 900 edicts, so the command answers with its usage line.
    S().Command("ent 99999");
    EXPECT_TRUE(Saw("usage: ent N"));
}

TEST_F(ConsoleCommandsTest, CmdlogPrintsEveryClientAndServerCommandSent) {
    ASSERT_TRUE(StartRoom());
    const int slot = S().AddClient("Alice");
    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    // The log line wraps the command in quotes and escapes the quotes inside it, so say "hi"
    // appears with backslashes.
    const std::string from = "CMD from " + std::to_string(slot) + " \"say \\\"hi\\\"\"";
    const std::string to = "CMD to " + std::to_string(slot) + " \"drop\"";
    const std::string server = "CMD server \"echo logged\"";
    // Sends one command of each kind: from a client, to a client, and to the server. The log is
    // cleared first, so each check after a call sees that round alone.
    auto send = [&] {
        S().Logs().Clear();
        S().ClientCommand(slot, "say \"hi\"");
        S().Engine().SendClientCommand(S().ClientEdict(slot), "drop\n");
        S().Engine().ServerCommand("echo logged\n");
        S().Engine().ServerExecute();
    };
    send();
    EXPECT_FALSE(Saw("CMD ")) << "off by default";
    S().Command("cmdlog on");
    send();
    EXPECT_TRUE(Saw(from));
    EXPECT_TRUE(Saw(to));
    EXPECT_TRUE(Saw(server));
    S().Command("cmdlog off");
    send();
    EXPECT_FALSE(Saw("CMD "));
    S().Command("cmdlog");
    EXPECT_TRUE(Saw("usage: cmdlog on|off"));
}

}  // namespace
}  // namespace host_test
