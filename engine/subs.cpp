// Target firing, delayed use, the shared SUB_ functions and the point
// entities.

#include "cbase.h"
#include "globalstate.h"

// ---- Point entities and their factories --------------------------------------------

void CPointEntity::Spawn() { m_pevSelf->solid = SOLID_NOT; }

void CNullEntity::Spawn() { REMOVE_ENTITY(edict()); }

void CBaseDMStart::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "master")) {
        m_pevSelf->netname = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        kv->handled = 0;
    }
}

bool CBaseDMStart::IsTriggered(CBaseEntity* activator) { return UTIL_IsMasterTriggered(m_pevSelf->netname, activator); }

LINK_ENTITY_TO_CLASS(info_null, CNullEntity)
LINK_ENTITY_TO_CLASS(info_landmark, CPointEntity)
LINK_ENTITY_TO_CLASS(info_player_start, CPointEntity)
LINK_ENTITY_TO_CLASS(info_player_deathmatch, CBaseDMStart)
LINK_ENTITY_TO_CLASS(DelayedUse, CBaseDelay)

// ---- Shared think and use functions ------------------------------------------------

void CBaseEntity::UpdateOnRemove() {
    // Entities linked into the node graph would be unlinked here; the
    // module carries no graph, so its link table is always empty.
    if (!FStringNull(m_pevSelf->globalname)) gGlobalState.EntitySetState(m_pevSelf->globalname, GLOBAL_DEAD);
}

void CBaseEntity::SUB_Remove() {
    UpdateOnRemove();
    if (m_pevSelf->health > 0) {
        m_pevSelf->health = 0;
        ALERT(at_aiconsole, "SUB_Remove called on entity with health > 0\n");
    }
    REMOVE_ENTITY(edict());
}

void CBaseEntity::SUB_DoNothing() {}

void CBaseEntity::SUB_StartFadeOut() {
    if (m_pevSelf->rendermode == kRenderNormal) {
        m_pevSelf->renderamt = 255;
        m_pevSelf->rendermode = kRenderTransTexture;
    }
    m_pevSelf->solid = SOLID_NOT;
    m_pevSelf->avelocity = Vector();
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
    SetThink(&CBaseEntity::SUB_FadeOut);
}

void CBaseEntity::SUB_FadeOut() {
    if (m_pevSelf->renderamt > 7) {
        m_pevSelf->renderamt -= 7;
        m_pevSelf->nextthink = gpGlobals->time + 0.1f;
    } else {
        m_pevSelf->renderamt = 0;
        m_pevSelf->nextthink = gpGlobals->time + 0.2f;
        SetThink(&CBaseEntity::SUB_Remove);
    }
}

void CBaseEntity::SUB_CallUseToggle() { Use(this, this, USE_TOGGLE, 0); }

// ---- Move direction and visibility ---------------------------------------------------

void SetMovedir(entvars_s* vars) {
    if (vars->angles == Vector(0, -1, 0)) {
        vars->movedir = Vector(0, 0, 1);
    } else if (vars->angles == Vector(0, -2, 0)) {
        vars->movedir = Vector(0, 0, -1);
    } else {
        UTIL_MakeVectors(vars->angles);
        vars->movedir = gpGlobals->forward;
    }
    vars->angles = Vector();
}

bool FEntIsVisible(entvars_s* looker, entvars_s* target) {
    TraceResult tr;
    UTIL_TraceLine(looker->origin + looker->view_ofs, target->origin + target->view_ofs, ignore_monsters, ENT(looker),
                   &tr);
    if (tr.in_open && tr.in_water) return false;  // it crossed a water surface
    return tr.fraction == 1.0f;
}

// ---- Firing targets ----------------------------------------------------------------

namespace {

// Relays that target themselves or each other would recurse until the stack
// runs out. Past this depth the chain is cut: every nested call returns at
// once until the outermost firing has finished.
constexpr int kMaxFireDepth = 64;
int g_fireDepth = 0;
bool g_fireChainCut = false;

}  // namespace

