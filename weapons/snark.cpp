// The snark: hunts the best visible target every two seconds (and at once
// after a touch), bites what it touches, pops after 15 s. Typing players
// are never its target; its trail colour comes from sr_snarktrails.
#include <cstring>

#include "engine/game.h"
#include "engine/level_precache.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "engine/multidamage.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "weapons/explosives.h"

LINK_ENTITY_TO_CLASS(monster_snark, CSqueakGrenade)

float CSqueakGrenade::m_flNextBounceSoundTime = 0;

namespace {

constexpr float kLife = 15.0f;
constexpr float kThinkInterval = 0.1f;
constexpr float kHuntInterval = 2.0f;
// Added to the spawn time, this puts the first hunt more than eleven days away, so in practice
// only a touch starts it.
constexpr float kNoHunt = 1000000.0f;
constexpr int kLookRange = 512;
constexpr float kFarthest = 8192.0f;
constexpr float kHuntSpeed = 300.0f;
constexpr float kMaxAdjust = 1.2f;
constexpr float kWaterDamping = 0.9f;
constexpr float kWaterLift = 8.0f;
constexpr float kSpinRange = 100.0f;
constexpr float kStuckDistance = 1.0f;
constexpr float kDieSoundEarliest = 0.3f;
constexpr float kDieSoundLatest = 0.5f;
constexpr float kBiteInterval = 0.5f;
constexpr float kTouchInterval = 0.1f;
constexpr float kBounceSoundInterval = 0.5f;
constexpr float kRemoveDelay = 0.1f;
constexpr int kBloodAmount = 80;
// The beam that follows an entity (a temporary effect).
constexpr int kTeBeamFollow = 22;
constexpr int kTrailLife = 40;
constexpr int kTrailWidth = 5;

// Classifications of the relationship table.
constexpr int kClassPlayer = 2;
constexpr int kClassHumanPassive = 3;
constexpr int kClassHumanMilitary = 4;
constexpr int kClassAlienMilitary = 5;
constexpr int kClassInsect = 10;
constexpr int kClassAlienBioweapon = 13;

// The snark's sequence while it runs.
constexpr int kSequenceRun = 3;

constexpr const char* kSounds[] = {"squeek/sqk_blast1.wav", "common/bodysplat.wav",  "squeek/sqk_die1.wav",
                                   "squeek/sqk_hunt1.wav",  "squeek/sqk_hunt2.wav",  "squeek/sqk_hunt3.wav",
                                   "squeek/sqk_deploy1.wav"};

// One pair of hexadecimal characters of the trail text; missing characters
// count as no digits.
int TrailByte(const char* text, std::size_t length, std::size_t pair) {
    // The third element stays zero and ends the string for UTIL_axtoi. With "ff8040c0", pair 1
    // starts at index 2 and reads "80", which gives 128.
    char digits[3] = {0, 0, 0};
    const std::size_t at = pair * 2;
    if (at < length) digits[0] = text[at];
    if (at + 1 < length) digits[1] = text[at + 1];
    return UTIL_axtoi(digits);
}

// Anything that is not a player counts as not typing, so callers can pass whatever entity they
// hold.
bool IsTypingPlayer(CBaseEntity* entity) {
    CBasePlayer* player = ToBasePlayer(entity);
    return player && player->SRL_IsTyping();
}

}  // namespace

// Deadlines use FIELD_TIME, which keeps them relative to the level clock across a restore. A new
// member that must survive a save needs its own row here.
SAVE_TABLE(CSqueakGrenade) = {
    SAVE_FIELD(CSqueakGrenade, m_flDie, FIELD_TIME),
    SAVE_FIELD(CSqueakGrenade, m_vecTarget, FIELD_VECTOR),
    SAVE_FIELD(CSqueakGrenade, m_flNextHunt, FIELD_TIME),
    SAVE_FIELD(CSqueakGrenade, m_flNextHit, FIELD_TIME),
    SAVE_FIELD(CSqueakGrenade, m_posPrev, FIELD_POSITION_VECTOR),
    SAVE_FIELD(CSqueakGrenade, m_hOwner, FIELD_EHANDLE),
};
IMPLEMENT_SAVE_RESTORE(CSqueakGrenade, CBaseToggle);

