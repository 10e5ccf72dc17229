// The crowbar's swing and throw, and the thrown crowbar's flight and strike.
#include "weapons/crowbar.h"

#include "common/const.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "engine/impact_effects.h"
#include "engine/multidamage.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"

// A primary attack traces a short reach ahead of the player; a hit deals its damage at once and
// leaves the decal to a later think, while a miss books one retry. A secondary attack turns the
// held weapon into a flying entity, or just adds one when the player has the crowbar rune. On its
// first touch that entity strikes, hides, packs a new crowbar into a weapon box and removes
// itself. The held weapon has a single think slot, shared by the retry and the decal, so booking
// one drops the other.
LINK_ENTITY_TO_CLASS(weapon_crowbar, CCrowbar)
LINK_ENTITY_TO_CLASS(flying_crowbar, CFlyingCrowbar)

namespace {

constexpr float kReach = 32.0f;
constexpr int kRuneCrowbar = 1;
constexpr float kRuneDamage = 300.0f;
constexpr float kMissDelay = 0.5f;
constexpr float kHitDelay = 0.25f;
constexpr float kRetryDelay = 0.1f;
constexpr float kSmackDelay = 0.2f;
constexpr float kThrowDelay = 0.5f;
constexpr float kThrowSpeed = 500.0f;
constexpr float kThrowSpin = -1000.0f;
constexpr float kThrowGravity = 0.5f;
constexpr float kHolsterDelay = 0.5f;
constexpr int kWaterSubmerged = 3;
constexpr int kBodyVolume = 128;
constexpr int kWallVolume = 512;
// Scales the loudness of a blow on a living body: 0.1 * 512 gives a weapon volume of 51, against
// 512 for a wall.
constexpr float kFleshWallFactor = 0.1f;

constexpr int kAnimDraw = 1;
constexpr int kAnimHolster = 2;
constexpr int kAnimHits[] = {3, 6, 8};  // by (swing count mod 2) + 1, wrapping to 0 past 2

constexpr float kFlyingDamage = 90.0f;
constexpr float kBubbleInterval = 0.25f;
constexpr float kBoxLife = 240.0f;
constexpr float kRuneBoxLife = 3.0f;
constexpr float kBounceBack = 300.0f;
constexpr float kBounceProbe = 100.0f;
constexpr float kRemoveDelay = 0.1f;
constexpr int kSparks = 3;
constexpr int kClassNone = 0;
constexpr int kClassMachine = 1;

const char* const kHitBody[] = {"weapons/cbar_hitbod1.wav", "weapons/cbar_hitbod2.wav", "weapons/cbar_hitbod3.wav"};
const char* const kHitWorld[] = {"weapons/cbar_hit1.wav", "weapons/cbar_hit2.wav"};

// A motionless crowbar has no direction to normalize, so it counts as heading straight up, and the
// damage and bounce code still get a unit vector.
Vector Direction(const Vector& velocity) { return velocity == g_vecZero ? Vector(0, 0, 1) : velocity.Normalize(); }

}  // namespace

// Turns a hull hit, which tells where a box stopped, into a point that a thin line really reaches.
// If neither the centre line nor a corner line hits, the caller's trace stays as it was.
void FindHullIntersection(const Vector& source, TraceResult& tr, const Vector& mins, const Vector& maxs,
                          edict_s* ignore) {
    // The line runs twice as far as the hull got, because the box stops short of the surface by
    // its own half width: a hull stopped 20 units away is probed out to 40.
    const Vector hullEnd = source + (tr.end_pos - source) * 2;
    TraceResult probe;
    UTIL_TraceLine(source, hullEnd, dont_ignore_monsters, ignore, &probe);
    if (probe.fraction < 1.0f) {
        tr = probe;
        return;
    }
    // Index 0 is the low corner and 1 the high one, so the three loops of two visit all 8 corners
    // of the box.
    const Vector* bounds[2] = {&mins, &maxs};
    float nearest = 1000000.0f;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const Vector end(hullEnd.x + bounds[i]->x, hullEnd.y + bounds[j]->y, hullEnd.z + bounds[k]->z);
                UTIL_TraceLine(source, end, dont_ignore_monsters, ignore, &probe);
                if (probe.fraction >= 1.0f) continue;
                const float distance = (probe.end_pos - source).Length();
                if (distance < nearest) {
                    tr = probe;
                    nearest = distance;
                }
            }
}

void CCrowbar::Spawn() {
    Precache();
    m_iId = WEAPON_CROWBAR;
    SET_MODEL(edict(), "models/w_crowbar.mdl");
    // The crowbar has no clip; -1 marks that here and again in the item info, where the ammunition
    // names are null.
    m_iClip = -1;
    FallInit();
}

