// The sentence file, lookups, group picks and the EMIT_ family, on the host.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/const.h"
#include "engine/sound.h"
#include "sound_host.h"

namespace sound_test {
namespace {

constexpr const char* kFile = "sound/sentences.txt";

// Tests hand a sentence file to Load() and then look at the tables, the name lookups, the group
// picks or the sounds the host recorded. Sentence numbers follow the order of the accepted lines,
// group indices the order in which groups open, and a played sentence is recorded as "!" and its
// number. The file is read once, so it has to be in place before SENTENCEG_Init() runs.
class SentencesTest : public SoundHostTest {
protected:
    // Init is called by hand after the start, and a file that was not loaded fails here rather
    // than in the later checks.
    void Load(const std::string& text) {
        Game().Put(kFile, text);
        Start();
        SENTENCEG_Init();
        ASSERT_TRUE(fSentencesInit);
    }
    // Gives the "!number" text that Lookup writes for a name, such as "!1" for the second
    // sentence.
    std::string Number(const char* name) {
        char out[16] = "";
        SENTENCEG_Lookup(name, out, sizeof(out));
        return out;
    }
};

TEST_F(SentencesTest, NamesTakeNumbersAndTrailingDigitsMakeGroups) {
    // Numbers run from 0 for AB0 to 5 for AB2. The groups become AB with two members, C1A2_ with
    // two, and AB again with one.
    Load("AB0 one\nAB1 two\nHELLO there\nC1A2_0 a\nC1A2_1 b\nAB2 apart\n");
    EXPECT_EQ(gcallsentences, 6);
    // A caller that wants only the number may pass no buffer, with size 0.
    EXPECT_EQ(SENTENCEG_Lookup("!AB0", nullptr, 0), 0);
    EXPECT_EQ(Number("!ab1"), "!1");  // names ignore case
    EXPECT_EQ(SENTENCEG_Lookup("!HELLO", nullptr, 0), 2);
    EXPECT_EQ(SENTENCEG_Lookup("!NOPE", nullptr, 0), -1);

    // Two groups are called AB here; the search returns the first, so the later one can be reached
    // only by its index.
    EXPECT_EQ(SENTENCEG_GetIndex("AB"), 0);
    EXPECT_EQ(rgsentenceg[0].count, 2);
    EXPECT_EQ(SENTENCEG_GetIndex("ab"), -1);  // groups do not
    // Only the digits at the end are cut: C1A2_0 belongs to C1A2_, and the 1 and 2 inside the name
    // stay.
    EXPECT_EQ(SENTENCEG_GetIndex("C1A2_"), 1);
    EXPECT_EQ(rgsentenceg[1].count, 2);
    // AB2 follows another group, so it opens a group of its own; HELLO has none.
    EXPECT_EQ(std::string(rgsentenceg[2].szgroupname), "AB");
    EXPECT_EQ(rgsentenceg[2].count, 1);
    // An empty group name marks the end of the used entries.
    EXPECT_EQ(rgsentenceg[3].szgroupname[0], '\0');
    EXPECT_EQ(SENTENCEG_GetIndex(nullptr), -1);
}

TEST_F(SentencesTest, LinesThatAreNotNamesAreSkipped) {
    Load("// a comment\n"
         "\n"
         "   LEAD0 after spaces\n"
         "\tTAB0 a tab is not skipped\n"
         "9NUM digit first\n"
         "-DASH punctuation first\n"
         "LONE\n"
         "/ slash\n"
         "CRLF0 words\r\n"
         "LAST no line feed");
    // LEAD0 passes because leading spaces are skipped, CRLF0 because the carriage return comes
    // after the name, and LAST because the end of the file also ends a line. LONE has no text
    // after its name and is dropped.
    ASSERT_EQ(gcallsentences, 3);
    EXPECT_STREQ(gszallsentencenames[0], "LEAD0");
    EXPECT_STREQ(gszallsentencenames[1], "CRLF0");
    EXPECT_STREQ(gszallsentencenames[2], "LAST");
}

TEST_F(SentencesTest, LongLinesAreReadInPiecesOf510) {
    // P0's line runs on past 510 characters; what follows is read as a line of its own.
    const std::string first = "P0 " + std::string(507, 'w');
    // A line of exactly 510 characters leaves its line feed as a piece.
    const std::string exact = "R0 " + std::string(507, 'v');
    Load(first + "Q0 rest\n" + exact + "\nS0 after\n");
    ASSERT_EQ(gcallsentences, 4);
    EXPECT_STREQ(gszallsentencenames[0], "P0");
    EXPECT_STREQ(gszallsentencenames[1], "Q0");
    EXPECT_STREQ(gszallsentencenames[2], "R0");
    EXPECT_STREQ(gszallsentencenames[3], "S0");
}

TEST_F(SentencesTest, LongNamesAreReportedAndCut) {
    // The names have 20 and 18 letters, and 15 are kept, so each line brings one warning and is
    // still loaded.
    Load("ABCDEFGHIJKLMNOPQRST words\nLONGGROUPNAME12345 words\n");
    ASSERT_EQ(gcallsentences, 2);
    EXPECT_STREQ(gszallsentencenames[0], "ABCDEFGHIJKLMNO");
    const auto warnings = Alerts(at_warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Sentence ABCDEFGHIJKLMNOPQRST longer than 15 letters\n");
    // The stored, cut name is what a lookup has to match.
    EXPECT_EQ(SENTENCEG_Lookup("!abcdefghijklmno", nullptr, 0), 0);
    // The group comes from the stored name: "LONGGROUPNAME12" is group LONGGROUPNAME.
    EXPECT_STREQ(gszallsentencenames[1], "LONGGROUPNAME12");
    EXPECT_EQ(SENTENCEG_GetIndex("LONGGROUPNAME"), 0);
}

TEST_F(SentencesTest, TooManyNamesEndsTheLoadingWithWhatWasRead) {
    std::string text;
    char line[32];
    for (int i = 0; i < CVOXFILESENTENCEMAX + 2; ++i) {
        // The X at the end keeps the digits from being trailing ones, so no groups are made and
        // the limit on names is met first.
        std::snprintf(line, sizeof(line), "N%04dX words\n", i);
        text += line;
    }
    Load(text);
    EXPECT_EQ(gcallsentences, CVOXFILESENTENCEMAX);
    const auto errors = Alerts(at_error);
    // Two names too many still give one error, because loading stops at the first.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Too many sentences in sentences.txt!\n");
    // The limit is 1536, so the last number given out is 1535.
    EXPECT_EQ(SENTENCEG_Lookup("!N1535X", nullptr, 0), 1535);
    EXPECT_EQ(SENTENCEG_Lookup("!N1536X", nullptr, 0), -1);
}

TEST_F(SentencesTest, TooManyGroupsEndsTheLoadingWithWhatWasRead) {
    std::string text;
    char line[32];
    for (int i = 0; i < CSENTENCEG_MAX + 2; ++i) {
        // The trailing 0 is cut, which leaves a different group for each line: G000A, G001A and so
        // on.
        std::snprintf(line, sizeof(line), "G%03dA0 words\n", i);
        text += line;
    }
    Load(text);
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Too many sentence groups in sentences.txt!\n");
    // Of the 202 groups in the file, 200 fit, with indices 0 to 199. The line that opens one more
    // ends the loading, so G201A0 is not even known as a name.
    EXPECT_EQ(SENTENCEG_GetIndex("G199A"), 199);
    EXPECT_EQ(SENTENCEG_GetIndex("G200A"), -1);
    EXPECT_EQ(SENTENCEG_Lookup("!G201A0", nullptr, 0), -1);  // never read
    // Picks still work on what was loaded.
    char name[32];
    // The last group has a single member, so the pick can only be 0.
    EXPECT_EQ(USENTENCEG_Pick(199, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "!G199A0");
}

TEST_F(SentencesTest, BrokenFilesGiveSaneTables) {
    std::string junk = "\x01\x02\xff\xfe garbage\n";
    // The NUL is added as a char, since a string literal would end there. It stands behind the
    // name, so the sentence still counts and gets number 0.
    junk += std::string("NUL0 a") + '\0' + "b\n";  // a NUL inside a line
    // Read in pieces of 510, this word yields many lines without a space, and none of them may
    // become a name.
    junk += std::string(5000, 'Z');                 // one huge word, no space
    junk += "\n" + std::string(3000, ' ') + "\n";  // blanks only
    junk += "OK0 fine\n";
    Load(junk);
    EXPECT_EQ(SENTENCEG_Lookup("!NUL0", nullptr, 0), 0);
    EXPECT_EQ(SENTENCEG_Lookup("!OK0", nullptr, 0), 1);
    EXPECT_EQ(gcallsentences, 2);
}

TEST_F(SentencesTest, AnEmptyFileLoadsNothing) {
    // An empty file still counts as loaded, as the check in Load() demands; a missing one does
    // not.
    Load("");
    EXPECT_EQ(gcallsentences, 0);
    EXPECT_EQ(SENTENCEG_Lookup("!HELLO", nullptr, 0), -1);
    EXPECT_EQ(SENTENCEG_GetIndex("AB"), -1);
}

TEST_F(SentencesTest, AMissingFileLeavesEveryRoutineInert) {
    // No file is put in place, so Init finds nothing to read and leaves fSentencesInit false.
    Start();
    SENTENCEG_Init();
    EXPECT_FALSE(fSentencesInit);
    // The text stands ready to show that failed lookups and picks leave the caller's buffer as it
    // was.
    char name[16] = "untouched";
    EXPECT_EQ(SENTENCEG_Lookup("!HELLO", name, sizeof(name)), -1);
    EXPECT_EQ(SENTENCEG_GetIndex("AB"), -1);
    EXPECT_EQ(USENTENCEG_Pick(0, name, sizeof(name)), -1);
    EXPECT_EQ(USENTENCEG_PickSequential(0, name, sizeof(name), 0, 0), -1);
    EXPECT_STREQ(name, "untouched");
    edict_s* e = Speaker();
    EXPECT_EQ(SENTENCEG_PlayRndSz(e, "AB", 1, ATTN_NORM, 0, PITCH_NORM), -1);
    EXPECT_EQ(SENTENCEG_PlaySequentialSz(e, "AB", 1, ATTN_NORM, 0, PITCH_NORM, 0, 0), -1);
    SENTENCEG_Stop(e, 0, 0);
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!HELLO", 1, ATTN_NORM, 0, PITCH_NORM);
    EXPECT_TRUE(Sounds().empty());
    const auto dev = Alerts(at_aiconsole);
    // Of all the calls above, only EMIT_SOUND_DYN reports the missing name; the direct lookup of
    // the same name stays silent.
    ASSERT_EQ(dev.size(), 1u);
    EXPECT_EQ(dev[0], "Unable to find !HELLO in sentences.txt\n");
    EXPECT_TRUE(Alerts(at_console).empty());  // no "No such sentence group" before loading
}

TEST_F(SentencesTest, TheFileIsReadOnce) {
    Load("HELLO there\n");
    Game().Put(kFile, "OTHER0 x\nHELLO there\n");
    // A second reading would have made HELLO number 1 and the count 2.
    SENTENCEG_Init();
    EXPECT_EQ(SENTENCEG_Lookup("!HELLO", nullptr, 0), 0);
    EXPECT_EQ(gcallsentences, 1);
}

// ---- picks -------------------------------------------------------------------

TEST_F(SentencesTest, APickPlaysEveryGroupMemberOnceBeforeAnyRepeats) {
    Load("AB0 a\nAB1 b\nAB2 c\n");
    char name[16];
    // Three picks use up the group, and the next round starts on a refilled list. Several rounds
    // are played because the order is random.
    for (int round = 0; round < 8; ++round) {
        std::set<int> seen;
        for (int i = 0; i < 3; ++i) {
            const int pick = USENTENCEG_Pick(0, name, sizeof(name));
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, 3);
            EXPECT_EQ(std::string(name), "!AB" + std::to_string(pick));
            seen.insert(pick);
        }
        EXPECT_EQ(seen.size(), 3u) << "round " << round;
    }
}

TEST_F(SentencesTest, TheFirstSentenceIsPickedLikeTheOthers) {
    // 4 x 3 swaps of positions drawn 0 and 0 leave the list in order.
    Game().Put(kFile, "AB0 a\nAB1 b\nAB2 c\n");
    Start();
    // Each of the 12 swaps draws two positions, hence 24 zeros. They are queued after the start
    // and before Init, which shuffles the pick list.
    for (int i = 0; i < 24; ++i) S().Rng().Queue(0);
    SENTENCEG_Init();
    edict_s* e = Speaker();
    // Member 0 is an ordinary result, not a sign that nothing was picked; failure is -1.
    EXPECT_EQ(SENTENCEG_PlayRndI(e, 0, 1, ATTN_NORM, 0, PITCH_NORM), 0);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].sample, "!0");
    char name[16];
    EXPECT_EQ(USENTENCEG_Pick(0, name, sizeof(name)), 1);
    EXPECT_EQ(USENTENCEG_Pick(0, name, sizeof(name)), 2);
}

TEST_F(SentencesTest, AGroupLargerThanThePickListUsesItsFirst32) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "BIG" + std::to_string(i) + " w\n";
    Load(text);
    // The group keeps its full count of 40, but the pick list has room for 32, so BIG32 to BIG39
    // do not come up.
    EXPECT_EQ(rgsentenceg[0].count, 40);
    std::set<int> seen;
    char name[16];
    // 32 draws are one full round, so each listed member must turn up exactly once.
    for (int i = 0; i < CSENTENCE_LRU_MAX; ++i) seen.insert(USENTENCEG_Pick(0, name, sizeof(name)));
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 31);
}