void CSqueakGrenade::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_BBOX;
    vars->movetype = MOVETYPE_BOUNCE;
    SET_MODEL(edict(), "models/w_squeak.mdl");
    UTIL_SetSize(vars, Vector(-4, -4, 0), Vector(4, 4, 8));
    UTIL_SetOrigin(vars, vars->origin);

    SetTouch(&CSqueakGrenade::SuperBounceTouch);
    SetThink(&CSqueakGrenade::HuntThink);
    vars->nextthink = gpGlobals->time + kThinkInterval;
    vars->flags |= FL_MONSTER;
    // HuntThink still runs meanwhile, for its world, lifetime and water checks; only the part
    // after its hunt test waits.
    m_flNextHunt = gpGlobals->time + kNoHunt;
    vars->takedamage = DAMAGE_AIM;
    vars->health = gSkillData.snark_health;
    vars->gravity = 0.5f;
    vars->friction = 0.5f;
    // Starting value of the blast; SuperBounceTouch adds to it.
    vars->dmg = gSkillData.snark_dmg_pop;
    m_flViewConeCos = 0;
    m_flDie = gpGlobals->time + kLife;
    // The engine skips collisions between an entity and its owner, which keeps a fresh snark off
    // its thrower. SuperBounceTouch clears that field, hence this second reference.
    if (vars->owner) m_hOwner = CBaseEntity::Instance(vars->owner);
    // The member is static, so each spawn reopens the bounce sound window for all snarks at once.
    m_flNextBounceSoundTime = gpGlobals->time;
    vars->sequence = kSequenceRun;
    ResetSequenceInfo();
    StartTrail();
}

void CSqueakGrenade::StartTrail() {
    const char* text = CvarText(CvarId::sr_snarktrails);
    const std::size_t length = std::strlen(text);
    const int red = TrailByte(text, length, 0);
    const int green = TrailByte(text, length, 1);
    const int blue = TrailByte(text, length, 2);
    const int alpha = TrailByte(text, length, 3);
    // Zero alpha means no trail. The test has to precede MESSAGE_BEGIN, because a message once
    // begun must be ended.
    if (alpha == 0) return;
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    // The client reads these fields by position, so their order and widths must not change.
    WRITE_BYTE(kTeBeamFollow);
    WRITE_SHORT(entindex());
    WRITE_SHORT(g_sModelIndexSmokeTrail);
    WRITE_BYTE(kTrailLife);
    WRITE_BYTE(kTrailWidth);
    WRITE_BYTE(red);
    WRITE_BYTE(green);
    WRITE_BYTE(blue);
    WRITE_BYTE(alpha);
    MESSAGE_END();
}

void CSqueakGrenade::Precache() {
    PRECACHE_MODEL("models/w_squeak.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
}

int CSqueakGrenade::Classify() {
    // Breaks the endless recursion of two snarks hunting each other. A marks itself as insect and
    // asks B; B asks A, gets 10 and answers 13; A clears its mark and answers 13 too. Against a
    // player (2) the answer is 5.
    if (m_iCachedClass != 0) return m_iCachedClass;
    CBaseEntity* enemy = m_hEnemyEntity;
    if (!enemy) return kClassAlienBioweapon;
    // Asked back by the enemy while it answers, the snark is an insect.
    m_iCachedClass = kClassInsect;
    const int theirs = enemy->Classify();
    m_iCachedClass = 0;
    if (theirs == kClassPlayer || theirs == kClassHumanPassive || theirs == kClassHumanMilitary)
        return kClassAlienMilitary;
    return kClassAlienBioweapon;
}

// Creates no body parts; a high-pitched splat is all that is left of the snark.
void CSqueakGrenade::GibMonster() {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "common/bodysplat.wav", 0.75f, ATTN_NORM, 0, 200);
}

// Ends the snark by blast, whether its time ran out or it was shot. The gib argument is ignored,
// since GIB_ALWAYS is passed on below.
void CSqueakGrenade::Killed(entvars_s* attacker, int) {
    entvars_s* vars = m_pevSelf;
    vars->model = 0;
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time + kRemoveDelay;
    SetTouch(nullptr);
    // Must happen before RadiusDamage: the blast is centred on the snark itself and would
    // otherwise hurt it and enter Killed again.
    vars->takedamage = DAMAGE_NO;

    EMIT_SOUND_DYN(edict(), CHAN_ITEM, "squeek/sqk_blast1.wav", 1.0f, 0.5f, 0, PITCH_NORM);
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, vars->origin, 512, 3.0f);
    UTIL_BloodDrips(vars->origin, g_vecZero, BloodColor(), kBloodAmount);

    CBaseEntity* thrower = Thrower();
    // With no thrower the snark takes the credit itself. The damage is one snark_dmg_pop from
    // Spawn plus one per bite, so after three bites it is four times that value.
    RadiusDamage(vars, thrower ? thrower->m_pevSelf : vars, vars->dmg, 0, DMG_BLAST);

    // Puts back the owner that the first bounce cleared, before the base class handles the death.
    if (thrower) vars->owner = thrower->edict();
    CBaseMonster::Killed(attacker, GIB_ALWAYS);
}

