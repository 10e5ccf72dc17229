// Utility routines over the engine operations.
#include "util.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cbase.h"

// ---- Text ----------------------------------------------------------------------

bool FStrEqNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

// ---- Removal and validity ----------------------------------------------------

void UTIL_Remove(CBaseEntity* entity) {
    if (!entity) return;
    entity->UpdateOnRemove();
    entity->m_pevSelf->flags |= FL_KILLME;
    entity->m_pevSelf->targetname = 0;
}

bool UTIL_IsValidEntity(edict_s* e) {
    return e && !e->free && !(e->vars.flags & FL_KILLME);
}

// ---- Parsing -----------------------------------------------------------------

int UTIL_StringToInt(const char* text) {
    if (!text) return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float UTIL_StringToFloat(const char* text) { return text ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f; }

void UTIL_StringToVector(float* out, const char* text) {
    char work[128];  // longer text is cut to 127 characters
    std::snprintf(work, sizeof(work), "%s", text ? text : "");

    const char* front = work;
    int j = 0;
    for (; j < 3; j++) {
        out[j] = UTIL_StringToFloat(front);
        while (*front && *front != ' ') front++;
        if (!*front) break;
        front++;  // each number starts after the previous single space
    }
    for (j = j + 1; j < 3; j++) out[j] = 0.0f;
}

// ---- Geometry and entity placement ------------------------------------------

void UTIL_SetOrigin(entvars_s* vars, const Vector& origin) {
    if (edict_s* e = ENT(vars)) SET_ORIGIN(e, origin);
}

void UTIL_SetSize(entvars_s* vars, const Vector& mins, const Vector& maxs) {
    SET_SIZE(ENT(vars), mins, maxs);
}

void UTIL_MakeVectors(const Vector& angles) { MAKE_VECTORS(angles); }

// ---- Traces --------------------------------------------------------------------

void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, edict_s* ignore, TraceResult* tr) {
    TRACE_LINE(start, end, ignoreMonsters == ignore_monsters ? 1 : 0, ignore, tr);
}

void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, bool ignoreGlass, edict_s* ignore,
                    TraceResult* tr) {
    TRACE_LINE(start, end, (ignoreMonsters == ignore_monsters ? 1 : 0) | (ignoreGlass ? ignore_glass : 0), ignore,
               tr);
}

// ---- Entity searches -----------------------------------------------------------

CBaseEntity* UTIL_FindEntityByString(CBaseEntity* start, const char* field, const char* value) {
    edict_s* found = FIND_ENTITY_BY_STRING(start ? start->edict() : nullptr, field, value);
    return FNullEnt(found) ? nullptr : CBaseEntity::Instance(found);
}

CBaseEntity* UTIL_FindEntityByClassname(CBaseEntity* start, const char* name) {
    return UTIL_FindEntityByString(start, "classname", name);
}

CBaseEntity* UTIL_FindEntityByTargetname(CBaseEntity* start, const char* name) {
    return UTIL_FindEntityByString(start, "targetname", name);
}

// ---- Masters -------------------------------------------------------------------

bool UTIL_IsMasterTriggered(string_t master, CBaseEntity* activator) {
    if (FStringNull(master)) return true;
    edict_s* found = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(master));
    if (!FNullEnt(found)) {
        CBaseEntity* entity = CBaseEntity::Instance(found);
        if (entity && (entity->ObjectCaps() & FCAP_MASTER)) return entity->IsTriggered(activator);
    }
    ALERT(at_console, "Master was null or not a master!\n");
    return true;
}
