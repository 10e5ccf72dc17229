// How damage reaches an entity and what death does: the base entity's
// damage, health and death operations and the living entity's damage
// reaction, gibbing rules and death and flinch activities.
#include <cmath>

#include "combat.h"
#include "decals.h"
#include "gib.h"
#include "monsters.h"
#include "multidamage.h"
#include "skill.h"
#include "sound.h"

// Carries a hit from trace to grave. TraceAttack only scales and queues damage with
// AddMultiDamage; health falls in TakeDamage, which calls Killed once it reaches 0 or less. For a
// monster, Killed either bursts the body through CallGibMonster or leaves a corpse through
// BecomeDead, and later hits on that corpse go to DeadTakeDamage. Two pieces of state link the
// steps: TraceAttack stores m_iLastHitGroup and TakeDamage stores g_vecAttackDir, and the death
// and flinch pickers read them afterwards, so both must be set before an activity is chosen.
entvars_s* g_pevLastInflictor = nullptr;

namespace {

// A body in normal gib mode bursts below this health.
constexpr float GIB_HEALTH_VALUE = -30.0f;
// Health of a corpse blown apart.
constexpr float GIBBED_CORPSE_HEALTH = -50.0f;
// Health below this is shown as 0.
constexpr float LOWEST_SHOWN_HEALTH = -99.0f;
// A corpse feels a tenth of the damage that does not gib it.
constexpr float CORPSE_DAMAGE_SHARE = 0.1f;
// A hit of 20 sets both the light and the heavy damage condition; one of 19 sets only the light
// one.
constexpr float HEAVY_DAMAGE = 20.0f;
// The push of a hit: a standing player's box (32 x 32 x 72) moves 5 units
// per second per point of damage, smaller boxes more.
constexpr float kPushVolume = 32.0f * 32.0f * 72.0f;
constexpr float kPushPerDamage = 5.0f;
// Upper limit in units per second; a standing player's box reaches it at 200 points of damage.
constexpr float kMaxPush = 1000.0f;
// How far the death activities need room to fall.
constexpr float kDeathFallRoom = 64.0f;
// Cosine of about 72 degrees: the push must lie within that angle of straight ahead or straight
// back to pick a directional death.
constexpr float kDeathDirectionDot = 0.3f;
// A bleeding hit stains walls this far behind the victim.
constexpr float kBleedReach = 172.0f;
constexpr int kRenderTransAlpha = 4;
// Classify() values with human gibs (players, humans, their allies) and
// the range with alien gibs.
constexpr int kClassPlayer = 2;
constexpr int kClassHumanPassive = 3;
constexpr int kClassHumanMilitary = 4;
constexpr int kClassPlayerAlly = 11;
constexpr int kClassFirstAlien = 5;
constexpr int kClassLastAlien = 10;
// The damage bits below the time-based kinds.
constexpr int kPlainDamageKinds = 0x3FFF;

bool IsRealEntity(entvars_s* vars) { return vars && !FNullEnt(ENT(vars)); }

// The push grows as the box shrinks: 10 damage moves a 32 x 32 x 72 box at 50, and one of half
// that height at 100.
float Push(float damage, const Vector& size) {
    const float volume = size.x * size.y * size.z;
    // A box without volume cannot be divided by: a hit pushes it as hard as anything.
    if (volume <= 0) return damage > 0 ? kMaxPush : 0.0f;
    return std::fmin(kMaxPush, kPushVolume / volume * damage * kPushPerDamage);
}

// The direction from the victim toward a real inflictor with an object;
// (0, 0, 1) for an attack from no one in particular.
Vector AttackDirection(entvars_s* inflictor, CBaseEntity* victim) {
    CBaseEntity* source = IsRealEntity(inflictor) ? CBaseEntity::Instance(inflictor) : nullptr;
    if (!source) return Vector(0, 0, 1);
    // Aiming 10 units below the source's centre tilts the direction down, so the opposite push
    // lifts the victim slightly. With both centres level and 100 units apart, about a tenth of the
    // push goes upward.
    return (source->Center() - Vector(0, 0, 10) - victim->Center()).Normalize();
}

bool ViolenceOn(const char* cvarName) { return GET_CVAR_FLOAT(cvarName) != 0.0f; }

}  // namespace

