// The snark weapon: throws snarks from the nest; while the snark switch is
// on, its secondary attack lays a snark mine for five of them.
#include "engine/game.h"
#include "engine/sound.h"
#include "player/player.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"
#include "weapons/firearms.h"

// Implements the carried weapon, whose ammunition is the snarks themselves, so there is no clip
// and every attack draws on the player's reserve. PrimaryAttack throws one and sets
// m_fJustReleased; WeaponIdle later sees that flag and either raises the next snark or retires the
// empty weapon. SecondaryAttack pays for a mine and retires the weapon itself when the reserve
// hits zero. Holster also disposes of an empty weapon, so the player never keeps one after
// switching away.
LINK_ENTITY_TO_CLASS(weapon_snark, CSqueak)

namespace {

constexpr int kDefaultAmmo = 5;
constexpr int kMaxCarry = 15;
// A full reserve of 15 therefore pays for three mines.
constexpr int kMineCost = 5;
constexpr float kDuckRaise = 18.0f;
constexpr float kThrowNear = 20.0f;
constexpr float kThrowFar = 64.0f;
constexpr float kClearFraction = 0.25f;
constexpr float kThrowSpeed = 200.0f;
constexpr int kThrowPitch = 105;
constexpr int kQuietVolume = 200;
constexpr float kMineReach = 128.0f;
constexpr float kMineOffset = 8.0f;
constexpr float kAttackDelay = 0.3f;
constexpr float kRaiseDelay = 1.0f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kDestroyDelay = 0.1f;
constexpr float kIdleMin = 10.0f;
constexpr float kIdleMax = 15.0f;
constexpr float kIdleTime = 3.75f;
constexpr float kFidgetFitTime = 4.375f;
constexpr float kFidgetNipTime = 5.0f;

// View animations.
constexpr int kAnimIdle = 0;
constexpr int kAnimFidgetFit = 1;
constexpr int kAnimFidgetNip = 2;
constexpr int kAnimDown = 3;
constexpr int kAnimUp = 4;

constexpr const char* kModels[] = {"models/w_sqknest.mdl", "models/v_squeak.mdl", "models/p_squeak.mdl"};

// Read afresh at each use, so a change of the switch applies at once to weapons already held.
bool SwitchOn() { return CvarValue(CvarId::sr_snarks_mod) != 0; }
const char* HuntSound() { return RANDOM_FLOAT(0, 1) <= 0.5f ? "squeek/sqk_hunt2.wav" : "squeek/sqk_hunt3.wav"; }

}  // namespace

void CSqueak::Spawn() {
    // GetItemInfo reports this class name as the item's name, so it is fixed here whatever name
    // the entity was created under.
    m_pevSelf->classname = MAKE_STRING("weapon_snark");
    Precache();
    m_iId = WEAPON_SNARK;
    SET_MODEL(edict(), "models/w_sqknest.mdl");
    FallInit();
    m_iDefaultAmmo = kDefaultAmmo;
    m_pevSelf->sequence = 1;
    m_pevSelf->animtime = gpGlobals->time;
    m_pevSelf->framerate = 1.0f;
}

void CSqueak::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    PRECACHE_SOUND("squeek/sqk_hunt2.wav");
    PRECACHE_SOUND("squeek/sqk_hunt3.wav");
    // Both creatures appear during play, when the engine no longer accepts new precaches, so their
    // resources are loaded along with the weapon.
    UTIL_PrecacheOther("monster_snark");
    UTIL_PrecacheOther("monster_tripsnark");
    m_usSnarkFireEvent = PRECACHE_EVENT(1, "events/snarkfire.sc");
}

int CSqueak::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "Snarks";
    info->iMaxAmmo1 = kMaxCarry;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    // No clip and no second ammunition type, marked by -1. The exhaustible flag lets the game
    // treat the weapon as used up when its reserve is empty.
    info->iMaxClip = -1;
    info->iSlot = 4;
    info->iPosition = 3;
    info->iId = m_iId = WEAPON_SNARK;
    info->iWeight = 5;
    info->iFlags = ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE;
    return 1;
}

int CSqueak::Deploy() {
    EMIT_SOUND(edict(), CHAN_VOICE, HuntSound(), 1.0f, ATTN_NORM);
    if (!m_pPlayer) return 0;
    m_pPlayer->m_iWeaponVolume = kQuietVolume;
    // The hint is shown only while the secondary attack would actually work.
    if (SwitchOn()) WeaponModMessage(m_pPlayer, "\nSNARKS\nSECONDAY FIRE: Place a snark mine.");
    return DefaultDeploy("models/v_squeak.mdl", "models/p_squeak.mdl", kAnimUp, "squeak");
}

