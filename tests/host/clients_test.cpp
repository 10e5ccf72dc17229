// Clients through the probe module: connection and refusal, user info,
// client commands, drops and bans, level changes, the network build, the
// per-client engine state and bad input.

#include <cstdio>
#include <string>

#include "common/const.h"
#include "common/network.h"
#include "support/fixture.h"
#include "support/host_run.h"

namespace host_test {
namespace {

// Starts each test in a running room with an empty client log. The log and the counters live in
// the probe module and are reached by symbol name, so the helpers work only once the base SetUp
// and StartRoom have run.
class ClientsTest : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
        ClearClientLog();
    }

    std::string ClientLog() {
        const auto* log = static_cast<const char*>(S().ModuleSymbol("probe_client_log"));
        return log ? log : "";
    }
    // Cuts the module's own buffer to zero length in place, so that a later exact comparison
    // covers only what happened after this call.
    void ClearClientLog() {
        if (auto* log = static_cast<char*>(S().ModuleSymbol("probe_client_log"))) log[0] = '\0';
    }
    // A missing symbol gives -1, a value no real count has. The counts run on from test step to
    // test step, so callers that want an increase take a difference.
    int Count(int which) {
        const auto* counts = static_cast<const int*>(S().ModuleSymbol("probe_counts"));
        return counts ? counts[which] : -1;
    }
    bool Has(const std::string& text) { return ClientLog().find(text) != std::string::npos; }

    // Connects and runs the frames that put the client in.
    int Join(const std::string& name, const host::InfoKeys& keys = {}) {
        const int slot = S().AddClient(name, keys);
        // Two frames, because a client added before the level's first frame is still outside after
        // that one and gets in during the second.
        RunFrames(2);
        return slot;
    }

    // Indices of probe_counts (tests/host/probe_module.cpp).
    enum { PreThink, PostThink, CmdStart, CmdEnd, FullPack, ClientData, WeaponData, Visibility, Baseline, Instanced,
           Encode };
};

// Follows one client from connection to play: the module hears "connect" at once, while "putin"
// and the player's private data come only with a later frame. The log is compared whole before the
// first frame, so an early "putin" would fail the test.
TEST_F(ClientsTest, ConnectSetsNameAndIdsAndPutsInDuringALaterFrame) {
    const int slot = S().AddClient("Alice", {{"team", "red"}});
    ASSERT_EQ(slot, 1);
    edict_s* e = S().ClientEdict(slot);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(Str(e->vars.netname), "Alice");
    EXPECT_EQ(ClientLog(), "connect:1:Alice:127.0.0.1:27005;") << "not put in before the first frame";
    EXPECT_EQ(S().Engine().GetPlayerUserId(e), 1);
    EXPECT_STREQ(S().Engine().GetPlayerAuthId(e), "ID_1");
    const char* info = S().Engine().GetInfoBuffer(e);
    EXPECT_STREQ(S().Engine().InfoKeyValue(info, "name"), "Alice");
    EXPECT_STREQ(S().Engine().InfoKeyValue(info, "team"), "red");

    RunFrames(1);  // the level's first frame: time is still 1.0
    EXPECT_FALSE(S().InServer(slot));
    // The second frame moves the clock from 1.0 to 1.01, which is the time the "putin" entry
    // carries.
    RunFrames(1);
    EXPECT_TRUE(S().InServer(slot));
    EXPECT_TRUE(Has("putin:1:1.01;")) << ClientLog();
    EXPECT_NE(e->private_data, nullptr);

    // The bot shares the auth id "BOT" but still uses up a user id of its own, the next after
    // Alice's 1.
    const int bot = S().AddClient("Robo", {}, true);
    EXPECT_STREQ(S().Engine().GetPlayerAuthId(S().ClientEdict(bot)), "BOT");
    EXPECT_EQ(S().UserId(bot), 2);
    EXPECT_EQ(S().Engine().GetPlayerUserId(S().Edict(5)), -1) << "not a client";
}