// ---- CBaseEntity ---------------------------------------------------------------------

int CBaseEntity::TakeHealth(float amount, int) {
    entvars_s* vars = m_pevSelf;
    // Returning 0 tells the caller that nothing was healed, so a full or undamageable entity can
    // be told from one that gained health.
    if (vars->takedamage == DAMAGE_NO || vars->health >= vars->max_health) return 0;
    vars->health += amount;
    if (vars->health > vars->max_health) vars->health = vars->max_health;
    return 1;
}

// Returns 1 if the entity survived the hit, 0 if it was killed or cannot be damaged. The damage
// bits are ignored here, so a kill asks for GIB_NORMAL whatever they say.
int CBaseEntity::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int) {
    entvars_s* vars = m_pevSelf;
    if (vars->takedamage == DAMAGE_NO) return 0;

    g_vecAttackDir = inflictor ? (inflictor->origin - VecBModelOrigin(vars)).Normalize() : Vector(0, 0, 1);

    const bool pushable = vars->movetype == MOVETYPE_WALK || vars->movetype == MOVETYPE_STEP;
    // A trigger as attacker hurts without pushing; a null attacker does not prevent the push.
    if (IsRealEntity(inflictor) && pushable && (!attacker || attacker->solid != SOLID_TRIGGER)) {
        const Vector inflictorCentre = (inflictor->absmin + inflictor->absmax) * 0.5f;
        const Vector direction = (vars->origin - inflictorCentre).Normalize();
        vars->velocity += direction * Push(damage, vars->size);
    }

    vars->health -= damage;
    if (vars->health <= 0) {
        Killed(attacker, GIB_NORMAL);
        return 0;
    }
    return 1;
}

void CBaseEntity::Killed(entvars_s*, int) {
    // With takedamage off, further hits return early from TakeDamage and TraceAttack.
    m_pevSelf->takedamage = DAMAGE_NO;
    m_pevSelf->deadflag = DEAD_DEAD;
    UTIL_Remove(this);
}

// Health is not touched here. The damage is queued even without a trace; only the blood needs one.
void CBaseEntity::TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int damageBits) {
    if (m_pevSelf->takedamage == DAMAGE_NO) return;
    AddMultiDamage(attacker, this, damage, damageBits);
    const int colour = BloodColor();
    if (colour != DONT_BLEED && tr) {
        // Four units back along the shot, so the blood starts in front of the surface that was
        // hit.
        SpawnBlood(tr->end_pos - direction * 4, colour, damage);
        TraceBleed(damage, direction, tr, damageBits);
    }
}

void CBaseEntity::TraceBleed(float damage, Vector direction, TraceResult* tr, int damageBits) {
    const int colour = BloodColor();
    if (colour == DONT_BLEED || damage == 0 || !tr || !(damageBits & DMG_BLEEDING)) return;

    // Bigger hits spray more stains over a wider cone.
    float stains;
    float noise;
    // With a blood scale of 1, 9 damage gives 1 stain, 24 gives 2 and 25 gives 4.
    if (damage < 10) {
        noise = 0.1f;
        stains = BloodAmountScale();
    } else if (damage < 25) {
        noise = 0.2f;
        stains = 2 * BloodAmountScale();
    } else {
        noise = 0.3f;
        stains = 4 * BloodAmountScale();
    }
    // Converting a float beyond the int range is undefined, hence the cap. Fractions are dropped,
    // so a scale of 0.5 leaves no stain for a hit under 10.
    const int count = stains >= 2147483647.0f ? 2147483647 : static_cast<int>(stains);

    for (int i = 0; i < count; i++) {
        // This negation and the one in the trace below cancel out: the line runs onward in the
        // shot's direction, to the wall behind the victim.
        Vector traceDir = direction * -1;
        traceDir.x += RANDOM_FLOAT(-noise, noise);
        traceDir.y += RANDOM_FLOAT(-noise, noise);
        traceDir.z += RANDOM_FLOAT(-noise, noise);

        TraceResult bloodTr;
        UTIL_TraceLine(tr->end_pos, tr->end_pos + traceDir * -kBleedReach, ignore_monsters, edict(), &bloodTr);
        // A fraction of 1 means that the line met nothing within reach, so there is no surface to
        // stain.
        if (bloodTr.fraction != 1.0f) UTIL_BloodDecalTrace(&bloodTr, colour);
    }
}

