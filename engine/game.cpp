// GameDLLInit and the records it registers. The rows of cvar_list.h are
// expanded here once into the records (in registration order), the id map
// of game.h and the compile-time checks of the list.
#include "game.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "enginecallback.h"
#include "entry_points.h"
#include "rules/admin_commands.h"

// These three stay null until GameDLLInit or EngineCvarValue fills them, and remain null if the
// engine does not know the name. Code that reads them directly must test for null; EngineCvarValue
// already does.
cvar_record_s* g_psv_gravity = nullptr;
cvar_record_s* g_psv_aim = nullptr;
cvar_record_s* g_footsteps = nullptr;

const Vector g_vecZero = Vector(0, 0, 0);
// The gib spawners read this and fly their gibs along its negative, so it must be set before a
// body is gibbed.
Vector g_vecAttackDir = Vector(0, 0, 0);

namespace {

constexpr int SERVER = FCVAR_SERVER;
constexpr int SERVER_QUIET = FCVAR_SERVER | FCVAR_UNLOGGED;

// The number a default text stands for, as the engine will parse it (sign,
// digits, fraction; anything else ends the number), so that a record reads
// its default even before the engine has seen it.
constexpr float DefaultValue(const char* text) {
    float sign = 1.0f;
    // Only a minus is taken as a sign. A leading plus or space ends the number at once and gives
    // 0.
    if (*text == '-') {
        sign = -1.0f;
        ++text;
    }
    float value = 0.0f;
    // Each digit shifts the earlier ones up a place: "800" runs through 8, 80 and 800. Empty text
    // leaves 0.
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10.0f + static_cast<float>(*text - '0');
    if (*text == '.') {
        float scale = 0.1f;
        // The scale shrinks tenfold per digit, so "0.25" adds 0.1 * 2 and then 0.01 * 5, giving
        // 0.25 up to float rounding.
        for (++text; *text >= '0' && *text <= '9'; ++text, scale *= 0.1f)
            value += scale * static_cast<float>(*text - '0');
    }
    return sign * value;
}

#define RECORD(text, value, flags) cvar_record_s{text, value, flags, DefaultValue(value), nullptr}

// These stay writable and in static storage because REGISTER_CVAR is given their addresses. A
// skill row expands to three neighbouring records, for levels 1, 2 and 3.
cvar_record_s g_records[] = {
#define MODULE_CVAR(name, value, flags, help) RECORD(#name, value, flags),
#define SKILL_CVAR(name, value) \
    RECORD("sk_" name "1", value, 0), RECORD("sk_" name "2", value, 0), RECORD("sk_" name "3", value, 0),
#include "cvar_list.h"
#undef MODULE_CVAR
#undef SKILL_CVAR
};

#undef RECORD

// The names are expanded a second time because g_records is not constant, so the compile-time
// checks below could not read them from there.
constexpr const char* kNames[] = {
#define MODULE_CVAR(name, value, flags, help) #name,
#define SKILL_CVAR(name, value) "sk_" name "1", "sk_" name "2", "sk_" name "3",
#include "cvar_list.h"
#undef MODULE_CVAR
#undef SKILL_CVAR
};

// true for a named row, false for a skill row (three records).
constexpr bool kRowNamed[] = {
#define MODULE_CVAR(name, value, flags, help) true,
#define SKILL_CVAR(name, value) false,
#include "cvar_list.h"
#undef MODULE_CVAR
#undef SKILL_CVAR
};

constexpr int kIdCount = static_cast<int>(CvarId::Count);

// Only named rows have an id, but skill rows still take up three records. For rows named, skill,
// named, the first id maps to record 0 and the second to record 4 (1 + 3).
constexpr std::array<int, kIdCount> IdToRecord() {
    std::array<int, kIdCount> index{};
    int record = 0, id = 0;
    for (bool named : kRowNamed) {
        if (named) index[static_cast<std::size_t>(id++)] = record;
        record += named ? 1 : 3;
    }
    return index;
}
constexpr std::array<int, kIdCount> kIdToRecord = IdToRecord();

// ---- checks of the list -------------------------------------------------------
constexpr bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a. The characters are then equal
    // only if both texts ended together.
    return *a == *b;
}
constexpr bool StartsWith(const char* text, const char* prefix) {
    while (*prefix && *text == *prefix) ++text, ++prefix;
    return *prefix == '\0';
}
// 0 general, 1 skill, 2 modification.
constexpr int KindOf(const char* name) { return StartsWith(name, "sk_") ? 1 : StartsWith(name, "sr_") ? 2 : 0; }
constexpr int CountKind(int kind) {
    int count = 0;
    for (const char* name : kNames) count += KindOf(name) == kind;
    return count;
}
// This works because KindOf numbers the kinds in the order the list must have; a fall from one
// name to the next means a row is in the wrong section.
constexpr bool KindsInOrder() {
    int last = 0;
    for (const char* name : kNames) {
        if (KindOf(name) < last) return false;
        last = KindOf(name);
    }
    return true;
}
// Compares each pair once, which is 332 * 331 / 2 = 54946 comparisons, all done by the compiler.
// The skill names are checked with their level digit attached.
constexpr bool NoNameTwice() {
    constexpr int n = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (SameText(kNames[i], kNames[j])) return false;
    return true;
}
// Adding or removing a row means changing the matching count in game.h too. One skill row changes
// the skill count by 3.
static_assert(sizeof(g_records) / sizeof(g_records[0]) == kModuleCvarCount, "332 records");
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kModuleCvarCount, "names and records expand alike");
static_assert(CountKind(0) == kGeneralCvarCount, "18 general variables");
static_assert(CountKind(1) == kSkillCvarCount, "249 skill variables");
static_assert(CountKind(2) == kModificationCvarCount, "65 modification variables");
static_assert(KindsInOrder(), "general, then skill, then modification variables");
static_assert(NoNameTwice(), "no variable registered twice");

