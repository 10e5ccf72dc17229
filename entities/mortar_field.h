// func_mortar_field: an invisible volume that calls down a salvo of
// mortar shells on points inside its area when used.
#pragma once

#include "cbase.h"
#include "toggle.h"
#include "weapons/grenade.h"

// Aim modes ("m_fControl").
constexpr int MORTAR_AIM_RANDOM = 0;
constexpr int MORTAR_AIM_ACTIVATOR = 1;
constexpr int MORTAR_AIM_CONTROLLERS = 2;

class CFuncMortarField : public CBaseToggle {
public:
    string_t m_iszXController;
    string_t m_iszYController;
    float m_flSpread;
    float m_flDelay;
    int m_iCount;
    int m_fControl;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CFuncMortarField".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return 0; }

    SORREL_SAVED_FN void FieldUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
};

class CMortar : public CGrenade {
public:
    int m_iMortarBeamSprite;

    void Spawn() override;
    void Precache() override;
    SORREL_SAVED_FN void MortarExplode();
};
