// The client and frame hooks through the host, as the engine drives them:
// the user messages of a level, connection and leaving, the suicide
// command, the fixed answers of the entry table, the player's precache,
// bad records and the network picture of a client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "common/network.h"
#include "support/fixture.h"
#include "support/hull_cases.h"

namespace {

using host_test::HostTest;
using host_test::HullBoundsCase;
using host_test::kHullBoundsCases;

// Each test begins in a running room, so the records already hold whatever the level start and any
// joins produced. Tests that count messages therefore call Msgs().Clear() right before the act
// they measure. State is changed in three ways: by scripted client commands, by calling entry
// table functions directly, and by writing entity variables through E().
class ClientHooks : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // A fatal failure here keeps the test body from running, so tests may assume that the room
        // is up.
        ASSERT_TRUE(StartRoom());
    }
    // Connects a scripted client and runs the frames that put it in.
    int Join(const std::string& name) {
        std::string refusal;
        const int slot = S().AddClient(name, {}, false, {}, &refusal);
        // Not an ASSERT, because gtest's fatal assertions need a function that returns void. After
        // a refusal the helper still runs on and returns the bad slot, so the first failure
        // reported is the one to read.
        EXPECT_GT(slot, 0) << refusal;
        RunFrames(2);
        EXPECT_TRUE(S().InServer(slot));
        return slot;
    }
    edict_s* E(int slot) { return S().ClientEdict(slot); }
};

// Ids must rise strictly down the table but need not be consecutive: a message registered between
// two rows passes, while two swapped rows fail on the second of them.
TEST_F(ClientHooks, LevelRegistersTheUserMessagesInOrderWithTheirSizes) {
    struct Expected {
        const char* name;
        int size;
    };
    // A size of -1 means variable length, where the engine sends a length along with the message;
    // the other sizes are the exact payload in bytes, and 0 is a message with no payload.
    const Expected table[] = {
        {"SelAmmo", 4},      {"CurWeapon", 3},   {"Geiger", 1},      {"Flashlight", 2},  {"FlashBat", 1},
        {"Health", 1},       {"Damage", 12},     {"Battery", 2},     {"Train", 1},       {"HudText", -1},
        {"SayText", -1},     {"TextMsg", -1},    {"WeaponList", -1}, {"ResetHUD", 1},    {"InitHUD", 0},
        {"GameTitle", 1},    {"DeathMsg", -1},   {"ScoreInfo", 9},   {"TeamInfo", -1},   {"TeamScore", -1},
        {"GameMode", 1},     {"MOTD", -1},       {"ServerName", -1}, {"AmmoPickup", 2},  {"WeapPickup", 1},
        {"ItemPickup", -1},  {"HideWeapon", 1},  {"SetFOV", 1},      {"ShowMenu", -1},   {"ScreenShake", 6},
        {"ScreenFade", 10},  {"AmmoX", 2},       {"TeamNames", -1},  {"StatusText", -1}, {"StatusValue", 3},
    };
    int previous = 0;
    for (const Expected& e : table) {
        const int id = S().Msgs().IdOf(e.name);
        // Zero is the answer for a name that isn't registered, so this stops before a size is
        // looked up for it.
        ASSERT_NE(id, 0) << e.name;
        EXPECT_EQ(S().Msgs().SizeOf(id), e.size) << e.name;
        EXPECT_GT(id, previous) << e.name << " registered out of order";
        previous = id;
    }
    EXPECT_EQ(S().Msgs().IdOf("Logo"), 0) << "registered on its first use only";
}

