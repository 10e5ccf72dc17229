// The hornet: a tracking hornet hunts the best enemy it can see until it
// gives up, a dart flies straight; either buzzes, trails its colour, stings
// once and goes.
#include "weapons/hornetgun.h"

#include "engine/skill.h"
#include "engine/sound.h"
#include "rules/gamerules.h"

// Moves each hornet through a chain of think and touch functions. Spawn picks the type, speed,
// lifetime and damage and leaves StartTrack to run 0.1 s later; a weapon that wants a dart swaps
// that think for StartDart. StartTrack hands over to TrackTarget, which steers again on each think
// until m_flStopAttack has passed, while TrackTouch decides whether a contact is ignored, bounced
// off or stung. The stings end in DieTouch, which hides the hornet and schedules its removal.
// Owner() decides whose side it is on and who gets the credit.
LINK_ENTITY_TO_CLASS(hornet, CHornet)

SAVE_TABLE(CHornet) = {
    SAVE_FIELD(CHornet, m_flStopAttack, FIELD_TIME),
    SAVE_FIELD(CHornet, m_iHornetType, FIELD_INTEGER),
    SAVE_FIELD(CHornet, m_flFlySpeed, FIELD_FLOAT),
};

// The base class writes first and a failure there stops the rest; Restore reads in the same order,
// and the two must stay matched.
int CHornet::Save(CSave& save) {
    if (!CBaseMonster::Save(save)) return 0;
    return save.WriteFields("CHornet", this, m_SaveData, m_SaveDataCount);
}

int CHornet::Restore(CRestore& restore) {
    if (!CBaseMonster::Restore(restore)) return 0;
    const int ok = restore.ReadFields("CHornet", this, m_SaveData, m_SaveDataCount);
    // The owner the saved game names is taken as it stands now.
    m_hOwner = CBaseEntity::Instance(m_pevSelf->owner);
    return ok;
}
SAVE_TABLE_COUNT(CHornet);

// Sprite indices shared by all hornets. Precache fills them, and the trail and puff messages send
// them.
int iHornetPuff = 0;
int iHornetTrail = 0;

namespace {

constexpr int kRed = 0;
constexpr int kOrange = 1;
constexpr float kRedSpeed = 600;
constexpr float kOrangeSpeed = 800;
constexpr float kLifeMultiplayer = 3.5f;
constexpr float kLifeSingle = 5.0f;
constexpr float kDartLife = 4.0f;
constexpr float kLookRange = 512;
constexpr float kPuffRange = 300;
constexpr int kClassPlayerHornet = 12;
constexpr int kClassAlienHornet = 13;
constexpr int kTeBeamFollow = 22;
constexpr int kTeSprite = 17;
const Vector kHornetMins(-4, -4, -4);
const Vector kHornetMaxs(4, 4, 4);

constexpr const char* kFireSounds[] = {"agrunt/ag_fire1.wav", "agrunt/ag_fire2.wav", "agrunt/ag_fire3.wav"};
constexpr const char* kBuzzSounds[] = {"hornet/ag_buzz1.wav", "hornet/ag_buzz2.wav", "hornet/ag_buzz3.wav"};
constexpr const char* kHitSounds[] = {"hornet/ag_hornethit1.wav", "hornet/ag_hornethit2.wav",
                                      "hornet/ag_hornethit3.wav"};

// The array reference fixes the length at three, so a list of another size does not compile, and
// the remainder keeps the index within it.
const char* Pick(const char* const (&sounds)[3]) { return sounds[RANDOM_INT(0, 2) % 3]; }

}  // namespace

CBaseEntity* CHornet::Owner() { return m_hOwner; }

void CHornet::Precache() {
    PRECACHE_MODEL("models/hornet.mdl");
    for (const char* s : kFireSounds) PRECACHE_SOUND(s);
    for (const char* s : kBuzzSounds) PRECACHE_SOUND(s);
    for (const char* s : kHitSounds) PRECACHE_SOUND(s);
    iHornetPuff = PRECACHE_MODEL("sprites/muz1.spr");
    iHornetTrail = PRECACHE_MODEL("sprites/laserbeam.spr");
}