int CBaseEntity::DamageDecal(int) {
    // UTIL_GunshotDecalTrace and the other decal routines draw nothing for a negative number.
    if (m_pevSelf->rendermode == kRenderTransAlpha) return -1;
    if (m_pevSelf->rendermode != kRenderNormal) return DECAL_BPROOF1;
    // Relies on the five gunshot decals being consecutive rows starting at DECAL_GUNSHOT1.
    return DECAL_GUNSHOT1 + RANDOM_INT(0, 4);
}

// ---- CBaseMonster: damage ------------------------------------------------------------

float CBaseMonster::DamageForce(float damage) { return Push(damage, m_pevSelf->size); }

// With sr_blood at 0 the body reports DONT_BLEED, which TraceBleed and UTIL_BloodDecalTrace both
// check before leaving stains.
int CBaseMonster::BloodColor() { return CvarValue(CvarId::sr_blood) != 0.0f ? m_iBloodColor : DONT_BLEED; }

int CBaseMonster::TakeHealth(float amount, int damageBits) {
    if (m_pevSelf->takedamage == DAMAGE_NO) return 0;
    // Healing cures the plain kinds of damage; the time-based ones run on.
    m_bitsDamageType &= ~(damageBits & kPlainDamageKinds);
    // The bits are cleared before this call, so a body at full health still loses them although
    // the result is 0.
    return CBaseToggle::TakeHealth(amount, damageBits);
}

void CBaseMonster::TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr,
                               int damageBits) {
    // Unlike the base version, a hit without a trace is dropped entirely, since the hit group
    // comes from it.
    if (m_pevSelf->takedamage == DAMAGE_NO || !tr) return;

    m_iLastHitGroup = tr->hitgroup;
    // The multiplier is applied before blood, stains and queue, so all three see the scaled value:
    // at a head multiplier of 3, a 10 point hit counts as 30. Generic hits stay unscaled.
    switch (tr->hitgroup) {
        case HITGROUP_HEAD: damage *= gSkillData.monster_head; break;
        case HITGROUP_CHEST: damage *= gSkillData.monster_chest; break;
        case HITGROUP_STOMACH: damage *= gSkillData.monster_stomach; break;
        case HITGROUP_LEFTARM:
        case HITGROUP_RIGHTARM: damage *= gSkillData.monster_arm; break;
        case HITGROUP_LEFTLEG:
        case HITGROUP_RIGHTLEG: damage *= gSkillData.monster_leg; break;
        default: break;
    }

    SpawnBlood(tr->end_pos, BloodColor(), damage);
    TraceBleed(damage, direction, tr, damageBits);
    AddMultiDamage(attacker, this, damage, damageBits);
}

