// The AI sound list.
#include "soundent.h"

#include "game.h"

CSoundEnt* pSoundEnt = nullptr;

LINK_ENTITY_TO_CLASS(soundent, CSoundEnt)

namespace {

// The edict the list lives in and its serial when it spawned: a list left
// over from an earlier level (its edict freed, maybe reused) is not used.
edict_s* g_listEdict = nullptr;
int g_listSerial = 0;

// Every static operation gets the list through here. Once a check fails both pointers are cleared,
// so later calls answer null at the first test until another list spawns.
CSoundEnt* List() {
    if (!pSoundEnt || !g_listEdict) return nullptr;
    if (g_listEdict->free || g_listEdict->serial_number != g_listSerial || g_listEdict->private_data != pSoundEnt) {
        pSoundEnt = nullptr;
        g_listEdict = nullptr;
        return nullptr;
    }
    return pSoundEnt;
}

// SOUNDLIST_EMPTY is -1 and so out of range, which lets the list walks use this as their end test.
bool InRange(int index) { return index >= 0 && index < MAX_WORLD_SOUNDS; }

}  // namespace

// Also cuts the link, so it suits only an entry whose list is being rebuilt, as in Initialize.
void CSound::Clear() {
    m_vecOrigin = Vector();
    m_iType = 0;
    m_iVolume = 0;
    m_flExpireTime = 0.0f;
    m_iNext = SOUNDLIST_EMPTY;
    m_iNextAudible = 0;
}

void CSound::Reset() {
    m_vecOrigin = Vector();
    m_iType = 0;
    m_iVolume = 0;
}

void CSoundEnt::Spawn() {
    m_pevSelf->solid = SOLID_NOT;
    pSoundEnt = this;
    g_listEdict = edict();
    g_listSerial = g_listEdict->serial_number;
    Initialize();
    m_pevSelf->nextthink = gpGlobals->time + 1.0f;
}

void CSoundEnt::Initialize() {
    m_iLastActiveCount = 0;
    m_iFreeHead = 0;
    m_iActiveHead = SOUNDLIST_EMPTY;
    for (int i = 0; i < MAX_WORLD_SOUNDS; i++) {
        m_rgSounds[i].Clear();
        m_rgSounds[i].m_iNext = i + 1;
    }
    // The loop left entry 63 pointing at 64, outside the pool; this ends the free list.
    m_rgSounds[MAX_WORLD_SOUNDS - 1].m_iNext = SOUNDLIST_EMPTY;

    // The first entries go to the client slots, in order.
    for (int i = 0; i < gpGlobals->max_clients; i++) {
        // The free list was just built in index order, so client slot i receives entry i, which is
        // what ClientSoundIndex counts on. Allocating anything earlier would shift the slots.
        const int index = IAllocSound();
        if (index == SOUNDLIST_EMPTY) {
            ALERT(at_console, "Could not AllocSound() for Client Reserve! (DLL)\n");
            break;
        }
        m_rgSounds[index].m_flExpireTime = SOUND_NEVER_EXPIRE;
    }
    m_fReportEachThink = CvarValue(CvarId::displaysoundlist) == 1.0f;
}

int CSoundEnt::IAllocSound() {
    if (!InRange(m_iFreeHead)) {
        ALERT(at_console, "Free Sound List is full!\n");
        return SOUNDLIST_EMPTY;
    }
    const int index = m_iFreeHead;
    // The free link must be read before the next line overwrites it. With free 5, 6 and active 2,
    // the result is free 6 and active 5, 2.
    m_iFreeHead = m_rgSounds[index].m_iNext;
    m_rgSounds[index].m_iNext = m_iActiveHead;
    m_iActiveHead = index;
    return index;
}

// Previous must be the entry just before index in the active list; this is not checked. A value
// out of range, such as SOUNDLIST_EMPTY, means that index is the head.
void CSoundEnt::Unlink(int index, int previous) {
    if (!InRange(index)) return;
    if (InRange(previous)) m_rgSounds[previous].m_iNext = m_rgSounds[index].m_iNext;
    else m_iActiveHead = m_rgSounds[index].m_iNext;
    m_rgSounds[index].m_iNext = m_iFreeHead;
    m_iFreeHead = index;
}