// The module turns this name down, and its reason must come back to the caller as well as to the
// console. The edict has to be released without private data, or the next client could not take
// slot 1.
TEST_F(ClientsTest, RefusalPrintsTheReasonAndFreesTheSlot) {
    std::string why;
    EXPECT_EQ(S().AddClient("reject_me", {}, false, {}, &why), -1);
    EXPECT_EQ(why, "probe says no");
    EXPECT_TRUE(Saw("Client \"reject_me\" refused: probe says no"));
    EXPECT_TRUE(S().Edict(1)->free);
    EXPECT_EQ(S().Edict(1)->private_data, nullptr);
    EXPECT_EQ(S().AddClient("Alice"), 1) << "the slot is free again";
}

TEST_F(ClientsTest, BadNamesAndUserInfoAreRefusedOrCut) {
    struct Case {
        std::string name;
        host::InfoKeys keys;
        bool admitted;
    };
    // The first six differ in what is wrong: an empty name, a backslash, a quote, a control
    // character, a backslash in another key's value, and a 300-character value. A semicolon alone
    // is allowed.
    const Case cases[] = {
        {"", {}, false},
        {"back\\slash", {}, false},
        {"quo\"te", {}, false},
        {"tab\there", {}, false},
        {"fine", {{"model", "a\\b"}}, false},
        {"fine", {{"team", std::string(300, 'x')}}, false},
        {"semi;colon", {}, true},
    };
    for (const Case& c : cases) {
        const int slot = S().AddClient(c.name, c.keys);
        EXPECT_EQ(slot > 0, c.admitted) << c.name;
        // Dropping an admitted client at once leaves slot 1 free for the checks that follow.
        if (slot > 0) S().DropClient(slot);
    }
    EXPECT_EQ(ClientLog().find("connect:1:fine"), std::string::npos) << "refused before the module hears of it";

    // Length alone is no ground for refusal in a name: 40 letters are admitted and cut to 31.
    const int slot = S().AddClient(std::string(40, 'n'));
    ASSERT_GT(slot, 0);
    EXPECT_EQ(std::string(Str(S().ClientEdict(slot)->vars.netname)), std::string(31, 'n'));
}

// A dropped client must leave nothing behind in its edict, and a new one in the same slot must not
// be taken for the old. The serial number goes up by one and the user id from 1 to 2, though the
// slot stays the same.
TEST_F(ClientsTest, DisconnectFreesTheSlotAndAReconnectGetsAFreshPlayer) {
    const int slot = Join("Alice");
    edict_s* e = S().ClientEdict(slot);
    const int serial = e->serial_number;
    ClearClientLog();
    ASSERT_TRUE(S().DropClient(slot, "test"));
    EXPECT_EQ(ClientLog(), "disconnect:1;");
    EXPECT_TRUE(e->free);
    EXPECT_EQ(e->private_data, nullptr);
    EXPECT_EQ(e->serial_number, serial + 1);
    EXPECT_EQ(e->vars.netname, 0);
    EXPECT_EQ(S().ClientEdict(slot), nullptr);
    EXPECT_EQ(S().Engine().GetPlayerUserId(e), -1);
    // Frames with the slot empty show that the host copes with a client that has gone, before the
    // second drop is tried.
    RunFrames(3);  // nothing runs for an empty slot
    EXPECT_FALSE(S().DropClient(slot)) << "already gone";

    EXPECT_EQ(Join("Alice"), slot);
    EXPECT_EQ(S().UserId(slot), 2) << "a new connection, a new user id";
    EXPECT_NE(S().ClientEdict(slot)->private_data, nullptr);
}

// A connection outlives the level, but the player object does not: the edict stays in use and
// keeps its name, its private data is freed and its serial number rises. The client then has to be
// put in again without a second "connect".
TEST_F(ClientsTest, LevelChangePutsConnectedClientsInAgain) {
    const int slot = Join("Alice");
    edict_s* e = S().ClientEdict(slot);
    const int serial = e->serial_number;
    ClearClientLog();
    ASSERT_TRUE(S().ChangeLevelText("next", Room().Text()));
    EXPECT_FALSE(e->free);
    EXPECT_EQ(e->private_data, nullptr) << "freed with the old level";
    EXPECT_GT(e->serial_number, serial);
    EXPECT_STREQ(Str(e->vars.netname), "Alice");
    EXPECT_FALSE(S().InServer(slot));
    EXPECT_GE(Count(Baseline), 1) << "the client's baseline";
    // One call for the room started in SetUp and one for the new level.
    EXPECT_EQ(Count(Instanced), 2) << "once per level";
    // The new level's clock starts at 1.0 again, so the second "putin" also reads 1.01.
    RunFrames(2);
    EXPECT_TRUE(S().InServer(slot));
    EXPECT_EQ(ClientLog(), "putin:1:1.01;") << "no second connect";
    EXPECT_EQ(S().UserId(slot), 1);
}

