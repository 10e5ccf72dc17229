// Switchable lights and the sun: a named light with a style of its own
// sets that style's pattern and switches it dark and back when used; the
// sun publishes the sky colour and direction to the engine.
#pragma once

#include "cbase.h"
#include "common/const.h"

// The light starts dark; while set, the light counts as off.
constexpr int SF_LIGHT_START_OFF = 1;
// Styles below this one are the world's fixed styles.
constexpr int LIGHT_FIRST_SWITCHABLE_STYLE = 32;

class CLight : public CPointEntity {
public:
    int m_iStyle;
    string_t m_iszPattern;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CLight".
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    // The style is one this light may switch: 32 up to the engine's last.
    bool OwnsStyle() const { return m_iStyle >= LIGHT_FIRST_SWITCHABLE_STYLE && m_iStyle < MAX_LIGHTSTYLES; }
    const char* Pattern() const;
};

class CEnvLight : public CLight {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
};
