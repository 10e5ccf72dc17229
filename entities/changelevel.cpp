// trigger_changelevel and trigger_transition: a player walking into the
// trigger (or its use) asks the engine for the next map through a landmark;
// while the engine saves the level left it asks for the list of
// connections, and the entities that travel through each are marked in its
// entity table.
#include "entities/changelevel.h"

#include <cstdio>
#include <cstring>

#include "rules/gamerules.h"
#include "rules/name_rules.h"
#include "saverestore.h"
#include "util.h"

// Control takes two paths through this code. UseChangeLevel and TouchChangeLevel both end in
// ChangeLevelNow, which checks the player and the names, fires the targets, fills the two global
// names and landmark_offset and then hands the change to the engine. BuildChangeList leads to
// ChangeList, which turns the triggers of the level into rows of connections and then, row by row,
// flags the entities seen from the landmark. Both paths rely on InTransitionVolume, and the
// landmark's name doubles as the name of the volumes that limit it.
LINK_ENTITY_TO_CLASS(trigger_changelevel, CChangeLevel);
LINK_ENTITY_TO_CLASS(trigger_transition, CTriggerVolume);

// Written by ChangeLevelNow only after its checks have passed, so a refused change leaves the
// names of the one before.
char st_szNextMap[CHANGELEVEL_NAME_SIZE];
char st_szNextSpot[CHANGELEVEL_NAME_SIZE];

namespace {

// The array is taken by reference, so sizeof is the size of the field and not of a pointer. Longer
// text is cut and still terminated: 40 characters keep their first 31. Null text gives an empty
// name.
void CopyName(char (&out)[CHANGELEVEL_NAME_SIZE], const char* text) {
    std::snprintf(out, sizeof(out), "%s", text ? text : "");
}

// A name field read from a saved game ends inside its field.
void Terminate(char (&field)[CHANGELEVEL_NAME_SIZE]) { field[CHANGELEVEL_NAME_SIZE - 1] = '\0'; }

}  // namespace

SAVE_TABLE(CChangeLevel) = {
    SAVE_ARRAY(CChangeLevel, m_szMapName, FIELD_CHARACTER, CHANGELEVEL_NAME_SIZE),
    SAVE_ARRAY(CChangeLevel, m_szLandmarkName, FIELD_CHARACTER, CHANGELEVEL_NAME_SIZE),
    SAVE_FIELD(CChangeLevel, m_changeTarget, FIELD_STRING),
    SAVE_FIELD(CChangeLevel, m_changeTargetDelay, FIELD_FLOAT),
};
// Save and Restore are written out below because Restore has work of its own to do after the
// fields are read.
SAVE_TABLE_COUNT(CChangeLevel);

int CChangeLevel::Save(CSave& save) {
    if (!CBaseTrigger::Save(save)) return 0;
    return save.WriteFields("CChangeLevel", this, m_SaveData, m_SaveDataCount);
}

int CChangeLevel::Restore(CRestore& restore) {
    if (!CBaseTrigger::Restore(restore)) return 0;
    // The status is returned only after both names are terminated, so they can be used as strings
    // even when reading reports a failure.
    const int status = restore.ReadFields("CChangeLevel", this, m_SaveData, m_SaveDataCount);
    Terminate(m_szMapName);
    Terminate(m_szLandmarkName);
    return status;
}

void CChangeLevel::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "map")) {
        // 31 characters fit with the terminator. From 32 on the error is printed, yet the key is
        // still taken with the name cut to 31.
        if (std::strlen(kv->value) >= CHANGELEVEL_NAME_SIZE)
            ALERT(at_error, "Map name '%s' too long (32 chars)\n", kv->value);
        CopyName(m_szMapName, kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "landmark")) {
        if (std::strlen(kv->value) >= CHANGELEVEL_NAME_SIZE)
            ALERT(at_error, "Landmark name '%s' too long (32 chars)\n", kv->value);
        CopyName(m_szLandmarkName, kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "changetarget")) {
        m_changeTarget = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "changedelay")) {
        m_changeTargetDelay = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CBaseTrigger::KeyValue(kv);
    }
}

void CChangeLevel::Spawn() {
    // A missing name is only reported here; the trigger is set up all the same.
    if (m_szMapName[0] == '\0') ALERT(at_console, "a trigger_changelevel doesn't have a map");
    if (m_szLandmarkName[0] == '\0') ALERT(at_console, "trigger_changelevel to %s doesn't have a landmark", m_szMapName);
    // Use is set only for a trigger with a targetname and touch only without
    // SF_CHANGELEVEL_USEONLY, so an unnamed use-only trigger is given neither function here.
    if (!FStringNull(m_pevSelf->targetname)) SetUse(&CChangeLevel::UseChangeLevel);
    InitTrigger();
    if (!(m_pevSelf->spawnflags & SF_CHANGELEVEL_USEONLY)) SetTouch(&CChangeLevel::TouchChangeLevel);
}

void CChangeLevel::UseChangeLevel(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) { ChangeLevelNow(activator); }

