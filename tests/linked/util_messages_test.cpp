// Client messages and log lines exactly as they go out: the payload of every
// text and screen message, its destination and target, the cuts and clamps,
// and the server log's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/const.h"
#include "engine/cbase.h"
#include "linked_host.h"

namespace {

// Stands in for a player: a net client in a client slot.
class NetClient : public CBaseEntity {
public:
    // The senders that take one entity skip it unless this is true, so the placed clients must
    // answer yes to be sent anything.
    bool IsNetClient() override { return true; }
    bool IsPlayer() override { return true; }
};

class UtilMessages : public linked::LinkedHostTest {
protected:
    // User messages need their ids before they can be sent, so registration comes before any test
    // body. The clients sit in slots 1 and 2, which are the target numbers the tests expect for a
    // and b.
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
        RegisterUtilityMessages();
        a = PlaceClient<NetClient>(1);
        b = PlaceClient<NetClient>(2);
        ASSERT_TRUE(a && b);
    }
    // Makes an engine error during any test a failure. The [0] is evaluated only when the check
    // fails, and then the list has an element.
    void TearDown() override { EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors()[0]; }

    const std::vector<host::RecordedMessage>& All() { return S().Msgs().All(); }
    // Needs at least one recorded message. The reference points into the recorder's vector, so
    // another send may invalidate it; the tests take a new one after each.
    const host::RecordedMessage& Last() { return All().back(); }
    // A field that is absent fails the test but still returns a number, one outside every 16-bit
    // range, so the remaining checks can run.
    static int Int(const host::RecordedMessage& m, const char* field) {
        const host::MessageWrite* w = host::Messages::Field(m, field);
        EXPECT_NE(w, nullptr) << field;
        return w ? w->ivalue : -99999;
    }
    static std::string Text(const host::RecordedMessage& m, const char* field) {
        const host::MessageWrite* w = host::Messages::Field(m, field);
        EXPECT_NE(w, nullptr) << field;
        return w ? w->text : "";
    }
    // Builds an expected payload. A tail that is not empty is followed by a zero byte, as strings
    // are on the wire; an empty tail adds nothing, which allows payloads of numbers alone.
    static std::vector<std::uint8_t> Bytes(std::initializer_list<int> values, const std::string& tail = "") {
        std::vector<std::uint8_t> out;
        for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
        out.insert(out.end(), tail.begin(), tail.end());
        if (!tail.empty()) out.push_back(0);
        return out;
    }

    NetClient* a = nullptr;
    NetClient* b = nullptr;
};

// The times are binary fractions, so they convert to 1/256 second without rounding: 0.5 gives 128
// and 0.25 gives 64.
hudtextparms_s Params(float x, float y, int effect) {
    hudtextparms_s p{};
    p.x = x;
    p.y = y;
    p.effect = effect;
    p.color1 = {255, 160, 0, 200};
    p.color2 = {1, 2, 3, 4};
    p.fadein = 0.5f;
    p.fadeout = 1.0f;
    p.holdtime = 2.0f;
    p.fxtime = 0.25f;
    p.channel = 3;
    return p;
}

TEST_F(UtilMessages, HudTextEffectPayloadOnTheWire) {
    // Positions are scaled by 8192 and sent low byte first: -1 becomes -8192, bytes 00 E0, and 0.5
    // becomes 4096, bytes 00 10. The hold of 2 seconds is 512, bytes 0 and 2.
    UTIL_HudMessage(a, Params(-1.0f, 0.5f, 0), "Hi");
    const host::RecordedMessage& m = Last();
    EXPECT_EQ(m.dest, MSG_ONE);
    EXPECT_EQ(m.type, SVC_TEMPENTITY);
    EXPECT_EQ(m.target, 1);
    EXPECT_EQ(m.receivers, std::vector<int>{1});
    // 29, channel, x -8192, y 4096, effect, colours, fade in 128, fade out 256, hold 512, text; no fxtime.
    EXPECT_EQ(m.bytes, Bytes({29, 3, 0x00, 0xE0, 0x00, 0x10, 0, 255, 160, 0, 200, 1, 2, 3, 4, 128, 0, 0, 1, 0, 2},
                             "Hi"));
    // The effect time is written for effect 2, as the second message shows, and left out for
    // effect 0.
    EXPECT_EQ(host::Messages::Field(m, "fxtime"), nullptr);

    UTIL_HudMessage(b, Params(0.1f, -0.25f, 2), "fx");
    const host::RecordedMessage& fx = Last();
    EXPECT_EQ(fx.target, 2);
    // 0.1 x 8192 is 819.2, and the fraction is dropped.
    EXPECT_EQ(Int(fx, "x"), 819) << "truncated";
    EXPECT_EQ(Int(fx, "y"), -2048);
    EXPECT_EQ(Int(fx, "effect"), 2);
    EXPECT_EQ(Int(fx, "fxtime"), 64);
    EXPECT_EQ(Text(fx, "text"), "fx");
}

