// Observers through the loaded library: a newcomer who starts watching, the
// six modes by command and by the jump button, moving between targets by
// the secondary attack and by name, a watched player who dies or leaves,
// the end of watching, and what the observer's client is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Each test starts its own arena, joins clients, sends commands or held buttons, runs frames and
// then reads the result from the player's entvars and the recorded messages and alerts. The server
// behind S() is the state they share, so a map must be running before anyone joins. A watcher has
// to settle before its buttons count. The mode and the followed slot are read back from two
// integer fields of the edict. Message and alert logs keep growing, so tests clear them just
// before a command whose answer they check.
class ObserverTest : public HostTest {
protected:
    // The base SetUp comes first because it prepares the server that S() reaches. The settings are
    // made here, before a test starts its map.
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_runemask 0");
        S().Command("sr_spawnkilltime 0");
    }
    bool StartArena() {
        host::MapBuilder map;
        // The floor is at z 0, so spots at z 36 put a standing player's feet on it, the standing
        // hull reaching 36 units below its origin. Five spots, four near the corners and one in
        // the middle, leave room for the five clients of the largest test.
        map.Room(Vector(-640, -640, 0), Vector(640, 640, 256));
        map.PointEntity("info_player_deathmatch", Vector(-400, -400, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, -400, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, 400, 36));
        map.PointEntity("info_player_deathmatch", Vector(-400, 400, 36));
        map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
        return StartMap(map, "arena");
    }
    // A player who plays, or (forced respawn off) one who starts watching.
    int Join(const std::string& name, bool watching = false) {
        // This must be set before the client is added, because it decides whether the newcomer
        // plays or watches.
        S().Command(watching ? "mp_forcerespawn 0" : "mp_forcerespawn 1");
        const int slot = S().AddClient(name);
        // A plain EXPECT is used because a gtest ASSERT cannot return from a function that yields
        // a value. Client slots count from 1.
        EXPECT_GT(slot, 0);
        RunFrames(3);
        // Forced respawn goes back on once the newcomer has had three frames to enter. A player
        // who dies later in the test is then brought back without pressing anything.
        S().Command("mp_forcerespawn 1");
        return slot;
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // The buttons stay down over the following frames until the next Hold, so a release is
    // Hold(slot, 0). The current view angle is passed back in so that pressing a button does not
    // turn the player.
    void Hold(int slot, int buttons) { S().SetInput(slot, 0, 0, 0, buttons, V(slot).v_angle); }
    // Lets the first half second of watching pass, when buttons are not read.
    void Settle() { S().RunSeconds(0.6f); }
    // 0 means the player is not observing, and 3 is free roaming, which is also where a failed
    // request to follow ends up.
    int Mode(int slot) { return V(slot).user_int1; }
    // Holds the followed player's slot, or 0 when nobody is followed.
    int Target(int slot) { return V(slot).user_int2; }
    std::vector<std::string> CentreTexts(int slot) {
        std::vector<std::string> texts;
        // In a TextMsg the first value is the destination, where 4 is the centre of the screen,
        // and the second is the text. The size is tested before either is read.
        for (const host::RecordedMessage* m : S().ClientMessages(slot))
            if (m->name == "TextMsg" && m->writes.size() > 1 && m->writes[0].ivalue == 4) texts.push_back(m->writes[1].text);
        return texts;
    }
    bool Alerted(const std::string& text) {
        const std::vector<std::string> alerts = Alerts(1);
        // The whole alert has to match, its closing newline included.
        return std::find(alerts.begin(), alerts.end(), text) != alerts.end();
    }
};

