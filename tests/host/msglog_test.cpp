// Messages by destination and their decoded fields: who receives what, the
// field names of the HUD text effect and the utility user messages, and the
// msglog line built from them.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "host/runtime.h"
#include "host/server.h"

namespace {

// Runs a whole server and writes through its engine functions, so messages take the same path as
// those of the game module, including the server's own choice of receivers.
class MessageFields : public ::testing::Test {
protected:
    void SetUp() override {
        // Slots 1 and 3 count as connected and slot 2 stays empty, which gives the destination
        // test a client that cannot be reached.
        for (int slot : {1, 3}) server.Internals().clients.MarkStandIn(slot);
    }
    enginefuncs_s& E() { return server.Engine(); }
    // Needs at least one finished message, since back() on an empty list is undefined.
    const host::RecordedMessage& Last() { return server.Msgs().All().back(); }
    std::string LastLine() { return host::Messages::Describe(Last()); }

    // The HUD text effect as the module writes it.
    void HudText(int effect, edict_s* to) {
        E().MessageBegin(MSG_ONE, SVC_TEMPENTITY, nullptr, to);
        // The effect number, then the channel. Fields are named by position, so the order of all
        // writes here matters.
        for (int v : {29, 1}) E().MessageWriteByte(v);
        E().MessageWriteShort(-8192);
        E().MessageWriteShort(4096);
        E().MessageWriteByte(effect);
        // Two colours of four bytes each, red, green, blue and alpha.
        for (int v : {255, 0, 0, 255, 0, 255, 0, 128}) E().MessageWriteByte(v);
        for (int v : {128, 256, 512}) E().MessageWriteShort(v);
        // Only effect 2 has this extra short, and it comes before the text. The decoder must look
        // at the effect value to tell whether fxtime is there.
        if (effect == 2) E().MessageWriteShort(64);
        E().MessageWriteString("Hi");
        E().MessageEnd();
    }

    host::Server server;
};

TEST_F(MessageFields, DestinationsReachTheConnectedClients) {
    // Only a message to one empty slot is dropped. MSG_SPEC and MSG_INIT reach nobody here either,
    // yet are not marked so.
    struct Case {
        int dest;
        int target;
        std::vector<int> receivers;
        bool dropped;
    } const cases[] = {
        {MSG_ALL, -1, {1, 3}, false},       {MSG_BROADCAST, -1, {1, 3}, false}, {MSG_PVS, -1, {1, 3}, false},
        {MSG_PAS_R, -1, {1, 3}, false},     {MSG_ONE, 3, {3}, false},           {MSG_ONE_UNRELIABLE, 1, {1}, false},
        {MSG_ONE, 2, {}, true},             {MSG_SPEC, -1, {}, false},          {MSG_INIT, -1, {}, false},
    };
    const float origin[3] = {0, 0, 0};
    for (const Case& c : cases) {
        // The origin is passed for every destination, so none fails for lack of one.
        E().MessageBegin(c.dest, SVC_INTERMISSION, origin, c.target >= 0 ? server.Edict(c.target) : nullptr);
        E().MessageEnd();
        EXPECT_EQ(Last().receivers, c.receivers) << "dest " << c.dest;
        EXPECT_EQ(Last().dropped, c.dropped) << "dest " << c.dest;
    }
    // A dropped message is not an engine error.
    EXPECT_TRUE(server.Logs().EngineErrors().empty());
}

TEST_F(MessageFields, HudTextEffectByItsFields) {
    HudText(0, server.Edict(1));
    EXPECT_EQ(LastLine(),
              "MSG 1 TE 29 to 1 channel=1 x=-8192 y=4096 effect=0 r1=255 g1=0 b1=0 a1=255 r2=0 g2=255 b2=0 a2=128 "
              "fadein=128 fadeout=256 holdtime=512 text=\"Hi\"");
    // A field the message does not have is answered with null, so callers must check before
    // reading it.
    EXPECT_EQ(host::Messages::Field(Last(), "fxtime"), nullptr);

    HudText(2, server.Edict(3));
    ASSERT_NE(host::Messages::Field(Last(), "fxtime"), nullptr);
    EXPECT_EQ(host::Messages::Field(Last(), "fxtime")->ivalue, 64);
    EXPECT_EQ(host::Messages::Field(Last(), "text")->text, "Hi");
    // The effect number can be asked for as "type", although the line shows it bare after "TE".
    EXPECT_EQ(host::Messages::Field(Last(), "type")->ivalue, 29);
}

TEST_F(MessageFields, UtilityUserMessagesByName) {
    // The layout is found by the registered name, not the id. The fixed sizes fit the writes
    // below: three shorts are 6 bytes, and three shorts with four bytes are 10.
    const int textMsg = E().RegisterUserMessage("TextMsg", -1);
    const int shake = E().RegisterUserMessage("ScreenShake", 6);
    const int fade = E().RegisterUserMessage("ScreenFade", 10);

    E().MessageBegin(MSG_ALL, textMsg, nullptr, nullptr);
    E().MessageWriteByte(3);
    E().MessageWriteString("#Msg");
    E().MessageWriteString("two");
    E().MessageEnd();
    // Parameters that were not written leave no trace in the line.
    EXPECT_EQ(LastLine(), "MSG 2 TextMsg kind=3 message=\"#Msg\" p1=\"two\"");

    E().MessageBegin(MSG_ONE, shake, nullptr, server.Edict(1));
    for (int v : {65535, 4096, 1280}) E().MessageWriteShort(v);
    E().MessageEnd();
    EXPECT_EQ(LastLine(), "MSG 1 ScreenShake to 1 amplitude=65535 duration=4096 frequency=1280");

    E().MessageBegin(MSG_ONE, fade, nullptr, server.Edict(3));
    for (int v : {65535, 4096, 1}) E().MessageWriteShort(v);
    for (int v : {255, 5, 10, 200}) E().MessageWriteByte(v);
    E().MessageEnd();
    EXPECT_EQ(LastLine(),
              "MSG 1 ScreenFade to 3 fade_time=65535 hold_time=4096 flags=1 red=255 green=5 blue=10 alpha=200");

    // Writes beyond a layout keep their positions.
    E().MessageBegin(MSG_ALL, shake, nullptr, nullptr);
    // With the byte after them these make 7 bytes against the registered 6. The message is
    // recorded and described all the same.
    for (int v : {1, 2, 3}) E().MessageWriteShort(v);
    E().MessageWriteByte(9);
    E().MessageEnd();
    EXPECT_EQ(LastLine(), "MSG 2 ScreenShake amplitude=1 duration=2 frequency=3 9");
}

TEST_F(MessageFields, MsglogPrintsTheDecodedLine) {
    // Must come before the message, as the line is printed when a message ends.
    server.Command("msglog on");
    HudText(2, server.Edict(1));
    const auto& out = server.Logs().ConsoleOutput();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), LastLine() + "\n");
    // The comparison above has Describe on both sides, so this one pins the decoded names
    // themselves.
    EXPECT_NE(out.back().find(" fxtime=64 text=\"Hi\""), std::string::npos);
}

}  // namespace