TEST_F(ClientHooks, NewPlayerGetsItsHudAndNoEngineError) {
    const int a = Join("Alice");
    std::vector<std::string> names;
    for (const host::RecordedMessage* m : S().ClientMessages(a)) names.push_back(m->name);
    EXPECT_NE(std::find(names.begin(), names.end(), "ResetHUD"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "InitHUD"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Health"), names.end());
    // Masked, so other effect bits may be set without failing the test.
    EXPECT_EQ(E(a)->vars.effects & EF_NOINTERP, EF_NOINTERP);
    // The streamed text is evaluated only when the check fails, so indexing the first error never
    // touches an empty list.
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0];
}

TEST_F(ClientHooks, LeavingTellsEveryoneWithTheLeaversNumber) {
    const int a = Join("Alice");
    const int b = Join("Bob");
    // Joining may have produced chat lines of its own; with those gone, the single SayText counted
    // below can only come from the leaving.
    S().Msgs().Clear();
    ASSERT_TRUE(S().DropClient(b));
    const std::vector<const host::RecordedMessage*> said = S().Msgs().Named("SayText");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0]->dest, MSG_ALL);
    // The payload is the leaver's slot as one byte, the text, then a terminating zero. For Bob
    // that is 1 + 24 + 1 = 26 bytes, and the comparison covers all of them.
    std::vector<std::uint8_t> expected{static_cast<std::uint8_t>(b)};
    const std::string text = "- Bob has left the game\n";
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(said[0]->bytes, expected);
    EXPECT_NE(std::find(said[0]->receivers.begin(), said[0]->receivers.end(), a), said[0]->receivers.end());
    RunFrames(3);  // the others' frames run on without the leaver
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(ClientHooks, APercentInTheFirstNameIsCleanedAndWrittenBack) {
    const int a = Join("50%off");
    // Each percent sign becomes one space, so the length stays the same. The name is held in two
    // places, the entity's netname and the client's info buffer, and both must show the cleaned
    // form.
    EXPECT_STREQ(Str(E(a)->vars.netname), "50 off");
    EXPECT_STREQ(S().Engine().InfoKeyValue(S().Engine().GetInfoBuffer(E(a)), "name"), "50 off");
    S().Msgs().Clear();
    S().DropClient(a);
    ASSERT_EQ(S().Msgs().Named("SayText").size(), 1u);
    // Write 0 is the slot byte, so the text is write 1.
    EXPECT_EQ(S().Msgs().Named("SayText")[0]->writes[1].text, "- 50 off has left the game\n");

    // Format directives in a name reach no client or log as directives.
    const int b = Join("%s%n%x");
    EXPECT_STREQ(Str(E(b)->vars.netname), " s n x");
    S().Msgs().Clear();
    S().DropClient(b);
    ASSERT_EQ(S().Msgs().Named("SayText").size(), 1u);
    // Two spaces follow the dash: one belongs to the message, the other is the cleaned first
    // character of the name.
    EXPECT_EQ(S().Msgs().Named("SayText")[0]->writes[1].text, "-  s n x has left the game\n");
}

// The second attempt comes 11 frames after the first and must fail; the third comes 112 frames
// after the first, 101 after the refused one, and must work. Changing the frame counts or the
// frame length can move an attempt across the one-second limit.
TEST_F(ClientHooks, KillTwiceWithinASecondDiesOnce) {
    const int a = Join("Alice");
    // A reference into the live entity, so the reads after RunFrames see the current values.
    entvars_s& v = E(a)->vars;
    ASSERT_GT(v.health, 0.0f);
    S().ClientCommand(a, "kill");
    RunFrames(1);
    EXPECT_EQ(v.health, 0.0f);

    v.health = 100;  // back on its feet, as a respawn would leave it
    // The flag has to be reset along with the health. A player still marked dead is refused for
    // that reason alone, and the check below would then pass without testing the time limit.
    v.deadflag = DEAD_NO;
    RunFrames(10);
    S().ClientCommand(a, "kill");
    RunFrames(1);
    EXPECT_EQ(v.health, 100.0f) << "within a second of the last";

    RunFrames(100);
    S().ClientCommand(a, "kill");
    RunFrames(1);
    EXPECT_EQ(v.health, 0.0f);
}

TEST_F(ClientHooks, TheDeadCannotKillThemselves) {
    const int a = Join("Alice");
    entvars_s& v = E(a)->vars;
    v.deadflag = DEAD_DEAD;
    // Health stays above zero so that only deadflag marks him as dead. No kill came before this
    // one, so the one-second limit isn't what stops it.
    v.health = 50;
    S().Entries().ClientKill(E(a));
    EXPECT_EQ(v.health, 50.0f);
}

TEST_F(ClientHooks, HullBoundsForTheThreePlayerHulls) {
    for (const HullBoundsCase& c : kHullBoundsCases) {
        // Filled with 7 so that bounds left unwritten can be told from bounds written as zero.
        float mins[3] = {7, 7, 7}, maxs[3] = {7, 7, 7};
        EXPECT_EQ(S().Entries().GetHullBounds(c.hull, mins, maxs), c.answer) << c.hull;
        EXPECT_EQ(Vector(mins[0], mins[1], mins[2]), c.mins) << c.hull;
        EXPECT_EQ(Vector(maxs[0], maxs[1], maxs[2]), c.maxs) << c.hull;
    }
}

