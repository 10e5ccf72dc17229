// The seam with the engine: the binding functions that hand over the entry
// table, the dispatchers that route entity events to the objects, and key
// parsing of the engine's entity variables.
#include <cctype>
#include <cstddef>
#include <cstring>

#include "cbase.h"
#include "common/platform.h"
#include "entry_points.h"
#include "globalstate.h"
#include "pm_shared/pm_shared.h"
#include "rules/gamerules.h"

// ---- The engine's entity variables -----------------------------------------------

// Table order is the saved order; solid/movetype and frame..animtime are
// listed differently from the record on purpose. flags is described as a
// float (a save copies its four bytes) but keys parse it as integer bits.
const TYPEDESCRIPTION gEntvarsDescription[ENTVARS_COUNT] = {
    SAVE_FIELD(entvars_s, classname, FIELD_STRING),
    SAVE_GLOBAL_FIELD(entvars_s, globalname, FIELD_STRING),
    SAVE_FIELD(entvars_s, origin, FIELD_POSITION_VECTOR),
    SAVE_FIELD(entvars_s, oldorigin, FIELD_POSITION_VECTOR),
    SAVE_FIELD(entvars_s, velocity, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, basevelocity, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, movedir, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, angles, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, avelocity, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, punchangle, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, v_angle, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, fixangle, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, idealpitch, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, pitch_speed, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, ideal_yaw, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, yaw_speed, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, modelindex, FIELD_INTEGER),
    SAVE_GLOBAL_FIELD(entvars_s, model, FIELD_MODELNAME),
    SAVE_FIELD(entvars_s, viewmodel, FIELD_MODELNAME),
    SAVE_FIELD(entvars_s, weaponmodel, FIELD_MODELNAME),
    SAVE_FIELD(entvars_s, absmin, FIELD_POSITION_VECTOR),
    SAVE_FIELD(entvars_s, absmax, FIELD_POSITION_VECTOR),
    SAVE_GLOBAL_FIELD(entvars_s, mins, FIELD_VECTOR),
    SAVE_GLOBAL_FIELD(entvars_s, maxs, FIELD_VECTOR),
    SAVE_GLOBAL_FIELD(entvars_s, size, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, ltime, FIELD_TIME),
    SAVE_FIELD(entvars_s, nextthink, FIELD_TIME),
    SAVE_FIELD(entvars_s, solid, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, movetype, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, skin, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, body, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, effects, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, gravity, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, friction, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, light_level, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, frame, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, scale, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, sequence, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, animtime, FIELD_TIME),
    SAVE_FIELD(entvars_s, framerate, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, controller, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, blending, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, rendermode, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, renderamt, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, rendercolor, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, renderfx, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, health, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, frags, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, weapons, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, takedamage, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, deadflag, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, view_ofs, FIELD_VECTOR),
    SAVE_FIELD(entvars_s, button, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, impulse, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, chain, FIELD_EDICT),
    SAVE_FIELD(entvars_s, dmg_inflictor, FIELD_EDICT),
    SAVE_FIELD(entvars_s, enemy, FIELD_EDICT),
    SAVE_FIELD(entvars_s, aiment, FIELD_EDICT),
    SAVE_FIELD(entvars_s, owner, FIELD_EDICT),
    SAVE_FIELD(entvars_s, groundentity, FIELD_EDICT),
    SAVE_FIELD(entvars_s, spawnflags, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, flags, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, colormap, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, team, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, max_health, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, teleport_time, FIELD_TIME),
    SAVE_FIELD(entvars_s, armortype, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, armorvalue, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, waterlevel, FIELD_INTEGER),
    SAVE_FIELD(entvars_s, watertype, FIELD_INTEGER),
    SAVE_GLOBAL_FIELD(entvars_s, target, FIELD_STRING),
    SAVE_GLOBAL_FIELD(entvars_s, targetname, FIELD_STRING),
    SAVE_FIELD(entvars_s, netname, FIELD_STRING),
    SAVE_FIELD(entvars_s, message, FIELD_STRING),
    SAVE_FIELD(entvars_s, dmg_take, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, dmg_save, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, dmg, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, dmgtime, FIELD_TIME),
    SAVE_FIELD(entvars_s, noise, FIELD_SOUNDNAME),
    SAVE_FIELD(entvars_s, noise1, FIELD_SOUNDNAME),
    SAVE_FIELD(entvars_s, noise2, FIELD_SOUNDNAME),
    SAVE_FIELD(entvars_s, noise3, FIELD_SOUNDNAME),
    SAVE_FIELD(entvars_s, speed, FIELD_FLOAT),
    SAVE_FIELD(entvars_s, air_finished, FIELD_TIME),
    SAVE_FIELD(entvars_s, pain_finished, FIELD_TIME),
    SAVE_FIELD(entvars_s, radsuit_finished, FIELD_TIME),
};

