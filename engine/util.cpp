// Utility routines over the engine operations.
#include "util.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cbase.h"

// ---- Text ----------------------------------------------------------------------

bool FStrEqNoCase(const char* a, const char* b) {
    // Neither pointer may be null. The casts matter because tolower is undefined for negative char
    // values other than EOF.
    for (;; a++, b++) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        // The characters are equal here, so a zero means that both texts ended together. "Red"
        // against "red1" has already failed on the terminator against '1'.
        if (ca == 0) return true;
    }
}

// ---- Removal and validity ----------------------------------------------------

void UTIL_Remove(CBaseEntity* entity) {
    // The edict is not freed here, so the pointer still works for the rest of the caller's code.
    // UpdateOnRemove runs first, while the entity still has its target name.
    if (!entity) return;
    entity->UpdateOnRemove();
    entity->m_pevSelf->flags |= FL_KILLME;
    entity->m_pevSelf->targetname = 0;
}

bool UTIL_IsValidEntity(edict_s* e) {
    // The free test covers slots already given up; the flag test covers entities that UTIL_Remove
    // has marked but the engine has not yet freed.
    return e && !e->free && !(e->vars.flags & FL_KILLME);
}

// ---- Parsing -----------------------------------------------------------------

int UTIL_StringToInt(const char* text) {
    if (!text) return 0;
    // Parsing stops at the first character that is no digit, so "12abc" reads 12. The wider type
    // lets the clamps see an overflow: "3000000000" becomes INT_MAX instead of wrapping to a
    // negative number.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// A whole number of up to 15 digits ending the text or a word of it (most
// map values): exact in a double, so converted as strtod converts it,
// without strtod's general parsing. False for anything else.
bool WholeNumber(const char* text, double& out) {
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Leading zeros count as digits too. The limit keeps the value below 2^53, where a double
        // holds every whole number exactly.
        if (++digits > 15) return false;
        value = value * 10 + (*p - '0');
    }
    // A lone sign, empty text, "1.5" or "12x" ends here and is left to strtod.
    if (digits == 0 || (*p != '\0' && *p != ' ')) return false;
    // Negated after the conversion, so that "-0" gives negative zero as strtod does; an integer
    // would lose the sign.
    out = negative ? -static_cast<double>(value) : static_cast<double>(value);
    return true;
}

}  // namespace

float UTIL_StringToFloat(const char* text) {
    if (!text) return 0.0f;
    double value = 0.0;
    if (WholeNumber(text, value)) return static_cast<float>(value);
    return static_cast<float>(std::strtod(text, nullptr));
}

namespace {

// The text (or "" for none) cut to fit the work buffer, as a bounded copy.
template <std::size_t N>
void CopyCut(char (&work)[N], const char* text) {
    // The test on n + 1 keeps the last element free for the terminator.
    std::size_t n = 0;
    if (text)
        for (; n + 1 < N && text[n]; ++n) work[n] = text[n];
    work[n] = '\0';
}

}  // namespace

// The array must have room for three floats, and all three are written: "10 20" gives 10, 20, 0.
// Separators have to be single spaces. With two spaces, as in "1  2", strtod skips the extra one
// and the 2 is read twice, giving 1, 2, 2.
void UTIL_StringToVector(float* out, const char* text) {
    char work[128];  // longer text is cut to 127 characters
    CopyCut(work, text);

    const char* front = work;
    int j = 0;
    for (; j < 3; j++) {
        out[j] = UTIL_StringToFloat(front);
        while (*front && *front != ' ') front++;
        if (!*front) break;
        front++;  // each number starts after the previous single space
    }
    // After a break, j is the last number read, so the zeros start one past it. When all three
    // were read, j is already 3 and this does nothing.
    for (j = j + 1; j < 3; j++) out[j] = 0.0f;
}

// Works like UTIL_StringToVector: a count of 4 and "7 8" give 7, 8, 0, 0. The 127-character cut
// covers the whole list, so a long one can lose its last numbers even when count has room for
// them.
void UTIL_StringToIntArray(int* out, int count, const char* text) {
    if (!out || count <= 0) return;
    char work[128];  // longer text is cut to 127 characters
    CopyCut(work, text);

    const char* front = work;
    int j = 0;
    for (; j < count; j++) {
        out[j] = UTIL_StringToInt(front);
        while (*front && *front != ' ') front++;
        if (!*front) break;
        front++;
    }
    for (j = j + 1; j < count; j++) out[j] = 0;
}