// Returns 1 when a living monster takes the hit and stays alive. 0 covers undamageable, god mode,
// scripted and killed alike, so it does not prove a death.
int CBaseMonster::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    entvars_s* vars = m_pevSelf;
    if (vars->takedamage == DAMAGE_NO) return 0;
    if (!IsAlive()) return DeadTakeDamage(inflictor, attacker, damage, damageBits);

    // Called before health is taken, so a killing hit reaches it too.
    if (vars->deadflag == DEAD_NO) PainSound();
    m_bitsDamageType |= damageBits;

    const Vector direction = AttackDirection(inflictor, this);
    // Must be stored before Killed runs, because GetDeathActivity derives the fall direction from
    // it.
    g_vecAttackDir = direction;

    if (IsPlayer()) {
        if (inflictor) vars->dmg_inflictor = ENT(inflictor);
        // Summed rather than overwritten, so several hits add up. God mode returns only after
        // this, so the hit is still recorded but neither pushes nor costs health.
        vars->dmg_take += damage;
        if (vars->flags & FL_GODMODE) return 0;
    }

    // Knock the body away from the inflictor (the direction points at it).
    if (IsRealEntity(inflictor) && vars->movetype == MOVETYPE_WALK && (!attacker || attacker->solid != SOLID_TRIGGER))
        vars->velocity += direction * -DamageForce(damage);

    vars->health -= damage;

    // A scripted sequence must play to its end: hurt, but never killed.
    if (m_iMonsterState == MONSTERSTATE_SCRIPT) {
        // Health has already been taken and may be below 0 here; Killed then waits for a hit that
        // lands outside the script.
        m_bitsConditions |= bits_COND_LIGHT_DAMAGE;
        return 0;
    }

    if (vars->health <= 0) {
        // Valid only during the Killed call and cleared right after, so no pointer to an entity
        // that may be gone stays behind.
        g_pevLastInflictor = inflictor;
        // For plain bits the overshoot decides: from 20 health, 45 damage ends at -25 and leaves a
        // corpse, while 60 ends at -40 and gibs.
        Killed(attacker, GibModeFromBits(damageBits));
        g_pevLastInflictor = nullptr;
        return 0;
    }

    // Only a monster hurt by another monster or a client turns toward the attack; other damage
    // sets no conditions here.
    if ((vars->flags & FL_MONSTER) && IsRealEntity(attacker) && (attacker->flags & (FL_MONSTER | FL_CLIENT))) {
        if (inflictor) {
            CBaseEntity* enemy = m_hEnemyEntity;
            // An enemy in plain sight keeps its recorded position when someone else lands the hit.
            if (!enemy || enemy->m_pevSelf == inflictor || !(m_bitsConditions & bits_COND_SEE_ENEMY))
                m_vecEnemyLastSeen = inflictor->origin;
        } else {
            // Without an inflictor the attack direction is (0, 0, 1), so this point lies 64 units
            // above the body's origin.
            m_vecEnemyLastSeen = vars->origin + g_vecAttackDir * 64;
        }
        MakeIdealYaw(m_vecEnemyLastSeen);
        if (damage > 0) m_bitsConditions |= bits_COND_LIGHT_DAMAGE;
        if (damage >= HEAVY_DAMAGE) m_bitsConditions |= bits_COND_HEAVY_DAMAGE;
    }
    return 1;
}

int CBaseMonster::DeadTakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    g_vecAttackDir = AttackDirection(inflictor, this);
    // Kinds such as bullets return here without costing the corpse any health.
    if (!(damageBits & DMG_HURTS_CORPSE)) return 1;

    entvars_s* vars = m_pevSelf;
    // The full damage is compared, not the tenth. A corpse at 50 health hit for 30 drops to 47,
    // and a single hit of 47 then bursts it.
    if (damage >= vars->health) {
        // Lies between the gib threshold and LOWEST_SHOWN_HEALTH, so CallGibMonster does not reset
        // it to 0.
        vars->health = GIBBED_CORPSE_HEALTH;
        Killed(attacker, GIB_ALWAYS);
        return 0;
    }
    vars->health -= damage * CORPSE_DAMAGE_SHARE;
    return 1;
}

// ---- CBaseMonster: death ---------------------------------------------------------------

bool CBaseMonster::HasHumanGibs() {
    const int type = Classify();
    return type == kClassPlayer || type == kClassHumanPassive || type == kClassHumanMilitary ||
           type == kClassPlayerAlly;
}

bool CBaseMonster::HasAlienGibs() {
    const int type = Classify();
    // Both ends are included. A class outside this range and the human list has no gibs, and
    // GibMonster fades it instead.
    return type >= kClassFirstAlien && type <= kClassLastAlien;
}

bool CBaseMonster::ShouldGibMonster(int gibMode) {
    // The comparison is strict: exactly -30 leaves a body. GIB_NEVER matches neither case and
    // yields false.
    return (gibMode == GIB_NORMAL && m_pevSelf->health < GIB_HEALTH_VALUE) || gibMode == GIB_ALWAYS;
}