TEST_F(SentencesTest, PicksRefuseBadGroupsAndKeepToTheCallersBuffer) {
    Load("LONGGROUPNAMEX0 a\nLONGGROUPNAMEX1 b\n");
    char name[8] = "";
    // One group is loaded, so 1 is the first unused entry; CSENTENCEG_MAX is the first index past
    // the table.
    for (int group : {-1, 1, CSENTENCEG_MAX, 100000}) {
        EXPECT_EQ(USENTENCEG_Pick(group, name, sizeof(name)), -1) << group;
        EXPECT_EQ(USENTENCEG_PickSequential(group, name, sizeof(name), 0, 0), -1) << group;
    }
    EXPECT_GE(USENTENCEG_Pick(0, name, sizeof(name)), 0);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_EQ(std::string(name), "!LONGGR");  // cut to the buffer, terminated
    // A buffer of one byte has room for the terminator only, yet the return value is still the
    // next pick. Cutting the text does not make a call fail.
    EXPECT_EQ(USENTENCEG_PickSequential(0, name, 1, 0, 0), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(SENTENCEG_Lookup("!LONGGROUPNAMEX1", name, 2), 1);
    EXPECT_STREQ(name, "!");
}

TEST_F(SentencesTest, SequentialPicksHoldAtTheLastSentence) {
    Load("HELLO x\nSEQ0 a\nSEQ1 b\nSEQ2 c\n");
    char name[16];
    struct Case {
        int pick, next;
        const char* name;
    };
    // A pick past the end is brought back to the last member: 50 plays SEQ2 and returns 3, just as
    // 2 does. A caller that feeds the result back in therefore stays on the last sentence.
    const Case cases[] = {{0, 1, "!SEQ0"}, {1, 2, "!SEQ1"}, {2, 3, "!SEQ2"}, {3, 3, "!SEQ2"}, {50, 3, "!SEQ2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(USENTENCEG_PickSequential(0, name, sizeof(name), c.pick, 1), c.next) << c.pick;
        EXPECT_STREQ(name, c.name);
    }
    edict_s* e = Speaker();
    // Pick 1 plays SEQ1 and returns 2, the pick for the next call.
    EXPECT_EQ(SENTENCEG_PlaySequentialSz(e, "SEQ", 0.5f, ATTN_NORM, 0, 90, 1, 0), 2);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].sample, "!2");  // SEQ1 is sentence 2
    EXPECT_EQ(Sounds()[0].channel, CHAN_VOICE);
    EXPECT_EQ(SENTENCEG_PlaySequentialSz(e, "NOPE", 0.5f, ATTN_NORM, 0, 90, 1, 0), -1);
}

