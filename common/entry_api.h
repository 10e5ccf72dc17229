// The module's entry-point table: 50 slots the engine calls. The engine asks
// for a copy with GetEntityAPI / GetEntityAPI2 at interface version 140.
//
// One server frame, as the engine drives it:
//
//   command buffer
//   StartFrame (25)
//   for each client in slot order:
//     PlayerPreThink (23)
//     CmdStart (43)
//       PM_Move (34)          once per user command, then the touch list
//     CmdEnd (44)
//     PlayerPostThink (24)
//   entity physics by move type, in entity order
//     DispatchThink (2), DispatchTouch (4), DispatchBlocked (5),
//     DispatchObjectCollsionBox (9) on every relink
//   free kill-flagged edicts, then a requested level change
//   network build per client:
//     SetupVisibility (37), AddToFullPack (39) per edict,
//     UpdateClientData (38), GetWeaponData (42)
#pragma once

#include "edict.h"
#include "platform.h"
#include "savedata.h"

constexpr int INTERFACE_VERSION = 140;

struct pmove_s;
struct clientdata_s;
struct entity_state_s;
struct usercmd_s;
struct weapon_data_s;
struct customization_s;
struct netadr_s;

struct entry_table_s {
    /*  0 */ void (*GameDLLInit)();  // once, before the first map
    /*  1 */ int (*DispatchSpawn)(edict_s* e);  // 0 keep, -1 remove the entity
    /*  2 */ void (*DispatchThink)(edict_s* e);  // nextthink fell due
    /*  3 */ void (*DispatchUse)(edict_s* used, edict_s* other);  // toggle use
    /*  4 */ void (*DispatchTouch)(edict_s* touched, edict_s* other);
    /*  5 */ void (*DispatchBlocked)(edict_s* pusher, edict_s* other);  // other may be null
    /*  6 */ void (*DispatchKeyValue)(edict_s* e, KeyValueData_s* kv);  // sets kv->handled
    /*  7 */ void (*DispatchSave)(edict_s* e, saverestore_s* save);
    /*  8 */ int (*DispatchRestore)(edict_s* e, saverestore_s* save, int globalEntity);  // -1: free the edict
    /*  9 */ void (*DispatchObjectCollsionBox)(edict_s* e);  // sets absmin/absmax
    /* 10 */ void (*SaveWriteFields)(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields,
                                     int count);
    /* 11 */ void (*SaveReadFields)(saverestore_s* save, const char* name, void* base, TYPEDESCRIPTION* fields,
                                    int count);
    /* 12 */ void (*SaveGlobalState)(saverestore_s* save);
    /* 13 */ void (*RestoreGlobalState)(saverestore_s* save);
    /* 14 */ void (*ResetGlobalState)();
    /* 15 */ int (*ClientConnect)(edict_s* client, const char* name, const char* address, char reject[128]);
    /* 16 */ void (*ClientDisconnect)(edict_s* client);
    /* 17 */ void (*ClientKill)(edict_s* client);
    /* 18 */ void (*ClientPutInServer)(edict_s* client);
    /* 19 */ void (*ClientCommand)(edict_s* client);  // arguments through CommandArgv
    /* 20 */ void (*ClientUserInfoChanged)(edict_s* client, char* infoBuffer);
    /* 21 */ void (*ServerActivate)(edict_s* edicts, int edictCount, int clientMax);
    /* 22 */ void (*ServerDeactivate)();
    /* 23 */ void (*PlayerPreThink)(edict_s* client);
    /* 24 */ void (*PlayerPostThink)(edict_s* client);
    /* 25 */ void (*StartFrame)();
    /* 26 */ void (*ParmsNewLevel)();
    /* 27 */ void (*ParmsChangeLevel)();
    /* 28 */ const char* (*GetGameDescription)();
    /* 29 */ void (*PlayerCustomization)(edict_s* client, customization_s* custom);
    /* 30 */ void (*SpectatorConnect)(edict_s* e);
    /* 31 */ void (*SpectatorDisconnect)(edict_s* e);
    /* 32 */ void (*SpectatorThink)(edict_s* e);
    /* 33 */ void (*Sys_Error)(const char* text);
    /* 34 */ void (*PM_Move)(pmove_s* pmove, int server);
    /* 35 */ void (*PM_Init)(pmove_s* pmove);
    /* 36 */ char (*PM_FindTextureType)(const char* name);
    /* 37 */ void (*SetupVisibility)(edict_s* viewEntity, edict_s* client, unsigned char** pvs,
                                     unsigned char** pas);
    /* 38 */ void (*UpdateClientData)(const edict_s* client, int sendWeapons, clientdata_s* data);
    /* 39 */ int (*AddToFullPack)(entity_state_s* state, int entityNumber, edict_s* e, edict_s* host,
                                  int hostFlags, int isPlayer, unsigned char* set);
    /* 40 */ void (*CreateBaseline)(int isPlayer, int entityNumber, entity_state_s* baseline, edict_s* e,
                                    int playerModelIndex, Vector playerMins, Vector playerMaxs);
    /* 41 */ void (*RegisterEncoders)();
    /* 42 */ int (*GetWeaponData)(edict_s* player, weapon_data_s* records);  // 32 records
    /* 43 */ void (*CmdStart)(const edict_s* player, const usercmd_s* cmd, unsigned int randomSeed);
    /* 44 */ void (*CmdEnd)(const edict_s* player);
    /* 45 */ int (*ConnectionlessPacket)(const netadr_s* from, const char* args, char* response,
                                         int* responseSize);
    /* 46 */ int (*GetHullBounds)(int hull, float* mins, float* maxs);  // module numbering
    /* 47 */ void (*CreateInstancedBaselines)();
    /* 48 */ int (*InconsistentFile)(const edict_s* client, const char* fileName, char* disconnectMessage);
    /* 49 */ int (*AllowLagCompensation)();
};

constexpr int ENTRY_TABLE_SLOTS = 50;
static_assert(sizeof(entry_table_s) == ENTRY_TABLE_SLOTS * sizeof(void*), "every slot is one pointer");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(entry_table_s) == 200, "the entry table is 200 bytes on i386");
#endif

// The binding functions the module exports under plain names; their
// calling convention is SORREL_BINDING_CALL (platform.h).
struct enginefuncs_s;
using GiveFnptrsToDllFn = void(SORREL_BINDING_CALL*)(enginefuncs_s* engineFunctions, globalvars_t* globals);
using GetEntityAPIFn = int (*)(entry_table_s* table, int interfaceVersion);
using GetEntityAPI2Fn = int (*)(entry_table_s* table, int* interfaceVersion);

// An entity factory: exported under the map class name.
using EntityFactoryFn = void (*)(entvars_s* vars);
