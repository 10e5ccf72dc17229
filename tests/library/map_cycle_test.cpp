// The map cycle through the host: the next map at each level start follows
// the cycle file in order and wraps around, entries with bounds the players
// do not meet are passed over, bad names in the file are skipped with their
// message, and a missing file gives the fallback map.
#include <gtest/gtest.h>

#include <cstdio>

#include <ostream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/host_run.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

class MapCycleHostTest : public WithGameDir<HostTest> {
protected:
    void PutFiles() override {
        for (const char* map : {"alpha", "bravo", "charlie", "delta"})
            game_.Put(std::string("maps/") + map + ".map", HostTest::Room().Text());
    }
    void SetUp() override {
        WithGameDir<HostTest>::SetUp();
        S().Command("deathmatch 1");
    }
    std::string Cvar(const char* name) { return S().Engine().GetCvarString(name); }
    // Starts the map and then, level after level, the map each start named
    // next; answers the next map of every start.
    std::vector<std::string> FollowCycle(const std::string& first, int levels) {
        std::vector<std::string> nexts;
        std::string map = first;
        for (int i = 0; i < levels; ++i) {
            EXPECT_TRUE(S().StartMap(map)) << map;
            RunFrames(2);
            EXPECT_EQ(Cvar("sr_map"), map);
            map = Cvar("sr_nextmap");
            nexts.push_back(map);
        }
        return nexts;
    }
    int Count(const std::string& text) {
        int n = 0;
        for (const std::string& line : S().Logs().ConsoleOutput())
            if (line.find(text) != std::string::npos) ++n;
        for (const std::string& line : Alerts(1))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
};

struct CycleCase {
    const char* tag;
    const char* what;
    std::string file;
    std::vector<std::string> nexts;  // sr_nextmap at four level starts from "alpha"
    std::vector<std::string> skipped;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.tag; }

class CycleFile : public MapCycleHostTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleFile, GivesTheNextMapsInOrder) {
    const CycleCase& c = GetParam();
    game_.Put("mapcycle.txt", c.file);
    EXPECT_EQ(FollowCycle("alpha", 4), c.nexts) << c.what;
    for (const std::string& name : c.skipped)
        EXPECT_EQ(Count("Skipping " + name + " from mapcycle, not a valid map\n"), 1) << c.what << ": " << name;
    EXPECT_FALSE(S().QuitRequested());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
    EXPECT_EQ(Count("Unable to load map cycle file"), 0);
}

const std::string kLongName(300, 'm');

INSTANTIATE_TEST_SUITE_P(
    Cases, CycleFile,
    ::testing::Values(
        CycleCase{"Plain", "plain order, wrapping; the first level plays the first entry",
                  "alpha\nbravo\ncharlie\n",
                  {"alpha", "bravo", "charlie", "alpha"},
                  {}},
        CycleCase{"CommentAfterName", "a comment behind a name makes the next line its info text",
                  "alpha // the first\nbravo\ncharlie\n",
                  {"alpha", "charlie", "alpha", "charlie"},
                  {}},
        CycleCase{"CommentLine", "a comment line adds nothing; no final line feed",
                  "// bravo\nalpha\ncharlie",
                  {"alpha", "charlie", "alpha", "charlie"},
                  {}},
        CycleCase{"BadNames", "names no map may have, and unknown maps, are skipped",
                  kLongName + "\n\"a;quit\"\n\"$(reboot)\"\n`x`\n../alpha\nbravo\nnowhere\ncharlie",
                  {"bravo", "charlie", "bravo", "charlie"},
                  {kLongName, "a;quit", "$(reboot)", "`x`", "../alpha", "nowhere"}},
        CycleCase{"ControlAndHighBytes", "control and high bytes separate names; a high byte inside a name splits it",
                  "\x01\x02" "bravo\n\xfe\xff\x80" "charlie\n\x90" "del\xe9" "ta\n",
                  {"bravo", "charlie", "bravo", "charlie"},
                  {"del"}},
        CycleCase{"UnclosedQuote", "an unclosed quote takes the rest of the file",
                  "bravo\ncharlie\n\"delta\nalpha\n",
                  {"bravo", "charlie", "bravo", "charlie"},
                  {"delta\nalpha\n"}},
        CycleCase{"Bounds", "with no players, an entry that needs players is passed over",
                  "alpha \"\\minplayers\\2\"\nbravo \"\\maxplayers\\4\\extra\\x\"\ncharlie\n",
                  {"bravo", "charlie", "bravo", "charlie"},
                  {}}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.tag); });

