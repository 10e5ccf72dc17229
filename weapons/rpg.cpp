// The rocket launcher, its rockets and the laser spot that guides them.
#include "weapons/rpg.h"

#include "common/const.h"
#include "engine/combat.h"
#include "engine/game.h"
#include "engine/sound.h"
#include "entities/sprites.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/firearms.h"

// Launches rockets that steer toward a laser spot, and keeps launcher, rocket and spot in step.
// The launcher places the spot where the player aims and counts its rockets in flight; while that
// count is above 0 and the spot is on, it refuses to reload or be put away. A rocket coasts
// briefly, ignites, then thinks every 0.1 s, picking a spot by class name and turning toward it.
// When it hits or stalls it reports back, which frees the launcher. Rocket and launcher can
// outlive one another, so links go through checked handles.
LINK_ENTITY_TO_CLASS(weapon_rpg, CRpg)
LINK_ENTITY_TO_CLASS(rpg_rocket, CRpgRocket)
LINK_ENTITY_TO_CLASS(laser_spot, CLaserSpot)

SAVE_TABLE(CRpg) = {
    SAVE_FIELD(CRpg, m_fSpotActive, FIELD_INTEGER),
    SAVE_FIELD(CRpg, m_cActiveRockets, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CRpg, CBasePlayerWeapon);

SAVE_TABLE(CRpgRocket) = {
    SAVE_FIELD(CRpgRocket, m_flIgniteTime, FIELD_TIME),
    SAVE_FIELD(CRpgRocket, m_pLauncher, FIELD_CLASSPTR),
};
// The rocket has its own Save and Restore, because Restore must check the launcher pointer and
// rebuild the handle from it.
SAVE_TABLE_COUNT(CRpgRocket);

namespace {

constexpr int kClipSize = 1;
constexpr int kMaxRockets = 5;
constexpr int kVolume = 1000;
constexpr int kFlash = 512;
constexpr float kFireDelay = 1.5f;
constexpr float kToggleDelay = 0.2f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kReloadRefusedDelay = 0.5f;
// Slightly longer than the 2.0 s reload, so the spot comes back just after the rocket is loaded.
constexpr float kSpotSuspend = 2.1f;
constexpr float kReloadTime = 2.0f;
constexpr float kAimDistance = 8192.0f;
constexpr float kMuzzleForward = 16.0f;
constexpr float kMuzzleRight = 8.0f;
constexpr float kMuzzleDown = 8.0f;
constexpr float kDryIdle = 1.0f;
constexpr float kLongIdle = 6.0f;
constexpr float kShortIdle = 3.0f;
constexpr float kFidgetAbove = 0.75f;

// View animations.
constexpr int kAnimIdle = 0;
constexpr int kAnimFidget = 1;
constexpr int kAnimReload = 2;
constexpr int kAnimHolster = 4;
constexpr int kAnimDraw = 5;
constexpr int kAnimDrawEmpty = 7;
constexpr int kAnimIdleEmpty = 8;
constexpr int kAnimFidgetEmpty = 9;

// The rocket.
constexpr float kLaunchSpeed = 250.0f;
constexpr float kIgniteDelay = 0.4f;
constexpr float kSteerInterval = 0.1f;
constexpr float kBoostTime = 1.0f;
constexpr float kBoost = 400.0f;
constexpr float kWaterSpeed = 300.0f;
constexpr float kAirSpeed = 2000.0f;
// A rocket flying straight keeps 0.2 + 0.798 = 0.998 of its speed per step, so 2000 becomes 1996.
// From 2000 it takes about 144 steps, some 14 s, to fall below kStallSpeed. Turning costs more,
// since the old and new directions no longer add up fully.
constexpr float kCruiseKeep = 0.798f;
constexpr float kStallSpeed = 1500.0f;
constexpr float kSpotReach = 4096.0f;
constexpr float kSpotClear = 0.9f;
constexpr float kDamage = 120.0f;
constexpr float kModDamage = 100.0f;
constexpr int EF_LIGHT = 64;
constexpr int kTrailLife = 40;  // tenths of a second
constexpr int kTrailWidth = 5;

const char* const kMotorSound = "weapons/rocket1.wav";

bool SwitchOn() { return CvarValue(CvarId::sr_rpg_mod) != 0; }

// Caps the length and keeps the direction; a shorter vector, zero included, comes back unchanged.
Vector Clamped(const Vector& v, float most) { return v.Length() > most ? v.Normalize() * most : v; }

}  // namespace

// ---- Launcher ------------------------------------------------------------------------------

void CRpg::Spawn() {
    Precache();
    m_iId = WEAPON_RPG;
    SET_MODEL(edict(), "models/w_rpg.mdl");
    m_fSpotActive = 1;
    // In multiplayer the 2 rockets become 1 in the clip and 1 in reserve when AddPrimaryAmmo fills
    // the empty clip.
    m_iDefaultAmmo = GameRulesIsMultiplayer() ? 2 : 1;
    FallInit();
}

void CRpg::Precache() {
    PRECACHE_MODEL("models/w_rpg.mdl");
    PRECACHE_MODEL("models/v_rpg.mdl");
    PRECACHE_MODEL("models/p_rpg.mdl");
    PRECACHE_SOUND("items/9mmclip1.wav");
    // The spot and rocket are created during play, so their models and sounds must be precached
    // along with the launcher.
    UTIL_PrecacheOther("laser_spot");
    UTIL_PrecacheOther("rpg_rocket");
    PRECACHE_SOUND("weapons/rocketfire1.wav");
    PRECACHE_SOUND("weapons/glauncher.wav");
    m_usFireEvent = PRECACHE_EVENT(1, "events/rpg.sc");
}

int CRpg::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "rockets";
    info->iMaxAmmo1 = kMaxRockets;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = kClipSize;
    info->iSlot = 3;
    info->iPosition = 0;
    info->iId = m_iId = WEAPON_RPG;
    info->iFlags = 0;
    info->iWeight = 20;
    return 1;
}

