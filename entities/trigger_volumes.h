// Brush triggers that act on whatever touches them: hurt and heal, push,
// teleport, gravity, ladders, the monster jump and the CD-track entities.
#pragma once

#include "cbase.h"
#include "entities/triggers.h"

// trigger_hurt spawn flags.
constexpr int SF_TRIGGER_HURT_TARGETONCE = 1;
constexpr int SF_TRIGGER_HURT_START_OFF = 2;
constexpr int SF_TRIGGER_HURT_NO_CLIENTS = 8;
constexpr int SF_TRIGGER_HURT_CLIENTONLYFIRE = 16;
constexpr int SF_TRIGGER_HURT_CLIENTONLYTOUCH = 32;
// trigger_push spawn flags.
constexpr int SF_TRIG_PUSH_ONCE = 1;
constexpr int SF_TRIGGER_PUSH_START_OFF = 2;
// trigger_teleport spawn flags.
constexpr int SF_TELEPORT_ALLOWMONSTERS = 1;
constexpr int SF_TELEPORT_NOCLIENTS = 2;

// The length of a hurt interval: each toucher takes half of "damage" per one.
constexpr float HURT_INTERVAL = 0.5f;
// The radiation think's period.
constexpr float RADIATION_PERIOD = 0.25f;
// CD tracks that may be played; -1 pauses.
constexpr int CD_TRACK_MIN = -1;
constexpr int CD_TRACK_MAX = 30;

// Sends the CD command for a track to the first client.
void PlayCDTrack(int track);

class CTriggerHurt : public CBaseTrigger {
public:
    void Spawn() override;
    SORREL_SAVED_FN void RadiationThink();
};

class CTriggerPush : public CBaseTrigger {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override { CBaseTrigger::KeyValue(kv); }
    void Touch(CBaseEntity* other) override;
};

class CTriggerTeleport : public CBaseTrigger {
public:
    void Spawn() override;
};

class CTriggerGravity : public CBaseTrigger {
public:
    void Spawn() override;
    SORREL_SAVED_FN void GravityTouch(CBaseEntity* other);
};

class CLadder : public CBaseTrigger {
public:
    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override { CBaseTrigger::KeyValue(kv); }
};

class CTriggerMonsterJump : public CBaseTrigger {
public:
    void Spawn() override;
    void Think() override;
    void Touch(CBaseEntity* other) override;
};

class CTriggerCDAudio : public CBaseTrigger {
public:
    void Spawn() override;
    void Touch(CBaseEntity* other) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void PlayTrack();
};

class CTargetCDAudio : public CPointEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Think() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Play();
};
