/*
 * Sums hits into the one global record gMultiDamage and sends the visible results of impacts:
 * blood, marks and shells. An attack runs ClearMultiDamage, AddMultiDamage for its hits, then
 * ApplyMultiDamage. Applying does not empty the record, so a second apply without a clear would
 * deliver the same damage again.
 */
#include "multidamage.h"

#include <climits>
#include <cmath>

#include "combat.h"
#include "decals.h"

MULTIDAMAGE gMultiDamage;

void ClearMultiDamage() {
    gMultiDamage.pEntity = nullptr;
    gMultiDamage.amount = 0;
    gMultiDamage.type = 0;
}

void ApplyMultiDamage(entvars_s* inflictor, entvars_s* attacker) {
    CBaseEntity* victim = gMultiDamage.pEntity;
    if (!victim) return;
    victim->TakeDamage(inflictor, attacker, gMultiDamage.amount, gMultiDamage.type);
}

void AddMultiDamage(entvars_s* inflictor, CBaseEntity* victim, float damage, int damageBits) {
    if (!victim) return;
    gMultiDamage.type |= damageBits;
    // Hits of 10 and 10 on one victim, then 8 on another, deliver 20 to the first and leave 8
    // waiting.
    if (victim != static_cast<CBaseEntity*>(gMultiDamage.pEntity)) {
        ApplyMultiDamage(inflictor, inflictor);
        gMultiDamage.pEntity = victim;
        gMultiDamage.amount = 0;
    }
    gMultiDamage.amount += damage;
}

void SpawnBlood(const Vector& position, int colour, float damage) {
    // A damage beyond the int range (or not a number) drips nothing sensible:
    // clamp before converting.
    int amount = 0;
    // 37.9 becomes 37 and 3e9 becomes INT_MAX, while an infinite damage gives 0.
    if (std::isfinite(damage)) amount = damage >= INT_MAX ? INT_MAX : damage <= INT_MIN ? INT_MIN : static_cast<int>(damage);
    UTIL_BloodDrips(position, g_vecAttackDir, colour, amount);
}

int DamageDecal(CBaseEntity* entity, int damageBits) {
    if (entity) return entity->DamageDecal(damageBits);
    // Relies on the five gunshot decals having consecutive numbers from DECAL_GUNSHOT1.
    return DECAL_GUNSHOT1 + RANDOM_INT(0, 4);
}

void EjectBrass(const Vector& origin, const Vector& velocity, float yaw, int modelIndex, int soundType) {
    constexpr int kShellLife = 25;  // tenths of a second
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, origin);
    WRITE_BYTE(TE_MODEL);
    WRITE_COORD(origin.x);
    WRITE_COORD(origin.y);
    WRITE_COORD(origin.z);
    WRITE_COORD(velocity.x);
    WRITE_COORD(velocity.y);
    WRITE_COORD(velocity.z);
    WRITE_ANGLE(yaw);
    WRITE_SHORT(modelIndex);
    WRITE_BYTE(soundType);
    WRITE_BYTE(kShellLife);
    MESSAGE_END();
}

void DecalGunshot(TraceResult* tr, int bulletType) {
    if (!tr || !UTIL_IsValidEntity(tr->hit)) return;
    const entvars_s* hitVars = VARS(tr->hit);
    if (hitVars->solid != SOLID_BSP && hitVars->movetype != MOVETYPE_PUSHSTEP) return;

    // The world goes in as null, so DamageDecal picks a gunshot mark for it whatever the damage
    // bits.
    CBaseEntity* entity = FNullEnt(tr->hit) ? nullptr : CBaseEntity::Instance(tr->hit);
    if (bulletType == BULLET_PLAYER_CROWBAR)
        UTIL_DecalTrace(tr, DamageDecal(entity, DMG_CLUB));
    else
        UTIL_GunshotDecalTrace(tr, DamageDecal(entity, DMG_BULLET));
}