// "door#2" gives "door", or "doo" with a capacity of 4. A null key gives empty text.
void UTIL_StripToken(const char* key, char* out, int capacity) {
    if (!out || capacity <= 0) return;
    int i = 0;
    if (key)
        for (; i < capacity - 1 && key[i] && key[i] != '#'; i++) out[i] = key[i];
    out[i] = '\0';
}

// ---- Geometry and entity placement ------------------------------------------

void UTIL_SetOrigin(entvars_s* vars, const Vector& origin) {
    // Goes through the engine instead of assigning the origin, so that the entity is also relinked
    // in the world for collision and visibility.
    if (edict_s* e = ENT(vars)) SET_ORIGIN(e, origin);
}

void UTIL_SetSize(entvars_s* vars, const Vector& mins, const Vector& maxs) {
    SET_SIZE(ENT(vars), mins, maxs);
}

// The result lands in the global forward, right and up, which the next such call overwrites; copy
// them if they are needed for longer.
void UTIL_MakeVectors(const Vector& angles) { MAKE_VECTORS(angles); }

void UTIL_MakeAimVectors(const Vector& angles) { MAKE_VECTORS(Vector(-angles.x, angles.y, angles.z)); }

void UTIL_MakeInvVectors(const Vector& angles, globalvars_t* globals) {
    MAKE_VECTORS(angles);
    // At zero angles the engine gives forward (1,0,0), right (0,-1,0) and up (0,0,1). Negating
    // right makes that the identity, so the three swaps below, one for each pair mirrored across
    // the diagonal, yield a true inverse rotation.
    globals->right = globals->right * -1.0f;
    std::swap(globals->forward.y, globals->right.x);
    std::swap(globals->forward.z, globals->up.x);
    std::swap(globals->right.z, globals->up.y);
}

Vector UTIL_VecToAngles(const Vector& v) {
    Vector angles;
    VECTOR_TO_ANGLES(v, angles);
    return angles;
}

float UTIL_VecToYaw(const Vector& v) { return VECTOR_TO_YAW(v); }

// ---- Traces --------------------------------------------------------------------

void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, edict_s* ignore, TraceResult* tr) {
    // Compared with the named constant, so any other value of ignoreMonsters means that monsters
    // are hit.
    TRACE_LINE(start, end, ignoreMonsters == ignore_monsters ? 1 : 0, ignore, tr);
}

void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, bool ignoreGlass, edict_s* ignore,
                    TraceResult* tr) {
    // The engine takes both choices in one argument, so the glass flag is joined to the monster
    // bit.
    TRACE_LINE(start, end, (ignoreMonsters == ignore_monsters ? 1 : 0) | (ignoreGlass ? ignore_glass : 0), ignore,
               tr);
}

void UTIL_TraceHull(const Vector& start, const Vector& end, int ignoreMonsters, int hullNumber, edict_s* ignore,
                    TraceResult* tr) {
    TRACE_HULL(start, end, ignoreMonsters == ignore_monsters ? 1 : 0, hullNumber, ignore, tr);
}

void UTIL_TraceModel(const Vector& start, const Vector& end, int hullNumber, edict_s* model, TraceResult* tr) {
    TRACE_MODEL(start, end, hullNumber, model, tr);
}

// Takes a copy because the next trace overwrites the global fields. The global block keeps the
// yes/no results as floats, hence the casts.
TraceResult UTIL_GetGlobalTrace() {
    TraceResult tr{};
    tr.all_solid = static_cast<int>(gpGlobals->trace_all_solid);
    tr.start_solid = static_cast<int>(gpGlobals->trace_start_solid);
    tr.in_open = static_cast<int>(gpGlobals->trace_in_open);
    tr.in_water = static_cast<int>(gpGlobals->trace_in_water);
    tr.fraction = gpGlobals->trace_fraction;
    tr.end_pos = gpGlobals->trace_end_pos;
    tr.plane_dist = gpGlobals->trace_plane_dist;
    tr.plane_normal = gpGlobals->trace_plane_normal;
    tr.hit = gpGlobals->trace_hit;
    tr.hitgroup = gpGlobals->trace_hitgroup;
    return tr;
}

