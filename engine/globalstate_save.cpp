// The global entity state in saved games: the "GLOBAL" chunk with the
// count, then a "GENT" chunk per record, and entry points 12 and 13.
#include <cstddef>
#include <cstring>

#include "globalstate.h"
#include "saverestore.h"
#include "util.h"

SAVE_TABLE(CGlobalState) = {
    SAVE_FIELD(CGlobalState, m_listCount, FIELD_INTEGER),
};
SAVE_TABLE_COUNT(CGlobalState);

// One record's chunk "GENT".
const TYPEDESCRIPTION CGlobalState::m_EntitySaveData[] = {
    SAVE_ARRAY(globalentity_t, name, FIELD_CHARACTER, GLOBAL_NAME_SIZE),
    SAVE_ARRAY(globalentity_t, levelName, FIELD_CHARACTER, GLOBAL_LEVEL_SIZE),
    SAVE_FIELD(globalentity_t, state, FIELD_INTEGER),
};

namespace {
constexpr int kEntityFields = sizeof(CGlobalState::m_EntitySaveData) / sizeof(CGlobalState::m_EntitySaveData[0]);
}  // namespace

int CGlobalState::Save(CSave& save) {
    if (!save.WriteFields("GLOBAL", this, m_SaveData, m_SaveDataCount)) return 0;
    int written = 0;
    for (globalentity_t* record = m_pFirstRecord; record && written < m_listCount; record = record->pNext, written++) {
        if (!save.WriteFields("GENT", record, m_EntitySaveData, kEntityFields)) return 0;
    }
    return 1;
}

int CGlobalState::Restore(CRestore& restore) {
    ClearStates();
    if (!restore.ReadFields("GLOBAL", this, m_SaveData, m_SaveDataCount)) {
        m_listCount = 0;
        return 0;
    }
    // The saved count says how many records follow; EntityAdd counts anew.
    const int saved = m_listCount;
    m_listCount = 0;
    // Each record needs a chunk: a count larger than the data stops at the
    // first one missing. The records read before it are kept: dropping them
    // would wake every global that was Dead or belongs to another level.
    for (int i = 0; i < saved; i++) {
        globalentity_t scratch{};
        if (!restore.ReadFields("GENT", &scratch, m_EntitySaveData, kEntityFields)) {
            ALERT(at_error, "Saved global entity state cut short: %d of %d records could be read\n", i, saved);
            return 0;
        }
        scratch.name[GLOBAL_NAME_SIZE - 1] = '\0';
        scratch.levelName[GLOBAL_LEVEL_SIZE - 1] = '\0';
        int state;
        std::memcpy(&state, &scratch.state, sizeof(state));
        if (state < GLOBAL_OFF || state > GLOBAL_DEAD) state = GLOBAL_OFF;
        EntityAdd(ALLOC_STRING(scratch.name), ALLOC_STRING(scratch.levelName), static_cast<GLOBALESTATE>(state));
    }
    if (restore.Damaged()) {
        ClearStates();
        ALERT(at_error, "Saved global entity state refused: its records could not be read whole\n");
        return 0;
    }
    return 1;
}

void SaveGlobalState(saverestore_s* save) {
    CSave saver(save);
    gGlobalState.Save(saver);
}

void RestoreGlobalState(saverestore_s* save) {
    CRestore restore(save);
    restore.SetGlobalMode(0);
    restore.PrecacheMode(true);
    gGlobalState.Restore(restore);
}