void CBaseMonster::Killed(entvars_s* attacker, int gibMode) {
    (void)attacker;
    entvars_s* vars = m_pevSelf;

    // The full death runs once; a corpse killed again can only burst.
    if (m_bitsMemory & bits_MEMORY_KILLED) {
        if (ShouldGibMonster(gibMode)) CallGibMonster();
        return;
    }
    // Set before the calls below, so a second Killed arriving during any of them takes the short
    // path above.
    m_bitsMemory |= bits_MEMORY_KILLED;

    // Silence whatever it was firing.
    EMIT_SOUND(edict(), CHAN_WEAPON, "common/null.wav", 1, ATTN_NORM);
    m_bitsConditions |= bits_COND_LIGHT_DAMAGE;
    m_iIdealMonsterState = MONSTERSTATE_DEAD;

    // The owner is notified before any gibbing, while the body is still intact.
    if (CBaseEntity* owner = CBaseEntity::Instance(vars->owner)) owner->DeathNotice(vars);

    if (ShouldGibMonster(gibMode)) {
        CallGibMonster();
        return;
    }
    if (vars->flags & FL_MONSTER) {
        SetTouch(nullptr);
        BecomeDead();
    }
    // BecomeDead has just reset a monster's health, so this matters mainly for bodies without
    // FL_MONSTER: -120 becomes 0, -99 stays.
    if (vars->health < LOWEST_SHOWN_HEALTH) vars->health = 0;
    m_iIdealMonsterState = MONSTERSTATE_DEAD;
}

void CBaseMonster::CallGibMonster() {
    entvars_s* vars = m_pevSelf;
    // Gibs switched off: the body fades away instead.
    bool fade = false;
    if (HasHumanGibs()) fade = !ViolenceOn("violence_hgibs");
    else if (HasAlienGibs()) fade = !ViolenceOn("violence_agibs");

    vars->takedamage = DAMAGE_NO;
    vars->solid = SOLID_NOT;
    if (fade) {
        FadeMonster();
    } else {
        // A plain assignment, so any other effect bits are dropped as well.
        vars->effects = EF_NODRAW;
        GibMonster();
    }

    vars->deadflag = DEAD_DEAD;
    FCheckAITrigger();
    if (vars->health < LOWEST_SHOWN_HEALTH) vars->health = 0;
    // A fading body is left alone, because the fade-out still needs the entity.
    if (ShouldFadeOnDeath() && !fade) UTIL_Remove(this);
}

void CBaseMonster::GibMonster() {
    EMIT_SOUND(edict(), CHAN_WEAPON, "common/bodysplat.wav", 1, ATTN_NORM);

    bool gibbed = false;
    if (HasHumanGibs()) {
        if (ViolenceOn("violence_hgibs")) {
            CGib::SpawnHeadGib(m_pevSelf);
            CGib::SpawnRandomGibs(m_pevSelf, 4, true);
        }
        // Set even when the pieces are switched off, so the body is still removed rather than
        // faded.
        gibbed = true;
    } else if (HasAlienGibs()) {
        if (ViolenceOn("violence_agibs")) CGib::SpawnRandomGibs(m_pevSelf, 4, false);
        gibbed = true;
    }

    // The player's own death code decides what becomes of its body.
    if (IsPlayer()) return;
    if (gibbed) {
        // Removal is left to the next think, since CallGibMonster goes on writing to this entity
        // after the return.
        SetThink(&CBaseEntity::SUB_Remove);
        m_pevSelf->nextthink = gpGlobals->time;
    } else {
        FadeMonster();
    }
}

void CBaseMonster::FadeMonster() {
    entvars_s* vars = m_pevSelf;
    // Animation and movement are stopped so that the body stays put while it fades.
    vars->framerate = 0;
    vars->effects |= EF_NOINTERP;
    vars->velocity = Vector(0, 0, 0);
    vars->avelocity = Vector(0, 0, 0);
    vars->movetype = MOVETYPE_NONE;
    vars->animtime = gpGlobals->time;
    SUB_StartFadeOut();
}

void CBaseMonster::BecomeDead() {
    entvars_s* vars = m_pevSelf;
    vars->takedamage = DAMAGE_YES;
    // Must come before max_health is overwritten: a maximum of 100 gives a corpse 50 health, the
    // reverse order would give 2.5. The new maximum of 5 serves as the stain budget that
    // MakeDamageBloodDecal counts down.
    vars->health = vars->max_health * 0.5f;
    vars->max_health = 5;
    vars->movetype = MOVETYPE_TOSS;
}

