// func_guntarget: a shootable brush that runs along path corners once it is
// switched on, fires each corner's message on arrival and its own message
// when shot down.
#include "combat.h"
#include "common/const.h"
#include "entities/trackchange.h"
#include "util.h"

// The brush moves in a cycle: Next starts a LinearMove to the corner named by target, Wait runs on
// arrival and copies that corner's own target, then Next runs again at once or after the corner's
// delay. Use starts the cycle, and Stop ends it when the brush is switched off, shot down or out
// of corners. Since target names the corner being headed for, a stopped brush resumes towards it
// at the next use.
LINK_ENTITY_TO_CLASS(func_guntarget, CGunTarget);

namespace {

constexpr float kStartDelay = 0.3f;
// Corners reached without travel (a ring of corners on one spot with no
// waits) are followed at most this many times in a row.
constexpr int kMaxInstantCorners = 64;
// The current nesting depth of Wait calling Next, shared by all gun targets; it is back at 0 once
// the calls have returned.
int gInstantCorners = 0;

}  // namespace

SAVE_TABLE(CGunTarget) = {
    SAVE_FIELD(CGunTarget, m_on, FIELD_BOOLEAN),
    SAVE_FIELD(CGunTarget, m_hMoveTarget, FIELD_EHANDLE),
};
IMPLEMENT_SAVE_RESTORE(CGunTarget, CBaseMonster);

void CGunTarget::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_BSP;
    vars->movetype = MOVETYPE_PUSH;
    UTIL_SetOrigin(vars, vars->origin);
    SET_MODEL(edict(), STRING(vars->model));
    if (vars->speed == 0) vars->speed = 100;
    // Aiming code takes it for a monster.
    vars->flags |= FL_MONSTER;
    m_on = 0;
    vars->takedamage = DAMAGE_NO;
    // Kept so that each switching on can restore full health.
    vars->max_health = vars->health;
    if (vars->spawnflags & SF_GUNTARGET_START_ON) {
        // Started by a think rather than here, since corners later in the map may not have spawned
        // yet. The time is in ltime, the clock that pushed brushes think by.
        SetThink(&CGunTarget::Start);
        vars->nextthink = vars->ltime + kStartDelay;
    }
}

void CGunTarget::Activate() {
    CBaseEntity* corner = GetNextTarget();
    if (!corner) return;
    m_hMoveTarget = corner;
    entvars_s* vars = m_pevSelf;
    // Brings the centre of the brush, not its origin, onto the corner. With mins.x 100, maxs.x 140
    // and the corner at 500, the origin becomes 380 and the centre 500.
    UTIL_SetOrigin(vars, corner->m_pevSelf->origin - (vars->mins + vars->maxs) * 0.5f);
}

void CGunTarget::Start() { Use(this, this, USE_ON, 0); }

void CGunTarget::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    if (!ShouldToggle(useType, m_on ? 1 : 0)) return;
    if (m_on) {
        Stop();
        return;
    }
    entvars_s* vars = m_pevSelf;
    vars->takedamage = DAMAGE_AIM;
    m_hMoveTarget = GetNextTarget();
    if (!m_hMoveTarget) return;
    vars->health = vars->max_health;
    m_on = 1;
    Next();
}

void CGunTarget::Next() {
    entvars_s* vars = m_pevSelf;
    SetThink(nullptr);
    m_hMoveTarget = GetNextTarget();
    CBaseEntity* corner = m_hMoveTarget;
    if (!corner) {
        Stop();
        return;
    }
    SetMoveDone(&CGunTarget::Wait);
    LinearMove(corner->m_pevSelf->origin - (vars->mins + vars->maxs) * 0.5f, vars->speed);
}

void CGunTarget::Wait() {
    entvars_s* vars = m_pevSelf;
    CBaseEntity* corner = m_hMoveTarget;
    if (!corner) {
        Stop();
        return;
    }
    entvars_s* at = corner->m_pevSelf;
    if (!FStringNull(at->message)) {
        FireTargets(STRING(at->message), this, this, USE_TOGGLE, 0);
        // This clears the corner's own field, so no other entity passing it will fire the message
        // either.
        if (at->spawnflags & SF_CORNER_FIREONCE) at->message = 0;
    }
    m_flWait = corner->GetDelay();
    vars->target = at->target;
    SetThink(&CGunTarget::Next);
    if (m_flWait != 0) {
        vars->nextthink = vars->ltime + m_flWait;
        return;
    }
    // Without travel, Next can come back into Wait before it returns, one level deeper each time.
    // The first 64 levels go on and the next one stops the brush, which keeps a closed ring from
    // exhausting the stack.
    if (gInstantCorners >= kMaxInstantCorners) {
        ALERT(at_error, "GunTarget %s: its corners lead round without travel, stopped\n", STRING(vars->targetname));
        Stop();
        return;
    }
    ++gInstantCorners;
    Next();
    --gInstantCorners;
}

void CGunTarget::Stop() {
    entvars_s* vars = m_pevSelf;
    vars->velocity = g_vecZero;
    // The arrival of a move is timed by nextthink too, so clearing it cancels a move under way as
    // well as a wait.
    vars->nextthink = 0;
    vars->takedamage = DAMAGE_NO;
    m_on = 0;
}

int CGunTarget::TakeDamage(entvars_s*, entvars_s*, float damage, int) {
    entvars_s* vars = m_pevSelf;
    // Once health is 0 further hits do nothing, so the message fires once per switching on. From
    // 50, two hits of 30 leave 20, then -10, which is held at 0. A brush given no health cannot be
    // shot down.
    if (vars->health > 0) {
        vars->health -= damage;
        if (vars->health <= 0) {
            vars->health = 0;
            // Stopped before the message fires, so a message that leads back to this brush finds
            // it off.
            Stop();
            if (!FStringNull(vars->message)) FireTargets(STRING(vars->message), this, this, USE_TOGGLE, 0);
        }
    }
    return 0;
}