void CCrowbar::Precache() {
    PRECACHE_MODEL("models/v_crowbar.mdl");
    PRECACHE_MODEL("models/w_crowbar.mdl");
    PRECACHE_MODEL("models/p_crowbar.mdl");
    for (const char* s : kHitWorld) PRECACHE_SOUND(s);
    for (const char* s : kHitBody) PRECACHE_SOUND(s);
    PRECACHE_SOUND("weapons/cbar_miss1.wav");
    // The thrown crowbar and the box it ends up in are created in mid-game, when the engine no
    // longer accepts new precaches, so their resources are loaded along with the weapon's.
    UTIL_PrecacheOther("flying_crowbar");
    PRECACHE_MODEL("models/w_weaponbox.mdl");
    m_usSwingEvent = PRECACHE_EVENT(1, "events/crowbar.sc");
}

int CCrowbar::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = nullptr;
    info->iMaxAmmo1 = -1;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = -1;
    info->iSlot = 0;
    info->iPosition = 0;
    info->iId = WEAPON_CROWBAR;
    info->iFlags = 0;
    info->iWeight = 0;
    return 1;
}

int CCrowbar::Deploy() {
    // Cancels a retry or decal that is still booked from before the weapon was put away.
    m_pevSelf->nextthink = 0;
    if (CvarValue(CvarId::sr_cbar_mod) != 0 && m_pPlayer)
        WeaponModMessage(m_pPlayer, "\nCROWBAR\nSECONDARY FIRE: Throw crowbar.", 1.0f);
    return DefaultDeploy("models/v_crowbar.mdl", "models/p_crowbar.mdl", kAnimDraw, "crowbar", 0, 0);
}

void CCrowbar::Holster(int) {
    if (m_pPlayer) m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(kAnimHolster);
}

// A miss is tried once more 0.1 s later, which lets a swing catch something that moves into reach.
// If the retry hits, the next attack is due 0.1 + 0.25 = 0.35 s after the first swing instead of
// 0.5 s.
void CCrowbar::PrimaryAttack() {
    if (!Swing(true)) {
        SetThink(&CCrowbar::SwingAgain);
        m_pevSelf->nextthink = gpGlobals->time + kRetryDelay;
    }
}

// Passing false keeps a second miss quiet: it sets no new delay, plays no player animation and
// books no further retry.
void CCrowbar::SwingAgain() { Swing(false); }

void CCrowbar::Smack() { DecalGunshot(&m_trLastHit, BULLET_PLAYER_CROWBAR); }

// Returns false on a miss or without a player. The flag tells the player's own swing from the
// delayed retry and matters just on a miss.
bool CCrowbar::Swing(bool first) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return false;
    entvars_s* pv = player->m_pevSelf;
    UTIL_MakeVectors(pv->v_angle);
    const Vector forward = gpGlobals->forward;
    const Vector source = player->GetGunPosition();
    Vector end = source + forward * kReach;

    TraceResult tr;
    UTIL_TraceLine(source, end, dont_ignore_monsters, player->edict(), &tr);
    if (tr.fraction >= 1.0f) {
        // The thin line missed, so a head-sized box is swept along the same path to catch targets
        // slightly off the aim.
        UTIL_TraceHull(source, end, dont_ignore_monsters, head_hull, player->edict(), &tr);
        if (tr.fraction < 1.0f) {
            CBaseEntity* hit = CBaseEntity::Instance(tr.hit);
            // World and brush surfaces need an exact contact point for the decal and the texture
            // sound; for other entities the box's own hit is good enough.
            if (!hit || hit->IsBSPModel())
                FindHullIntersection(source, tr, VEC_DUCK_HULL_MIN, VEC_DUCK_HULL_MAX, player->edict());
            end = tr.end_pos;
        }
    }

    const float zero[3] = {0, 0, 0};
    // Played before the result is looked at, so a miss and a hit both send it, and so does the
    // retry.
    PLAYBACK_EVENT(1, player->edict(), m_usSwingEvent, 0.0f, zero, zero, 0, 0, 0, 0, 0, 0);

    if (tr.fraction >= 1.0f) {
        if (first) {
            m_flNextPrimaryAttack = Now() + kMissDelay;
            player->SetAnimation(PLAYER_ATTACK1);
        }
        return false;
    }

    // An even count gives index 1, animation 6; an odd count gives index 2, animation 8. Hits in a
    // row therefore alternate between the two.
    SendWeaponAnim(kAnimHits[(m_iSwingCount % 2 + 1) % 3]);
    m_iSwingCount++;
    player->SetAnimation(PLAYER_ATTACK1);

    int damage = player->m_iRune == kRuneCrowbar ? static_cast<int>(kRuneDamage) : static_cast<int>(gSkillData.plr_crowbar);
    // TraceAttack only gathers damage and ApplyMultiDamage deals it, so the gathered total must be
    // cleared first or earlier damage would be added to this blow.
    ClearMultiDamage();
    CBaseEntity* victim = CBaseEntity::Instance(tr.hit);
    // A trace that names no entity is treated as having hit the world, which is edict 0.
    if (!victim) victim = CBaseEntity::Instance(INDEXENT(0));
    // In single player a swing made within a second of the weapon becoming ready does half damage,
    // with the fraction dropped: 15 becomes 7. A retry falls in that window too, since the miss
    // has just pushed the ready time forward.
    if (m_flNextPrimaryAttack + 1 >= Now() && !GameRulesIsMultiplayer()) damage /= 2;
    if (victim) victim->TraceAttack(pv, static_cast<float>(damage), forward, &tr, DMG_CLUB);
    ApplyMultiDamage(pv, pv);

    float factor = 1.0f;
    bool hitWorld = true;
    // Entities of class none or machine sound and mark like a wall. The test for life comes after
    // the damage has been applied, so it sees the result of this very blow.
    if (victim && victim->Classify() != kClassNone && victim->Classify() != kClassMachine) {
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, kHitBody[RANDOM_INT(0, 2)], 1.0f, ATTN_NORM, 0, PITCH_NORM);
        player->m_iWeaponVolume = kBodyVolume;
        if (!victim->IsAlive()) return true;
        factor = kFleshWallFactor;
        hitWorld = false;
    }
    if (hitWorld) {
        // The texture trace goes twice as far as the swing, so that it passes into the surface
        // that was hit rather than ending on it.
        float volume = TEXTURETYPE_PlaySound(&tr, source, source + (end - source) * 2, BULLET_PLAYER_CROWBAR);
        if (GameRulesIsMultiplayer()) volume = 1.0f;
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, kHitWorld[RANDOM_INT(0, 1)], volume, ATTN_NORM, 0,
                       98 + RANDOM_INT(0, 3));
        m_trLastHit = tr;
    }
    player->m_iWeaponVolume = static_cast<int>(factor * kWallVolume);
    m_flNextPrimaryAttack = Now() + kHitDelay;
    SetThink(&CCrowbar::Smack);
    // The decal waits 0.2 s, so Smack has to work from the saved trace, not from the local one.
    m_pevSelf->nextthink = gpGlobals->time + kSmackDelay;
    return true;
}