int UTIL_PointContents(const Vector& point) { return POINT_CONTENTS(point); }

float UTIL_WaterLevel(const Vector& position, float minZ, float maxZ) {
    Vector probe = position;
    probe.z = minZ;
    // Only CONTENTS_WATER counts as wet, so slime and lava read as dry.
    if (UTIL_PointContents(probe) != CONTENTS_WATER) return minZ;
    probe.z = maxZ;
    if (UTIL_PointContents(probe) == CONTENTS_WATER) return maxZ;

    float span = maxZ - minZ;
    // Throughout the loop minZ is in water and maxZ is not. Between 0 and 8 with the surface at
    // 3.5, the probes go 4 (dry), 2 (wet), 3 (wet); the span is then 1 and the answer is 3. A
    // starting span of 1 or less skips the loop and answers maxZ.
    while (span > 1.0f) {
        probe.z = minZ + span / 2.0f;
        if (UTIL_PointContents(probe) == CONTENTS_WATER) minZ = probe.z;
        else maxZ = probe.z;
        span = maxZ - minZ;
    }
    return probe.z;
}

// UTIL_GroupTrace reads the pair to restore from these two, so group changes must go through
// UTIL_SetGroupTrace to keep them in step with the engine.
int g_groupmask = 0;
int g_groupop = 0;

void UTIL_SetGroupTrace(int groupMask, int op) {
    g_groupmask = groupMask;
    g_groupop = op;
    SET_TRACE_GROUP_MASK(g_groupmask, g_groupop);
}

void UTIL_UnsetGroupTrace() { UTIL_SetGroupTrace(0, 0); }

// The old pair is saved in the initialisers, before the body overwrites the globals. Nested scopes
// therefore unwind correctly, the innermost first.
UTIL_GroupTrace::UTIL_GroupTrace(int groupMask, int op) : m_oldgroupmask(g_groupmask), m_oldgroupop(g_groupop) {
    UTIL_SetGroupTrace(groupMask, op);
}

UTIL_GroupTrace::~UTIL_GroupTrace() { UTIL_SetGroupTrace(m_oldgroupmask, m_oldgroupop); }

// Set the velocity before calling, since the flight time comes from its length: 4096 units at
// speed 2048 puts the impact 2 seconds after launch. At zero speed the impact time equals the
// launch time, which avoids a division by zero.
void UTIL_ParametricRocket(entvars_s* vars, const Vector& start, const Vector& angles, edict_s* owner) {
    constexpr float kReach = 8192.0f;
    vars->trajectory_start = start;
    // Own vectors: the caller's global forward/right/up stay as they are.
    Vector forward;
    ANGLES_TO_VECTORS(angles, forward, nullptr, nullptr);
    TraceResult tr;
    UTIL_TraceLine(start, start + forward * kReach, ignore_monsters, owner, &tr);
    // When the line meets nothing, end_pos is its far end, so the trajectory then runs the full
    // reach.
    vars->trajectory_end = tr.end_pos;

    const float travel = (vars->trajectory_end - vars->trajectory_start).Length();
    const float speed = vars->velocity.Length();
    vars->launch_time = gpGlobals->time;
    vars->impact_time = gpGlobals->time + (speed > 0.0f ? travel / speed : 0.0f);
}

// ---- Entity searches -----------------------------------------------------------

CBaseEntity* UTIL_FindEntityByString(CBaseEntity* start, const char* field, const char* value) {
    // Passing each result back as start walks through the matches in turn, as
    // UTIL_FindEntityGeneric does.
    edict_s* found = FIND_ENTITY_BY_STRING(start ? start->edict() : nullptr, field, value);
    return FNullEnt(found) ? nullptr : CBaseEntity::Instance(found);
}

CBaseEntity* UTIL_FindEntityByClassname(CBaseEntity* start, const char* name) {
    return UTIL_FindEntityByString(start, "classname", name);
}

CBaseEntity* UTIL_FindEntityByTargetname(CBaseEntity* start, const char* name) {
    return UTIL_FindEntityByString(start, "targetname", name);
}

