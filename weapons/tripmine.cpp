// The trip mine weapon: sticks a mine onto the surface ahead; while the
// trip-mine switch is on, its secondary attack sticks a flash mine.
#include <iterator>

#include "engine/game.h"
#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"
#include "weapons/firearms.h"

// Implements the carried mine, with both attacks going through SrlAttack and differing only in the
// kind written into the new mine. They share one reserve, so a flash mine costs the same single
// unit as a trip mine. SrlAttack retires the weapon on placing the last one, while Holster and
// WeaponIdle catch a reserve that is empty for other reasons. The view model also serves as the
// item on the ground, by means of a fixed body and sequence.
LINK_ENTITY_TO_CLASS(weapon_tripmine, CTripmine)

namespace {

constexpr int kDefaultAmmo = 1;
constexpr int kMaxCarry = 5;
constexpr float kReach = 128.0f;
constexpr float kMineOffset = 8.0f;
constexpr float kAttackDelay = 0.3f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kDestroyDelay = 0.1f;
constexpr float kIdleMin = 10.0f;
constexpr float kIdleMax = 15.0f;
// These values are stored directly in m_fFlashMine, which the mine tests as true or false, so the
// trip mine has to stay zero.
constexpr int kKindTrip = 0;
constexpr int kKindFlash = 1;

// The view model drawn as a weapon lying on the ground.
constexpr int kGroundBody = 3;
constexpr int kGroundSequence = 8;

// View animations.
constexpr int kAnimIdle1 = 0;
constexpr int kAnimIdle2 = 1;
constexpr int kAnimFidget = 4;
constexpr int kAnimHolster = 5;
constexpr int kAnimDraw = 6;

// The idle choices by a shared random real: up to the bound, that animation
// for that long.
struct TripIdle {
    // Bounds must rise from row to row, because WeaponIdle takes the first one that is not below
    // the random number.
    float upTo;
    int animation;
    float seconds;
};
constexpr TripIdle kIdles[] = {{0.25f, kAnimIdle1, 3.0f}, {0.75f, kAnimIdle2, 2.0f}, {1.0f, kAnimFidget, 100.0f / 30.0f}};

bool SwitchOn() { return CvarValue(CvarId::sr_trip_mod) != 0; }

}  // namespace

void CTripmine::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    m_iId = WEAPON_TRIPMINE;
    SET_MODEL(edict(), "models/v_tripmine.mdl");
    vars->body = kGroundBody;
    vars->sequence = kGroundSequence;
    vars->frame = 0;
    // Freezes the model on frame 0, so the item lies still.
    vars->framerate = 0;
    FallInit();
    m_iDefaultAmmo = kDefaultAmmo;
    // Outside deathmatch the item gets a box 32 units wide and 28 high.
    if (!GameRulesIsDeathmatch()) UTIL_SetSize(vars, Vector(-16, -16, 0), Vector(16, 16, 28));
}

void CTripmine::Precache() {
    PRECACHE_MODEL("models/v_tripmine.mdl");
    PRECACHE_MODEL("models/p_tripmine.mdl");
    // The mine is created in the middle of play, too late for precaching, so its resources are
    // loaded here.
    UTIL_PrecacheOther("monster_tripmine");
    m_usTripFireEvent = PRECACHE_EVENT(1, "events/tripfire.sc");
}

// Sets the absolute bounds from the origin by hand: 32 units wide, and from 5 below the origin to
// 28 above it.
void CTripmine::SetObjectCollisionBox() {
    m_pevSelf->absmin = m_pevSelf->origin + Vector(-16, -16, -5);
    m_pevSelf->absmax = m_pevSelf->origin + Vector(16, 16, 28);
}

int CTripmine::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "Trip Mine";
    info->iMaxAmmo1 = kMaxCarry;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = -1;
    info->iSlot = 4;
    info->iPosition = 2;
    info->iId = m_iId = WEAPON_TRIPMINE;
    // The negative weight ranks this weapon low when the game picks one for the player, so a mine
    // is rarely brought up unasked.
    info->iWeight = -10;
    info->iFlags = ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE;
    return 1;
}