TEST_F(ClientHooks, OnlyConsistencyOneDropsForAnInconsistentFile) {
    const int a = Join("Alice");
    // The order matters: "1" comes last so that enforcement is still on for the long name after
    // the loop.
    for (const char* value : {"0", "2", "1"}) {
        S().Command(std::string("mp_consistency ") + value);
        char message[128];
        // The fill leaves no terminator, so when nothing is written only the first byte may be
        // checked; the buffer can't be read as a string.
        std::memset(message, 'x', sizeof(message));
        const int drop = S().Entries().InconsistentFile(E(a), "models/player.mdl", message);
        if (std::string(value) == "1") {
            EXPECT_EQ(drop, 1);
            EXPECT_STREQ(message, "Server is enforcing file consistency for models/player.mdl\n");
        } else {
            EXPECT_EQ(drop, 0) << value;
            EXPECT_EQ(message[0], 'x') << "nothing written";
        }
    }
    char message[128];
    // The fixed text takes 41 characters, so with this name the full message would need well over
    // 300 bytes. It has to be cut to 127 characters and a terminator to fit the 128.
    const std::string longName(300, 'f');
    EXPECT_EQ(S().Entries().InconsistentFile(E(a), longName.c_str(), message), 1);
    EXPECT_EQ(std::strlen(message), 127u) << "the message stays within the engine's buffer";
}

