// Map entities that concern the player: a dead body in the suit, the
// weapon strip, the reload of the last saved game and intermission spots.
#pragma once

#include "cbase.h"
#include "engine/monsters.h"

constexpr int DEAD_HEV_POSES = 4;

class CDeadHEV : public CBaseMonster {
public:
    int m_iDeadPose;
    static const char* const m_szPoses[DEAD_HEV_POSES];

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    int Classify() override { return 4; }
};

class CStripWeapons : public CPointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CRevertSaved : public CPointEntity {
public:
    float m_messageTime;
    float m_loadTime;

    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CRevertSaved".
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    SORREL_SAVED_FN void MessageThink();
    SORREL_SAVED_FN void LoadThink();
};

class CInfoIntermission : public CPointEntity {
public:
    void Spawn() override;
    void Think() override;
};
