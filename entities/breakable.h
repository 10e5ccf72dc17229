// Breakable brushes of a material (glass, wood, metal, ...) that take
// damage, sound their impacts and break into the material's shards, and
// pushable crates that players push by walking into them and pull by
// holding use, which float in water and may break as well.
#pragma once

#include "cbase.h"
#include "sound.h"

// func_breakable spawnflags.
constexpr int SF_BREAK_TRIGGER_ONLY = 1;  // breaks only when used
constexpr int SF_BREAK_TOUCH = 2;         // a player running into it hard enough breaks it
constexpr int SF_BREAK_PRESSURE = 4;      // breaks shortly after a player stands on it
constexpr int SF_BREAK_CROWBAR = 256;     // a player's club hit breaks it at once
// func_pushable spawnflag.
constexpr int SF_PUSH_BREAKABLE = 128;

// How the shards fly.
enum Explosions { expRandom = 0, expDirected = 1 };

class CBreakable : public CBaseDelay {
public:
    int m_Material;          // Materials ("material")
    int m_Explosion;         // Explosions ("explosion")
    int m_shardModelIndex;   // not saved: set by Precache
    float m_angle;           // the map yaw, kept for use-breaking
    string_t m_iszGibModel;  // "gibmodel": overrides the material's shard model
    string_t m_iszSpawnObject;  // classname made when it breaks ("spawnobject")

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBreakable".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) override;
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    int DamageDecal(int damageBits) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;

    SORREL_SAVED_FN void BreakTouch(CBaseEntity* other);
    SORREL_SAVED_FN void Die();
    void DamageSound();
    bool IsBreakable() const { return m_Material != matUnbreakableGlass; }
};

class CPushable : public CBreakable {
public:
    int m_lastSoundIndex;  // not saved
    float m_maxSpeed;
    float m_soundTime;     // last push sound

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CPushable".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return (CBaseEntity::ObjectCaps() & ~FCAP_ACROSS_TRANSITION) | FCAP_CONTINUOUS_USE; }
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) override;
    void Touch(CBaseEntity* other) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Move(CBaseEntity* other, int push);
};
