// The map vote through the host, opened and cast by chat: a won vote names
// the next map and ends the map ten seconds later, an "extend" raises the
// limits within their bounds, a vote without enough votes closes unwon, and
// the limits a vote changed are put back at the next level. The version
// variable is refreshed once a second on every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// The tests play the vote out as players would: start an arena, join some clients, open the vote
// with "rockthevote", cast "vote" lines and let the clock run. Results are then read from the
// broadcast chat texts, the server log and the engine variables. Messages gather until
// Msgs().Clear(), so a test clears them just before the step whose answers it checks. Variables
// are set before the map starts, deathmatch in SetUp among them.
class MapVoteTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
    }
    void StartArena(const std::string& name = "arena") {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        // Eight spawn points run from x -420 to 420 in steps of 120, inside the walls at 512. That
        // is one for each player in the largest test.
        for (int i = 0; i < 8; ++i) map.PointEntity("info_player_deathmatch", Vector(-420 + 120 * i, 0, 36));
        ASSERT_TRUE(StartMap(map, name));
    }
    std::vector<int> Join(int players) {
        std::vector<int> slots;
        for (int i = 0; i < players; ++i) {
            // The names p0, p1 and so on come back in the server's replies, so tests that check
            // those replies depend on them.
            slots.push_back(S().AddClient("p" + std::to_string(i), {{"model", "blue"}}, false,
                                          "NET_0:1:" + std::to_string(i)));
            EXPECT_GT(slots.back(), 0);
        }
        RunFrames(3);
        return slots;
    }
    void Say(int slot, const std::string& text) { ASSERT_TRUE(S().ClientCommand(slot, "say " + text)); }
    // The chat-area texts sent to every client, in order.
    std::vector<std::string> Answers() {
        std::vector<std::string> texts;
        // The first value written is the screen area and the second the text. Asking for MSG_ALL
        // leaves out replies meant for a single player.
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg"))
            if (m->dest == MSG_ALL && m->writes.at(0).ivalue == 3) texts.push_back(m->writes.at(1).text);
        return texts;
    }
    bool Answered(const std::string& text) {
        const std::vector<std::string> all = Answers();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool Logged(const std::string& line) {
        const auto& lines = S().Logs().LogLines();
        // Compares the whole line with its line feed, so the expected text must end in one.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string Cvar(const char* name) { return S().Engine().GetCvarString(name); }
    float CvarF(const char* name) { return S().Engine().GetCvarFloat(name); }
    int Intermissions() {
        int n = 0;
        for (const host::RecordedMessage& m : S().Msgs().All())
            if (m.name.empty() && m.type == SVC_INTERMISSION) ++n;
        return n;
    }
    bool Spoke(int slot, const std::string& word) {
        for (const std::string& c : S().ClientCommandsSent(slot))
            if (c.find(word) != std::string::npos) return true;
        return false;
    }
};

TEST_F(MapVoteTest, AWonVoteNamesTheNextMapAndEndsTheMapTenSecondsLater) {
    S().Command("mp_timelimit 0; mp_fraglimit 0; mp_chattime 1");
    StartArena();
    const std::vector<int> p = Join(3);
    Say(p[0], "rockthevote");
    S().RunSeconds(1.1f);
    Say(p[0], "vote sorrel_box");
    Say(p[1], "vote sorrel_room");
    // Cleared before the third vote, so the answers below come from the vote that decides. Two of
    // three players are enough, and the win is declared without waiting for the vote's time to run
    // out.
    S().Msgs().Clear();
    Say(p[2], "vote sorrel_box");
    RunFrames(2);
    const std::vector<std::string> answers = Answers();
    EXPECT_NE(std::find(answers.begin(), answers.end(), "<SERVER> *** We have a winner! ***\n"), answers.end());
    EXPECT_TRUE(Answered("<SERVER> \"sorrel_box\" Won the vote! Changing map... please wait.\n"));
    EXPECT_FALSE(Answered("<SERVER> No votes were cast!\n"));
    EXPECT_TRUE(Spoke(p[1], "dadeda"));
    EXPECT_TRUE(Logged("// Map \"sorrel_box\" won the map vote.\n"));
    EXPECT_EQ(Cvar("sr_nextmap"), "sorrel_box");

    S().RunSeconds(9.5f);
    EXPECT_EQ(CvarF("mp_timelimit"), 0.f) << "the map runs on for ten seconds";
    S().RunSeconds(1);
    // The two runs add up to 10.5 s after the win, just past the delay. The limit is in minutes
    // and counts from the start of the map, so setting it to 1 ends the map at sixty seconds.
    EXPECT_EQ(CvarF("mp_timelimit"), 1.f);
    // The waits so far come to about 11.6 s, so fifty more take the map just past its first
    // minute.
    S().RunSeconds(50);
    ASSERT_EQ(Intermissions(), 1) << "a minute into the map the time limit ends it";
    // A player presses attack during the intermission, and the three seconds outlast mp_chattime
    // 1, so the level change has happened by the check.
    S().SetInput(p[0], 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(3);
    ASSERT_FALSE(R().levelChanges.empty());
    EXPECT_EQ(R().levelChanges[0].map, "sorrel_box");
    RunFrames(3);
    EXPECT_EQ(R().MapName(), "sorrel_box");
    EXPECT_EQ(CvarF("mp_timelimit"), 0.f) << "the next map has the time limit from before the vote";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(MapVoteTest, AnExtensionRaisesTheLimitsWithinTheirBoundsForThisMapOnly) {
    // The extension adds 30 minutes and 25 kills. 100 + 30 would be 130 and is held at 120, while
    // 0 + 25 stays under the bound of 100.
    S().Command("mp_timelimit 100; mp_fraglimit 0; sr_maxtime 120; sr_maxfrags 100");
    StartArena();
    const std::vector<int> p = Join(1);
    Say(p[0], "rockthevote");
    S().RunSeconds(1.1f);
    S().Msgs().Clear();
    Say(p[0], "vote extend");
    RunFrames(2);
    EXPECT_TRUE(Answered("<SERVER> *** We have a winner! ***\n"));
    EXPECT_TRUE(Answered("<SERVER> Extend won the vote! This map will be extended 30 mins & 25 kills.\n"));
    EXPECT_TRUE(Logged("// Map \"extend\" won the map vote.\n"));
    EXPECT_EQ(CvarF("mp_timelimit"), 120.f) << "held to sr_maxtime";
    EXPECT_EQ(CvarF("mp_fraglimit"), 25.f) << "an unlimited map gets a frag limit";
    EXPECT_EQ(Cvar("sr_nextmap"), "sorrel_cistern") << "the next map stays the cycle's";

    // The vote is over: another may open.
    S().RunSeconds(1.1f);
    S().Msgs().Clear();
    Say(p[0], "rockthevote");
    EXPECT_TRUE(Answered("<SERVER> *** Vote mode enabled! ***\n"));

    // The second vote is left open, and the level start still brings back the limits from before
    // the first one.
    ASSERT_TRUE(S().StartMap("sorrel_box"));
    EXPECT_EQ(CvarF("mp_timelimit"), 100.f);
    EXPECT_EQ(CvarF("mp_fraglimit"), 0.f);
}

TEST_F(MapVoteTest, TooFewVotesCloseTheVoteUnwonAndNameTheFirstOfTheLeaders) {
    S().Command("mp_timelimit 0; sr_votetime 5");
    StartArena();
    // Two maps get two votes each from eight players, where six are needed. Box is the first to
    // reach two, yet room is announced, the map the first voter named.
    const std::vector<int> p = Join(8);
    Say(p[0], "rockthevote");
    S().RunSeconds(1.1f);
    Say(p[0], "vote sorrel_room");
    Say(p[1], "vote sorrel_box");
    Say(p[2], "vote sorrel_box");
    Say(p[3], "vote sorrel_room");
    const std::string next = Cvar("sr_nextmap");
    S().Msgs().Clear();
    S().RunSeconds(2);
    EXPECT_TRUE(Answers().empty()) << "the vote runs for five seconds";
    // With the earlier 1.1 s and 2 s this makes 5.6 s since the vote opened, just past its five
    // seconds.
    S().RunSeconds(2.5f);
    EXPECT_EQ(Answers(), (std::vector<std::string>{
                             "<SERVER> *** Voting is closed! ***\n",
                             "<SERVER> \"sorrel_room\" got 2 vote(s). (needed 6 to win with 8 players)\n",
                         }));
    EXPECT_TRUE(Logged("// Map vote ended.\n"));
    EXPECT_EQ(Cvar("sr_nextmap"), next);
    // Twice the delay of a won vote passes, so a limit of still 0 shows that no map end was
    // scheduled.
    S().RunSeconds(20);
    EXPECT_EQ(CvarF("mp_timelimit"), 0.f);
}

TEST_F(MapVoteTest, VotesForNamesThatAreNoMapsNeverCount) {
    S().Command("mp_timelimit 0; sr_votetime 3");
    StartArena();
    const std::vector<int> p = Join(2);
    const std::string next = Cvar("sr_nextmap");
    Say(p[0], "rockthevote");
    S().RunSeconds(1.1f);
    Say(p[0], "vote ../../x");
    // A semicolon separates console commands. The check at the end that no quit was requested
    // shows that the tail of this name was never run as one.
    Say(p[1], "vote a;quit");
    EXPECT_TRUE(Answered("<SERVER> Sorry p0, \"../../x\" is not on this server.\n"));
    EXPECT_TRUE(Answered("<SERVER> Sorry p1, \"a;quit\" is not on this server.\n"));
    S().Msgs().Clear();
    S().RunSeconds(3);
    // The whole list is compared, so a refused name that had been counted would appear here as a
    // result line.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"<SERVER> *** Voting is closed! ***\n",
                                                   "<SERVER> No votes were cast!\n"}));
    EXPECT_EQ(Cvar("sr_nextmap"), next);
    EXPECT_FALSE(S().QuitRequested());
}

TEST_F(MapVoteTest, TheVersionIsRefreshedEverySecondOnEveryLevel) {
    StartArena();
    RunFrames(2);
    EXPECT_EQ(Cvar("sr_ver"), "2.3.0 alpha");
    // Half a minute passes so that the level's clock is well ahead before the next level begins. A
    // refresh time carried over from here would not come due there for about thirty seconds, and
    // the last check would still read "x".
    S().RunSeconds(30);
    S().Command("sr_ver x");
    // Slightly more than one second, so at least one refresh falls after the overwrite.
    S().RunSeconds(1.2f);
    EXPECT_EQ(Cvar("sr_ver"), "2.3.0 alpha");

    // The next level's clock starts again at one second.
    StartArena("arena2");
    S().Command("sr_ver x");
    S().RunSeconds(1.2f);
    EXPECT_EQ(Cvar("sr_ver"), "2.3.0 alpha");
}

}  // namespace
}  // namespace host_test
