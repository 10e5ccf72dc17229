// Saving and restoring whole entities (entry points 7 and 8) and the two
// field entry points the engine uses for its own records (10 and 11).
#include <cstdio>
#include <cstring>

#include "cbase.h"
#include "entry_points.h"
#include "globalstate.h"
#include "saverestore.h"
#include "restored_links.h"

namespace {

constexpr const char* kWrongTable = "ENTITY TABLE OR INDEX IS WRONG!!!!\n";

ENTITYTABLE* CurrentRow(saverestore_s* save) {
    if (!save->pTable || save->currentIndex < 0 || save->currentIndex >= save->tableCount) return nullptr;
    return &save->pTable[save->currentIndex];
}

bool TokenValid(const saverestore_s* save, unsigned short token) {
    return token < save->tokenCount && save->pTokens[token] != nullptr;
}

// Whether an entity's data (the row's bytes of the buffer) is whole: chunk
// after chunk, each a header and a field count followed by that many
// records, every size inside the data and every token in the token table.
// Checked before anything is restored, so a damaged entity is refused
// whole instead of being left half restored.
bool EntityDataWhole(const saverestore_s* save, const ENTITYTABLE& row, char* problem, std::size_t problemSize) {
    if (row.location < 0 || row.size < 0 || row.location > save->bufferSize ||
        row.size > save->bufferSize - row.location) {
        // Data that starts inside the buffer and ends after it: a saved
        // game cut short.
        if (row.location >= 0 && row.size >= 0) ALERT(at_error, "Restore overflow!");
        std::snprintf(problem, problemSize, "its data lies outside the saved game");
        return false;
    }
    const char* base = save->pBaseData;
    long long position = row.location;
    const long long end = static_cast<long long>(row.location) + row.size;
    // A record that would run past the end of the whole buffer, not only of
    // this entity's data, is a read beyond the saved game: reported as such.
    auto beyondBuffer = [&](long long bytes) {
        if (position + bytes > save->bufferSize) ALERT(at_error, "Restore overflow!");
    };
    auto readHeader = [&](unsigned short& size, unsigned short& token) {
        std::memcpy(&size, base + position, sizeof(size));
        std::memcpy(&token, base + position + 2, sizeof(token));
        position += 4;
    };
    while (position < end) {
        if (end - position < 8) {
            beyondBuffer(8);
            std::snprintf(problem, problemSize, "a chunk header runs past the end of its data");
            return false;
        }
        unsigned short size, token;
        readHeader(size, token);
        if (!TokenValid(save, token)) {
            std::snprintf(problem, problemSize, "a chunk names token %u, which is not in the token table",
                          static_cast<unsigned>(token));
            return false;
        }
        unsigned int count;
        std::memcpy(&count, base + position, sizeof(count));
        position += 4;
        for (unsigned int i = 0; i < count; i++) {
            if (end - position < 4) {
                beyondBuffer(4);
                std::snprintf(problem, problemSize, "a chunk announces %u fields, more than its data holds", count);
                return false;
            }
            readHeader(size, token);
            if (end - position < size) {
                beyondBuffer(size);
                std::snprintf(problem, problemSize, "a field of %u bytes runs past the end of its data",
                              static_cast<unsigned>(size));
                return false;
            }
            if (!TokenValid(save, token)) {
                std::snprintf(problem, problemSize, "a field names token %u, which is not in the token table",
                              static_cast<unsigned>(token));
                return false;
            }
            position += size;
        }
    }
    return true;
}

bool SameLevel(const char* levelName, const char* mapName) {
    return GlobalStateNameMatches(levelName, GLOBAL_LEVEL_SIZE, mapName);
}

}  // namespace

CBaseEntity* FindGlobalEntity(string_t className, string_t globalName) {
    if (FStringNull(globalName)) return nullptr;
    edict_s* e = FIND_ENTITY_BY_STRING(nullptr, "globalname", STRING(globalName));
    // The search answers the world for none.
    if (FNullEnt(e)) return nullptr;
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity) return nullptr;
    if (!FClassnameIs(entity->m_pevSelf, STRING(className))) {
        ALERT(at_console, "Global entity found %s, wrong class %s\n", STRING(globalName),
              STRING(entity->m_pevSelf->classname));
        return nullptr;
    }
    return entity;
}

