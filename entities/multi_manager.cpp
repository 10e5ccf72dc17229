// multi_manager: fires a list of targets, each at its own delay after the
// manager is used; with spawn flag 1 each use runs in a copy of its own.
#include "entities/triggers.h"

#include <cstring>

#include "util.h"

// Runs a timed list of targets. KeyValue collects names and delays in two parallel arrays, Spawn
// sorts them by delay, ManagerUse starts a run and ManagerThink fires whatever is due and sleeps
// until the next entry. A run is described by m_index, m_startTime and m_hActivator, so one object
// can hold only one run at a time; overlapping runs need Clone.
LINK_ENTITY_TO_CLASS(multi_manager, CMultiManager);

SAVE_TABLE(CMultiManager) = {
    SAVE_FIELD(CMultiManager, m_cTargets, FIELD_INTEGER),
    SAVE_FIELD(CMultiManager, m_index, FIELD_INTEGER),
    SAVE_FIELD(CMultiManager, m_startTime, FIELD_TIME),
    SAVE_ARRAY(CMultiManager, m_iTargetName, FIELD_STRING, MAX_MULTI_TARGETS),
    SAVE_ARRAY(CMultiManager, m_flTargetDelay, FIELD_FLOAT, MAX_MULTI_TARGETS),
};
IMPLEMENT_SAVE_RESTORE(CMultiManager, CBaseToggle);

void CMultiManager::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "wait")) {
        m_flWait = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
        return;
    }
    // Every other key is a target; "name#2" lets a map list a name twice.
    if (m_cTargets >= MAX_MULTI_TARGETS) return;  // left unhandled
    char name[MULTI_TARGET_NAME_MAX + 1];
    // Names are stored without the "#" ending, so "door#2" fires "door".
    UTIL_StripToken(kv->key_name, name, static_cast<int>(sizeof(name)));
    m_iTargetName[m_cTargets] = ALLOC_STRING(name);
    m_flTargetDelay[m_cTargets] = UTIL_StringToFloat(kv->value);
    m_cTargets++;
    kv->handled = 1;
}

void CMultiManager::Spawn() {
    m_pevSelf->solid = SOLID_NOT;
    SetUse(&CMultiManager::ManagerUse);
    SetThink(&CMultiManager::ManagerThink);

    // Sort by delay; equal delays keep their map order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 1; i < m_cTargets; i++) {
            // The test must stay strict. With <= two equal delays would swap on every pass and the
            // loop would never end. Name and delay move together, since they are paired only by
            // index.
            if (m_flTargetDelay[i] < m_flTargetDelay[i - 1]) {
                const string_t name = m_iTargetName[i];
                const float delay = m_flTargetDelay[i];
                m_iTargetName[i] = m_iTargetName[i - 1];
                m_flTargetDelay[i] = m_flTargetDelay[i - 1];
                m_iTargetName[i - 1] = name;
                m_flTargetDelay[i - 1] = delay;
                swapped = true;
            }
        }
    }
}

// CMultiSource::Register asks this, because a manager keeps its targets in its own list and a
// search by "target" does not reveal them.
bool CMultiManager::HasTarget(string_t targetName) {
    const char* wanted = STRING(targetName);
    for (int i = 0; i < m_cTargets; i++)
        if (FStrEq(wanted, STRING(m_iTargetName[i]))) return true;
    return false;
}

void CMultiManager::ManagerThink() {
    const float elapsed = gpGlobals->time - m_startTime;
    // The list is sorted, so the first entry not yet due ends the loop. With delays 0, 0 and 1.5
    // the first think fires two targets and the next comes 1.5 seconds after the start.
    while (m_index < m_cTargets && m_flTargetDelay[m_index] <= elapsed) {
        FireTargets(STRING(m_iTargetName[m_index]), m_hActivator, this, USE_TOGGLE, 0);
        m_index++;
    }

    if (m_index >= m_cTargets) {
        SetThink(nullptr);
        // A copy exists for one run and goes with it; the original takes uses again, which
        // ManagerUse had shut off.
        if (IsClone()) {
            UTIL_Remove(this);
            return;
        }
        SetUse(&CMultiManager::ManagerUse);
    } else {
        // Counted from the start of the run and not from now, so late thinks do not add up.
        m_pevSelf->nextthink = m_startTime + m_flTargetDelay[m_index];
    }
}

CMultiManager* CMultiManager::Clone() {
    edict_s* e = CREATE_ENTITY();
    if (FNullEnt(e)) return nullptr;
    CMultiManager* copy = GetClassPtr<CMultiManager>(reinterpret_cast<CMultiManager*>(VARS(e)));
    if (!copy) return nullptr;

    // The whole record, but the copy keeps its own edict.
    edict_s* own = copy->m_pevSelf->containing_edict;
    std::memcpy(copy->m_pevSelf, m_pevSelf, sizeof(entvars_s));
    copy->m_pevSelf->containing_edict = own;
    // The mark lets ManagerThink know a copy. A copy must not clone itself in turn, or ManagerUse
    // would call itself without end.
    copy->m_pevSelf->spawnflags |= SF_MULTIMAN_CLONE;

    // The arrays are already sorted, so the copy needs no Spawn. Its index, start time and
    // activator are set by the ManagerUse call that follows.
    copy->m_cTargets = m_cTargets;
    std::memcpy(copy->m_iTargetName, m_iTargetName, sizeof(m_iTargetName));
    std::memcpy(copy->m_flTargetDelay, m_flTargetDelay, sizeof(m_flTargetDelay));
    return copy;
}

void CMultiManager::ManagerUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) {
    if (ShouldClone()) {
        CMultiManager* copy = Clone();
        // If no copy could be made, this use is dropped and the original stays as it was.
        if (copy) copy->ManagerUse(activator, caller, useType, value);
        return;
    }

    m_hActivator = activator;
    m_index = 0;
    m_startTime = gpGlobals->time;
    SetUse(nullptr);  // no new run while this one lasts
    SetThink(&CMultiManager::ManagerThink);
    // Even targets with no delay are fired from the think, not from inside this call.
    m_pevSelf->nextthink = gpGlobals->time;
}
