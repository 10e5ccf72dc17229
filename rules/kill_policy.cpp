/*
 * Turns the facts of a kill into the names and suffix text of its kill line, and into two verdicts
 * the rules act on. The names come from small fixed tables, and a KillSuffix joins the parts in a
 * buffer of its own; otherwise nothing is kept between calls. A name that is not replaced is
 * answered as a pointer into the caller's text, so it lives only as long as that text.
 */
#include "rules/kill_policy.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct NamePair {
    const char* from;
    const char* to;
};

constexpr const char* kKillPrefixes[] = {"weapon_", "monster_", "func_"};

// The position is the fire mode, so reordering these renames the kills.
constexpr const char* kHornetModes[] = {"squidspit", "zapgun", "multizapper", "freezeray", "snarklauncher"};

constexpr NamePair kLogNames[] = {{"egon", "gluon gun"}, {"gauss", "tau_cannon"}};

// Repeats the rows of kLogNames, so a weapon reads the same in the log whether killer or victim
// held it.
constexpr NamePair kDefendingLogNames[] = {
    {"egon", "gluon gun"}, {"gauss", "tau_cannon"}, {"rpg", "rpg_rocket"}, {"handgrenade", "hand_grenade"}};

// By hit group 1..7; index 0 is the text of every other group.
constexpr const char* kLocations[] = {
    " (location \"generic\")",  " (location \"head\")",      " (location \"chest\")",
    " (location \"stomach\")",  " (location \"left arm\")",  " (location \"right arm\")",
    " (location \"left leg\")", " (location \"right leg\")",
};

struct RuneName {
    int bit;
    const char* name;
};
constexpr RuneName kRuneNames[] = {
    {1, "crowbar"}, {2, "grenade"}, {4, "357"}, {8, "health"}, {16, "armor"}, {32, "shotgun"},
};

template <std::size_t N>
const char* Rename(const NamePair (&table)[N], const char* name) {
    if (!name) return "";
    for (const NamePair& pair : table)
        if (std::strcmp(name, pair.from) == 0) return pair.to;
    return name;
}

// Null equals nothing, not even another null, so two empty-handed players do not count as holding
// the same item.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

const char* StripKillPrefix(const char* className) {
    if (!className) return "";
    // At most one prefix is removed: "func_weapon_x" becomes "weapon_x".
    for (const char* prefix : kKillPrefixes) {
        const std::size_t n = std::strlen(prefix);
        if (std::strncmp(className, prefix, n) == 0) return className + n;
    }
    return className;
}

const char* HornetModeName(int mode) {
    constexpr int kCount = static_cast<int>(sizeof(kHornetModes) / sizeof(kHornetModes[0]));
    return mode >= 0 && mode < kCount ? kHornetModes[mode] : nullptr;
}

const char* KillLogName(const char* name) { return Rename(kLogNames, name); }
const char* DefendingWeaponLogName(const char* name) { return Rename(kDefendingLogNames, name); }

const char* KillLocationText(int hitGroup) {
    constexpr int kLast = static_cast<int>(sizeof(kLocations) / sizeof(kLocations[0])) - 1;
    return hitGroup >= 1 && hitGroup <= kLast ? kLocations[hitGroup] : kLocations[0];
}

const char* KillRuneName(int rune) {
    for (const RuneName& row : kRuneNames)
        if (row.bit == rune) return row.name;
    return "";
}

void KillSuffix::Append(const char* part) {
    if (!part) return;
    // length_ never exceeds kKillSuffixChars, so this cannot wrap, and the array's extra byte
    // stays free for the terminator. With 70 characters held, a part of 20 keeps its first 10.
    const std::size_t room = kKillSuffixChars - length_;
    const std::size_t n = std::min(std::strlen(part), room);
    std::memcpy(text_ + length_, part, n);
    length_ += n;
    text_[length_] = '\0';
}

void KillSuffix::AppendDefendingWeapon(const char* name) {
    char part[kKillSuffixChars + 1];
    std::snprintf(part, sizeof(part), " (defgun \"%s\")", name ? name : "");
    Append(part);
}

void KillSuffix::AppendRune(int rune) {
    char part[kKillSuffixChars + 1];
    std::snprintf(part, sizeof(part), " (rune \"%s\")", KillRuneName(rune));
    Append(part);
}

UnfairKillVerdict JudgeUnfairKill(int unfairKills, int limit) {
    UnfairKillVerdict verdict{};
    // Computed wide: a limit near the int range must not wrap.
    const long long remaining = static_cast<long long>(limit) - unfairKills;
    verdict.remaining = static_cast<int>(std::clamp<long long>(remaining, INT_MIN, INT_MAX));
    // With a limit of 5, the fourth such kill leaves 1 and shows the note, and the fifth leaves 0
    // and bans.
    verdict.showNote = limit != 0 && remaining > 0;
    verdict.ban = limit != 0 && remaining < 1;
    return verdict;
}

bool IsMatchKill(const MatchKillFacts& f) {
    const char* weapon = f.weaponName ? f.weaponName : "";
    // The only test that obeys the server setting and the killer's rune; the two below hold
    // regardless of both.
    if (f.matchKillsOn && std::strcmp(weapon, "tripmine") != 0 && std::strcmp(weapon, "snark") != 0 &&
        Same(f.victimItemClass, f.killerItemClass) && f.killerRune == 0)
        return true;
    // A thrown crowbar matches a victim who holds a crowbar or nothing.
    if (std::strcmp(weapon, "flying_crowbar") == 0 &&
        (!f.victimItemClass || std::strcmp(f.victimItemClass, "weapon_crowbar") == 0))
        return true;
    // Last case: an empty-handed victim against a killer holding the crowbar, whatever weapon name
    // the kill carries.
    return !f.victimItemClass && Same(f.killerItemClass, "weapon_crowbar");
}