TEST_F(ObserverTest, ANewcomerWithoutForcedRespawnWatchesFromASpawnSpotUnseenAndUnarmed) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int eve = Join("eve", true);
    EXPECT_TRUE(Saw("Spawned player into spectator mode.\n"));
    EXPECT_EQ(Mode(eve), 3);
    EXPECT_EQ(Target(eve), 0);
    EXPECT_TRUE(V(eve).effects & EF_NODRAW);
    EXPECT_EQ(V(eve).solid, SOLID_NOT);
    EXPECT_EQ(V(eve).movetype, MOVETYPE_NOCLIP);
    EXPECT_EQ(V(eve).takedamage, DAMAGE_NO);
    EXPECT_EQ(V(eve).deadflag, DEAD_RESPAWNABLE);
    // Bit 31 is masked out first, so it may be set without counting as a gun.
    EXPECT_EQ(V(eve).weapons & ~(1 << 31), 0) << "no guns";
    bool atSpot = false;
    // The comparison is exact: after the three frames of Join the watcher has neither fallen nor
    // drifted from the spot it was put on.
    for (edict_s* spot : S().FindByClass("info_player_deathmatch")) atSpot |= spot->vars.origin == V(eve).origin;
    EXPECT_TRUE(atSpot);
    EXPECT_EQ(Mode(alice), 0) << "with forced respawn a newcomer plays";

    // Half a second on, the version banner shows once, moved right for a watcher.
    S().Msgs().Clear();
    S().RunSeconds(1.0f);
    int banners = 0;
    for (const host::RecordedMessage* m : S().ClientMessages(eve))
        if (m->name == "HudText" || m->type == SVC_TEMPENTITY)
            for (const host::MessageWrite& w : m->writes) banners += w.text.rfind("Sorrel Version", 0) == 0;
    EXPECT_EQ(banners, 1);
}

TEST_F(ObserverTest, ModeCommandsTakeAnyOtherValueAsRoamingAndNeedSomeoneToFollow) {
    ASSERT_TRUE(StartArena());
    const int eve = Join("eve", true);
    Settle();
    struct Step {
        const char* command;
        int mode;
        bool noTarget;  // "#Spec_NoTarget" centred
    };
    // The steps build on each other. With nobody to follow, 1 and 4 fall back to 3 with a notice,
    // while 5 needs no target. The -2 step starts from mode 5, so ending at 3 proves that an
    // unknown value really switches to roaming.
    const Step alone[] = {
        {"specmode 9", 3, false}, {"specmode 1", 3, true}, {"specmode 5", 5, false},
        {"specmode -2", 3, false}, {"specmode 4", 3, true},
    };
    for (const Step& step : alone) {
        SCOPED_TRACE(step.command);
        S().Msgs().Clear();
        S().ClientCommand(eve, step.command);
        RunFrames(1);
        EXPECT_EQ(Mode(eve), step.mode);
        EXPECT_EQ(Target(eve), 0);
        EXPECT_EQ(CentreTexts(eve), step.noTarget ? std::vector<std::string>{"#Spec_NoTarget"} : std::vector<std::string>{});
    }
    EXPECT_TRUE(Alerted("No observer targets.\n"));

    const int bob = Join("bob");
    // The earlier steps left alerts behind. Clearing them ties the tracking alert below to this
    // command.
    S().Logs().Clear();
    S().ClientCommand(eve, "specmode 4");
    RunFrames(1);
    EXPECT_EQ(Mode(eve), 4);
    EXPECT_EQ(Target(eve), bob);
    EXPECT_TRUE(Alerted("Now Tracking bob\n"));
    EXPECT_EQ(V(eve).origin, V(bob).origin);
    // A player who plays takes no observer commands.
    const Vector at = V(bob).origin;
    S().ClientCommand(bob, "specmode 3");
    S().ClientCommand(bob, "follownext 0");
    RunFrames(1);
    EXPECT_EQ(Mode(bob), 0);
    EXPECT_EQ(V(bob).origin, at);
}

TEST_F(ObserverTest, HoldingJumpStepsThroughTheSixModesEveryFifthOfASecond) {
    ASSERT_TRUE(StartArena());
    // Somebody has to be there to follow, or the steps to modes 1 and 4 would fall back to
    // roaming.
    Join("alice");
    const int eve = Join("eve", true);
    Settle();
    Hold(eve, IN_JUMP);
    std::vector<int> modes{Mode(eve)};
    std::vector<int> frames;
    // Steps are 20 frames apart. With the first change at about frame 1, the sixth comes near
    // frame 101 and a seventh would come near 121, so 110 frames hold exactly one full round.
    for (int frame = 0; frame < 110; ++frame) {
        RunFrames(1);
        if (Mode(eve) != modes.back()) {
            modes.push_back(Mode(eve));
            frames.push_back(S().Frame());
        }
        EXPECT_EQ(static_cast<int>(V(eve).button) & IN_JUMP, 0) << "an observer's buttons are used up";
    }
    EXPECT_EQ(modes, (std::vector<int>{3, 4, 5, 6, 1, 2, 3}));
    // Six changes give five gaps. One frame either way is allowed because a step can only happen
    // on a frame.
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[i - 1], 20, 1) << i;
}

