// The trigger base and the touch triggers: trigger_multiple, trigger_once
// and trigger_counter.
#include "entities/triggers.h"

#include "sound.h"
#include "util.h"

// Turns touches and counted uses into one firing routine. MultiTouch filters touchers and
// CounterUse counts uses down; both end in ActivateMultiTrigger, which checks the wait and the
// master, fires the targets, then either waits to re-arm or schedules removal. The sign of
// m_flWait picks between those two, so the Spawn methods set it up beforehand. nextthink doubles
// as the lock that holds off a second firing.
LINK_ENTITY_TO_CLASS(trigger, CBaseTrigger);
LINK_ENTITY_TO_CLASS(trigger_multiple, CTriggerMultiple);
LINK_ENTITY_TO_CLASS(trigger_once, CTriggerOnce);
LINK_ENTITY_TO_CLASS(trigger_counter, CTriggerCounter);

// Map numbers are translated rather than cast, so they need not match the enum; an unlisted one
// such as 7 gives USE_ON.
USE_TYPE TriggerStateUseType(int state) {
    switch (state) {
    case 0: return USE_OFF;
    case 2: return USE_TOGGLE;
    default: return USE_ON;
    }
}

void CBaseTrigger::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "damage")) {
        m_pevSelf->dmg = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "count")) {
        m_cTriggersLeft = static_cast<int>(UTIL_StringToFloat(kv->value));
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "damagetype")) {
        m_bitsDamageInflict = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseToggle::KeyValue(kv);
    }
}

void CBaseTrigger::InitTrigger() {
    entvars_s* vars = m_pevSelf;
    // Zero angles leave movedir alone, which is why trigger_push turns them into a yaw of 360
    // first.
    if (vars->angles != Vector()) SetMovedir(vars);
    vars->solid = SOLID_TRIGGER;
    vars->movetype = MOVETYPE_NONE;
    SET_MODEL(edict(), STRING(vars->model));
    if (GET_CVAR_FLOAT("showtriggers") == 0) vars->effects |= EF_NODRAW;
}

void CBaseTrigger::ToggleUse(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    // The use type is ignored: a USE_ON sent to an active trigger switches it off.
    if (vars->solid == SOLID_NOT) {
        vars->solid = SOLID_TRIGGER;
        // The engine runs the touches again for whatever stands inside.
        gpGlobals->force_retouch++;
    } else {
        vars->solid = SOLID_NOT;
    }
    // Relinks the entity at the same place, so that the engine takes up the new solidity.
    UTIL_SetOrigin(vars, vars->origin);
}

void CBaseTrigger::MultiTouch(CBaseEntity* other) {
    if (!other) return;
    const entvars_s* o = other->m_pevSelf;
    const int flags = m_pevSelf->spawnflags;
    // Clients are let in unless a flag bars them; monsters and pushables need a flag to get in.
    // Spawnflags 3 thus admits monsters only.
    const bool client = (o->flags & FL_CLIENT) && !(flags & SF_TRIGGER_NOCLIENTS);
    const bool monster = (o->flags & FL_MONSTER) && (flags & SF_TRIGGER_ALLOWMONSTERS);
    const bool pushable = (flags & SF_TRIGGER_PUSHABLES) && FClassnameIs(other->m_pevSelf, "func_pushable");
    if (client || monster || pushable) ActivateMultiTrigger(other);
}

void CBaseTrigger::ActivateMultiTrigger(CBaseEntity* activator) {
    entvars_s* vars = m_pevSelf;
    if (vars->nextthink > gpGlobals->time) return;  // still waiting to re-arm
    // A refusal leaves nextthink untouched, so the trigger can fire as soon as its master allows.
    if (!UTIL_IsMasterTriggered(m_sMaster, activator)) return;

    if (!FStringNull(vars->noise)) EMIT_SOUND_DYN(edict(), CHAN_VOICE, STRING(vars->noise), 1, ATTN_NORM, 0, PITCH_NORM);

    m_hActivator = activator;
    SUB_UseTargets(activator, USE_TOGGLE, 0);
    if (!FStringNull(vars->message) && activator && activator->IsPlayer()) UTIL_ShowMessage(STRING(vars->message), activator);

    // With a wait of 5 and a firing at time 10, touches are refused until 15. Zero or less means a
    // single firing.
    if (m_flWait > 0) {
        SetThink(&CBaseTrigger::MultiWaitOver);
        vars->nextthink = gpGlobals->time + m_flWait;
    } else {
        // Removed a moment later: never from inside the touch that fired it.
        SetTouch(nullptr);
        vars->nextthink = gpGlobals->time + 0.1f;
        SetThink(&CBaseEntity::SUB_Remove);
    }
}

// Re-arming needs no work here, because the guard in ActivateMultiTrigger opens once nextthink has
// passed.
void CBaseTrigger::MultiWaitOver() { SetThink(nullptr); }

void CBaseTrigger::CounterUse(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    m_cTriggersLeft--;
    m_hActivator = activator;
    // Uses that arrive after the count has run out, while removal is pending, stop here.
    if (m_cTriggersLeft < 0) return;

    const bool tell = activator && FClassnameIs(activator->m_pevSelf, "player") &&
                      !(m_pevSelf->spawnflags & SF_TRIGGER_COUNTER_NOMESSAGE);
    if (m_cTriggersLeft != 0) {
        if (!tell) return;
        static const char* const kLeft[] = {"Only 1 more to go...", "Only 2 more to go...", "Only 3 more to go..."};
        // The count is at least 1 at this point, so the index stays within 0 to 2; 3 left reads
        // the last entry.
        const char* text = (m_cTriggersLeft <= 3) ? kLeft[m_cTriggersLeft - 1] : "There are more to go...";
        ALERT(at_console, "%s", text);
        return;
    }
    if (tell) ALERT(at_console, "Sequence completed!");
    ActivateMultiTrigger(activator);
}

void CTriggerMultiple::Spawn() {
    // A zero wait would take the removal branch after the first firing, so it becomes a short one.
    if (m_flWait == 0) m_flWait = 0.2f;
    if (!FStringNull(m_pevSelf->noise)) PRECACHE_SOUND(STRING(m_pevSelf->noise));
    InitTrigger();
    SetTouch(&CBaseTrigger::MultiTouch);
}

void CTriggerOnce::Spawn() {
    // Being non-zero, -1 passes the default in CTriggerMultiple::Spawn unchanged and leads to
    // removal after one firing.
    m_flWait = -1;
    CTriggerMultiple::Spawn();
}

void CTriggerCounter::Spawn() {
    // Fires once, after the count of uses; it has no volume of its own.
    m_flWait = -1;
    // With the default of 2, the first use reports one more to go and the second fires.
    if (m_cTriggersLeft == 0) m_cTriggersLeft = 2;
    SetUse(&CBaseTrigger::CounterUse);
}
