// The sentence index and groups of "sound/sentences.txt", the EMIT_ family
// that resolves sentence names, and the suit's voice.
#include "sound.h"

#include <cstdio>
#include <cstring>

#include "enginecallback.h"
#include "sound_text.h"
#include "util.h"

// Names in file order, without the "!". The row number matters: SENTENCEG_Lookup turns it into the
// "!n" text handed to the engine, so rows must not be sorted or removed.
char gszallsentencenames[CVOXFILESENTENCEMAX][CBSENTENCENAME_MAX];
int gcallsentences = 0;
// Filled from the front without gaps. The first slot with an empty name or a zero count ends the
// list for the loops that walk it.
sentenceg rgsentenceg[CSENTENCEG_MAX];
// Stays false until the whole file has been indexed; the SENTENCEG_ and USENTENCEG_ functions
// other than the loader do nothing or answer -1 before that.
bool fSentencesInit = false;

namespace {

constexpr const char* kSentencesFile = "sound/sentences.txt";
constexpr int kSentenceNameChars = CBSENTENCENAME_MAX - 1;
// Room for "!" + a group name + a pick number.
constexpr std::size_t kSentenceText = 64;

// Copies at most capacity - 1 characters and always terminates.
void CopyBounded(char* out, std::size_t capacity, const char* text) {
    if (!out || capacity == 0) return;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length >= capacity) length = capacity - 1;
    // Skipped for length 0, which also keeps a null text away from memcpy.
    if (length > 0) std::memcpy(out, text, length);
    out[length] = '\0';
}

// "!GROUPn" into the caller's buffer.
void WriteGroupSentence(char* out, std::size_t capacity, int isentenceg, int pick) {
    // The group number is not checked here; callers pass it through ValidGroup first.
    if (!out || capacity == 0) return;
    std::snprintf(out, capacity, "!%s%d", rgsentenceg[isentenceg].szgroupname, pick);
}

// Tests the table bounds only. An unused slot passes, and the pick functions turn it down by its
// zero count.
bool ValidGroup(int isentenceg) { return isentenceg >= 0 && isentenceg < CSENTENCEG_MAX; }

// The group a name belongs to: the name without its trailing digits, when
// it has both digits and something before them. Empty otherwise.
void GroupNameOf(const char* name, char (&group)[CBSENTENCENAME_MAX]) {
    group[0] = '\0';
    const std::size_t length = std::strlen(name);
    std::size_t end = length;
    while (end > 0 && sound_text::IsDigit(name[end - 1])) --end;
    // "HG_ALERT12" gives "HG_ALERT". A name without digits has end == length and one made of
    // digits alone has end == 0; neither forms a group.
    if (end == length || end == 0) return;
    const std::size_t kept = end < static_cast<std::size_t>(kSentenceNameChars) ? end : kSentenceNameChars;
    std::memcpy(group, name, kept);
    group[kept] = '\0';
}

// Stop ends the reading, but what was indexed up to then stays in use.
enum class LineResult { Ignored, Stored, Stop };

