// env_bubbles: a brush volume that asks its clients to emit rising water
// bubbles in bursts. Its current (key "current", kept in speed) reaches the
// clients packed into the render colour.
#include <cmath>
#include <cstdint>

#include "common/const.h"
#include "entities/effect_bytes.h"
#include "entities/sprites.h"
#include "util.h"

// While switched on, FizzThink sends the clients one burst message and schedules the next, with
// the frequency setting the gap. Spawn encodes the current into the render colour and starts the
// cycle unless the map wants it off; Use starts or stops it by setting or clearing the think.
// m_state records which of the two holds and is saved.
LINK_ENTITY_TO_CLASS(env_bubbles, CBubbling)

SAVE_TABLE(CBubbling) = {
    SAVE_FIELD(CBubbling, m_density, FIELD_INTEGER),
    SAVE_FIELD(CBubbling, m_frequency, FIELD_INTEGER),
    SAVE_FIELD(CBubbling, m_state, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CBubbling, CBaseEntity);

namespace {

constexpr float kFirstBurst = 2.0f;
constexpr float kRestartDelay = 0.1f;
constexpr int kFastestFrequency = 20;
constexpr float kFastestInterval = 0.5f;
constexpr float kSlowestInterval = 2.5f;
constexpr float kIntervalPerFrequency = 0.1f;

// |speed| as a whole number, held inside the int range; NaN reads 0.
std::int64_t Magnitude(float speed) {
    if (!std::isfinite(speed)) return 0;
    const double s = std::fabs(static_cast<double>(speed));
    // The limit is tested before the cast, because converting a double too large for the integer
    // type is undefined.
    return s >= 2147483647.0 ? 2147483647 : static_cast<std::int64_t>(s);
}

}  // namespace

void CBubbling::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "density")) {
        m_density = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "frequency")) {
        m_frequency = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "current")) {
        m_pevSelf->speed = static_cast<float>(UTIL_StringToInt(kv->value));
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

// The index is not in the save table, so Precache has to run before FizzThink can send it.
void CBubbling::Precache() { m_iBubbleSprite = PRECACHE_MODEL("sprites/bubble.spr"); }

void CBubbling::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (FStringNull(vars->model) || !STRING(vars->model)[0]) {
        // Without its volume there is nothing to fill: inert.
        vars->effects = EF_NODRAW;
        // No think is set on this path, and Use repeats the model test, so a later trigger cannot
        // start it either.
        vars->nextthink = 0;
        ALERT(at_aiconsole, "env_bubbles at (%.0f %.0f %.0f) has no model\n", vars->origin.x, vars->origin.y,
              vars->origin.z);
        return;
    }
    Precache();
    SET_MODEL(edict(), STRING(vars->model));
    vars->solid = SOLID_NOT;
    // With zero opacity in this mode the brush itself is invisible, which leaves its colour free
    // to carry the current.
    vars->renderamt = 0;
    vars->rendermode = kRenderTransTexture;
    const std::int64_t s = Magnitude(vars->speed);
    // Red holds the high part, green the low 8 bits and blue the sign. A speed of -300 is 1 * 256
    // + 44 and becomes (1, 44, 1).
    vars->rendercolor = Vector(static_cast<float>(s >> 8), static_cast<float>(s & 255), vars->speed < 0 ? 1.0f : 0.0f);
    if (vars->spawnflags & SF_BUBBLES_STARTOFF) {
        m_state = 0;
    } else {
        SetThink(&CBubbling::FizzThink);
        vars->nextthink = gpGlobals->time + kFirstBurst;
        m_state = 1;
    }
}

void CBubbling::Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    if (FStringNull(m_pevSelf->model) || !STRING(m_pevSelf->model)[0]) return;
    if (!ShouldToggle(useType, m_state)) return;
    // The negation yields just 0 or 1, so the comparison below is enough.
    m_state = !m_state;
    if (m_state == 1) {
        SetThink(&CBubbling::FizzThink);
        m_pevSelf->nextthink = gpGlobals->time + kRestartDelay;
    } else {
        SetThink(nullptr);
        m_pevSelf->nextthink = 0;
    }
}

void CBubbling::FizzThink() {
    entvars_s* vars = m_pevSelf;
    const Vector centre = VecBModelOrigin(vars);
    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, centre.Data());
    WRITE_BYTE(TE_FIZZ);
    WRITE_SHORT(entindex());
    WRITE_SHORT(m_iBubbleSprite);
    WRITE_BYTE(EffectByte(m_density));
    MESSAGE_END();
    // The gap shrinks by 0.1 second per step: frequency 10 gives 1.5 seconds and 20 gives 0.5.
    // Higher values are held there, since the formula would reach zero at 25.
    if (m_frequency >= kFastestFrequency)
        vars->nextthink = gpGlobals->time + kFastestInterval;
    else
        vars->nextthink = gpGlobals->time + kSlowestInterval - kIntervalPerFrequency * static_cast<float>(m_frequency);
}
