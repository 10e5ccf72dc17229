// The grenade: creation, the shared explosion, smoke, the rising blasts of
// a grenade-rune throw, the contact fuse, bouncing and tumbling.
#include "weapons/grenade.h"

#include "common/const.h"
#include "engine/decals.h"
#include "engine/enginecallback.h"
#include "engine/level_precache.h"
#include "engine/multidamage.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "engine/util.h"
#include "player/player.h"

// Builds grenades and drives them through their think and touch functions. A timed one bounces
// with BounceTouch and ticks in TumbleThink until its fuse ends in Detonate; a contact one warns
// in DangerSoundThink and goes off in ExplodeTouch. These paths meet in Explode, which deals the
// damage and keeps the hidden entity alive for Smoke or MegaSmoke to finish and remove. The field
// dmg is shared by all of it: it sets the damage, the sprite sizes and the distance from the wall,
// so it has to be final before Explode uses it.
LINK_ENTITY_TO_CLASS(grenade, CGrenade)

namespace {

constexpr float kGrenadeDamage = 100.0f;
constexpr float kContactModDamage = 80.0f;
constexpr float kRuneDamage = 150.0f;
constexpr int kRuneGrenade = 2;
constexpr float kSmokeDelay = 0.3f;
constexpr float kMegaSmokeInterval = 0.1f;
constexpr int kMegaSmokeStages = 4;
constexpr int kMegaBlastStages = 3;
constexpr float kPullOutOffset = 24.0f;
constexpr float kPullOutFactor = 0.6f;
constexpr int kExplosionFrameRate = 15;
constexpr int kSmokeFrameRate = 12;
constexpr int kCombatVolume = 1024;
constexpr float kCombatDuration = 3.0f;
constexpr float kDebrisVolume = 0.55f;
constexpr float kBounceVolume = 0.25f;
constexpr float kBubbleBox = 64.0f;
constexpr int kBubbleCount = 100;
constexpr float kTorusDrop = 50.0f;
constexpr float kTorusSpan = 2.5f;
constexpr float kMegaShrink = 0.8f;
constexpr float kMegaRise = 0.5f;
constexpr float kThinkInterval = 0.1f;
constexpr float kDangerInterval = 0.2f;
constexpr float kBounceHitSpeed = 100.0f;
constexpr float kBounceHitDamage = 1.0f;
constexpr float kBounceHitInterval = 1.0f;
constexpr float kSettleFactor = 0.45f;
constexpr float kSettleSpeed = 60.0f;
constexpr float kSettleVolumeDivisor = 0.4f;
constexpr float kSettleDuration = 0.3f;
constexpr float kGroundFriction = 0.8f;
constexpr float kFrameRateSpeed = 200.0f;
constexpr int kFuseDangerVolume = 400;
constexpr float kFuseDangerDuration = 0.1f;

const char* const kDebris[] = {"weapons/debris1.wav", "weapons/debris2.wav", "weapons/debris3.wav"};
const char* const kBounces[] = {"weapons/grenade_hit1.wav", "weapons/grenade_hit2.wav", "weapons/grenade_hit3.wav"};

// A grenade at rest has no direction; straight up stands in, so the trace in ExplodeTouch keeps
// its length.
Vector Direction(const Vector& velocity) { return velocity == g_vecZero ? Vector(0, 0, 1) : velocity.Normalize(); }

void WriteOrigin(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

// The explosion sprite (the water one in water) to those who can hear the
// point, and the AI combat sound there; true when the point is in water.
bool Blast(const Vector& origin, float damage) {
    const bool inWater = UTIL_PointContents(origin) == CONTENTS_WATER;
    MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, &origin.x);
    WRITE_BYTE(TE_EXPLOSION);
    WriteOrigin(origin);
    WRITE_SHORT(inWater ? g_sModelIndexWExplosion : g_sModelIndexFireball);
    WRITE_BYTE(BlastScale(damage, EXPLOSION_SCALE_FACTOR));
    WRITE_BYTE(kExplosionFrameRate);
    WRITE_BYTE(TE_EXPLFLAG_NONE);
    MESSAGE_END();
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, origin, kCombatVolume, kCombatDuration);
    return inWater;
}

}  // namespace

