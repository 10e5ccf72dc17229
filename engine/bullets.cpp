// Hit-scan bullets and radius damage: shots traced from a source, damage
// routed through each victim's TraceAttack into the multi-damage record,
// and blasts that fall off with distance and stop at walls.
#include <cmath>

#include "combat.h"
#include "decals.h"
#include "monsters.h"
#include "multidamage.h"
#include "skill.h"
#include "sound.h"

int tracerCount = 0;

namespace {

// A player's tracer starts at the gun, below and to the right of the eyes.
const Vector kPlayerTracerDrop(0, 0, -4);
constexpr float kPlayerTracerRight = 2.0f;
constexpr float kPlayerTracerForward = 16.0f;
// A bubble trail gets one bubble per this many units of the shot.
constexpr float kUnitsPerBubble = 64.0f;
// Bullets heavier than this may blow a body apart.
constexpr int kGibbingBulletDamage = 16;
// A blast's radius in units per point of damage (the monster forms).
constexpr float kBlastRadiusPerDamage = 2.5f;
// The rune bit that multiplies .357 hits.
constexpr int kMagnumRune = 4;
constexpr float kMagnumRuneFactor = 2.5f;

// Whether this opportunity draws a tracer: every frequency-th one counted
// across all shooters. The count wraps instead of overflowing.
bool TakeTracerTurn(int frequency) {
    if (frequency == 0) return false;
    const long long before = tracerCount;
    tracerCount = static_cast<int>(static_cast<unsigned int>(tracerCount) + 1u);
    return before % frequency == 0;
}

void SendTracer(const Vector& start, const Vector& end) {
    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, start);
    WRITE_BYTE(TE_TRACER);
    WRITE_COORD(start.x);
    WRITE_COORD(start.y);
    WRITE_COORD(start.z);
    WRITE_COORD(end.x);
    WRITE_COORD(end.y);
    WRITE_COORD(end.z);
    MESSAGE_END();
}

void ImpactSoundAndDecal(TraceResult* tr, const Vector& source, const Vector& end, int bulletType) {
    TEXTURETYPE_PlaySound(tr, source, end, bulletType);
    DecalGunshot(tr, bulletType);
}

// A hit with the shooter's own damage figure.
void DamageHit(CBaseEntity* victim, entvars_s* attacker, int damage, const Vector& direction, TraceResult* tr,
               const Vector& source, const Vector& end, int bulletType) {
    const int bits = DMG_BULLET | (damage > kGibbingBulletDamage ? DMG_ALWAYSGIB : DMG_NEVERGIB);
    victim->TraceAttack(attacker, static_cast<float>(damage), direction, tr, bits);
    ImpactSoundAndDecal(tr, source, end, bulletType);
}

// A blunt hit: club damage and, on glass-like surfaces, a crack.
void BluntHit(CBaseEntity* victim, entvars_s* attacker, const Vector& direction, TraceResult* tr,
              const Vector& source, const Vector& end, int bulletType) {
    victim->TraceAttack(attacker, BLUNT_HIT_DAMAGE, direction, tr, DMG_CLUB);
    TEXTURETYPE_PlaySound(tr, source, end, bulletType);
    if (!FNullEnt(tr->hit) && tr->hit->vars.rendermode != kRenderNormal)
        UTIL_DecalTrace(tr, DECAL_GLASSBREAK1 + RANDOM_INT(0, 2));
}

// A player's bullet of a kind without a damage of its own; a player with
// the magnum rune hits harder with the .357.
float PlayerBulletDamage(int bulletType, CBaseEntity* player) {
    switch (bulletType) {
        case BULLET_PLAYER_MP5: return gSkillData.plr_9mmAR_bullet;
        case BULLET_PLAYER_357: {
            const float amount = gSkillData.plr_357_bullet;
            return player && PlayerRune(player) == kMagnumRune ? amount * kMagnumRuneFactor : amount;
        }
        case BULLET_PLAYER_BUCKSHOT: return gSkillData.plr_buckshot;
        default: return gSkillData.plr_9mm_bullet;
    }
}

// The entity a trace hit: the world's object when the trace names none.
CBaseEntity* HitEntity(const TraceResult& tr) {
    return CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
}

}  // namespace

