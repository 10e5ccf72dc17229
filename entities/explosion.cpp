// env_explosion and ExplosionCreate.
#include "entities/explosion.h"

#include <cstdio>

#include "common/const.h"
#include "decals.h"
#include "entities/effect_bytes.h"
#include "impact_effects.h"
#include "level_precache.h"
#include "util.h"

// Sets off a blast in two steps. Spawn derives the sprite scale from the magnitude, so the key
// must be set first. Use finds the ground, shifts the origin off it, and from there sends the
// fireball, deals damage and throws sparks. It then schedules Smoke, which draws the puff at the
// same origin and normally removes the entity. ExplosionCreate runs the same sequence from code.
LINK_ENTITY_TO_CLASS(env_explosion, CEnvExplosion)

SAVE_TABLE(CEnvExplosion) = {
    SAVE_FIELD(CEnvExplosion, m_iMagnitude, FIELD_INTEGER),
    SAVE_FIELD(CEnvExplosion, m_spriteScale, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CEnvExplosion, CBaseMonster);

namespace {

// Sprite scale is (magnitude - 50) * 0.6, but at least 10: magnitude 100 gives 30, while 60 gives
// 6 and is raised to 10.
constexpr float kScaleOffset = 50.0f;
constexpr float kScaleFactor = 0.6f;
constexpr float kSmallestScale = 10.0f;
constexpr float kPullOutOffset = 24.0f;
constexpr float kPullOutFactor = 0.6f;
constexpr float kTraceAbove = 8.0f;
constexpr float kTraceBelow = 32.0f;
constexpr float kSmokeDelay = 0.3f;
constexpr int kExplosionFrameRate = 15;
constexpr int kSmokeFrameRate = 12;
constexpr int kMostSparkShowers = 3;

void WriteOrigin(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

}  // namespace

void CEnvExplosion::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "iMagnitude")) {
        m_iMagnitude = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CEnvExplosion::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->effects = EF_NODRAW;
    vars->movetype = MOVETYPE_NONE;
    // The magnitude is an int, so the product stays well inside the int range.
    float scale = (static_cast<float>(m_iMagnitude) - kScaleOffset) * kScaleFactor;
    if (scale < kSmallestScale) scale = kSmallestScale;
    m_spriteScale = static_cast<int>(scale);
}

void CEnvExplosion::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    vars->model = 0;
    vars->solid = SOLID_NOT;

    const Vector above = vars->origin + Vector(0, 0, kTraceAbove);
    TraceResult tr;
    // Runs from 8 units above the origin to 32 below it, so an entity placed right on the floor
    // still finds that floor.
    UTIL_TraceLine(above, above - Vector(0, 0, kTraceAbove + kTraceBelow), ignore_monsters, edict(), &tr);
    if (tr.fraction != 1.0f) {
        // Moves the entity itself, so the message, damage, sparks and later smoke share this
        // point. With nothing hit, it stays where it was.
        vars->origin = tr.end_pos + tr.plane_normal * ((static_cast<float>(m_iMagnitude) - kPullOutOffset) * kPullOutFactor);
    }

    if (!(vars->spawnflags & SF_ENVEXPLOSION_NODECAL))
        UTIL_DecalTrace(&tr, RANDOM_FLOAT(0, 1) < 0.5f ? DECAL_SCORCH1 : DECAL_SCORCH2);

    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, vars->origin.Data());
    WRITE_BYTE(TE_EXPLOSION);
    WriteOrigin(vars->origin);
    WRITE_SHORT(g_sModelIndexFireball);
    // The message holds a byte, so large scales are clamped: magnitude 500 gives 270 and is sent
    // as 255.
    WRITE_BYTE((vars->spawnflags & SF_ENVEXPLOSION_NOFIREBALL) ? 0 : EffectByte(m_spriteScale));
    WRITE_BYTE(kExplosionFrameRate);
    WRITE_BYTE(TE_EXPLFLAG_NONE);
    MESSAGE_END();

    if (!(vars->spawnflags & SF_ENVEXPLOSION_NODAMAGE))
        RadiusDamage(vars, vars, static_cast<float>(m_iMagnitude), 0, DMG_BLAST);

    // Scheduled even when smoke is switched off, because Smoke is also what removes the entity.
    SetThink(&CEnvExplosion::Smoke);
    vars->nextthink = gpGlobals->time + kSmokeDelay;

    if (!(vars->spawnflags & SF_ENVEXPLOSION_NOSPARKS)) {
        const int showers = RANDOM_INT(0, kMostSparkShowers);
        for (int i = 0; i < showers; ++i) {
            // The surface normal is passed as the angles, which the shower reads as its direction.
            // One failed creation ends the loop.
            if (!CBaseEntity::Create("spark_shower", vars->origin, tr.plane_normal)) break;
        }
    }
}

void CEnvExplosion::Smoke() {
    entvars_s* vars = m_pevSelf;
    if (!(vars->spawnflags & SF_ENVEXPLOSION_NOSMOKE)) {
        MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, vars->origin.Data());
        WRITE_BYTE(TE_SMOKE);
        WriteOrigin(vars->origin);
        WRITE_SHORT(g_sModelIndexSmoke);
        WRITE_BYTE(EffectByte(m_spriteScale));
        WRITE_BYTE(kSmokeFrameRate);
        MESSAGE_END();
    }
    // A repeatable explosion stays with no think pending until it is used again.
    if (!(vars->spawnflags & SF_ENVEXPLOSION_REPEATABLE)) UTIL_Remove(this);
}

void ExplosionCreate(const Vector& centre, const Vector& angles, edict_s* owner, int magnitude, int doDamage) {
    auto* explosion = dynamic_cast<CEnvExplosion*>(CBaseEntity::Create("env_explosion", centre, angles, owner));
    if (!explosion) return;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", magnitude);
    // The magnitude goes in through the map key path, and Spawn must follow it to work out the
    // sprite scale. Sixteen characters hold any 32-bit int with its sign.
    KeyValueData_s kv{"env_explosion", "iMagnitude", text, 0};
    explosion->KeyValue(&kv);
    if (!doDamage) explosion->m_pevSelf->spawnflags |= SF_ENVEXPLOSION_NODAMAGE;
    explosion->Spawn();
    // No repeatable flag is set here, so Smoke removes the entity and the caller has nothing to
    // free.
    explosion->Use(nullptr, nullptr, USE_TOGGLE, 0);
}
