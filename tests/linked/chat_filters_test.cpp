// The chat filters a player carries, on the host with the module linked
// in: the llama's bleats in place of what he said, the speaker's
// counters, and the observer's "follow" line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginecallback.h"
#include "linked_host.h"
#include "player/player.h"

namespace {

// Each test sends console commands as the speaker and reads back what the host recorded: the
// listener's messages, the log lines or the console output. SetUp turns deathmatch on before the
// map starts, gives each client a spawn point, and runs frames before it fetches the speaker's
// player object, whose filter fields the tests then set directly. The records pile up until they
// are cleared, so a test that expects an exact list clears them just before the command. Chat also
// depends on the clock, which moves only when a test runs frames or seconds.
class ChatFilters : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-100, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(100, 0, 36));
        ASSERT_TRUE(StartMap(map, "filters"));
        speaker_ = S().AddClient("alice");
        listener_ = S().AddClient("bob");
        S().RunFrames(3);
        p_ = ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(speaker_)));
        ASSERT_NE(p_, nullptr);
    }
    // The chat text is the message's second write. The at() call throws on a shorter message
    // instead of reading past its end.
    std::vector<std::string> Lines(int slot) {
        std::vector<std::string> lines;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot))
            if (m->name == "SayText") lines.push_back(m->writes.at(1).text);
        return lines;
    }
    int speaker_ = 0;
    int listener_ = 0;
    CBasePlayer* p_ = nullptr;
};

TEST_F(ChatFilters, ALlamaBleatsWhateverHeSaysAndAsksNothing) {
    const char* const bleats[] = {"Bleeeet!", "Blaaaaa!!", "Snort!", "Blleehhaa!"};
    p_->m_fLlama = 1;
    // 65 seconds is 1:05, the answer that the loop below makes sure is not given.
    S().Command("mp_timeleft 65");
    for (int pick = 0; pick < 4; ++pick) {
        // The previous pass's line closed the chat gate for one second; without this wait the
        // passes after the first would have their lines dropped.
        S().RunSeconds(1.1f);
        S().Msgs().Clear();
        S().Logs().Clear();
        // Emptying the queue first makes the queued number the next one drawn, so pick 2 gives
        // bleats[2], "Snort!".
        S().Rng().ClearQueue();
        S().Rng().Queue(pick);
        S().ClientCommand(speaker_, "say timeleft");
        EXPECT_EQ(Lines(listener_), std::vector<std::string>{std::string("\x02") + "alice: " + bleats[pick] + "\n"});
        const auto& log = S().Logs().LogLines();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(std::string(" say \"") + bleats[pick] + "\""), std::string::npos) << log.back();
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg"))
            EXPECT_NE(m->writes.at(1).text, "<SERVER> 1:05 left on this map.\n") << "the bleat is no chat word";
    }
    EXPECT_EQ(p_->m_iSayCount, 4);
}

TEST_F(ChatFilters, TheGateOpensOneSecondAfterASaidLineAndDroppedLinesDoNotCount) {
    S().RunSeconds(1.1f);
    const float said = gpGlobals->time;
    S().ClientCommand(speaker_, "say one");
    EXPECT_FLOAT_EQ(p_->m_flChatAllowedTime, said + 1.0f);
    // No frame runs after the first line, so the clock still stands at its time and the gate is
    // closed for both of these.
    S().ClientCommand(speaker_, "say two");
    S().ClientCommand(speaker_, "say \"   \"");
    EXPECT_EQ(p_->m_iSayCount, 1);
    EXPECT_FLOAT_EQ(p_->m_flChatAllowedTime, said + 1.0f);
}

TEST_F(ChatFilters, FollowIsPrintedWithItsQuotesOnlyWhileObservingSomeone) {
    const auto follows = [&] {
        int n = 0;
        for (const std::string& line : S().Logs().ConsoleOutput())
            if (line == "follow \"bob the \"\"second\"\"\"\n") ++n;
        return n;
    };
    // The doubled quotes must come through as typed, while the printed line puts one more pair
    // around the whole argument.
    const std::string command = "follow bob the \"\"second\"\"";
    S().ClientCommand(speaker_, command);
    EXPECT_EQ(follows(), 0) << "not an observer";
    // This field alone is not enough: the line also needs an observed player, which is set only
    // for the third attempt.
    p_->m_pevSelf->user_int1 = 4;
    S().ClientCommand(speaker_, command);
    EXPECT_EQ(follows(), 0) << "observing nobody";
    p_->m_hObservedPlayer = CBaseEntity::Instance(S().ClientEdict(listener_));
    S().ClientCommand(speaker_, command);
    EXPECT_EQ(follows(), 1);
}

}  // namespace