void CBaseEntity::FireBullets(unsigned int shots, Vector source, Vector direction, Vector spread, float distance,
                              int bulletType, int tracerFrequency, int damage, entvars_s* attacker) {
    if (!attacker) attacker = m_pevSelf;
    // The caller has made the vectors of its aim.
    const Vector right = gpGlobals->right;
    const Vector up = gpGlobals->up;
    const Vector forward = gpGlobals->forward;

    ClearMultiDamage();
    gMultiDamage.type = DMG_BULLET | DMG_NEVERGIB;

    for (unsigned int shot = 1; shot <= shots; shot++) {
        // A circular spread: redraw until the point falls in the unit circle.
        float x, y;
        do {
            x = RANDOM_FLOAT(-0.5f, 0.5f) + RANDOM_FLOAT(-0.5f, 0.5f);
            y = RANDOM_FLOAT(-0.5f, 0.5f) + RANDOM_FLOAT(-0.5f, 0.5f);
        } while (x * x + y * y > 1);

        const Vector shotDir = direction + right * (x * spread.x) + up * (y * spread.y);
        const Vector end = source + shotDir * distance;
        TraceResult tr;
        UTIL_TraceLine(source, end, dont_ignore_monsters, edict(), &tr);

        bool tracerShot = false;
        if (TakeTracerTurn(tracerFrequency)) {
            const Vector tracerStart =
                IsPlayer() ? source + kPlayerTracerDrop + right * kPlayerTracerRight + forward * kPlayerTracerForward
                           : source;
            SendTracer(tracerStart, tr.end_pos);
            tracerShot = tracerFrequency != 1;
        }

        CBaseEntity* victim = tr.fraction != 1.0f ? HitEntity(tr) : nullptr;
        if (victim) {
            if (damage) {
                DamageHit(victim, attacker, damage, shotDir, &tr, source, end, bulletType);
            } else {
                switch (bulletType) {
                    case BULLET_NONE: BluntHit(victim, attacker, shotDir, &tr, source, end, bulletType); break;
                    case BULLET_MONSTER_MP5:
                        victim->TraceAttack(attacker, gSkillData.dmg_9mmAR_bullet, shotDir, &tr, DMG_BULLET);
                        ImpactSoundAndDecal(&tr, source, end, bulletType);
                        break;
                    case BULLET_MONSTER_12MM:
                        victim->TraceAttack(attacker, gSkillData.dmg_12mm_bullet, shotDir, &tr, DMG_BULLET);
                        // A tracer round already shows where it went.
                        if (!tracerShot) ImpactSoundAndDecal(&tr, source, end, bulletType);
                        break;
                    default:
                        victim->TraceAttack(attacker, gSkillData.dmg_9mm_bullet, shotDir, &tr, DMG_BULLET);
                        ImpactSoundAndDecal(&tr, source, end, bulletType);
                        break;
                }
            }
        }
        UTIL_BubbleTrail(source, tr.end_pos, static_cast<int>(distance * tr.fraction / kUnitsPerBubble));
    }
    ApplyMultiDamage(m_pevSelf, attacker);
}

Vector CBaseEntity::FireBulletsPlayer(unsigned int shots, Vector source, Vector direction, Vector spread,
                                      float distance, int bulletType, int tracerFrequency, int damage,
                                      entvars_s* attacker, int sharedSeed) {
    (void)tracerFrequency;  // the client draws a player's tracers
    if (!attacker) attacker = m_pevSelf;
    const Vector right = gpGlobals->right;
    const Vector up = gpGlobals->up;
    const bool byPlayer = IsPlayer();

    ClearMultiDamage();
    gMultiDamage.type = DMG_BULLET | DMG_NEVERGIB;

    // The client predicts the same spread from the same seed.
    float x = 0, y = 0;
    const unsigned int seed = static_cast<unsigned int>(sharedSeed);
    for (unsigned int shot = 1; shot <= shots; shot++) {
        x = UTIL_SharedRandomFloat(seed + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 1 + shot, -0.5f, 0.5f);
        y = UTIL_SharedRandomFloat(seed + 2 + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 3 + shot, -0.5f, 0.5f);

        const Vector shotDir = direction + right * (x * spread.x) + up * (y * spread.y);
        const Vector end = source + shotDir * distance;
        TraceResult tr;
        UTIL_TraceLine(source, end, dont_ignore_monsters, edict(), &tr);

        CBaseEntity* victim = tr.fraction != 1.0f ? HitEntity(tr) : nullptr;
        if (victim) {
            if (damage) {
                DamageHit(victim, attacker, damage, shotDir, &tr, source, end, bulletType);
            } else if (bulletType == BULLET_NONE) {
                BluntHit(victim, attacker, shotDir, &tr, source, end, bulletType);
            } else {
                // The client plays the impact sounds and marks of a player's bullets.
                victim->TraceAttack(attacker, PlayerBulletDamage(bulletType, byPlayer ? this : nullptr), shotDir, &tr,
                                    DMG_BULLET);
            }
        }
        UTIL_BubbleTrail(source, tr.end_pos, static_cast<int>(distance * tr.fraction / kUnitsPerBubble));
    }
    ApplyMultiDamage(m_pevSelf, attacker);
    return Vector(x * spread.x, y * spread.y, 0);
}

