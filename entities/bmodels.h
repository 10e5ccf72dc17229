// The plain brush entities: walls that swap their texture or switch off,
// conveyor belts, brushes without collision, brushes that block only
// monsters, rotating brushes (fans, wheels) and swinging pendulums.
#pragma once

#include "cbase.h"
#include "toggle.h"

// func_wall_toggle: starts switched off.
constexpr int SF_WALL_START_OFF = 0x0001;
// func_conveyor: the belt only shows; not solid.
constexpr int SF_CONVEYOR_VISUAL = 0x0001;
constexpr int SF_CONVEYOR_NOTSOLID = 0x0002;
// func_rotating.
constexpr int SF_BRUSH_ROTATE_Y_AXIS = 0;
constexpr int SF_BRUSH_ROTATE_INSTANT = 1;
constexpr int SF_BRUSH_ROTATE_BACKWARDS = 2;
constexpr int SF_BRUSH_ROTATE_Z_AXIS = 4;
constexpr int SF_BRUSH_ROTATE_X_AXIS = 8;
constexpr int SF_BRUSH_ACCDCC = 16;
constexpr int SF_BRUSH_HURT = 32;
constexpr int SF_BRUSH_ROTATE_NOT_SOLID = 64;
constexpr int SF_BRUSH_ROTATE_SMALLRADIUS = 128;
constexpr int SF_BRUSH_ROTATE_MEDIUMRADIUS = 256;
// func_pendulum.
constexpr int SF_PENDULUM_START_ON = 1;
constexpr int SF_PENDULUM_ROPE = 2;
constexpr int SF_PENDULUM_NOT_SOLID = 8;
constexpr int SF_PENDULUM_SWING = 16;  // used while swinging: back to rest

class CFuncWall : public CBaseEntity {
public:
    void Spawn() override;
    // Stays in its level; no player uses it directly.
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CFuncWallToggle : public CFuncWall {
public:
    void Spawn() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void TurnOff();
    void TurnOn();
    bool IsOn() const;
};

class CFuncConveyor : public CFuncWall {
public:
    void Spawn() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    // The client scrolls the belt texture by the render colour.
    void UpdateSpeed(float speed);
};

class CFuncIllusionary : public CBaseToggle {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
};

class CFuncMonsterClip : public CFuncWall {
public:
    void Spawn() override;
    void Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) override {}
};

class CFuncRotating : public CBaseEntity {
public:
    float m_flFanFriction;
    float m_flAttenuation;
    float m_flVolume;
    float m_pitch;
    int m_sounds;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncRotating".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Blocked(CBaseEntity* other) override;

    SORREL_SAVED_FN void SpinUp();
    SORREL_SAVED_FN void SpinDown();
    SORREL_SAVED_FN void Rotate();
    SORREL_SAVED_FN void HurtTouch(CBaseEntity* other);
    SORREL_SAVED_FN void RotatingUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    void RampPitchVol(int fUp);
};

class CPendulum : public CBaseEntity {
public:
    float m_accel;
    float m_distance;
    float m_time;
    float m_damp;
    float m_maxSpeed;
    float m_dampSpeed;
    Vector m_center;
    Vector m_start;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CPendulum".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Touch(CBaseEntity* other) override;
    void Blocked(CBaseEntity* other) override;

    SORREL_SAVED_FN void Swing();
    SORREL_SAVED_FN void PendulumUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void Stop();
    SORREL_SAVED_FN void RopeTouch(CBaseEntity* other);
};
