// Track changes: a piece of track that lifts and turns like a rotating
// platform between a top node and a bottom node, carrying a track train
// standing on it from one track to the other; the automatic kind moves by
// itself when a train rolls onto it and is switched between its tracks by
// other uses. Both close the nodes at their ends while they are not there.
// And gun targets: shootable brushes that run along path corners.
#pragma once

#include "cbase.h"
#include "entities/paths.h"
#include "entities/plats.h"
#include "entities/trains.h"
#include "monsters.h"

// func_trackchange spawnflags (the rotation axis as for platforms).
constexpr int SF_TRACK_STARTBOTTOM = 0x0008;
constexpr int SF_TRACK_DONT_MOVE = 0x0010;  // turns only
// func_guntarget spawnflag.
constexpr int SF_GUNTARGET_START_ON = 0x0001;

// What a track change makes of the train it serves.
enum TrainVerdict { TRAIN_SAFE = 0, TRAIN_BLOCKING = 1, TRAIN_FOLLOWING = 2 };

class CFuncTrackChange : public CFuncPlatRot {
public:
    EntityLink<CPathTrack> m_trackTop;
    EntityLink<CPathTrack> m_trackBottom;
    EntityLink<CFuncTrackTrain> m_train;
    string_t m_trackTopName;     // "toptrack"
    string_t m_trackBottomName;  // "bottomtrack"
    string_t m_trainName;        // "train"
    int m_code;                  // TrainVerdict of the last evaluation
    int m_targetState;           // where the automatic kind wants to be (0 top, 1 bottom)
    int m_use;                   // uses are accepted

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncTrackChange"; the links are taken again after the restore.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    void OverrideReset() override;
    void Touch(CBaseEntity*) override {}
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    bool IsTogglePlat() override { return true; }
    void GoUp() override;
    void GoDown() override;
    void HitTop() override;
    void HitBottom() override;
    virtual void UpdateAutoTargets(int state);

    SORREL_SAVED_FN void Find();
    int EvaluateTrain(CPathTrack* current);
    void UpdateTrain(const Vector& destAngles);

protected:
    // The end reached: the train that came along is put on that track.
    void Arrive(CPathTrack* track);
};

class CFuncTrackAuto : public CFuncTrackChange {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void UpdateAutoTargets(int state) override;
};

class CGunTarget : public CBaseMonster {
public:
    int m_on;  // running (saved as a 4-byte boolean)
    EHANDLE m_hMoveTarget;  // the corner it heads for

    void Spawn() override;
    // Save table "CGunTarget".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseMonster::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Activate() override;
    int Classify() override { return 1; }  // a machine
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    int BloodColor() override { return -1; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    Vector BodyTarget(const Vector&) override { return m_pevSelf->origin; }

    SORREL_SAVED_FN void Start();
    SORREL_SAVED_FN void Next();
    SORREL_SAVED_FN void Wait();
    void Stop();
};
