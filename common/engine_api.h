// The engine operation table: 157 slots the engine fills and hands to the
// module through GiveFnptrsToDll. Each slot: number, signature, contract.
// Vectors travel as float[3]. Slots after the last named one are reserved;
// new operations take reserved slots from the front, never move old ones.
#pragma once

#include <cstdint>

#include "edict.h"
#include "platform.h"

struct delta_s;
using DeltaEncoderFn = void (*)(delta_s* description, const unsigned char* from, const unsigned char* to);
using ServerCommandFn = void (*)();

// Print types of PrintToClient.
constexpr int print_console = 0;
constexpr int print_center = 1;
constexpr int print_chat = 2;

struct enginefuncs_s {
    /*  0 */ int (*PrecacheModel)(const char* name);  // index > 0; "" answers 0
    /*  1 */ int (*PrecacheSound)(const char* name);  // index > 0
    /*  2 */ void (*SetModel)(edict_s* e, const char* name);  // sets model, modelindex, brush bounds; relinks
    /*  3 */ int (*ModelIndex)(const char* name);  // 0 for unknown or ""
    /*  4 */ int (*ModelFrameCount)(int modelIndex);  // sprite frames or studio bodies
    /*  5 */ void (*SetSize)(edict_s* e, const float* mins, const float* maxs);  // sets mins/maxs/size; relinks
    /*  6 */ void (*StartLevelChange)(const char* map, const char* landmark);  // at the end of this frame
    /*  7 */ float (*VectorToYaw)(const float* v);  // degrees in [0, 360)
    /*  8 */ void (*VectorToAngles)(const float* v, float* anglesOut);  // pitch up positive, roll 0
    /*  9 */ void (*MoveToOrigin)(edict_s* e, const float* goal, float dist, int moveType);  // step move
    /* 10 */ edict_s* (*FindEntityByString)(edict_s* start, const char* field, const char* value);  // world when none
    /* 11 */ int (*EntityIllumination)(edict_s* e);
    /* 12 */ edict_s* (*FindEntityInSphere)(edict_s* start, const float* centre, float radius);  // world when none
    /* 13 */ edict_s* (*FindClientInVisibleSet)(edict_s* e);  // world when none
    /* 14 */ edict_s* (*EntitiesInVisibleSet)(edict_s* e);  // chain through vars.chain
    /* 15 */ void (*MakeVectors)(const float* angles);  // fills gpGlobals forward/right/up
    /* 16 */ void (*AnglesToVectors)(const float* angles, float* forward, float* right, float* up);
    /* 17 */ edict_s* (*CreateEntity)();  // a fresh zeroed edict; never null
    /* 18 */ void (*RemoveEntity)(edict_s* e);  // frees at once
    /* 19 */ edict_s* (*CreateNamedEntity)(string_t className);  // runs the factory; null when none
    /* 20 */ int (*DropToFloor)(edict_s* e);  // 1 landed, 0 nothing below, -1 in solid
    /* 21 */ void (*SetOrigin)(edict_s* e, const float* origin);  // relinks
    /* 22 */ void (*EmitSound)(edict_s* e, int channel, const char* sample, float volume, float attenuation,
                                int flags, int pitch);
    /* 23 */ void (*EmitAmbientSound)(edict_s* e, const float* position, const char* sample, float volume,
                                       float attenuation, int flags, int pitch);
    /* 24 */ void (*TraceLine)(const float* start, const float* end, int noMonsters, edict_s* ignore,
                               TraceResult* tr);
    /* 25 */ void (*TraceHull)(const float* start, const float* end, int noMonsters, int hull, edict_s* ignore,
                               TraceResult* tr);
    /* 26 */ void (*TraceModel)(const float* start, const float* end, int hull, edict_s* e, TraceResult* tr);
    /* 27 */ const char* (*TraceTexture)(edict_s* e, const float* start, const float* end);  // null when none
    /* 28 */ void (*GetAimVector)(edict_s* e, float speed, float* out);
    /* 29 */ void (*ServerCommand)(const char* text);  // appended to the command buffer
    /* 30 */ void (*ServerExecute)();  // runs the command buffer now
    /* 31 */ void (*SendClientCommand)(edict_s* client, const char* text);  // plain text
    /* 32 */ void (*ParticleEffect)(const float* origin, const float* direction, float colour, float count);
    /* 33 */ void (*SetLightStyle)(int style, const char* value);  // 0..63
    /* 34 */ int (*DecalIndex)(const char* name);  // -1 for unknown
    /* 35 */ int (*PointContents)(const float* point);  // CONTENTS_*
    /* 36 */ void (*MessageBegin)(int dest, int type, const float* origin, edict_s* client);
    /* 37 */ void (*MessageEnd)();
    /* 38 */ void (*MessageWriteByte)(int value);
    /* 39 */ void (*MessageWriteShort)(int value);
    /* 40 */ void (*MessageWriteLong)(int value);
    /* 41 */ void (*MessageWriteAngle)(float value);
    /* 42 */ void (*MessageWriteCoord)(float value);
    /* 43 */ void (*MessageWriteString)(const char* text);
    /* 44 */ void (*RegisterCvar)(cvar_record_s* cvar);  // keeps the module's record
    /* 45 */ float (*GetCvarFloat)(const char* name);
    /* 46 */ const char* (*GetCvarString)(const char* name);
    /* 47 */ void (*SetCvarFloat)(const char* name, float value);
    /* 48 */ void (*SetCvarString)(const char* name, const char* value);
    /* 49 */ void (*ConsoleMessage)(int level, const char* format, ...) SORREL_PRINTF(2, 3);
    /* 50 */ void* (*AllocEntityPrivateData)(edict_s* e, std::int32_t size);  // zeroed, freed with the edict
    /* 51 */ string_t (*AllocString)(const char* text);  // interned copy
    /* 52 */ edict_s* (*EntityFromOffset)(int offset);  // 0 = world
    /* 53 */ int (*OffsetOfEntity)(const edict_s* e);
    /* 54 */ int (*EntityNumber)(const edict_s* e);
    /* 55 */ edict_s* (*EntityByNumber)(int number);  // null for unused or out of range
    /* 56 */ void* (*GetStudioHeader)(edict_s* e);  // model bytes, null without a studio model
    /* 57 */ int (*RegisterUserMessage)(const char* name, int size);  // size -1 = variable
    /* 58 */ void (*GetModelBonePosition)(edict_s* e, int bone, float* origin, float* angles);
    /* 59 */ std::uint32_t (*FunctionFromName)(const char* name);  // the module's exported symbol; 0 unknown
    /* 60 */ const char* (*NameFromFunction)(std::uint32_t function);  // null unknown
    /* 61 */ void (*PrintToClient)(edict_s* client, int printType, const char* text);  // plain text
    /* 62 */ void (*ServerPrint)(const char* text);  // plain text to the server console
    /* 63 */ const char* (*CommandArgs)();  // raw text after argv[0]
    /* 64 */ const char* (*CommandArgv)(int index);  // "" past the end
    /* 65 */ int (*CommandArgc)();
    /* 66 */ void (*GetModelAttachment)(edict_s* e, int attachment, float* origin, float* angles);
    /* 67 */ std::int32_t (*RandomInt)(std::int32_t low, std::int32_t high);  // inclusive
    /* 68 */ float (*RandomFloat)(float low, float high);  // low <= x < high
    /* 69 */ void (*SetView)(const edict_s* client, const edict_s* viewEntity);
    /* 70 */ void (*SetCrosshairAngle)(const edict_s* client, float pitch, float yaw);
    /* 71 */ unsigned char* (*LoadFile)(const char* name, int* length);  // NUL-terminated; null missing
    /* 72 */ void (*FreeFile)(void* buffer);
    /* 73 */ void (*EndSection)(const char* name);
    /* 74 */ int (*EntityCount)();  // used edicts
    /* 75 */ char* (*GetInfoBuffer)(edict_s* e);  // "\key\value" text of a client
    /* 76 */ const char* (*InfoKeyValue)(const char* buffer, const char* key);  // "" when absent
    /* 77 */ void (*SetClientKeyValue)(int client, char* buffer, const char* key, const char* value);
    /* 78 */ int (*IsMapValid)(const char* name);
    /* 79 */ void (*PlaceStaticDecal)(const float* origin, int decal, int entity, int modelIndex);
    /* 80 */ int (*GetPlayerUserId)(edict_s* e);  // -1 for a non-client
    /* 81 */ int (*IsDedicatedServer)();
    /* 82 */ cvar_record_s* (*GetCvarPointer)(const char* name);  // null unknown
    /* 83 */ void (*RemoveInfoKey)(char* buffer, const char* key);
    /* 84 */ void (*SetMovementInfoKey)(const edict_s* client, const char* key, const char* value);
    /* 85 */ const char* (*GetMovementInfo)(const edict_s* client);  // "\key\value" text
    /* 86 */ unsigned short (*PrecacheEvent)(int type, const char* name);  // index >= 1
    /* 87 */ void (*PlaybackEvent)(int flags, const edict_s* invoker, unsigned short eventIndex, float delay,
                                   const float* origin, const float* angles, float fparam1, float fparam2,
                                   int iparam1, int iparam2, int bparam1, int bparam2);
    /* 88 */ unsigned char* (*GetVisibleSet)(const float* origin);
    /* 89 */ unsigned char* (*GetAudibleSet)(const float* origin);
    /* 90 */ int (*CheckVisibility)(const edict_s* e, unsigned char* set);  // 0 or 1
    /* 91 */ void (*AddDeltaEncoder)(const char* name, DeltaEncoderFn encoder);
    /* 92 */ int (*GetCurrentPlayer)();  // 0-based client being built
    /* 93 */ int (*CanSkipPlayer)(const edict_s* player);  // 1: the client predicts itself
    /* 94 */ int (*FindDeltaField)(delta_s* description, const char* name);  // -1 unknown
    /* 95 */ void (*SetDeltaFieldByIndex)(delta_s* description, int index);  // ignores -1
    /* 96 */ void (*UnsetDeltaFieldByIndex)(delta_s* description, int index);  // ignores -1
    /* 97 */ void (*SetTraceGroupMask)(int mask, int op);  // op 0 and, 1 nand; mask 0 clears
    /* 98 */ void (*SetCvarDirect)(cvar_record_s* cvar, const char* value);
    /* 99 */ void (*AddServerCommand)(const char* name, ServerCommandFn handler);
    /*100 */ int (*SetClientListening)(int receiver, int sender, int listen);
    /*101 */ const char* (*GetPlayerAuthId)(edict_s* e);
    /*102 */ void (*MessageWriteChar)(int value);
    /*103 */ void (*MessageWriteEntity)(int entityNumber);
    /*104..156 */ void* reserved[53];
};

constexpr int ENGINE_OPERATION_SLOTS = 157;
static_assert(sizeof(enginefuncs_s) == ENGINE_OPERATION_SLOTS * sizeof(void*), "every slot is one pointer");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(enginefuncs_s) == 628, "the operation table is 628 bytes on i386");
#endif
