// Utility routines over the engine operations: text handles and edicts,
// geometry, traces and entity searches. Grouped by concern; the rest of the
// utility set (shared random numbers, angles, messages, logging) joins the
// groups below.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/const.h"
#include "common/edict.h"
#include "enginecallback.h"

class CBaseEntity;

// ---- Text handles ----------------------------------------------------------
// Handles are offsets from the string base and may point at any text of the
// process (module literals too), so the sums are done on addresses: on i386
// they wrap the way the engine expects, with no pointer arithmetic across objects.
inline const char* STRING(string_t handle) {
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(gpGlobals->string_base) +
                                         static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle)));
}
// A handle onto text the module keeps alive (literals); the text is not copied.
inline string_t MAKE_STRING(const char* text) {
    return static_cast<string_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text) -
                                                            reinterpret_cast<std::uintptr_t>(gpGlobals->string_base)));
}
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
// The same for up to count integers; the rest of the array reads 0.
void UTIL_StringToIntArray(int* out, int count, const char* text);
// Copies a map key up to its first '#' (name#n names one target more than
// once) into out, cut to capacity - 1 characters and always terminated.
void UTIL_StripToken(const char* key, char* out, int capacity);

// ---- Geometry and entity placement ------------------------------------------
void UTIL_SetOrigin(entvars_s* vars, const Vector& origin);
void UTIL_SetSize(entvars_s* vars, const Vector& mins, const Vector& maxs);
void UTIL_MakeVectors(const Vector& angles);
// Vectors of (-pitch, yaw, roll): the view's pitch runs the other way.
void UTIL_MakeAimVectors(const Vector& angles);
// MakeVectors, then right negated and the forward/right/up matrix transposed
// in the given block (normally gpGlobals).
void UTIL_MakeInvVectors(const Vector& angles, globalvars_t* globals);
Vector UTIL_VecToAngles(const Vector& v);
float UTIL_VecToYaw(const Vector& v);
// The centre of an entity's box (a brush entity's origin may lie elsewhere).
inline Vector VecBModelOrigin(const entvars_s* vars) { return vars->absmin + vars->size * 0.5f; }

// ---- Angles and small geometry (util_angles.cpp) ------------------------------
// Into [0, 360), except that exact negative multiples of 360 stay as they are.
float UTIL_AngleMod(float a);
// a - b brought into (-180, 180).
float UTIL_AngleDiff(float a, float b);
float UTIL_AngleDistance(float next, float current);
// value moved toward target by at most speed.
float UTIL_Approach(float target, float value, float speed);
// The same on the circle: the shorter way round.
float UTIL_ApproachAngle(float target, float value, float speed);
// 3v^2 - 2v^3 of v = value x scale.
float UTIL_SplineFraction(float value, float scale);
// The flat (x, y) direction from source to check, dotted with direction.
float UTIL_DotPoints(const Vector& source, const Vector& check, const Vector& direction);
// The direction of the part of input that lies outside the box of +-extent;
// (0, 0, 1) when it lies inside.
Vector UTIL_ClampVectorToBox(const Vector& input, const Vector& extent);

// ---- Traces --------------------------------------------------------------------
void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, edict_s* ignore, TraceResult* tr);
void UTIL_TraceLine(const Vector& start, const Vector& end, int ignoreMonsters, bool ignoreGlass, edict_s* ignore,
                    TraceResult* tr);
// hullNumber in the engine's numbering: 0 point, 1 standing, 2 large, 3 ducked.
void UTIL_TraceHull(const Vector& start, const Vector& end, int ignoreMonsters, int hullNumber, edict_s* ignore,
                    TraceResult* tr);
// Against that one entity only.
void UTIL_TraceModel(const Vector& start, const Vector& end, int hullNumber, edict_s* model, TraceResult* tr);
// The last trace as the engine left it in the global block.
TraceResult UTIL_GetGlobalTrace();
int UTIL_PointContents(const Vector& point);
// Height of the water surface above position's x and y between minZ and
// maxZ: minZ when dry there, maxZ when under water there, else bisected to
// within 1 unit.
float UTIL_WaterLevel(const Vector& position, float minZ, float maxZ);