void CGrenade::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_BOUNCE;
    vars->solid = SOLID_BBOX;
    vars->classname = MAKE_STRING("grenade");
    SET_MODEL(edict(), "models/grenade.mdl");
    // A box of zero size: the grenade collides as a point.
    UTIL_SetSize(vars, g_vecZero, g_vecZero);
    m_fSettleSoundSent = 0;
    vars->dmg = kGrenadeDamage;
}

// A grenade that is destroyed goes off at once; who did it and how make no difference.
void CGrenade::Killed(entvars_s*, int) { Detonate(); }

// Answers null if no grenade could be made, so callers must check. An entity of another class
// under that name is removed and not left in the world.
CGrenade* CGrenade::ShootTimed(entvars_s* owner, Vector start, Vector velocity, float fuse) {
    CBaseEntity* created = CBaseEntity::Create("grenade", start, g_vecZero);
    auto* grenade = dynamic_cast<CGrenade*>(created);
    if (!grenade) {
        if (created) UTIL_Remove(created);
        return nullptr;
    }
    entvars_s* vars = grenade->m_pevSelf;
    UTIL_SetOrigin(vars, start);
    vars->velocity = velocity;
    vars->angles = UTIL_VecToAngles(velocity);
    // The owner is skipped by BounceTouch and later becomes the attacker credited with the damage.
    vars->owner = owner ? ENT(owner) : nullptr;
    grenade->SetTouch(&CGrenade::BounceTouch);
    vars->dmgtime = gpGlobals->time + fuse;
    grenade->SetThink(&CGrenade::TumbleThink);
    vars->nextthink = gpGlobals->time + kThinkInterval;
    // A fuse shorter than one think interval leaves no time to fly, so the grenade stays where it
    // was released and thinks at once.
    if (fuse < kThinkInterval) {
        vars->nextthink = gpGlobals->time;
        vars->velocity = g_vecZero;
    }
    vars->sequence = RANDOM_INT(3, 6);
    vars->framerate = 1.0f;
    vars->gravity = 0.5f;
    vars->friction = 0.8f;
    SET_MODEL(grenade->edict(), "models/w_grenade.mdl");
    vars->dmg = kGrenadeDamage;
    return grenade;
}

CGrenade* CGrenade::ShootContact(entvars_s* owner, Vector start, Vector velocity) {
    CBaseEntity* created = CBaseEntity::Create("grenade", start, g_vecZero);
    auto* grenade = dynamic_cast<CGrenade*>(created);
    if (!grenade) {
        if (created) UTIL_Remove(created);
        return nullptr;
    }
    entvars_s* vars = grenade->m_pevSelf;
    vars->gravity = 0.5f;
    UTIL_SetOrigin(vars, start);
    vars->velocity = velocity;
    vars->angles = UTIL_VecToAngles(velocity);
    vars->owner = owner ? ENT(owner) : nullptr;
    grenade->SetThink(&CGrenade::DangerSoundThink);
    // The first danger sound comes on the next think, without waiting out an interval.
    vars->nextthink = gpGlobals->time;
    vars->avelocity.x = RANDOM_FLOAT(-100, -500);
    grenade->SetTouch(&CGrenade::ExplodeTouch);
    vars->dmg = CvarValue(CvarId::sr_mp5_mod) != 0 ? kContactModDamage : kGrenadeDamage;
    return grenade;
}

