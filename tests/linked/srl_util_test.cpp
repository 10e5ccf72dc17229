// The modification's helpers on the real host: HUD texts in their preset
// places, the announcer, the respelling of chat, the time line, hexadecimal
// text, player casts, box tests and the item spawner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/const.h"
#include "engine/level_precache.h"
#include "rules/SRL_util.h"
#include "weapons_host.h"

namespace weapons_test {
namespace {

using Helpers = WeaponsHost;

// Finds the newest text message sent to one client, or null. The pointer leads into the server's
// own record, so a text needed after further messages should be copied, as the banner test does.
const host::RecordedMessage* LastHudText(const host::Server& s, int target) {
    const host::RecordedMessage* last = nullptr;
    // The cast is there because Msgs() cannot be called on a const server; nothing is changed
    // through it.
    for (const auto& m : const_cast<host::Server&>(s).Msgs().All())
        if (m.type == SVC_TEMPENTITY && m.target == target && !m.writes.empty() && m.writes[0].ivalue == TE_TEXTMESSAGE)
            last = &m;
    return last;
}

// x and y are fractions of the screen, where -1 means centred.
struct PlaceCase {
    int type;
    int observer;
    float x;
    float y;
};

TEST_F(Helpers, PrintMessagePutsEachTypeInItsPlaceOnItsOwnChannel) {
    // Only the banner is shown with an observer value: 3 in user_int1 moves it from 0.01 to 0.4.
    // Type 9 is not one of the named types and lands where PRINT_WEAPONMOD does.
    const PlaceCase cases[] = {
        {PRINT_BANNER, 0, 0.01f, 0.01f}, {PRINT_BANNER, 3, 0.4f, 0.01f}, {PRINT_BOTTOM, 0, -1.0f, 1.0f},
        {PRINT_MIDDLE, 0, -1.0f, 0.55f}, {PRINT_WEAPONMOD, 0, -1.0f, 0.875f}, {9, 0, -1.0f, 0.875f},
    };
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " observer " << c.observer);
        alice->m_pevSelf->user_int1 = c.observer;
        PrintMessage(alice, c.type, Vector(20, 250, 300), Vector(1, 4, 2), "hello");
        const host::RecordedMessage* m = LastHudText(S(), alice->entindex());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->writes[1].ivalue, c.type) << "the channel: a new text of a type replaces the old";
        // Places travel as whole numbers with 13 fraction bits. 0.55 * 8192 is 4505.6, which
        // cannot be sent exactly, so one step of 1/8192 is allowed.
        EXPECT_NEAR(m->writes[2].ivalue / 8192.0, c.x, 1.0 / 8192);
        EXPECT_NEAR(m->writes[3].ivalue / 8192.0, c.y, 1.0 / 8192);
        EXPECT_EQ(m->writes[4].ivalue, 0) << "no effect";
        // Each colour part is written as a byte, so a blue of 300 arrives as 300 - 256 = 44. The
        // fourth value is the same 240 for every type.
        const int colour[] = {20, 250, 300 & 0xFF, 240};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m->writes[5 + i].ivalue, colour[i]);
            EXPECT_EQ(m->writes[9 + i].ivalue, colour[i]) << "both colours";
        }
        EXPECT_EQ(m->writes[13].ivalue, 256) << "fade-in 1 s";
        // The times were passed as fade-in, hold, fade-out (1, 4, 2), but the message carries the
        // fade-out before the hold. Each is in 1/256 s, so 2 s becomes 512.
        EXPECT_EQ(m->writes[14].ivalue, 512) << "fade-out 2 s";
        EXPECT_EQ(m->writes[15].ivalue, 1024) << "hold 4 s";
        EXPECT_EQ(m->writes[16].text, "hello");
    }
}

TEST_F(Helpers, PrintMessageShowsTheBannerForItsKeyAndAnyOtherTextAsItIs) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // With the banner type, the text BANNER is a key that is replaced by the version line and the
    // web address.
    PrintMessage(alice, PRINT_BANNER, Vector(20, 250, 20), Vector(0.5f, 15, 2), "BANNER");
    const host::RecordedMessage* m = LastHudText(S(), alice->entindex());
    ASSERT_NE(m, nullptr);
    const std::string banner = m->writes[16].text;
    // Each build names its own system.
