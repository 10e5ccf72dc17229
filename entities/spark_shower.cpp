// spark_shower: a not drawn, bouncing emitter that throws sparks every
// 0.1 s until its time (kept in speed) runs out or it comes to rest.
#include "common/const.h"
#include "entities/explosion.h"
#include "impact_effects.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(spark_shower, CShower)

namespace {

constexpr float kInterval = 0.1f;
constexpr float kRestingSpeedSquared = 10.0f;

}  // namespace

void CShower::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->velocity = vars->angles * RANDOM_FLOAT(200, 300);
    vars->velocity.x += RANDOM_FLOAT(-100.f, 100.f);
    vars->velocity.y += RANDOM_FLOAT(-100.f, 100.f);
    if (vars->velocity.z >= 0)
        vars->velocity.z += 200;
    else
        vars->velocity.z -= 200;
    vars->movetype = MOVETYPE_BOUNCE;
    vars->gravity = 0.5f;
    vars->nextthink = gpGlobals->time + kInterval;
    vars->solid = SOLID_NOT;
    // A model only to have one; it is never drawn.
    SET_MODEL(edict(), "models/grenade.mdl");
    UTIL_SetSize(vars, g_vecZero, g_vecZero);
    vars->effects |= EF_NODRAW;
    vars->speed = RANDOM_FLOAT(0.5f, 1.5f);
    vars->angles = g_vecZero;
}

void CShower::Think() {
    entvars_s* vars = m_pevSelf;
    UTIL_Sparks(vars->origin);
    vars->speed -= kInterval;
    if (vars->speed > 0)
        vars->nextthink = gpGlobals->time + kInterval;
    else
        UTIL_Remove(this);
    vars->flags &= ~FL_ONGROUND;
}

void CShower::Touch(CBaseEntity*) {
    entvars_s* vars = m_pevSelf;
    if (vars->flags & FL_ONGROUND)
        vars->velocity = vars->velocity * 0.1f;
    else
        vars->velocity = vars->velocity * 0.6f;
    if (vars->velocity.x * vars->velocity.x + vars->velocity.y * vars->velocity.y < kRestingSpeedSquared)
        vars->speed = 0;
}
