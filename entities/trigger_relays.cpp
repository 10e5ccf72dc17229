// Relays wired by target names: trigger_relay, trigger_auto,
// trigger_changetarget and fireanddie.
#include "entities/triggers.h"

#include "globalstate.h"
#include "util.h"

// Passes signals on by target name. trigger_relay and trigger_changetarget act when used,
// trigger_auto and fireanddie from a think that Precache schedules. Firing goes through
// SUB_UseTargets with the entity itself as activator, so the targets do not learn who started the
// chain. trigger_changetarget fires nothing and rewrites another entity's target instead.
LINK_ENTITY_TO_CLASS(trigger_relay, CTriggerRelay);
LINK_ENTITY_TO_CLASS(trigger_auto, CAutoTrigger);
LINK_ENTITY_TO_CLASS(trigger_changetarget, CTriggerChangeTarget);
LINK_ENTITY_TO_CLASS(fireanddie, CFireAndDie);

// ---- trigger_relay ------------------------------------------------------------------

SAVE_TABLE(CTriggerRelay) = {
    SAVE_FIELD(CTriggerRelay, triggerType, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CTriggerRelay, CBaseDelay);

void CTriggerRelay::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "triggerstate")) {
        // Translated as the key is read, so the saved number is already a use type and Use can
        // cast it straight back.
        triggerType = TriggerStateUseType(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CBaseDelay::KeyValue(kv);
    }
}

void CTriggerRelay::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    // The incoming activator and use type are dropped. A trigger_endsection fired from here sees
    // an activator that is no client, and ignores the use.
    SUB_UseTargets(this, static_cast<USE_TYPE>(triggerType), 0);
    if (m_pevSelf->spawnflags & SF_RELAY_FIREONCE) UTIL_Remove(this);
}

// ---- trigger_auto -----------------------------------------------------------------------

SAVE_TABLE(CAutoTrigger) = {
    SAVE_FIELD(CAutoTrigger, m_globalstate, FIELD_STRING),
    SAVE_FIELD(CAutoTrigger, triggerType, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CAutoTrigger, CBaseDelay);

void CAutoTrigger::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "globalstate")) {
        m_globalstate = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "triggerstate")) {
        triggerType = TriggerStateUseType(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CBaseDelay::KeyValue(kv);
    }
}

// The tenth of a second set in Precache lets the map's other entities spawn before their names are
// searched.
void CAutoTrigger::Spawn() { Precache(); }

// Runs at spawn and after every restore, so it fires after each level start.
void CAutoTrigger::Precache() { m_pevSelf->nextthink = gpGlobals->time + 0.1f; }

void CAutoTrigger::Think() {
    // When the state is not on, no new think is set: the entity stays idle until Precache runs
    // again after a restore.
    if (!FStringNull(m_globalstate) && gGlobalState.EntityGetState(m_globalstate) != GLOBAL_ON) return;
    SUB_UseTargets(this, static_cast<USE_TYPE>(triggerType), 0);
    if (m_pevSelf->spawnflags & SF_AUTO_FIREONCE) UTIL_Remove(this);
}

// ---- trigger_changetarget ------------------------------------------------------------

SAVE_TABLE(CTriggerChangeTarget) = {
    SAVE_FIELD(CTriggerChangeTarget, m_iszNewTarget, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CTriggerChangeTarget, CBaseDelay);

void CTriggerChangeTarget::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "m_iszNewTarget")) {
        m_iszNewTarget = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CBaseDelay::KeyValue(kv);
    }
}

void CTriggerChangeTarget::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    if (FStringNull(m_pevSelf->target)) return;  // an unset name finds nothing
    // Only the first entity with the name is changed. An unset m_iszNewTarget is written too, and
    // leaves that entity without a target.
    CBaseEntity* target = UTIL_FindEntityByString(nullptr, "targetname", STRING(m_pevSelf->target));
    if (!target) return;
    target->m_pevSelf->target = m_iszNewTarget;
    // Monsters keep no goal entity of their own here, so there is none to clear.
}

// ---- fireanddie ----------------------------------------------------------------------------

void CFireAndDie::Spawn() { m_pevSelf->classname = MAKE_STRING("fireanddie"); }

// Runs on restore in the next level: the wait starts there.
void CFireAndDie::Precache() { m_pevSelf->nextthink = gpGlobals->time + m_flDelay; }

void CFireAndDie::Think() {
    SUB_UseTargets(this, USE_TOGGLE, 0);
    UTIL_Remove(this);
}
