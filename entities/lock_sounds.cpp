// The numbered sounds of buttons and doors, and the locked and unlocked
// sounds and sentences both play when a player tries them.
#include "entities/doors.h"

#include <cmath>
#include <cstddef>

#include "sound.h"
#include "util.h"

namespace {

// Turns the sound and sentence numbers given to a button or door into engine strings, and plays
// them when its lock is tried. SetLockSounds fills a locksounds record through ButtonSound and
// SentenceGroup. PlayLockSounds then reads that record and writes its wait times, sentence indexes
// and done flags back into it, so the same record has to be passed on every try. MoverOpenPosition
// stands apart and works out where a mover stops when open.
struct NumberedName {
    int number;
    const char* name;
};

// Numbers without a row give the default sound.
const NumberedName kButtonSounds[] = {
    {0, "common/null.wav"},          {1, "buttons/button1.wav"},       {2, "buttons/button2.wav"},
    {3, "buttons/button3.wav"},      {4, "buttons/button4.wav"},       {5, "buttons/button5.wav"},
    {6, "buttons/button6.wav"},      {7, "buttons/button7.wav"},       {8, "buttons/button8.wav"},
    {10, "buttons/button10.wav"},    {11, "buttons/button11.wav"},     {12, "buttons/latchlocked1.wav"},
    {13, "buttons/latchunlocked1.wav"}, {14, "buttons/lightswitch2.wav"}, {21, "buttons/lever1.wav"},
    {22, "buttons/lever2.wav"},      {23, "buttons/lever3.wav"},       {24, "buttons/lever4.wav"},
    {25, "buttons/lever5.wav"},
};
const char* const kDefaultButtonSound = "buttons/button9.wav";

// Sentence groups by number, from 1.
const char* const kLockedSentences[] = {"NA", "ND", "NF", "NFIRE", "NCHEM", "NRAD", "NCON", "NH", "NG"};
const char* const kUnlockedSentences[] = {"EA", "ED", "EF", "EFIRE", "ECHEM", "ERAD", "ECON", "EH"};

template <std::size_t N>
string_t SentenceGroup(const char* const (&groups)[N], int number) {
    // Number 1 is entry 0, so 0 and anything past the table give the null string, which
    // PlayLockSounds takes as no sentence. The length comes from the array itself: 9 is "NG" among
    // the nine locked groups but nothing among the eight unlocked ones.
    if (number < 1 || number > static_cast<int>(N)) return 0;
    return MAKE_STRING(groups[number - 1]);
}

constexpr float kButtonSoundWait = 0.5f;
constexpr float kDoorSoundWait = 3.0f;
constexpr float kSentenceWait = 6.0f;

}  // namespace

const char* ButtonSound(int sound) {
    for (const NumberedName& row : kButtonSounds)
        if (row.number == sound) return row.name;
    // 9 has no row and ends here, as do 15 to 20 and negative numbers, so the result is never
    // null.
    return kDefaultButtonSound;
}

void SetLockSounds(locksounds& ls, int lockedSound, int lockedSentence, int unlockedSound, int unlockedSentence) {
    // Zero must be caught here, since ButtonSound would turn it into common/null.wav. A sound left
    // at zero keeps what the record held, while both sentences below are overwritten in any case.
    if (lockedSound) {
        const char* name = ButtonSound(lockedSound);
        PRECACHE_SOUND(name);
        ls.lockedSound = MAKE_STRING(name);
    }
    if (unlockedSound) {
        const char* name = ButtonSound(unlockedSound);
        PRECACHE_SOUND(name);
        ls.unlockedSound = MAKE_STRING(name);
    }
    ls.lockedSentence = SentenceGroup(kLockedSentences, lockedSentence);
    ls.unlockedSentence = SentenceGroup(kUnlockedSentences, unlockedSentence);
}

void PlayLockSounds(entvars_s* vars, locksounds* ls, int locked, int button) {
    if (!vars || !ls) return;
    const float now = gpGlobals->time;
    string_t sound = locked ? ls->lockedSound : ls->unlockedSound;
    string_t sentence = locked ? ls->lockedSentence : ls->unlockedSentence;
    // These are references, so the writes further down land in the record, on the side that was
    // tried.
    int& index = locked ? ls->lockedSentenceIndex : ls->unlockedSentenceIndex;
    int& otherIndex = locked ? ls->unlockedSentenceIndex : ls->lockedSentenceIndex;
    unsigned char& done = locked ? ls->lockedSentenceDone : ls->unlockedSentenceDone;

    const bool playSound = !FStringNull(sound) && now > ls->nextSoundTime;
    const bool playSentence = !FStringNull(sentence) && !done && now > ls->nextSentenceTime;
    if (playSound) {
        // When a sentence starts in the same call the sound drops to a quarter volume, so the
        // speech stays audible over it.
        const float volume = playSentence ? 0.25f : 1.0f;
        EMIT_SOUND_DYN(ENT(vars), CHAN_ITEM, STRING(sound), volume, ATTN_NORM, 0, PITCH_NORM);
        // Locked and unlocked share this time. A door that sounds at 10.0 is mute until after
        // 13.0, a button until after 10.5.
        ls->nextSoundTime = now + (button ? kButtonSoundWait : kDoorSoundWait);
    }
    if (playSentence) {
        const int previous = index;
        index = SENTENCEG_PlaySequentialSz(ENT(vars), STRING(sentence), 0.85f, ATTN_NORM, 0, PITCH_NORM, previous, 0);
        // A sentence on one side sends the other side's sequence back to its start.
        otherIndex = 0;
        // The group has nothing more to say: this side stays quiet from now on.
        done = index == previous ? 1 : 0;
        ls->nextSentenceTime = now + kSentenceWait;
    }
}

Vector MoverOpenPosition(const entvars_s* vars, const Vector& closed, float lip) {
    const Vector& dir = vars->movedir;
    const Vector& size = vars->size;
    // Travel is the size along the direction, less 2 units per axis and the lip. With direction
    // (1, 0, 0), size 64 and lip 8 it is 62 - 8 = 54. The absolute values keep each part positive
    // for a negative direction, whose sign comes back in when dir is multiplied by travel.
    const float travel = std::fabs(dir.x * (size.x - 2)) + std::fabs(dir.y * (size.y - 2)) +
                         std::fabs(dir.z * (size.z - 2)) - lip;
    const Vector open = closed + dir * travel;
    // A lip, size or direction from the map that is not a number leaves
    // the mover nowhere to go.
    if (!std::isfinite(open.x) || !std::isfinite(open.y) || !std::isfinite(open.z)) return closed;
    return open;
}