void FireTargets(const char* targetName, CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType,
                 float value) {
    if (!targetName) return;
    if (g_fireChainCut) return;
    if (g_fireDepth >= kMaxFireDepth) {
        g_fireChainCut = true;
        ALERT(at_error, "FireTargets: chain deeper than %d, not firing (%s)\n", kMaxFireDepth, targetName);
        return;
    }

    g_fireDepth++;
    ALERT(at_aiconsole, "Firing: (%s)\n", targetName);
    edict_s* e = nullptr;
    for (;;) {
        e = FIND_ENTITY_BY_TARGETNAME(e, targetName);
        if (FNullEnt(e)) break;
        CBaseEntity* target = CBaseEntity::Instance(e);
        if (target && !(target->m_pevSelf->flags & FL_KILLME)) {
            ALERT(at_aiconsole, "Found: %s, firing (%s)\n", STRING(target->m_pevSelf->classname), targetName);
            target->Use(activator, caller, useType, value);
        }
    }
    g_fireDepth--;
    if (g_fireDepth == 0) g_fireChainCut = false;
}

void CBaseEntity::SUB_UseTargets(CBaseEntity* activator, USE_TYPE useType, float value) {
    if (!FStringNull(m_pevSelf->target)) FireTargets(STRING(m_pevSelf->target), activator, this, useType, value);
}

// ---- CBaseDelay ------------------------------------------------------------------------

void CBaseDelay::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "delay")) {
        m_flDelay = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "killtarget")) {
        m_iszKillTarget = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CBaseDelay::SUB_UseTargets(CBaseEntity* activator, USE_TYPE useType, float value) {
    entvars_s* vars = m_pevSelf;
    if (FStringNull(vars->target) && FStringNull(m_iszKillTarget)) return;

    if (m_flDelay != 0) {
        // A temporary entity fires in our place once the delay has passed.
        CBaseDelay* temp = GetClassPtr<CBaseDelay>(nullptr);
        entvars_s* tempVars = temp->m_pevSelf;
        tempVars->classname = MAKE_STRING("DelayedUse");
        tempVars->nextthink = gpGlobals->time + m_flDelay;
        temp->SetThink(&CBaseDelay::DelayThink);
        tempVars->button = static_cast<int>(useType);
        temp->m_iszKillTarget = m_iszKillTarget;
        temp->m_flDelay = 0;
        tempVars->target = vars->target;
        tempVars->owner = (activator && activator->IsPlayer()) ? activator->edict() : nullptr;
        return;
    }

    if (!FStringNull(m_iszKillTarget)) {
        const char* killName = STRING(m_iszKillTarget);
        ALERT(at_aiconsole, "KillTarget: %s\n", killName);
        edict_s* e = FIND_ENTITY_BY_TARGETNAME(nullptr, killName);
        while (!FNullEnt(e)) {
            edict_s* doomed = e;
            // Step on first: removal clears the target name we search by.
            e = FIND_ENTITY_BY_TARGETNAME(e, killName);
            ALERT(at_aiconsole, "killing %s\n", STRING(doomed->vars.classname));
            UTIL_Remove(CBaseEntity::Instance(doomed));
        }
    }

    if (!FStringNull(vars->target)) FireTargets(STRING(vars->target), activator, this, useType, value);
}

void CBaseDelay::DelayThink() {
    CBaseEntity* activator = m_pevSelf->owner ? CBaseEntity::Instance(m_pevSelf->owner) : nullptr;
    // The use type was kept in button; a value from a saved game that is no
    // use type fires as a toggle.
    const int kept = m_pevSelf->button;
    const USE_TYPE useType = (kept >= USE_OFF && kept <= USE_TOGGLE) ? static_cast<USE_TYPE>(kept) : USE_TOGGLE;
    SUB_UseTargets(activator, useType, 0);
    REMOVE_ENTITY(edict());
}
