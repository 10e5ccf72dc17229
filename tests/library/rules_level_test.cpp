// The rules at level start, through the host: the configuration script runs
// first, then the mode chooses the rules, and every new level replaces them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace host_test {
namespace {

// The tests expect this alert zero times, so the text must match the alert to the letter, newline
// included: a misspelt copy would also count zero.
const char kPlaceholderAlert[] =
    "Deathmatch rules are not built yet: placeholder rules with single-player answers installed\n";
const char kSkillLine[] = "\nGAME SKILL LEVEL:1\n";

class RulesLevelTest : public HostTest {
protected:
    // Compares whole strings, so a missing newline or an extra word makes a text count as
    // different. The cast turns the signed count of std::count into the int the expectations use.
    int Count(const std::vector<std::string>& texts, const std::string& text) const {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
};

class SinglePlayLevelTest : public RulesLevelTest {
protected:
    // Starts from the base fixture's options and changes the player limit alone, so the remaining
    // settings stay shared with the other host tests.
    host::Options MakeOptions() const override {
        host::Options options = HostTest::MakeOptions();
        options.maxPlayers = 1;
        return options;
    }
};

TEST_F(SinglePlayLevelTest, EveryLevelStartRunsTheScriptAndInstallsFreshSinglePlayRules) {
    S().Command("deathmatch 0");
    ASSERT_TRUE(S().StartMap("sorrel_room"));
    EXPECT_EQ(Count(S().ServerCommands(), "exec game.cfg\n"), 1);
    EXPECT_EQ(Count(Alerts(1), kSkillLine), 1);
    EXPECT_EQ(Count(Alerts(2), kPlaceholderAlert), 0);
    RunFrames(20);

    S().Command("map sorrel_box");
    RunFrames(2);
    // The records are not cleared between the two levels, so the counts add up: going from 1 to 2
    // means the second start ran the script exactly once.
    EXPECT_EQ(Count(S().ServerCommands(), "exec game.cfg\n"), 2);
    EXPECT_EQ(Count(Alerts(1), kSkillLine), 2) << "the new level's rules refresh the skill data again";
    RunFrames(20);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(RulesLevelTest, ADeathmatchServerRunsOnTheDeathmatchRules) {
    ASSERT_TRUE(StartRoom());  // the host's default mode is deathmatch
    EXPECT_EQ(Count(Alerts(2), kPlaceholderAlert), 0);
    EXPECT_EQ(Count(Alerts(1), kSkillLine), 1);
    EXPECT_EQ(Count(Alerts(1), "Executing map config file\n"), 1);
    EXPECT_EQ(Count(S().ServerCommands(), "exec maps/testroom.cfg\n"), 1) << "the map's own script";
    RunFrames(20);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
