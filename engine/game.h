// Server start-up: the module's console variables and server commands, the
// engine variables it keeps by record, and the module-wide vectors.
//
// Module code reads its own variables through the typed accessors below
// (by id, straight from the record the engine keeps current), never by
// scattered name lookups. Skill variables are read through GetSkillCvar
// (skill.h).
#pragma once

#include "common/edict.h"
#include "common/vector.h"

// The module's variables that have a name of their own (the general ones
// and the modification's), in registration order.
enum class CvarId : int {
#define MODULE_CVAR(name, value, flags, help) name,
#define SKILL_CVAR(name, value)
#include "cvar_list.h"
#undef MODULE_CVAR
#undef SKILL_CVAR
    Count
};

// How many records GameDLLInit registers, by kind.
constexpr int kGeneralCvarCount = 18;
constexpr int kSkillCvarCount = 249;  // 83 skill names x levels 1-3
constexpr int kModificationCvarCount = 65;
constexpr int kModuleCvarCount = kGeneralCvarCount + kSkillCvarCount + kModificationCvarCount;

cvar_record_s& CvarRecord(CvarId id);
const char* CvarName(CvarId id);
// The engine's numeric value (0 for text that is no number).
inline float CvarValue(CvarId id) { return CvarRecord(id).value; }
// The text, never null.
const char* CvarText(CvarId id);
// The text as an integer: leading digits only, clamped to the int range;
// garbage reads 0.
int CvarInt(CvarId id);
// Sets text and value through the engine, as a console "set" would.
void SetCvarText(CvarId id, const char* text);

// Every record in registration order (for checks of the whole list).
int ModuleCvarCount();
const cvar_record_s* ModuleCvarAt(int index);

// Engine-owned variables the module keeps by record. The engine may not
// know one (its pointer stays null): EngineCvarValue then asks again by
// name and falls back to the engine's usual default.
extern cvar_record_s* g_psv_gravity;  // "sv_gravity"
extern cvar_record_s* g_psv_aim;      // "sv_aim"
extern cvar_record_s* g_footsteps;    // "mp_footsteps"
enum class EngineCvar { sv_gravity, sv_aim, mp_footsteps };
float EngineCvarValue(EngineCvar which);

// The zero vector, and the direction of the attack being applied.
extern const Vector g_vecZero;
extern Vector g_vecAttackDir;
