// func_train, a brush that runs from path_corner to path_corner, waiting
// at each for the corner's wait, firing the corner's message, and stopping
// and starting again when used; func_tracktrain, which rides the track
// graph and may be driven; and the volume that marks its driver's place.
#pragma once

#include "entities/paths.h"
#include "entities/plats.h"

// func_train spawn flags.
constexpr int SF_TRAIN_WAIT_RETRIGGER = 1;
constexpr int SF_TRAIN_PASSABLE = 8;

// Corners that take no time to reach (teleports, or wait 0 on one spot)
// are followed at most this many times in a row.
constexpr int TRAIN_MAX_INSTANT_CORNERS = 64;

class CFuncTrain : public CBasePlatTrain {
public:
    entvars_s* m_pevCurrentTarget;  // the corner last reached
    int m_sounds;
    int m_activated;
    int m_iCurrentTargetSerial;  // not saved: the corner's edict serial, taken when set and after a restore

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncTrain".
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    void Activate() override;
    void OverrideReset() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Blocked(CBaseEntity* other) override;

    SORREL_SAVED_FN void Wait();
    SORREL_SAVED_FN void Next();

private:
    void SetCurrentTarget(entvars_s* corner);
    // The corner last reached, or null once it is gone.
    entvars_s* CurrentTarget() const;
    void PlayStopSound();
    // The origin that puts the train's centre on a point.
    Vector OriginFor(const Vector& point) const;
};

// func_tracktrain spawn flags.
constexpr int SF_TRACKTRAIN_NOPITCH = 0x0001;
// 0x0002, no user control: SF_TRACKTRAIN_NOCONTROL of the player's header.
constexpr int SF_TRACKTRAIN_FORWARDONLY = 0x0004;
constexpr int SF_TRACKTRAIN_PASSABLE = 0x0008;

// A train that rides the track graph, faces along it, banks in curves,
// sounds by its speed, and may be driven from its control volume.
class CFuncTrackTrain : public CBaseEntity {
public:
    EntityLink<CPathTrack> m_ppath;
    float m_length;
    float m_height;
    float m_speed;
    float m_dir;
    float m_startSpeed;
    Vector m_controlMins;
    Vector m_controlMaxs;
    int m_isSoundPlaying;  // not saved
    int m_sounds;
    float m_flVolume;
    float m_flBank;
    float m_oldSpeed;
    unsigned short m_trainEvent;  // not saved

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncTrackTrain"; the path link is taken again after the restore.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    int ObjectCaps() override { return (CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION) | FCAP_DIRECTIONAL_USE; }
    void OverrideReset() override;
    bool OnControls(entvars_s* other) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Blocked(CBaseEntity* other) override;

    SORREL_SAVED_FN void Next();
    SORREL_SAVED_FN void Find();
    SORREL_SAVED_FN void NearestPath();
    SORREL_SAVED_FN void DeadEnd();
    void NextThink(float time, int alwaysThink);
    void SetControls(entvars_s* controls);
    void StopSound();
    void UpdateSound();
    static CFuncTrackTrain* Instance(edict_s* e);
};

class CFuncTrainControls : public CBaseEntity {
public:
    void Spawn() override;
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    SORREL_SAVED_FN void Find();
};