// ---- playing -----------------------------------------------------------------------

TEST_F(SentencesTest, RandomPlayResolvesTheGroupAndRecordsEveryField) {
    // HELLO comes first so that the two numbers differ: AB0 is member 0 of its group, which is
    // returned, but sentence 1 of the file, which is played.
    Load("HELLO x\nAB0 a\n");
    edict_s* e = Speaker();
    EXPECT_EQ(SENTENCEG_PlayRndSz(e, "AB", 0.7f, 0.5f, SND_CHANGE_PITCH, 110), 0);
    ASSERT_EQ(Sounds().size(), 1u);
    const host::SoundRecord& s = Sounds()[0];
    EXPECT_EQ(s.sample, "!1");
    EXPECT_EQ(s.channel, CHAN_VOICE);
    EXPECT_FLOAT_EQ(s.volume, 0.7f);
    EXPECT_FLOAT_EQ(s.attenuation, 0.5f);
    EXPECT_EQ(s.flags, SND_CHANGE_PITCH);
    EXPECT_EQ(s.pitch, 110);
    EXPECT_FALSE(s.ambient);
    EXPECT_EQ(s.entity, S().EdictNumber(e));
    EXPECT_EQ(s.origin, Vector(10, 20, 30));

    // An unknown name is reported on the console, while the bad index further down fails without a
    // word; neither plays anything.
    EXPECT_EQ(SENTENCEG_PlayRndSz(e, "ZZ", 1, ATTN_NORM, 0, PITCH_NORM), -1);
    const auto notes = Alerts(at_console);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "No such sentence group ZZ\n");
    EXPECT_EQ(SENTENCEG_PlayRndI(e, 7, 1, ATTN_NORM, 0, PITCH_NORM), -1);
    EXPECT_EQ(Alerts(at_console).size(), 1u);  // a bad index is not reported
    EXPECT_EQ(Sounds().size(), 1u);
}