// The user info and the entity's netname are two copies of the name, and writing the first
// directly leaves the second alone. The level change brings them together, after which the lookup,
// the status line and the scoreboard must all agree on the new name.
TEST_F(ClientsTest, APlayerPutInAgainTakesHisNameFromHisUserInfo) {
    const int slot = Join("Alice");
    edict_s* e = S().ClientEdict(slot);
    // The module rewrites the name in the user info, as a name cleaner does,
    // without the engine being told.
    S().Engine().SetClientKeyValue(slot, S().Engine().GetInfoBuffer(e), "name", "Alicia");
    EXPECT_STREQ(Str(e->vars.netname), "Alice") << "nothing changes before the level does";
    ASSERT_TRUE(S().ChangeLevelText("next", Room().Text()));
    EXPECT_STREQ(Str(e->vars.netname), "Alicia");
    RunFrames(2);
    ASSERT_TRUE(S().InServer(slot));
    EXPECT_STREQ(Str(e->vars.netname), "Alicia");
    EXPECT_EQ(S().FindClient("Alicia"), slot);
    EXPECT_EQ(S().FindClient("Alice"), -1);
    S().Command("status");
    EXPECT_TRUE(Saw("#1     1 \"Alicia\" ID_1"));
    ASSERT_EQ(S().Scoreboard().size(), 1u);
    // Finding the text at position 0 means that the row starts with the name.
    EXPECT_EQ(S().Scoreboard()[0].rfind("Alicia", 0), 0u) << S().Scoreboard()[0];
}

// A client's input must reach the player's variables through the module's frame hooks, with
// PreThink and PostThink in step and each command start matched by its end.
TEST_F(ClientsTest, PlayerFrameCallsEachHookOncePerFrameAndCarriesTheCommand) {
    const int slot = Join("Alice");
    const int before = Count(PreThink);
    ASSERT_TRUE(S().SetInput(slot, 100, 0, 0, IN_ATTACK, Vector(10, 90, 0), 101));
    RunFrames(3);
    // Joining has already run some frames, so only the increase since then can be compared with
    // the three frames.
    EXPECT_EQ(Count(PreThink) - before, 3);
    EXPECT_EQ(Count(PostThink), Count(PreThink));
    EXPECT_EQ(Count(CmdStart), Count(CmdEnd));
    edict_s* e = S().ClientEdict(slot);
    EXPECT_EQ(e->vars.button, IN_ATTACK);
    EXPECT_EQ(e->vars.v_angle, Vector(10, 90, 0));
    EXPECT_EQ(e->vars.impulse, 101) << "sent once";
    const auto* seed = static_cast<const unsigned*>(S().ModuleSymbol("probe_last_seed"));
    ASSERT_NE(seed, nullptr);
    // The seed handed to the module must be the one the host recorded for this slot.
    EXPECT_EQ(*seed, S().Internals().clients.LastSeed(slot));

    // fixangle: the next commands carry the angles the game set.
    e->vars.angles = Vector(0, 45, 0);
    // The stored input still looks along (10, 90, 0), so seeing (0, 45, 0) afterwards proves that
    // the game's angles won. The flag is cleared once it has been used.
    e->vars.fixangle = 1;
    RunFrames(1);
    EXPECT_EQ(e->vars.fixangle, 0.f);
    EXPECT_EQ(e->vars.v_angle, Vector(0, 45, 0));
}

