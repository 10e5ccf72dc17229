// The client hooks on the real host with the module linked in, where a test
// must reach inside: the rules' answers at connect and disconnect, the
// game-over state, frozen and observing players, the multi-kill report,
// the per-command hooks and respawning in single play.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "common/network.h"
#include "engine/entry_points.h"
#include "engine/world.h"
#include "linked_host.h"
#include "player/client.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/singleplay_gamerules.h"

namespace {

// Single-player rules that refuse one name and note what they were told.
class RecordingRules : public CKestrelRules {
public:
    // Returning 0 refuses the client, and the text put in reject is what the host hands back as
    // the reason. Other names get the base rules' own answer.
    int ClientConnected(edict_s* client, const char* name, const char* address, char* reject) override {
        if (std::strcmp(name, "reject_me") != 0) return CKestrelRules::ClientConnected(client, name, address, reject);
        std::snprintf(reject, 128, "%s", "Not today, reject_me.");
        return 0;
    }
    void ClientDisconnected(edict_s* client) override {
        // The fields are copied before the base class runs, so they show the state in which the
        // module handed the client over and not something the base rules did to it.
        disconnects++;
        takedamageAtDisconnect = client->vars.takedamage;
        solidAtDisconnect = client->vars.solid;
        CKestrelRules::ClientDisconnected(client);
    }
    int disconnects = 0;
    // The starting value of -1 lets a test tell a hook that never ran from one that recorded a
    // zero.
    float takedamageAtDisconnect = -1;
    int solidAtDisconnect = -1;
};

class ClientHooksLinked : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        map.PointEntity("info_player_deathmatch", Vector(0, 0, 40));
        map.PointEntity("info_player_start", Vector(100, 0, 40));
        ASSERT_TRUE(StartMap(map));
        // The rules made at map start are deleted before the global is pointed at the recording
        // ones. The global owns the new object; rules_ is only a second pointer for reading its
        // notes, and the fixture does not delete it.
        delete g_pGameRules;
        rules_ = new RecordingRules;
        g_pGameRules = rules_;
    }
    // The flag is a global that outlives the test, so a test that raises it would otherwise leave
    // the next one in game over.
    void TearDown() override { g_fGameOver = 0; }

    // Connects a client and runs two frames, so the tests start from a player who has been through
    // the server's frame hooks. A refusal fails the expectation with its reason, but the slot is
    // still returned, so callers that need the player check the pointer.
    int Join(const std::string& name, const host::InfoKeys& keys = {}) {
        std::string refusal;
        const int slot = S().AddClient(name, keys, false, {}, &refusal);
        EXPECT_GT(slot, 0) << refusal;
        S().RunFrames(2);
        return slot;
    }
    // The object is looked up from the slot's edict at each call, so nothing is cached across a
    // disconnect.
    CBasePlayer* P(int slot) { return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot))); }

    RecordingRules* rules_ = nullptr;
};

TEST_F(ClientHooksLinked, ARefusedClientGetsItsReason) {
    std::string refusal;
    EXPECT_EQ(S().AddClient("reject_me", {}, false, {}, &refusal), -1);
    EXPECT_EQ(refusal, "Not today, reject_me.");
    // The refusal concerns one name only; the next client still gets a slot.
    EXPECT_GT(Join("welcome"), 0);
}

TEST_F(ClientHooksLinked, DisconnectMakesTheBodyInertBeforeTheRulesHearOfIt) {
    const int a = Join("Alice");
    ASSERT_NE(P(a), nullptr);
    // The body must be open to damage beforehand, or finding it inert afterwards would prove
    // nothing.
    ASSERT_NE(S().ClientEdict(a)->vars.takedamage, 0.0f);
    ASSERT_TRUE(S().DropClient(a));
    EXPECT_EQ(rules_->disconnects, 1);
    EXPECT_EQ(rules_->takedamageAtDisconnect, DAMAGE_NO);
    EXPECT_EQ(rules_->solidAtDisconnect, SOLID_NOT);
}

TEST_F(ClientHooksLinked, LeavingDuringGameOverDoesNothingAtAll) {
    const int a = Join("Alice");
    // The flag goes up only after the join, so the connection itself runs under normal play.
    g_fGameOver = 1;
    S().Msgs().Clear();
    ASSERT_TRUE(S().DropClient(a));
    EXPECT_TRUE(S().Msgs().Named("SayText").empty());
    // A count of 0 shows that the disconnect hook returned before it reached the rules.
    EXPECT_EQ(rules_->disconnects, 0);
}