TEST_F(ClientHooks, FixedAnswers) {
    char response[16] = "untouched";
    // Starts at a nonzero value so that the check for 0 proves the hook wrote it.
    int size = 99;
    EXPECT_EQ(S().Entries().ConnectionlessPacket(nullptr, "ping", response, &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_STREQ(response, "untouched") << "the response buffer is never written";
    EXPECT_EQ(S().Entries().AllowLagCompensation(), 1);
    ASSERT_NE(S().Entries().GetGameDescription(), nullptr);
}

TEST_F(ClientHooks, ThePlayersPrecacheInOrder) {
    std::vector<std::string> expected = {"player/sprayer.wav", "player/pl_fallpain2.wav", "player/pl_fallpain3.wav"};
    const std::pair<const char*, int> families[] = {
        {"player/pl_step", 4},  {"common/npc_step", 4}, {"player/pl_metal", 4}, {"player/pl_dirt", 4},
        {"player/pl_duct", 4},  {"player/pl_grate", 4}, {"player/pl_slosh", 4}, {"player/pl_tile", 5},
        {"player/pl_swim", 4},  {"player/pl_ladder", 4}, {"player/pl_wade", 4},
    };
    // Expands each family in full before the next, numbering from 1: {"player/pl_tile", 5} gives
    // player/pl_tile1.wav to player/pl_tile5.wav.
    for (const auto& [base, count] : families)
        for (int i = 1; i <= count; ++i) expected.push_back(std::string(base) + std::to_string(i) + ".wav");
    for (const char* s : {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav", "plats/train_use1.wav",
                          "buttons/spark5.wav", "buttons/spark6.wav", "debris/glass1.wav", "debris/glass2.wav",
                          "debris/glass3.wav", "items/flashlight1.wav", "items/flashlight1.wav",
                          "common/bodysplat.wav", "player/pl_pain2.wav", "player/pl_pain4.wav",
                          "player/pl_pain5.wav", "player/pl_pain6.wav", "player/pl_pain7.wav",
                          "models/player.mdl", "common/wpn_hudoff.wav", "common/wpn_hudon.wav",
                          "common/wpn_moveselect.wav", "common/wpn_select.wav", "common/wpn_denyselect.wav"})
        expected.push_back(s);
    // The geiger sounds are expected in descending order, 6 down to 1.
    for (int i = 6; i >= 1; --i) expected.push_back("player/geiger" + std::to_string(i) + ".wav");

    // The list runs as one block starting at its first sound. The host
    // records a resource once, so names already precached (before the block
    // or earlier in it) do not show again.
    const std::vector<host::Precache>& all = S().Precaches();
    auto first = std::find_if(all.begin(), all.end(),
                              [](const host::Precache& p) { return p.name == "player/sprayer.wav"; });
    ASSERT_NE(first, all.end());
    std::vector<std::string> seen;
    // Names recorded before the block count as seen, since the host won't record them a second
    // time inside it.
    for (auto it = all.begin(); it != first; ++it) seen.push_back(it->name);
    std::vector<std::string> fresh;
    // Reduces the full list to what the host can show. items/flashlight1.wav is listed twice: the
    // first goes into both lists, the second is found in seen and skipped. The 77 names listed
    // thus leave at most 76.
    for (const std::string& name : expected) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        fresh.push_back(name);
    }
    expected = fresh;
    std::vector<std::string> got;
    // Takes only as many records as are expected, so later precaches don't matter. A foreign name
    // inside the block shifts the rest and fails the comparison.
    for (auto it = first; it != all.end() && got.size() < expected.size(); ++it) got.push_back(it->name);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(first->kind, "sound");
}

// Edict 0 is the world, an entity that is no player, and nullptr is no entity at all. For most of
// these calls the test is that they return, leave the world's health alone and log no engine
// error.
TEST_F(ClientHooks, RecordsWithoutAPlayerAreHandledQuietly) {
    edict_s* world = S().Edict(0);
    entry_table_s& api = S().Entries();
    const float worldHealth = world->vars.health;
    api.ClientKill(world);
    api.ClientKill(nullptr);
    api.PlayerPreThink(world);
    api.PlayerPostThink(nullptr);
    api.SpectatorConnect(world);
    api.SpectatorThink(nullptr);
    api.CmdStart(nullptr, nullptr, 5);
    api.CmdEnd(world);
    EXPECT_EQ(world->vars.health, worldHealth);

    // Both arguments are null, yet the player message is expected: the player is checked before
    // the customization. The next two calls each get one check further, to the null customization
    // and then to its type.
    api.PlayerCustomization(nullptr, nullptr);
    EXPECT_TRUE(Saw("PlayerCustomization:  Couldn't get player!\n"));
    const int a = Join("Alice");
    api.PlayerCustomization(E(a), nullptr);
    EXPECT_TRUE(Saw("PlayerCustomization:  NULL customization!\n"));
    customization_s custom{};
    custom.resource_type = 9;
    api.PlayerCustomization(E(a), &custom);
    EXPECT_TRUE(Saw("PlayerCustomization:  Unknown customization type!\n"));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(ClientHooks, ActivationReportsADormantEntity) {
    edict_s* e = Spawn("info_landmark", {{"targetname", "sleeper"}});
    ASSERT_NE(e, nullptr);
    // Set after the spawn, so the entity exists normally and only the activation pass meets it as
    // dormant.
    e->vars.flags |= FL_DORMANT;
    // The level is already active; this runs the pass again by hand. The second argument is a
    // count, hence the highest index plus one, or the last edict would be left out. The report
    // names the class, not the targetname.
    S().Entries().ServerActivate(S().Edict(0), S().HighestEdict() + 1, S().Globals().max_clients);
    EXPECT_TRUE(Saw("Can't instance info_landmark\n"));
}

TEST_F(ClientHooks, FrameTakesTheTeamPlaySetting) {
    S().Command("mp_teamplay 1");
    // The setting reaches the globals when a frame runs, not when the command does. Switching it
    // on and off again shows that it is followed in both directions during a level.
    RunFrames(1);
    EXPECT_EQ(S().Globals().teamplay, 1.0f);
    S().Command("mp_teamplay 0");
    RunFrames(1);
    EXPECT_EQ(S().Globals().teamplay, 0.0f);
}

TEST_F(ClientHooks, OwnOriginIsLeftOutOfTheClientsOwnDelta) {
    const int a = Join("Alice");
    const int b = Join("Bob");
    RunFrames(2);
    // The picture is the one built for Alice, so her own entity and Bob's go through the same
    // rules with a different relation to the receiver.
    const host::NetworkPicture* picture = S().Picture(a);
    ASSERT_NE(picture, nullptr);
    const host::PackedEntity* self = nullptr;
    const host::PackedEntity* other = nullptr;
    for (const host::PackedEntity& p : picture->entities) {
        if (p.number == a) self = &p;
        if (p.number == b) other = &p;
    }
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(self->encoder, "Player_Encode");
    // Only the receiver's own entity loses its origin fields. Bob's must keep every field, or
    // Alice would not be sent his position.
    EXPECT_EQ(self->unsetFields.size(), 3u) << "origin[0..2]";
    EXPECT_TRUE(other->unsetFields.empty());
    EXPECT_EQ(other->state.index, b);
}

}  // namespace
