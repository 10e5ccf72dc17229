/*
 * Creates and runs the body parts thrown off by a gibbed victim. The static spawners build each
 * gib through NewGib, whose Spawn gives it bouncing movement, a think and a touch function; they
 * then place it at the victim, throw it against g_vecAttackDir or at random, scale its speed by
 * the victim's health and cap it last. From there the engine's callbacks drive it: touches leave
 * blood and play sounds, while WaitTillLand polls until the gib rests and hands it over to fading.
 * Sticky gibs swap both callbacks, and their first touch decides how long they last.
 */
#include "gib.h"

#include <algorithm>
#include <cmath>

#include "combat.h"
#include "sound.h"
#include "soundent.h"

namespace {

constexpr float kMaxGibSpeed = 1500.0f;
constexpr float kFirstLandCheck = 4.0f;  // seconds before a gib first looks whether it rests
constexpr float kLandCheckInterval = 0.5f;
constexpr float kStayTime = 25.0f;
constexpr int kBloodDecals = 5;
constexpr float kGibFriction = 0.55f;
constexpr float kGroundBounceDamping = 0.9f;
// A resting gib smells of meat to creatures nearby for a while.
constexpr int kMeatSmellVolume = 384;
constexpr float kMeatSmellDuration = 25.0f;
constexpr float kStickyGibLife = 10.0f;
constexpr float kImpactVolume = 0.8f;
constexpr float kImpactFullVolumeSpeed = 450.0f;

constexpr const char* kGermanGibModel = "models/germangibs.mdl";
constexpr const char* kHumanGibModel = "models/hgibs.mdl";
constexpr const char* kAlienGibModel = "models/agibs.mdl";
constexpr const char* kStickyGibModel = "models/stickygib.mdl";

CGib* NewGib(const char* model) {
    CGib* gib = GetClassPtr<CGib>(nullptr);
    gib->Spawn(model);
    return gib;
}

// Gibs of a badly hurt body fly faster.
float SpeedScaleForHealth(float health) {
    // The limits themselves fall into the faster group: a health of exactly -50 gives 2.0 and
    // exactly -200 gives 4.0.
    if (health > -50) return 0.7f;
    if (health > -200) return 2.0f;
    return 4.0f;
}

// A victim without an entity object counts as one that does not bleed, which turns off both the
// stains and the meat smell.
int VictimBloodColor(entvars_s* victim) {
    CBaseEntity* entity = CBaseEntity::Instance(victim);
    return entity ? entity->BloodColor() : DONT_BLEED;
}

}  // namespace

// Sets the defaults shared by the kinds of gib. Blood color, origin and velocity are left to the
// spawners, which fill them in afterwards and may replace the movement type, solidity and
// callbacks set here.
void CGib::Spawn(const char* model) {
    entvars_s* vars = m_pevSelf;
    vars->renderamt = 255;
    vars->rendermode = kRenderNormal;
    vars->renderfx = 0;
    vars->solid = SOLID_SLIDEBOX;
    vars->movetype = MOVETYPE_BOUNCE;
    vars->friction = kGibFriction;
    vars->classname = MAKE_STRING("gib");
    SET_MODEL(edict(), model);
    UTIL_SetSize(vars, Vector(0, 0, 0), Vector(0, 0, 0));

    m_iMaterial = matNone;
    m_iBloodDecalsLeft = kBloodDecals;
    m_flStayTime = kStayTime;
    vars->nextthink = gpGlobals->time + kFirstLandCheck;
    SetThink(&CGib::WaitTillLand);
    SetTouch(&CGib::BounceGibTouch);
}

void CGib::LimitVelocity() {
    const float speed = m_pevSelf->velocity.Length();
    // Normalizing only happens above the cap, so a zero vector never gets there. A speed of 3000
    // is halved in each component.
    if (speed > kMaxGibSpeed) m_pevSelf->velocity = m_pevSelf->velocity.Normalize() * kMaxGibSpeed;
}

// Polls every half second until the gib stands still. The think function is then replaced, so the
// smell is inserted once, and fading starts 25 s later: 29 s after the spawn at the earliest.
void CGib::WaitTillLand() {
    if (!IsInWorld()) {
        UTIL_Remove(this);
        return;
    }
    entvars_s* vars = m_pevSelf;
    if (vars->velocity.IsZero()) {
        SetThink(&CBaseEntity::SUB_StartFadeOut);
        vars->nextthink = gpGlobals->time + m_flStayTime;
        if (m_iBloodColor != DONT_BLEED)
            CSoundEnt::InsertSound(bits_SOUND_MEAT, vars->origin, kMeatSmellVolume, kMeatSmellDuration);
    } else {
        vars->nextthink = gpGlobals->time + kLandCheckInterval;
    }
}

