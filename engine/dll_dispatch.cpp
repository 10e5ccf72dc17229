// The seam with the engine: the binding functions that hand over the entry
// table, the dispatchers that route entity events to the objects, and key
// parsing of the engine's entity variables.
#include <cstring>

#include "cbase.h"
#include "entry_points.h"
#include "globalstate.h"
#include "platform.h"
#include "pm_shared/pm_shared.h"
#include "rules/gamerules.h"

// ---- The engine's entity variables -----------------------------------------------

#define ENTVARS_FIELD(name, type) {type, #name, static_cast<int>(offsetof(entvars_s, name)), 1, 0}
#define ENTVARS_GLOBAL_FIELD(name, type) {type, #name, static_cast<int>(offsetof(entvars_s, name)), 1, FTYPEDESC_GLOBAL}

// Table order is the saved order; solid/movetype and frame..animtime are
// listed differently from the record on purpose. flags is described as a
// float (a save copies its four bytes) but keys parse it as integer bits.
const TYPEDESCRIPTION gEntvarsDescription[ENTVARS_COUNT] = {
    ENTVARS_FIELD(classname, FIELD_STRING),
    ENTVARS_GLOBAL_FIELD(globalname, FIELD_STRING),
    ENTVARS_FIELD(origin, FIELD_POSITION_VECTOR),
    ENTVARS_FIELD(oldorigin, FIELD_POSITION_VECTOR),
    ENTVARS_FIELD(velocity, FIELD_VECTOR),
    ENTVARS_FIELD(basevelocity, FIELD_VECTOR),
    ENTVARS_FIELD(movedir, FIELD_VECTOR),
    ENTVARS_FIELD(angles, FIELD_VECTOR),
    ENTVARS_FIELD(avelocity, FIELD_VECTOR),
    ENTVARS_FIELD(punchangle, FIELD_VECTOR),
    ENTVARS_FIELD(v_angle, FIELD_VECTOR),
    ENTVARS_FIELD(fixangle, FIELD_FLOAT),
    ENTVARS_FIELD(idealpitch, FIELD_FLOAT),
    ENTVARS_FIELD(pitch_speed, FIELD_FLOAT),
    ENTVARS_FIELD(ideal_yaw, FIELD_FLOAT),
    ENTVARS_FIELD(yaw_speed, FIELD_FLOAT),
    ENTVARS_FIELD(modelindex, FIELD_INTEGER),
    ENTVARS_GLOBAL_FIELD(model, FIELD_MODELNAME),
    ENTVARS_FIELD(viewmodel, FIELD_MODELNAME),
    ENTVARS_FIELD(weaponmodel, FIELD_MODELNAME),
    ENTVARS_FIELD(absmin, FIELD_POSITION_VECTOR),
    ENTVARS_FIELD(absmax, FIELD_POSITION_VECTOR),
    ENTVARS_GLOBAL_FIELD(mins, FIELD_VECTOR),
    ENTVARS_GLOBAL_FIELD(maxs, FIELD_VECTOR),
    ENTVARS_GLOBAL_FIELD(size, FIELD_VECTOR),
    ENTVARS_FIELD(ltime, FIELD_TIME),
    ENTVARS_FIELD(nextthink, FIELD_TIME),
    ENTVARS_FIELD(solid, FIELD_INTEGER),
    ENTVARS_FIELD(movetype, FIELD_INTEGER),
    ENTVARS_FIELD(skin, FIELD_INTEGER),
    ENTVARS_FIELD(body, FIELD_INTEGER),
    ENTVARS_FIELD(effects, FIELD_INTEGER),
    ENTVARS_FIELD(gravity, FIELD_FLOAT),
    ENTVARS_FIELD(friction, FIELD_FLOAT),
    ENTVARS_FIELD(light_level, FIELD_FLOAT),
    ENTVARS_FIELD(frame, FIELD_FLOAT),
    ENTVARS_FIELD(scale, FIELD_FLOAT),
    ENTVARS_FIELD(sequence, FIELD_INTEGER),
    ENTVARS_FIELD(animtime, FIELD_TIME),
    ENTVARS_FIELD(framerate, FIELD_FLOAT),
    ENTVARS_FIELD(controller, FIELD_INTEGER),
    ENTVARS_FIELD(blending, FIELD_INTEGER),
    ENTVARS_FIELD(rendermode, FIELD_INTEGER),
    ENTVARS_FIELD(renderamt, FIELD_FLOAT),
    ENTVARS_FIELD(rendercolor, FIELD_VECTOR),
    ENTVARS_FIELD(renderfx, FIELD_INTEGER),
    ENTVARS_FIELD(health, FIELD_FLOAT),
    ENTVARS_FIELD(frags, FIELD_FLOAT),
    ENTVARS_FIELD(weapons, FIELD_INTEGER),
    ENTVARS_FIELD(takedamage, FIELD_FLOAT),
    ENTVARS_FIELD(deadflag, FIELD_FLOAT),
    ENTVARS_FIELD(view_ofs, FIELD_VECTOR),
    ENTVARS_FIELD(button, FIELD_INTEGER),
    ENTVARS_FIELD(impulse, FIELD_INTEGER),
    ENTVARS_FIELD(chain, FIELD_EDICT),
    ENTVARS_FIELD(dmg_inflictor, FIELD_EDICT),
    ENTVARS_FIELD(enemy, FIELD_EDICT),
    ENTVARS_FIELD(aiment, FIELD_EDICT),
    ENTVARS_FIELD(owner, FIELD_EDICT),
    ENTVARS_FIELD(groundentity, FIELD_EDICT),
    ENTVARS_FIELD(spawnflags, FIELD_INTEGER),
    ENTVARS_FIELD(flags, FIELD_FLOAT),
    ENTVARS_FIELD(colormap, FIELD_INTEGER),
    ENTVARS_FIELD(team, FIELD_INTEGER),
    ENTVARS_FIELD(max_health, FIELD_FLOAT),
    ENTVARS_FIELD(teleport_time, FIELD_TIME),
    ENTVARS_FIELD(armortype, FIELD_FLOAT),
    ENTVARS_FIELD(armorvalue, FIELD_FLOAT),
    ENTVARS_FIELD(waterlevel, FIELD_INTEGER),
    ENTVARS_FIELD(watertype, FIELD_INTEGER),
    ENTVARS_GLOBAL_FIELD(target, FIELD_STRING),
    ENTVARS_GLOBAL_FIELD(targetname, FIELD_STRING),
    ENTVARS_FIELD(netname, FIELD_STRING),
    ENTVARS_FIELD(message, FIELD_STRING),
    ENTVARS_FIELD(dmg_take, FIELD_FLOAT),
    ENTVARS_FIELD(dmg_save, FIELD_FLOAT),
    ENTVARS_FIELD(dmg, FIELD_FLOAT),
    ENTVARS_FIELD(dmgtime, FIELD_TIME),
    ENTVARS_FIELD(noise, FIELD_SOUNDNAME),
    ENTVARS_FIELD(noise1, FIELD_SOUNDNAME),
    ENTVARS_FIELD(noise2, FIELD_SOUNDNAME),
    ENTVARS_FIELD(noise3, FIELD_SOUNDNAME),
    ENTVARS_FIELD(speed, FIELD_FLOAT),
    ENTVARS_FIELD(air_finished, FIELD_TIME),
    ENTVARS_FIELD(pain_finished, FIELD_TIME),
    ENTVARS_FIELD(radsuit_finished, FIELD_TIME),
};

