// The in-memory global entity state (its saved-game chunks and entry
// points 12 and 13 are in globalstate_save.cpp).
#include "globalstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enginecallback.h"
#include "util.h"

CGlobalState gGlobalState;
int gInitHUD = 1;

namespace {

// Indexed by the GLOBALESTATE value, so the order must follow that enum.
const char* const kStateNames[] = {"Off", "On", "Dead"};

const char* StateName(GLOBALESTATE state) {
    return (state >= GLOBAL_OFF && state <= GLOBAL_DEAD) ? kStateNames[state] : "Off";
}

}  // namespace

void GlobalStateCopyName(char* out, int size, const char* text) {
    // Passing the text as an argument to "%s" keeps percent signs in a name from being read as
    // formatting. A null text is stored as an empty string.
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text ? text : "");
}

bool GlobalStateNameMatches(const char* stored, int size, const char* text) {
    // The stored field holds the text cut to fit; cut the text the same way,
    // so a long name finds its own record.
    char cut[GLOBAL_NAME_SIZE];
    // A 70-character name was stored as its first 63, so it is cut to 63 here too. Names that
    // agree in those 63 characters therefore share a record.
    GlobalStateCopyName(cut, size < GLOBAL_NAME_SIZE ? size : GLOBAL_NAME_SIZE, text);
    return std::strcmp(stored, cut) == 0;
}

// Because EntityAdd prepends, the newest of several records with one name is found, and the older
// ones stay hidden behind it.
globalentity_t* CGlobalState::Find(string_t globalName) {
    if (FStringNull(globalName)) return nullptr;
    const char* name = STRING(globalName);
    for (globalentity_t* record = m_pFirstRecord; record; record = record->pNext) {
        if (GlobalStateNameMatches(record->name, GLOBAL_NAME_SIZE, name)) return record;
    }
    return nullptr;
}

void CGlobalState::EntityAdd(string_t globalName, string_t levelName, GLOBALESTATE state) {
    // Zeroed memory also clears the bytes after each terminator, which matters because the save
    // table covers the arrays at full size.
    auto* record = static_cast<globalentity_t*>(std::calloc(1, sizeof(globalentity_t)));
    // When memory runs out nothing is added and the count is unchanged.
    if (!record) return;
    GlobalStateCopyName(record->name, GLOBAL_NAME_SIZE, STRING(globalName));
    GlobalStateCopyName(record->levelName, GLOBAL_LEVEL_SIZE, STRING(levelName));
    record->state = state;
    record->pNext = m_pFirstRecord;
    m_pFirstRecord = record;
    // The count must match the list's length, as Save writes it first and stops at that many
    // records.
    m_listCount++;
}

void CGlobalState::EntitySetState(string_t globalName, GLOBALESTATE state) {
    // An unknown name is ignored; no record is created.
    if (globalentity_t* record = Find(globalName)) record->state = state;
}

GLOBALESTATE CGlobalState::EntityGetState(string_t globalName) {
    const globalentity_t* record = Find(globalName);
    return record ? record->state : GLOBAL_OFF;
}

void CGlobalState::EntityUpdate(string_t globalName, string_t levelName) {
    if (globalentity_t* record = Find(globalName))
        GlobalStateCopyName(record->levelName, GLOBAL_LEVEL_SIZE, STRING(levelName));
}

void CGlobalState::ClearStates() {
    globalentity_t* record = m_pFirstRecord;
    while (record) {
        // The link has to be read before the record that holds it is freed.
        globalentity_t* next = record->pNext;
        std::free(record);
        record = next;
    }
    // Clearing the head and the count leaves an empty list ready for use, which Restore relies on
    // before it adds records.
    m_pFirstRecord = nullptr;
    m_listCount = 0;
}

void CGlobalState::DumpGlobals() {
    ALERT(at_console, "-- Globals --\n");
    for (const globalentity_t* record = m_pFirstRecord; record; record = record->pNext)
        ALERT(at_console, "%s: %s (%s)\n", record->name, record->levelName, StateName(record->state));
}

// Entry point 14: a new game starts.
void ResetGlobalState() {
    gGlobalState.ClearStates();
    gInitHUD = 1;
}