// Trace groups: the pair last handed to the engine's SetTraceGroupMask.
extern int g_groupmask;
extern int g_groupop;
void UTIL_SetGroupTrace(int groupMask, int op);
void UTIL_UnsetGroupTrace();
// Sets a group pair for its scope and puts the previous pair back after.
class UTIL_GroupTrace {
public:
    UTIL_GroupTrace(int groupMask, int op);
    ~UTIL_GroupTrace();
    UTIL_GroupTrace(const UTIL_GroupTrace&) = delete;
    UTIL_GroupTrace& operator=(const UTIL_GroupTrace&) = delete;

private:
    int m_oldgroupmask;
    int m_oldgroupop;
};

// Fills the parametric trajectory of a rocket: from start along angles to
// whatever the line meets within 8192 units, at the entity's speed.
void UTIL_ParametricRocket(entvars_s* vars, const Vector& start, const Vector& angles, edict_s* owner);

// ---- Entity searches -----------------------------------------------------------
// The object of the next matching entity after start (null: from the
// beginning), or null when none or the world.
CBaseEntity* UTIL_FindEntityByString(CBaseEntity* start, const char* field, const char* value);
CBaseEntity* UTIL_FindEntityByClassname(CBaseEntity* start, const char* name);
CBaseEntity* UTIL_FindEntityByTargetname(CBaseEntity* start, const char* name);
CBaseEntity* UTIL_FindEntityInSphere(CBaseEntity* start, const Vector& centre, float radius);
// The entity named name; else the entity of class name nearest to point
// within radius; else null.
CBaseEntity* UTIL_FindEntityGeneric(const char* name, const Vector& point, float radius);
// Objects whose absolute box overlaps mins..maxs (and, with a non-zero mask,
// whose flags share a bit with it), in entity order; at most max. Answers
// the count.
int UTIL_EntitiesInBox(CBaseEntity** list, int max, const Vector& mins, const Vector& maxs, int flagMask);
// Clients and monsters within radius of centre (height measured to the
// middle of their box); at most max. Answers the count.
int UTIL_MonstersInSphere(CBaseEntity** list, int max, const Vector& centre, float radius);
// The object in client slot i (1..max_clients), or null.
CBaseEntity* UTIL_PlayerByIndex(int index);
// Outside team play every pair matches; in it, two equal non-empty names (any case).
bool UTIL_TeamsMatch(const char* teamA, const char* teamB);
// Creates an entity of the class just to run its Precache, then frees it;
// once a level for each class (the world forgets them as a level starts).
void UTIL_PrecacheOther(const char* className);
void UTIL_ForgetPrecachedClasses();
void UTIL_MoveToOrigin(edict_s* e, const Vector& goal, float distance, int moveType);
Vector UTIL_GetAimVector(edict_s* e, float speed);
void UTIL_ParticleEffect(const Vector& origin, const Vector& direction, unsigned colour, unsigned count);

// ---- Masters -------------------------------------------------------------------
// True when no master is named, or the named master answers true; a name
// that finds no master is reported and answers true (never locks anything).
bool UTIL_IsMasterTriggered(string_t master, CBaseEntity* activator);

// ---- Shared random numbers (util_random.cpp) ------------------------------------
// The generator the clients run too, to predict spread and timing from the
// command seed: it must stay bit for bit as it is.
extern const unsigned int seed_table[256];
extern unsigned int glSeed;
void U_Srand(unsigned int seed);
unsigned int U_Random();
// low..high inclusive; every call seeds afresh, so the result depends only
// on the arguments.
int UTIL_SharedRandomLong(unsigned int seed, int low, int high);
// Spreads only the whole part of the span: 0.3..0.8 always answers 0.3.
float UTIL_SharedRandomFloat(unsigned int seed, float low, float high);
// Weapon timers are relative countdowns, so their time base is 0.
inline float UTIL_WeaponTimeBase() { return 0.0f; }