void CHornet::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    // The owner has to be in place before Spawn is called, because the fire sound and the damage
    // below both depend on it.
    m_hOwner = CBaseEntity::Instance(vars->owner);
    vars->movetype = MOVETYPE_FLY;
    vars->solid = SOLID_BBOX;
    vars->takedamage = DAMAGE_YES;
    vars->flags |= FL_MONSTER;
    vars->health = 1;
    m_flViewConeCos = 0.9f;

    // The time at which the hunt ends: 3.5 s from now in multiplayer, 5 s otherwise. TrackTarget
    // also moves it forward to end a hunt early.
    m_flStopAttack = gpGlobals->time + (GameRulesIsMultiplayer() ? kLifeMultiplayer : kLifeSingle);
    // Two of the five equally likely rolls give the slower red hornet, so 40 percent are red and
    // 60 percent orange.
    if (RANDOM_INT(1, 5) <= 2) {
        m_iHornetType = kRed;
        m_flFlySpeed = kRedSpeed;
    } else {
        m_iHornetType = kOrange;
        m_flFlySpeed = kOrangeSpeed;
    }

    SET_MODEL(edict(), "models/hornet.mdl");
    UTIL_SetSize(vars, kHornetMins, kHornetMaxs);
    // Until the first think, 0.1 s from now, whatever it touches goes straight to DieTouch,
    // without the owner and friend tests of TrackTouch.
    SetTouch(&CHornet::DieTouch);
    SetThink(&CHornet::StartTrack);

    CBaseEntity* owner = Owner();
    // Plays from the owner, as the sound of the shot, or from the hornet itself when it has no
    // owner.
    EMIT_SOUND_DYN(owner ? owner->edict() : edict(), CHAN_WEAPON, Pick(kFireSounds), 1.0f, ATTN_NORM, 0,
                   PITCH_NORM);

    // A client's hornet hurts by the player's damage, anyone else's by the alien one.
    const bool byClient = owner && !FNullEnt(owner->edict()) && (owner->m_pevSelf->flags & FL_CLIENT);
    vars->dmg = byClient ? gSkillData.plr_hornet : gSkillData.hornet_dmg;

    vars->nextthink = gpGlobals->time + 0.1f;
    ResetSequenceInfo();
}

// The class follows the owner, so hornets fired by a client and by anyone else can be treated as
// different sides. A hornet without an owner counts as an alien one.
int CHornet::Classify() {
    CBaseEntity* owner = Owner();
    return owner && (owner->m_pevSelf->flags & FL_CLIENT) ? kClassPlayerHornet : kClassAlienHornet;
}

int CHornet::IRelationship(CBaseEntity* other) {
    // Hornets know each other by their shared model and stay neutral whoever fired them, which
    // keeps a swarm from hunting itself.
    if (other && other->m_pevSelf->modelindex == m_pevSelf->modelindex) return R_NO;
    return CBaseMonster::IRelationship(other);
}

int CHornet::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    // A hornet never bursts into gibs.
    damageBits &= ~DMG_ALWAYSGIB;
    damageBits |= DMG_NEVERGIB;
    return CBaseMonster::TakeDamage(inflictor, attacker, damage, damageBits);
}

void CHornet::IgniteTrail() {
    // The client reads these bytes by position: type, entity, sprite, life, width, red, green,
    // blue, brightness. The order and the byte or short sizes must not change.
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(kTeBeamFollow);
    WRITE_SHORT(entindex());
    WRITE_SHORT(iHornetTrail);
    WRITE_BYTE(10);  // life in tenths
    WRITE_BYTE(2);   // width
    if (m_iHornetType == kRed) {
        WRITE_BYTE(179);
        WRITE_BYTE(39);
        WRITE_BYTE(14);
    } else {
        WRITE_BYTE(255);
        WRITE_BYTE(128);
        WRITE_BYTE(0);
    }
    WRITE_BYTE(128);  // brightness
    MESSAGE_END();
}

void CHornet::StartTrack() {
    IgniteTrail();
    SetTouch(&CHornet::TrackTouch);
    SetThink(&CHornet::TrackTarget);
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
}

void CHornet::StartDart() {
    IgniteTrail();
    SetTouch(&CHornet::DartTouch);
    // A dart never steers, so its next think is simply its removal, 4 s on, if it has hit nothing
    // by then.
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time + kDartLife;
}

