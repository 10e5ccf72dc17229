// The one visible and audible set: every entity is in it unless a test or
// the "vis" command marks it out, and every visibility operation (the
// searches, the sets, PVS and PAS messages) agrees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Marks entities in or out of sight and checks that the engine's searches, sets and messages
// follow the mark. SetUp joins Alice and then Bob and spawns a lamp; Chain and Receivers turn an
// engine answer into a list of numbers that can be compared. Marks stay until they are taken back,
// so a test that goes on after marking restores them or counts on them. The expected lists rely on
// Alice being found before Bob.
class VisibilityTest : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
        alice_ = S().AddClient("Alice");
        bob_ = S().AddClient("Bob");
        // The joins need frames to complete before InServer can be true for both clients.
        RunFrames(2);
        ASSERT_TRUE(S().InServer(alice_));
        ASSERT_TRUE(S().InServer(bob_));
        lamp_ = Spawn("probe", {{"origin", "10 20 30"}});
        ASSERT_NE(lamp_, nullptr);
    }
    std::vector<int> Chain(edict_s* asker) {
        std::vector<int> numbers;
        // The result is linked through vars.chain and ends at null or at the world, number 0.
        for (edict_s* e = S().Engine().EntitiesInVisibleSet(asker); e && Number(e) != 0; e = e->vars.chain)
            numbers.push_back(Number(e));
        return numbers;
    }
    // Receivers of a temporary effect sent to the sets at the lamp.
    std::vector<int> Receivers(int dest) {
        S().Engine().MessageBegin(dest, 23, lamp_->vars.origin, nullptr);
        S().Engine().MessageWriteByte(3);
        S().Engine().MessageEnd();
        // The message just ended is the last one recorded, so back() is the one sent here.
        return S().Msgs().All().back().receivers;
    }
    int alice_ = -1, bob_ = -1;
    edict_s* lamp_ = nullptr;
};

TEST_F(VisibilityTest, MarksReachTheClientSearch) {
    EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), alice_);
    S().Command("vis Alice off");
    EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), bob_) << "Alice is out of sight";
    // The command takes a name, a # with a user id, or a bare entity number; this test uses all
    // three forms.
    S().Command("vis #" + std::to_string(S().UserId(bob_)) + " off");
    EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), 0) << "nobody left: the world";
    S().Command("vis Alice on");
    EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), alice_);
    S().Command("vis " + std::to_string(Number(lamp_)) + " off");
    // Alice is visible again here, so the empty answer comes from the mark on the lamp, which is
    // the asker.
    EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), 0) << "an asker out of sight finds nobody";
}

TEST_F(VisibilityTest, MarksReachTheEntityChain) {
    const std::vector<int> all = Chain(S().ClientEdict(alice_));
    // The asker is part of her own chain, and the numbers come in ascending order.
    ASSERT_EQ(all, (std::vector<int>{alice_, bob_, Number(lamp_)}));
    S().SetVisible(Number(lamp_), false);
    EXPECT_EQ(Chain(S().ClientEdict(alice_)), (std::vector<int>{alice_, bob_}));
    EXPECT_EQ(Chain(lamp_), std::vector<int>{}) << "out of sight, it sees nothing either";
    S().SetVisible(Number(lamp_), true);
    EXPECT_EQ(Chain(S().ClientEdict(alice_)), all);
}

TEST_F(VisibilityTest, MarksReachSetMessagesButNotBroadcasts) {
    for (int dest : {MSG_PVS, MSG_PAS, MSG_PVS_R, MSG_PAS_R}) {
        EXPECT_EQ(Receivers(dest), (std::vector<int>{alice_, bob_})) << "dest " << dest;
        S().Command("vis Bob off");
        EXPECT_EQ(Receivers(dest), std::vector<int>{alice_}) << "dest " << dest;
        EXPECT_EQ(Receivers(MSG_ALL), (std::vector<int>{alice_, bob_})) << "everyone gets dest 2";
        EXPECT_EQ(Receivers(MSG_BROADCAST), (std::vector<int>{alice_, bob_})) << "everyone gets dest 0";
        // Bob is put back so that the next destination starts with both clients in sight.
        S().Command("vis Bob on");
    }
}

TEST_F(VisibilityTest, MarksReachTheVisibleAndAudibleSetsAndTheList) {
    unsigned char* set = S().Engine().GetVisibleSet(lamp_->vars.origin);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(S().Engine().CheckVisibility(lamp_, set), 1);
    S().Command("vis " + std::to_string(Number(lamp_)) + " off");
    // The set is fetched again after the mark, not reused from above.
    EXPECT_EQ(S().Engine().CheckVisibility(lamp_, S().Engine().GetVisibleSet(lamp_->vars.origin)), 0);
    EXPECT_EQ(S().Engine().CheckVisibility(lamp_, S().Engine().GetAudibleSet(lamp_->vars.origin)), 0);
    S().Command("vis");
    EXPECT_TRUE(Saw("out of sight: " + std::to_string(Number(lamp_))));
    S().Command("vis " + std::to_string(Number(lamp_)) + " on");
    S().Command("vis");
    EXPECT_TRUE(Saw("out of sight: none"));
}

TEST_F(VisibilityTest, BadArgumentsAreRefused) {
    for (const char* line : {"vis Alice", "vis Alice maybe", "vis Nobody off", "vis 99999 off", "vis -1 off"}) {
        // Cleared for each line, so an earlier refusal cannot satisfy the check.
        S().Logs().Clear();
        S().Command(line);
        EXPECT_TRUE(Saw("vis")) << line;
        // Alice is found first while unmarked, so a refused line that still hid her would show Bob
        // here.
        EXPECT_EQ(Number(S().Engine().FindClientInVisibleSet(lamp_)), alice_) << line << ": nothing marked";
    }
}

}  // namespace
}  // namespace host_test