int CRpg::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CRpg::Deploy() {
    if (SwitchOn() && m_pPlayer) WeaponModMessage(m_pPlayer, "\nRPG\nDamage is lowered.");
    return DefaultDeploy("models/v_rpg.mdl", "models/p_rpg.mdl", m_iClip ? kAnimDraw : kAnimDrawEmpty, "rpg");
}

// Putting the launcher away removes the spot, so it is refused while a rocket is being guided.
// Switching the spot off lifts the refusal.
int CRpg::CanHolster() { return (m_fSpotActive && m_cActiveRockets > 0) ? 0 : 1; }

// Gives null both when the spot entity is gone and when the handle leads to something that is not
// a CLaserSpot; callers need only the one test.
CLaserSpot* CRpg::LaserSpot() const { return dynamic_cast<CLaserSpot*>(static_cast<CBaseEntity*>(m_hLaserSpot)); }

void CRpg::KillSpot(int gibMode) {
    if (CLaserSpot* spot = LaserSpot()) spot->Killed(nullptr, gibMode);
    m_hLaserSpot = nullptr;
}

void CRpg::Holster(int) {
    m_fInReload = 0;
    if (m_pPlayer) m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(kAnimHolster);
    // m_fSpotActive is left as it was, so a spot that was on is made anew by UpdateSpot after the
    // next draw.
    KillSpot(GIB_NEVER);
}

void CRpg::SecondaryAttack() {
    // Switching on creates nothing here; the next UpdateSpot does. Switching off removes the spot
    // at once, and rockets in flight then lose it as a target.
    m_fSpotActive = !m_fSpotActive;
    if (!m_fSpotActive) KillSpot(GIB_NORMAL);
    m_flNextSecondaryAttack = Now() + kToggleDelay;
}