TEST_F(SentencesTest, StopSendsTheStopFlagForThatSentence) {
    Load("HELLO x\nAB0 a\nAB1 b\n");
    edict_s* e = Speaker();
    // Group 0 with pick 1 means AB1, which is sentence 2. The stop has to carry the same "!2" as
    // the sound it ends. The two calls with a negative pick or group send nothing.
    SENTENCEG_Stop(e, 0, 1);
    SENTENCEG_Stop(e, 0, -1);
    SENTENCEG_Stop(e, -1, 0);
    ASSERT_EQ(Sounds().size(), 1u);
    const host::SoundRecord& s = Sounds()[0];
    EXPECT_EQ(s.sample, "!2");
    EXPECT_EQ(s.channel, CHAN_VOICE);
    EXPECT_EQ(s.volume, 0.f);
    EXPECT_EQ(s.attenuation, 0.f);
    EXPECT_EQ(s.flags, SND_STOP);
    EXPECT_EQ(s.pitch, PITCH_NORM);
}

TEST_F(SentencesTest, EmitResolvesSentencesAndPassesSamplesUnchanged) {
    Load("HELLO x\nAB0 a\nAB1 b\n");
    edict_s* e = Speaker();
    EMIT_SOUND_DYN(e, CHAN_ITEM, "items/gunpickup2.wav", 1, ATTN_NORM, 0, PITCH_NORM);
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!ab1", 1, ATTN_NORM, 0, PITCH_NORM);
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!MISSING", 1, ATTN_NORM, 0, PITCH_NORM);
    // A null sample is dropped without a note, unlike the missing name before it, so one report is
    // expected for two dropped sounds.
    EMIT_SOUND_DYN(e, CHAN_VOICE, nullptr, 1, ATTN_NORM, 0, PITCH_NORM);
    ASSERT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(Sounds()[0].sample, "items/gunpickup2.wav");
    EXPECT_EQ(Sounds()[0].channel, CHAN_ITEM);
    EXPECT_EQ(Sounds()[1].sample, "!2");
    const auto dev = Alerts(at_aiconsole);
    ASSERT_EQ(dev.size(), 1u);
    EXPECT_EQ(dev[0], "Unable to find !MISSING in sentences.txt\n");

    // A sample of someone else's text is never a format.
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!%s%n%x", 1, ATTN_NORM, 0, PITCH_NORM);
    EXPECT_EQ(Alerts(at_aiconsole).back(), "Unable to find !%s%n%x in sentences.txt\n");
}

