// multisource, the master that lets through when every entity that
// targets it has used it an odd number of times (and its global state, if
// it names one, is on); and env_global, which sets a global state.
#include "entities/buttons.h"

#include "globalstate.h"
#include "util.h"

// Keeps two kinds of condition that other entities depend on. An env_global writes a named state
// into gGlobalState, and a multisource can demand that such a state be on. The multisource first
// gathers its inputs in Register, shortly after spawning; from then on Use flips the caller's bit
// and, once IsTriggered agrees, fires the targets. The input and bit arrays are matched by index,
// and SF_MULTI_INIT holds the answer at no until Register is done.
LINK_ENTITY_TO_CLASS(multisource, CMultiSource);
LINK_ENTITY_TO_CLASS(env_global, CEnvGlobal);

namespace {

// Keys a multisource accepts without acting on them; marking them handled keeps them from the base
// class.
const char* const kIgnoredKeys[] = {"style", "height", "killtarget", "value1", "value2", "value3"};

// The global states a map key may name; others count as off.
GLOBALESTATE StateOf(int value) {
    // Going through the cases means a number such as 7 becomes GLOBAL_OFF and never an enum value
    // that does not exist.
    switch (value) {
    case GLOBAL_ON: return GLOBAL_ON;
    case GLOBAL_DEAD: return GLOBAL_DEAD;
    default: return GLOBAL_OFF;
    }
}

}  // namespace

// ---- env_global ------------------------------------------------------------------------

SAVE_TABLE(CEnvGlobal) = {
    SAVE_FIELD(CEnvGlobal, m_globalstate, FIELD_STRING),
    SAVE_FIELD(CEnvGlobal, m_triggermode, FIELD_INTEGER),
    SAVE_FIELD(CEnvGlobal, m_initialstate, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CEnvGlobal, CPointEntity);

void CEnvGlobal::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "globalstate")) {
        m_globalstate = ALLOC_STRING(kv->value);
    } else if (FStrEq(kv->key_name, "triggermode")) {
        m_triggermode = UTIL_StringToInt(kv->value);
    } else if (FStrEq(kv->key_name, "initialstate")) {
        m_initialstate = UTIL_StringToInt(kv->value);
    } else {
        CPointEntity::KeyValue(kv);
        return;
    }
    kv->handled = 1;
}

void CEnvGlobal::Spawn() {
    // Without a state name there is nothing to set, so the entity removes itself.
    if (FStringNull(m_globalstate)) {
        REMOVE_ENTITY(edict());
        return;
    }
    // The initial state is only for a name not yet in the table. A state already there, such as
    // one set on an earlier map, is kept.
    if ((m_pevSelf->spawnflags & SF_GLOBAL_SET) && !gGlobalState.EntityFromTable(m_globalstate))
        gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, StateOf(m_initialstate));
}

void CEnvGlobal::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const GLOBALESTATE old = gGlobalState.EntityGetState(m_globalstate);
    GLOBALESTATE state;
    switch (m_triggermode) {
    case 0: state = GLOBAL_OFF; break;
    case 1: state = GLOBAL_ON; break;
    case 2: state = GLOBAL_DEAD; break;
    default:  // toggle; a dead state stays dead
        state = old == GLOBAL_ON ? GLOBAL_OFF : (old == GLOBAL_OFF ? GLOBAL_ON : old);
        break;
    }
    // A name the table does not know yet is added with the new state, under the current map, so a
    // use works without the spawn flag.
    if (gGlobalState.EntityFromTable(m_globalstate)) gGlobalState.EntitySetState(m_globalstate, state);
    else gGlobalState.EntityAdd(m_globalstate, gpGlobals->map_name, state);
}

// ---- multisource -----------------------------------------------------------------------

SAVE_TABLE(CMultiSource) = {
    SAVE_ARRAY(CMultiSource, m_rgEntities, FIELD_EHANDLE, MS_MAX_TARGETS),
    SAVE_ARRAY(CMultiSource, m_rgTriggered, FIELD_INTEGER, MS_MAX_TARGETS),
    SAVE_FIELD(CMultiSource, m_iTotal, FIELD_INTEGER),
    SAVE_FIELD(CMultiSource, m_globalstate, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CMultiSource, CPointEntity);

void CMultiSource::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "globalstate")) {
        m_globalstate = ALLOC_STRING(kv->value);
        kv->handled = 1;
        return;
    }
    for (const char* key : kIgnoredKeys) {
        if (FStrEq(kv->key_name, key)) {
            kv->handled = 1;
            return;
        }
    }
    CPointEntity::KeyValue(kv);
}

