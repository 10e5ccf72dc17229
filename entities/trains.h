// func_train: a brush that runs from path_corner to path_corner, waiting
// at each for the corner's wait, firing the corner's message, and stopping
// and starting again when used.
#pragma once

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