TEST_F(SentencesTest, AmbientSoundsResolveSentencesAndDropUnknownOnes) {
    Load("HELLO x\n");
    edict_s* world = S().Edict(0);
    UTIL_EmitAmbientSound(world, Vector(1, 2, 3), "!hello", 0.5f, ATTN_NORM, SND_SPAWNING, 95);
    // Here an unknown sentence vanishes without the note that EMIT_SOUND_DYN writes.
    UTIL_EmitAmbientSound(world, Vector(1, 2, 3), "!MISSING", 0.5f, ATTN_NORM, 0, 95);
    UTIL_EmitAmbientSound(world, Vector(4, 5, 6), "ambience/wind.wav", 1, ATTN_NONE, 0, PITCH_NORM);
    ASSERT_EQ(Sounds().size(), 2u);
    EXPECT_TRUE(Sounds()[0].ambient);
    EXPECT_EQ(Sounds()[0].sample, "!0");
    EXPECT_EQ(Sounds()[0].origin, Vector(1, 2, 3));
    EXPECT_EQ(Sounds()[0].flags, SND_SPAWNING);
    EXPECT_EQ(Sounds()[0].pitch, 95);
    EXPECT_EQ(Sounds()[1].sample, "ambience/wind.wav");
    EXPECT_EQ(Sounds()[1].origin, Vector(4, 5, 6));
    EXPECT_TRUE(Alerts(at_aiconsole).empty());
}