CBaseEntity* UTIL_FindEntityInSphere(CBaseEntity* start, const Vector& centre, float radius) {
    edict_s* found = FIND_ENTITY_IN_SPHERE(start ? start->edict() : nullptr, centre, radius);
    return FNullEnt(found) ? nullptr : CBaseEntity::Instance(found);
}

CBaseEntity* UTIL_FindEntityGeneric(const char* name, const Vector& point, float radius) {
    if (!name || !*name) return nullptr;
    // A match by target name wins outright, however far it is from point; the radius limits only
    // the search by class.
    if (CBaseEntity* named = UTIL_FindEntityByTargetname(nullptr, name)) return named;
    CBaseEntity* nearest = nullptr;
    // Distances stay squared to save the roots: radius 100 starts best at 10000, and an entity 60
    // away lowers it to 3600. The strict comparison leaves out one exactly at the radius and keeps
    // the earlier of two equally near.
    float best = radius * radius;
    for (CBaseEntity* e = UTIL_FindEntityByClassname(nullptr, name); e; e = UTIL_FindEntityByClassname(e, name)) {
        const Vector delta = e->m_pevSelf->origin - point;
        const float distance = DotProduct(delta, delta);
        if (distance < best) {
            best = distance;
            nearest = e;
        }
    }
    return nearest;
}

int UTIL_EntitiesInBox(CBaseEntity** list, int max, const Vector& mins, const Vector& maxs, int flagMask) {
    int count = 0;
    if (!list || max <= 0) return 0;
    // Index 0 is the world, which would overlap nearly every box.
    for (int i = 1; i < gpGlobals->max_entities; i++) {
        edict_s* e = INDEXENT(i);
        // Only free edicts are skipped, so the list can hold entities that UTIL_Remove has already
        // marked.
        if (!e || e->free) continue;
        const entvars_s& v = e->vars;
        if (flagMask && !(v.flags & flagMask)) continue;
        // Boxes that merely touch count as overlapping, because only a strict gap on some axis
        // rejects.
        if (mins.x > v.absmax.x || mins.y > v.absmax.y || mins.z > v.absmax.z || maxs.x < v.absmin.x ||
            maxs.y < v.absmin.y || maxs.z < v.absmin.z)
            continue;
        CBaseEntity* entity = CBaseEntity::Instance(e);
        if (!entity) continue;
        list[count++] = entity;
        // Checked right after storing, so the next write can't pass the end of the caller's list.
        if (count >= max) break;
    }
    return count;
}

int UTIL_MonstersInSphere(CBaseEntity** list, int max, const Vector& centre, float radius) {
    int count = 0;
    if (!list || max <= 0) return 0;
    const float limit = radius * radius;
    for (int i = 1; i < gpGlobals->max_entities; i++) {
        edict_s* e = INDEXENT(i);
        if (!e || e->free) continue;
        const entvars_s& v = e->vars;
        if (!(v.flags & (FL_CLIENT | FL_MONSTER))) continue;
        // Cheapest axis first: most entities fail on x alone.
        float delta = centre.x - v.origin.x;
        // The squared distance builds up axis by axis against the squared radius. With radius 50
        // the limit is 2500: offsets of 30 and 40 reach exactly 2500 and still pass, and a height
        // difference of 1 then rejects.
        float distance = delta * delta;
        if (distance > limit) continue;
        delta = centre.y - v.origin.y;
        distance += delta * delta;
        if (distance > limit) continue;
        // The origin's height may be at the feet, so the middle of the box stands in for it:
        // absmin.z 0 and absmax.z 72 measure from 36.
        delta = centre.z - (v.absmin.z + v.absmax.z) * 0.5f;
        distance += delta * delta;
        if (distance > limit) continue;
        CBaseEntity* entity = CBaseEntity::Instance(e);
        if (!entity) continue;
        list[count++] = entity;
        if (count >= max) break;
    }
    return count;
}

CBaseEntity* UTIL_PlayerByIndex(int index) {
    // Client slots take the edicts right after the world, so a higher index would be some other
    // entity.
    if (index < 1 || index > gpGlobals->max_clients) return nullptr;
    edict_s* e = INDEXENT(index);
    return (e && !e->free) ? CBaseEntity::Instance(e) : nullptr;
}