void CSqueak::Holster(int) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    // An empty weapon is taken off the player's weapon bits now and destroyed by a think 0.1 s
    // later, not inside this call. The early return skips the lowering animation, as there is no
    // snark left to show.
    if (PrimaryReserve(this) <= 0) {
        player->m_pevSelf->weapons &= ~(1 << WEAPON_SNARK);
        SetThink(&CBasePlayerItem::DestroyItem);
        m_pevSelf->nextthink = gpGlobals->time + kDestroyDelay;
        return;
    }
    SendWeaponAnim(kAnimDown);
    EMIT_SOUND(player->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM);
}

// Throws one snark if there is room ahead. A blocked throw returns before the ammunition and
// timers are touched, so it costs nothing and can be tried again at once.
void CSqueak::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player || PrimaryReserve(this) <= 0) return;
    entvars_s* vars = player->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle);
    // Copied because gpGlobals->forward is shared and later calls may overwrite it, while the
    // velocity below still needs this aim.
    const Vector forward = gpGlobals->forward;
    Vector start = vars->origin;
    if (vars->flags & FL_DUCKING) start.z += kDuckRaise;

    TraceResult tr;
    // No entity is exempt from this trace, not even the player, so it starts 20 units ahead of
    // them.
    UTIL_TraceLine(start + forward * kThrowNear, start + forward * kThrowFar, dont_ignore_monsters, nullptr, &tr);
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usSnarkFireEvent, 0.0f, g_vecZero, g_vecZero, 0, 0, 0, 0, 0,
                   0);
    // The trace is 64 - 20 = 44 units long, so more than 11 of them must be clear. The snark then
    // appears where the trace ended.
    if (tr.all_solid || tr.start_solid || tr.fraction <= kClearFraction) return;

    player->SetAnimation(PLAYER_ATTACK1);
    CBaseEntity* snark = CBaseEntity::Create("monster_snark", tr.end_pos, vars->v_angle, player->edict());
    // The player's own velocity is added, so a snark thrown on the run doesn't fall behind.
    if (snark) snark->m_pevSelf->velocity = forward * kThrowSpeed + vars->velocity;
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, HuntSound(), 1.0f, ATTN_NORM, 0, kThrowPitch);
    player->m_iWeaponVolume = kQuietVolume;
    TakePrimary(this, 1);
    // Leaves the next step to WeaponIdle, which acts once the 1 s delay set below is over.
    m_fJustReleased = 1;
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kAttackDelay;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kRaiseDelay;
}

void CSqueak::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    // With four snarks or fewer nothing happens, and no delay is set.
    if (!player || !SwitchOn() || PrimaryReserve(this) < kMineCost) return;
    entvars_s* vars = player->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle + vars->punchangle);
    const Vector source = player->GetGunPosition();
    TraceResult tr;
    // Unlike the throw, this trace starts at the gun position and ignores the player.
    UTIL_TraceLine(source, source + gpGlobals->forward * kMineReach, dont_ignore_monsters, player->edict(), &tr);
    if (tr.fraction < 1.0f) {
        // A hit without an entity is taken as the world, entity 0. Conveyors are refused, since a
        // mine would not move along with their surface.
        CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
        if (hit && !(hit->m_pevSelf->flags & FL_CONVEYOR)) {
            // Sits 8 units off the surface and faces away from it, along the plane normal.
            CBaseEntity::Create("monster_tripsnark", tr.end_pos + tr.plane_normal * kMineOffset,
                                UTIL_VecToAngles(tr.plane_normal), player->edict());
            TakePrimary(this, kMineCost);
            player->SetAnimation(PLAYER_ATTACK1);
            if (PrimaryReserve(this) <= 0) {
                // The weapon is finished here, so its timers must not be set again afterwards.
                RetireWeapon();
                return;
            }
            SendWeaponAnim(kAnimUp);
        }
    }
    // Also reached when no mine was placed, which limits how often a held button repeats the
    // trace.
    m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kAttackDelay;
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + RANDOM_FLOAT(kIdleMin, kIdleMax);
}

void CSqueak::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player || m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
    const unsigned seed = static_cast<unsigned>(player->m_iRandomSeed);
    // Handles the end of a throw before any idle animation. The flag is cleared first, so this
    // branch runs once per throw.
    if (m_fJustReleased) {
        m_fJustReleased = 0;
        if (PrimaryReserve(this) <= 0) {
            RetireWeapon();
            return;
        }
        SendWeaponAnim(kAnimUp);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(seed, kIdleMin, kIdleMax);
        return;
    }
    // The shared random gives client and server the same number from the same seed, so both pick
    // the same animation. Idle gets three quarters of the range and each fidget an eighth: 0.8
    // plays the first fidget.
    const float pick = UTIL_SharedRandomFloat(seed, 0, 1);
    if (pick <= 0.75f) {
        SendWeaponAnim(kAnimIdle);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kIdleTime;
    } else if (pick <= 0.875f) {
        SendWeaponAnim(kAnimFidgetFit);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kFidgetFitTime;
    } else {
        SendWeaponAnim(kAnimFidgetNip);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kFidgetNipTime;
    }
}