// ---- the suit ---------------------------------------------------------------------------

TEST_F(SentencesTest, TheSuitSpeaksOnlyAboveItsVolumeGate) {
    Load("HELLO x\nHEV_DEAD0 a\n");
    edict_s* e = Speaker();
    struct Case {
        const char* volume;
        bool heard;
    };
    // The volume has to be above 0.05: at 0.05 itself the suit is still silent, at 0.06 it speaks.
    const Case cases[] = {{"0", false}, {"0.05", false}, {"0.06", true}, {"1", true}};
    for (const Case& c : cases) {
        S().Command(std::string("suitvolume ") + c.volume);
        S().ClearSounds();
        // One call for each way to address the suit: by sentence, by group name and by group
        // index. The checks below rely on this order, as only the first uses CHAN_SUIT.
        EMIT_SOUND_SUIT(e, "!HELLO");
        EMIT_GROUPNAME_SUIT(e, "HEV_DEAD");
        EMIT_GROUPID_SUIT(e, 0);
        ASSERT_EQ(Sounds().size(), c.heard ? 3u : 0u) << c.volume;
        if (!c.heard) continue;
        EXPECT_EQ(Sounds()[0].channel, CHAN_SUIT);
        EXPECT_EQ(Sounds()[0].sample, "!0");
        EXPECT_EQ(Sounds()[1].channel, CHAN_VOICE);
        EXPECT_EQ(Sounds()[1].sample, "!1");
        EXPECT_EQ(Sounds()[2].channel, CHAN_VOICE);
        for (const host::SoundRecord& s : Sounds()) {
            // The cvar is not just a gate; its value is also the volume of each sound.
            EXPECT_FLOAT_EQ(s.volume, std::stof(c.volume));
            EXPECT_FLOAT_EQ(s.attenuation, ATTN_NORM);
            EXPECT_EQ(s.flags, 0);
        }
    }
}

