// CBaseEntity's shared operations, entity handles and the "BASE" and
// "CBaseDelay" save tables.
#include "cbase.h"

#include <cmath>
#include <cstring>

#include "globalstate.h"

// ---- Save tables ---------------------------------------------------------------

SAVE_TABLE(CBaseEntity) = {
    SAVE_FIELD(CBaseEntity, m_pGoalEnt, FIELD_CLASSPTR),
    SAVE_FIELD(CBaseEntity, m_pfnThink, FIELD_FUNCTION),
    SAVE_FIELD(CBaseEntity, m_pfnTouch, FIELD_FUNCTION),
    SAVE_FIELD(CBaseEntity, m_pfnUse, FIELD_FUNCTION),
    SAVE_FIELD(CBaseEntity, m_pfnBlocked, FIELD_FUNCTION),
};
SAVE_TABLE_COUNT(CBaseEntity);

SAVE_TABLE(CBaseDelay) = {
    SAVE_FIELD(CBaseDelay, m_flDelay, FIELD_FLOAT),
    SAVE_FIELD(CBaseDelay, m_iszKillTarget, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CBaseDelay, CBaseEntity);

// ---- Saved games ---------------------------------------------------------------

// The root of every pair: the engine's variables ("ENTVARS"), then "BASE".
int CBaseEntity::Save(CSave& save) {
    if (!save.WriteEntVars("ENTVARS", m_pevSelf)) return 0;
    return save.WriteFields("BASE", this, m_SaveData, m_SaveDataCount);
}

int CBaseEntity::Restore(CRestore& restore) {
    int status = restore.ReadEntVars("ENTVARS", m_pevSelf);
    if (status) status = restore.ReadFields("BASE", this, m_SaveData, m_SaveDataCount);

    entvars_s* vars = m_pevSelf;
    // A box whose mins lie above its maxs cannot be set: the entity is refused.
    for (int i = 0; i < 3; i++) {
        if (vars->mins[i] > vars->maxs[i]) {
            restore.ReportDamage("Restore: the saved box has its mins above its maxs\n");
            return 0;
        }
    }

    // The engine does not keep a model's precache across a saved game:
    // precache and set it again, keeping the restored size.
    if (vars->modelindex != 0 && !FStringNull(vars->model)) {
        const Vector mins = vars->mins;
        const Vector maxs = vars->maxs;
        PRECACHE_MODEL(STRING(vars->model));
        SET_MODEL(edict(), STRING(vars->model));
        UTIL_SetSize(vars, mins, maxs);
    }
    return status;
}

// ---- Collision box ---------------------------------------------------------------

void SetObjectCollisionBox(entvars_s* vars) {
    if (vars->solid == SOLID_BSP && !vars->angles.IsZero()) {
        // A rotated brush: a cube that holds the box in every rotation.
        float extent = 0.0f;
        for (int i = 0; i < 3; i++) {
            extent = std::fmax(extent, std::fabs(vars->mins[i]));
            extent = std::fmax(extent, std::fabs(vars->maxs[i]));
        }
        for (int i = 0; i < 3; i++) {
            vars->absmin[i] = vars->origin[i] - extent;
            vars->absmax[i] = vars->origin[i] + extent;
        }
    } else {
        vars->absmin = vars->origin + vars->mins;
        vars->absmax = vars->origin + vars->maxs;
    }
    vars->absmin -= Vector(1, 1, 1);
    vars->absmax += Vector(1, 1, 1);
}

void CBaseEntity::SetObjectCollisionBox() { ::SetObjectCollisionBox(m_pevSelf); }

// ---- Queries -------------------------------------------------------------------

bool CBaseEntity::HasTarget(string_t targetName) {
    return FStrEq(STRING(targetName), STRING(m_pevSelf->targetname));
}

bool CBaseEntity::IsInWorld() {
    for (int i = 0; i < 3; i++) {
        const float o = m_pevSelf->origin[i];
        if (o >= 4096 || o <= -4096) return false;
    }
    for (int i = 0; i < 3; i++) {
        const float v = m_pevSelf->velocity[i];
        if (v >= 2000 || v <= -2000) return false;
    }
    return true;
}

CBaseEntity* CBaseEntity::GetNextTarget() {
    if (FStringNull(m_pevSelf->target)) return nullptr;
    edict_s* found = FIND_ENTITY_BY_TARGETNAME(nullptr, STRING(m_pevSelf->target));
    return FNullEnt(found) ? nullptr : Instance(found);
}

bool CBaseEntity::FVisible(CBaseEntity* target) {
    if (!target) return false;
    entvars_s* other = target->m_pevSelf;
    if (other->flags & FL_NOTARGET) return false;

    // Eyes under water see nothing in the air, and eyes in the air nothing under water.
    const bool submerged = m_pevSelf->waterlevel == 3;
    if (submerged && other->waterlevel == 0) return false;
    if (!submerged && other->waterlevel == 3) return false;

    TraceResult tr;
    UTIL_TraceLine(m_pevSelf->origin + m_pevSelf->view_ofs, target->EyePosition(), ignore_monsters, true, edict(),
                   &tr);
    return tr.fraction == 1.0f;
}

bool CBaseEntity::FVisible(const Vector& point) {
    TraceResult tr;
    UTIL_TraceLine(EyePosition(), point, ignore_monsters, true, edict(), &tr);
    return tr.fraction == 1.0f;
}

bool CBaseEntity::Intersects(CBaseEntity* other) const {
    const entvars_s* a = m_pevSelf;
    const entvars_s* b = other->m_pevSelf;
    for (int i = 0; i < 3; i++) {
        if (b->absmin[i] > a->absmax[i] || b->absmax[i] < a->absmin[i]) return false;
    }
    return true;
}

bool CBaseEntity::ShouldToggle(USE_TYPE useType, int currentState) {
    if (useType == USE_ON) return currentState == 0;
    if (useType == USE_OFF) return currentState != 0;
    return true;  // set and toggle always change
}

// ---- Life cycle ------------------------------------------------------------------

CBaseEntity* CBaseEntity::Create(const char* className, const Vector& origin, const Vector& angles,
                                 edict_s* owner) {
    // Interned: callers hand over console words and other short-lived text.
    edict_s* e = CREATE_NAMED_ENTITY(ALLOC_STRING(className));
    if (FNullEnt(e)) {
        ALERT(at_console, "NULL Ent in Create!\n");
        return nullptr;
    }
    CBaseEntity* entity = Instance(e);
    if (!entity) return nullptr;
    entity->m_pevSelf->owner = owner;
    entity->m_pevSelf->origin = origin;
    entity->m_pevSelf->angles = angles;
    DispatchSpawn(entity->edict());
    return entity;
}

void CBaseEntity::MakeDormant() {
    entvars_s* vars = m_pevSelf;
    vars->flags |= FL_DORMANT;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    vars->effects |= EF_NODRAW;
    vars->nextthink = 0;
    // Relink, so the engine drops it from collision and trigger lists.
    UTIL_SetOrigin(vars, vars->origin);
}

// ---- Entity handle ---------------------------------------------------------------

edict_s* EHANDLE::Get() const {
    if (m_pEdict && m_pEdict->serial_number == m_iSerial) return m_pEdict;
    return nullptr;
}

edict_s* EHANDLE::Set(edict_s* e) {
    m_pEdict = e;
    if (e) m_iSerial = e->serial_number;
    return e;
}

EHANDLE::operator CBaseEntity*() const { return CBaseEntity::Instance(Get()); }

CBaseEntity* EHANDLE::operator=(CBaseEntity* entity) {
    if (entity) {
        m_pEdict = entity->edict();
        m_iSerial = m_pEdict ? m_pEdict->serial_number : 0;
    } else {
        m_pEdict = nullptr;
        m_iSerial = 0;
    }
    return entity;
}

CBaseEntity* EHANDLE::operator->() const { return CBaseEntity::Instance(Get()); }