static_assert(sizeof(gEntvarsDescription) / sizeof(gEntvarsDescription[0]) == ENTVARS_COUNT,
              "every engine variable has a row");

namespace {

// Finding a key's row. Case is ignored; every row's name is written in lower
// case letters, digits and '_', which lowering leaves as they are (in any
// locale), so the key is lowered once and compared byte for byte with the
// rows of its length, in table order: the same first match as comparing
// every row without regard to case, without lowering both names at every
// row. A table with any other name is searched row by row.
constexpr std::size_t kLongestPlainName = 31;

// Rows chained by name length through array indices: first holds the head for a length and next
// links onward, both in table order. plain drops to false when a name breaks the assumptions
// behind the fast search, and EntvarsRow then ignores the chains.
struct EntvarsIndex {
    bool plain = true;
    int first[kLongestPlainName + 1];  // the first row of each name length, -1 none
    int next[ENTVARS_COUNT];           // the next row of the same length, -1 none
};

// Tests character ranges directly instead of calling isalnum, whose answer depends on the locale.
// An upper case letter is not plain, so it would turn off the fast search if a row's name had one.
bool PlainChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Builds the chains on the first call, inside the initialiser of a static local, and returns the
// same object afterwards. The table is constant, so the result never needs rebuilding.
const EntvarsIndex& Index() {
    static const EntvarsIndex index = [] {
        EntvarsIndex built;
        // The tail of each chain, needed only while building, so that a new row is appended
        // without walking the chain.
        int last[kLongestPlainName + 1];
        for (std::size_t n = 0; n <= kLongestPlainName; ++n) built.first[n] = last[n] = -1;
        for (int i = 0; i < ENTVARS_COUNT; ++i) {
            built.next[i] = -1;
            const char* name = gEntvarsDescription[i].fieldName;
            const std::size_t length = std::strlen(name);
            for (const char* c = name; *c; ++c)
                if (!PlainChar(*c)) built.plain = false;
            // Checked before length is used as a subscript: first and last end at 31, so a name of
            // 32 characters would be written past them.
            if (length > kLongestPlainName) {
                built.plain = false;
                continue;
            }
            // Appending at the tail keeps table order. For length 6, origin (row 2) becomes the
            // head, then angles (row 7) and absmin (row 20) are linked behind it.
            if (last[length] < 0)
                built.first[length] = i;
            else
                built.next[last[length]] = i;
            last[length] = i;
        }
        return built;
    }();
    return index;
}

// Returns the row whose name equals key without regard to case, or null. "Angles" is lowered to
// "angles", length 6; the chain starts at origin, whose first letter differs, and its next row
// matches.
const TYPEDESCRIPTION* EntvarsRow(const char* key) {
    const EntvarsIndex& index = Index();
    if (!index.plain || !key) {
        for (const TYPEDESCRIPTION& candidate : gEntvarsDescription)
            if (FStrEqNoCase(candidate.fieldName, key)) return &candidate;
        return nullptr;
    }
    char lowered[kLongestPlainName + 1];
    std::size_t length = 0;
    for (; key[length]; ++length) {
        if (length == kLongestPlainName) return nullptr;  // longer than any row's name
        const char c = key[length];
        // The cast matters: tolower is defined only for EOF and unsigned char values, and a char
        // above 127 may be negative.
        lowered[length] = PlainChar(c) ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (int i = index.first[length]; i >= 0; i = index.next[i]) {
        const char* name = gEntvarsDescription[i].fieldName;
        // lowered has no terminator, so the comparison is bounded by length; both sides are known
        // to be that long. The first letter test spares a memcmp call when it fails.
        if (name[0] == lowered[0] && std::memcmp(name, lowered, length) == 0) return &gEntvarsDescription[i];
    }
    return nullptr;
}

}  // namespace

// Writes a key's text into the matching engine variable, converted by the row's field type.
// Without a match it leaves kv untouched, and DispatchKeyValue takes the unset handled mark as its
// cue to ask the object.
void EntvarsKeyvalue(entvars_s* vars, KeyValueData_s* kv) {
    const TYPEDESCRIPTION* row = EntvarsRow(kv->key_name);
    if (!row) return;

    char* field = reinterpret_cast<char*>(vars) + row->fieldOffset;
    // Must come before the switch: the row for flags says FIELD_FLOAT, so the switch would parse
    // it with UTIL_StringToFloat.
    if (row->fieldOffset == static_cast<int>(offsetof(entvars_s, flags))) {
        // Bits, not a float: "2" must not become the bit pattern of 2.0f.
        const int bits = UTIL_StringToInt(kv->value);
        std::memcpy(field, &bits, sizeof(bits));
    } else {
        switch (row->fieldType) {
            // Times are stored as parsed, with no level time added. The value goes in through
            // memcpy because field is only a byte address worked out from the row's offset.
            case FIELD_FLOAT:
            case FIELD_TIME: {
                const float value = UTIL_StringToFloat(kv->value);
                std::memcpy(field, &value, sizeof(value));
                break;
            }
            case FIELD_STRING:
            case FIELD_MODELNAME:
            case FIELD_SOUNDNAME: {
                const string_t handle = ALLOC_STRING(kv->value);
                std::memcpy(field, &handle, sizeof(handle));
                break;
            }
            case FIELD_VECTOR:
            case FIELD_POSITION_VECTOR: {
                float value[3];
                UTIL_StringToVector(value, kv->value);
                std::memcpy(field, value, sizeof(value));
                break;
            }
            case FIELD_INTEGER: {
                const int value = UTIL_StringToInt(kv->value);
                std::memcpy(field, &value, sizeof(value));
                break;
            }
            // Reached by rows with types that have no text form here, such as the FIELD_EDICT
            // ones. A key named "owner" raises this alert, changes no field, and is still marked
            // as handled below.
            default:
                ALERT(at_error, "Bad field in entity!!\n");
                break;
        }
    }
    // Tells DispatchKeyValue to stop, so a key named after an engine variable never reaches the
    // object's KeyValue.
    kv->handled = 1;
}

// ---- Dispatchers ---------------------------------------------------------------------

int DispatchSpawn(edict_s* e) {
    // An edict without an object gives 0, the same result as a normal spawn; -1 is kept for
    // entities that are turned down after Spawn.
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity) return 0;