TEST_F(ClientsTest, ClientCommandsReachTheModuleWithTheirTokens) {
    const int slot = Join("Alice");
    ClearClientLog();
    // The quotes keep the two words together: the module counts 2 arguments, "say" and "hello
    // there".
    S().Command("cmd Alice say \"hello there\"");
    EXPECT_EQ(ClientLog(), "command:1:2:say:hello there;");
    ClearClientLog();
    // A client can be named by number too. The log shows "kill" under an entry of its own and not
    // as a "command".
    S().Command("cmd #1 kill");
    EXPECT_EQ(ClientLog(), "kill:1;");
    ClearClientLog();
    S().Command("cmd Nobody say hi");
    S().Command("cmd #99 say hi");
    EXPECT_EQ(ClientLog(), "");
    EXPECT_TRUE(Saw("no such client: Nobody"));
    // Slot 7 is valid but empty, while -3 and 1000 lie outside the slots; all are refused by the
    // return value.
    EXPECT_FALSE(S().ClientCommand(7, "say hi")) << "an empty slot";
    EXPECT_FALSE(S().ClientCommand(-3, "say hi"));
    EXPECT_FALSE(S().ClientCommand(1000, "say hi"));
    (void)slot;
}

// Two separate limits are tried, the number of tokens and the length of the text. In both cases
// the command is shortened and still delivered, not refused.
TEST_F(ClientsTest, AHugeCommandIsCutToWhatTheModuleCanTake) {
    const int slot = Join("Alice");
    std::string many = "say";
    for (int i = 0; i < 1000; ++i) many += " w";
    ClearClientLog();
    ASSERT_TRUE(S().ClientCommand(slot, many));
    // The line has 1001 tokens, "say" and a thousand "w", of which 80 arrive.
    EXPECT_EQ(ClientLog(), "command:1:80:say:w;") << "argv capped at 80 tokens";
    EXPECT_EQ(S().Con().Argc(), 80);

    ClearClientLog();
    ASSERT_TRUE(S().ClientCommand(slot, "say " + std::string(100 * 1024, 'x')));
    // "say " takes 4 of the 1024 bytes, which leaves 1020 for the argument.
    EXPECT_EQ(std::string(S().Con().Argv(1)).size(), 1020u) << "the text cut to 1024 bytes";
    EXPECT_TRUE(Has("command:1:2:say:"));
    RunFrames(2);
    EXPECT_TRUE(S().InServer(slot));
}

