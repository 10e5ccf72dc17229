// trigger_camera: a scripted view. While on, its player sees through it;
// it turns toward its target and may ride a chain of path corners.
#include "entities/triggers.h"

#include "player/player.h"
#include "util.h"

// Takes over a player's view for a set time while turning toward a target. Use switches it on,
// choosing the player, the target and the first path corner, and starts FollowTarget, which thinks
// again every frame, sets the turn rate and calls Move to steer the velocity along the corners.
// Switching off only brings m_flReturnTime forward, so the view is given back in one place,
// FollowTarget, which also fires the camera's own targets. Position and angles are mostly changed
// through velocity and avelocity, not set directly.
LINK_ENTITY_TO_CLASS(trigger_camera, CTriggerCamera);

namespace {
constexpr int kCornerFireOnce = 4;  // a path corner that fires its message once
}  // namespace

SAVE_TABLE(CTriggerCamera) = {
    SAVE_FIELD(CTriggerCamera, m_hPlayer, FIELD_EHANDLE),
    SAVE_FIELD(CTriggerCamera, m_hTarget, FIELD_EHANDLE),
    SAVE_FIELD(CTriggerCamera, m_pentPath, FIELD_EDICT),
    SAVE_FIELD(CTriggerCamera, m_sPath, FIELD_STRING),
    SAVE_FIELD(CTriggerCamera, m_flWait, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_flReturnTime, FIELD_TIME),
    SAVE_FIELD(CTriggerCamera, m_flStopTime, FIELD_TIME),
    SAVE_FIELD(CTriggerCamera, m_moveDistance, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_targetSpeed, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_initialSpeed, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_acceleration, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_deceleration, FIELD_FLOAT),
    SAVE_FIELD(CTriggerCamera, m_state, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CTriggerCamera, CBaseDelay);

void CTriggerCamera::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_NOCLIP;
    vars->solid = SOLID_NOT;
    // Drawn with zero opacity, because Use gives the camera the player's model.
    vars->renderamt = 0;
    vars->rendermode = kRenderTransTexture;
    // Kept apart because Move changes speed; a Use that turns the camera on starts from this value
    // again.
    m_initialSpeed = vars->speed;
    if (m_acceleration == 0) m_acceleration = 500;
    if (m_deceleration == 0) m_deceleration = 500;
}

void CTriggerCamera::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "wait")) {
        m_flWait = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "moveto")) {
        m_sPath = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "acceleration")) {
        m_acceleration = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "deceleration")) {
        m_deceleration = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CBaseDelay::KeyValue(kv);
    }
}

void CTriggerCamera::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float) {
    if (!ShouldToggle(useType, m_state)) return;
    m_state = !m_state;
    if (m_state == 0) {
        m_flReturnTime = gpGlobals->time;  // the next follow think ends the view
        return;
    }

    entvars_s* vars = m_pevSelf;
    if (!activator || !activator->IsPlayer()) {
        // Player 1 stands in only when that slot holds a player.
        CBaseEntity* first = CBaseEntity::Instance(INDEXENT(1));
        activator = (first && !first->edict()->free && first->IsPlayer()) ? first : nullptr;
        if (!activator) {
            m_state = 0;
            return;
        }
    }
    CBasePlayer* player = static_cast<CBasePlayer*>(activator);
    m_hPlayer = activator;

    // With wait 10 and a start at time 50, the first think later than 60 ends the view.
    m_flReturnTime = gpGlobals->time + m_flWait;
    vars->speed = m_initialSpeed;
    m_targetSpeed = m_initialSpeed;

    if (vars->spawnflags & SF_CAMERA_PLAYER_TARGET)
        m_hTarget = activator;
    else
        m_hTarget = GetNextTarget();
    if (!m_hTarget) {
        // Nothing to look at: the view never starts, so the camera is off.
        m_state = 0;
        return;
    }

    // Left until a target is found, so that a start that fails does not take the player's control
    // away.
    if (vars->spawnflags & SF_CAMERA_PLAYER_TAKECONTROL) player->EnableControl(0);

    m_pentPath = nullptr;
    if (!FStringNull(m_sPath)) {
        edict_s* path = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(m_sPath));
        if (!FNullEnt(path)) m_pentPath = path;
    }
    m_flStopTime = gpGlobals->time;
    CBaseEntity* corner = CBaseEntity::Instance(m_pentPath);
    if (corner) {
        if (corner->m_pevSelf->speed != 0) m_targetSpeed = corner->m_pevSelf->speed;
        m_flStopTime += corner->GetDelay();
    }

    if (vars->spawnflags & SF_CAMERA_PLAYER_POSITION) {
        const entvars_s* p = activator->m_pevSelf;
        UTIL_SetOrigin(vars, p->origin + p->view_ofs);
        vars->angles.x = -p->angles.x;
        vars->angles.y = p->angles.y;
        vars->angles.z = 0;
        vars->velocity = p->velocity;
    } else {
        vars->velocity = Vector();
    }

    SET_VIEW(activator->edict(), edict());
    SET_MODEL(edict(), STRING(activator->m_pevSelf->model));
    SetThink(&CTriggerCamera::FollowTarget);
    vars->nextthink = gpGlobals->time;
    // With no distance left, the Move below counts the first corner as reached: it fires that
    // corner's message and heads for the next.
    m_moveDistance = 0;
    Move();
}