// One piece of the file: a name and its group, or nothing.
LineResult IndexSentenceLine(const char* piece, int& groups) {
    const char* p = piece;
    while (*p == ' ') ++p;
    if (!sound_text::IsLetter(*p)) return LineResult::Ignored;  // empty, a comment, or not a name
    const char* nameEnd = std::strchr(p, ' ');
    // A name counts only when a space follows it, so a name alone on its line is not indexed.
    if (!nameEnd) return LineResult::Ignored;

    if (gcallsentences >= CVOXFILESENTENCEMAX) {
        ALERT(at_error, "Too many sentences in sentences.txt!\n");
        return LineResult::Stop;
    }
    char full[sound_text::kPieceChars + 1];
    const std::size_t length = static_cast<std::size_t>(nameEnd - p);
    // The name is part of a piece of at most kPieceChars characters, so it fits with its
    // terminator.
    std::memcpy(full, p, length);
    full[length] = '\0';
    // Only a warning: the name is still stored, cut to kSentenceNameChars, and must be looked up
    // in that short form.
    if (length > static_cast<std::size_t>(kSentenceNameChars))
        ALERT(at_warning, "Sentence %s longer than %d letters\n", full, kSentenceNameChars);
    char* stored = gszallsentencenames[gcallsentences];
    CopyBounded(stored, CBSENTENCENAME_MAX, full);
    ++gcallsentences;

    // Groups come from the stored name, so that a pick's "!GROUPn" finds it.
    char group[CBSENTENCENAME_MAX];
    GroupNameOf(stored, group);
    if (!group[0]) return LineResult::Stored;
    // Compares with the latest group only, so the sentences of a group must stand together in the
    // file. The order A0, A1, B0, A2 makes three groups, the last a second "A" that a search by
    // name never reaches. The count grows by one per line whatever the digits say; as picks run
    // from 0 to count - 1, numbering has to start at 0 and have no gaps.
    if (groups > 0 && std::strcmp(rgsentenceg[groups - 1].szgroupname, group) == 0) {
        ++rgsentenceg[groups - 1].count;
        return LineResult::Stored;
    }
    if (groups >= CSENTENCEG_MAX) {
        ALERT(at_error, "Too many sentence groups in sentences.txt!\n");
        return LineResult::Stop;
    }
    CopyBounded(rgsentenceg[groups].szgroupname, CBSENTENCENAME_MAX, group);
    rgsentenceg[groups].count = 1;
    ++groups;
    return LineResult::Stored;
}

}  // namespace

void SENTENCEG_Init() {
    // A failed load leaves the flag false, so a later call tries again; after a success further
    // calls change nothing.
    if (fSentencesInit) return;
    int length = 0;
    unsigned char* buffer = LOAD_FILE(kSentencesFile, &length);
    if (!buffer) return;

    std::memset(gszallsentencenames, 0, sizeof(gszallsentencenames));
    std::memset(rgsentenceg, 0, sizeof(rgsentenceg));
    gcallsentences = 0;

    const char* data = reinterpret_cast<const char*>(buffer);
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::size_t pos = 0;
    int groups = 0;
    char piece[sound_text::kPieceChars + 1];
    while (sound_text::NextPiece(data, size, pos, piece))
        if (IndexSentenceLine(piece, groups) == LineResult::Stop) break;

    // The names were copied into the tables, so nothing points into the file buffer any more.
    FREE_FILE(buffer);
    // Must come before the loop below, because USENTENCEG_InitLRU returns at once while the flag
    // is false and the lists would stay all zeros.
    fSentencesInit = true;
    for (int i = 0; i < CSENTENCEG_MAX && rgsentenceg[i].count > 0; ++i)
        USENTENCEG_InitLRU(rgsentenceg[i].rgblru, rgsentenceg[i].count);
}

// Answers the row of the first matching name, with or without the leading "!". When nothing
// matches, sentencenum is left unwritten, so callers test for -1 before using it.
int SENTENCEG_Lookup(const char* sample, char* sentencenum, std::size_t capacity) {
    if (!fSentencesInit || !sample) return -1;
    const char* name = sample[0] == '!' ? sample + 1 : sample;
    for (int i = 0; i < gcallsentences; ++i) {
        if (!FStrEqNoCase(name, gszallsentencenames[i])) continue;
        if (sentencenum && capacity > 0) std::snprintf(sentencenum, capacity, "!%d", i);
        return i;
    }
    return -1;
}

// Matches the exact case, through strcmp, and takes the group name without digits or "!".
int SENTENCEG_GetIndex(const char* groupName) {
    if (!fSentencesInit || !groupName) return -1;
    for (int i = 0; i < CSENTENCEG_MAX && rgsentenceg[i].szgroupname[0]; ++i)
        if (std::strcmp(groupName, rgsentenceg[i].szgroupname) == 0) return i;
    return -1;
}