void CChangeLevel::TouchChangeLevel(CBaseEntity* other) {
    if (!other || !FClassnameIs(other->m_pevSelf, "player")) return;
    ChangeLevelNow(other);
}

// The activator is only remembered and passed on to the targets. Whether the change may happen is
// decided by the first client, whoever touched or used the trigger.
void CChangeLevel::ChangeLevelNow(CBaseEntity* activator) {
    if (GameRulesIsDeathmatch()) return;
    entvars_s* vars = m_pevSelf;
    // Once per frame, however many touch it.
    if (vars->dmgtime == gpGlobals->time) return;
    // Stamped before the checks that follow, so a refused attempt also counts for this frame and
    // its message is not repeated until the next. The exact comparison works because the stamp is
    // a copy of the same clock value.
    vars->dmgtime = gpGlobals->time;

    // The transition follows the first client; without a player there
    // nothing changes.
    CBaseEntity* player = UTIL_PlayerByIndex(1);
    if (!player || !player->IsPlayer()) return;
    if (!InTransitionVolume(player, m_szLandmarkName)) {
        ALERT(at_aiconsole, "Player isn't in the transition volume %s, aborting\n", m_szLandmarkName);
        return;
    }
    // The names go into the engine's level-change command: refused unless
    // they are plain map names.
    if (!IsSafeMapName(m_szMapName) || (m_szLandmarkName[0] != '\0' && !IsSafeMapName(m_szLandmarkName))) {
        ALERT(at_error, "Level change to '%s' through '%s' refused: not a valid map or landmark name\n", m_szMapName,
              m_szLandmarkName);
        return;
    }

    // The change target gets an entity of its own with its own delay, apart from the trigger's
    // ordinary targets fired further down. If no entity can be created, the level change goes on
    // without it.
    if (!FStringNull(m_changeTarget)) {
        edict_s* e = CREATE_ENTITY();
        if (!FNullEnt(e)) {
            // Target, delay and origin are filled in before DispatchSpawn, so the entity already
            // has them when it spawns.
            CFireAndDie* fire = GetClassPtr(reinterpret_cast<CFireAndDie*>(VARS(e)));
            fire->m_pevSelf->target = m_changeTarget;
            fire->m_flDelay = m_changeTargetDelay;
            fire->m_pevSelf->origin = player->m_pevSelf->origin;
            DispatchSpawn(fire->edict());
        }
    }

    CopyName(st_szNextMap, m_szMapName);
    m_hActivator = activator;
    SUB_UseTargets(activator, USE_TOGGLE, 0);

    // Cleared first so that no landmark of an earlier change is left behind. When none is found
    // the change still goes ahead, with an empty spot and landmark_offset as it was.
    st_szNextSpot[0] = '\0';
    if (edict_s* landmark = FindLandmark(m_szLandmarkName)) {
        CopyName(st_szNextSpot, m_szLandmarkName);
        gpGlobals->landmark_offset = landmark->vars.origin;
    }
    ALERT(at_console, "CHANGE LEVEL: %s %s\n", st_szNextMap, st_szNextSpot);
    START_LEVEL_CHANGE(st_szNextMap, st_szNextSpot);
}

edict_s* CChangeLevel::FindLandmark(const char* landmarkName) {
    const char* name = landmarkName ? landmarkName : "";
    if (*name) {
        // Several entities can share the name, a trigger_transition for one, so the search goes on
        // past each match until the class is right.
        for (edict_s* e = FIND_ENTITY_BY_STRING(nullptr, "targetname", name); !FNullEnt(e);
             e = FIND_ENTITY_BY_STRING(e, "targetname", name))
            if (FClassnameIs(VARS(e), "info_landmark")) return e;
    }
    ALERT(at_error, "Can't find landmark %s\n", name);
    return nullptr;
}

// Answers 1 when a row was written and 0 for a null argument or a duplicate, so the caller can
// count by it. The row goes to list[count] without a check of the size: the caller must make sure
// there is room.
int CChangeLevel::AddTransitionToList(LEVELLIST* list, int count, const char* mapName, const char* landmarkName,
                                      edict_s* landmark) {
    if (!list || !mapName || !landmarkName || !landmark) return 0;
    // Two triggers leading to the same map through the same landmark make one connection. The same
    // map through another landmark is a second one.
    for (int i = 0; i < count; i++)
        if (list[i].pentLandmark == landmark && std::strcmp(list[i].mapName, mapName) == 0) return 0;
    LEVELLIST& row = list[count];
    std::snprintf(row.mapName, sizeof(row.mapName), "%s", mapName);
    std::snprintf(row.landmarkName, sizeof(row.landmarkName), "%s", landmarkName);
    row.pentLandmark = landmark;
    row.vecLandmarkOrigin = landmark->vars.origin;
    return 1;
}