int CTripmine::Deploy() {
    if (SwitchOn() && m_pPlayer) WeaponModMessage(m_pPlayer, "\nTRIPMINES\nSECONDAY FIRE: Place a flash mine.");
    return DefaultDeploy("models/v_tripmine.mdl", "models/p_tripmine.mdl", kAnimDraw, "trip");
}

void CTripmine::Holster(int) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    // The ownership bit goes at once, but the item itself is destroyed 0.1 s later. It must still
    // exist for the animation and sound below.
    if (PrimaryReserve(this) <= 0) {
        player->m_pevSelf->weapons &= ~(1 << WEAPON_TRIPMINE);
        SetThink(&CBasePlayerItem::DestroyItem);
        m_pevSelf->nextthink = gpGlobals->time + kDestroyDelay;
    }
    SendWeaponAnim(kAnimHolster);
    // Playing a silent sample on the weapon channel cuts off whatever was sounding there.
    EMIT_SOUND(player->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM);
}

void CTripmine::PrimaryAttack() { SrlAttack(kKindTrip); }

// With the switch off the button does nothing and sets no delay.
void CTripmine::SecondaryAttack() {
    if (SwitchOn()) SrlAttack(kKindFlash);
}

// Looks for a surface within 128 units along the aim, view kick included, and sticks a mine of the
// given kind on it. Ammunition is taken only when a surface was accepted, but the delays at the
// end apply to a miss as well.
void CTripmine::SrlAttack(int kind) {
    CBasePlayer* player = m_pPlayer;
    if (!player || PrimaryReserve(this) <= 0) return;
    entvars_s* vars = player->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle + vars->punchangle);
    const Vector source = player->GetGunPosition();
    TraceResult tr;
    UTIL_TraceLine(source, source + gpGlobals->forward * kReach, dont_ignore_monsters, player->edict(), &tr);
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usTripFireEvent, 0.0f, g_vecZero, g_vecZero, 0, 0, 0, 0, 0, 0);

    if (tr.fraction < 1.0f) {
        // Where the trace names no entity, the world stands in for it. Conveyor surfaces don't
        // take a mine.
        CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
        if (hit && !(hit->m_pevSelf->flags & FL_CONVEYOR)) {
            CBaseEntity* created = CBaseEntity::Create("monster_tripmine", tr.end_pos + tr.plane_normal * kMineOffset,
                                                       UTIL_VecToAngles(tr.plane_normal), player->edict());
            // The kind is set only after Create has returned, so code that runs during creation
            // can't tell a flash mine yet. The cast guards against a null result or another class.
            if (auto* mine = dynamic_cast<CTripmineGrenade*>(created)) mine->m_fFlashMine = kind;
            TakePrimary(this, 1);
            player->SetAnimation(PLAYER_ATTACK1);
            if (PrimaryReserve(this) <= 0) {
                RetireWeapon();
                // Returns early so that the timers of a retired weapon are left alone.
                return;
            }
        }
    }
    // Both attacks are held back together, so switching buttons doesn't get round the delay.
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kAttackDelay;
    m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kAttackDelay;
    m_flTimeWeaponIdle =
        UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), kIdleMin, kIdleMax);
}

void CTripmine::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player || m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
    if (PrimaryReserve(this) <= 0) {
        RetireWeapon();
        return;
    }
    SendWeaponAnim(kAnimDraw);
    const float pick = UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0, 1);
    // Walks to the first row whose bound reaches the number: 0.5 passes 0.25, stops at 0.75 and
    // plays the second idle for 2 s. The end test keeps the last row for anything larger.
    const TripIdle* choice = &kIdles[0];
    while (pick > choice->upTo && choice + 1 != std::end(kIdles)) ++choice;
    SendWeaponAnim(choice->animation);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + choice->seconds;
}
