// Waypoints trains follow: path_corner, a plain waypoint with a wait, and
// path_track, a node of the track graph that learns its previous node from
// whoever links to it and may switch in an alternate next node.
#pragma once

#include "cbase.h"

// path_track spawn flags.
constexpr int SF_PATH_DISABLED = 0x00000001;
constexpr int SF_PATH_FIREONCE = 0x00000002;
constexpr int SF_PATH_ALTREVERSE = 0x00000004;
constexpr int SF_PATH_DISABLE_TRAIN = 0x00000008;
constexpr int SF_PATH_ALTERNATE = 0x00008000;
// path_corner spawn flags.
constexpr int SF_CORNER_WAITFORTRIG = 0x001;
constexpr int SF_CORNER_TELEPORT = 0x002;
constexpr int SF_CORNER_FIREONCE = 0x004;

// The longest walk along a chain of nodes before it counts as endless.
constexpr int PATH_MAX_STEPS = 9999;

// A saved pointer to another entity that reads null once that entity is
// gone: the edict and its serial number are kept beside it (not saved) and
// taken again after a restore.
template <class T>
struct EntityLink {
    T* pointer;  // the saved member: its offset is the link's
    edict_s* edict;
    int serial;

    void Set(T* entity) {
        pointer = entity;
        Capture();
    }
    // After a restore has written the pointer.
    void Capture() {
        edict = pointer ? pointer->edict() : nullptr;
        serial = edict ? edict->serial_number : 0;
    }
    T* Get() const {
        if (!pointer || !edict || edict->free || edict->serial_number != serial || edict->private_data != pointer)
            return nullptr;
        return pointer;
    }
};

class CPathCorner : public CPointEntity {
public:
    float m_flWait;

    void Spawn() override {}
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CPathCorner".
    DECLARE_SAVE_RESTORE();
    float GetDelay() override { return m_flWait; }
};

class CPathTrack : public CPointEntity {
public:
    float m_length;
    string_t m_altName;
    EntityLink<CPathTrack> m_pnext;
    EntityLink<CPathTrack> m_pprevious;
    EntityLink<CPathTrack> m_paltpath;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CPathTrack"; the links are taken again after the restore.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    void Activate() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    void SetPrevious(CPathTrack* prev);
    void Link();
    static CPathTrack* ValidPath(CPathTrack* node, int testFlag);
    static void Project(CPathTrack* start, CPathTrack* end, Vector* origin, float dist);
    static CPathTrack* Instance(edict_s* e);
    CPathTrack* GetNext();
    CPathTrack* GetPrevious();
    CPathTrack* Nearest(const Vector& origin);
    CPathTrack* LookAhead(Vector* origin, float dist, int move);
};