// Answers 0 only when at least one volume of that name exists and the entity touches none of them.
// With several volumes of one name, touching a single one is enough.
int CChangeLevel::InTransitionVolume(CBaseEntity* entity, const char* volumeName) {
    if (!entity) return 0;
    if (entity->ObjectCaps() & FCAP_FORCE_TRANSITION) return 1;
    // A carried or attached entity goes where what it follows goes.
    if (entity->m_pevSelf->movetype == MOVETYPE_FOLLOW && entity->m_pevSelf->aiment) {
        // Only one step is followed, and the force bit was tested on the entity itself, not on
        // what it follows. If there is no object behind aiment, the entity's own box is tested.
        if (CBaseEntity* followed = CBaseEntity::Instance(entity->m_pevSelf->aiment)) entity = followed;
    }
    const char* name = volumeName ? volumeName : "";
    if (!*name) return 1;  // an empty name names no volume
    bool volumeExists = false;
    for (edict_s* e = FIND_ENTITY_BY_STRING(nullptr, "targetname", name); !FNullEnt(e);
         e = FIND_ENTITY_BY_STRING(e, "targetname", name)) {
        CBaseEntity* volume = CBaseEntity::Instance(e);
        // The landmark usually bears the same name; it must not count as a volume, or a level
        // without volumes would let nothing through.
        if (!volume || !FClassnameIs(volume->m_pevSelf, "trigger_transition")) continue;
        if (volume->Intersects(entity)) return 1;
        volumeExists = true;
    }
    // Without any volume of that name nothing limits the transition, so everything passes.
    return volumeExists ? 0 : 1;
}

// Works in two passes: first the rows of the list, then the entities for each row. The second
// needs the finished list, since a row's index becomes its bit in the entity table.
int CChangeLevel::ChangeList(LEVELLIST* list, int capacity) {
    int count = 0;
    // The test of count against capacity is what keeps AddTransitionToList inside the list.
    for (edict_s* e = FIND_ENTITY_BY_STRING(nullptr, "classname", "trigger_changelevel"); !FNullEnt(e) && count < capacity;
         e = FIND_ENTITY_BY_STRING(e, "classname", "trigger_changelevel")) {
        CChangeLevel* trigger = dynamic_cast<CChangeLevel*>(CBaseEntity::Instance(e));
        if (!trigger) continue;
        edict_s* landmark = FindLandmark(trigger->m_szLandmarkName);
        if (landmark && AddTransitionToList(list, count, trigger->m_szMapName, trigger->m_szLandmarkName, landmark))
            count++;
    }

    // Without a save in progress there is no entity table to mark, and the rows alone are the
    // answer.
    saverestore_s* data = gpGlobals->save_data;
    if (!data || !data->pTable) return count;
    CSaveRestoreBuffer buffer(data);
    CBaseEntity* candidates[MAX_TRANSITION_ENTITIES];
    int candidateFlags[MAX_TRANSITION_ENTITIES];
    for (int i = 0; i < count; i++) {
        int found = 0;
        // The engine's chain holds each entity once; the walk is bounded all
        // the same.
        int steps = 0;
        for (edict_s* e = ENTITIES_IN_VISIBLE_SET(list[i].pentLandmark); !FNullEnt(e) && steps <= gpGlobals->max_entities;
             e = e->vars.chain, steps++) {
            CBaseEntity* entity = CBaseEntity::Instance(e);
            if (!entity) continue;
            const int caps = entity->ObjectCaps();
            if (caps & FCAP_DONT_SAVE) continue;
            int flags = 0;
            if (caps & FCAP_ACROSS_TRANSITION) flags |= FENTTABLE_MOVEABLE;
            // A dormant entity with a globalname does not get the global flag. An entity can carry
            // both flags, and one with neither stays behind.
            if (!FStringNull(entity->m_pevSelf->globalname) && !entity->IsDormant()) flags |= FENTTABLE_GLOBAL;
            if (flags == 0) continue;
            if (found >= MAX_TRANSITION_ENTITIES) {
                ALERT(at_error, "Too many entities across a transition!");
                // The rest of the chain is still walked, but nothing more is stored for this
                // connection.
                continue;
            }
            candidates[found] = entity;
            candidateFlags[found] = flags;
            found++;
        }
        // The candidates are narrowed down by the volumes named after the landmark. Each one kept
        // is marked with its flags and the bit of the row: row 0 gives 1, row 2 gives 4. The rows
        // must therefore keep their order once this has run.
        for (int j = 0; j < found; j++)
            if (InTransitionVolume(candidates[j], list[i].landmarkName))
                buffer.EntityFlagsSet(buffer.EntityIndex(candidates[j]), candidateFlags[j] | (1 << i));
    }
    return count;
}

// ChangeList itself does not test the list for null, so the check has to come first.
int BuildChangeList(LEVELLIST* list, int capacity) {
    if (!list || capacity <= 0) return 0;
    return CChangeLevel::ChangeList(list, capacity);
}

void CTriggerVolume::Spawn() {
    entvars_s* vars = m_pevSelf;
    // Not solid, so it is never touched in play; InTransitionVolume compares boxes with Intersects
    // instead.
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    // The box comes from the brush model, so the model has to be set before its name and index are
    // cleared.
    SET_MODEL(edict(), STRING(vars->model));
    // Only its box counts: never drawn or sent.
    vars->model = 0;
    vars->modelindex = 0;
}