TEST_F(MapCycleHostTest, AMissingFileGivesTheFallbackAndIsReportedOnceUntilTheNameChanges) {
    S().Command("mapcyclefile nothere.txt");
    ASSERT_TRUE(S().StartMap("alpha"));
    EXPECT_EQ(Cvar("sr_nextmap"), "krdm1");
    EXPECT_EQ(Cvar("sr_map"), "alpha");
    ASSERT_TRUE(S().StartMap("bravo"));
    EXPECT_EQ(Cvar("sr_nextmap"), "krdm1");
    EXPECT_EQ(Count("Unable to load map cycle file nothere.txt\n"), 1);

    // Another name is loaded at the next level start; editing the loaded
    // file on disk afterwards changes nothing.
    game_.Put("other.txt", "charlie\ndelta\n");
    S().Command("mapcyclefile other.txt");
    ASSERT_TRUE(S().StartMap("bravo"));
    EXPECT_EQ(Cvar("sr_nextmap"), "charlie");
    game_.Put("other.txt", "alpha\n");
    ASSERT_TRUE(S().StartMap("charlie"));
    EXPECT_EQ(Cvar("sr_nextmap"), "delta");
}

TEST_F(MapCycleHostTest, AnEmptyFileCannotBeLoaded) {
    game_.Put("mapcycle.txt", "// nothing here\n\n");
    ASSERT_TRUE(S().StartMap("alpha"));
    EXPECT_EQ(Cvar("sr_nextmap"), "krdm1");
    EXPECT_EQ(Count("Unable to load map cycle file mapcycle.txt\n"), 1);
}

TEST_F(MapCycleHostTest, TheEndOfTheMatchChangesToTheCycleMap) {
    game_.Put("mapcycle.txt", "bravo\ncharlie\n");
    S().Command("mp_timelimit 0.05");
    S().Command("mp_chattime 1");
    ASSERT_TRUE(S().StartMap("alpha"));
    S().AddClient("alice");
    S().RunSeconds(130);
    ASSERT_FALSE(R().levelChanges.empty());
    EXPECT_EQ(R().levelChanges[0].map, "bravo");
    RunFrames(3);
    EXPECT_EQ(R().MapName(), "bravo");
    EXPECT_EQ(Cvar("sr_nextmap"), "charlie");
}

// The command an operator runs: a bot match on the bundled maps goes round
// the bundled cycle, level after level, and the host exits cleanly.
TEST(MapCycleCommandTest, ABotMatchGoesRoundTheCycle) {
    const HostRun run = RunHostCommand("-game '" + host::DefaultGameDir() +
                                       "' -bots 4 +deathmatch 1 +mp_timelimit 0.1 +mp_chattime 1 +map sorrel_cistern"
                                       " -seconds 32");
    const std::string& output = run.output;
    std::vector<std::string> levels;
    for (const std::string& text : run.Lines())
        if (text.rfind("Level \"", 0) == 0) levels.push_back(text.substr(7, text.find('"', 7) - 7));
    EXPECT_EQ(run.status, 0) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    // The first level plays the cycle's first map again, then the cycle runs on.
    ASSERT_GE(levels.size(), 4u) << output;
    levels.resize(4);
    EXPECT_EQ(levels, (std::vector<std::string>{"sorrel_cistern", "sorrel_cistern", "sorrel_terrace", "sorrel_room"}));
}

}  // namespace
}  // namespace host_test
