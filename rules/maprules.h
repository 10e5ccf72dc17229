// The map's rule entities: invisible entities a map designer wires into
// the map's trigger logic to award points, end the game, show HUD text,
// test and change teams, count players in a zone, hurt or heal, count
// events and equip players. Each is used by other entities (buttons,
// triggers, relays) and may be gated by a master.
#pragma once

#include "engine/cbase.h"
#include "engine/util.h"

// Spawn flags, by entity.
constexpr int SF_SCORE_NEGATIVE = 0x0001;  // game_score: negative totals allowed
constexpr int SF_SCORE_TEAM = 0x0002;      // game_score: the points go to the team
constexpr int SF_ENVTEXT_ALLPLAYERS = 0x0001;
constexpr int SF_TEAMMASTER_FIREONCE = 0x0001;
constexpr int SF_TEAMMASTER_ANYTEAM = 0x0002;
constexpr int SF_TEAMSET_FIREONCE = 0x0001;
constexpr int SF_TEAMSET_CLEARTEAM = 0x0002;
constexpr int SF_PKILL_FIREONCE = 0x0001;
constexpr int SF_GAMECOUNT_FIREONCE = 0x0001;
constexpr int SF_GAMECOUNT_RESET = 0x0002;
constexpr int SF_GAMECOUNTSET_FIREONCE = 0x0001;
constexpr int SF_PLAYEREQUIP_USEONLY = 0x0001;
constexpr int SF_PTEAM_FIREONCE = 0x0001;
constexpr int SF_PTEAM_KILL = 0x0002;
constexpr int SF_PTEAM_GIB = 0x0004;

constexpr int MAX_EQUIP = 32;

class CRuleEntity : public CBaseEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    DECLARE_SAVE_RESTORE();

    // 1 without a master, else whether the master lets the activator through.
    int CanFireForActivator(CBaseEntity* activator);

    string_t m_iszMaster;
};

class CRulePointEntity : public CRuleEntity {
public:
    void Spawn() override;
};

class CRuleBrushEntity : public CRuleEntity {
public:
    void Spawn() override;
};

class CGameScore : public CRulePointEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGameEnd : public CRulePointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGameText : public CRulePointEntity {
public:
    void KeyValue(KeyValueData_s* kv) override;
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    hudtextparms_s m_textParms;
};

class CGameTeamMaster : public CRulePointEntity {
public:
    void KeyValue(KeyValueData_s* kv) override;
    int ObjectCaps() override { return FCAP_MASTER | FCAP_ACROSS_TRANSITION; }
    bool IsTriggered(CBaseEntity* activator) override { return TeamMatch(activator) != 0; }
    const char* TeamID() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    int TeamMatch(CBaseEntity* entity);

    int m_iTeam;  // -1 none
    USE_TYPE m_useTypeOnFire;
};

class CGameTeamSet : public CRulePointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGamePlayerZone : public CRuleBrushEntity {
public:
    void KeyValue(KeyValueData_s* kv) override;
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    string_t m_iszInTarget;
    string_t m_iszOutTarget;
    string_t m_iszInCount;
    string_t m_iszOutCount;
};

class CGamePlayerHurt : public CRulePointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGameCounter : public CRulePointEntity {
public:
    void Spawn() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGameCounterSet : public CRulePointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CGamePlayerEquip : public CRulePointEntity {
public:
    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Touch(CBaseEntity* other) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    void EquipPlayer(CBaseEntity* entity);

    string_t m_iszItemNames[MAX_EQUIP];
    int m_iItemCounts[MAX_EQUIP];
};

class CGamePlayerTeam : public CRulePointEntity {
public:
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    const char* TargetTeamName(const char* targetName);
};