void CSoundEnt::Think() {
    m_pevSelf->nextthink = gpGlobals->time + SOUNDENT_THINK_INTERVAL;

    int previous = SOUNDLIST_EMPTY;
    int sound = m_iActiveHead;
    // Bounded by the pool: a damaged link can never make this spin.
    for (int steps = 0; InRange(sound) && steps < MAX_WORLD_SOUNDS; steps++) {
        const CSound& entry = m_rgSounds[sound];
        // Read before Unlink, which points the entry's link into the free list; following it
        // afterwards would leave the active list.
        const int next = entry.m_iNext;
        // The reserved entries need their own test, since their time of -1 would otherwise count
        // as long past.
        if (entry.m_flExpireTime != SOUND_NEVER_EXPIRE && entry.m_flExpireTime <= gpGlobals->time) {
            Unlink(sound, previous);
        } else {
            // Moves on only past entries that stay; after a removal the same entry still precedes
            // the next one.
            previous = sound;
        }
        sound = next;
    }

    if (m_fReportEachThink) {
        const int active = ISoundsInList(SOUNDLISTTYPE_ACTIVE);
        // The last number is the change in active entries since the previous report.
        ALERT(at_aiconsole, "Soundlist: %d / %d  (%d)\n", active, ISoundsInList(SOUNDLISTTYPE_FREE),
              active - m_iLastActiveCount);
        m_iLastActiveCount = active;
    }
}

int CSoundEnt::ISoundsInList(int listType) {
    int index;
    if (listType == SOUNDLISTTYPE_FREE) {
        index = m_iFreeHead;
    } else if (listType == SOUNDLISTTYPE_ACTIVE) {
        index = m_iActiveHead;
    } else {
        ALERT(at_console, "Unknown Sound List Type!\n");
        return 0;
    }
    int count = 0;
    while (InRange(index) && count < MAX_WORLD_SOUNDS) {
        count++;
        index = m_rgSounds[index].m_iNext;
    }
    return count;
}

void CSoundEnt::InsertSound(int type, const Vector& origin, int volume, float duration) {
    CSoundEnt* list = List();
    if (!list) return;
    const int index = list->IAllocSound();
    if (index == SOUNDLIST_EMPTY) {
        ALERT(at_console, "Could not AllocSound() for InsertSound() (DLL)\n");
        return;
    }
    CSound& entry = list->m_rgSounds[index];
    entry.m_vecOrigin = origin;
    entry.m_iType = type;
    entry.m_iVolume = volume;
    // The entry leaves at the first sweep at or after this time: one inserted at 10.0 for 0.5
    // seconds expires at 10.5 but may stay listed until the next think.
    entry.m_flExpireTime = gpGlobals->time + duration;
}

void CSoundEnt::FreeSound(int index, int previous) {
    if (CSoundEnt* list = List()) list->Unlink(index, previous);
}

int CSoundEnt::ActiveList() {
    CSoundEnt* list = List();
    return list ? list->m_iActiveHead : SOUNDLIST_EMPTY;
}

int CSoundEnt::FreeList() {
    CSoundEnt* list = List();
    return list ? list->m_iFreeHead : SOUNDLIST_EMPTY;
}

CSound* CSoundEnt::SoundPointerForIndex(int index) {
    CSoundEnt* list = List();
    if (!list) return nullptr;
    if (index > MAX_WORLD_SOUNDS - 1) {
        ALERT(at_console, "SoundPointerForIndex() - Index too large!\n");
        return nullptr;
    }
    if (index < 0) {
        ALERT(at_console, "SoundPointerForIndex() - Index < 0!\n");
        return nullptr;
    }
    // Points into the pool itself, and does not tell whether the entry is active or free.
    return &list->m_rgSounds[index];
}

// Entity 1 gives entry 0. The world, entity 0, gives -1, which SoundPointerForIndex refuses.
int CSoundEnt::ClientSoundIndex(edict_s* client) { return ENTINDEX(client) - 1; }