void DispatchSave(edict_s* e, saverestore_s* save) {
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity || !save) return;
    CSave saver(save);
    if (!saver.Usable()) return;

    ENTITYTABLE* row = CurrentRow(save);
    if (!row) {
        // No row to describe the data: writing it would leave it unreachable.
        ALERT(at_error, "%s", kWrongTable);
        return;
    }
    if (row->edict != e) ALERT(at_error, "%s", kWrongTable);
    if (entity->ObjectCaps() & FCAP_DONT_SAVE) return;

    entvars_s* vars = entity->m_pevSelf;
    if (vars->movetype == MOVETYPE_PUSH) {
        // Pushers run on their own clock: bring it to now, keeping the think's distance.
        const float delta = gpGlobals->time - vars->ltime;
        vars->ltime = gpGlobals->time;
        vars->nextthink += delta;
    }
    row->location = save->size;
    row->classname = vars->classname;
    entity->Save(saver);
    row->size = save->size - row->location;
}

int DispatchRestore(edict_s* e, saverestore_s* save, int globalEntity) {
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity || !save) return 0;
    CRestore restore(save);
    // Entities that cannot be restored are removed rather than kept empty.
    if (!restore.Usable()) return -1;
    ENTITYTABLE* row = CurrentRow(save);
    if (!row || save->size != row->location) {
        ALERT(at_error, "%s", kWrongTable);
        return -1;
    }
    char problem[160];
    if (!EntityDataWhole(save, *row, problem, sizeof(problem))) {
        ALERT(at_error, "Saved entity %s refused: %s\n", STRING(e->vars.classname), problem);
        return -1;
    }

    const bool global = globalEntity != 0;
    Vector oldOffset;
    if (global) {
        // A copy carried over from another level: restore over the live
        // entity of the same global name when this level still owns it.
        CRestore scratchRestore(save);
        scratchRestore.PrecacheMode(false);
        entvars_s scratch{};
        scratchRestore.ReadEntVars("ENTVARS", &scratch);
        save->size = row->location;
        save->pCurrentData = save->pBaseData + row->location;

        char mapName[sizeof(save->szCurrentMapName) + 1];
        std::memcpy(mapName, save->szCurrentMapName, sizeof(save->szCurrentMapName));
        mapName[sizeof(save->szCurrentMapName)] = '\0';
        const globalentity_t* record = gGlobalState.EntityFromTable(scratch.globalname);
        if (!record || !SameLevel(record->levelName, mapName)) return 0;  // out of date
        CBaseEntity* live = FindGlobalEntity(scratch.classname, scratch.globalname);
        if (!live) return 0;

        restore.SetGlobalMode(1);
        oldOffset = save->vecLandmarkOffset;
        save->vecLandmarkOffset = (oldOffset - live->m_pevSelf->mins) + scratch.mins;
        entity = live;
        e = live->edict();
        gGlobalState.EntityUpdate(live->m_pevSelf->globalname, gpGlobals->map_name);
    }

    RestoredLinksOwner(entity);
    const int status = entity->Restore(restore);
    RestoredLinksOwner(nullptr);
    if (!global && (!status || restore.Damaged())) {
        ALERT(at_error, "Saved entity %s refused: its saved data could not be read whole\n",
              STRING(e->vars.classname));
        return -1;
    }
    if (entity->ObjectCaps() & FCAP_MUST_SPAWN)
        entity->Spawn();
    else
        entity->Precache();

    // Spawn may have removed it.
    entity = CBaseEntity::Instance(e);
    if (global) {
        save->vecLandmarkOffset = oldOffset;
        if (entity) {
            UTIL_SetOrigin(entity->m_pevSelf, entity->m_pevSelf->origin);
            entity->OverrideReset();
        }
    } else if (entity && !FStringNull(entity->m_pevSelf->globalname)) {
        entvars_s* vars = entity->m_pevSelf;
        const globalentity_t* record = gGlobalState.EntityFromTable(vars->globalname);
        if (record) {
            if (record->state == GLOBAL_DEAD) return -1;
            if (!SameLevel(record->levelName, STRING(gpGlobals->map_name))) entity->MakeDormant();
        } else {
            ALERT(at_error, "Global Entity %s (%s) not in table!!!\n", STRING(vars->globalname),
                  STRING(vars->classname));
            gGlobalState.EntityAdd(vars->globalname, gpGlobals->map_name, GLOBAL_ON);
        }
    }
    return 0;
}

void SaveWriteFields(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields, int count) {
    CSave saver(save);
    saver.WriteFields(name, base, fields, count);
}

void SaveReadFields(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields, int count) {
    CRestore restore(save);
    restore.SetGlobalMode(0);
    restore.PrecacheMode(true);
    restore.ReadFields(name, base, fields, count);
}
