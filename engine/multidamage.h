// The multi-damage accumulator through which every hit-scan attack delivers
// its damage, and the impact helpers of the weapons that the bullet code
// calls: blood drips, the damage decal of an entity, gunshot decals.
//
// An attack clears the record, lets each hit add to it through the victim's
// TraceAttack, and applies it with the shooter. Hits on one victim sum into
// one TakeDamage; a hit on another victim first delivers what was summed.
#pragma once

#include "cbase.h"

struct MULTIDAMAGE {
    EHANDLE pEntity;  // the victim now accumulating; reads null once it is gone
    float amount;     // damage summed so far
    int type;         // damage bits OR-ed together
};
extern MULTIDAMAGE gMultiDamage;

void ClearMultiDamage();
// Adds damage for a victim (null: nothing); a different victim first gets
// what was summed, with the inflictor as both inflictor and attacker.
void AddMultiDamage(entvars_s* inflictor, CBaseEntity* victim, float damage, int damageBits);
// Delivers the summed damage to the victim. The record is left as it is.
void ApplyMultiDamage(entvars_s* inflictor, entvars_s* attacker);

// Blood drips at a position, along the attack direction, as much as the damage.
void SpawnBlood(const Vector& position, int colour, float damage);
// The entity's own decal for the damage bits; a random gunshot decal for none.
int DamageDecal(CBaseEntity* entity, int damageBits);
// A bullet (or crowbar) mark where the trace hit a brush or a pushable.
void DecalGunshot(TraceResult* tr, int bulletType);
// A tumbling shell model for everyone who can see the origin, shown 2.5 s.
void EjectBrass(const Vector& origin, const Vector& velocity, float yaw, int modelIndex, int soundType);
