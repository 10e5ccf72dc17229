// The AI sound list: one hidden entity per level holding the sounds and
// smells creatures could perceive. Entries expire after their duration; the
// first entries, one per client slot, are reserved for the players and never
// expire (the entry of the client with entity number n is index n - 1).
#pragma once

#include "cbase.h"

constexpr int MAX_WORLD_SOUNDS = 64;
constexpr int SOUNDLIST_EMPTY = -1;
constexpr float SOUND_NEVER_EXPIRE = -1.0f;

// ISoundsInList list types.
constexpr int SOUNDLISTTYPE_FREE = 1;
constexpr int SOUNDLISTTYPE_ACTIVE = 2;

// Type bits: sounds ...
constexpr int bits_SOUND_NONE = 0;
constexpr int bits_SOUND_COMBAT = 1 << 0;  // gunfire, explosions
constexpr int bits_SOUND_WORLD = 1 << 1;
constexpr int bits_SOUND_PLAYER = 1 << 2;
constexpr int bits_SOUND_DANGER = 1 << 5;  // a grenade about to go off
// ... and smells.
constexpr int bits_SOUND_CARCASS = 1 << 3;
constexpr int bits_SOUND_MEAT = 1 << 4;  // gibs
constexpr int bits_SOUND_GARBAGE = 1 << 6;

constexpr int bits_ALL_SOUNDS = bits_SOUND_COMBAT | bits_SOUND_WORLD | bits_SOUND_PLAYER | bits_SOUND_DANGER;
constexpr int bits_ALL_SCENTS = bits_SOUND_CARCASS | bits_SOUND_MEAT | bits_SOUND_GARBAGE;

// Seconds between the list's expiry sweeps.
constexpr float SOUNDENT_THINK_INTERVAL = 0.3f;

// One list entry.
class CSound {
public:
    Vector m_vecOrigin;
    int m_iType;           // type bits
    int m_iVolume;         // hearing radius in units
    float m_flExpireTime;  // absolute; SOUND_NEVER_EXPIRE for the reserved entries
    int m_iNext;           // next entry of its list, SOUNDLIST_EMPTY at the end
    int m_iNextAudible;    // kept for the hearing code; unused here

    void Clear();
    // Silences an entry in place. The link is left alone: the entry may sit
    // inside the active list, and cutting it there would lose the rest.
    void Reset();
    bool FIsSound() const { return (m_iType & bits_ALL_SOUNDS) != 0; }
    bool FIsScent() const { return (m_iType & bits_ALL_SCENTS) != 0; }
};
static_assert(sizeof(CSound) == 32, "a sound-list entry is 32 bytes");

class CSoundEnt : public CBaseEntity {
public:
    int m_iFreeHead;         // head of the free list
    int m_iActiveHead;       // head of the active list
    int m_iLastActiveCount;  // active count at the last report
    int m_fReportEachThink;  // print a report every think ("displaysoundlist" 1)
    CSound m_rgSounds[MAX_WORLD_SOUNDS];

    void Spawn() override;
    void Precache() override {}
    // Frees what has expired; reports the counts when asked to.
    void Think() override;
    int ObjectCaps() override { return FCAP_DONT_SAVE; }

    void Initialize();
    // An entry moved from the free list to the front of the active list;
    // -1 (reported) when none is free.
    int IAllocSound();
    // Length of the free (1) or active (2) list.
    int ISoundsInList(int listType);

    // On the level's list; each does nothing (or answers none) without one.
    static void InsertSound(int type, const Vector& origin, int volume, float duration);
    static void FreeSound(int index, int previous);
    static int ActiveList();
    static int FreeList();
    static CSound* SoundPointerForIndex(int index);
    static int ClientSoundIndex(edict_s* client);

private:
    void Unlink(int index, int previous);
};

// The level's sound list; null before the world made one. Read it through
// the static operations, which check that it still belongs to this level.
extern CSoundEnt* pSoundEnt;