bool UTIL_TeamsMatch(const char* teamA, const char* teamB) {
    if (gpGlobals->teamplay == 0.0f) return true;
    // In team play an empty name matches nobody, not even another empty one.
    if (!teamA || !teamB || !*teamA || !*teamB) return false;
    return FStrEqNoCase(teamA, teamB);
}

namespace {

// The classes precached this level. Each precache takes an edict the engine
// keeps from reuse for half a second, even in the spawn phase, and a level may
// ask for the same class any number of times (every rocket launcher on the map
// precaches its rocket; equipment may name one item in every slot): once is
// enough, or the edicts run out. A name the table can't hold is precached
// every time, as before.
constexpr int kMaxPrecachedClasses = 512;
// Counts the terminator, so the longest name the table holds has 63 characters.
constexpr int kMaxClassName = 64;
char g_precachedClasses[kMaxPrecachedClasses][kMaxClassName];
// Entries at or past this count are leftovers and are not read.
int g_numPrecachedClasses = 0;

bool AlreadyPrecached(const char* className) {
    for (int i = 0; i < g_numPrecachedClasses; ++i)
        if (std::strcmp(g_precachedClasses[i], className) == 0) return true;
    return false;
}

void NotePrecached(const char* className) {
    // Length is checked up front because a cut name would never equal the full one in
    // AlreadyPrecached and would only waste a slot. When the table is full the name is dropped
    // silently, and the cost is a repeated precache.
    if (g_numPrecachedClasses == kMaxPrecachedClasses || std::strlen(className) >= kMaxClassName) return;
    std::snprintf(g_precachedClasses[g_numPrecachedClasses++], kMaxClassName, "%s", className);
}

}  // namespace

// Has to run for each level, because the engine's precache lists start empty again; a class still
// noted from the last level would be skipped and its resources left unloaded. Resetting the count
// is enough, as old text is overwritten.
void UTIL_ForgetPrecachedClasses() { g_numPrecachedClasses = 0; }

void UTIL_PrecacheOther(const char* className) {
    if (!className) className = "";
    if (AlreadyPrecached(className)) return;
    // Interned: the name may come from a transient buffer (a console word).
    edict_s* e = CREATE_NAMED_ENTITY(ALLOC_STRING(className));
    // A failed creation is not noted, so a later request for the class tries again.
    if (FNullEnt(e)) {
        ALERT(at_console, "NULL Ent in UTIL_PrecacheOther\n");
        return;
    }
    // Noted before Precache runs, so classes that precache each other, or themselves, stop at the
    // check above instead of recursing without end.
    NotePrecached(className);
    if (CBaseEntity* entity = CBaseEntity::Instance(e)) entity->Precache();
    // The entity was never spawned and served only to reach Precache, so its edict is handed back
    // directly instead of through the deferred UTIL_Remove.
    REMOVE_ENTITY(e);
}

void UTIL_MoveToOrigin(edict_s* e, const Vector& goal, float distance, int moveType) {
    MOVE_TO_ORIGIN(e, goal, distance, moveType);
}

Vector UTIL_GetAimVector(edict_s* e, float speed) {
    Vector aim;
    GET_AIM_VECTOR(e, speed, aim);
    return aim;
}

void UTIL_ParticleEffect(const Vector& origin, const Vector& direction, unsigned colour, unsigned count) {
    PARTICLE_EFFECT(origin, direction, static_cast<float>(colour), static_cast<float>(count));
}

// ---- Masters -------------------------------------------------------------------

bool UTIL_IsMasterTriggered(string_t master, CBaseEntity* activator) {
    if (FStringNull(master)) return true;
    // Only the first entity with this target name is examined, so a master should not share its
    // name with an ordinary entity.
    edict_s* found = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(master));
    if (!FNullEnt(found)) {
        CBaseEntity* entity = CBaseEntity::Instance(found);
        // IsTriggered is asked only of entities that declare FCAP_MASTER; for others its answer
        // says nothing about a lock.
        if (entity && (entity->ObjectCaps() & FCAP_MASTER)) return entity->IsTriggered(activator);
    }
    ALERT(at_console, "Master was null or not a master!\n");
    // Through CBaseToggle::IsLockedByMaster this reads as unlocked, so a misspelt master name
    // leaves a door usable.
    return true;
}
