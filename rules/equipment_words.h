// The spawn equipment's word lists ("sr_guns", "sr_ammo", "sr_items") and the
// bit table behind "sr_g" and "sr_mods": pure functions of text and values.
#pragma once

#include <cstddef>

#include "engine/game.h"

// Only this much of a list's text is read.
constexpr size_t kEquipListLimit = 1023;
// A class name built from a word has at most this many characters.
constexpr size_t kEquipClassNameMax = 79;

// Walks the ";"-separated words of a list, skipping empty ones, within the
// first kEquipListLimit characters of the text.
class EquipWords {
public:
    explicit EquipWords(const char* text);
    // The next word (not terminated) and its length; false at the end.
    bool Next(const char** word, size_t* length);

private:
    const char* m_pCursor;
    const char* m_pEnd;
};

// prefix + word into out, a gun word's alias replaced ("weapon_glock" is
// "weapon_9mmhandgun", "weapon_mp5" "weapon_9mmAR", "weapon_python"
// "weapon_357"; aliases only when gunAliases). False, out empty, when the
// name would be longer than kEquipClassNameMax or out is too small.
bool EquipClassName(const char* prefix, const char* word, size_t length, bool gunAliases, char* out, size_t capacity);

// The item class of an "sr_items" word: "item_longjump", "item_battery", or
// "" for any other word.
const char* EquipItemClass(const char* word, size_t length);

// The "sr_g" bit of a gun word (aliases included), 0 for any other word.
int EquipGunBit(const char* word, size_t length);
// The "sr_g" mask of a whole list.
int EquipGunMask(const char* list);

struct EquipModRow {
    int bit;
    CvarId variable;
};
extern const EquipModRow kEquipModRows[10];
// The "sr_mods" mask: the bit of every switch whose value is not 0.
int EquipModMask(const float values[10]);