TEST_F(UtilMessages, HudTextClampsItsFixedPointFieldsAndCutsAt511) {
    hudtextparms_s p = Params(5.0f, -5.0f, 0);
    p.fadein = 300.0f;  // 76800 in 1/256 s
    p.fadeout = -1.0f;
    UTIL_HudMessage(a, p, std::string(600, 'w').c_str());
    const host::RecordedMessage& m = Last();
    // 5 x 8192 = 40960 does not fit a signed 16-bit field and is held at its end; unclamped it
    // would wrap to a negative position. The times are unsigned, so their range is 0 to 65535.
    EXPECT_EQ(Int(m, "x"), 32767);
    EXPECT_EQ(Int(m, "y"), -32768);
    EXPECT_EQ(Int(m, "fadein"), 65535);
    EXPECT_EQ(Int(m, "fadeout"), 0);
    EXPECT_EQ(Text(m, "text"), std::string(511, 'w'));
}

TEST_F(UtilMessages, NothingGoesToANullOrNonClientEntity) {
    // A real entity that is no net client, so the senders have to ask what it is and not merely
    // whether it is null.
    CBaseEntity* plain = GetClassPtr<CPointEntity>(nullptr);
    const std::size_t before = All().size();
    UTIL_HudMessage(nullptr, Params(0, 0, 0), "x");
    UTIL_HudMessage(plain, Params(0, 0, 0), "x");
    UTIL_ShowMessage("x", plain);
    UTIL_SayText("x", nullptr);
    UTIL_ScreenFade(plain, Vector(1, 2, 3), 1, 1, 255, 0);
    ClientPrint(nullptr, HUD_PRINTCENTER, "x");
    ClientPrint(plain->m_pevSelf, HUD_PRINTCENTER, "x");
    EXPECT_EQ(All().size(), before);
}

TEST_F(UtilMessages, HudMessageAllAndShowMessageAllReachEveryPlayerSlot) {
    UTIL_HudMessageAll(Params(0, 0, 0), "all");
    UTIL_ShowMessageAll("shown");
    // Each call sends one message per player, not one broadcast: two calls and two clients make
    // four.
    ASSERT_EQ(All().size(), 4u);
    EXPECT_EQ(All()[0].target, 1);
    EXPECT_EQ(All()[1].target, 2);
    EXPECT_EQ(All()[2].name, "HudText");
    EXPECT_EQ(All()[2].target, 1);
    EXPECT_EQ(All()[3].target, 2);
    EXPECT_EQ(All()[3].bytes, Bytes({}, "shown"));
}

TEST_F(UtilMessages, ClientPrintWritesOnlyTheParametersGiven) {
    // A null parameter is skipped without an empty string in its place, so "two" follows the
    // message text directly.
    ClientPrint(b->m_pevSelf, HUD_PRINTTALK, "#Game_joined", nullptr, "two");
    const host::RecordedMessage& m = Last();
    EXPECT_EQ(m.name, "TextMsg");
    EXPECT_EQ(m.dest, MSG_ONE);
    EXPECT_EQ(m.target, 2);
    std::vector<std::uint8_t> expected = Bytes({HUD_PRINTTALK}, "#Game_joined");
    const std::vector<std::uint8_t> two = Bytes({}, "two");
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(m.bytes, expected);

    UTIL_ClientPrintAll(HUD_PRINTNOTIFY, "%s has joined the game\n", "Ann", nullptr, nullptr, "4");
    const host::RecordedMessage& all = Last();
    EXPECT_EQ(all.dest, MSG_ALL);
    EXPECT_EQ(all.receivers, (std::vector<int>{1, 2}));
    // The destination, the text and two parameters. The nulls between "Ann" and "4" do not end the
    // list.
    ASSERT_EQ(all.writes.size(), 4u);
    EXPECT_EQ(all.writes[1].text, "%s has joined the game\n") << "sent as data, never formatted";
    EXPECT_EQ(all.writes[2].text, "Ann");
    EXPECT_EQ(all.writes[3].text, "4");
}