// A touch on the ground only slows and levels the gib, and returns before the blood and sound
// below, which belong to impacts in flight.
void CGib::BounceGibTouch(CBaseEntity* other) {
    (void)other;
    entvars_s* vars = m_pevSelf;
    if (vars->flags & FL_ONGROUND) {
        // The loss repeats with each touch: 100 becomes 90, then 81.
        vars->velocity = vars->velocity * kGroundBounceDamping;
        // Pitch and roll are cleared together with their spin so that the gib lies flat; yaw keeps
        // turning.
        vars->angles.x = 0;
        vars->angles.z = 0;
        vars->avelocity.x = 0;
        vars->avelocity.z = 0;
        return;
    }

    if (!LanguageIsGerman() && m_iBloodDecalsLeft > 0 && m_iBloodColor != DONT_BLEED) {
        // The trace runs from 8 units above the gib to 16 below it. Starting higher keeps the
        // start out of the floor the gib is touching.
        const Vector spot = vars->origin + Vector(0, 0, 8);
        TraceResult tr;
        UTIL_TraceLine(spot, spot + Vector(0, 0, -24), ignore_monsters, edict(), &tr);
        UTIL_BloodDecalTrace(&tr, m_iBloodColor);
        // One stain is used up per such touch, without looking at what the trace hit, so at most
        // five traces are made per gib.
        m_iBloodDecalsLeft--;
    }

    // The range is inclusive, so one impact in three makes a sound.
    if (m_iMaterial != matNone && RANDOM_INT(0, 2) == 0) {
        // Only the vertical speed counts: 225 gives a volume of 0.4, and 450 or more gives the
        // full 0.8.
        const float volume = kImpactVolume * std::min(1.0f, std::fabs(vars->velocity.z) / kImpactFullVolumeSpeed);
        MaterialSoundRandom(edict(), m_iMaterial, volume);
    }
}

void CGib::StickyGibTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    // Both outcomes end in SUB_Remove and differ only in its time: 10 s on the world, or the next
    // think for anything else, including a null other.
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time + kStickyGibLife;

    // Only the world's walls hold a sticky gib.
    if (!other || !FClassnameIs(other->m_pevSelf, "worldspawn")) {
        vars->nextthink = gpGlobals->time;
        return;
    }

    TraceResult tr;
    // This must come before the velocity is cleared, as the velocity gives the direction in which
    // the wall is searched.
    UTIL_TraceLine(vars->origin, vars->origin + vars->velocity * 32, ignore_monsters, edict(), &tr);
    UTIL_BloodDecalTrace(&tr, m_iBloodColor);

    // The reversed surface normal points into the wall, and the gib is turned to face that way.
    vars->movedir = tr.plane_normal * -1;
    vars->angles = UTIL_VecToAngles(vars->movedir);
    vars->velocity = Vector(0, 0, 0);
    vars->avelocity = Vector(0, 0, 0);
    vars->movetype = MOVETYPE_NONE;
}

void CGib::SpawnHeadGib(entvars_s* victim) {
    CGib* gib = NewGib(LanguageIsGerman() ? kGermanGibModel : kHumanGibModel);
    entvars_s* vars = gib->m_pevSelf;
    vars->body = 0;

    if (victim) {
        vars->origin = victim->origin + victim->view_ofs;

        // Now and then the head flies at a player who can see it.
        edict_s* viewer = nullptr;
        // The range 0 to 100 holds 101 values, so this passes for 6 of them, about 6 percent. The
        // origin has to be set beforehand, because visibility is judged from the gib's position.
        if (RANDOM_INT(0, 100) <= 5) viewer = FIND_CLIENT_IN_VISIBLE_SET(gib->edict());
        if (!FNullEnt(viewer)) {
            const Vector eyes = viewer->vars.origin + viewer->vars.view_ofs;
            vars->velocity = (eyes - vars->origin).Normalize() * 300;
            vars->velocity.z += 100;
        } else {
            vars->velocity.x = RANDOM_FLOAT(-100, 100);
            vars->velocity.y = RANDOM_FLOAT(-100, 100);
            vars->velocity.z = RANDOM_FLOAT(200, 300);
        }

        vars->avelocity.x = RANDOM_FLOAT(100, 200);
        vars->avelocity.y = RANDOM_FLOAT(100, 300);
        gib->m_iBloodColor = VictimBloodColor(victim);
        // Scales whichever throw was chosen above: the 300 units toward a player become 210, 600
        // or 1200, before the extra lift is counted.
        vars->velocity = vars->velocity * SpeedScaleForHealth(victim->health);
    }
    gib->LimitVelocity();
}