#if defined(_WIN32)
    const std::string first = "Sorrel Version 2.3.0 alpha (WIN32 build 2006071221)\n";
#else
    const std::string first = "Sorrel Version 2.3.0 alpha (Linux build 2006071221)\n";
#endif
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // banner begins with the line.
    EXPECT_EQ(banner.rfind(first, 0), 0u) << banner;
    EXPECT_EQ(banner, first + SRL_WEB_ADDRESS);

    // The percent signs must come out as they went in, which shows that the text is never used as
    // a format. An empty text is still sent.
    for (const char* text : {"SPECTATORS WELCOME", "%s%s%n %d", ""}) {
        PrintMessage(alice, PRINT_MIDDLE, Vector(255, 0, 0), Vector(0.1f, 1, 0.1f), text);
        EXPECT_EQ(LastHudText(S(), alice->entindex())->writes[16].text, text);
    }
    // A message text holds at most 255 characters; the rest of the 400 is dropped.
    const std::string longText(400, 'q');
    PrintMessage(alice, PRINT_MIDDLE, Vector(255, 0, 0), Vector(0.1f, 1, 0.1f), longText.c_str());
    EXPECT_EQ(LastHudText(S(), alice->entindex())->writes[16].text, std::string(255, 'q'));
    PrintMessage(nullptr, PRINT_MIDDLE, Vector(), Vector(), "nobody");  // no player: nothing
}

TEST_F(Helpers, TheAnnouncerSpeaksASafeQuotedSentenceOnEveryPlayer) {
    CBasePlayer* alice = Join("alice");
    // Moves the first player off the start before the second one joins there.
    S().SetPos(SlotOf(alice), Vector(200, 200, 36));
    CBasePlayer* bob = Join("bob");
    ASSERT_TRUE(alice && bob);
    // A quote, a semicolon or a line break would end the spoken sentence and leave quit as a
    // command of its own. All three are dropped, and the words and the comma stay.
    UTIL_SpeakAll("deeoo, \"warning\"; quit\n now");
    for (CBasePlayer* p : {alice, bob}) {
        const auto sent = S().ClientCommandsSent(SlotOf(p));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), "speak \"deeoo, warning quit now\"\n");
    }
    const std::string longSentence(400, 'a');
    UTIL_SpeakAll(longSentence.c_str());
    const std::string cut = S().ClientCommandsSent(SlotOf(alice)).back();
    // The opening takes 7 characters and the closing quote and line break 2, so 246 of the 400
    // letters remain. The end is written even when the sentence is cut.
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\"\n") << "closed and ended however long the sentence";

    // The queued number picks which of the sentences is spoken, so the text below is fixed.
    S().Rng().Queue(2);
    UTIL_SpeakBadWeapon();
    EXPECT_EQ(S().ClientCommandsSent(SlotOf(bob)).back(),
              "speak \"deeoo, warning, forbidden use of detonation device\"\n");
}

TEST_F(Helpers, LeetRespellsTheLongestKeyFirstAndPassesTheRestUpperCased) {
    // The buffer starts with text in it, because the respelling is added behind what is there
    // rather than written over it.
    char out[64] = "say ";
    for (double pick : {1, 4, 1}) S().Rng().Queue(pick);
    UTIL_Speak_2_l33t(out, sizeof(out), "you rock 1!");
    EXPECT_STREQ(out, "say J00 r0x0rZ 1!!") << "you, space, rock, space, 1, !: each respelling chosen by the queued number";

    char small[8] = "";
    // Drops any picks left from above, then queues more than the sentence can use, so that each
    // choice is 1.
    S().Rng().ClearQueue();
    for (int i = 0; i < 20; ++i) S().Rng().Queue(1);
    UTIL_Speak_2_l33t(small, sizeof(small), "stupid dude");
    // Seven characters and the terminator fill the buffer of 8. The respelled first word takes
    // exactly that, and the second word is lost.
    EXPECT_STREQ(small, "$t00piD") << "cut to the buffer, terminated";

    // With room for 600 the buffer is not what limits this text: 511 nines come out of 550 because
    // no more are read.
    char tooLong[600] = "";
    const std::string text(550, '9');
    UTIL_Speak_2_l33t(tooLong, sizeof(tooLong), text.c_str());
    EXPECT_EQ(std::strlen(tooLong), 511u) << "the text is read up to 511 characters";
}

