// light, light_spot and light_environment.
#include "entities/lights.h"

#include <cmath>
#include <cstdio>

#include "util.h"

LINK_ENTITY_TO_CLASS(light, CLight);
LINK_ENTITY_TO_CLASS(light_spot, CLight);
LINK_ENTITY_TO_CLASS(light_environment, CEnvLight);

SAVE_TABLE(CLight) = {
    SAVE_FIELD(CLight, m_iStyle, FIELD_INTEGER),
    SAVE_FIELD(CLight, m_iszPattern, FIELD_STRING),
};
IMPLEMENT_SAVE_RESTORE(CLight, CPointEntity);

void CLight::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "style")) {
        m_iStyle = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "pitch")) {
        m_pevSelf->angles.x = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "pattern")) {
        m_iszPattern = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

const char* CLight::Pattern() const { return FStringNull(m_iszPattern) ? "m" : STRING(m_iszPattern); }

void CLight::Spawn() {
    // An unnamed light has nothing to do at run time.
    if (FStringNull(m_pevSelf->targetname)) {
        REMOVE_ENTITY(edict());
        return;
    }
    // Styles outside the switchable range are the world's or beyond the engine's table.
    if (!OwnsStyle()) return;
    SET_LIGHT_STYLE(m_iStyle, (m_pevSelf->spawnflags & SF_LIGHT_START_OFF) ? "a" : Pattern());
}

void CLight::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    if (!OwnsStyle()) return;
    const bool on = !(m_pevSelf->spawnflags & SF_LIGHT_START_OFF);
    if (!ShouldToggle(useType, on ? 1 : 0)) return;
    if (on) {
        SET_LIGHT_STYLE(m_iStyle, "a");
        m_pevSelf->spawnflags |= SF_LIGHT_START_OFF;
    } else {
        SET_LIGHT_STYLE(m_iStyle, Pattern());
        m_pevSelf->spawnflags &= ~SF_LIGHT_START_OFF;
    }
}

// ---- light_environment ----------------------------------------------------------------

namespace {

// One colour component as the engine's sky colour: pow(c / 114, 0.6) x 264.
// A negative component has no real power; it counts as dark. A result
// past the largest int is held there.
int SkyComponent(double c) {
    if (c <= 0) return 0;
    const double sky = std::pow(c / 114.0, 0.6) * 264.0;
    return sky >= 2147483647.0 ? 2147483647 : static_cast<int>(sky);
}

}  // namespace

void CEnvLight::KeyValue(KeyValueData_s* kv) {
    if (!FStrEq(kv->key_name, "_light")) {
        CLight::KeyValue(kv);
        return;
    }
    // Numbers the value leaves out read 0.
    int r = 0, g = 0, b = 0, v = 0;
    const int n = std::sscanf(kv->value, "%d %d %d %d\n", &r, &g, &b, &v);
    double rr = r, gg = g, bb = b;
    if (n == 1) {
        gg = bb = rr;
    } else if (n == 4) {
        // Scaled in real arithmetic: an int product could overflow.
        const double scale = v / 255.0;
        rr = std::trunc(r * scale);
        gg = std::trunc(g * scale);
        bb = std::trunc(b * scale);
    }
    const struct {
        const char* name;
        double component;
    } colour[] = {{"sv_skycolor_r", rr}, {"sv_skycolor_g", gg}, {"sv_skycolor_b", bb}};
    for (const auto& c : colour) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", SkyComponent(c.component));
        SET_CVAR_STRING(c.name, text);
    }
    kv->handled = 1;
}

void CEnvLight::Spawn() {
    // The aim convention negates the pitch: map pitch -90 looks straight down.
    UTIL_MakeAimVectors(m_pevSelf->angles);
    const Vector forward = gpGlobals->forward;
    const struct {
        const char* name;
        float value;
    } sky[] = {{"sv_skyvec_x", forward.x}, {"sv_skyvec_y", forward.y}, {"sv_skyvec_z", forward.z}};
    for (const auto& s : sky) {
        char text[32];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(s.value));
        SET_CVAR_STRING(s.name, text);
    }
    CLight::Spawn();
}