    entvars_s* vars = &e->vars;
    // A box around the origin until Spawn sets the real size.
    vars->absmin = vars->origin - Vector(1, 1, 1);
    vars->absmax = vars->origin + Vector(1, 1, 1);
    entity->Spawn();

    // Spawn may have freed its own edict.
    entity = CBaseEntity::Instance(e);
    if (!entity) return 0;
    if (!GameRulesAllowsSpawn(entity)) return -1;
    // Leaving here keeps an entity already marked for removal out of the global table below.
    if (vars->flags & FL_KILLME) return -1;

    // A global name ties the entity to a record in gGlobalState, which can belong to another
    // level. Three outcomes: a dead record refuses the spawn, a live one owned by another map
    // makes the entity dormant, and no record at all creates one for the current map.
    if (!FStringNull(vars->globalname)) {
        const globalentity_t* global = gGlobalState.EntityFromTable(vars->globalname);
        if (global) {
            if (global->state == GLOBAL_DEAD) return -1;
            // It belongs to another level's state: wait there, inert.
            if (!GlobalStateNameMatches(global->levelName, GLOBAL_LEVEL_SIZE, STRING(gpGlobals->map_name)))
                entity->MakeDormant();
        } else {
            gGlobalState.EntityAdd(vars->globalname, gpGlobals->map_name, GLOBAL_ON);
        }
    }
    return 0;
}

// Offers the key to the engine variables first and to the object second. The object is consulted
// only if nothing took the key, a class name came with it and the edict has an object.
void DispatchKeyValue(edict_s* e, KeyValueData_s* kv) {
    if (!e || !kv) return;
    EntvarsKeyvalue(&e->vars, kv);
    if (kv->handled || !kv->class_name) return;
    if (CBaseEntity* entity = CBaseEntity::Instance(e)) entity->KeyValue(kv);
}

// The alert reports a dormant entity but does not stop it: Think still runs.
void DispatchThink(edict_s* e) {
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity) return;
    if (entity->m_pevSelf->flags & FL_DORMANT)
        ALERT(at_error, "Dormant entity %s is thinking!!\n", STRING(entity->m_pevSelf->classname));
    entity->Think();
}

// Passes other's object for both entity arguments of Use, since the engine names only one user. An
// entity marked for removal is not used, while other is not tested and may have no object.
void DispatchUse(edict_s* used, edict_s* other) {
    CBaseEntity* entity = CBaseEntity::Instance(used);
    if (!entity || (entity->m_pevSelf->flags & FL_KILLME)) return;
    CBaseEntity* otherEntity = CBaseEntity::Instance(other);
    entity->Use(otherEntity, otherEntity, USE_TOGGLE, 0);
}

