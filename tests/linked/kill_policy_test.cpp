// The kill handling's plain pieces: names, the suffix, unfair-kill verdicts,
// match kills, the limits' arithmetic, the protection tests and the names
// allowed into commands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "player/protection.h"
#include "rules/kill_policy.h"
#include "rules/match_clock.h"
#include "rules/name_rules.h"

namespace {

// The two lookups chain: the log name is found from the stripped name, so "weapon_egon" becomes
// "egon" and then "gluon gun". A name with no known prefix or no special log name comes back
// unchanged.
TEST(KillNames, PrefixesAndLogNames) {
    struct Case {
        const char* className;
        const char* stripped;
        const char* logName;
    };
    const Case cases[] = {
        {"weapon_egon", "egon", "gluon gun"},      {"weapon_gauss", "gauss", "tau_cannon"},
        {"monster_snark", "snark", "snark"},      {"func_door", "door", "door"},
        {"weapon_monster_x", "monster_x", "monster_x"},  // only the first prefix
        {"worldspawn", "worldspawn", "worldspawn"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StripKillPrefix(c.className), c.stripped) << c.className;
        EXPECT_STREQ(KillLogName(StripKillPrefix(c.className)), c.logName) << c.className;
    }
    // EXPECT_STREQ tells null from empty, so a null class name has to give a real empty string
    // that can be passed on.
    EXPECT_STREQ(StripKillPrefix(nullptr), "");
    EXPECT_STREQ(DefendingWeaponLogName("rpg"), "rpg_rocket");
    EXPECT_STREQ(DefendingWeaponLogName("handgrenade"), "hand_grenade");
    EXPECT_STREQ(DefendingWeaponLogName("egon"), "gluon gun");
    EXPECT_STREQ(KillLogName("rpg"), "rpg") << "only the victim's weapon gets the long rocket name";
}

TEST(KillNames, HornetModesRunesAndLocations) {
    EXPECT_STREQ(HornetModeName(0), "squidspit");
    EXPECT_STREQ(HornetModeName(3), "freezeray");
    EXPECT_STREQ(HornetModeName(4), "snarklauncher");
    // Modes 0 and 4 are the ends of the named range. Outside it the result is a null pointer, not
    // an empty string as for runes, so a caller has to test it before printing.
    EXPECT_EQ(HornetModeName(5), nullptr);
    EXPECT_EQ(HornetModeName(-1), nullptr);
    EXPECT_STREQ(KillRuneName(RUNE_357), "357");
    EXPECT_STREQ(KillRuneName(RUNE_ARMOR), "armor");
    EXPECT_STREQ(KillRuneName(RUNE_CROWBAR | RUNE_GRENADE), "") << "not one rune";
    EXPECT_STREQ(KillLocationText(1), " (location \"head\")");
    EXPECT_STREQ(KillLocationText(7), " (location \"right leg\")");
    // Zero, the value after the right leg and a negative value all fall back to the generic text,
    // so the lookup must check both ends of its range.
    EXPECT_STREQ(KillLocationText(0), " (location \"generic\")");
    EXPECT_STREQ(KillLocationText(8), " (location \"generic\")");
    EXPECT_STREQ(KillLocationText(-3), " (location \"generic\")");
}

TEST(KillSuffixText, PartsInOrderCutAtEightyCharacters) {
    KillSuffix s;
    s.Append(KillLocationText(2));
    s.Append(" (spawn)");
    s.AppendDefendingWeapon("flying_crowbar");
    EXPECT_STREQ(s.Text(), " (location \"chest\") (spawn) (defgun \"flying_crowbar\")");

    KillSuffix all;
    all.Append(KillLocationText(5));
    all.Append(" (spawn)");
    all.Append(" (typekill)");
    all.Append(" (match)");
    all.AppendDefendingWeapon("snarklauncher");
    all.AppendRune(RUNE_SHOTGUN);
    // The six parts come to 23 + 8 + 11 + 8 + 25 + 17 = 92 characters. At a limit of 80 the cut
    // falls inside the rune part and leaves " (run" of it; a limit of 92 or more would leave the
    // cut untested.
    const std::string full =
        " (location \"right arm\") (spawn) (typekill) (match) (defgun \"snarklauncher\") (rune \"shotgun\")";
    EXPECT_EQ(std::string(all.Text()), full.substr(0, kKillSuffixChars));
}

TEST(UnfairKills, NoteCountsDownThenBans) {
    struct Case {
        int count, limit;
        bool note;
        int remaining;
        bool ban;
    };
    // What remains is the limit less the count: the first of three leaves 3 - 1 = 2. The ban comes
    // when the count reaches the limit and still holds past it, and a ban replaces the note.
    const Case cases[] = {
        {1, 3, true, 2, false}, {2, 3, true, 1, false}, {3, 3, false, 0, true}, {4, 3, false, -1, true},
        {1, 0, false, -1, false}, {50, 0, false, -50, false},  // 0 never bans
    };
    for (const Case& c : cases) {
        const UnfairKillVerdict v = JudgeUnfairKill(c.count, c.limit);
        EXPECT_EQ(v.showNote, c.note) << c.count << "/" << c.limit;
        EXPECT_EQ(v.ban, c.ban) << c.count << "/" << c.limit;
        // The remaining number is compared just where a note is shown; in the other rows it is
        // there for the reader.
        if (c.note) {
            EXPECT_EQ(v.remaining, c.remaining);
        }
    }
    // The limit less the count does not fit an int here, yet the verdict must still be a ban. A
    // negative limit therefore does not switch bans off as 0 does.
    EXPECT_TRUE(JudgeUnfairKill(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()).ban);
}

TEST(MatchKills, TheThreeRules) {
    struct Case {
        bool on;
        const char* weapon;
        const char* victim;
        const char* killer;
        int rune;
        bool match;
    };
    // Rule (i) needs the switch on, the killing weapon in both players' hands and no rune;
    // tripmine and snark fail it even so. The rows for rules (ii) and (iii) have the switch off,
    // so those rules must work without it, and there a crowbar rune does not spoil the match.
    const Case cases[] = {
        {true, "357", "weapon_357", "weapon_357", 0, true},
        {false, "357", "weapon_357", "weapon_357", 0, false},
        {true, "357", "weapon_357", "weapon_357", RUNE_357, false},       // a rune spoils rule (i)
        {true, "tripmine", "weapon_tripmine", "weapon_tripmine", 0, false},
        {true, "snark", "weapon_snark", "weapon_snark", 0, false},
        {true, "357", "weapon_shotgun", "weapon_357", 0, false},
        {true, "357", nullptr, nullptr, 0, false},                          // nobody holds anything
        {false, "flying_crowbar", nullptr, "weapon_357", 0, true},          // rule (ii)
        {false, "flying_crowbar", "weapon_crowbar", "weapon_357", RUNE_CROWBAR, true},
        {false, "flying_crowbar", "weapon_357", "weapon_357", 0, false},
        {false, "crowbar", nullptr, "weapon_crowbar", RUNE_CROWBAR, true},  // rule (iii)
        {false, "crowbar", "weapon_crowbar", "weapon_crowbar", 0, false},   // (i) is off
        {true, "crowbar", "weapon_crowbar", "weapon_crowbar", 0, true},
    };
    for (const Case& c : cases) {
        // Filled by position: the victim's and the killer's weapon are both plain strings, so
        // swapping them would compile and quietly test something else.
        MatchKillFacts f{c.on, c.weapon, c.victim, c.killer, c.rune};
        // A null char pointer must not be streamed, so a player holding nothing is shown as a
        // dash.
        EXPECT_EQ(IsMatchKill(f), c.match) << c.weapon << " " << (c.victim ? c.victim : "-") << " "
                                           << (c.killer ? c.killer : "-");
    }
}

TEST(MatchClock, ChatTimeAndWholeParts) {
    // The chat time is held to 1 through 120, both ends included, which is why 120 itself needs no
    // clamp below.
    EXPECT_EQ(ClampChatTime(0), 1);
    EXPECT_EQ(ClampChatTime(-5), 1);
    EXPECT_EQ(ClampChatTime(10), 10);
    EXPECT_EQ(ClampChatTime(500), 120);
    EXPECT_TRUE(ChatTimeNeedsClamp(0));
    EXPECT_FALSE(ChatTimeNeedsClamp(120));
    // The fraction is dropped toward zero, for negative values too. Converting a double that is
    // out of int's range, or NaN, is undefined in C++, so 1e30 has to be held to the largest int
    // and NaN turned into 0 before the cast.
    EXPECT_EQ(WholePart(5.9), 5);
    EXPECT_EQ(WholePart(-5.9), -5);
    EXPECT_EQ(WholePart(1e30), std::numeric_limits<int>::max());
    EXPECT_EQ(WholePart(std::nan("")), 0);
}

TEST(MatchClock, TimeLimit) {
    EXPECT_FALSE(CheckTimeLimit(0, 1e6f).over);
    // Having no limit also gives 0 remaining, so a reader of the state must ask whether it is over
    // and not take 0 for the end.
    EXPECT_EQ(CheckTimeLimit(0, 100).remaining, 0);
    EXPECT_FALSE(CheckTimeLimit(-1, 100).over) << "a negative limit is none";
    EXPECT_FALSE(CheckTimeLimit(std::nanf(""), 100).over);
    // The limit is in minutes and the clock in seconds: 10 * 60 - 1.5 = 598.5, cut to 598. The
    // game is over at exactly 600, and a limit too large for an int of seconds reports the largest
    // int.
    const TimeLimitState s = CheckTimeLimit(10, 1.5f);
    EXPECT_FALSE(s.over);
    EXPECT_EQ(s.remaining, 598);
    EXPECT_TRUE(CheckTimeLimit(10, 600).over);
    EXPECT_FALSE(CheckTimeLimit(1e30f, 100).over);
    EXPECT_EQ(CheckTimeLimit(1e30f, 100).remaining, std::numeric_limits<int>::max());
}

TEST(MatchClock, FragsAndIntermission) {
    EXPECT_FALSE(ReachedFragLimit(0, 100));
    // Without the test for a limit above zero, 0 frags would already have reached a limit of -1.
    EXPECT_FALSE(ReachedFragLimit(-1, 0));
    EXPECT_TRUE(ReachedFragLimit(20, 20));
    EXPECT_EQ(FragsLeft(20, 15), 5);
    EXPECT_EQ(FragsLeft(20, -3), 23);
    // The arguments are the time now, the start, the chat time and whether a button was pressed.
    // The chat time must be strictly past: 10 + 3 = 13 is too early, 13.01 is enough. Without a
    // press the wait ends after 10 + 120 = 130, unless a longer chat time, here until 131, still
    // runs.
    EXPECT_FALSE(IntermissionOver(13, 10, 3, true)) << "not before the chat time";
    EXPECT_TRUE(IntermissionOver(13.01f, 10, 3, true));
    EXPECT_FALSE(IntermissionOver(100, 10, 3, false)) << "no press: wait";
    EXPECT_TRUE(IntermissionOver(130.5f, 10, 3, false)) << "two minutes at most";
    EXPECT_FALSE(IntermissionOver(130.5f, 10, 121, false)) << "the chat time still holds";
}

TEST(Protection, SpawnAndTypingTests) {
    // Protection that starts at 100 for 10 seconds holds up to but not at 110, the very moment
    // SpawnProtectionEnds turns true, so the two tests never overlap or leave a gap.
    EXPECT_TRUE(SpawnProtectionHolds(100, 10, 109));
    EXPECT_FALSE(SpawnProtectionHolds(100, 10, 110));
    // A start of 0 means no protection is running. Taken as a real time, 0 + 10 would still cover
    // second 5.
    EXPECT_FALSE(SpawnProtectionHolds(0, 10, 5)) << "over";
    EXPECT_FALSE(SpawnProtectionHolds(100, 0, 100)) << "switched off";
    EXPECT_EQ(SpawnProtectionSecondsLeft(100, 10, 101.5f), 8);
    EXPECT_EQ(SpawnProtectionSecondsLeft(100, 10, 120), 0);
    EXPECT_TRUE(SpawnProtectionEnds(100, 10, 110));
    EXPECT_FALSE(SpawnProtectionEnds(100, 10, 109.9f));
    EXPECT_FALSE(SpawnProtectionEnds(0, 10, 500));
    EXPECT_TRUE(TypeCheckPassed(4, 4.01f));
    EXPECT_FALSE(TypeCheckPassed(4, 3));
    EXPECT_FALSE(TypeCheckPassed(0, 100)) << "off";
    EXPECT_TRUE(TypingAllowedWith(nullptr, 0));
    EXPECT_TRUE(TypingAllowedWith("weapon_crowbar", 0));
    EXPECT_FALSE(TypingAllowedWith("weapon_shotgun", 0));
    EXPECT_FALSE(TypingAllowedWith(nullptr, 1)) << "sr_typekills on: no typing protection";
}

TEST(Protection, BanCommandTakesOnlyPlainIds) {
    char line[kBanCommandSize];
    EXPECT_TRUE(BuildBanCommand(line, sizeof(line), 30, "NET_0:1:2345"));
    EXPECT_STREQ(line, "banid 30 NET_0:1:2345 kick\n");
    for (const char* bad : {"", "a b", "x;quit", "id\n", "\"q\"", "a/b"}) {
        EXPECT_FALSE(IsUsableAuthId(bad)) << bad;
        EXPECT_FALSE(BuildBanCommand(line, sizeof(line), 30, bad)) << bad;
        // The buffer held a complete command from the call above, so this proves that a refusal
        // empties it and no stale ban can go out.
        EXPECT_STREQ(line, "") << "nothing to send";
    }
    EXPECT_FALSE(BuildBanCommand(line, sizeof(line), 30, nullptr));
    const std::string longest(kAuthIdMaxChars, 'a');
    EXPECT_TRUE(IsUsableAuthId(longest.c_str()));
    EXPECT_FALSE(IsUsableAuthId((longest + "a").c_str()));
    // Around the id the line needs 6 + 2 + 1 + 6 characters and the terminator, 16 bytes. The
    // lowest int takes eleven characters in place of two, so 25 bytes, and the same id no longer
    // fits.
    EXPECT_TRUE(BuildBanCommand(line, sizeof(line), 30, longest.c_str())) << "the longest id fits the 84 bytes";
    EXPECT_FALSE(BuildBanCommand(line, sizeof(line), -2147483647 - 1, longest.c_str()))
        << "with the widest minutes it does not, and a cut line is not sent";
    char tiny[16];
    // The complete line has 27 characters and needs 28 bytes, against the 16 given.
    EXPECT_FALSE(BuildBanCommand(tiny, sizeof(tiny), 30, "NET_0:1:2345")) << "a cut line is not sent";
}

TEST(NameRules, MapAndConfigNames) {
    // The last name has 26 + 5 = 31 characters, the longest allowed; the bad list has the same
    // name with one more. Single dots pass, two in a row do not.
    for (const char* good : {"sorrel_room", "a", "dm-2.v1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"})
        EXPECT_TRUE(IsSafeMapName(good)) << good;
    for (const char* bad : {"", "x;quit", "../x", "a..b", "a/b", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "a b", "\"a\""})
        EXPECT_FALSE(IsSafeMapName(bad)) << bad;
    EXPECT_FALSE(IsSafeMapName(nullptr));
    // Unlike a map name, a config name may contain a slash, but it may not begin with one or climb
    // with "..".
    for (const char* good : {"server.cfg", "cfg/listen.cfg", "motd.txt"}) EXPECT_TRUE(IsSafeConfigName(good)) << good;
    for (const char* bad : {"/etc/passwd", "../x.cfg", "x;quit", "a b.cfg", "a\nb", ""})
        EXPECT_FALSE(IsSafeConfigName(bad)) << bad;
}

}  // namespace