// The log entry holds the entity's name and then the new one from the user info; "Alice:Bob"
// therefore proves that the module ran while the netname was still the old one.
TEST_F(ClientsTest, SetinfoCallsTheModuleBeforeTheNetNameChanges) {
    const int slot = Join("Alice");
    ClearClientLog();
    S().Command("setinfo Alice name Bob");
    EXPECT_EQ(ClientLog(), "userinfo:1:Alice:Bob;");
    EXPECT_STREQ(Str(S().ClientEdict(slot)->vars.netname), "Bob");
    EXPECT_EQ(S().FindClient("Bob"), slot);
    std::string error;
    // A quote in a value and an empty name are both refused, and the netname stays "Bob".
    EXPECT_FALSE(S().SetInfo(slot, "model", "x\"y", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(S().SetInfo(slot, "name", "", &error));
    EXPECT_STREQ(Str(S().ClientEdict(slot)->vars.netname), "Bob");
}

// The host plays the client's part: a "drop" the module sends to the client is queued and returns
// as the client's own command. It must come one frame later and not inside the call that sent it,
// and it must come once.
TEST_F(ClientsTest, DropSentToAClientComesBackAsItsCommandNextFrame) {
    const int slot = Join("Alice");
    ClearClientLog();
    S().ClientCommand(slot, "send_drop");
    ASSERT_EQ(S().ClientCommandsSent(slot).back(), "drop\n");
    EXPECT_EQ(ClientLog(), "command:1:1:send_drop;");
    RunFrames(1);
    EXPECT_EQ(ClientLog(), "command:1:1:send_drop;command:1:1:drop;");
    RunFrames(2);
    EXPECT_EQ(ClientLog(), "command:1:1:send_drop;command:1:1:drop;") << "once";
}

// The ban follows the auth id, not the slot or name, so Bob is dropped and stays out until the id
// is removed, while Alice plays on.
TEST_F(ClientsTest, BanKickDropsThatAuthIdAndKeepsItOut) {
    const int alice = Join("Alice");
    const int bob = Join("Bob");
    S().ClientCommand(bob, "ban_me");  // the module asks for "banid 0 ID_2 kick"
    // The module's request is a server command, which takes effect when the next frame runs.
    RunFrames(1);
    EXPECT_TRUE(S().InServer(alice));
    EXPECT_EQ(S().ClientEdict(bob), nullptr);
    EXPECT_TRUE(Saw("Dropped \"Bob\" from server (Banned)"));
    S().Command("banid 0 ID_2 kick");  // repeats are harmless
    // The same id banned twice still takes one entry.
    EXPECT_EQ(S().Internals().clients.Bans().size(), 1u);
    EXPECT_EQ(S().AddClient("Bob", {}, false, "ID_2"), -1) << "banned";

    S().Command("listid");
    EXPECT_TRUE(Saw("1 ID_2 : permanent"));
    S().Command("removeid ID_2");
    EXPECT_GT(S().AddClient("Bob", {}, false, "ID_2"), 0);

    S().Command("kick #1");
    EXPECT_EQ(S().ClientEdict(alice), nullptr);
    // A quoted id with a semicolon, a negative time and a time that isn't a number must each add
    // no ban, and the "quit" inside the quotes must not run. ID_2 was removed above, so the list
    // ends empty.
    S().Command("banid 5 \"x;quit\"");
    S().Command("banid -1 ID_9");
    S().Command("banid many ID_9");
    EXPECT_FALSE(S().QuitRequested());
    EXPECT_EQ(S().Internals().clients.Bans().size(), 0u);
}

TEST_F(ClientsTest, TimedBansRunOut) {
    // The time is in minutes: 0.01 of one is 0.6 s. With 0.01 s frames the first 50 end at 0.5 s,
    // inside the ban, and 20 more reach 0.7 s, past it.
    S().Command("banid 0.01 ID_7");
    EXPECT_TRUE(S().Internals().clients.Banned("ID_7"));
    RunFrames(50);  // 0.5 s of the 0.6
    EXPECT_TRUE(S().Internals().clients.Banned("ID_7"));
    RunFrames(20);
    EXPECT_FALSE(S().Internals().clients.Banned("ID_7"));
}

// Each client gets a picture of its own, built anew in each frame, and the module is asked about
// every used edict for each of them. The lamp and the players go through different encoders.
TEST_F(ClientsTest, NetworkBuildAsksForEveryEntityPerClientAndRunsTheEncoders) {
    edict_s* lamp = Spawn("probe", {{"model", "*0"}, {"origin", "10 20 30"}});
    ASSERT_NE(lamp, nullptr);
    const int alice = Join("Alice");
    const int bob = Join("Bob");
    RunFrames(1);
    for (int slot : {alice, bob}) {
        const host::NetworkPicture* p = S().Picture(slot);
        ASSERT_NE(p, nullptr);
        // The picture carries the number of the frame it was built in, and the counter has moved
        // on by one since.
        EXPECT_EQ(p->frame, S().Frame() - 1);
        EXPECT_TRUE(p->visibleSet);
        // The world, both players and the lamp.
        EXPECT_EQ(p->fullPackCalls, S().Internals().edicts.UsedCount());
        ASSERT_EQ(p->entities.size(), 4u);
        const host::PackedEntity* sent = nullptr;
        for (const auto& packed : p->entities)
            if (packed.number == Number(lamp)) sent = &packed;
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->state.origin, Vector(10, 20, 30));
        EXPECT_EQ(sent->encoder, "Entity_Encode");
        ASSERT_EQ(sent->unsetFields.size(), 1u) << "\"no_such_field\" (-1) is ignored";
        EXPECT_EQ(p->clientData.origin, S().ClientEdict(slot)->vars.origin);
        EXPECT_EQ(p->weapons[2].clip, 7);
    }
    for (const auto& packed : S().Picture(alice)->entities) {
        // A client's entity number equals its slot, so the two can be compared directly.
        if (packed.number == bob) {
            EXPECT_EQ(packed.encoder, "Player_Encode");
        }
    }

    // Marked out of the sets: not sent to anyone.
    S().SetVisible(Number(lamp), false);
    // A change of visibility shows only in the next picture, hence a frame after each switch.
    RunFrames(1);
    EXPECT_EQ(S().Picture(alice)->entities.size(), 3u);
    S().SetVisible(Number(lamp), true);
    RunFrames(1);
    EXPECT_EQ(S().Picture(alice)->entities.size(), 4u);
}

// One switch per client decides whether it predicts its own weapons. Off, the flags and
// next_attack stay 0; on, the skip answer and the host flags turn to 1, the weapon records are
// sent and next_attack carries the module's 1.5.
TEST_F(ClientsTest, PredictsSwitchDrivesSkipFlagsAndWeapons) {
    const int slot = Join("Alice");
    edict_s* e = S().ClientEdict(slot);
    EXPECT_EQ(S().Engine().CanSkipPlayer(e), 0);
    EXPECT_EQ(S().Picture(slot)->hostFlags, 0);
    EXPECT_EQ(S().Picture(slot)->clientData.next_attack, 0.f);
    S().SetPredicts(slot, true);
    RunFrames(1);
    EXPECT_EQ(S().Engine().CanSkipPlayer(e), 1);
    EXPECT_EQ(S().Picture(slot)->hostFlags, 1);
    EXPECT_TRUE(S().Picture(slot)->sendWeapons);
    EXPECT_EQ(S().Picture(slot)->clientData.next_attack, 1.5f);
}

// Sets one value of each kind and checks that it stays with the client it was set for, then that
// it goes away with the entity or client it refers to.
TEST_F(ClientsTest, ViewCrosshairAndListeningAreKeptPerClient) {
    const int alice = Join("Alice");
    const int bob = Join("Bob");
    edict_s* camera = Spawn("probe", {{"model", "*0"}});
    ASSERT_NE(camera, nullptr);
    enginefuncs_s& eng = S().Engine();
    eng.SetView(S().ClientEdict(alice), camera);
    eng.SetCrosshairAngle(S().ClientEdict(bob), 5.f, -2.f);
    EXPECT_EQ(eng.SetClientListening(alice, bob, 0), 1);
    host::Clients& c = S().Internals().clients;
    EXPECT_EQ(c.ViewEntity(alice), Number(camera));
    EXPECT_EQ(c.ViewEntity(bob), 0);
    float pitch = 0.f, yaw = 0.f;
    EXPECT_TRUE(c.Crosshair(bob, pitch, yaw));
    EXPECT_EQ(pitch, 5.f);
    EXPECT_EQ(yaw, -2.f);
    // Listening has a direction and three states: 0 is the "off" just set for Alice hearing Bob,
    // and -1 means that nothing was set for the other way round.
    EXPECT_EQ(c.Listening(alice, bob), 0);
    EXPECT_EQ(c.Listening(bob, alice), -1);
    RunFrames(1);
    EXPECT_EQ(S().Picture(alice)->viewEntity, Number(camera));
    // A view entity that goes away is no longer used.
    S().FreeEdict(camera);
    RunFrames(1);
    EXPECT_EQ(S().Picture(alice)->viewEntity, 0);
    // Bob leaves: nobody keeps a state about him.
    S().DropClient(bob);
    // Alice's setting about Bob falls back from 0 to -1, so a newcomer in his slot would not
    // inherit it.
    EXPECT_EQ(c.Listening(alice, bob), -1);
    EXPECT_FALSE(c.Crosshair(bob, pitch, yaw));
}

// Wrong lines come first and must change nothing; then valid ones show that the same commands do
// work.
TEST_F(ClientsTest, ConsoleCommandsAnswerBadInputClearly) {
    Join("Alice");
    // Among these are a missing value, an unknown field, a msec of 0, buttons that aren't a
    // number, too few coordinates, "nan" as a coordinate and a client number 0.
    const char* lines[] = {"input Alice forward", "input Alice speed 3", "input Alice msec 0", "input Alice buttons x",
                           "setpos Alice 1 2", "setpos Alice 1 2 nan", "setinfo Alice name", "client_drop Nobody",
                           "kick", "client_add", "input #0 forward 1"};
    for (const char* line : lines) S().Command(line);
    EXPECT_TRUE(Saw("usage: input CLIENT"));
    EXPECT_TRUE(Saw("usage: setpos CLIENT X Y Z [PITCH YAW]"));
    EXPECT_TRUE(Saw("setpos: bad number"));
    EXPECT_TRUE(Saw("no such client: Nobody"));
    // The pointer is fetched once and read again after the next command, so it has to refer to the
    // live record.
    const host::ClientInput* in = S().Internals().clients.Input(1);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->forward, 0.f) << "a refused input changes nothing";
    S().Command("input Alice forward 250 side -20 buttons 0x21 yaw 90 msec 20");
    EXPECT_EQ(in->forward, 250.f);
    EXPECT_EQ(in->side, -20.f);
    EXPECT_EQ(in->buttons, 0x21);
    EXPECT_EQ(in->viewAngles.y, 90.f);
    EXPECT_EQ(in->msec, 20);
    S().Command("setpos Alice 10 20 30 5 180");
    EXPECT_EQ(S().ClientEdict(1)->vars.origin, Vector(10, 20, 30));
    // The two optional numbers are pitch and yaw; roll stays 0.
    EXPECT_EQ(S().ClientEdict(1)->vars.v_angle, Vector(5, 180, 0));
}