void CHornet::TrackTarget() {
    entvars_s* vars = m_pevSelf;
    StudioFrameAdvance();
    // Time is up: the touch goes first so that it cannot sting in the last 0.1 s before removal.
    if (gpGlobals->time > m_flStopAttack) {
        SetTouch(nullptr);
        SetThink(&CBaseEntity::SUB_Remove);
        vars->nextthink = gpGlobals->time + 0.1f;
        return;
    }

    // A new enemy is sought only while the handle is empty, so a hornet stays with its first
    // choice for as long as that entity exists. Look must run first, as BestVisibleEnemy chooses
    // from what it gathered.
    if (!m_hEnemyEntity) {
        Look(static_cast<int>(kLookRange));
        m_hEnemyEntity = BestVisibleEnemy();
    }
    // A visible enemy refreshes the aim point. Otherwise the point is pushed far along the present
    // velocity, so the hornet flies on instead of circling where the enemy was.
    CBaseEntity* enemy = m_hEnemyEntity;
    if (enemy && FVisible(enemy))
        m_vecEnemyLastSeen = enemy->BodyTarget(vars->origin);
    else
        m_vecEnemyLastSeen = m_vecEnemyLastSeen + vars->velocity * m_flFlySpeed * 0.1f;

    const Vector toEnemy = (m_vecEnemyLastSeen - vars->origin).Normalize();
    // An almost still hornet has no usable heading, so it takes the direction of the target, which
    // makes delta 1.
    const Vector flight = vars->velocity.Length() < 0.1f ? toEnemy : vars->velocity.Normalize();
    // The cosine of the angle to the target: 1 is dead ahead, 0 is square to the side, and below 0
    // is behind. It triggers the buzz on sharp turns and scales the red speed.
    float delta = DotProduct(flight, toEnemy);
    if (delta < 0.5f)
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, Pick(kBuzzSounds), 0.8f, ATTN_NORM, 0, PITCH_NORM);
    // Red speed is multiplied by delta, so a target behind would stop or reverse it; 0.25 lets it
    // turn at 600 * 0.25 = 150 instead.
    if (delta <= 0 && m_iHornetType == kRed) delta = 0.25f;

    // Adding two unit vectors halves the turn: a target 90 degrees off is approached by 45 degrees
    // on this think.
    vars->velocity = (flight + toEnemy).Normalize();
    CBaseEntity* owner = Owner();
    // Only hornets of a monster wobble; those fired by players fly true.
    if (owner && (owner->m_pevSelf->flags & FL_MONSTER)) {
        vars->velocity.x += RANDOM_FLOAT(-0.1f, 0.1f);
        vars->velocity.y += RANDOM_FLOAT(-0.1f, 0.1f);
        vars->velocity.z += RANDOM_FLOAT(-0.1f, 0.1f);
    }
    if (m_iHornetType == kRed) {
        // Red hornets slow down in turns: at 60 degrees off, delta is 0.5 and the speed 300.
        // Orange ones keep their full 800 and think at a steady 0.1 s.
        vars->velocity = vars->velocity * (m_flFlySpeed * delta);
        vars->nextthink = gpGlobals->time + RANDOM_FLOAT(0.1f, 0.3f);
    } else {
        vars->velocity = vars->velocity * m_flFlySpeed;
        vars->nextthink = gpGlobals->time + 0.1f;
    }
    vars->angles = UTIL_VecToAngles(vars->velocity);
    // Undoes the SOLID_NOT that TrackTouch sets on meeting the owner or another hornet, so it can
    // hit things again.
    vars->solid = SOLID_BBOX;

    // In single play a hornet close on its enemy jets at it once and stops hunting.
    if (!GameRulesIsMultiplayer() && m_hEnemyEntity && delta >= 0.4f &&
        (m_vecEnemyLastSeen - vars->origin).Length() <= kPuffRange) {
        MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, vars->origin);
        WRITE_BYTE(kTeSprite);
        WRITE_COORD(vars->origin.x);
        WRITE_COORD(vars->origin.y);
        WRITE_COORD(vars->origin.z);
        WRITE_SHORT(iHornetPuff);
        WRITE_BYTE(2);
        WRITE_BYTE(128);
        MESSAGE_END();
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, Pick(kBuzzSounds), 0.8f, ATTN_NORM, 0, PITCH_NORM);
        // An orange hornet leaves at 1600. With the stop time set to now, the think a second later
        // finds it passed and begins the removal, so no second jet can follow.
        vars->velocity = vars->velocity * 2;
        vars->nextthink = gpGlobals->time + 1.0f;
        m_flStopAttack = gpGlobals->time;
    }
}

void CHornet::TrackTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    if (!other) return;
    if (other->edict() == vars->owner || other->m_pevSelf->modelindex == vars->modelindex) {
        // Lets it pass through its owner or a fellow hornet; the next TrackTarget makes it solid
        // again.
        vars->solid = SOLID_NOT;
        return;
    }
    if (IRelationship(other) <= R_NO) {
        // Bounces off what it does not hate.
        Vector v = vars->velocity.Normalize();
        // Only the horizontal part turns round: (0.6, 0, -0.8) becomes (-0.6, 0, -0.8). The 4 unit
        // step moves it clear of the surface, and it leaves at its full m_flFlySpeed.
        v.x = -v.x;
        v.y = -v.y;
        vars->origin = vars->origin + v * 4;
        vars->velocity = v * m_flFlySpeed;
        return;
    }
    DieTouch(other);
}

// A dart makes no choice between friend and foe: any contact ends it.
void CHornet::DartTouch(CBaseEntity* other) { DieTouch(other); }

void CHornet::DieTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    // Walls and other things that take no damage get neither the sound nor the hit, but the hornet
    // still goes.
    if (other && other->m_pevSelf->takedamage) {
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, Pick(kHitSounds), 1.0f, ATTN_NORM, 0, PITCH_NORM);
        CBaseEntity* owner = Owner();
        // The owner is credited with the sting; if it no longer exists, the attacker is null.
        other->TakeDamage(vars, owner ? owner->m_pevSelf : nullptr, vars->dmg, DMG_BULLET);
    }
    // Hidden and no longer solid at once, but kept for a second, since the hit sound was started
    // on this entity.
    vars->modelindex = 0;
    vars->solid = SOLID_NOT;
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time + 1.0f;
}
