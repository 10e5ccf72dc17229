// Triggers that change how touchers move: the push field and one-time
// kick, the gravity volume and the monster jump.
#include "entities/trigger_volumes.h"

#include "util.h"

LINK_ENTITY_TO_CLASS(trigger_push, CTriggerPush);
LINK_ENTITY_TO_CLASS(trigger_gravity, CTriggerGravity);
LINK_ENTITY_TO_CLASS(trigger_monsterjump, CTriggerMonsterJump);

void CTriggerPush::Spawn() {
    entvars_s* vars = m_pevSelf;
    // Yaw 360 rather than no angles, so InitTrigger derives a direction.
    if (vars->angles == Vector()) vars->angles.y = 360;
    InitTrigger();
    if (vars->speed == 0) vars->speed = 100;
    if (vars->spawnflags & SF_TRIGGER_PUSH_START_OFF) vars->solid = SOLID_NOT;
    SetUse(&CBaseTrigger::ToggleUse);
    UTIL_SetOrigin(vars, vars->origin);
}

void CTriggerPush::Touch(CBaseEntity* other) {
    if (!other) return;
    entvars_s* o = other->m_pevSelf;
    switch (o->movetype) {
    case MOVETYPE_NONE:
    case MOVETYPE_PUSH:
    case MOVETYPE_NOCLIP:
    case MOVETYPE_FOLLOW: return;
    default: break;
    }
    if (o->solid == SOLID_NOT || o->solid == SOLID_BSP) return;

    entvars_s* vars = m_pevSelf;
    if (vars->spawnflags & SF_TRIG_PUSH_ONCE) {
        o->velocity = o->velocity + vars->movedir * vars->speed;
        if (o->velocity.z > 0) o->flags &= ~FL_ONGROUND;
        UTIL_Remove(this);
        return;
    }
    // Fields that overlap add up within one frame; the movement code adds
    // the base velocity to the toucher's own.
    Vector push = vars->movedir * vars->speed;
    if (o->flags & FL_BASEVELOCITY) push = push + o->basevelocity;
    o->basevelocity = push;
    o->flags |= FL_BASEVELOCITY;
}

void CTriggerGravity::Spawn() {
    InitTrigger();
    SetTouch(&CTriggerGravity::GravityTouch);
}

void CTriggerGravity::GravityTouch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) return;
    other->m_pevSelf->gravity = m_pevSelf->gravity;
}

void CTriggerMonsterJump::Spawn() {
    entvars_s* vars = m_pevSelf;
    SetMovedir(vars);
    InitTrigger();
    vars->nextthink = 0;
    vars->speed = 200;
    m_flHeight = 150;
    if (!FStringNull(vars->targetname)) {
        vars->solid = SOLID_NOT;
        UTIL_SetOrigin(vars, vars->origin);
        SetUse(&CBaseTrigger::ToggleUse);
    }
}

void CTriggerMonsterJump::Think() {
    // Switches off after a throw.
    m_pevSelf->solid = SOLID_NOT;
    UTIL_SetOrigin(m_pevSelf, m_pevSelf->origin);
    m_pevSelf->nextthink = 0;
}

void CTriggerMonsterJump::Touch(CBaseEntity* other) {
    if (!other) return;
    entvars_s* o = other->m_pevSelf;
    if (!(o->flags & FL_MONSTER)) return;
    o->origin.z += 1;
    o->flags &= ~FL_ONGROUND;
    o->velocity = m_pevSelf->movedir * m_pevSelf->speed;
    o->velocity.z += m_flHeight;
    m_pevSelf->nextthink = gpGlobals->time;
}