void CGrenade::Explode(TraceResult* tr, int damageBits) {
    entvars_s* vars = m_pevSelf;
    CBasePlayer* thrower = ToBasePlayer(vars->owner ? CBaseEntity::Instance(vars->owner) : nullptr);
    // Both are needed: a hand grenade by class name and a thrower who holds the rune at the moment
    // of the explosion, not of the throw.
    if (FStrEq(STRING(vars->classname), "hand_grenade") && thrower && thrower->m_iRune == kRuneGrenade) {
        // Raised before anything below reads dmg, so the larger value also reaches the sprite, the
        // offset and the radius damage.
        vars->dmg = kRuneDamage;
        vars->nextthink = gpGlobals->time + kMegaSmokeInterval;
        m_iSmokeStage = 0;
        SetThink(&CGrenade::MegaSmoke);
    } else {
        vars->nextthink = gpGlobals->time + kSmokeDelay;
        SetThink(&CGrenade::Smoke);
    }

    vars->solid = SOLID_NOT;
    // Must precede RadiusDamage: a grenade that could be hurt by its own blast would reach Killed
    // and detonate again.
    vars->takedamage = DAMAGE_NO;
    vars->model = 0;

    // Moves the blast off the surface so that the wall does not swallow it: 100 damage gives (100
    // - 24) * 0.6 = 45.6 units, 150 gives 75.6. A fraction of 1 means nothing was struck, and the
    // origin stays.
    if (tr->fraction != 1.0f) vars->origin = tr->end_pos + tr->plane_normal * (vars->dmg - kPullOutOffset) * kPullOutFactor;

    const bool inWater = Blast(vars->origin, vars->dmg);

    // The attacker is read before the owner is cleared, and the owner is cleared before the
    // damage: traces pass over an entity's owner, so the thrower would otherwise escape his own
    // grenade.
    entvars_s* attacker = vars->owner ? VARS(vars->owner) : nullptr;
    vars->owner = nullptr;
    RadiusDamage(vars, attacker, vars->dmg, 0, damageBits);

    UTIL_DecalTrace(tr, RANDOM_FLOAT(0, 1) < 0.5f ? DECAL_SCORCH1 : DECAL_SCORCH2);
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, kDebris[RANDOM_INT(0, 2)], kDebrisVolume, ATTN_NORM, 0, PITCH_NORM);

    // Hidden but not removed, because the smoke think set above still has to run.
    vars->effects |= EF_NODRAW;
    vars->velocity = g_vecZero;

    if (!inWater) {
        const int sparks = RANDOM_INT(0, 3);
        for (int i = 0; i < sparks; ++i) CBaseEntity::Create("spark_shower", vars->origin, tr->plane_normal);
    }
}

void CGrenade::Explode(Vector, Vector) {
    entvars_s* vars = m_pevSelf;
    TraceResult tr;
    // Looks 32 units down for a floor to scorch and to push off from; both arguments of this
    // overload are ignored.
    UTIL_TraceLine(vars->origin, vars->origin + Vector(0, 0, -32), ignore_monsters, edict(), &tr);
    Explode(&tr, DMG_BLAST);
}

void CGrenade::Detonate() {
    entvars_s* vars = m_pevSelf;
    TraceResult tr;
    // Starts 8 units above the origin, so a grenade lying on the floor does not begin its trace
    // inside it.
    UTIL_TraceLine(vars->origin + Vector(0, 0, 8), vars->origin + Vector(0, 0, -32), ignore_monsters, edict(), &tr);
    Explode(&tr, DMG_BLAST);
}

void CGrenade::DetonateUse(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    // Leaves the explosion to the next think, so it does not happen in the middle of the use call.
    SetThink(&CGrenade::Detonate);
    m_pevSelf->nextthink = gpGlobals->time;
}