TEST_F(ClientsTest, StatusSayAndScoreboardListTheClients) {
    const int alice = Join("Alice");
    Join("Bob");
    // Written straight into the entity, so the status line and the scoreboard both have to read
    // their scores from there.
    S().ClientEdict(alice)->vars.frags = 3;
    S().Command("status");
    EXPECT_TRUE(Saw("#1     1 \"Alice\" ID_1 frags 3 deaths 0"));
    EXPECT_TRUE(Saw("#2     2 \"Bob\" ID_2 frags 0 deaths 0"));
    S().Command("say the server speaks");
    ASSERT_FALSE(S().ClientPrints(alice).empty());
    // The host adds the "Console: " prefix and the newline.
    EXPECT_EQ(S().ClientPrints(alice).back(), "Console: the server speaks\n");
    const auto board = S().Scoreboard();
    ASSERT_EQ(board.size(), 2u);
    EXPECT_NE(board[0].find("Alice"), std::string::npos);
    EXPECT_NE(board[0].find("#1"), std::string::npos);
    EXPECT_NE(board[0].find("frags    3 deaths    0"), std::string::npos) << board[0];
}

// A broadcast sent while Alice is only connected must be lost for her, not kept for later: after
// she is put in, her list holds just the second message, with the value 2.
TEST_F(ClientsTest, MessagesReachAClientOnlyOnceItIsPutIn) {
    const int slot = S().AddClient("Alice");
    enginefuncs_s& eng = S().Engine();
    const int id = eng.RegisterUserMessage("Probe", 1);
    eng.MessageBegin(MSG_ALL, id, nullptr, nullptr);
    eng.MessageWriteByte(1);
    eng.MessageEnd();
    EXPECT_TRUE(S().ClientMessages(slot).empty());
    RunFrames(2);
    eng.MessageBegin(MSG_ONE, id, nullptr, S().ClientEdict(slot));
    eng.MessageWriteByte(2);
    eng.MessageEnd();
    ASSERT_EQ(S().ClientMessages(slot).size(), 1u);
    EXPECT_EQ(S().ClientMessages(slot)[0]->writes[0].ivalue, 2);
}

TEST_F(ClientsTest, HostCommandScoreboardAndBots) {
    // The command line: a bot joins after the map starts; the board at exit.
    const HostRun run = RunHostCommand("-module '" + ProbeModulePath() + "' -bots 2 -frames 20 +map sorrel_room");
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;
    // The name column is 31 wide, the longest name a client can have: 4 letters of "bot1" and 27
    // spaces.
    const std::string line = "bot1" + std::string(27, ' ') + " #1    frags    0 deaths    0";
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_NE(output.find("bot2"), std::string::npos) << output;
}

}  // namespace
}  // namespace host_test
