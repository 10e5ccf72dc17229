// Buttons pressed, touched or shot; rotating buttons; wheels turned while
// the use key is held; spark emitters; texture switches; the master that
// lets through when all its inputs are on; and the switch of a global state.
#pragma once

#include "cbase.h"
#include "entities/doors.h"
#include "toggle.h"

// env_global: add the state at spawn when it does not exist yet.
constexpr int SF_GLOBAL_SET = 1;
// func_button.
constexpr int SF_BUTTON_DONTMOVE = 1;
constexpr int SF_BUTTON_TOGGLE = 32;
constexpr int SF_BUTTON_SPARK_IF_OFF = 64;
constexpr int SF_BUTTON_TOUCH_ONLY = 256;
// func_rot_button.
constexpr int SF_ROTBUTTON_NOTSOLID = 1;
constexpr int SF_ROTBUTTON_BACKWARDS = 2;
// momentary_rot_button.
constexpr int SF_MOMENTARY_DOOR = 1;
constexpr int SF_MOMENTARY_AUTO_RETURN = 16;
// env_spark.
constexpr int SF_SPARK_TOGGLE = 32;
constexpr int SF_SPARK_START_ON = 64;
// button_target.
constexpr int SF_BTARGET_USE = 1;
constexpr int SF_BTARGET_ON = 2;
// multisource: still gathering its inputs.
constexpr int SF_MULTI_INIT = 1;

constexpr int MS_MAX_TARGETS = 32;

// Sparks and a random spark sound at location + size / 2.
void DoSpark(entvars_s* vars, const Vector& location);
// The six spark sounds.
constexpr int SPARK_SOUND_COUNT = 6;
void PrecacheSparkSounds();

class CEnvGlobal : public CPointEntity {
public:
    string_t m_globalstate;
    int m_triggermode;
    int m_initialstate;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CEnvGlobal".
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CMultiSource : public CPointEntity {
public:
    EHANDLE m_rgEntities[MS_MAX_TARGETS];
    int m_rgTriggered[MS_MAX_TARGETS];
    int m_iTotal;
    string_t m_globalstate;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CMultiSource".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CPointEntity::ObjectCaps() | FCAP_MASTER; }
    bool IsTriggered(CBaseEntity* activator) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    SORREL_SAVED_FN void Register();

private:
    // The inputs counted: the total as saved, held to the table.
    int Inputs() const;
};

class CBaseButton : public CBaseToggle {
public:
    int m_fStayPushed;  // wait -1: stays in
    int m_fRotating;
    string_t m_strChangeTarget;  // "changetarget": kept and saved
    locksounds m_lockSounds;     // rebuilt by Precache, not saved
    unsigned char m_bLockedSound;
    unsigned char m_bLockedSentence;
    unsigned char m_bUnlockedSound;
    unsigned char m_bUnlockedSentence;
    int m_sounds;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBaseButton".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;

    enum BUTTON_CODE { BUTTON_NOTHING, BUTTON_ACTIVATE, BUTTON_RETURN };
    BUTTON_CODE ButtonResponseToTouch();
    void ButtonActivate();
    SORREL_SAVED_FN void ButtonReturn();
    SORREL_SAVED_FN void ButtonBackHome();
    SORREL_SAVED_FN void TriggerAndWait();
    SORREL_SAVED_FN void ButtonTouch(CBaseEntity* other);
    SORREL_SAVED_FN void ButtonUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void ButtonSpark();

protected:
    bool IsToggle() const { return (m_pevSelf->spawnflags & SF_BUTTON_TOGGLE) != 0; }
    bool IsTouchOnly() const { return (m_pevSelf->spawnflags & SF_BUTTON_TOUCH_ONLY) != 0; }
    void PlayPressSound();
    // Touch only: ButtonTouch and no use; else use and no touch.
    void SetPressFunctions();
};

class CRotButton : public CBaseButton {
public:
    void Spawn() override;
};

class CMomentaryRotButton : public CBaseToggle {
public:
    int m_lastUsed;
    int m_direction;
    float m_returnSpeed;
    Vector m_start;
    Vector m_end;
    int m_sounds;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CMomentaryRotButton".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    void PlaySound();
    void UpdateTarget(float value);
    void UpdateSelf(float value);
    void UpdateSelfReturn(float value);
    void UpdateAllButtons(float value, int start);
    SORREL_SAVED_FN void Off();
    SORREL_SAVED_FN void Return();

private:
    // How far it is turned from its start, 0..1 of its distance.
    float Fraction() const;
};

class CEnvSpark : public CBaseEntity {
public:
    float m_flDelay;  // "MaxDelay"

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CEnvSpark".
    DECLARE_SAVE_RESTORE();
    SORREL_SAVED_FN void SparkThink();
    SORREL_SAVED_FN void SparkStart(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void SparkStop(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
};

class CButtonTarget : public CBaseEntity {
public:
    void Spawn() override;
    int ObjectCaps() override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};