TEST_F(ObserverTest, SecondaryAttackMovesToTheNextPlayerSkippingWatchersOnlyInAFollowingMode) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    const int carol = Join("carol", true);  // a watcher is never followed
    const int dave = Join("dave");
    const int eve = Join("eve", true);
    Settle();

    // Roaming: the button does nothing.
    Hold(eve, IN_ATTACK2);
    S().RunSeconds(0.5f);
    EXPECT_EQ(Mode(eve), 3);
    EXPECT_EQ(Target(eve), 0);
    Hold(eve, 0);
    RunFrames(1);

    S().ClientCommand(eve, "specmode 4");
    RunFrames(1);
    ASSERT_EQ(Target(eve), alice) << "the search starts after the observer's own slot and wraps";
    std::vector<int> targets;
    // Each press lasts one frame and is followed by a quarter second of release, so the four are
    // separate presses. From alice they lead to bob, past carol to dave, then round to alice and
    // bob again.
    for (int press = 0; press < 4; ++press) {
        Hold(eve, IN_ATTACK2);
        RunFrames(1);
        Hold(eve, 0);
        S().RunSeconds(0.25f);
        targets.push_back(Target(eve));
    }
    EXPECT_EQ(targets, (std::vector<int>{bob, dave, alice, bob}));
    EXPECT_EQ(Mode(eve), 4);
    EXPECT_EQ(Mode(carol), 3);
}

TEST_F(ObserverTest, FollowPicksThePlayerOfExactlyThatName) {
    ASSERT_TRUE(StartArena());
    Join("alice");
    const int bob = Join("bob");
    const int carol = Join("carol", true);
    const int eve = Join("eve", true);
    Settle();
    S().ClientCommand(eve, "follow bob");
    EXPECT_FALSE(Saw("follow \"bob\"\n")) << "not while following nobody";
    // A following mode must come first, since follow is ignored while nobody is followed. The
    // search wraps round to alice, so the switch to bob is a real change.
    S().ClientCommand(eve, "specmode 2");
    RunFrames(1);
    S().Logs().Clear();
    S().ClientCommand(eve, "follow bob");
    RunFrames(1);
    EXPECT_TRUE(Saw("follow \"bob\"\n"));
    EXPECT_TRUE(Alerted("Now Tracking bob\n"));
    EXPECT_EQ(Target(eve), bob);
    EXPECT_EQ(V(eve).origin, V(bob).origin);

    // Another case, or a watcher's name, finds nobody and leaves no one followed.
    for (const char* line : {"follow Bob", "follow carol"}) {
        // A failed lookup leaves nobody followed, so each round passes through roaming and back
        // into mode 2 to pick up a target again.
        S().ClientCommand(eve, "specmode 3");
        S().ClientCommand(eve, "specmode 2");
        RunFrames(1);
        S().Logs().Clear();
        S().ClientCommand(eve, line);
        EXPECT_TRUE(Alerted("No observer targets.\n")) << line;
        S().Logs().Clear();
        // This valid name serves as a probe: the command leaves its log line only while somebody
        // is followed.
        S().ClientCommand(eve, "follow bob");
        EXPECT_FALSE(Saw("follow \"bob\"\n")) << "after " << line << " nobody is followed";
    }
    EXPECT_EQ(Mode(carol), 3);
}

