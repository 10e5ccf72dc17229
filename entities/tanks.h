// Mounted guns: brush entities that turn toward a target and fire, either
// on their own at the client that can see them or under a player who stands
// in their control volume and looks where he wants them to aim. Machine guns
// (func_tank), lasers (func_tanklaser), rockets (func_tankrocket) and mortars
// (func_tankmortar) share CFuncTank; func_tankcontrols is the volume.
#pragma once

#include "cbase.h"
#include "entities/paths.h"

class CBasePlayer;
class CLaser;

// Spawn flags of the mounted guns.
constexpr int SF_TANK_ACTIVE = 0x0001;
constexpr int SF_TANK_LINEOFSIGHT = 0x0010;
constexpr int SF_TANK_CANCONTROL = 0x0020;
constexpr int SF_TANK_SOUNDON = 0x8000;  // the rotation sound is playing

// Firing cones by "firespread".
constexpr int TANK_SPREAD_COUNT = 5;
extern const Vector gTankSpread[TANK_SPREAD_COUNT];

class CFuncTank : public CBaseEntity {
public:
    EntityLink<CBasePlayer> m_pController;  // the controlling player; reads null once he is gone
    float m_flNextAttack;
    Vector m_vecControllerUsePos;
    float m_yawCenter;
    float m_yawRate;
    float m_yawRange;
    float m_yawTolerance;
    float m_pitchCenter;
    float m_pitchRate;
    float m_pitchRange;
    float m_pitchTolerance;
    float m_fireLast;  // 0: not firing
    float m_fireRate;  // shots per second
    float m_lastSightTime;
    float m_persist;
    float m_minRange;
    float m_maxRange;  // 0: unlimited
    Vector m_barrelPos;
    float m_spriteScale;
    string_t m_iszSpriteSmoke;
    string_t m_iszSpriteFlash;
    int m_bulletType;
    int m_iBulletDamage;
    Vector m_sightOrigin;
    int m_spread;
    string_t m_iszMaster;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncTank"; the controller link is taken again after the restore.
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    int ObjectCaps() override { return 0; }
    bool OnControls(entvars_s* other) override;
    void Think() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    // Fires from the barrel end along forward; the kinds fire their rounds
    // and call this last, which shows the sprites, fires the targets and
    // restarts the timing.
    virtual void Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker);
    virtual Vector UpdateTargetPosition(CBaseEntity* target) { return target->BodyTarget(m_pevSelf->origin); }

    bool IsActive() const { return (m_pevSelf->spawnflags & SF_TANK_ACTIVE) != 0; }
    bool CanFire() const { return (gpGlobals->time - m_lastSightTime) < m_persist; }
    bool InRange(float range) const;
    Vector BarrelPosition() const;
    // The firing cone of m_spread, the narrowest when out of range.
    Vector Spread() const;
    // Rounds owed since the last shot; 0 when not firing.
    int ShotsDue() const;
    CBasePlayer* Controller() const;
    bool StartControl(CBasePlayer* player);
    void StopControl();
    void ControllerPostFrame();
    void TrackTarget();
    void AdjustAnglesForBarrel(Vector& angles, float distance) const;
    // A line trace along forward within the cone, from the last aim vectors.
    void TankTrace(const Vector& start, const Vector& forward, const Vector& spread, TraceResult& tr);
    void StartRotSound();
    void StopRotSound();
};

class CFuncTankGun : public CFuncTank {
public:
    void Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) override;
};

class CFuncTankLaser : public CFuncTank {
public:
    EntityLink<CLaser> m_pLaser;
    float m_laserTime;

    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncTankLaser".
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    void Activate() override;
    void Think() override;
    void Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) override;
    // The map's laser named by "laserentity"; found once, null when none or gone.
    CLaser* GetLaser();
};

class CFuncTankRocket : public CFuncTank {
public:
    void Precache() override;
    void Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) override;
};

class CFuncTankMortar : public CFuncTank {
public:
    void KeyValue(KeyValueData_s* kv) override;
    void Fire(const Vector& barrelEnd, const Vector& forward, entvars_s* attacker) override;
};

class CFuncTankControls : public CBaseEntity {
public:
    EntityLink<CFuncTank> m_pTank;

    void Spawn() override;
    // Save table "CFuncTankControls".
    int Save(CSave& save) override;
    int Restore(CRestore& restore) override;
    DECLARE_SAVE_TABLE();
    int ObjectCaps() override { return FCAP_IMPULSE_USE; }
    void Think() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};