TEST_F(UtilMessages, SayTextNamesTheListenerOrTheSpeaker) {
    UTIL_SayText("to you", b);
    EXPECT_EQ(Last().name, "SayText");
    EXPECT_EQ(Last().target, 2);
    // The first byte is an entity index: the listener's own here, the speaker's in
    // UTIL_SayTextAll.
    EXPECT_EQ(Last().bytes, Bytes({2}, "to you"));

    UTIL_SayTextAll("hello", a);
    EXPECT_EQ(Last().dest, MSG_ALL);
    EXPECT_EQ(Last().bytes, Bytes({1}, "hello"));
    UTIL_SayTextAll("<SERVER> hi", nullptr);
    EXPECT_EQ(Last().bytes, Bytes({0}, "<SERVER> hi")) << "no speaker: entity 0";
}

TEST_F(UtilMessages, PlayerTextIsCutToTheUserMessageLimit) {
    const std::string longText(400, 'z');
    UTIL_SayTextAll(longText.c_str(), a);
    // The limit of 192 bytes covers the whole payload. SayText spends one byte on the index and
    // one on the closing zero, leaving 190 characters; HudText has no index and keeps 191.
    EXPECT_EQ(Last().bytes.size(), 192u);
    EXPECT_EQ(Text(Last(), "text"), std::string(190, 'z'));
    UTIL_ShowMessage(longText.c_str(), a);
    EXPECT_EQ(Last().bytes.size(), 192u);
    EXPECT_EQ(Text(Last(), "text"), std::string(191, 'z'));
}

TEST_F(UtilMessages, ShakeReachesGroundedPlayersWithinTheRadius) {
    NetClient* c = PlaceClient<NetClient>(3);
    // 299 is within the radius of 300, while b at exactly 300 is not, so the edge is excluded. The
    // third client is close enough but off the ground.
    a->m_pevSelf->origin = Vector(299, 0, 0);
    a->m_pevSelf->flags |= FL_ONGROUND;
    b->m_pevSelf->origin = Vector(0, 300, 0);
    b->m_pevSelf->flags |= FL_ONGROUND;
    c->m_pevSelf->origin = Vector(10, 0, 0);  // airborne

    // 20 x 4096 = 81920 is held at 65535, 1.5 x 4096 = 6144 is 0x1800, and 5 x 256 = 1280 is
    // 0x0500, each sent low byte first.
    UTIL_ScreenShake(Vector(0, 0, 0), 20.0f, 5.0f, 1.5f, 300.0f);
    ASSERT_EQ(All().size(), 1u);
    const host::RecordedMessage& m = Last();
    EXPECT_EQ(m.name, "ScreenShake");
    EXPECT_EQ(m.target, 1);
    // 20 x 4096 is clamped; 1.5 s x 4096; 5 x 256.
    EXPECT_EQ(m.bytes, Bytes({0xFF, 0xFF, 0x00, 0x18, 0x00, 0x05}));

    // Has no radius, so b is now reached too. The airborne client is still left out, which makes
    // two more messages and not three.
    UTIL_ScreenShakeAll(Vector(0, 0, 0), 2.0f, 5.0f, 1.0f);
    ASSERT_EQ(All().size(), 3u);
    EXPECT_EQ(All()[1].target, 1);
    EXPECT_EQ(All()[2].target, 2);
    EXPECT_EQ(Int(All()[2], "amplitude"), 8192);

    UTIL_ScreenShake(Vector(0, 0, 0), 0.0f, 5.0f, 1.0f, 0.0f);
    EXPECT_EQ(All().size(), 3u) << "amplitude 0 sends nothing";
}