void CSqueakGrenade::HuntThink() {
    entvars_s* vars = m_pevSelf;
    if (!IsInWorld()) {
        SetTouch(nullptr);
        UTIL_Remove(this);
        return;
    }
    StudioFrameAdvance();
    vars->nextthink = gpGlobals->time + kThinkInterval;

    // Checked before the hunt test, so the snark pops on time even if nothing ever touched it.
    // Killed replaces the think function and its time, so nothing further may run here.
    if (gpGlobals->time >= m_flDie) {
        g_vecAttackDir = vars->velocity.Normalize();
        vars->health = -1;
        Killed(vars, 0);
        return;
    }

    if (vars->waterlevel != 0) {
        if (vars->movetype == MOVETYPE_BOUNCE) vars->movetype = MOVETYPE_FLY;
        // Flying has no gravity, so the lift needs the damping as a limit: with v = 0.9v + 8 the
        // climb settles at 80 units per second.
        vars->velocity = vars->velocity * kWaterDamping;
        vars->velocity.z += kWaterLift;
    } else {
        vars->movetype = MOVETYPE_BOUNCE;
    }

    // Everything below runs only on a hunting pass, not on each think.
    if (m_flNextHunt > gpGlobals->time) return;
    m_flNextHunt = gpGlobals->time + kHuntInterval;

    UTIL_MakeVectors(vars->angles);
    CBaseEntity* enemy = m_hEnemyEntity;
    if (!enemy || !enemy->IsAlive()) {
        // Look rebuilds the visible list that SRL_BestVisibleEnemy walks, so it has to come first.
        // If nobody qualifies, the target becomes null.
        Look(kLookRange);
        m_hEnemyEntity = SRL_BestVisibleEnemy();
    }
    // A target that started typing is dropped for another.
    enemy = m_hEnemyEntity;
    if (enemy && IsTypingPlayer(enemy)) {
        Look(kLookRange);
        m_hEnemyEntity = SRL_BestVisibleEnemy();
    }

    const float left = m_flDie - gpGlobals->time;
    if (left >= kDieSoundEarliest && left <= kDieSoundLatest) {
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, "squeek/sqk_die1.wav", 1.0f, ATTN_NORM, 0, 100 + RANDOM_INT(0, 0x3F));
        CSoundEnt::InsertSound(bits_SOUND_COMBAT, vars->origin, 256, 0.25f);
    }

    enemy = m_hEnemyEntity;
    if (enemy) {
        // While the target is hidden, the last known direction is kept and the snark goes on that
        // way.
        if (FVisible(enemy)) m_vecTarget = (enemy->EyePosition() - vars->origin).Normalize();
        // Slow snarks keep their speed, fast ones lose most of it before the push is added. At
        // speed 300 the factor is 50 / 310, about 0.16, leaving 48; at rest it would be 5 and is
        // capped at 1.2.
        float adjust = 50.0f / (vars->velocity.Length() + 10.0f);
        if (adjust > kMaxAdjust) adjust = kMaxAdjust;
        vars->velocity = vars->velocity * adjust + m_vecTarget * kHuntSpeed;
    }

    if (vars->flags & FL_ONGROUND) {
        vars->avelocity = g_vecZero;
    } else if (vars->avelocity == g_vecZero) {
        vars->avelocity.x = RANDOM_FLOAT(-kSpinRange, kSpinRange);
        vars->avelocity.z = RANDOM_FLOAT(-kSpinRange, kSpinRange);
    }

    // Less than one unit of travel since the last hunting pass counts as stuck. A random
    // horizontal shove replaces the steering just computed, but the vertical speed stays.
    if ((vars->origin - m_posPrev).Length() < kStuckDistance) {
        vars->velocity.x = RANDOM_FLOAT(-kSpinRange, kSpinRange);
        vars->velocity.y = RANDOM_FLOAT(-kSpinRange, kSpinRange);
    }
    m_posPrev = vars->origin;

    // Only the yaw follows the motion; pitch and roll are zeroed to keep the body level.
    vars->angles = UTIL_VecToAngles(vars->velocity);
    vars->angles.z = 0;
    vars->angles.x = 0;
}