void CRpg::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    if (m_iClip <= 0) {
        PlayEmptySound();
        UpdateSpot();
        return;
    }
    entvars_s* owner = player->m_pevSelf;
    player->m_iWeaponVolume = kVolume;
    player->m_iWeaponFlash = kFlash;
    player->SetAnimation(PLAYER_ATTACK1);

    UTIL_MakeVectors(owner->v_angle);
    // Starts the rocket 16 units ahead, 8 to the right and 8 below the eye position, near the
    // launcher's muzzle.
    const Vector source = player->GetGunPosition() + gpGlobals->forward * kMuzzleForward +
                          gpGlobals->right * kMuzzleRight - gpGlobals->up * kMuzzleDown;
    CRpgRocket* rocket = CRpgRocket::CreateRpgRocket(source, owner->v_angle, player, this);
    // Creating the rocket made vectors of its own.
    UTIL_MakeVectors(owner->v_angle);
    if (rocket) {
        const Vector forward = gpGlobals->forward;
        // Adds the player's speed along the aim. Running forward at 300 adds 300 to the launch
        // speed, pure sidestepping adds nothing, and backing away takes some off.
        rocket->m_pevSelf->velocity = rocket->m_pevSelf->velocity + forward * DotProduct(owner->velocity, forward);
    }
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usFireEvent, 0.0f, g_vecZero, g_vecZero, 0, 0, 0, 0, 0, 0);

    m_iClip--;
    m_flNextPrimaryAttack = Now() + kFireDelay;
    m_flTimeWeaponIdle = Now() + kFireDelay;
    UpdateSpot();
}

void CRpg::Reload() {
    CBasePlayer* player = m_pPlayer;
    if (!player || m_iClip == kClipSize || player->m_iAmmoRockets <= 0) return;
    // Set before the refusal below. The automatic reload in ItemPostFrame waits for this time, so
    // a launcher still guiding a rocket retries about twice a second and not every frame.
    m_flNextPrimaryAttack = Now() + kReloadRefusedDelay;
    if (m_fSpotActive && m_cActiveRockets > 0) return;
    if (m_fSpotActive) {
        // Hides the spot during the reload and blocks the toggle for the same 2.1 s, so the player
        // cannot switch it while it is suspended.
        if (CLaserSpot* spot = LaserSpot()) {
            spot->Suspend(kSpotSuspend);
            m_flNextSecondaryAttack = Now() + kSpotSuspend;
        }
    }
    // DefaultReload sets an idle time of its own, so this one has to be written after it succeeds.
    if (m_iClip == 0 && DefaultReload(kClipSize, kAnimReload, kReloadTime)) m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
}

// Moves the spot to the first thing in the line of aim, creating it if there is none. The trace
// ignores the player, who would otherwise block it at the start.
void CRpg::UpdateSpot() {
    CBasePlayer* player = m_pPlayer;
    if (!player || !m_fSpotActive) return;
    CLaserSpot* spot = LaserSpot();
    if (!spot) {
        spot = CLaserSpot::CreateSpot();
        m_hLaserSpot = spot;
        if (!spot) return;
    }
    UTIL_MakeVectors(player->m_pevSelf->v_angle);
    const Vector source = player->GetGunPosition();
    TraceResult tr;
    UTIL_TraceLine(source, source + gpGlobals->forward * kAimDistance, dont_ignore_monsters, player->edict(), &tr);
    UTIL_SetOrigin(spot->m_pevSelf, tr.end_pos);
}