void USENTENCEG_InitLRU(unsigned char* plru, int count) {
    if (!fSentencesInit || !plru) return;
    // A group larger than the list has random picks from its first CSENTENCE_LRU_MAX sentences
    // only; sequential picks still reach the rest.
    const int n = count < CSENTENCE_LRU_MAX ? count : CSENTENCE_LRU_MAX;
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) plru[i] = static_cast<unsigned char>(i);
    // Swapping keeps every number from 0 to n - 1 in the list exactly once, which the no-repeat
    // picks rely on. With n = 3 the list starts as 0, 1, 2 and gets 12 swap attempts.
    for (int swap = 0; swap < 4 * n; ++swap) {
        const int a = RANDOM_INT(0, n - 1);
        const int b = RANDOM_INT(0, n - 1);
        // Out-of-range answers of the engine are not trusted as indices.
        if (a < 0 || a >= n || b < 0 || b >= n) continue;
        const unsigned char held = plru[a];
        plru[a] = plru[b];
        plru[b] = held;
    }
}

// Takes the first unused entry and marks it, so no sentence repeats until the list is used up. A
// list of 2, 0, 1 yields those picks in that order and is then shuffled anew; the new list may
// begin with the sentence just played.
int USENTENCEG_Pick(int isentenceg, char* szfound, std::size_t capacity) {
    if (!fSentencesInit || !ValidGroup(isentenceg)) return -1;
    sentenceg& group = rgsentenceg[isentenceg];
    // The same cap as in USENTENCEG_InitLRU, so entries beyond the filled part are never read.
    const int n = group.count < CSENTENCE_LRU_MAX ? group.count : CSENTENCE_LRU_MAX;
    if (n <= 0) return -1;
    // A refilled list always has an unused entry, so two passes suffice.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            if (group.rgblru[i] == SENTENCE_LRU_USED) continue;
            const int pick = group.rgblru[i];
            group.rgblru[i] = SENTENCE_LRU_USED;
            WriteGroupSentence(szfound, capacity, isentenceg, pick);
            return pick;
        }
        USENTENCEG_InitLRU(group.rgblru, group.count);
    }
    return -1;
}

// Answers the pick to pass in next time, not the one written. With 4 sentences, ipick 2 writes
// number 2 and answers 3; ipick 4 is lowered to 3 and answers 4 again, so the last sentence
// repeats from then on.
int USENTENCEG_PickSequential(int isentenceg, char* szfound, std::size_t capacity, int ipick, int) {
    if (!fSentencesInit || !ValidGroup(isentenceg)) return -1;
    const int count = rgsentenceg[isentenceg].count;
    if (count <= 0) return -1;
    if (ipick >= count) ipick = count - 1;
    // A stored pick that went negative (a bad saved game) starts again.
    if (ipick < 0) ipick = 0;
    WriteGroupSentence(szfound, capacity, isentenceg, ipick);
    return ipick + 1;
}

int SENTENCEG_PlayRndSz(edict_s* entity, const char* groupName, float volume, float attenuation, int flags,
                        int pitch) {
    if (!fSentencesInit) return -1;
    const int isentenceg = SENTENCEG_GetIndex(groupName);
    if (isentenceg < 0) {
        ALERT(at_console, "No such sentence group %s\n", groupName ? groupName : "");
        return -1;
    }
    return SENTENCEG_PlayRndI(entity, isentenceg, volume, attenuation, flags, pitch);
}

int SENTENCEG_PlayRndI(edict_s* entity, int isentenceg, float volume, float attenuation, int flags, int pitch) {
    if (!fSentencesInit) return -1;
    char name[kSentenceText] = "";
    const int pick = USENTENCEG_Pick(isentenceg, name, sizeof(name));
    // The name goes out as "!GROUPn"; EMIT_SOUND_DYN translates it to its row number. The pick is
    // used up and returned even if that lookup finds nothing.
    if (pick >= 0 && name[0]) EMIT_SOUND_DYN(entity, CHAN_VOICE, name, volume, attenuation, flags, pitch);
    return pick;
}

// The caller keeps the result and hands it back as ipick to move through the group. Unlike the
// random version, an unknown group is not reported.
int SENTENCEG_PlaySequentialSz(edict_s* entity, const char* groupName, float volume, float attenuation, int flags,
                               int pitch, int ipick, int freset) {
    if (!fSentencesInit) return -1;
    const int isentenceg = SENTENCEG_GetIndex(groupName);
    if (isentenceg < 0) return -1;
    char name[kSentenceText] = "";
    const int next = USENTENCEG_PickSequential(isentenceg, name, sizeof(name), ipick, freset);
    if (next >= 0 && name[0]) EMIT_SOUND_DYN(entity, CHAN_VOICE, name, volume, attenuation, flags, pitch);
    return next;
}