// Needs an object on both sides, unlike DispatchUse and DispatchBlocked, which pass on the second
// one unchecked.
void DispatchTouch(edict_s* touched, edict_s* other) {
    CBaseEntity* entity = CBaseEntity::Instance(touched);
    CBaseEntity* otherEntity = CBaseEntity::Instance(other);
    if (!entity || !otherEntity) return;
    // Or-ing the two flag words tests both at once: the result has FL_KILLME if either entity has
    // been marked for removal.
    if ((entity->m_pevSelf->flags | otherEntity->m_pevSelf->flags) & FL_KILLME) return;
    entity->Touch(otherEntity);
}

void DispatchBlocked(edict_s* pusher, edict_s* other) {
    if (CBaseEntity* entity = CBaseEntity::Instance(pusher)) entity->Blocked(CBaseEntity::Instance(other));
}

// An edict without an object still gets a box, through the free function that works on its
// variables alone.
void DispatchObjectCollsionBox(edict_s* e) {
    if (CBaseEntity* entity = CBaseEntity::Instance(e))
        entity->SetObjectCollisionBox();
    else
        SetObjectCollisionBox(&e->vars);
}

// ---- The entry table and the binding functions ------------------------------------------

namespace {

// Filled by position, so the order must follow the members of entry_table_s. The compiler catches
// only type mismatches: DispatchUse, DispatchTouch and DispatchBlocked share one signature, and
// swapping two of them would compile and route events to the wrong handler.
const entry_table_s gFunctionTable = {
    GameDLLInit,                // 0
    DispatchSpawn,              // 1
    DispatchThink,              // 2
    DispatchUse,                // 3
    DispatchTouch,              // 4
    DispatchBlocked,            // 5
    DispatchKeyValue,           // 6
    DispatchSave,               // 7
    DispatchRestore,            // 8
    DispatchObjectCollsionBox,  // 9
    SaveWriteFields,            // 10
    SaveReadFields,             // 11
    SaveGlobalState,            // 12
    RestoreGlobalState,         // 13
    ResetGlobalState,           // 14
    ClientConnect,              // 15
    ClientDisconnect,           // 16
    ClientKill,                 // 17
    ClientPutInServer,          // 18
    ClientCommand,              // 19
    ClientUserInfoChanged,      // 20
    ServerActivate,             // 21
    ServerDeactivate,           // 22
    PlayerPreThink,             // 23
    PlayerPostThink,            // 24
    StartFrame,                 // 25
    ParmsNewLevel,              // 26
    ParmsChangeLevel,           // 27
    GetGameDescription,         // 28
    PlayerCustomization,        // 29
    SpectatorConnect,           // 30
    SpectatorDisconnect,        // 31
    SpectatorThink,             // 32
    Sys_Error,                  // 33
    PM_Move,                    // 34
    PM_Init,                    // 35
    PM_FindTextureType,         // 36
    SetupVisibility,            // 37
    UpdateClientData,           // 38
    AddToFullPack,              // 39
    CreateBaseline,             // 40
    RegisterEncoders,           // 41
    GetWeaponData,              // 42
    CmdStart,                   // 43
    CmdEnd,                     // 44
    ConnectionlessPacket,       // 45
    GetHullBounds,              // 46
    CreateInstancedBaselines,   // 47
    InconsistentFile,           // 48
    AllowLagCompensation,       // 49
};

}  // namespace

// Takes the version by value, so a mismatch can be answered only with 0. On success the engine
// gets its own copy of the table, which it may keep or change without touching gFunctionTable.
SORREL_EXPORT int GetEntityAPI(entry_table_s* table, int interfaceVersion) {
    if (!table || interfaceVersion != INTERFACE_VERSION) return 0;
    std::memcpy(table, &gFunctionTable, sizeof(entry_table_s));
    return 1;
}

// Same hand-over, with the version passed by pointer so that a refusal can carry INTERFACE_VERSION
// back.
SORREL_EXPORT int GetEntityAPI2(entry_table_s* table, int* interfaceVersion) {
    // Without a version to answer through there is nothing to negotiate.
    if (!interfaceVersion) return 0;
    if (!table || *interfaceVersion != INTERFACE_VERSION) {
        *interfaceVersion = INTERFACE_VERSION;  // the engine may retry with ours
        return 0;
    }
    std::memcpy(table, &gFunctionTable, sizeof(entry_table_s));
    return 1;
}
