// The air tank: a touch while it is full gives 12 s of air and fires its
// targets; it stays empty for 30 s, then fills and fires them again. Shot
// to nothing it explodes like a grenade, credited to whoever shot it.
#include "weapons/items.h"

#include "engine/sound.h"
#include "player/player.h"

LINK_ENTITY_TO_CLASS(item_airtank, CAirtank)

SAVE_TABLE(CAirtank) = {
    SAVE_FIELD(CAirtank, m_state, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CAirtank, CGrenade);

namespace {
constexpr float kAirSeconds = 12.0f;
constexpr float kRefillDelay = 30.0f;
constexpr float kTankHealth = 20.0f;
constexpr float kTankBlast = 50.0f;
const Vector kTankMins(-16, -16, 0);
const Vector kTankMaxs(16, 16, 36);
}  // namespace

void CAirtank::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    vars->movetype = MOVETYPE_FLY;
    vars->solid = SOLID_BBOX;
    SET_MODEL(edict(), "models/w_oxygen.mdl");
    UTIL_SetSize(vars, kTankMins, kTankMaxs);
    UTIL_SetOrigin(vars, vars->origin);
    SetTouch(&CAirtank::TankTouch);
    SetThink(&CAirtank::TankThink);
    vars->flags |= FL_MONSTER;
    vars->takedamage = DAMAGE_YES;
    vars->health = kTankHealth;
    vars->dmg = kTankBlast;
    m_state = 1;
}

void CAirtank::Precache() {
    PRECACHE_MODEL("models/w_oxygen.mdl");
    PRECACHE_SOUND("doors/aliendoor3.wav");
}

void CAirtank::Killed(entvars_s* attacker, int) {
    // Nobody to credit leaves the blast without an owner.
    m_pevSelf->owner = attacker ? ENT(attacker) : nullptr;
    Explode(m_pevSelf->origin, Vector(0, 0, -1));
}

void CAirtank::TankThink() {
    m_state = 1;
    SUB_UseTargets(this, USE_TOGGLE, 0);
}

void CAirtank::TankTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) return;
    if (!m_state) {
        EMIT_SOUND_DYN(edict(), CHAN_BODY, "player/pl_swim2.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        return;
    }
    other->m_pevSelf->air_finished = gpGlobals->time + kAirSeconds;
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "doors/aliendoor3.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    m_pevSelf->nextthink = gpGlobals->time + kRefillDelay;
    m_state = 0;
    SUB_UseTargets(this, USE_TOGGLE, 1);
}
