// Point entities that do one thing each time they are used: gib and model
// shooters, blood, screen shakes and fades, titled messages, the particle
// funnel, the soda-can dispenser and the lightning test effect.
#pragma once

#include "cbase.h"
#include "util.h"

class CGib;
class CBeam;

// gibshooter / env_shooter: start again after the run instead of going.
constexpr int SF_GIBSHOOTER_REPEATABLE = 1;
// env_blood.
constexpr int SF_BLOOD_RANDOM = 1;
constexpr int SF_BLOOD_STREAM = 2;
constexpr int SF_BLOOD_PLAYER = 4;
constexpr int SF_BLOOD_DECAL = 8;
// env_shake: every player, whatever the distance.
constexpr int SF_SHAKE_EVERYONE = 1;
// env_fade.
constexpr int SF_FADE_IN = 1;
constexpr int SF_FADE_MODULATE = 2;
constexpr int SF_FADE_ONLYONE = 4;
// env_message.
constexpr int SF_MESSAGE_ONCE = 1;
constexpr int SF_MESSAGE_ALL = 2;
// env_funnel: the particles flow outward.
constexpr int SF_FUNNEL_REVERSE = 1;

// The large particle funnel's temporary effect.
constexpr int TE_LARGEFUNNEL = 100;
// The blood colour a "color" of 1 selects, and the default.
constexpr int BLOOD_COLOR_YELLOW = 195;
// A beverage dispenser's skin that draws a random design per can.
constexpr int BEVERAGE_RANDOM_SKIN = 6;
// Beams of one test-effect run at most.
constexpr int TEST_EFFECT_BEAMS = 24;

class CGibShooter : public CBaseDelay {
public:
    int m_iGibs;
    int m_iGibCapacity;
    int m_iGibMaterial;
    int m_iGibModelIndex;
    float m_flGibVelocity;
    float m_flVariance;
    float m_flGibLife;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CGibShooter".
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    // A new piece, or null when none is thrown.
    virtual CGib* CreateGib();

    SORREL_SAVED_FN void ShootThink();
};

class CEnvShooter : public CGibShooter {
public:
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    CGib* CreateGib() override;
};

class CTestEffect : public CBaseDelay {
public:
    int m_iBeam;
    EHANDLE m_hBeam[TEST_EFFECT_BEAMS];
    float m_flBeamTime[TEST_EFFECT_BEAMS];
    float m_flStartTime;

    void Spawn() override;
    void Precache() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    SORREL_SAVED_FN void TestThink();
};

class CBlood : public CPointEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

private:
    Vector Direction();
    Vector BloodPosition(CBaseEntity* activator);
    int Colour() const { return m_pevSelf->impulse; }
    int Amount() const;
};

class CShake : public CPointEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CFade : public CPointEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CMessage : public CPointEntity {
public:
    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CEnvFunnel : public CBaseDelay {
public:
    int m_iFunnelSprite;

    void Spawn() override;
    void Precache() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CEnvBeverage : public CBaseDelay {
public:
    void Spawn() override;
    void Precache() override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

class CItemSoda : public CBaseEntity {
public:
    void Spawn() override;
    void Precache() override;
    SORREL_SAVED_FN void CanThink();
    SORREL_SAVED_FN void CanTouch(CBaseEntity* other);
};