TEST_F(SentencesTest, TheSuitPitchIsNormalOrSlightlyOff) {
    Load("HELLO x\n");
    edict_s* e = Speaker();
    S().Command("suitvolume 0.5");
    struct Case {
        int coin, offset, pitch;
    };
    // Coin 0 gives the normal pitch of 100. Coin 1 gives 98 plus the offset, so 98 + 0 = 98 and 98
    // + 6 = 104.
    const Case cases[] = {{0, 0, 100}, {1, 0, 98}, {1, 6, 104}};
    for (const Case& c : cases) {
        S().ClearSounds();
        // The coin is drawn before the offset, so the values are queued in that order.
        QueueRandom({static_cast<double>(c.coin), static_cast<double>(c.offset)});
        EMIT_SOUND_SUIT(e, "!HELLO");
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_EQ(Sounds()[0].pitch, c.pitch);
        // Values a case did not draw must not be left for the next one.
        S().Rng().ClearQueue();
    }
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

TEST_F(SentencesTest, SoundlogPrintsEverySoundWithItsOrigin) {
    Load("HELLO x\n");
    edict_s* e = Speaker();
    S().Command("soundlog on");
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!HELLO", 1, ATTN_NORM, 0, PITCH_NORM);
    UTIL_EmitAmbientSound(S().Edict(0), Vector(1, 2, 3), "ambience/wind.wav", 0.5f, ATTN_NONE, 0, 90);
    // The sound after this point must not be printed, so two lines are expected from three sounds.
    S().Command("soundlog off");
    EMIT_SOUND_DYN(e, CHAN_VOICE, "!HELLO", 1, ATTN_NORM, 0, PITCH_NORM);
    std::vector<std::string> lines;
    for (const std::string& text : S().Logs().ConsoleOutput())
        if (text.rfind("SOUND ", 0) == 0) lines.push_back(text);
    const std::string entity = std::to_string(S().EdictNumber(e));
    ASSERT_EQ(lines.size(), 2u);
    // The log shows the sentence as sent, "!0" rather than "!HELLO", and the origin of the
    // speaking entity. An ambient sound shows the position passed by the caller.
    EXPECT_EQ(lines[0], "SOUND entity " + entity + " ch 2 \"!0\" vol 1 attn 0.8 flags 0 pitch 100 at 10 20 30\n");
    EXPECT_EQ(lines[1], "SOUND ambient 0 ch 6 \"ambience/wind.wav\" vol 0.5 attn 0 flags 0 pitch 90 at 1 2 3\n");
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

// Read in binary, so that line ends reach the loader unchanged. A file that cannot be opened gives
// an empty string, which the caller has to check.
std::string BundledFile(const std::string& name) {
    std::ifstream in(host::DefaultGameDir() + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bundled files hold every name and group the game plays, and load cleanly.
TEST_F(SentencesTest, TheBundledFilesHoldWhatTheGamePlays) {
    const std::string sentences = BundledFile("sound/sentences.txt");
    const std::string materials = BundledFile("sound/materials.txt");
    ASSERT_FALSE(sentences.empty());
    ASSERT_FALSE(materials.empty());
    // The materials go in before Load(), which starts the host; TEXTURETYPE_Init() then reads
    // them.
    Game().Put("sound/materials.txt", materials);
    Load(sentences);
    TEXTURETYPE_Init();
    // No warning means that no bundled name is longer than 15 letters, and no error that neither
    // table overflowed.
    EXPECT_TRUE(Alerts(at_warning).empty());
    EXPECT_TRUE(Alerts(at_error).empty());

    for (const char* name : {"!HEV_A0", "!HEV_A1", "!HEV_AAx", "!HEV_AMO0", "!HEV_DMG0", "!HEV_DMG7", "!HEV_DET0",
                             "!HEV_DET4", "!HEV_HLTH1", "!HEV_HLTH3", "!HEV_MED1", "!HEV_HEAL4", "!HEV_HEAL7",
                             "!C1A2_0", "!C1A2_1", "!HELLO"})
        EXPECT_GE(SENTENCEG_Lookup(name, nullptr, 0), 0) << name;
    for (const char* group : {"HEV_DEAD", "NA", "ND", "NF", "NFIRE", "NCHEM", "NRAD", "NCON", "NH", "NG", "EA", "ED",
                              "EF", "EFIRE", "ECHEM", "ERAD", "ECON", "EH", "C1A0_", "C1A1_", "C1A2_", "C1A3_",
                              "C1A4_", "C2A1_", "C2A2_", "C2A3_", "C2A4_", "C2A5_", "C3A1_", "C3A2_"}) {
        const int index = SENTENCEG_GetIndex(group);
        ASSERT_GE(index, 0) << group;
        // Every pick of the group names a sentence of the file.
        char name[32];
        // Picks from 0 to count - 1 name each member once, including those beyond the 32 that
        // random picks can reach. Looking the name up again shows that it fits uncut in the buffer
        // and belongs to a loaded sentence.
        for (int i = 0; i < rgsentenceg[index].count; ++i) {
            USENTENCEG_PickSequential(index, name, sizeof(name), i, 0);
            EXPECT_GE(SENTENCEG_Lookup(name, nullptr, 0), 0) << name;
        }
    }
    // The textures of the bundled maps and the test maps are listed by name.
    for (const char* texture : {"wall", "floor", "ramp", "step", "stone", "ceiling", "water", "metal", "grate"}) {
        bool listed = false;
        // The list is searched directly with an exact comparison, so a texture has to be there
        // under its full name.
        for (int i = 0; i < gcTextures; ++i) listed = listed || std::strcmp(grgszTextureName[i], texture) == 0;
        EXPECT_TRUE(listed) << texture;
    }
    EXPECT_EQ(TEXTURETYPE_Find("floor"), 'T');
    EXPECT_EQ(TEXTURETYPE_Find("metal"), 'M');
}

}  // namespace
}  // namespace sound_test
