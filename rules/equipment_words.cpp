/*
 * Turns the semicolon-separated lists of the spawn equipment into entity class names and bit
 * masks. EquipWords cuts a list into pieces of the caller's own text, and each piece travels with
 * its length to the lookups, which compare it with small constant tables. Nothing is copied until
 * a class name is built, so the list's text must stay alive and unchanged while its words are in
 * use.
 */
#include "rules/equipment_words.h"

#include <cstring>

namespace {

struct GunRow {
    const char* word;
    int bit;
};
// Every word of "sr_guns" that names a gun, with its "sr_g" bit.
constexpr GunRow kGunRows[] = {
    {"crowbar", 0x1},     {"9mmhandgun", 0x2},  {"glock", 0x2},     {"357", 0x4},        {"python", 0x4},
    {"9mmAR", 0x8},       {"mp5", 0x8},         {"shotgun", 0x10},  {"egon", 0x20},      {"gauss", 0x40},
    {"rpg", 0x80},        {"hornetgun", 0x100}, {"tripmine", 0x200}, {"satchel", 0x400}, {"handgrenade", 0x800},
    {"snark", 0x1000},    {"crossbow", 0x2000},
};

struct AliasRow {
    const char* alias;
    const char* name;
};
constexpr AliasRow kGunAliases[] = {
    {"weapon_glock", "weapon_9mmhandgun"},
    {"weapon_mp5", "weapon_9mmAR"},
    {"weapon_python", "weapon_357"},
};

struct ItemRow {
    const char* word;
    const char* item;
};
constexpr ItemRow kItemRows[] = {
    {"longjump", "item_longjump"},
    {"battery", "item_battery"},
};

// The word is not terminated, so the lengths must agree too; strncmp alone would accept "mp" for
// "mp5".
bool WordIs(const char* word, size_t length, const char* name) {
    return std::strlen(name) == length && std::strncmp(word, name, length) == 0;
}

}  // namespace

// The row order is also the order of the values EquipModMask takes, so a row moved here must move
// at its caller.
const EquipModRow kEquipModRows[10] = {
    {0x1, CvarId::sr_cbar_mod},    {0x8, CvarId::sr_mp5_mod},      {0x10, CvarId::sr_shotty_mod},
    {0x20, CvarId::sr_gluon_mod},  {0x40, CvarId::sr_tau_mod},     {0x80, CvarId::sr_rpg_mod},
    {0x100, CvarId::sr_hornet_mod}, {0x200, CvarId::sr_trip_mod},  {0x1000, CvarId::sr_snarks_mod},
    {0x2000, CvarId::sr_xbow_mod},
};

EquipWords::EquipWords(const char* text) : m_pCursor(text ? text : ""), m_pEnd(nullptr) {
    // Counting stops at the limit, so nothing beyond it is read; a word that crosses it is cut
    // there.
    size_t length = 0;
    while (length < kEquipListLimit && m_pCursor[length] != '\0') ++length;
    m_pEnd = m_pCursor + length;
}

// For ";;mp5;rpg" the first call skips two semicolons and gives "mp5" with length 3; the cursor
// then rests on the semicolon that the next call skips.
bool EquipWords::Next(const char** word, size_t* length) {
    while (m_pCursor < m_pEnd && *m_pCursor == ';') ++m_pCursor;
    if (m_pCursor >= m_pEnd) return false;
    const char* start = m_pCursor;
    while (m_pCursor < m_pEnd && *m_pCursor != ';') ++m_pCursor;
    *word = start;
    *length = static_cast<size_t>(m_pCursor - start);
    return true;
}

bool EquipClassName(const char* prefix, const char* word, size_t length, bool gunAliases, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    const size_t prefixLength = std::strlen(prefix);
    // Tested before any copying: after "weapon_" (7 characters) a word may have at most 72, and
    // capacity must leave room for the terminator.
    if (prefixLength + length > kEquipClassNameMax || prefixLength + length >= capacity) return false;
    std::memcpy(out, prefix, prefixLength);
    std::memcpy(out + prefixLength, word, length);
    out[prefixLength + length] = '\0';
    if (!gunAliases) return true;
    // The table holds whole class names, so it is searched with the finished name.
    for (const AliasRow& row : kGunAliases) {
        if (std::strcmp(out, row.alias) != 0) continue;
        if (std::strlen(row.name) >= capacity) return false;
        std::memcpy(out, row.name, std::strlen(row.name) + 1);
        break;
    }
    return true;
}

const char* EquipItemClass(const char* word, size_t length) {
    for (const ItemRow& row : kItemRows)
        if (WordIs(word, length, row.word)) return row.item;
    return "";
}

int EquipGunBit(const char* word, size_t length) {
    for (const GunRow& row : kGunRows)
        if (WordIs(word, length, row.word)) return row.bit;
    return 0;
}

// Synonyms and repeats fall on the same bit: "glock;9mmhandgun;rpg" gives 0x2 | 0x80 = 0x82.
int EquipGunMask(const char* list) {
    EquipWords words(list);
    const char* word = nullptr;
    size_t length = 0;
    int mask = 0;
    while (words.Next(&word, &length)) mask |= EquipGunBit(word, length);
    return mask;
}

int EquipModMask(const float values[10]) {
    int mask = 0;
    for (size_t i = 0; i < 10; ++i)
        if (values[i] != 0) mask |= kEquipModRows[i].bit;
    return mask;
}
