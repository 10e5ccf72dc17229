// The global entity state: names of "global" map entities with the level
// each last belonged to and an Off/On/Dead state, so that their state
// follows the players across level transitions. One list for the process.
#pragma once

#include "common/edict.h"
#include "common/savedata.h"
#include "saverestore.h"

enum GLOBALESTATE { GLOBAL_OFF = 0, GLOBAL_ON = 1, GLOBAL_DEAD = 2 };

constexpr int GLOBAL_NAME_SIZE = 64;   // at most 63 characters and a terminator
constexpr int GLOBAL_LEVEL_SIZE = 32;  // at most 31 characters and a terminator

struct globalentity_t {
    char name[GLOBAL_NAME_SIZE];
    char levelName[GLOBAL_LEVEL_SIZE];
    GLOBALESTATE state;
    globalentity_t* pNext;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(globalentity_t) == 104, "a global entity record is 104 bytes");
#endif

// Names arrive as string handles; they are compared case-sensitively with
// the stored names, cut to the stored sizes the same way.
class CGlobalState {
public:
    // The first record with that name (newest first), or null; null also for handle 0.
    globalentity_t* Find(string_t globalName);
    const globalentity_t* EntityFromTable(string_t globalName) { return Find(globalName); }
    // Prepends a record (no check for one of the same name).
    void EntityAdd(string_t globalName, string_t levelName, GLOBALESTATE state);
    void EntitySetState(string_t globalName, GLOBALESTATE state);
    // Off when there is no record.
    GLOBALESTATE EntityGetState(string_t globalName);
    void EntityUpdate(string_t globalName, string_t levelName);
    void ClearStates();
    // The list at alert level 1.
    void DumpGlobals();

    globalentity_t* FirstRecord() const { return m_pFirstRecord; }
    int Count() const { return m_listCount; }

    // The "GLOBAL" chunk (the count), then one "GENT" chunk per record.
    int Save(CSave& save);
    // Replaces the list with the saved one (in reverse order: records are
    // prepended). 0 when it could not be read whole; the list is then empty.
    int Restore(CRestore& restore);

    // Save tables "GLOBAL" (the count) and "GENT" (one record); the pair
    // above is written by hand, as it walks the list.
    DECLARE_SAVE_TABLE();
    static const TYPEDESCRIPTION m_EntitySaveData[];

private:
    globalentity_t* m_pFirstRecord = nullptr;
    int m_listCount = 0;
};

extern CGlobalState gGlobalState;

// Set when every player's HUD must be initialised again (read by the
// player's HUD update).
extern int gInitHUD;

// Entry points 12 and 13: the list into and out of a saved game.
void SaveGlobalState(saverestore_s* save);
void RestoreGlobalState(saverestore_s* save);
// Entry point 14: empties the list and has every HUD initialised again.
void ResetGlobalState();

// Copies text into a field of the given size, cut to fit, always terminated.
void GlobalStateCopyName(char* out, int size, const char* text);
// Whether a stored field equals the text cut to the same size.
bool GlobalStateNameMatches(const char* stored, int size, const char* text);