// ---- Client messages, screen effects, logging (util_messages.cpp) ------------
// User-message ids, registered at level activation by the client code.
extern int gmsgTextMsg;
extern int gmsgSayText;
extern int gmsgHudText;
extern int gmsgShake;
extern int gmsgFade;

// Print kinds: the first byte of "TextMsg".
constexpr int HUD_PRINTNOTIFY = 1;   // short notices
constexpr int HUD_PRINTCONSOLE = 2;  // console lines
constexpr int HUD_PRINTTALK = 3;     // the chat area
constexpr int HUD_PRINTCENTER = 4;   // centred notices

// Longest text of the on-screen text effect (TE_TEXTMESSAGE).
constexpr int HUD_TEXT_MAX = 511;

struct hudcolor_s {
    unsigned char r, g, b, a;
};

// An on-screen text's parameters, filled by the caller.
struct hudtextparms_s {
    float x, y;          // screen position; -1 centres
    int effect;          // 2 also carries fxtime
    hudcolor_s color1;
    hudcolor_s color2;
    float fadein, fadeout, holdtime, fxtime;  // seconds
    int channel;
};

// ScreenFade flags.
constexpr int FFADE_IN = 0x0;
constexpr int FFADE_OUT = 0x1;
constexpr int FFADE_MODULATE = 0x2;
constexpr int FFADE_STAYOUT = 0x4;

// A built "ScreenFade" payload; times in 1/4096 s.
struct ScreenFade {
    unsigned short fade_time;
    unsigned short hold_time;
    short flags;
    unsigned char red, green, blue, alpha;
};

// "TextMsg" to one client / to all; a null parameter is skipped, later ones still go.
void ClientPrint(entvars_s* client, int kind, const char* message, const char* p1 = nullptr,
                 const char* p2 = nullptr, const char* p3 = nullptr, const char* p4 = nullptr);
void UTIL_ClientPrintAll(int kind, const char* message, const char* p1 = nullptr, const char* p2 = nullptr,
                         const char* p3 = nullptr, const char* p4 = nullptr);
// "SayText" to one net client (entity byte: the listener) / to all (the
// speaker, 0 for none).
void UTIL_SayText(const char* text, CBaseEntity* client);
void UTIL_SayTextAll(const char* text, CBaseEntity* speaker);
// "HudText" to one net client / to every player.
void UTIL_ShowMessage(const char* text, CBaseEntity* player);
void UTIL_ShowMessageAll(const char* text);
// The on-screen text effect to one net client / to every player.
void UTIL_HudMessage(CBaseEntity* player, const hudtextparms_s& params, const char* text);
void UTIL_HudMessageAll(const hudtextparms_s& params, const char* text);
// Shakes the views of grounded players within radius (radius <= 0: all of them).
void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius);
void UTIL_ScreenShakeAll(const Vector& centre, float amplitude, float frequency, float duration);
void UTIL_ScreenFadeBuild(ScreenFade& fade, const Vector& colour, float fadeTime, float holdTime, int alpha,
                          int flags);
void UTIL_ScreenFadeWrite(const ScreenFade& fade, CBaseEntity* player);
void UTIL_ScreenFade(CBaseEntity* player, const Vector& colour, float fadeTime, float holdTime, int alpha,
                     int flags);
void UTIL_ScreenFadeAll(const Vector& colour, float fadeTime, float holdTime, int alpha, int flags);

// Formats into a buffer of its own (cut at 1023 characters), valid until the next call.
char* UTIL_VarArgs(const char* format, ...) SORREL_PRINTF(1, 2);
// "%d" of the number in each routine's own 8-byte buffer (cut at 7 characters).
char* UTIL_dtos1(int number);
char* UTIL_dtos2(int number);
char* UTIL_dtos3(int number);
char* UTIL_dtos4(int number);
// One server log line (the caller gives its line feed). Control characters
// other than the final line feed become spaces, so a player's text can
// neither break the line nor forge another.
void UTIL_LogPrintf(const char* format, ...) SORREL_PRINTF(1, 2);