// ---- engine variables -------------------------------------------------------------
struct EngineCvarRow {
    const char* name;
    // Points at the global pointer itself, so that a lookup through the table fills the variable
    // other code reads.
    cvar_record_s** record;
    float fallback;  // the engine's usual default, for an engine without it
};

// EngineCvarValue indexes this table with the EngineCvar value, so the rows must keep the order of
// that enum.
const EngineCvarRow kEngineCvars[] = {
    {"sv_gravity", &g_psv_gravity, 800.0f},
    {"sv_aim", &g_psv_aim, 0.0f},
    {"mp_footsteps", &g_footsteps, 1.0f},
};

}  // namespace

// The id must be a real variable: CvarId::Count would index one past the end of the map.
cvar_record_s& CvarRecord(CvarId id) {
    return g_records[kIdToRecord[static_cast<std::size_t>(id)]];
}

const char* CvarName(CvarId id) { return CvarRecord(id).name; }

const char* CvarText(CvarId id) {
    const char* text = CvarRecord(id).string;
    return text ? text : "";
}

// The wider type leaves room to clamp: "3000000000" gives INT_MAX instead of wrapping. strtoll
// itself stops at the long long limits, so still longer numbers clamp as well. "12.9" gives 12.
int CvarInt(CvarId id) {
    const long long value = std::strtoll(CvarText(id), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void SetCvarText(CvarId id, const char* text) { SET_CVAR_DIRECT(&CvarRecord(id), text ? text : ""); }

int ModuleCvarCount() { return kModuleCvarCount; }

const cvar_record_s* ModuleCvarAt(int index) {
    return index >= 0 && index < kModuleCvarCount ? &g_records[index] : nullptr;
}

float EngineCvarValue(EngineCvar which) {
    const EngineCvarRow& row = kEngineCvars[static_cast<int>(which)];
    // A record that is still null is looked up on each call until the engine knows it, and then
    // kept. The test of GetCvarPointer lets this run before the engine's function table is filled,
    // when the fallback is returned.
    if (*row.record == nullptr && g_engfuncs.GetCvarPointer != nullptr) *row.record = GET_CVAR_POINTER(row.name);
    return *row.record ? (*row.record)->value : row.fallback;
}

// The records are registered before skill.cfg is requested, so that its settings find the skill
// variables already in place.
void GameDLLInit() {
    for (const EngineCvarRow& row : kEngineCvars) *row.record = GET_CVAR_POINTER(row.name);
    for (cvar_record_s& record : g_records) REGISTER_CVAR(&record);
    AddAdminCommands();
    SERVER_COMMAND("exec skill.cfg\n");
}
