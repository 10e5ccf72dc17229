// Voice routing through the loaded library: who hears whom in deathmatch
// and in team play, "sv_alltalk", the clients' voice state ("VModEnable",
// asked with "ReqState"), mutes ("vban") that hold for the voice and for
// chat, and the debug lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Drives voice routing with up to three clients on a small arena map and checks it from two sides:
// the listening table the host holds, and the messages each client received. A test starts a map,
// joins players, changes a setting or sends a client command, then runs Update before looking,
// because the masks are recomputed periodically and not at the command. Client slots count from 1
// while mask bits count from 0, so client n is bit n - 1 throughout.
class VoiceTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
    }
    // The game mode is set before the map starts, so the level begins with it. The four spawn
    // points stand at x -300, -100, 100 and 300.
    void Start(bool teams) {
        S().Command(teams ? "mp_teamplay 1" : "mp_teamplay 0");
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        for (int i = 0; i < 4; ++i) map.PointEntity("info_player_deathmatch", Vector(-300 + 200.f * i, -300, 36));
        ASSERT_TRUE(StartMap(map, "arena"));
    }
    // Passing voice as false leaves the client silent about its voice state, which is what the
    // "ReqState" test needs. The slot check is an EXPECT because gtest's ASSERT macros can't be
    // used in a function that returns a value.
    int Join(const std::string& name, const std::string& model, bool voice = true) {
        const int slot = S().AddClient(name, {{"model", model}});
        EXPECT_GT(slot, 0);
        RunFrames(2);
        // Each slot gets its own place: slots 1, 2 and 3 stand at x -150, 0 and 150.
        S().SetPos(slot, Vector(-300 + 150.f * slot, 300, 36), Vector(0, 0, 0));
        if (voice) {
            EXPECT_TRUE(S().ClientCommand(slot, "VModEnable 1"));
        }
        return slot;
    }
    // Half a second: at least one update of the masks.
    void Update() { RunFrames(50); }
    // Only a table value of exactly 1 counts as hearing.
    bool Hears(int listener, int talker) { return R().clients.Listening(listener, talker) == 1; }
    // The last "VoiceMask" a client got: hearing and mute masks; -1 -1 before.
    std::pair<int, int> LastMask(int slot) const {
        // Later messages overwrite earlier ones, so the newest pair is left at the end.
        std::pair<int, int> mask{-1, -1};
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == "VoiceMask") mask = {m->writes.at(0).ivalue, m->writes.at(1).ivalue};
        return mask;
    }
    // Counts over all the messages recorded for the client, so a test interested in a period
    // compares two readings.
    int Count(int slot, const std::string& name) const {
        int n = 0;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == name) n++;
        return n;
    }
    // Looks for a part of the line, so whatever surrounds the spoken text in the message does not
    // matter.
    bool ChatReached(int listener, const std::string& text) const {
        for (const auto* m : server_->ClientMessages(listener))
            if (m->name == "SayText" && m->writes.at(1).text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(VoiceTest, WhoHearsWhomByTeamAndWithAllTalk) {
    struct Case {
        bool teams;
        const char* allTalk;
        bool matesHear, opponentsHear;
    } const cases[] = {
        {false, "0", true, true},  // deathmatch: everybody
        {true, "0", true, false},  // team play: team mates only
        {true, "1", true, true},   // all talk: everybody again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.teams ? "teams" : "deathmatch") + " alltalk " + c.allTalk);
        Start(c.teams);
        // Set before anyone joins, so the masks checked below are computed under this value.
        S().Command(std::string("sv_alltalk ") + c.allTalk);
        const int alice = Join("alice", "hgrunt");
        const int carol = Join("carol", "hgrunt");
        const int bob = Join("bob", "scientist");
        Update();
        EXPECT_EQ(Hears(alice, carol), c.matesHear);
        EXPECT_EQ(Hears(carol, alice), c.matesHear);
        EXPECT_EQ(Hears(alice, bob), c.opponentsHear);
        EXPECT_EQ(Hears(bob, alice), c.opponentsHear);
        EXPECT_EQ(Hears(bob, carol), c.opponentsHear);
        EXPECT_TRUE(Hears(bob, bob)) << "everyone is his own team mate";
        // The listener's own bit is included. With alice, carol and bob in slots 1, 2 and 3 this
        // is 1 | 2 | 4 = 7 when opponents hear each other, and 1 | 2 = 3 in plain team play.
        const int hearing = (1 << (alice - 1)) | (1 << (carol - 1)) | (c.opponentsHear ? 1 << (bob - 1) : 0);
        EXPECT_EQ(LastMask(alice), std::make_pair(hearing, 0));
        // The players leave so that the next case's three joins are the only clients in it.
        for (int slot : {alice, carol, bob}) S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(VoiceTest, AClientIsAskedItsVoiceStateUntilItAnswersAndHearsNobodyWithoutIt) {
    Start(false);
    const int alice = Join("alice", "hgrunt");
    const int bob = Join("bob", "hgrunt", false);
    // Requests sent during the join are taken as the baseline, leaving only those of the next 90
    // frames to be counted.
    const int asked = Count(bob, "ReqState");
    RunFrames(90);  // three updates
    EXPECT_GE(Count(bob, "ReqState") - asked, 3) << "asked at every update";
    EXPECT_EQ(Count(alice, "ReqState"), 0) << "alice answered before the first update";
    EXPECT_FALSE(Hears(bob, alice)) << "no voice support: he hears nobody";
    // A missing voice state stops a client from listening, not from being heard.
    EXPECT_TRUE(Hears(alice, bob));

    ASSERT_TRUE(S().ClientCommand(bob, "vmodenable 0"));  // the command takes any case
    Update();
    // Read after a full update has followed the answer; the second Update then gives a further
    // request its chance to show. An answer of 0 ends the asking just as 1 does.
    const int after = Count(bob, "ReqState");
    Update();
    EXPECT_EQ(Count(bob, "ReqState"), after) << "no longer asked";
    EXPECT_FALSE(Hears(bob, alice));
    ASSERT_TRUE(S().ClientCommand(bob, "VModEnable 1"));
    Update();
    EXPECT_TRUE(Hears(bob, alice));
}

TEST_F(VoiceTest, AMuteHoldsForTheVoiceAndTheChatOfTheMutedOnly) {
    Start(false);
    const int alice = Join("alice", "hgrunt");
    const int bob = Join("bob", "hgrunt");
    const int carol = Join("carol", "hgrunt");
    // The literal masks below depend on this slot: 4 is 1 << (3 - 1).
    ASSERT_EQ(carol, 3);
    Update();
    // Shows she was heard before, so the silence below comes from the mute.
    ASSERT_TRUE(Hears(alice, carol));
    ASSERT_TRUE(S().ClientCommand(alice, "vban 4"));  // bit 2: client 3
    Update();
    EXPECT_FALSE(Hears(alice, carol));
    EXPECT_TRUE(Hears(alice, bob));
    EXPECT_TRUE(Hears(bob, carol)) << "only alice muted her";
    EXPECT_EQ(LastMask(alice).second, 4);
    ASSERT_TRUE(S().ClientCommand(carol, "say \"can you hear me\""));
    ASSERT_TRUE(S().ClientCommand(bob, "say \"loud and clear\""));
    RunFrames(2);
    EXPECT_FALSE(ChatReached(alice, "can you hear me"));
    EXPECT_TRUE(ChatReached(bob, "can you hear me"));
    EXPECT_TRUE(ChatReached(alice, "loud and clear"));

    // A second argument changes nothing beyond the first; garbage reads 0.
    ASSERT_TRUE(S().ClientCommand(alice, "vban 2 4"));
    Update();
    // The new mask replaces the old one instead of adding to it: 2 mutes bob in slot 2, and carol,
    // muted by 4 before, is heard again.
    EXPECT_EQ(LastMask(alice).second, 2);
    EXPECT_TRUE(Hears(alice, carol));
    EXPECT_FALSE(Hears(alice, bob));
    ASSERT_TRUE(S().ClientCommand(alice, "vban zz"));
    Update();
    EXPECT_EQ(LastMask(alice).second, 0);
    EXPECT_TRUE(Hears(alice, bob));
}

TEST_F(VoiceTest, MutesAndTheVoiceStateOutlastALevelChange) {
    Start(false);
    const int alice = Join("alice", "hgrunt");
    Join("bob", "hgrunt");
    const int carol = Join("carol", "hgrunt");
    ASSERT_TRUE(S().ClientCommand(alice, "vban 4"));
    Update();
    ASSERT_FALSE(Hears(alice, carol));
    host::MapBuilder next;
    next.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
    for (int i = 0; i < 4; ++i) next.PointEntity("info_player_deathmatch", Vector(-300 + 200.f * i, 300, 36));
    ASSERT_TRUE(S().ChangeLevelText("arena2", next.Text()));
    RunFrames(10);
    Update();
    EXPECT_FALSE(Hears(alice, carol)) << "the mute holds on the next level";
    // The mute works in one direction only.
    EXPECT_TRUE(Hears(carol, alice));
    EXPECT_EQ(Count(alice, "ReqState"), 0) << "her voice state is kept: she is not asked again";
    EXPECT_EQ(LastMask(alice).second, 4);
}

TEST_F(VoiceTest, TheDebugLinesAppearOnlyWhileDebuggingIsOn) {
    Start(false);
    const int alice = Join("alice", "hgrunt");
    // The same command is sent with debugging off and then on, so the setting alone accounts for
    // the lines.
    ASSERT_TRUE(S().ClientCommand(alice, "vban 4 1"));
    EXPECT_FALSE(Saw("CVoiceGameMgr::ClientCommand"));
    S().Command("voice_serverdebug 1");
    ASSERT_TRUE(S().ClientCommand(alice, "vban 4 1"));
    ASSERT_TRUE(S().ClientCommand(alice, "VModEnable 7"));
    EXPECT_TRUE(Saw("CVoiceGameMgr::ClientCommand: vban (0x4) from 0\n"));
    // The second argument is the one rejected; the first, at index 1, was taken.
    EXPECT_TRUE(Saw("CVoiceGameMgr::ClientCommand: invalid index (2)\n"));
    // Any nonzero value counts as on: 7 is reported as 1.
    EXPECT_TRUE(Saw("CVoiceGameMgr::ClientCommand: VModEnable (1)\n"));
    // Without an argument neither is the manager's.
    ASSERT_TRUE(S().ClientCommand(alice, "vban"));
    RunFrames(1);
    // ClientCommand returns true even for this unknown command, so the text sent back to the
    // client has to decide.
    bool unknown = false;
    for (const auto* m : server_->ClientMessages(alice))
        if (m->name == "TextMsg" && m->writes.at(1).text == "Unknown command: vban\n") unknown = true;
    EXPECT_TRUE(unknown);
}

}  // namespace
}  // namespace host_test