void CMultiSource::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    // The wait gives the map's other entities time to spawn, since Register can only find those
    // that exist.
    vars->nextthink = gpGlobals->time + 0.1f;
    vars->spawnflags |= SF_MULTI_INIT;  // not triggered until its inputs are known
    SetThink(&CMultiSource::Register);
}

// The total is also read back from saved games, so it is brought into range before it is used to
// index the arrays: -1 counts as 0, and anything above MS_MAX_TARGETS as MS_MAX_TARGETS.
int CMultiSource::Inputs() const {
    if (m_iTotal < 0) return 0;
    return m_iTotal > MS_MAX_TARGETS ? MS_MAX_TARGETS : m_iTotal;
}

void CMultiSource::Register() {
    entvars_s* vars = m_pevSelf;
    m_iTotal = 0;
    for (EHANDLE& input : m_rgEntities) input = nullptr;
    SetThink(&CBaseEntity::SUB_DoNothing);

    // A multisource without a name has no inputs.
    if (!FStringNull(vars->targetname)) {
        const char* name = STRING(vars->targetname);
        edict_s* found = nullptr;
        // Both searches stop when the array is full. An entity beyond the limit is not an input,
        // and Use turns it away.
        while (m_iTotal < MS_MAX_TARGETS && !FNullEnt(found = FIND_ENTITY_BY_STRING(found, "target", name))) {
            CBaseEntity* input = CBaseEntity::Instance(found);
            if (input) m_rgEntities[m_iTotal++] = input;
        }
        found = nullptr;
        // Managers need a search of their own, as they hold target names in a list and not in the
        // "target" key.
        while (m_iTotal < MS_MAX_TARGETS && !FNullEnt(found = FIND_ENTITY_BY_CLASSNAME(found, "multi_manager"))) {
            CBaseEntity* manager = CBaseEntity::Instance(found);
            if (manager && manager->HasTarget(vars->targetname)) m_rgEntities[m_iTotal++] = manager;
        }
    }
    // Cleared even when no input was found. Such a multisource has nothing left to wait for but
    // its global state.
    vars->spawnflags &= ~SF_MULTI_INIT;
}

void CMultiSource::Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE, float) {
    const int total = Inputs();
    int i = 0;
    while (caller && i < total && static_cast<CBaseEntity*>(m_rgEntities[i]) != caller) ++i;
    // Only a registered input has a bit to flip. A use without a caller, or from a stranger, is
    // reported and changes nothing.
    if (!caller || i == total) {
        ALERT(at_console, "MultiSrc:Used by non member %s.\n", caller ? STRING(caller->m_pevSelf->classname) : "(null)");
        return;
    }
    // Each use flips the caller's bit. With inputs A and B, A gives 1,0 and nothing fires; B gives
    // 1,1 and the targets fire; A again gives 0,1 and nothing is sent, so targets are not told
    // when the condition ends.
    m_rgTriggered[i] ^= 1;
    if (!IsTriggered(activator)) return;
    ALERT(at_aiconsole, "Multisource %s enabled (%d inputs)\n", STRING(m_pevSelf->targetname), m_iTotal);
    // With a global state named, the targets are switched on instead of toggled, so firing again
    // does not turn them back.
    SUB_UseTargets(nullptr, FStringNull(m_globalstate) ? USE_TOGGLE : USE_ON, 0);
}

bool CMultiSource::IsTriggered(CBaseEntity*) {
    if (m_pevSelf->spawnflags & SF_MULTI_INIT) return false;
    // One clear bit is enough to refuse. With no inputs the loop passes and the global state alone
    // decides, or the answer is yes if none is named.
    const int total = Inputs();
    for (int i = 0; i < total; ++i)
        if (m_rgTriggered[i] == 0) return false;
    return FStringNull(m_globalstate) || gGlobalState.EntityGetState(m_globalstate) == GLOBAL_ON;
}
