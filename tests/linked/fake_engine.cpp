/*
 * Stands in for the engine: fixed arrays hold the edicts and strings, and a table of functions
 * over them is handed to the game module. Install resets that state and has to run before anything
 * else, because the module reaches the fake through the table and globals bound there. Calls from
 * the module then change the same arrays that the test-side functions read, so a test can set a
 * trace answer, run frames and count what happened. Time moves only in RunUntil, which calls back
 * into the module for due thinks.
 */
#include "fake_engine.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "common/entry_api.h"
#include "engine/cbase.h"

extern "C" void SORREL_BINDING_CALL GiveFnptrsToDll(enginefuncs_s* engineFunctions, globalvars_t* globals);
extern "C" void info_landmark(entvars_s* vars);

namespace fake {
namespace {

constexpr int kEdicts = 64;
constexpr int kArena = 1 << 16;

// Slot 0 is the world. It is not handed out by CreateEntity and doubles as the answer of a failed
// search.
edict_s g_edicts[kEdicts];
char g_arena[kArena];
int g_arenaUsed = 1;  // handle 0 is ""
globalvars_t g_globals;
enginefuncs_s g_table;
std::vector<Alert> g_alerts;
TraceResult g_nextTrace;
// -1 means no trace has run since Install.
int g_lastTraceOptions = -1;

// Null counts as the world, which lets a search with a null start begin at slot 1.
int Number(const edict_s* e) { return e ? static_cast<int>(e - g_edicts) : 0; }

// The free here pairs with the calloc in AllocPrivate. Assigning fresh vars also wipes the link
// back to the edict, so it is set again last. The serial number is left alone, so it keeps
// counting across reuse of the slot.
void ClearEdict(edict_s* e) {
    std::free(e->private_data);
    e->private_data = nullptr;
    e->vars = entvars_s();
    e->vars.containing_edict = e;
}

string_t AllocString(const char* text) {
    // Strings lie end to end, so adding each length plus its terminator walks from one to the
    // next. After Install "testmap" has handle 1 and takes 8 bytes, so the next new string gets
    // handle 9. Equal texts share one handle.
    for (int at = 1; at < g_arenaUsed; at += static_cast<int>(std::strlen(g_arena + at)) + 1)
        if (std::strcmp(g_arena + at, text) == 0) return at;
    const int length = static_cast<int>(std::strlen(text)) + 1;
    // The arena cannot grow, since the module holds its address as string_base; running out stops
    // the test program.
    if (g_arenaUsed + length > kArena) std::abort();
    std::memcpy(g_arena + g_arenaUsed, text, static_cast<std::size_t>(length));
    g_arenaUsed += length;
    return g_arenaUsed - length;
}

// Takes the lowest free slot, so a freed one is reused at once. With all 63 slots above the world
// in use it aborts instead of returning null.
edict_s* CreateEntity() {
    for (int i = 1; i < kEdicts; i++) {
        if (g_edicts[i].free) {
            g_edicts[i].free = 0;
            ClearEdict(&g_edicts[i]);
            return &g_edicts[i];
        }
    }
    std::abort();
}

void RemoveEntity(edict_s* e) {
    ClearEdict(e);
    e->free = 1;
    // The bump lets a holder of the old serial notice that the slot has changed hands.
    e->serial_number++;
}

void* AllocPrivate(edict_s* e, std::int32_t size) {
    e->private_data = std::calloc(1, static_cast<std::size_t>(size));
    return e->private_data;
}

// Only these four fields can be searched; another name gives null, which FindEntityByString treats
// as no match.
const string_t* Field(edict_s* e, const char* field) {
    if (std::strcmp(field, "classname") == 0) return &e->vars.classname;
    if (std::strcmp(field, "targetname") == 0) return &e->vars.targetname;
    if (std::strcmp(field, "target") == 0) return &e->vars.target;
    if (std::strcmp(field, "globalname") == 0) return &e->vars.globalname;
    return nullptr;
}

// The search begins after start, so passing the last result continues it. An empty value or no
// match gives the world, not null; callers must test for that.
edict_s* FindEntityByString(edict_s* start, const char* field, const char* value) {
    if (value[0]) {
        for (int i = Number(start) + 1; i < kEdicts; i++) {
            edict_s* e = &g_edicts[i];
            const string_t* handle = Field(e, field);
            if (!e->free && handle && *handle && std::strcmp(g_globals.string_base + *handle, value) == 0) return e;
        }
    }
    return &g_edicts[0];
}

void ConsoleMessage(int level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_alerts.push_back({level, text});
}

// Angles are pitch, yaw and roll in degrees, and the results go to the shared globals. A yaw of 90
// gives forward (0, 1, 0), right (1, 0, 0) and up (0, 0, 1), within rounding; positive pitch tips
// forward down.
void MakeVectors(const float* angles) {
    constexpr float kToRadians = 3.14159265358979f / 180.0f;
    const float sp = std::sin(angles[0] * kToRadians), cp = std::cos(angles[0] * kToRadians);
    const float sy = std::sin(angles[1] * kToRadians), cy = std::cos(angles[1] * kToRadians);
    const float sr = std::sin(angles[2] * kToRadians), cr = std::cos(angles[2] * kToRadians);
    g_globals.forward = Vector(cp * cy, cp * sy, -sp);
    g_globals.right = Vector(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
    g_globals.up = Vector(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

// No geometry is consulted: the prepared answer is copied, and the end position is the requested
// end even when the fraction is below 1.
void TraceLine(const float*, const float* end, int options, edict_s*, TraceResult* tr) {
    *tr = g_nextTrace;
    tr->end_pos = Vector(end);
    g_lastTraceOptions = options;
}

void SetOrigin(edict_s* e, const float* origin) { e->vars.origin = Vector(origin); }

void SetSize(edict_s* e, const float* mins, const float* maxs) {
    e->vars.mins = Vector(mins);
    e->vars.maxs = Vector(maxs);
    e->vars.size = e->vars.maxs - e->vars.mins;
}

edict_s* CreateNamedEntity(string_t className) {
    // The one factory these tests need; every other name has none.
    if (std::strcmp(g_globals.string_base + className, "info_landmark") != 0) return nullptr;
    edict_s* e = CreateEntity();
    e->vars.classname = className;
    // Calls the module's exported function for the class, which works on these vars; the class
    // name is already set by then.
    info_landmark(&e->vars);
    return e;
}

int OffsetOfEntity(const edict_s* e) { return Number(e); }
edict_s* EntityFromOffset(int offset) { return &g_edicts[offset]; }
int EntityNumber(const edict_s* e) { return Number(e); }
edict_s* EntityByNumber(int n) { return (n >= 0 && n < kEdicts && !g_edicts[n].free) ? &g_edicts[n] : nullptr; }

}  // namespace

// Handles and edict contents from before this call are void afterwards, as the arena is refilled
// from the start. The module gets the table last, when it is complete.
void Install() {
    for (edict_s& e : g_edicts) {
        ClearEdict(&e);
        e.free = 1;
    }
    g_edicts[0].free = 0;  // the world
    g_arenaUsed = 1;
    g_arena[0] = '\0';
    g_alerts.clear();
    SetTrace(1.0f);
    g_lastTraceOptions = -1;

    g_globals = globalvars_t();
    // Zero means "no think" to RunUntil, so a clock above zero keeps a think due right now
    // distinct from none.
    g_globals.time = 1.0f;
    g_globals.string_base = g_arena;
    g_globals.max_entities = kEdicts;
    g_globals.map_name = AllocString("testmap");

    std::memset(&g_table, 0, sizeof(g_table));
    g_table.AllocString = AllocString;
    g_table.CreateEntity = CreateEntity;
    g_table.RemoveEntity = RemoveEntity;
    g_table.AllocEntityPrivateData = AllocPrivate;
    g_table.FindEntityByString = FindEntityByString;
    g_table.ConsoleMessage = ConsoleMessage;
    g_table.MakeVectors = MakeVectors;
    g_table.TraceLine = TraceLine;
    g_table.SetOrigin = SetOrigin;
    g_table.SetSize = SetSize;
    g_table.CreateNamedEntity = CreateNamedEntity;
    g_table.OffsetOfEntity = OffsetOfEntity;
    g_table.EntityFromOffset = EntityFromOffset;
    g_table.EntityNumber = EntityNumber;
    g_table.EntityByNumber = EntityByNumber;
    GiveFnptrsToDll(&g_table, &g_globals);
}

edict_s* World() { return &g_edicts[0]; }
edict_s* NewEdict() { return CreateEntity(); }
void Free(edict_s* e) { RemoveEntity(e); }
string_t Alloc(const char* text) { return AllocString(text); }
const std::vector<Alert>& Alerts() { return g_alerts; }

// Builds on a fresh result, so nothing carries over from an earlier setting. The answer holds for
// all traces until the next call.
void SetTrace(float fraction, bool inOpen, bool inWater) {
    g_nextTrace = TraceResult();
    g_nextTrace.fraction = fraction;
    g_nextTrace.in_open = inOpen;
    g_nextTrace.in_water = inWater;
}

int LastTraceOptions() { return g_lastTraceOptions; }
globalvars_t& Globals() { return g_globals; }

// Runs whole frames only: from 1.0 to 1.25 takes three and leaves the clock at about 1.3. The
// small tolerance keeps rounding in the repeated 0.1 steps from adding a frame or delaying a
// think.
void RunUntil(float time) {
    constexpr float kFrame = 0.1f;
    while (g_globals.time < time - 1e-4f) {
        const float start = g_globals.time;
        const float end = start + kFrame;
        for (int i = 1; i < kEdicts; i++) {
            edict_s* e = &g_edicts[i];
            const float due = e->vars.nextthink;
            if (e->free || due <= 0 || due > end + 1e-4f) continue;
            // Cleared before the call so that the think can set a new time. Even one that falls
            // within this frame waits for the next, as the loop has moved on.
            e->vars.nextthink = 0;
            // An overdue think runs at the frame's start, so the clock does not go back before it.
            g_globals.time = due > start ? due : start;
            DispatchThink(e);
        }
        // Freeing waits until the thinks are done, so an entity flagged in this frame can still be
        // reached by later ones.
        for (int i = 1; i < kEdicts; i++)
            if (!g_edicts[i].free && (g_edicts[i].vars.flags & FL_KILLME)) RemoveEntity(&g_edicts[i]);
        g_globals.time = end;
    }
}

int CountClass(const char* className) {
    int count = 0;
    for (int i = 1; i < kEdicts; i++) {
        const edict_s& e = g_edicts[i];
        if (!e.free && e.vars.classname && std::strcmp(g_globals.string_base + e.vars.classname, className) == 0)
            count++;
    }
    return count;
}

int CountAlerts(int level, const std::string& fragment) {
    int count = 0;
    for (const Alert& a : g_alerts)
        if (a.level == level && a.text.find(fragment) != std::string::npos) count++;
    return count;
}

}  // namespace fake
