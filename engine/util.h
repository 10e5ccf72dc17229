// Utility routines over the engine operations: text handles and edicts,
// geometry, traces and entity searches. Grouped by concern; the rest of the
// utility set (shared random numbers, angles, messages, logging) joins the
// groups below.
#pragma once

#include <cstring>

#include "common/const.h"
#include "common/edict.h"
#include "enginecallback.h"

class CBaseEntity;

// ---- Text handles ----------------------------------------------------------
inline const char* STRING(string_t handle) { return gpGlobals->string_base + handle; }
// A handle onto text the module keeps alive (literals); the text is not copied.
inline string_t MAKE_STRING(const char* text) { return static_cast<string_t>(text - gpGlobals->string_base); }
inline bool FStringNull(string_t handle) { return handle == 0; }
inline bool FStrEq(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
// Equal without regard to (ASCII) case.
bool FStrEqNoCase(const char* a, const char* b);

// ---- Edicts and entity variables -------------------------------------------
inline edict_s* ENT(entvars_s* vars) { return vars->containing_edict; }
inline entvars_s* VARS(edict_s* e) { return e ? &e->vars : nullptr; }
inline int ENTINDEX(const edict_s* e) { return ENTITY_NUMBER(e); }
inline edict_s* INDEXENT(int number) { return ENTITY_BY_NUMBER(number); }
// Null or the world: the engine's searches answer the world for "none".
inline bool FNullEnt(const edict_s* e) { return e == nullptr || OFFSET_OF_ENTITY(e) == 0; }
inline bool FClassnameIs(entvars_s* vars, const char* className) { return FStrEq(STRING(vars->classname), className); }

inline edict_s* FIND_ENTITY_BY_CLASSNAME(edict_s* start, const char* name) { return FIND_ENTITY_BY_STRING(start, "classname", name); }
inline edict_s* FIND_ENTITY_BY_TARGETNAME(edict_s* start, const char* name) { return FIND_ENTITY_BY_STRING(start, "targetname", name); }

// ---- Removal and validity ----------------------------------------------------
// Deferred removal: the removal bookkeeping, the kill flag, and the target
// name cleared so that no later search by name finds it. Null: nothing.
void UTIL_Remove(CBaseEntity* entity);
// False for a null edict, a free one, or one with the kill flag.
bool UTIL_IsValidEntity(edict_s* e);

// ---- Parsing -----------------------------------------------------------------
// Numbers from map keys and other outside text: base 10 clamped to the int
// range, and decimal floats. Garbage reads 0.
int UTIL_StringToInt(const char* text);
float UTIL_StringToFloat(const char* text);
// Up to three decimal numbers separated by single spaces; missing ones read 0.
void UTIL_StringToVector(float* out, const char* text);

// ---- Geometry and entity placement ------------------------------------------
void UTIL_SetOrigin(entvars_s* vars, const Vector& origin);
void UTIL_SetSize(entvars_s* vars, const Vector& mins, const Vector& maxs);
void UTIL_MakeVectors(const Vector& angles);

// ---- Traces --------------------------------------------------------------------
void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, edict_s* ignore, TraceResult* tr);
void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, bool ignoreGlass, edict_s* ignore,
                    TraceResult* tr);

// ---- Entity searches -----------------------------------------------------------
// The object of the next matching entity after start (null: from the
// beginning), or null when none or the world.
CBaseEntity* UTIL_FindEntityByString(CBaseEntity* start, const char* field, const char* value);
CBaseEntity* UTIL_FindEntityByClassname(CBaseEntity* start, const char* name);
CBaseEntity* UTIL_FindEntityByTargetname(CBaseEntity* start, const char* name);

// ---- Masters -------------------------------------------------------------------
// True when no master is named, or the named master answers true; a name
// that finds no master is reported and answers true (never locks anything).
bool UTIL_IsMasterTriggered(string_t master, CBaseEntity* activator);
