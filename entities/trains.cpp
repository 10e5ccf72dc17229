// func_train.
#include "entities/trains.h"

#include "combat.h"
#include "sound.h"
#include "util.h"

#include "entities/paths.h"

// Carries a brush along a chain of corners, one leg at a time. Activate sets it on the first
// corner; then Next looks up the corner that target names and starts the move, whose end calls
// Wait, which fires the corner's message and stops, schedules Next or calls it at once.
// SF_TRAIN_WAIT_RETRIGGER in the spawn flags holds the stopped state, which Use flips. Next moves
// target on before the train arrives, so message and enemy keep the corner it is heading for, and
// OverrideReset and Use can go back to it.
LINK_ENTITY_TO_CLASS(func_train, CFuncTrain);

namespace {

// How deep Next runs inside itself: corners reached without travel time
// (teleports, a zero move with no wait) go on to the next at once.
int g_nextDepth = 0;

// Lowers the count again on each way out of Next; copying is barred because a copy would lower it
// twice.
struct DepthGuard {
    DepthGuard() { ++g_nextDepth; }
    ~DepthGuard() { --g_nextDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

SAVE_TABLE(CFuncTrain) = {
    SAVE_FIELD(CFuncTrain, m_pevCurrentTarget, FIELD_EVARS),
    SAVE_FIELD(CFuncTrain, m_sounds, FIELD_INTEGER),
    SAVE_FIELD(CFuncTrain, m_activated, FIELD_BOOLEAN),
};
SAVE_TABLE_COUNT(CFuncTrain);

int CFuncTrain::Save(CSave& save) {
    if (!CBasePlatTrain::Save(save)) return 0;
    return save.WriteFields("CFuncTrain", this, m_SaveData, m_SaveDataCount);
}

int CFuncTrain::Restore(CRestore& restore) {
    if (!CBasePlatTrain::Restore(restore)) return 0;
    const int status = restore.ReadFields("CFuncTrain", this, m_SaveData, m_SaveDataCount);
    // The serial is not saved, so it is taken afresh here; with a stale one CurrentTarget would
    // report the corner gone.
    SetCurrentTarget(m_pevCurrentTarget);
    return status;
}

void CFuncTrain::SetCurrentTarget(entvars_s* corner) {
    m_pevCurrentTarget = corner;
    m_iCurrentTargetSerial = corner ? ENT(corner)->serial_number : 0;
}

entvars_s* CFuncTrain::CurrentTarget() const {
    if (!m_pevCurrentTarget) return nullptr;
    const edict_s* e = ENT(m_pevCurrentTarget);
    // A freed edict can be reused, so the serial must match too, or another entity would pass for
    // the corner.
    if (!e || e->free || e->serial_number != m_iCurrentTargetSerial) return nullptr;
    return m_pevCurrentTarget;
}

void CFuncTrain::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "sounds")) {
        m_sounds = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBasePlatTrain::KeyValue(kv);
    }
}

void CFuncTrain::Precache() { CBasePlatTrain::Precache(); }

void CFuncTrain::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    if (vars->speed == 0) vars->speed = 100;
    if (FStringNull(vars->target)) ALERT(at_console, "FuncTrain with no target");
    if (vars->dmg == 0) vars->dmg = 2;
    vars->movetype = MOVETYPE_PUSH;
    vars->solid = (vars->spawnflags & SF_TRAIN_PASSABLE) ? SOLID_NOT : SOLID_BSP;
    SET_MODEL(edict(), STRING(vars->model));
    UTIL_SetSize(vars, vars->mins, vars->maxs);
    UTIL_SetOrigin(vars, vars->origin);
    m_activated = 0;
    if (m_volume == 0) m_volume = 0.85f;
}

// With mins (0,0,0), maxs (64,64,32) and point (100,100,50) the half sum is (32,32,16) and the
// origin (68,68,34).
Vector CFuncTrain::OriginFor(const Vector& point) const { return point - (m_pevSelf->mins + m_pevSelf->maxs) * 0.5f; }

void CFuncTrain::Activate() {
    // Saved with the train, so a further call, even after a restore, does not put it back on its
    // first corner.
    if (m_activated) return;
    m_activated = 1;
    entvars_s* vars = m_pevSelf;
    // A train whose target names nothing stays where it spawned.
    CBaseEntity* first = GetNextTarget();
    if (!first) return;
    vars->target = first->m_pevSelf->target;
    SetCurrentTarget(first->m_pevSelf);
    UTIL_SetOrigin(vars, OriginFor(first->m_pevSelf->origin));
    if (FStringNull(vars->targetname)) {
        vars->nextthink = vars->ltime + 0.1f;
        SetThink(&CFuncTrain::Next);
    } else {
        vars->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
    }
}