// Picks the strongest relationship, then the nearest. Distances are cut to whole units and a tie
// goes to the later entry: of 100.2 and 100.9, both 100, the one further down the list wins.
// Returns null when nothing qualifies.
CBaseEntity* CSqueakGrenade::SRL_BestVisibleEnemy() {
    CBaseEntity* best = nullptr;
    int bestRelationship = R_NO;
    int nearest = static_cast<int>(kFarthest);
    for (CBaseEntity* other = m_pVisibleLink; other; other = other->m_pVisibleLink) {
        if (!other->IsAlive() || IsTypingPlayer(other)) continue;
        const int relationship = IRelationship(other);
        const int distance = static_cast<int>((other->m_pevSelf->origin - m_pevSelf->origin).Length());
        if (relationship > bestRelationship) {
            bestRelationship = relationship;
            nearest = distance;
            best = other;
        } else if (relationship == bestRelationship && distance <= nearest) {
            nearest = distance;
            best = other;
        }
    }
    return best;
}

void CSqueakGrenade::SuperBounceTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    TraceResult tr = UTIL_GetGlobalTrace();
    // Touching the thrower before any bounce changes nothing, not even the timers.
    if (other && vars->owner && other->edict() == vars->owner) return;
    // From the first bounce on, it may bite its thrower too.
    vars->owner = nullptr;
    vars->angles.x = 0;
    vars->angles.z = 0;

    // At most one touch per 0.1 s gets past here, though the owner and angles above are reset on
    // each.
    if (m_flNextHit > gpGlobals->time) return;
    // The voice rises as life runs out: 95 with all 15 s left, 125 at half, 155 at the end.
    const float pitch = 155.0f - 60.0f * ((m_flDie - gpGlobals->time) / kLife);

    // The trace must have hit the touched entity itself, and an equal model index rules out other
    // snarks, so they don't bite each other.
    if (other && other->m_pevSelf->takedamage != DAMAGE_NO && m_flNextAttack < gpGlobals->time &&
        tr.hit == other->edict() && tr.hit->vars.modelindex != vars->modelindex) {
        CBaseEntity* thrower = Thrower();
        // Damage is gathered by TraceAttack and dealt by ApplyMultiDamage; clearing first keeps
        // leftovers of another attack out of this bite.
        ClearMultiDamage();
        other->TraceAttack(vars, gSkillData.snark_dmg_bite, gpGlobals->forward, &tr, DMG_SLASH);
        ApplyMultiDamage(vars, thrower ? thrower->m_pevSelf : vars);
        vars->dmg += gSkillData.snark_dmg_pop;
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "squeek/sqk_deploy1.wav", 1.0f, ATTN_NORM, 0, static_cast<int>(pitch));
        m_flNextAttack = gpGlobals->time + kBiteInterval;
    }

    m_flNextHit = gpGlobals->time + kTouchInterval;
    // Makes the very next think a hunting pass.
    m_flNextHunt = gpGlobals->time;

    // In multiplayer one window of 0.5 s is shared by all snarks, which keeps a swarm from
    // flooding the sound channels.
    if (GameRulesIsMultiplayer() && gpGlobals->time < m_flNextBounceSoundTime) return;
    if (!(vars->flags & FL_ONGROUND)) {
        const float pick = RANDOM_FLOAT(0, 1);
        const char* sound = pick <= 0.33f   ? "squeek/sqk_hunt1.wav"
                            : pick <= 0.66f ? "squeek/sqk_hunt2.wav"
                                            : "squeek/sqk_hunt3.wav";
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, sound, 1.0f, ATTN_NORM, 0, static_cast<int>(pitch));
        CSoundEnt::InsertSound(bits_SOUND_COMBAT, vars->origin, 256, 0.25f);
    } else {
        CSoundEnt::InsertSound(bits_SOUND_COMBAT, vars->origin, 100, 0.1f);
    }
    m_flNextBounceSoundTime = gpGlobals->time + kBounceSoundInterval;
}