TEST_F(UtilMessages, FadeClampsItsTimesAndKeepsTheLowColourBits) {
    ScreenFade fade;
    // 20 x 4096 = 81920 is held at 65535. Colours are not clamped but keep their low eight bits:
    // 261 - 256 = 5, and 10.9 loses its fraction.
    UTIL_ScreenFadeBuild(fade, Vector(255, 261, 10.9f), 20.0f, 1.0f, 200, FFADE_OUT | FFADE_STAYOUT);
    EXPECT_EQ(fade.fade_time, 65535);
    EXPECT_EQ(fade.hold_time, 4096);
    EXPECT_EQ(fade.red, 255);
    EXPECT_EQ(fade.green, 5);
    EXPECT_EQ(fade.blue, 10);

    UTIL_ScreenFade(b, Vector(255, 261, 10.9f), 20.0f, 1.0f, 200, FFADE_OUT | FFADE_STAYOUT);
    EXPECT_EQ(Last().name, "ScreenFade");
    EXPECT_EQ(Last().target, 2);
    // The two times, the flags and then the three colours and alpha; the three 16-bit fields go
    // low byte first.
    EXPECT_EQ(Last().bytes, Bytes({0xFF, 0xFF, 0x00, 0x10, 0x05, 0x00, 255, 5, 10, 200}));

    UTIL_ScreenFadeAll(Vector(0, 0, 0), -3.0f, 0.5f, 255, FFADE_IN);
    ASSERT_EQ(All().size(), 3u);
    EXPECT_EQ(All()[1].target, 1);
    EXPECT_EQ(All()[2].target, 2);
    EXPECT_EQ(Int(All()[2], "fade_time"), 0) << "negative: clamped to 0";
    EXPECT_EQ(Int(All()[2], "hold_time"), 2048);
}

TEST_F(UtilMessages, LogLinesKeepTheirTextAndLoseControlCharacters) {
    // A name with format directives is only ever an argument.
    UTIL_LogPrintf("\"%s<%i><%s><%i>\" say \"%s\"\n", "a%s%n", 2, "ID_2", 2, "hi\tthere\x01\r\nfake line");
    UTIL_LogPrintf("no line feed\x7f\n\n");
    UTIL_LogPrintf("%s", "ends bare\x1b");
    const auto& lines = S().Logs().LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // Each control character becomes one space: the tab gives one, and \x01, \r and \n give three.
    // A line feed inside the text would otherwise split one entry into two log lines.
    EXPECT_EQ(lines[0], "\"a%s%n<2><ID_2><2>\" say \"hi there   fake line\"\n");
    // The \x7f and the first line feed each turn into a space.
    EXPECT_EQ(lines[1], "no line feed  \n") << "only the final line feed stays";
    EXPECT_EQ(lines[2], "ends bare ");
    EXPECT_EQ(S().Logs().AlertsAt(at_logged).size(), 3u);

    // Fixes the clock so the stamp can be compared. The stamp is added by FormatLogLine, with the
    // month before the day, and is not part of the recorded line.
    S().Logs().SetFixedTime(86400 + 3600 + 120 + 3);  // 02/01/1970 01:02:03 UTC
    EXPECT_EQ(S().Logs().FormatLogLine(lines[0]), "L 01/02/1970 - 01:02:03: " + lines[0]);

    UTIL_LogPrintf("%s", std::string(2000, 'q').c_str());
    // The buffer holds 1024 bytes with the closing zero, so 1023 characters remain, and no line
    // feed is added to a cut line.
    EXPECT_EQ(S().Logs().LogLines().back(), std::string(1023, 'q'));
}

TEST_F(UtilMessages, FormattedTextIsCutToItsBuffers) {
    EXPECT_EQ(std::string(UTIL_VarArgs("%d-%s", 7, "x")), "7-x");
    // The result is copied into a string at once, because UTIL_VarArgs returns a static buffer
    // that its next call overwrites.
    EXPECT_EQ(std::string(UTIL_VarArgs("%s", std::string(3000, 'v').c_str())), std::string(1023, 'v'));
    // Both pointers are kept while the other routine runs; a shared buffer would make the first
    // read "42". The number has 8 characters with its sign, so its last digit is lost.
    char* one = UTIL_dtos1(-1234567);
    char* two = UTIL_dtos2(42);
    EXPECT_STREQ(one, "-123456") << "cut at 7 characters";
    EXPECT_STREQ(two, "42") << "each routine keeps its own buffer";
    EXPECT_STREQ(UTIL_dtos3(3), "3");
    EXPECT_STREQ(UTIL_dtos4(-4), "-4");
}

}  // namespace