#undef ENTVARS_FIELD
#undef ENTVARS_GLOBAL_FIELD

static_assert(sizeof(gEntvarsDescription) / sizeof(gEntvarsDescription[0]) == ENTVARS_COUNT,
              "every engine variable has a row");

void EntvarsKeyvalue(entvars_s* vars, KeyValueData_s* kv) {
    const TYPEDESCRIPTION* row = nullptr;
    for (const TYPEDESCRIPTION& candidate : gEntvarsDescription) {
        if (FStrEqNoCase(candidate.fieldName, kv->key_name)) {
            row = &candidate;
            break;
        }
    }
    if (!row) return;

    char* field = reinterpret_cast<char*>(vars) + row->fieldOffset;
    if (row->fieldOffset == static_cast<int>(offsetof(entvars_s, flags))) {
        // Bits, not a float: "2" must not become the bit pattern of 2.0f.
        const int bits = UTIL_StringToInt(kv->value);
        std::memcpy(field, &bits, sizeof(bits));
    } else {
        switch (row->fieldType) {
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
            default:
                ALERT(at_error, "Bad field in entity!!\n");
                break;
        }
    }
    kv->handled = 1;
}

// ---- Dispatchers ---------------------------------------------------------------------

int DispatchSpawn(edict_s* e) {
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
    if (vars->flags & FL_KILLME) return -1;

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

void DispatchKeyValue(edict_s* e, KeyValueData_s* kv) {
    if (!e || !kv) return;
    EntvarsKeyvalue(&e->vars, kv);
    if (kv->handled || !kv->class_name) return;
    if (CBaseEntity* entity = CBaseEntity::Instance(e)) entity->KeyValue(kv);
}

void DispatchThink(edict_s* e) {
    CBaseEntity* entity = CBaseEntity::Instance(e);
    if (!entity) return;
    if (entity->m_pevSelf->flags & FL_DORMANT)
        ALERT(at_error, "Dormant entity %s is thinking!!\n", STRING(entity->m_pevSelf->classname));
    entity->Think();
}

void DispatchUse(edict_s* used, edict_s* other) {
    CBaseEntity* entity = CBaseEntity::Instance(used);
    if (!entity || (entity->m_pevSelf->flags & FL_KILLME)) return;
    CBaseEntity* otherEntity = CBaseEntity::Instance(other);
    entity->Use(otherEntity, otherEntity, USE_TOGGLE, 0);
}

void DispatchTouch(edict_s* touched, edict_s* other) {
    CBaseEntity* entity = CBaseEntity::Instance(touched);
    CBaseEntity* otherEntity = CBaseEntity::Instance(other);
    if (!entity || !otherEntity) return;
    if ((entity->m_pevSelf->flags | otherEntity->m_pevSelf->flags) & FL_KILLME) return;
    entity->Touch(otherEntity);
}

void DispatchBlocked(edict_s* pusher, edict_s* other) {
    if (CBaseEntity* entity = CBaseEntity::Instance(pusher)) entity->Blocked(CBaseEntity::Instance(other));
}

void DispatchObjectCollsionBox(edict_s* e) {
    if (CBaseEntity* entity = CBaseEntity::Instance(e))
        entity->SetObjectCollisionBox();
    else
        SetObjectCollisionBox(&e->vars);
}

// ---- The entry table and the binding functions ------------------------------------------

namespace {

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

SORREL_EXPORT int GetEntityAPI(entry_table_s* table, int interfaceVersion) {
    if (!table || interfaceVersion != INTERFACE_VERSION) return 0;
    std::memcpy(table, &gFunctionTable, sizeof(entry_table_s));
    return 1;
}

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
