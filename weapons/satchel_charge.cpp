// The satchel charge: slides to rest, floats up under water, goes off when
// its owner's radio uses it; while spawn satchels are forbidden, one that
// settles in the column above a spawn point goes off at once and its
// thrower is named.
#include <cstdio>

#include "engine/skill.h"
#include "engine/sound.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"

// Moves a thrown charge through two callbacks: SatchelSlide() slows it on contact, and
// SatchelThink() runs every 0.1 seconds to handle water and notice when it has come to rest.
// Detonation goes through the use callback, whether the radio or the charge's own spawn check
// calls it. While sr_spawnsatchels is zero, a resting charge is tested once against the spawn
// columns and then stops thinking. DeactivateSatchels() takes away a player's charges without
// using them.
LINK_ENTITY_TO_CLASS(monster_satchel, CSatchelCharge)

namespace {

constexpr float kThinkInterval = 0.1f;
constexpr float kSlideCheck = 10.0f;
constexpr float kSlideDamping = 0.95f;
constexpr float kSpinDamping = 0.9f;
constexpr float kBounceSpeed = 10.0f;
constexpr float kWaterDamping = 0.8f;
constexpr float kFloatSpeed = 8.0f;
constexpr float kTestRaise = 1.0f;

const char* const kBounces[] = {"weapons/g_bounce1.wav", "weapons/g_bounce2.wav", "weapons/g_bounce3.wav"};

}  // namespace

void CSatchelCharge::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_BOUNCE;
    vars->solid = SOLID_BBOX;
    SET_MODEL(edict(), "models/w_satchel.mdl");
    // Must follow SET_MODEL, which sets the bounds from the model.
    UTIL_SetSize(vars, Vector(-4, -4, -4), Vector(4, 4, 4));
    UTIL_SetOrigin(vars, vars->origin);
    SetTouch(&CSatchelCharge::SatchelSlide);
    SetUse(&CGrenade::DetonateUse);
    SetThink(&CSatchelCharge::SatchelThink);
    vars->nextthink = gpGlobals->time + kThinkInterval;
    // Half gravity lasts until the first touch of something other than the owner, when
    // SatchelSlide() sets it to full.
    vars->gravity = 0.5f;
    vars->friction = 0.8f;
    vars->dmg = gSkillData.plr_satchel;
    vars->sequence = 1;
}

void CSatchelCharge::Precache() {
    PRECACHE_MODEL("models/grenade.mdl");
    for (const char* sound : kBounces) PRECACHE_SOUND(sound);
}

void CSatchelCharge::BounceSound() {
    EMIT_SOUND(edict(), CHAN_VOICE, kBounces[RANDOM_INT(0, 2)], 1.0f, ATTN_NORM);
}

void CSatchelCharge::SatchelSlide(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    // The charge starts at its thrower's origin, so contact with the thrower must not count as
    // landing.
    if (other && vars->owner && other->edict() == vars->owner) return;
    vars->gravity = 1.0f;
    TraceResult tr;
    UTIL_TraceLine(vars->origin, vars->origin - Vector(0, 0, kSlideCheck), ignore_monsters, edict(), &tr);
    if (tr.fraction < 1.0f) {
        // Damping applies per touch with ground within 10 units below: a speed of 100 drops to 95
        // and a spin of 400 to 360.
        vars->velocity = vars->velocity * kSlideDamping;
        vars->avelocity = vars->avelocity * kSpinDamping;
    }
    // Uses horizontal speed after damping, so a charge slowed from 10.5 to about 9.98 makes no
    // sound.
    if (!(vars->flags & FL_ONGROUND) && vars->velocity.Length2D() > kBounceSpeed) BounceSound();
    StudioFrameAdvance();
}

void CSatchelCharge::SatchelThink() {
    entvars_s* vars = m_pevSelf;
    StudioFrameAdvance();
    vars->nextthink = gpGlobals->time + kThinkInterval;
    if (!IsInWorld()) {
        UTIL_Remove(this);
        return;
    }
    if (vars->waterlevel == 3) {
        vars->movetype = MOVETYPE_FLY;
        vars->velocity = vars->velocity * kWaterDamping;
        vars->avelocity = vars->avelocity * kSpinDamping;
        // Together with the damping this settles at a rise of 40 units per second, since 40 * 0.8
        // + 8 = 40; from rest the first steps give 8, then 14.4.
        vars->velocity.z += kFloatSpeed;
    } else if (vars->waterlevel == 0) {
        vars->movetype = MOVETYPE_BOUNCE;
    } else {
        // Partly submerged, the charge is pushed back down and keeps its current movetype, which
        // holds it near the surface.
        vars->velocity.z -= kFloatSpeed;
    }

    // Thinking goes on while the cvar is non-zero, so setting it to zero later still gets resting
    // charges tested.
    if (CvarValue(CvarId::sr_spawnsatchels) != 0) return;
    if (!(vars->flags & FL_ONGROUND) || vars->velocity.Length() != 0) return;
    // At rest: tested once, then the charge thinks no more.
    SetThink(nullptr);
    if (!IsSpawnSatchel()) return;
    CBasePlayer* thrower = UTIL_CastPlayer(vars->owner);
    // The think is cleared before this call because the use callback may set one of its own, which
    // clearing afterwards would cancel.
    Use(thrower, thrower, USE_ON, 0);
    char text[SPAWN_ANNOUNCEMENT_SIZE];
    std::snprintf(text, sizeof(text), "%s tried to place a spawn satchel!\n", PlacerName(vars->owner));
    AnnounceSpawnExplosive(text);
}

// One column containing the raised origin is enough; a map without info_player_deathmatch entities
// gives false.
bool CSatchelCharge::IsSpawnSatchel() {
    if (CvarValue(CvarId::sr_spawnsatchels) != 0) return false;
    const Vector point = m_pevSelf->origin + Vector(0, 0, kTestRaise);
    bool inside = false;
    for (CBaseEntity* spawn = UTIL_FindEntityByClassname(nullptr, "info_player_deathmatch"); spawn;
         spawn = UTIL_FindEntityByClassname(spawn, "info_player_deathmatch")) {
        const SpawnColumn column = SpawnColumnOf(spawn, edict());
        if (UTIL_OBB_PointTest(point, column.centre, column.extents)) inside = true;
    }
    return inside;
}

void DeactivateSatchels(CBasePlayer* owner) {
    if (!owner) return;
    edict_s* ownerEdict = owner->edict();
    for (CBaseEntity* charge = UTIL_FindEntityByClassname(nullptr, "monster_satchel"); charge;
         charge = UTIL_FindEntityByClassname(charge, "monster_satchel")) {
        if (charge->m_pevSelf->owner != ownerEdict) continue;
        // UTIL_Remove() only marks the entity for deletion, so the search can continue from it;
        // making it non-solid stops contacts in the meantime.
        charge->m_pevSelf->solid = SOLID_NOT;
        UTIL_Remove(charge);
    }
}
