// The kill handling's pieces that need no entity: the weapon names clients
// and the log see, the bracketed suffix of a kill line, the verdict on an
// unfair kill, and the match-kill test. The rules feed them names, counts
// and settings; every text here is bounded.
#pragma once

#include <cstddef>

// The suffix of a kill line holds this many characters; a longer suffix
// is cut.
constexpr std::size_t kKillSuffixChars = 80;
// Rune bits (CBasePlayer::m_iRune).
constexpr int RUNE_CROWBAR = 1;
constexpr int RUNE_GRENADE = 2;
constexpr int RUNE_357 = 4;
constexpr int RUNE_HEALTH = 8;
constexpr int RUNE_ARMOR = 16;
constexpr int RUNE_SHOTGUN = 32;

// The class name without the first matching prefix of "weapon_",
// "monster_" and "func_" (a pointer into the same text).
const char* StripKillPrefix(const char* className);
// The hornet gun's fire modes as kill names; null for a mode outside 0..4
// (the weapon then keeps its own name).
const char* HornetModeName(int mode);
// The name the log uses for a weapon name the clients see: "egon" is
// "gluon gun", "gauss" is "tau_cannon", anything else unchanged.
const char* KillLogName(const char* name);
// The name of a victim's weapon in the log (already stripped): the log
// names and "rpg_rocket", "hand_grenade".
const char* DefendingWeaponLogName(const char* name);
// " (location \"...\")" for a hit group; "generic" for any group outside 1..7.
const char* KillLocationText(int hitGroup);
// The rune's name in a kill line; "" for anything but one rune bit.
const char* KillRuneName(int rune);

// A bounded text the kill line's suffix is built in, part by part.
class KillSuffix {
public:
    KillSuffix() { text_[0] = '\0'; }
    void Append(const char* part);
    // " (defgun \"<name>\")"
    void AppendDefendingWeapon(const char* name);
    // " (rune \"<name>\")"
    void AppendRune(int rune);
    const char* Text() const { return text_; }

private:
    char text_[kKillSuffixChars + 1];
    std::size_t length_ = 0;
};

// What an unfair kill (a spawn kill or a type kill) means for the killer,
// from his count of such kills after this one and the server's limit
// (0: never ban).
struct UnfairKillVerdict {
    int remaining;  // kills left before a ban (limit - count)
    bool showNote;  // "(%d more and you're banned)" goes with the taunt
    bool ban;
};
UnfairKillVerdict JudgeUnfairKill(int unfairKills, int limit);

// The match-kill test of one kill. Null names stand for "holds nothing".
struct MatchKillFacts {
    bool matchKillsOn;               // "sr_matchkills" is not 0
    const char* weaponName;          // the kill's weapon name (stripped)
    const char* victimItemClass;     // the victim's active item, or null
    const char* killerItemClass;     // the killer's active item, or null
    int killerRune;
};
bool IsMatchKill(const MatchKillFacts& facts);