void CTriggerCamera::FollowTarget() {
    if (!m_hPlayer) return;
    entvars_s* vars = m_pevSelf;
    CBaseEntity* playerEntity = m_hPlayer;
    CBaseEntity* target = m_hTarget;

    if (!target || gpGlobals->time > m_flReturnTime) {
        if (playerEntity->IsAlive() && playerEntity->IsPlayer()) {
            SET_VIEW(playerEntity->edict(), playerEntity->edict());
            static_cast<CBasePlayer*>(playerEntity)->EnableControl(1);
        }
        SUB_UseTargets(this, USE_TOGGLE, 0);
        vars->avelocity = Vector();
        m_state = 0;
        SetThink(nullptr);
        return;
    }

    Vector goal = UTIL_VecToAngles(target->m_pevSelf->origin - vars->origin);
    // UTIL_VecToAngles gives a positive pitch for upward, while the view's pitch is negative
    // there, hence the sign change.
    goal.x = -goal.x;
    if (vars->angles.y > 360) vars->angles.y -= 360;
    if (vars->angles.y < 0) vars->angles.y += 360;

    float dx = goal.x - vars->angles.x;
    float dy = goal.y - vars->angles.y;
    // Takes the short way round: from yaw 350 to 10 the plain difference is -340, which becomes
    // 20.
    if (dx < -180) dx += 360;
    if (dx > 180) dx -= 360;
    if (dy < -180) dy += 360;
    if (dy > 180) dy -= 360;

    // The turn rate shrinks as the error does: 30 degrees off with a 0.02 second frame gives 24
    // degrees a second.
    vars->avelocity.x = dx * 40 * gpGlobals->frame_time;
    vars->avelocity.y = dy * 40 * gpGlobals->frame_time;

    if (!(vars->spawnflags & SF_CAMERA_PLAYER_TAKECONTROL)) {
        // Damps the motion by a fifth each think: 100 becomes 80, then 64, and below 10 it is cut
        // to nothing.
        vars->velocity = vars->velocity * 0.8f;
        if (vars->velocity.Length() < 10.0f) vars->velocity = Vector();
    }
    vars->nextthink = gpGlobals->time;
    Move();
}

void CTriggerCamera::Move() {
    CBaseEntity* corner = CBaseEntity::Instance(m_pentPath);
    if (!corner) return;
    entvars_s* vars = m_pevSelf;

    // Arrival is judged by counting the leg's length down with speed, not by measuring the
    // position. The smoothed velocity may leave the camera beside the corner, so the next leg is
    // measured from where the camera really is.
    m_moveDistance -= vars->speed * gpGlobals->frame_time;
    if (m_moveDistance <= 0) {
        entvars_s* c = corner->m_pevSelf;
        if (!FStringNull(c->message)) {
            FireTargets(STRING(c->message), this, this, USE_TOGGLE, 0);
            if (c->spawnflags & kCornerFireOnce) c->message = 0;
        }
        CBaseEntity* next = corner->GetNextTarget();
        m_pentPath = next ? next->edict() : nullptr;
        if (!next) {
            vars->velocity = Vector();
        } else {
            if (next->m_pevSelf->speed != 0) m_targetSpeed = next->m_pevSelf->speed;
            const Vector delta = next->m_pevSelf->origin - vars->origin;
            m_moveDistance = delta.Length();
            vars->movedir = delta.Normalize();
            m_flStopTime = gpGlobals->time + next->GetDelay();
        }
    }

    // Until the stop time the speed runs down toward 0, and after it toward m_targetSpeed. At a
    // rate of 500 and a 0.02 second frame it changes by at most 10 each call.
    if (m_flStopTime > gpGlobals->time)
        vars->speed = UTIL_Approach(0, vars->speed, m_deceleration * gpGlobals->frame_time);
    else
        vars->speed = UTIL_Approach(m_targetSpeed, vars->speed, m_acceleration * gpGlobals->frame_time);

    // Blends the path's velocity into the present one, so corners are rounded instead of turned
    // sharply: a 0.02 second frame takes 4 percent of the new and keeps 96 of the old.
    const float f = 2 * gpGlobals->frame_time;
    vars->velocity = vars->movedir * vars->speed * f + vars->velocity * (1 - f);
}