void CGib::SpawnRandomGibs(entvars_s* victim, int count, bool human) {
    for (int i = 0; i < count; i++) {
        CGib* gib;
        entvars_s* vars;
        if (LanguageIsGerman()) {
            gib = NewGib(kGermanGibModel);
            vars = gib->m_pevSelf;
            vars->body = RANDOM_INT(0, 3);
        } else if (human) {
            gib = NewGib(kHumanGibModel);
            vars = gib->m_pevSelf;
            vars->body = RANDOM_INT(1, 5);  // body 0 is the head: only one of those
        } else {
            gib = NewGib(kAlienGibModel);
            vars = gib->m_pevSelf;
            vars->body = RANDOM_INT(0, 3);
        }

        if (victim) {
            // Somewhere inside the victim's box, flying away from the attack.
            vars->origin.x = victim->absmin.x + victim->size.x * RANDOM_FLOAT(0, 1);
            vars->origin.y = victim->absmin.y + victim->size.y * RANDOM_FLOAT(0, 1);
            // The extra unit keeps even the lowest pick above the bottom of the box.
            vars->origin.z = victim->absmin.z + victim->size.z * RANDOM_FLOAT(0, 1) + 1;

            vars->velocity = g_vecAttackDir * -1;
            // The jitter is added before the multiplication, so it grows with the speed: 0.25
            // becomes up to 100 units per second at 400.
            vars->velocity.x += RANDOM_FLOAT(-0.25f, 0.25f);
            vars->velocity.y += RANDOM_FLOAT(-0.25f, 0.25f);
            vars->velocity.z += RANDOM_FLOAT(-0.25f, 0.25f);
            vars->velocity = vars->velocity * RANDOM_FLOAT(300, 400);

            vars->avelocity.x = RANDOM_FLOAT(100, 200);
            vars->avelocity.y = RANDOM_FLOAT(100, 300);
            gib->m_iBloodColor = VictimBloodColor(victim);
            // With an attack direction of length 1 and no jitter, a health of -60 turns 300 to 400
            // into 600 to 800. At -200 or below it is 1200 to 1600, which LimitVelocity cuts to
            // 1500.
            vars->velocity = vars->velocity * SpeedScaleForHealth(victim->health);

            vars->solid = SOLID_BBOX;
            UTIL_SetSize(vars, Vector(0, 0, 0), Vector(0, 0, 0));
        }
        gib->LimitVelocity();
    }
}

void CGib::SpawnStickyGibs(entvars_s* victim, const Vector& origin, int count) {
    if (LanguageIsGerman()) return;  // no blood that sticks to walls there

    for (int i = 0; i < count; i++) {
        CGib* gib = NewGib(kStickyGibModel);
        entvars_s* vars = gib->m_pevSelf;
        vars->body = RANDOM_INT(0, 2);

        if (victim) {
            vars->origin.x = origin.x + RANDOM_FLOAT(-3, 3);
            vars->origin.y = origin.y + RANDOM_FLOAT(-3, 3);
            vars->origin.z = origin.z + RANDOM_FLOAT(-3, 3);

            vars->velocity = g_vecAttackDir * -1;
            vars->velocity.x += RANDOM_FLOAT(-0.15f, 0.15f);
            vars->velocity.y += RANDOM_FLOAT(-0.15f, 0.15f);
            vars->velocity.z += RANDOM_FLOAT(-0.15f, 0.15f);
            // This is fast enough that, for a direction of length 1, only the 0.7 scale (630)
            // stays clear of the cap; 1800 and 3600 are both cut to 1500.
            vars->velocity = vars->velocity * 900;

            vars->avelocity.x = RANDOM_FLOAT(250, 400);
            vars->avelocity.y = RANDOM_FLOAT(250, 400);
            gib->m_iBloodColor = VictimBloodColor(victim);
            vars->velocity = vars->velocity * SpeedScaleForHealth(victim->health);

            // Toss movement falls under gravity without bouncing, so the gib does not rebound from
            // the wall it should stick to.
            vars->movetype = MOVETYPE_TOSS;
            vars->solid = SOLID_BBOX;
            UTIL_SetSize(vars, Vector(0, 0, 0), Vector(0, 0, 0));
            gib->SetTouch(&CGib::StickyGibTouch);
            // Drops the WaitTillLand set by Spawn; StickyGibTouch installs the removal think on
            // the first contact.
            gib->SetThink(nullptr);
        }
        gib->LimitVelocity();
    }
}