void CGrenade::SmokeEffect() {
    entvars_s* vars = m_pevSelf;
    if (UTIL_PointContents(vars->origin) == CONTENTS_WATER) {
        // Under water there is no smoke sprite but bubbles, in a cube 128 units wide around the
        // grenade.
        const Vector box(kBubbleBox, kBubbleBox, kBubbleBox);
        UTIL_Bubbles(vars->origin - box, vars->origin + box, kBubbleCount);
        return;
    }
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, &vars->origin.x);
    WRITE_BYTE(TE_SMOKE);
    WriteOrigin(vars->origin);
    WRITE_SHORT(g_sModelIndexSmoke);
    WRITE_BYTE(BlastScale(vars->dmg, SMOKE_SCALE_FACTOR));
    WRITE_BYTE(kSmokeFrameRate);
    MESSAGE_END();
}

void CGrenade::Smoke() {
    SmokeEffect();
    UTIL_Remove(this);
}

// Runs every 0.1 s for four stages. Damage of 150 shrinks to 120, 96, 76.8 and 61.4, while the
// origin rises by 60, 48, 38.4 and 30.7. Nothing here calls RadiusDamage: the later blasts are
// sprites and sounds, and the harm was done in Explode.
void CGrenade::MegaSmoke() {
    entvars_s* vars = m_pevSelf;
    m_iSmokeStage++;
    if (m_iSmokeStage == 1) {
        const float base = vars->origin.z - kTorusDrop;
        MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
        WRITE_BYTE(TE_BEAMTORUS);
        WRITE_COORD(vars->origin.x);
        WRITE_COORD(vars->origin.y);
        WRITE_COORD(base);
        WRITE_COORD(vars->origin.x);
        WRITE_COORD(vars->origin.y);
        // With 150 damage the second point lies 375 units above the first. The first stage draws
        // the ring, before dmg and origin change below.
        WRITE_COORD(base + vars->dmg * kTorusSpan);
        WRITE_SHORT(g_sModelIndexLaser);
        WRITE_BYTE(0);
        WRITE_BYTE(10);
        WRITE_BYTE(5);
        WRITE_BYTE(40);
        WRITE_BYTE(0);
        WRITE_BYTE(250);
        WRITE_BYTE(120);
        WRITE_BYTE(20);
        WRITE_BYTE(255);
        WRITE_BYTE(0);
        MESSAGE_END();
    }
    SmokeEffect();
    vars->dmg *= kMegaShrink;
    vars->origin.z += vars->dmg * kMegaRise;
    // The fourth stage has smoke without a blast, and then the entity is removed.
    if (m_iSmokeStage <= kMegaBlastStages) {
        const bool inWater = Blast(vars->origin, vars->dmg);
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, kDebris[RANDOM_INT(0, 2)], kDebrisVolume, ATTN_NORM, 0, PITCH_NORM);
        if (!inWater) {
            const int sparks = RANDOM_INT(1, 4);
            for (int i = 0; i < sparks; ++i) CBaseEntity::Create("spark_shower", vars->origin, Vector(0, 0, 1));
        }
    }
    vars->nextthink = gpGlobals->time + kMegaSmokeInterval;
    if (m_iSmokeStage == kMegaSmokeStages) UTIL_Remove(this);
}

void CGrenade::ExplodeTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    vars->enemy = other ? other->edict() : nullptr;
    const Vector direction = Direction(vars->velocity);
    // Backs up 32 units along the flight and traces 64 forward, so the line starts in front of the
    // surface that was touched and crosses it.
    const Vector start = vars->origin - direction * 32;
    TraceResult tr;
    UTIL_TraceLine(start, start + direction * 64, ignore_monsters, edict(), &tr);
    Explode(&tr, DMG_BLAST);
}

