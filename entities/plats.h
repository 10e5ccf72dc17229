// Lifts: a platform rises when a living player steps into the volume above
// it, waits at the top and comes back down; a named one starts at the top
// and is sent down by one use; a toggle one moves on uses only. The rotating
// platform also turns while it travels. The base carries the sounds and
// keys the path trains and track changers share.
#pragma once

#include "cbase.h"
#include "toggle.h"

// Platforms and plat trains: moves only when used (no trigger volume, no return).
constexpr int SF_PLAT_TOGGLE = 0x0001;

class CBasePlatTrain : public CBaseToggle {
public:
    unsigned char m_bMoveSnd;
    unsigned char m_bStopSnd;
    float m_volume;

    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBasePlatTrain".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    virtual bool IsTogglePlat() { return (m_pevSelf->spawnflags & SF_PLAT_TOGGLE) != 0; }
};

class CFuncPlat : public CBasePlatTrain {
public:
    void Spawn() override;
    void Precache() override;
    void Blocked(CBaseEntity* other) override;
    virtual void GoUp();
    virtual void GoDown();
    virtual void HitTop();
    virtual void HitBottom();

    void Setup();
    SORREL_SAVED_FN void PlatUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void CallGoDown() { GoDown(); }
    SORREL_SAVED_FN void CallHitTop() { HitTop(); }
    SORREL_SAVED_FN void CallHitBottom() { HitBottom(); }
};

class CFuncPlatRot : public CFuncPlat {
public:
    Vector m_end;
    Vector m_start;

    void Spawn() override;
    // Save table "CFuncPlatRot".
    DECLARE_SAVE_RESTORE();
    void GoUp() override;
    void GoDown() override;
    void HitTop() override;
    void HitBottom() override;

    void SetupRotation();
    void RotMove(const Vector& destAngle, float time);
};

// The volume above a platform that sends it up; made by the platform (and
// made again after a restore), never saved.
class CPlatTrigger : public CBaseEntity {
public:
    EHANDLE m_pOwnerPlat;  // reads null once the platform is gone

    int ObjectCaps() override { return (CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION) | FCAP_DONT_SAVE; }
    void Touch(CBaseEntity* other) override;
    void SpawnInsideTrigger(CFuncPlat* plat);
};