int CBaseMonster::GetDeathActivity() {
    // Once dying has begun, the activity already chosen is kept.
    if (m_pevSelf->deadflag != DEAD_NO) return m_IdealActivity;

    UTIL_MakeVectors(m_pevSelf->angles);
    const Vector forward = gpGlobals->forward;
    // The attack direction points at the inflictor, so its negative is the way the hit pushes. A
    // hit from behind gives a positive dot and a fall forward.
    const float dot = DotProduct(forward, g_vecAttackDir * -1);

    auto byDirection = [dot](int otherwise) {
        if (dot > kDeathDirectionDot) return static_cast<int>(ACT_DIEFORWARD);
        // A dot between the two limits, as for a hit from the side, returns the caller's fallback.
        if (dot <= -kDeathDirectionDot) return static_cast<int>(ACT_DIEBACKWARD);
        return otherwise;
    };

    int activity;
    bool byHitGroup = true;
    switch (m_iLastHitGroup) {
        case HITGROUP_HEAD: activity = ACT_DIE_HEADSHOT; break;
        case HITGROUP_STOMACH: activity = ACT_DIE_GUTSHOT; break;
        default:
            byHitGroup = false;
            activity = byDirection(ACT_DIESIMPLE);
            break;
    }

    // The model may lack the chosen death: fall back toward the simple one.
    if (LookupActivity(activity) == -1) activity = byHitGroup ? byDirection(activity) : ACT_DIESIMPLE;
    // Needed because byDirection hands back the same missing activity for a sideways hit, and
    // because the directional death may be missing too.
    if (LookupActivity(activity) == -1) activity = ACT_DIESIMPLE;

    // Falling forward or backward needs room to fall into.
    if (activity == ACT_DIEFORWARD || activity == ACT_DIEBACKWARD) {
        const Vector centre = Center();
        const Vector end = activity == ACT_DIEFORWARD ? centre + forward * kDeathFallRoom : centre - forward * kDeathFallRoom;
        TraceResult tr;
        // Monsters are not ignored, so another body in the way blocks the fall just as a wall
        // does.
        UTIL_TraceHull(centre, end, dont_ignore_monsters, head_hull, edict(), &tr);
        if (tr.fraction != 1.0f) activity = ACT_DIESIMPLE;
    }
    return activity;
}

int CBaseMonster::GetSmallFlinchActivity() {
    int activity;
    switch (m_iLastHitGroup) {
        case HITGROUP_HEAD: activity = ACT_FLINCH_HEAD; break;
        case HITGROUP_STOMACH: activity = ACT_FLINCH_STOMACH; break;
        case HITGROUP_LEFTARM: activity = ACT_FLINCH_LEFTARM; break;
        case HITGROUP_RIGHTARM: activity = ACT_FLINCH_RIGHTARM; break;
        case HITGROUP_LEFTLEG: activity = ACT_FLINCH_LEFTLEG; break;
        case HITGROUP_RIGHTLEG: activity = ACT_FLINCH_RIGHTLEG; break;
        default: activity = ACT_SMALL_FLINCH; break;
    }
    // Covers models without an animation for the limb that was hit; chest and generic hits ask for
    // the small flinch from the start.
    if (LookupActivity(activity) == -1) activity = ACT_SMALL_FLINCH;
    return activity;
}

void CBaseMonster::MakeDamageBloodDecal(int count, float noise, TraceResult* tr, const Vector& direction) {
    if (!tr) return;
    entvars_s* vars = m_pevSelf;
    if (!IsAlive()) {
        // A corpse has only so many stains in it.
        if (vars->max_health <= 0) return;
        // One unit is spent per call, not per stain, so a corpse left with 5 by BecomeDead allows
        // five calls whatever their count.
        vars->max_health--;
    }

    const int colour = BloodColor();
    for (int i = 0; i < count; i++) {
        // Used as given, so the caller passes the direction in which the blood should fly.
        Vector traceDir = direction;
        traceDir.x += RANDOM_FLOAT(-noise, noise);
        traceDir.y += RANDOM_FLOAT(-noise, noise);
        traceDir.z += RANDOM_FLOAT(-noise, noise);

        TraceResult bloodTr;
        UTIL_TraceLine(tr->end_pos, tr->end_pos + traceDir * kBleedReach, ignore_monsters, edict(), &bloodTr);
        if (bloodTr.fraction != 1.0f) UTIL_BloodDecalTrace(&bloodTr, colour);
    }
}