// ipick is the number that was played: the result of a random play as it is, but one less than the
// result of a sequential play.
void SENTENCEG_Stop(edict_s* entity, int isentenceg, int ipick) {
    if (!fSentencesInit || !ValidGroup(isentenceg) || ipick < 0) return;
    char name[kSentenceText];
    WriteGroupSentence(name, sizeof(name), isentenceg, ipick);
    // Uses the channel and the name translation of the play functions, so the stop names the same
    // sentence.
    EMIT_SOUND_DYN(entity, CHAN_VOICE, name, 0, 0, SND_STOP, PITCH_NORM);
}

void EMIT_SOUND_DYN(edict_s* entity, int channel, const char* sample, float volume, float attenuation, int flags,
                    int pitch) {
    if (!sample) return;
    if (sample[0] != '!') {
        ENGINE_EMIT_SOUND(entity, channel, sample, volume, attenuation, flags, pitch);
        return;
    }
    char number[kSentenceText];
    // For example, "!HG_ALERT0" stored in row 12 reaches the engine as "!12". An unknown sentence
    // is dropped, since the engine would otherwise get a name in place of a number.
    if (SENTENCEG_Lookup(sample, number, sizeof(number)) < 0) {
        ALERT(at_aiconsole, "Unable to find %s in sentences.txt\n", sample);
        return;
    }
    ENGINE_EMIT_SOUND(entity, channel, number, volume, attenuation, flags, pitch);
}

// The same "!" translation as EMIT_SOUND_DYN, for a sound placed at a position; an unknown
// sentence is dropped without a report.
void UTIL_EmitAmbientSound(edict_s* entity, const Vector& position, const char* sample, float volume,
                           float attenuation, int flags, int pitch) {
    if (!sample) return;
    if (sample[0] != '!') {
        ENGINE_EMIT_AMBIENT_SOUND(entity, position.Data(), sample, volume, attenuation, flags, pitch);
        return;
    }
    char number[kSentenceText];
    if (SENTENCEG_Lookup(sample, number, sizeof(number)) < 0) return;
    ENGINE_EMIT_AMBIENT_SOUND(entity, position.Data(), number, volume, attenuation, flags, pitch);
}

namespace {

// The suit speaks at its own volume, a little off pitch half of the time.
bool SuitVoice(float& volume, int& pitch) {
    volume = GET_CVAR_FLOAT("suitvolume");
    // Written as a negated comparison so that a volume that is not a number is refused as well.
    // The pitch is unset on this path, so callers may use it only after true.
    if (!(volume > SUIT_VOLUME_MIN)) return false;
    pitch = PITCH_NORM;
    // The second draw gives a pitch from 98 to 104.
    if (RANDOM_INT(0, 1) == 1) pitch = RANDOM_INT(0, 6) + 98;
    return true;
}

}  // namespace

// Plays on CHAN_SUIT, while the two group versions below go through the random play functions and
// so use CHAN_VOICE.
void EMIT_SOUND_SUIT(edict_s* entity, const char* sample) {
    float volume;
    int pitch;
    if (SuitVoice(volume, pitch)) EMIT_SOUND_DYN(entity, CHAN_SUIT, sample, volume, ATTN_NORM, 0, pitch);
}

// A suit that is turned down returns before the pick, so no sentence of the group is used up in
// silence.
void EMIT_GROUPID_SUIT(edict_s* entity, int isentenceg) {
    float volume;
    int pitch;
    if (SuitVoice(volume, pitch)) SENTENCEG_PlayRndI(entity, isentenceg, volume, ATTN_NORM, 0, pitch);
}

void EMIT_GROUPNAME_SUIT(edict_s* entity, const char* groupName) {
    float volume;
    int pitch;
    if (SuitVoice(volume, pitch)) SENTENCEG_PlayRndSz(entity, groupName, volume, ATTN_NORM, 0, pitch);
}
