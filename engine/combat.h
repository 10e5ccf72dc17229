// Damage and its visible results, shared by everything that hurts or is
// hurt: damage bits and gib modes, hit groups and bullet kinds, the attack
// globals, radius damage, and the temporary effects of hits (blood, decals,
// ricochets, bubbles, tracers).
//
// The classes live elsewhere: CBaseMonster in monsters.h, CGib in gib.h,
// the multi-damage accumulator in multidamage.h.
#pragma once

#include "common/edict.h"
#include "common/vector.h"
#include "game.h"

class CBaseEntity;

// ---- Damage bits (the int passed with every damage) --------------------------
constexpr int DMG_GENERIC = 0;
constexpr int DMG_CRUSH = 0x1;  // doors, trains, platforms that close on something
constexpr int DMG_BULLET = 0x2;
constexpr int DMG_SLASH = 0x4;  // bites, flying debris
constexpr int DMG_FALL = 0x20;
constexpr int DMG_BLAST = 0x40;
constexpr int DMG_CLUB = 0x80;
constexpr int DMG_SHOCK = 0x100;
constexpr int DMG_SONIC = 0x200;
constexpr int DMG_ENERGYBEAM = 0x400;
constexpr int DMG_NEVERGIB = 0x1000;
constexpr int DMG_ALWAYSGIB = 0x2000;
constexpr int DMG_DROWN = 0x4000;
// The time-based kinds 0x8000 << i, i = 0..7, counted per kind.
constexpr int CDMG_TIMEBASED = 8;
constexpr int DMG_PARALYZE = 0x8000;
constexpr int DMG_NERVEGAS = 0x10000;
constexpr int DMG_POISON = 0x20000;
constexpr int DMG_RADIATION = 0x40000;
constexpr int DMG_DROWNRECOVER = 0x80000;
constexpr int DMG_ACID = 0x100000;
constexpr int DMG_SLOWBURN = 0x200000;
constexpr int DMG_SLOWFREEZE = 0x400000;
constexpr int DMG_TIMEBASED = 0x7F8000;
// The bit above the time-based kinds; it makes a hit bleed like a blast.
constexpr int DMG_MORTAR = 0x800000;

// Kinds of hit that leave blood on the walls behind the victim.
constexpr int DMG_BLEEDING = DMG_CRUSH | DMG_BULLET | DMG_SLASH | DMG_BLAST | DMG_CLUB | DMG_MORTAR;
// Kinds of hit a corpse still feels.
constexpr int DMG_HURTS_CORPSE = DMG_CRUSH | DMG_FALL | DMG_BLAST | DMG_CLUB | DMG_SONIC;

// ---- Blood colours --------------------------------------------------------------
constexpr int DONT_BLEED = -1;
constexpr int BLOOD_COLOR_RED = 247;  // human blood; any other colour is alien blood

// ---- Gib modes (the int passed to Killed) -------------------------------------
constexpr int GIB_NORMAL = 0;  // gib when health fell below the gib threshold
constexpr int GIB_NEVER = 1;
constexpr int GIB_ALWAYS = 2;
// The mode a damage's bits ask for.
constexpr int GibModeFromBits(int damageBits) {
    return (damageBits & DMG_ALWAYSGIB) ? GIB_ALWAYS : (damageBits & DMG_NEVERGIB) ? GIB_NEVER : GIB_NORMAL;
}

// ---- Hit groups reported by traces ----------------------------------------------
constexpr int HITGROUP_GENERIC = 0;
constexpr int HITGROUP_HEAD = 1;
constexpr int HITGROUP_CHEST = 2;
constexpr int HITGROUP_STOMACH = 3;
constexpr int HITGROUP_LEFTARM = 4;
constexpr int HITGROUP_RIGHTARM = 5;
constexpr int HITGROUP_LEFTLEG = 6;
constexpr int HITGROUP_RIGHTLEG = 7;