void CRpg::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    // Done before the idle-time check, so the spot follows the aim on each idle call and not just
    // when an animation is due.
    UpdateSpot();
    ResetEmptySound();
    if (!player || m_flTimeWeaponIdle > Now()) return;
    const int type = m_iPrimaryAmmoType;
    if (type <= 0 || type >= MAX_AMMO_SLOTS || player->m_rgAmmo[type] <= 0) {
        m_flTimeWeaponIdle = Now() + kDryIdle;
        return;
    }
    const float r = UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0, 1);
    int animation;
    // The fidget needs a roll above 0.75 with the spot off, so with the spot on the plain idle is
    // the one played.
    if (r <= kFidgetAbove || m_fSpotActive) {
        animation = m_iClip == 0 ? kAnimIdleEmpty : kAnimIdle;
        m_flTimeWeaponIdle = Now() + kLongIdle;
    } else {
        animation = m_iClip == 0 ? kAnimFidgetEmpty : kAnimFidget;
        m_flTimeWeaponIdle = Now() + kShortIdle;
    }
    SendWeaponAnim(animation, 1);
}

void CRpg::RocketEnded() {
    // The count stops at 0; a negative count would hide a later rocket from the tests for guided
    // ones.
    if (m_cActiveRockets > 0) m_cActiveRockets--;
}

// ---- Rocket ---------------------------------------------------------------------------------

int CRpgRocket::Save(CSave& save) {
    if (!CGrenade::Save(save)) return 0;
    return save.WriteFields("CRpgRocket", this, m_SaveData, m_SaveDataCount);
}

int CRpgRocket::Restore(CRestore& restore) {
    if (!CGrenade::Restore(restore)) return 0;
    const int status = restore.ReadFields("CRpgRocket", this, m_SaveData, m_SaveDataCount);
    // A damaged file may name anything as the launcher.
    KeepRestoredPointerOfClass(m_pLauncher);
    // The handle is not in the save table, so it is rebuilt from the checked pointer. Launcher()
    // needs both to agree.
    m_hLauncher = m_pLauncher;
    return status;
}

// A raw pointer cannot show that its launcher has been removed, but the handle can. The two are
// compared and the pointer is returned only on a match, so a removed launcher gives null.
CRpg* CRpgRocket::Launcher() const {
    if (!m_pLauncher) return nullptr;
    CBaseEntity* alive = m_hLauncher;
    return alive == m_pLauncher ? m_pLauncher : nullptr;
}

// Takes the rocket off its launcher's count. Clearing both links makes a second call harmless, so
// one rocket is not counted out twice.
void CRpgRocket::ReleaseLauncher() {
    if (CRpg* launcher = Launcher()) launcher->RocketEnded();
    m_pLauncher = nullptr;
    m_hLauncher = nullptr;
}

CRpgRocket* CRpgRocket::CreateRpgRocket(const Vector& origin, const Vector& angles, CBaseEntity* owner,
                                        CRpg* launcher) {
    CRpgRocket* rocket = GetClassPtr(static_cast<CRpgRocket*>(nullptr));
    if (!rocket) return nullptr;
    entvars_s* vars = rocket->m_pevSelf;
    UTIL_SetOrigin(vars, origin);
    vars->angles = angles;
    rocket->Spawn();
    // Must follow Spawn, which installs ExplodeTouch. RocketTouch is what stops the motor sound
    // and frees the launcher on impact.
    rocket->SetTouch(&CRpgRocket::RocketTouch);
    rocket->m_pLauncher = launcher;
    rocket->m_hLauncher = launcher;
    // Balanced by ReleaseLauncher. A rocket that ended without that call would leave the launcher
    // unable to reload or be put away while its spot is on.
    if (launcher) launcher->m_cActiveRockets++;
    // The engine does not collide an entity with its owner, so the rocket can leave the player
    // without hitting them.
    vars->owner = owner ? owner->edict() : nullptr;
    return rocket;
}

void CRpgRocket::Precache() {
    PRECACHE_MODEL("models/rpgrocket.mdl");
    m_iTrailSprite = PRECACHE_MODEL("sprites/smoke.spr");
    PRECACHE_SOUND(kMotorSound);
}

