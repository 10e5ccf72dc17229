// Brush triggers and the logic entities wired by target names: touch
// triggers that fire once, repeatedly or after a count, relays, the
// auto trigger, the timed multi-manager, the target changer and the
// delayed one-shot carried across a level change.
#pragma once

#include "cbase.h"
#include "toggle.h"

// Touch-trigger spawn flags (trigger_multiple, trigger_once).
constexpr int SF_TRIGGER_ALLOWMONSTERS = 1;
constexpr int SF_TRIGGER_NOCLIENTS = 2;
constexpr int SF_TRIGGER_PUSHABLES = 4;
// trigger_counter: the activator is not told the count.
constexpr int SF_TRIGGER_COUNTER_NOMESSAGE = 1;
// trigger_relay and trigger_auto: remove after firing.
constexpr int SF_RELAY_FIREONCE = 1;
constexpr int SF_AUTO_FIREONCE = 1;
// multi_manager: each activation runs in its own copy; the copy's mark.
constexpr int SF_MULTIMAN_THREAD = 1;
constexpr int SF_MULTIMAN_CLONE = static_cast<int>(0x80000000u);

constexpr int MAX_MULTI_TARGETS = 16;
// A multi-manager target name keeps at most this many characters.
constexpr int MULTI_TARGET_NAME_MAX = 127;

// The use type a "triggerstate" key selects: 0 off, 2 toggle, else on.
USE_TYPE TriggerStateUseType(int state);

class CBaseTrigger : public CBaseToggle {
public:
    void KeyValue(KeyValueData_s* kv) override;
    int ObjectCaps() override { return CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }

    void InitTrigger();
    SORREL_SAVED_FN void ToggleUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void MultiTouch(CBaseEntity* other);
    void ActivateMultiTrigger(CBaseEntity* activator);
    SORREL_SAVED_FN void MultiWaitOver();
    SORREL_SAVED_FN void CounterUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    // The touches of trigger_hurt and trigger_teleport (trigger_volumes.h).
    SORREL_SAVED_FN void HurtTouch(CBaseEntity* other);
    SORREL_SAVED_FN void TeleportTouch(CBaseEntity* other);
};

class CTriggerMultiple : public CBaseTrigger {
public:
    void Spawn() override;
};

class CTriggerOnce : public CTriggerMultiple {
public:
    void Spawn() override;
};

class CTriggerCounter : public CBaseTrigger {
public:
    void Spawn() override;
};

class CTriggerRelay : public CBaseDelay {
public:
    int triggerType;

    void Spawn() override {}
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CTriggerRelay".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseDelay::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CAutoTrigger : public CBaseDelay {
public:
    string_t m_globalstate;
    int triggerType;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CAutoTrigger".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseDelay::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Think() override;
};

class CMultiManager : public CBaseToggle {
public:
    int m_cTargets;
    int m_index;
    float m_startTime;
    string_t m_iTargetName[MAX_MULTI_TARGETS];
    float m_flTargetDelay[MAX_MULTI_TARGETS];

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CMultiManager".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    bool HasTarget(string_t targetName) override;

    SORREL_SAVED_FN void ManagerThink();
    SORREL_SAVED_FN void ManagerUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);

private:
    bool IsClone() const { return (m_pevSelf->spawnflags & SF_MULTIMAN_CLONE) != 0; }
    bool ShouldClone() const { return !IsClone() && (m_pevSelf->spawnflags & SF_MULTIMAN_THREAD); }
    // A running copy of this manager, or null when none could be made.
    CMultiManager* Clone();
};

class CTriggerChangeTarget : public CBaseDelay {
public:
    string_t m_iszNewTarget;

    void Spawn() override {}
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CTriggerChangeTarget".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseDelay::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CFireAndDie : public CBaseDelay {
public:
    void Spawn() override;
    void Precache() override;
    // Crosses level transitions and is forced across (0x80 in this place).
    int ObjectCaps() override { return FCAP_ACROSS_TRANSITION | 0x80; }
    void Think() override;
};

// env_render spawn flags: keep the target's own value.
constexpr int SF_RENDER_MASKFX = 1;
constexpr int SF_RENDER_MASKAMT = 2;
constexpr int SF_RENDER_MASKMODE = 4;
constexpr int SF_RENDER_MASKCOLOR = 8;
// trigger_endsection: used only, never touched.
constexpr int SF_ENDSECTION_USEONLY = 1;

class CRenderFxManager : public CBaseEntity {
public:
    void Spawn() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CFrictionModifier : public CBaseEntity {
public:
    float m_frictionFraction;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFrictionModifier".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    SORREL_SAVED_FN void ChangeFriction(CBaseEntity* other);
};

class CTriggerEndSection : public CBaseTrigger {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    SORREL_SAVED_FN void EndSectionTouch(CBaseEntity* other);
    SORREL_SAVED_FN void EndSectionUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
};

class CTriggerSave : public CBaseTrigger {
public:
    void Spawn() override;
    SORREL_SAVED_FN void SaveTouch(CBaseEntity* other);
};

// trigger_camera spawn flags.
constexpr int SF_CAMERA_PLAYER_POSITION = 1;
constexpr int SF_CAMERA_PLAYER_TARGET = 2;
constexpr int SF_CAMERA_PLAYER_TAKECONTROL = 4;

class CTriggerCamera : public CBaseDelay {
public:
    EHANDLE m_hPlayer;
    EHANDLE m_hTarget;
    edict_s* m_pentPath;
    string_t m_sPath;
    float m_flWait;
    float m_flReturnTime;
    float m_flStopTime;
    float m_moveDistance;
    float m_targetSpeed;
    float m_initialSpeed;
    float m_acceleration;
    float m_deceleration;
    int m_state;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CTriggerCamera".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseDelay::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    SORREL_SAVED_FN void FollowTarget();
    void Move();
};