void CCrowbar::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player || CvarValue(CvarId::sr_cbar_mod) == 0 || player->m_pevSelf->waterlevel == kWaterSubmerged) return;
    entvars_s* pv = player->m_pevSelf;
    // The vectors come from the view angles here: whatever ran since the
    // pre-think may have made others.
    UTIL_MakeVectors(pv->v_angle);
    const Vector forward = gpGlobals->forward;
    const Vector right = gpGlobals->right;
    const Vector source = player->GetGunPosition() + right * 8 + forward * 16;
    Vector angles = UTIL_VecToAngles(forward);
    // The forward z lies between -1 and 1, so the roll stays between -91 and -89 degrees and the
    // crowbar flies on its side.
    angles.z = forward.z - 90;

    CBaseEntity* created = CBaseEntity::Create("flying_crowbar", source, angles, player->edict());
    if (auto* flying = dynamic_cast<CFlyingCrowbar*>(created)) {
        // The thrower's own speed is added: running forward at 200 he throws at 700, standing
        // still at 500.
        flying->m_pevSelf->velocity = forward * kThrowSpeed + pv->velocity;
        flying->m_pevSelf->angles = angles;
        flying->m_pevSelf->avelocity.x = kThrowSpin;
        flying->m_pevSelf->gravity = kThrowGravity;
        flying->m_pPlayer = player;
    }

    player->SetAnimation(PLAYER_ATTACK1);
    EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/cbar_miss1.wav", 1.0f, ATTN_NORM, 0, 94 + RANDOM_INT(0, 15));
    m_flNextSecondaryAttack = Now() + kThrowDelay;

    // With the rune the crowbar stays in hand, so he can throw again after half a second.
    if (player->m_iRune == kRuneCrowbar) {
        SendWeaponAnim(m_iSwingCount % 2 == 0 ? 3 : 1);
        m_iSwingCount++;
        return;
    }
    // The player lets go of the item before it is destroyed, and his active item is cleared last.
    // Only the local player pointer is used from here on, because this weapon is on its way out.
    player->RemovePlayerItem(this);
    pv->weapons &= ~(1 << WEAPON_CROWBAR);
    DestroyItem();
    player->m_pActiveItem = nullptr;
}

void CFlyingCrowbar::Precache() {
    PRECACHE_MODEL("models/w_crowbar.mdl");
    PRECACHE_SOUND("weapons/cbar_hitbod1.wav");
    PRECACHE_SOUND("weapons/cbar_hit1.wav");
    PRECACHE_SOUND("weapons/cbar_miss1.wav");
}