void CRpgRocket::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    // Until ignition the rocket is tossed, falling under half gravity; IgniteThink changes it to
    // straight flight.
    vars->movetype = MOVETYPE_BOUNCE;
    vars->solid = SOLID_BBOX;
    SET_MODEL(edict(), "models/rpgrocket.mdl");
    UTIL_SetSize(vars, g_vecZero, g_vecZero);
    UTIL_SetOrigin(vars, vars->origin);
    vars->classname = MAKE_STRING("rpg_rocket");
    SetThink(&CRpgRocket::IgniteThink);
    SetTouch(&CGrenade::ExplodeTouch);
    // The launch is aimed 30 degrees above the view. A pitch of 10 becomes -20 for the vectors,
    // and the next assignment then gives the model -(-20 + 30) = -10, the original pitch with its
    // sign turned.
    vars->angles.x -= 30;
    UTIL_MakeVectors(vars->angles);
    // The model points the other way up.
    vars->angles.x = -(vars->angles.x + 30);
    vars->velocity = gpGlobals->forward * kLaunchSpeed;
    vars->gravity = 0.5f;
    vars->nextthink = gpGlobals->time + kIgniteDelay;
    // Fixed at launch, so changing the switch does not affect rockets already in flight.
    vars->dmg = SwitchOn() ? kModDamage : kDamage;
}

// A stop must name the same channel and sample that IgniteThink started, or the motor keeps
// sounding.
void CRpgRocket::StopMotorSound() { EMIT_SOUND_DYN(edict(), CHAN_VOICE, kMotorSound, 0, 0, SND_STOP, PITCH_NORM); }

void CRpgRocket::RocketTouch(CBaseEntity* other) {
    // Sound and launcher are dealt with before ExplodeTouch, which ends the rocket's flight.
    StopMotorSound();
    ReleaseLauncher();
    ExplodeTouch(other);
}

void CRpgRocket::IgniteThink() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_FLY;
    // Besides lighting the rocket, this flag tells FollowThink that the motor is still running.
    vars->effects |= EF_LIGHT;
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, kMotorSound, 1, 0.5f, 0, PITCH_NORM);

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    // The client reads these values by position: entity, sprite, life, width, red, green, blue,
    // brightness. A life of 40 tenths keeps the smoke for 4 s.
    WRITE_BYTE(TE_BEAMFOLLOW);
    WRITE_SHORT(entindex());
    WRITE_SHORT(m_iTrailSprite);
    WRITE_BYTE(kTrailLife);
    WRITE_BYTE(kTrailWidth);
    WRITE_BYTE(224);
    WRITE_BYTE(224);
    WRITE_BYTE(255);
    WRITE_BYTE(255);
    MESSAGE_END();

    m_flIgniteTime = gpGlobals->time;
    SetThink(&CRpgRocket::FollowThink);
    vars->nextthink = gpGlobals->time + kSteerInterval;
}

