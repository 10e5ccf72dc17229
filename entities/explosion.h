// Explosions: env_explosion, the point entity that blows up where it stands
// when used (scorch, fireball and smoke sprites, blast damage, sparks), the
// one-off explosions code makes through ExplosionCreate, and spark_shower,
// the invisible bouncing spark emitter explosions throw.
#pragma once

#include "cbase.h"
#include "monsters.h"

// env_explosion spawnflags.
constexpr int SF_ENVEXPLOSION_NODAMAGE = 1;
constexpr int SF_ENVEXPLOSION_REPEATABLE = 2;  // not removed after use
constexpr int SF_ENVEXPLOSION_NOFIREBALL = 4;  // the explosion message carries scale 0
constexpr int SF_ENVEXPLOSION_NOSMOKE = 8;
constexpr int SF_ENVEXPLOSION_NODECAL = 16;
constexpr int SF_ENVEXPLOSION_NOSPARKS = 32;

class CEnvExplosion : public CBaseMonster {
public:
    int m_iMagnitude;   // key "iMagnitude": blast damage and sprite size
    int m_spriteScale;  // sprite scale, derived from the magnitude in Spawn

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CEnvExplosion", after the toggle entity's chunks.
    DECLARE_SAVE_RESTORE();
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    // The smoke puff 0.3 s after the blast; then gone unless repeatable.
    SORREL_SAVED_FN void Smoke();
};

// An explosion at centre, at once: an env_explosion of that magnitude made,
// spawned and used; doDamage 0 draws and sparks but hurts nobody.
void ExplosionCreate(const Vector& centre, const Vector& angles, edict_s* owner, int magnitude, int doDamage);

// The spark emitter: falls and bounces for its speed (seconds), throwing
// sparks every 0.1 s. The creator's angles hold its direction.
class CShower : public CBaseEntity {
public:
    void Spawn() override;
    int ObjectCaps() override { return FCAP_DONT_SAVE; }
    void Think() override;
    void Touch(CBaseEntity* other) override;
};