TEST(HelperText, TheTimeLineUsesATwelveHourClock) {
    struct Case {
        int hour, minute;
        const char* text;
    };
    // Hour 0 becomes 12 AM and hour 12 stays 12 but PM; from 13 on, 12 is taken off. Minutes are
    // padded to two digits, hours are not.
    const Case cases[] = {
        {0, 5, "<SERVER> Local server time is: 12:05 AM\n"},
        {12, 0, "<SERVER> Local server time is: 12:00 PM\n"},
        {13, 30, "<SERVER> Local server time is: 1:30 PM\n"},
        {11, 59, "<SERVER> Local server time is: 11:59 AM\n"},
        {23, 7, "<SERVER> Local server time is: 11:07 PM\n"},
    };
    for (const Case& c : cases) {
        char out[128];
        SRL_TimeText(c.hour, c.minute, out, sizeof(out));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(HelperText, HexadecimalTextReadsAtMostFourDigits) {
    struct Case {
        const char* text;
        int value;
    };
    // Both cases of letter count, and G or z ends the number, so 1G2 is 1. Of five digits only the
    // first four are read. The signs * and ? pass as digits, with the low four bits of their codes
    // 0x2A and 0x3F: 10 and 15.
    const Case cases[] = {
        {"0A", 10}, {"ff", 255}, {"1G2", 1}, {"12345", 0x1234}, {"", 0}, {"zz", 0}, {"*", 10}, {"?", 15},
    };
    for (const Case& c : cases) EXPECT_EQ(UTIL_axtoi(c.text), c.value) << c.text;
    EXPECT_EQ(UTIL_axtoi(nullptr), 0);
}

TEST(HelperBoxes, APointIsInsideOnTheFacesToo) {
    // The extents are half sizes: the box runs from 8 to 12 in x, -3 to 3 in y and -4 to 4 in z.
    // The second point below is one of its corners.
    const Vector centre(10, 0, 0), extents(2, 3, 4);
    EXPECT_EQ(UTIL_OBB_PointTest(Vector(10, 0, 0), centre, extents), 1);
    EXPECT_EQ(UTIL_OBB_PointTest(Vector(12, 3, -4), centre, extents), 1);
    EXPECT_EQ(UTIL_OBB_PointTest(Vector(12.01f, 0, 0), centre, extents), 0);
    EXPECT_EQ(UTIL_OBB_PointTest(Vector(10, 0, 4.5f), centre, extents), 0);
}

// Needs the host, unlike the point test, since the segment test also depends on whether a box
// marker exists in the world.
TEST_F(Helpers, ASegmentCrossingOrTouchingTheBoxMeetsIt) {
    struct Case {
        Vector start, end;
        int meets;
        const char* what;
    };
    const Vector centre(0, 0, 0), e(10, 10, 10);
    // The cube reaches from -10 to 10 on each axis, so y = 10 touches and y = 11 misses. A zero
    // length has no direction and is judged as a point. In the last row the endless line would hit
    // the box, but the segment starts at x = 15 and runs away from it.
    const Case cases[] = {
        {Vector(-50, 0, 0), Vector(50, 0, 0), 1, "right through"},
        {Vector(-50, 11, 0), Vector(50, 11, 0), 0, "parallel, one unit outside a face"},
        {Vector(-50, 10, 0), Vector(50, 10, 0), 1, "along a face"},
        {Vector(1, 2, 3), Vector(1, 2, 3), 1, "zero length inside"},
        {Vector(30, 30, 30), Vector(30, 30, 30), 0, "zero length outside"},
        {Vector(-50, -50, 0), Vector(50, 50, 0), 1, "diagonally through"},
        {Vector(20, -40, 0), Vector(40, -20, 0), 0, "past a corner"},
        {Vector(15, 0, 0), Vector(50, 0, 0), 0, "short of the box"},
    };
    for (const Case& c : cases) EXPECT_EQ(UTIL_OBB_LineTest(c.start, c.end, centre, e), c.meets) << c.what;
}

TEST_F(Helpers, WhileABoxMarkerExistsTheSegmentTestDrawsItsThreeBeams) {
    S().Msgs().Clear();
    UTIL_OBB_LineTest(Vector(-50, 0, 0), Vector(50, 0, 0), Vector(0, 0, 0), Vector(10, 10, 10));
    EXPECT_TRUE(S().Msgs().All().empty()) << "no marker, no drawing";

    CBaseEntity* marker = GetClassPtr<CPointEntity>(nullptr);
    // The class name alone makes this a marker; a plain point entity will do.
    marker->m_pevSelf->classname = MAKE_STRING("boxmarker");
    // The box now covers y from 10 to 30 while the segment stays at y = 0, so it misses, and the
    // beams are drawn all the same.
    UTIL_OBB_LineTest(Vector(-50, 0, 0), Vector(50, 0, 0), Vector(0, 20, 0), Vector(10, 10, 10));
    const auto& all = S().Msgs().All();
    ASSERT_EQ(all.size(), 3u);
    // The beams end at the segment's end in blue, at its start in red and at the middle of the box
    // in white, sent in this order.
    const float ends[3][3] = {{50, 0, 0}, {-50, 0, 0}, {0, 20, 0}};
    const int colours[3][3] = {{0, 0, 255}, {255, 0, 0}, {255, 255, 255}};
    for (std::size_t i = 0; i < 3; ++i) {
        const host::RecordedMessage& m = all[i];
        EXPECT_EQ(m.dest, MSG_BROADCAST);
        // A beam between points has a fixed length: the type, two places of three coordinates and
        // eleven more values. The indices below count on that layout.
        ASSERT_EQ(m.writes.size(), 18u);
        EXPECT_EQ(m.writes[0].ivalue, TE_BEAMPOINTS);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(m.writes[1 + k].fvalue, 0.0f) << "from the middle";
            EXPECT_FLOAT_EQ(m.writes[4 + k].fvalue, ends[i][k]);
            EXPECT_EQ(m.writes[13 + k].ivalue, colours[i][k]);
        }
        EXPECT_EQ(m.writes[7].ivalue, g_sModelIndexLaser);
        // Beam life is in tenths of a second, so this is 25.5 s, the longest a byte can say. The
        // width below is in tenths too.
        EXPECT_EQ(m.writes[10].ivalue, 255) << "duration";
        EXPECT_EQ(m.writes[11].ivalue, 10) << "width";
        EXPECT_EQ(m.writes[16].ivalue, 255) << "brightness";
    }
}

TEST_F(Helpers, PlayerCastsAnswerOnlyPlayers) {
    CBasePlayer* alice = Join();
    ASSERT_NE(alice, nullptr);
    // A valid entity that is no player, to tell a wrong class from a missing entity.
    CBaseEntity* target = Place("weaponbox", Vector(0, 0, 50));
    ASSERT_NE(target, nullptr);
    // The same player has to come back from the edict, the variables, the entity pointer and the
    // index.
    EXPECT_EQ(UTIL_CastPlayer(alice->edict()), alice);
    EXPECT_EQ(UTIL_CastPlayer(alice->m_pevSelf), alice);
    EXPECT_EQ(UTIL_CastPlayer(static_cast<CBaseEntity*>(alice)), alice);
    EXPECT_EQ(UTIL_CastPlayer(alice->entindex()), alice);
    EXPECT_EQ(UTIL_CastPlayer(target->edict()), nullptr) << "another class";
    EXPECT_EQ(UTIL_CastPlayer(target->m_pevSelf), nullptr);
    EXPECT_EQ(UTIL_CastPlayer(target), nullptr);
    EXPECT_EQ(UTIL_CastPlayer(INDEXENT(0)), nullptr) << "the world";
    // The cast picks the edict version, as a bare nullptr would fit several. The plain 0 in the
    // next check goes to the index version instead.
    EXPECT_EQ(UTIL_CastPlayer(static_cast<edict_s*>(nullptr)), nullptr);
    EXPECT_EQ(UTIL_CastPlayer(0), nullptr);
    EXPECT_EQ(UTIL_CastPlayer(gpGlobals->max_clients + 1), nullptr);
    EXPECT_EQ(UTIL_CastPlayer(2), nullptr) << "an empty slot";
    // Gives the box the player's class name, so a cast that compared names only would now accept
    // it.
    target->m_pevSelf->classname = MAKE_STRING("player");
    EXPECT_EQ(UTIL_CastPlayer(target->m_pevSelf), nullptr) << "the name alone does not make a player";
}

TEST_F(Helpers, TheSpawnerMakesOnlyListedClassesAndRewritesAliasesInTheCallersText) {
    // An array and not a literal, because the call writes the class name it really used back into
    // this text.
    char alias[64] = "ammo_9mmclip";
    EXPECT_EQ(SRLUTIL_SpawnItem(alias, sizeof(alias), Vector(50, 50, 40), Vector(0, 90, 0)), 1);
    EXPECT_STREQ(alias, "ammo_glockclip");
    ASSERT_EQ(S().FindByClass("ammo_glockclip").size(), 1u);
    EXPECT_EQ(S().FindByClass("ammo_glockclip")[0]->vars.angles.y, 90.0f);

    // Two renamings in a row: the spawner turns the text into weapon_mp5, and the gun, once
    // spawned, calls itself weapon_9mmAR again. The entity is therefore looked up by the old name.
    char rifle[64] = "weapon_9mmAR";
    EXPECT_EQ(SRLUTIL_SpawnItem(rifle, sizeof(rifle), Vector(60, 50, 40), Vector(0, 0, 0)), 1);
    EXPECT_STREQ(rifle, "weapon_mp5");
    EXPECT_EQ(S().FindByClass("weapon_9mmAR").size(), 1u) << "the gun takes its first name back";

    // Every listed class is built: the last weapon built is made like the others.
    char cannon[64] = "weapon_egon";
    EXPECT_EQ(SRLUTIL_SpawnItem(cannon, sizeof(cannon), Vector(60, 80, 40), Vector(0, 0, 0)), 1);
    EXPECT_EQ(S().FindByClass("weapon_egon").size(), 1u);
    EXPECT_FALSE(S().Logs().Saw("CBaseEntity::Create returned NULL!"));

    // An alias longer than the caller's buffer is cut there; the spawn goes by the whole alias.
    char small[12] = "ammo_9mmAR";
    EXPECT_EQ(SRLUTIL_SpawnItem(small, sizeof(small), Vector(70, 50, 40), Vector()), 1);
    EXPECT_STREQ(small, "ammo_mp5cli");
    EXPECT_EQ(S().FindByClass("ammo_mp5clip").size(), 1u);

    // A class outside the list makes nothing: the result is 0 and the refusal is logged.
    char unknown[64] = "monster_nothing";
    EXPECT_EQ(SRLUTIL_SpawnItem(unknown, sizeof(unknown), Vector(), Vector()), 0);
    EXPECT_TRUE(S().Logs().Saw("Tried to spawn unknown entity."));

    char start[64] = "info_player_deathmatch";
    S().Rng().Queue(123);
    // The map already has a start of this class, so the test compares with the number before the
    // call and takes the last one found as the new one.
    const std::size_t starts = S().FindByClass("info_player_deathmatch").size();
    EXPECT_EQ(SRLUTIL_SpawnItem(start, sizeof(start), Vector(-100, 0, 40), Vector(0, -1, 0)), 1);
    const auto found = S().FindByClass("info_player_deathmatch");
    ASSERT_EQ(found.size(), starts + 1);
    EXPECT_EQ(found.back()->vars.angles.y, 123.0f) << "a negative yaw is drawn at random";

    // A class that does exist, yet it is refused because it is not on the spawner's list.
    char player[64] = "player";
    EXPECT_EQ(SRLUTIL_SpawnItem(player, sizeof(player), Vector(), Vector()), 0);
}

}  // namespace
}  // namespace weapons_test