// Steers once per 0.1 s: choose a direction, turn the model to it, then blend the old velocity
// with the new heading. For the first second after ignition the motor adds speed; after that the
// rocket slowly loses it until it stalls.
void CRpgRocket::FollowThink() {
    entvars_s* vars = m_pevSelf;
    // This variant turns the pitch's sign before making the vectors, which matches the flipped
    // pitch that Spawn stores.
    UTIL_MakeAimVectors(vars->angles);
    const Vector forward = gpGlobals->forward;
    // With no spot chosen, the rocket keeps its present heading.
    Vector target = forward;
    // The score is distance * (1 - dot), lower being better. A spot 1000 units away with dot 0.5
    // scores 500 and loses to one 3000 away with dot 0.9, which scores 300. A spot dead ahead
    // scores 0 at any distance, so this limit is not a plain range.
    float best = kSpotReach;

    // The spot nearest the heading, of those ahead and in clear view.
    CBaseEntity* spot = nullptr;
    // Searches by class name, so spots from other players' launchers compete as well.
    while ((spot = UTIL_FindEntityByClassname(spot, "laser_spot")) != nullptr) {
        const Vector at = spot->m_pevSelf->origin;
        TraceResult tr;
        UTIL_TraceLine(vars->origin, at, dont_ignore_monsters, edict(), &tr);
        // The spot lies on a surface, so the trace may stop a little short of it; reaching 90
        // percent of the way counts as clear.
        if (tr.fraction < kSpotClear) continue;
        const Vector toSpot = at - vars->origin;
        const float distance = toSpot.Length();
        const Vector direction = toSpot.Normalize();
        const float dot = DotProduct(forward, direction);
        if (dot > 0 && distance * (1 - dot) < best) {
            best = distance * (1 - dot);
            target = direction;
        }
    }

    vars->angles = UTIL_VecToAngles(target);
    const float speed = vars->velocity.Length();
    if (gpGlobals->time - m_flIgniteTime < kBoostTime) {
        // In straight flight each step adds 400: 250 becomes 50 + 200 + 400 = 650. In a turn, the
        // fifth kept from the old velocity makes the rocket swing round gradually.
        vars->velocity = vars->velocity * 0.2f + target * (speed * 0.8f + kBoost);
        if (vars->waterlevel == 3) {
            vars->velocity = Clamped(vars->velocity, kWaterSpeed);
            // The bubbles cover the distance travelled in the last 0.1 s, one step of flight.
            UTIL_BubbleTrail(vars->origin - vars->velocity * 0.1f, vars->origin, 4);
        } else {
            vars->velocity = Clamped(vars->velocity, kAirSpeed);
        }
    } else {
        // The flag is cleared inside, so the motor is shut off once and not on each later step.
        if (vars->effects & EF_LIGHT) {
            vars->effects = 0;
            StopMotorSound();
        }
        vars->velocity = vars->velocity * 0.2f + target * speed * kCruiseKeep;
        // A spent rocket blows up when it drops below 1500, but only out of water, where speeds
        // are capped at 300 during the boost. The launcher is released first, since no touch will
        // do it on this path.
        if (vars->waterlevel == 0 && vars->velocity.Length() < kStallSpeed) {
            ReleaseLauncher();
            Detonate();
        }
    }
    vars->nextthink = gpGlobals->time + kSteerInterval;
}

// ---- Laser spot -------------------------------------------------------------------------------

CLaserSpot* CLaserSpot::CreateSpot() {
    CLaserSpot* spot = GetClassPtr(static_cast<CLaserSpot*>(nullptr));
    if (!spot) return nullptr;
    spot->Spawn();
    // Rockets find spots by this name, so a spot without it would not guide them.
    spot->m_pevSelf->classname = MAKE_STRING("laser_spot");
    return spot;
}

void CLaserSpot::Precache() { PRECACHE_MODEL("sprites/laserdot.spr"); }

void CLaserSpot::Spawn() {
    entvars_s* vars = m_pevSelf;
    Precache();
    vars->movetype = MOVETYPE_NONE;
    // Not solid, so the aim and guidance traces pass through the spot to what lies behind it.
    vars->solid = SOLID_NOT;
    vars->rendermode = kRenderGlow;
    vars->renderfx = kRenderFxNoDissipation;
    vars->renderamt = 255;
    SET_MODEL(edict(), "sprites/laserdot.spr");
    UTIL_SetOrigin(vars, vars->origin);
}

// Hides the spot without removing it, so the launcher's handle stays valid, and schedules Revive
// to show it again.
void CLaserSpot::Suspend(float seconds) {
    m_pevSelf->effects |= EF_NODRAW;
    SetThink(&CLaserSpot::Revive);
    m_pevSelf->nextthink = gpGlobals->time + seconds;
}

void CLaserSpot::Revive() {
    m_pevSelf->effects &= ~EF_NODRAW;
    // Clears the think function so that Revive does not run again until the next Suspend.
    SetThink(nullptr);
}
