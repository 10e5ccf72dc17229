// Entities that change other entities' properties: env_render copies its
// render settings into its targets, func_friction sets the friction of
// whatever touches it.
#include "entities/triggers.h"

#include "util.h"

// Overwrites properties of other entities directly in their own variables. env_render acts when
// used and pushes its settings to the entities its target names, while func_friction acts by touch
// and writes one number to the toucher. Neither keeps the old values, so nothing here undoes a
// change.
LINK_ENTITY_TO_CLASS(env_render, CRenderFxManager);
LINK_ENTITY_TO_CLASS(func_friction, CFrictionModifier);

void CRenderFxManager::Spawn() { m_pevSelf->solid = SOLID_NOT; }

void CRenderFxManager::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const entvars_s* own = m_pevSelf;
    if (FStringNull(own->target)) return;
    const int flags = own->spawnflags;
    edict_s* e = nullptr;
    for (;;) {
        // Passing the last entity found resumes the search after it, so entities that share the
        // name are reached in turn. With spawnflags 5 the effect and mode stay, while the amount
        // and colour are overwritten.
        e = FIND_ENTITY_BY_TARGETNAME(e, STRING(own->target));
        if (FNullEnt(e)) break;
        entvars_s* target = VARS(e);
        if (!(flags & SF_RENDER_MASKFX)) target->renderfx = own->renderfx;
        if (!(flags & SF_RENDER_MASKAMT)) target->renderamt = own->renderamt;
        if (!(flags & SF_RENDER_MASKMODE)) target->rendermode = own->rendermode;
        if (!(flags & SF_RENDER_MASKCOLOR)) target->rendercolor = own->rendercolor;
    }
}

SAVE_TABLE(CFrictionModifier) = {
    SAVE_FIELD(CFrictionModifier, m_frictionFraction, FIELD_FLOAT),
};
IMPLEMENT_SAVE_RESTORE(CFrictionModifier, CBaseEntity);

void CFrictionModifier::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "modifier")) {
        // The key is a percentage: "25" is stored as 0.25.
        m_frictionFraction = UTIL_StringToFloat(kv->value) / 100.0f;
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CFrictionModifier::Spawn() {
    m_pevSelf->solid = SOLID_TRIGGER;
    SET_MODEL(edict(), STRING(m_pevSelf->model));
    m_pevSelf->movetype = MOVETYPE_NONE;
    SetTouch(&CFrictionModifier::ChangeFriction);
}

void CFrictionModifier::ChangeFriction(CBaseEntity* other) {
    if (!other) return;
    entvars_s* o = other->m_pevSelf;
    // Bouncing things keep their own.
    if (o->movetype != MOVETYPE_BOUNCEMISSILE && o->movetype != MOVETYPE_BOUNCE) o->friction = m_frictionFraction;
}