void CFlyingCrowbar::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_TOSS;
    vars->solid = SOLID_BBOX;
    SET_MODEL(edict(), "models/w_crowbar.mdl");
    UTIL_SetOrigin(vars, vars->origin);
    // The size is set after the model, because setting a model also sets the bounds.
    UTIL_SetSize(vars, Vector(-4, -4, -4), Vector(4, 4, 4));
    // Kept apart from the edict's owner field, which BubbleThink clears after a quarter of a
    // second; the damage can still be credited after that.
    if (vars->owner) m_hOwner = CBaseEntity::Instance(vars->owner);
    SetThink(&CFlyingCrowbar::BubbleThink);
    vars->nextthink = gpGlobals->time + kBubbleInterval;
    SetTouch(&CFlyingCrowbar::SpinTouch);
}

void CFlyingCrowbar::BubbleThink() {
    entvars_s* vars = m_pevSelf;
    vars->owner = nullptr;  // from now on it can strike its thrower
    vars->nextthink = gpGlobals->time + kBubbleInterval;
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/cbar_miss1.wav", 1.0f, ATTN_NORM, 0, 120);
    // The trail covers the last tenth of a second of flight, 50 units at a speed of 500.
    if (vars->waterlevel != 0) UTIL_BubbleTrail(vars->origin - vars->velocity * 0.1f, vars->origin, 1);
}

CBasePlayer* CFlyingCrowbar::StillHereThrower() {
    CBasePlayer* owner = ToBasePlayer(m_hOwner);
    // A handle reads as null once its entity is gone, so the raw pointer is only compared with it
    // and never followed.
    return owner && owner == m_pPlayer ? owner : nullptr;
}

void CFlyingCrowbar::SpinTouch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    if (other && other->m_pevSelf->takedamage != DAMAGE_NO) {
        // The engine leaves the trace of the current touch in its globals; it has to be fetched
        // before another trace overwrites it.
        TraceResult tr = UTIL_GetGlobalTrace();
        ClearMultiDamage();
        other->TraceAttack(vars, kFlyingDamage, Direction(vars->velocity), &tr, DMG_NEVERGIB);
        CBaseEntity* owner = m_hOwner;
        // If the thrower has gone, the crowbar itself is credited with the damage.
        ApplyMultiDamage(vars, owner ? owner->m_pevSelf : vars);
    }

    if (other && other->IsPlayer()) {
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "weapons/cbar_hitbod1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    } else {
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "weapons/cbar_hit1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        if (UTIL_PointContents(vars->origin) != CONTENTS_WATER)
            for (int i = 0; i < kSparks; ++i) UTIL_Sparks(vars->origin);
    }

    // The entity lives on for another 0.1 s so that it is not removed inside its own touch. Until
    // then it must be unseen, without substance and deaf to touches, or it could strike twice.
    vars->effects |= EF_NODRAW;
    vars->solid = SOLID_NOT;
    SetTouch(nullptr);

    CBaseEntity* crowbar = CBaseEntity::Create("weapon_crowbar", vars->origin, vars->angles, edict());
    CBaseEntity* created = CBaseEntity::Create("weaponbox", vars->origin, vars->angles, edict());
    CWeaponBox* box = dynamic_cast<CWeaponBox*>(created);
    auto* item = dynamic_cast<CBasePlayerItem*>(crowbar);
    // Both the box and the weapon are needed. If either could not be made, the one that was is
    // removed, so no stray entity stays behind.
    if (box && item) {
        box->m_pevSelf->angles.x = 0;
        box->m_pevSelf->angles.z = 0;
        box->SetThink(&CWeaponBox::Kill);
        box->m_pevSelf->nextthink = gpGlobals->time + kBoxLife;
        box->PackWeapon(item);
        // A thrower with the rune still has his own crowbar, so this box goes after 3 s instead of
        // 240.
        if (CBasePlayer* thrower = StillHereThrower(); thrower && thrower->m_iRune == kRuneCrowbar)
            box->m_pevSelf->nextthink = gpGlobals->time + kRuneBoxLife;

        TraceResult probe;
        // Looks 100 units along the flight for the surface that was struck and sends the box off
        // along its normal: a wall facing +x gives a velocity of (300, 0, 0). With nothing found,
        // the box simply drops.
        UTIL_TraceLine(vars->origin, vars->origin + Direction(vars->velocity) * kBounceProbe, dont_ignore_monsters,
                       edict(), &probe);
        box->m_pevSelf->velocity = probe.fraction < 1.0f ? probe.plane_normal * kBounceBack : g_vecZero;
    } else {
        if (created) UTIL_Remove(created);
        if (crowbar) UTIL_Remove(crowbar);
    }

    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time + kRemoveDelay;
}