TEST_F(ObserverTest, AWatchedPlayerWhoDiesIsStillFollowedAndOneWhoLeavesIsReplaced) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    const int carol = Join("carol", true);
    const int eve = Join("eve", true);
    Settle();
    for (int watcher : {carol, eve}) {
        // The two watchers use different modes, so the death and the departure are checked in
        // both.
        S().ClientCommand(watcher, watcher == carol ? "specmode 6" : "specmode 4");
        RunFrames(1);
        S().ClientCommand(watcher, "follow bob");
        RunFrames(1);
        ASSERT_EQ(Target(watcher), bob);
    }

    // Bob dies and comes back elsewhere: the watchers go with him.
    S().RunSeconds(2.0f);  // past the suicide pause of a fresh spawn
    ASSERT_TRUE(S().ClientCommand(bob, "kill"));
    RunFrames(1);
    ASSERT_NE(V(bob).deadflag, DEAD_NO);
    S().RunSeconds(7.0f);  // forced respawn
    ASSERT_EQ(V(bob).deadflag, DEAD_NO);
    // Two more frames let the watchers catch up with the spot where bob came back.
    RunFrames(2);
    for (int watcher : {carol, eve}) {
        EXPECT_EQ(Target(watcher), bob);
        EXPECT_EQ(V(watcher).origin, V(bob).origin);
    }

    // Bob leaves: each keeps his mode and follows who is left.
    S().DropClient(bob);
    RunFrames(2);
    EXPECT_EQ(Mode(carol), 6);
    EXPECT_EQ(Mode(eve), 4);
    // Carol and eve are still connected, but a watcher is no target, which leaves alice for both.
    EXPECT_EQ(Target(carol), alice);
    EXPECT_EQ(Target(eve), alice);
    S().RunSeconds(0.5f);
    EXPECT_EQ(V(eve).origin, V(alice).origin);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(ObserverTest, TheClientIsToldItsModeAndTargetAndOthersDoNotSeeTheWatcher) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int eve = Join("eve", true);
    Settle();
    S().ClientCommand(eve, "specmode 1");
    RunFrames(2);
    const host::NetworkPicture* own = S().Picture(eve);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->clientData.user_int1, 1);
    EXPECT_EQ(own->clientData.user_int2, alice);
    const host::NetworkPicture* other = S().Picture(alice);
    ASSERT_NE(other, nullptr);
    // The watcher may be absent from the other player's entities altogether. If it is listed, it
    // must be marked as not drawn.
    for (const host::PackedEntity& entity : other->entities)
        if (entity.number == eve) {
            EXPECT_TRUE(entity.state.effects & EF_NODRAW);
        }
}

TEST_F(ObserverTest, OnlyAProxyClientStartsWatchingBySpectate) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int relay = Join("relay");
    S().ClientCommand(alice, "spectate");
    RunFrames(1);
    EXPECT_EQ(Mode(alice), 0);
    EXPECT_EQ(V(alice).deadflag, DEAD_NO);

    // The flag is set by hand to make this client a proxy. Alice sent the same command without it
    // and kept playing.
    V(relay).flags |= FL_PROXY;
    S().ClientCommand(relay, "spectate");
    bool atSpot = false;
    for (edict_s* spot : S().FindByClass("info_player_deathmatch"))
        atSpot |= spot->vars.origin + Vector(0, 0, 1) == V(relay).origin;
    EXPECT_TRUE(atSpot) << "placed on the rules' spawn spot for it";
    RunFrames(1);
    EXPECT_EQ(Mode(relay), 3);
    EXPECT_TRUE(V(relay).effects & EF_NODRAW);
}

TEST_F(ObserverTest, AttackEndsWatchingAndTheNextPressBringsThePlayerIn) {
    ASSERT_TRUE(StartArena());
    Join("alice");
    const int eve = Join("eve", true);
    Settle();
    S().ClientCommand(eve, "specmode 4");
    RunFrames(1);
    ASSERT_EQ(Mode(eve), 4);
    Hold(eve, IN_ATTACK);
    RunFrames(1);
    // Letting go makes the second attack a new press. The first one ends watching but leaves the
    // player dead and waiting to respawn.
    Hold(eve, 0);
    RunFrames(1);
    EXPECT_EQ(Mode(eve), 0);
    EXPECT_EQ(Target(eve), 0);
    EXPECT_EQ(V(eve).deadflag, DEAD_RESPAWNABLE) << "still out of play";
    Hold(eve, IN_ATTACK);
    RunFrames(2);
    Hold(eve, 0);
    RunFrames(1);
    EXPECT_EQ(V(eve).deadflag, DEAD_NO);
    EXPECT_FLOAT_EQ(V(eve).health, 100.f);
    // Spawning has to undo what watching set: the player is drawn and solid again.
    EXPECT_FALSE(V(eve).effects & EF_NODRAW);
    EXPECT_EQ(V(eve).solid, SOLID_SLIDEBOX);
}

}  // namespace
}  // namespace host_test