void RadiusDamage(Vector centre, entvars_s* inflictor, entvars_s* attacker, float damage, float radius,
                  int classIgnore, int damageBits) {
    const float falloff = radius ? damage / radius : 1.0f;
    const bool inWater = UTIL_PointContents(centre) == CONTENTS_WATER;
    centre.z += 1;  // off the floor the blast sits on
    if (!attacker) attacker = inflictor;
    edict_s* ignore = inflictor ? ENT(inflictor) : nullptr;

    CBaseEntity* entity = nullptr;
    while ((entity = UTIL_FindEntityInSphere(entity, centre, radius)) != nullptr) {
        entvars_s* vars = entity->m_pevSelf;
        if (vars->takedamage == DAMAGE_NO) continue;
        if (classIgnore != 0 && entity->Classify() == classIgnore) continue;
        // A blast does not cross a water surface.
        if (inWater && vars->waterlevel == 0) continue;
        if (!inWater && vars->waterlevel == 3) continue;

        TraceResult tr;
        UTIL_TraceLine(centre, entity->BodyTarget(centre), dont_ignore_monsters, ignore, &tr);
        if (tr.fraction != 1.0f && tr.hit != entity->edict()) continue;  // shielded

        if (tr.start_solid) {
            // Set off inside something: all of it reaches the target.
            tr.end_pos = centre;
            tr.fraction = 0.0f;
        }
        float adjusted = damage - (centre - tr.end_pos).Length() * falloff;
        if (adjusted < 0) adjusted = 0;

        if (tr.fraction != 1.0f) {
            ClearMultiDamage();
            entity->TraceAttack(inflictor, adjusted, (tr.end_pos - centre).Normalize(), &tr, damageBits);
            ApplyMultiDamage(inflictor, attacker);
        } else {
            entity->TakeDamage(inflictor, attacker, adjusted, damageBits);
        }
    }
}

void CBaseMonster::RadiusDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int classIgnore,
                                int damageBits) {
    ::RadiusDamage(m_pevSelf->origin, inflictor, attacker, damage, damage * kBlastRadiusPerDamage, classIgnore,
                   damageBits);
}

void CBaseMonster::RadiusDamage(const Vector& centre, entvars_s* inflictor, entvars_s* attacker, float damage,
                                int classIgnore, int damageBits) {
    ::RadiusDamage(centre, inflictor, attacker, damage, damage * kBlastRadiusPerDamage, classIgnore, damageBits);
}

int BlastScale(float damage, double factor) {
    const double base = static_cast<double>(damage) - 50.0;
    // Stored through a volatile so that the x87 unit cannot keep extra bits.
    volatile double roundedProduct = base * factor;
    const double product = roundedProduct;
    if (!std::isfinite(product)) return 0;

    double whole = std::trunc(product);
    if (whole == product) {
        // The rounding may have reached a whole number the exact product
        // lies just short of; fma gives what the rounding took away.
        const double error = std::fma(base, factor, -product);
        if (product > 0 && error < 0) whole -= 1;
        if (product < 0 && error > 0) whole += 1;
    }
    if (whole < 0) return 0;
    if (whole > 255) return 255;
    return static_cast<int>(whole);
}