void CGrenade::BounceTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    // Keeps the grenade from bouncing off its thrower as it leaves his hand.
    if (other && vars->owner && other->edict() == vars->owner) return;

    // A knock of 1 damage, for speeds above 100 and at most once a second. The wait starts even
    // when no one was there to hurt.
    if (m_flNextAttack < gpGlobals->time && vars->velocity.Length() > kBounceHitSpeed) {
        if (vars->owner && other) {
            // The touch left its contact in the engine's global trace, which is copied before the
            // damage calls.
            TraceResult tr = UTIL_GetGlobalTrace();
            ClearMultiDamage();
            other->TraceAttack(VARS(vars->owner), kBounceHitDamage, gpGlobals->forward, &tr, DMG_CLUB);
            ApplyMultiDamage(vars, VARS(vars->owner));
        }
        m_flNextAttack = gpGlobals->time + kBounceHitInterval;
    }

    Vector test = vars->velocity;
    // Vertical speed counts for less than half, so a grenade hopping on the spot is seen as
    // settling: 100 straight up counts as 45, under the limit of 60, but 100 sideways does not.
    test.z *= kSettleFactor;
    if (!m_fSettleSoundSent && test.Length() <= kSettleSpeed) {
        // Dividing by 0.4 makes the sound's volume two and a half times the damage, 250 for a
        // grenade of 100. The flag lets this warning out once per grenade.
        CSoundEnt::InsertSound(bits_SOUND_DANGER, vars->origin, static_cast<int>(vars->dmg / kSettleVolumeDivisor),
                               kSettleDuration);
        m_fSettleSoundSent = 1;
    }

    if (vars->flags & FL_ONGROUND) {
        // Every touch on the ground takes a fifth of the speed and makes no sound; the bounce
        // sound belongs to hits in the air.
        vars->velocity = vars->velocity * kGroundFriction;
        vars->sequence = 1;
    } else {
        BounceSound();
    }
    // Animation follows speed: 150 units per second plays at 0.75, 200 and more at 1, and below
    // 100 it stops.
    vars->framerate = vars->velocity.Length() / kFrameRateSpeed;
    if (vars->framerate > 1.0f)
        vars->framerate = 1.0f;
    else if (vars->framerate < 0.5f)
        vars->framerate = 0;
}

void CGrenade::BounceSound() {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, kBounces[RANDOM_INT(0, 2)], kBounceVolume, ATTN_NORM, 0, PITCH_NORM);
}

void CGrenade::TumbleThink() {
    entvars_s* vars = m_pevSelf;
    // A grenade that has left the world is removed without exploding.
    if (!IsInWorld()) {
        UTIL_Remove(this);
        return;
    }
    StudioFrameAdvance();
    vars->nextthink = gpGlobals->time + kThinkInterval;
    // During the last second the warning is placed where the grenade will be when the fuse ends,
    // its velocity times the time left, so monsters flee from that spot and not from where it is
    // now.
    if (vars->dmgtime - 1 < gpGlobals->time)
        CSoundEnt::InsertSound(bits_SOUND_DANGER, vars->origin + vars->velocity * (vars->dmgtime - gpGlobals->time),
                               kFuseDangerVolume, kFuseDangerDuration);
    // Detonate runs at the next think, already set a tenth of a second ahead, so the blast comes
    // slightly after dmgtime.
    if (vars->dmgtime <= gpGlobals->time) SetThink(&CGrenade::Detonate);
    if (vars->waterlevel != 0) {
        // Halved at each think, ten times a second: 400 becomes 200, then 100, so water stops a
        // throw almost at once.
        vars->velocity = vars->velocity * 0.5f;
        vars->framerate = 0.2f;
    }
}

void CGrenade::DangerSoundThink() {
    entvars_s* vars = m_pevSelf;
    if (!IsInWorld()) {
        UTIL_Remove(this);
        return;
    }
    // Warns half a second ahead of the flight, as loud as the grenade is fast: at 800 units per
    // second the sound lies 400 units in front with volume 800.
    CSoundEnt::InsertSound(bits_SOUND_DANGER, vars->origin + vars->velocity * 0.5f,
                           static_cast<int>(vars->velocity.Length()), kDangerInterval);
    vars->nextthink = gpGlobals->time + kDangerInterval;
    if (vars->waterlevel != 0) vars->velocity = vars->velocity * 0.5f;
}