void CFuncTrain::PlayStopSound() {
    STOP_SOUND(edict(), CHAN_STATIC, STRING(m_pevSelf->noise));
    EMIT_SOUND(edict(), CHAN_VOICE, STRING(m_pevSelf->noise1), m_volume, ATTN_NORM);
}

void CFuncTrain::Next() {
    entvars_s* vars = m_pevSelf;
    const DepthGuard guard;
    // Next and Wait call each other directly when no time passes; the 65th nested call stops the
    // train. The count is shared between trains, so one started by another's message can add to
    // it.
    if (g_nextDepth > TRAIN_MAX_INSTANT_CORNERS) {
        // A loop of corners that takes no time would run for ever.
        ALERT(at_error, "Train %s: its corners lead round without travel, stopped\n", STRING(vars->targetname));
        vars->nextthink = 0;
        vars->velocity = Vector();
        return;
    }
    CBaseEntity* corner = GetNextTarget();
    if (!corner) {
        PlayStopSound();
        return;
    }
    vars->message = vars->target;  // the name it came by, for a restore
    vars->target = corner->m_pevSelf->target;
    m_flWait = corner->GetDelay();
    // This is still the corner being left, so its speed governs the leg ahead; it must be read
    // before SetCurrentTarget below replaces it.
    if (entvars_s* last = CurrentTarget()) {
        if (last->speed != 0) {
            vars->speed = last->speed;
            ALERT(at_aiconsole, "Train %s speed to %4.2f\n", STRING(vars->targetname), static_cast<double>(vars->speed));
        }
    }
    SetCurrentTarget(corner->m_pevSelf);
    vars->enemy = corner->edict();

    const Vector destination = OriginFor(corner->m_pevSelf->origin);
    if (corner->m_pevSelf->spawnflags & SF_CORNER_TELEPORT) {
        vars->effects |= EF_NOINTERP;
        UTIL_SetOrigin(vars, destination);
        Wait();
        return;
    }
    STOP_SOUND(edict(), CHAN_STATIC, STRING(vars->noise));
    EMIT_SOUND(edict(), CHAN_STATIC, STRING(vars->noise), m_volume, ATTN_NORM);
    vars->effects &= ~EF_NOINTERP;
    // Set ahead of LinearMove, since a move of no length can end inside that call.
    SetMoveDone(&CFuncTrain::Wait);
    LinearMove(destination, vars->speed);
}

void CFuncTrain::Wait() {
    entvars_s* vars = m_pevSelf;
    entvars_s* corner = CurrentTarget();
    if (corner && !FStringNull(corner->message)) {
        // The name is copied and a fire-once corner cleared first, because firing may remove the
        // corner.
        const string_t message = corner->message;
        if (corner->spawnflags & SF_CORNER_FIREONCE) corner->message = 0;
        FireTargets(STRING(message), this, this, USE_TOGGLE, 0);
        corner = CurrentTarget();  // what it fired may have removed it
    }
    // The second test also stops a train that the message just fired has itself used.
    if ((corner && (corner->spawnflags & SF_CORNER_WAITFORTRIG)) || (vars->spawnflags & SF_TRAIN_WAIT_RETRIGGER)) {
        vars->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
        PlayStopSound();
        vars->nextthink = 0;
        return;
    }
    if (m_flWait == 0) {
        Next();
        return;
    }
    vars->nextthink = vars->ltime + m_flWait;
    PlayStopSound();
    SetThink(&CFuncTrain::Next);
}

void CFuncTrain::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    if (vars->spawnflags & SF_TRAIN_WAIT_RETRIGGER) {
        vars->spawnflags &= ~SF_TRAIN_WAIT_RETRIGGER;
        Next();
        return;
    }
    vars->spawnflags |= SF_TRAIN_WAIT_RETRIGGER;
    // Back to the corner it was heading for.
    if (vars->enemy && !vars->enemy->free) vars->target = vars->enemy->vars.targetname;
    vars->nextthink = 0;
    vars->velocity = Vector();
    EMIT_SOUND(edict(), CHAN_VOICE, STRING(vars->noise1), m_volume, ATTN_NORM);
}

void CFuncTrain::Blocked(CBaseEntity* other) {
    if (gpGlobals->time < m_flActivateFinished) return;
    m_flActivateFinished = gpGlobals->time + 0.5f;
    if (other) other->TakeDamage(m_pevSelf, m_pevSelf, m_pevSelf->dmg, DMG_CRUSH);
}

void CFuncTrain::OverrideReset() {
    entvars_s* vars = m_pevSelf;
    // A train at rest has no move to take up again; a moving one looks up the same corner by the
    // name kept in message.
    if (vars->velocity.IsZero() || vars->nextthink == 0) return;
    vars->target = vars->message;
    if (GetNextTarget()) {
        vars->nextthink = vars->ltime + 0.1f;
        SetThink(&CFuncTrain::Next);
    } else {
        vars->nextthink = 0;
        vars->velocity = Vector();
    }
}