// ---- Bullet kinds ---------------------------------------------------------------
// Any value not named acts as the 9 mm default of the routine that fires it.
constexpr int BULLET_NONE = 0;  // a blunt hit
constexpr int BULLET_PLAYER_9MM = 1;
constexpr int BULLET_PLAYER_MP5 = 2;
constexpr int BULLET_PLAYER_357 = 3;
constexpr int BULLET_PLAYER_BUCKSHOT = 4;
constexpr int BULLET_PLAYER_CROWBAR = 5;
constexpr int BULLET_MONSTER_9MM = 6;
constexpr int BULLET_MONSTER_MP5 = 7;
constexpr int BULLET_MONSTER_12MM = 8;

// Damage of a blunt hit (BULLET_NONE without a damage of its own).
constexpr float BLUNT_HIT_DAMAGE = 50.0f;

// ---- Attack globals ---------------------------------------------------------------
// g_vecAttackDir (game.h): direction of the attack being applied, from the
// victim toward the inflictor; (0, 0, 1) for an attack without an inflictor.
// The inflictor while CBaseMonster::TakeDamage runs a Killed, else null.
extern entvars_s* g_pevLastInflictor;
// Value of "sv_language" at level start; LANGUAGE_GERMAN swaps gib models
// and hides red blood.
extern float g_Language;
constexpr int LANGUAGE_GERMAN = 1;
inline bool LanguageIsGerman() { return static_cast<int>(g_Language) == LANGUAGE_GERMAN; }
// Tracer opportunities of every shooter, counted together.
extern int tracerCount;

// Sprite indices of the hit effects (precached with the weapons).
extern int g_sModelIndexBubbles;
extern int g_sModelIndexBloodSpray;
extern int g_sModelIndexBloodDrop;

// The "sr_blood" multiplier of blood stains and drips; a negative setting reads 0.
float BloodAmountScale();

// The rune bit a player carries (0 none); 0 for anything that is not a player.
int PlayerRune(CBaseEntity* entity);

// ---- Radius damage -------------------------------------------------------------------
// Damage falling off linearly from centre to radius, to every entity that
// takes damage, shares the blast's side of a water surface and is not
// shielded by a wall. A null attacker is the inflictor.
void RadiusDamage(Vector centre, entvars_s* inflictor, entvars_s* attacker, float damage, float radius,
                  int classIgnore, int damageBits);

// The scale byte of an explosion or smoke sprite: the whole part of
// (damage - 50) x factor, taken of the exact product (the double nearest
// to 50 x 0.6 is 30, but the product of 50 and the double 0.6 is just
// below it), clamped into a byte.
constexpr double EXPLOSION_SCALE_FACTOR = 0.6;
constexpr double SMOKE_SCALE_FACTOR = 0.8;
int BlastScale(float damage, double factor);

// ---- Blood ---------------------------------------------------------------------------
// Whether a blood colour is shown ("violence_hblood" for red, "violence_ablood" else).
bool UTIL_ShouldShowBlood(int colour);
void UTIL_BloodStream(const Vector& origin, const Vector& direction, int colour, int amount);
void UTIL_BloodDrips(const Vector& origin, const Vector& direction, int colour, int amount);
Vector UTIL_RandomBloodVector();
// A random red or yellow blood decal where the trace ended.
void UTIL_BloodDecalTrace(TraceResult* tr, int colour);

// ---- Decals (decal numbers are rows of gDecals) ----------------------------------------
void UTIL_DecalTrace(TraceResult* tr, int decalNumber);
void UTIL_GunshotDecalTrace(TraceResult* tr, int decalNumber);
// A player's spray; a custom one passes the engine's index as the number.
void UTIL_PlayerDecalTrace(TraceResult* tr, int playerNumber, int decalNumber, bool isCustom);

// ---- Ricochets and bubbles ---------------------------------------------------------------
void UTIL_Ricochet(const Vector& position, float scale);
// Bubbles rising in the box up to the water surface above its middle.
void UTIL_Bubbles(const Vector& mins, const Vector& maxs, int count);
// A line of bubbles from..to, when either end lies at least 8 units under water.
void UTIL_BubbleTrail(const Vector& from, const Vector& to, int count);