TEST_F(ClientHooksLinked, ALeaverLeavesNoDanglingReferenceInTheOthers) {
    const int a = Join("Alice");
    const int b = Join("Bob");
    CBasePlayer* alice = P(a);
    ASSERT_NE(alice, nullptr);
    // Bob hurt Alice just before he left; her HUD reads the inflictor later.
    alice->m_pevSelf->dmg_inflictor = S().ClientEdict(b);
    alice->m_pevSelf->dmg_take = 10;
    // Bob leaves before another frame runs, so Alice's next HUD update finds damage whose
    // inflictor is already gone.
    ASSERT_TRUE(S().DropClient(b));
    S().RunFrames(5);
    // The cleared damage proves that the update did go through its damage step, which gives the
    // empty error list below its meaning.
    EXPECT_EQ(alice->m_pevSelf->dmg_take, 0.0f) << "the damage was shown";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(ClientHooksLinked, FrozenOrObservingPlayersCannotKillThemselves) {
    const int a = Join("Alice");
    CBasePlayer* p = P(a);
    ASSERT_NE(p, nullptr);
    // ClientKill is called directly with no frame in between, so the clock stands still and the
    // freeze is certain to be in force.
    p->m_flFrozenUntil = gpGlobals->time + 5;
    ClientKill(p->edict());
    EXPECT_GT(p->m_pevSelf->health, 0.0f) << "frozen";
    // The freeze is lifted before the observer flag is set, so that each condition has to stop the
    // kill by itself.
    p->m_flFrozenUntil = 0;
    p->m_afPhysicsFlags |= PFLAG_OBSERVER;
    ClientKill(p->edict());
    EXPECT_GT(p->m_pevSelf->health, 0.0f) << "observing";
    p->m_afPhysicsFlags &= ~PFLAG_OBSERVER;
    ClientKill(p->edict());
    EXPECT_EQ(p->m_pevSelf->health, 0.0f);
    // A successful suicide closes the command for one second.
    EXPECT_FLOAT_EQ(p->m_flNextSuicideTime, gpGlobals->time + 1.0f);
}

TEST_F(ClientHooksLinked, ThreeKillsInAFrameAreAnnouncedAndLoggedOneIsNot) {
    const int a = Join("Alice", {{"model", "scientist"}});
    const int b = Join("Bob");
    // The flag is set by hand because only players in the game are announced; both players have
    // it, so the kill count alone decides between them.
    P(a)->m_fInGame = 1;
    P(a)->m_iMultiKills = 3;
    P(b)->m_fInGame = 1;
    P(b)->m_iMultiKills = 1;
    S().Msgs().Clear();
    // Joining has already written log lines. Remembering the size lets the search start at what
    // this one frame added.
    const std::size_t logged = S().Logs().LogLines().size();
    S().RunFrames(1);

    std::vector<std::string> lines(S().Logs().LogLines().begin() + static_cast<long>(logged),
                                   S().Logs().LogLines().end());
    // The user id stands in both brackets and the model key comes last: with id 7 the line begins
    // // "Alice<7><ID_7><scientist>".
    const std::string expected =
        "// \"Alice<" + std::to_string(S().UserId(a)) + "><ID_" + std::to_string(S().UserId(a)) +
        "><scientist>\" multi-killed 3 players.\n";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << "log lines: " << lines.size();

    const auto texts = S().Msgs().Named("TextMsg");
    ASSERT_EQ(texts.size(), 1u) << "only the triple is announced";
    EXPECT_EQ(texts[0]->dest, MSG_ALL);
    EXPECT_EQ(texts[0]->writes[0].ivalue, HUD_PRINTTALK);
    EXPECT_EQ(texts[0]->writes[1].text, "<SERVER> Alice got a 3-fer!!\n");
    EXPECT_EQ(P(a)->m_iMultiKills, 0);
    // Bob's single kill is reset without a report, so kills made in different frames do not add up
    // to a multi-kill.
    EXPECT_EQ(P(b)->m_iMultiKills, 0);
}

TEST_F(ClientHooksLinked, APlayerNotInTheGameIsNotAnnounced) {
    const int a = Join("Alice");
    P(a)->m_fInGame = 0;
    P(a)->m_iMultiKills = 4;
    S().Msgs().Clear();
    S().RunFrames(1);
    EXPECT_TRUE(S().Msgs().Named("TextMsg").empty());
    EXPECT_EQ(P(a)->m_iMultiKills, 0) << "reset all the same";
}

TEST_F(ClientHooksLinked, FrameCounterStopsDuringGameOver) {
    const unsigned long before = g_ulFrameCount;
    S().RunFrames(3);
    EXPECT_EQ(g_ulFrameCount, before + 3);
    // The first three frames brought the counter to before + 3. The next three leave it there,
    // although the host goes on running frames.
    g_fGameOver = 1;
    S().RunFrames(3);
    EXPECT_EQ(g_ulFrameCount, before + 3);
}

TEST_F(ClientHooksLinked, CommandHooksSetTheGroupTraceAndTheSeed) {
    const int a = Join("Alice");
    CBasePlayer* p = P(a);
    p->m_pevSelf->group_bits = 4;
    CmdStart(p->edict(), nullptr, 12345u);
    EXPECT_EQ(p->m_iRandomSeed, 12345);
    EXPECT_EQ(g_groupmask, 4);
    EXPECT_EQ(g_groupop, 0);
    // The group mask is a global that the player's traces use during his command. CmdEnd has to
    // put it back to 0, or traces made for others would be filtered by his groups.
    CmdEnd(p->edict());
    EXPECT_EQ(g_groupmask, 0);

    p->m_pevSelf->group_bits = 0;
    CmdStart(p->edict(), nullptr, 7u);
    EXPECT_EQ(p->m_iRandomSeed, 7);
    EXPECT_EQ(g_groupmask, 0) << "no groups, no group trace";
}

TEST_F(ClientHooksLinked, ClientDataCarriesTheWeaponFieldsWhenAsked) {
    const int a = Join("Alice");
    CBasePlayer* p = P(a);
    p->m_flNextAttack = 0.5f;
    p->m_flNextAmmoBurnTime = 1.5f;
    p->m_iAmmo9mm = 17;
    p->m_iAmmo357 = 6;
    p->m_iAmmoARgrenades = 2;
    p->m_iAmmoRockets = 3;
    p->m_iAmmoHornets = 8;
    // The struct starts zeroed, so the 0 after the first call shows that the weapon fields were
    // left alone.
    clientdata_s data{};
    UpdateClientData(p->edict(), 0, &data);
    EXPECT_EQ(data.next_attack, 0.0f) << "not asked";
    UpdateClientData(p->edict(), 1, &data);
    EXPECT_FLOAT_EQ(data.next_attack, 0.5f);
    EXPECT_FLOAT_EQ(data.user_float2, 1.5f);
    // Three ammunition counts travel in one vector: 17 for 9mm in x, 6 for 357 in y and 2 grenades
    // in z. The hornets use x of the second vector.
    EXPECT_EQ(data.user_vec1, Vector(17, 6, 2));
    EXPECT_EQ(data.ammo_rockets, 3);
    EXPECT_FLOAT_EQ(data.user_vec2.x, 8.0f);
    EXPECT_EQ(data.active_weapon_id, 0) << "no weapon in hand";
}

TEST_F(ClientHooksLinked, RespawnInSinglePlayReloadsTheLevel) {
    const int a = Join("Alice");
    const float deathmatch = gpGlobals->deathmatch;
    gpGlobals->deathmatch = 0;
    respawn(P(a)->m_pevSelf, 1);
    // The mode is restored before the checks, because a failing ASSERT leaves the test at once and
    // would skip the restoring line.
    gpGlobals->deathmatch = deathmatch;
    ASSERT_FALSE(S().ServerCommands().empty());
    EXPECT_EQ(S().ServerCommands().back(), "reload\n");
}

TEST_F(ClientHooksLinked, PutInServerRefusesARecordHoldingAnotherKindOfObject) {
    CPointEntity* squatter = PlaceClient<CPointEntity>(3);
    ASSERT_NE(squatter, nullptr);
    // The hook has to check what the edict holds before using it as a player. Here it reports one
    // error and leaves the object in place.
    ClientPutInServer(squatter->edict());
    EXPECT_EQ(CBaseEntity::Instance(squatter->edict()), squatter) << "left as it was";
    ASSERT_EQ(S().Logs().AlertsAt(at_error).size(), 1u);
    EXPECT_NE(S().Logs().AlertsAt(at_error)[0].find("not a player"), std::string::npos);
}

int g_registrations = 0;
int CountingRegister(const char*, int) { return ++g_registrations + 500; }

TEST_F(ClientHooksLinked, MessagesAreLinkedOnceForTheModulesLifetime) {
    const int health = gmsgHealth;
    ASSERT_NE(health, 0) << "the level's activation linked them";
    // The whole engine table is copied and put back right after the call, so only LinkUserMessages
    // sees the counting function.
    const enginefuncs_s saved = g_engfuncs;
    g_engfuncs.RegisterUserMessage = CountingRegister;
    LinkUserMessages();
    g_engfuncs = saved;
    EXPECT_EQ(g_registrations, 0);
    EXPECT_EQ(gmsgHealth, health);
}

TEST_F(ClientHooksLinked, PlayerNamesAreCleanedOfPercentSeparatorsAndControls) {
    struct Case {
        const char* in;
        const char* out;
        bool changed;
    };
    // Each offending character becomes one space, so the length stays the same: "100%" turns into
    // "100 " with its trailing space kept. The return value tells whether anything was replaced.
    const Case cases[] = {{"plain", "plain", false},
                          {"100%", "100 ", true},
                          {"a\\b\"c", "a b c", true},
                          {"tab\there\x7f", "tab here ", true}};
    for (const Case& c : cases) {
        // The name is cleaned in place, so the literal is first copied into a writable buffer.
        char name[32];
        std::snprintf(name, sizeof(name), "%s", c.in);
        EXPECT_EQ(CleanPlayerName(name), c.changed) << c.in;
        EXPECT_STREQ(name, c.out);
    }
}

}  // namespace
