// The single-player section end and autosave triggers; a deathmatch game
// has neither and frees them at spawn.
#include "entities/triggers.h"

#include "util.h"

// Ends a single-player section or asks for an autosave when a client arrives, once per trigger. In
// deathmatch Spawn must return right after freeing the entity, since the setup below would work on
// a freed edict. Otherwise each handler clears its own callback before acting, so it cannot run
// again while the removal is pending.
LINK_ENTITY_TO_CLASS(trigger_endsection, CTriggerEndSection);
LINK_ENTITY_TO_CLASS(trigger_autosave, CTriggerSave);

void CTriggerEndSection::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "section")) {
        m_pevSelf->message = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CBaseTrigger::KeyValue(kv);
    }
}

void CTriggerEndSection::Spawn() {
    if (gpGlobals->deathmatch != 0) {
        REMOVE_ENTITY(edict());
        return;
    }
    InitTrigger();
    SetUse(&CTriggerEndSection::EndSectionUse);
    if (!(m_pevSelf->spawnflags & SF_ENDSECTION_USEONLY)) SetTouch(&CTriggerEndSection::EndSectionTouch);
}

void CTriggerEndSection::EndSectionUse(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    // A use without an activator is accepted, unlike a touch, which needs a client.
    if (activator && !activator->IsNetClient()) return;
    SetUse(nullptr);
    if (!FStringNull(m_pevSelf->message)) END_SECTION(STRING(m_pevSelf->message));
    UTIL_Remove(this);
}

void CTriggerEndSection::EndSectionTouch(CBaseEntity* other) {
    if (!other || !other->IsNetClient()) return;
    SetTouch(nullptr);
    if (!FStringNull(m_pevSelf->message)) END_SECTION(STRING(m_pevSelf->message));
    UTIL_Remove(this);
}

void CTriggerSave::Spawn() {
    if (gpGlobals->deathmatch != 0) {
        REMOVE_ENTITY(edict());
        return;
    }
    InitTrigger();
    SetTouch(&CTriggerSave::SaveTouch);
}

void CTriggerSave::SaveTouch(CBaseEntity* other) {
    if (!UTIL_IsMasterTriggered(m_sMaster, other)) return;
    if (!other || !other->IsPlayer()) return;
    SetTouch(nullptr);
    // Removal is requested before the command, so the trigger is already on its way out when the
    // save is made.
    UTIL_Remove(this);
    SERVER_COMMAND("autosave\n");
}
