// The hand grenade: pull the pin, cook, throw on the release; a cooked
// grenade put away (by a switch or by death) drops live at the hand.
#include <algorithm>

#include "engine/sound.h"
#include "player/player.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"

// Two timers carry a throw from one method to the next. PrimaryAttack stamps m_flThrowStartTime,
// and from then on a nonzero value means a live grenade is in the hand and its fuse is burning.
// WeaponIdle launches it once the pin animation has run, and Holster drops it if the weapon goes
// away first. Both hand the start time to Release, which works out the fuse that is left, and both
// then set the timer back to zero so that one pull gives one grenade.
LINK_ENTITY_TO_CLASS(weapon_handgrenade, CHandGrenade)

namespace {

constexpr int kDefaultAmmo = 5;
constexpr int kMaxCarry = 10;
constexpr float kPinPullTime = 0.5f;
constexpr float kThrowDelay = 0.5f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kDestroyDelay = 0.1f;
constexpr float kHandOffset = 16.0f;
constexpr float kMaxThrowSpeed = 500.0f;
constexpr float kThrowSpeedPerDegree = 4.0f;
constexpr float kLongIdle = 0.75f;
constexpr float kIdleMin = 10.0f;
constexpr float kIdleMax = 15.0f;
constexpr float kShortIdle = 2.5f;

// View animations.
constexpr int kAnimIdle = 0;
constexpr int kAnimFidget = 1;
constexpr int kAnimPinPull = 2;
constexpr int kAnimThrowSoft = 3;
constexpr int kAnimThrowHard = 4;
constexpr int kAnimHolster = 6;
constexpr int kAnimDraw = 7;

constexpr const char* kModels[] = {"models/w_grenade.mdl", "models/v_grenade.mdl", "models/p_grenade.mdl"};

// The throw pitch bends the view towards a lob: up by 10 degrees, and
// spread over the range so that straight down stays straight down.
float ThrowPitch(float pitch) {
    // Positive pitch looks down. Level (0) becomes -10, straight up (-90) gives -10 - 80 = -90,
    // and straight down (90) gives -10 + 100 = 90, so both ends stay fixed and the two slopes meet
    // at -10.
    const double bent = pitch < 0 ? -10.0 + pitch * (80.0 / 90.0) : -10.0 + pitch * (100.0 / 90.0);
    return static_cast<float>(bent);
}

// A live hand grenade with what is left of the fuse started at startTime.
void Release(CBasePlayer* player, float startTime, const Vector& start, const Vector& velocity) {
    // The fuse runs from the pin pull, not from the throw: started at 10 and released at 12, it
    // has HAND_GRENADE_FUSE less 2 seconds left. A grenade held past its fuse gets 0 rather than a
    // negative time.
    const float fuse = std::max(0.0f, startTime - gpGlobals->time + HAND_GRENADE_FUSE);
    CGrenade* grenade = CGrenade::ShootTimed(player->m_pevSelf, start, velocity, fuse);
    // The class name is replaced after creation so that this grenade goes by HAND_GRENADE_CLASS;
    // nothing is renamed when no grenade came back.
    if (grenade) grenade->m_pevSelf->classname = MAKE_STRING(HAND_GRENADE_CLASS);
}

}  // namespace

void CHandGrenade::Spawn() {
    m_pevSelf->classname = MAKE_STRING("weapon_handgrenade");
    Precache();
    m_iId = WEAPON_HANDGRENADE;
    SET_MODEL(edict(), "models/w_grenade.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CHandGrenade::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
}

int CHandGrenade::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "Hand Grenade";
    info->iMaxAmmo1 = kMaxCarry;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    // There is no clip: throws are paid for straight from the carried reserve.
    info->iMaxClip = -1;
    info->iSlot = 4;
    info->iPosition = 0;
    info->iId = m_iId = WEAPON_HANDGRENADE;
    info->iWeight = 5;
    info->iFlags = ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE;
    return 1;
}

int CHandGrenade::Deploy() {
    // WeaponIdle stamps the release time only when it is exactly 0, so -1 marks that no throw is
    // pending after a draw.
    m_flThrowReleaseTime = -1;
    return DefaultDeploy("models/v_grenade.mdl", "models/p_grenade.mdl", kAnimDraw, "crowbar");
}

// Refuses a switch while the pin is out. Holster still handles a live grenade, for callers that
// put the weapon away regardless.
int CHandGrenade::CanHolster() { return m_flThrowStartTime == 0; }

void CHandGrenade::Holster(int) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    if (PrimaryReserve(this) > 0) {
        SendWeaponAnim(kAnimHolster);
    } else {
        // With none left the weapon bit goes at once, but the entity itself is destroyed by a
        // think 0.1 s later, after this call has finished with it.
        player->m_pevSelf->weapons &= ~(1 << WEAPON_HANDGRENADE);
        SetThink(&CBasePlayerItem::DestroyItem);
        m_pevSelf->nextthink = gpGlobals->time + kDestroyDelay;
    }
    if (m_flThrowStartTime != 0) {
        // The forward vector as the engine last made it: the hand is where
        // the player last looked.
        const entvars_s* vars = player->m_pevSelf;
        // Zero velocity makes it fall from the hand, and the fuse keeps the time already burnt.
        Release(player, m_flThrowStartTime, vars->origin + vars->view_ofs + gpGlobals->forward * kHandOffset,
                g_vecZero);
        m_flThrowStartTime = 0;
        m_flThrowReleaseTime = 0;
    }
    EMIT_SOUND(player->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM);
}

void CHandGrenade::PrimaryAttack() {
    // A second call during the cooking must not get through, as it would restart the fuse.
    if (m_flThrowStartTime != 0 || PrimaryReserve(this) <= 0) return;
    m_flThrowStartTime = gpGlobals->time;
    m_flThrowReleaseTime = 0;
    SendWeaponAnim(kAnimPinPull);
    // Holds WeaponIdle back for the 0.5 s of the pin animation, so even a quick tap throws no
    // sooner than that.
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kPinPullTime;
}

void CHandGrenade::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    if (m_flThrowReleaseTime == 0 && m_flThrowStartTime != 0) m_flThrowReleaseTime = gpGlobals->time;
    if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

    if (m_flThrowStartTime != 0) {
        entvars_s* vars = player->m_pevSelf;
        Vector angles = vars->v_angle + vars->punchangle;
        angles.x = ThrowPitch(angles.x);
        // The higher the aim, the faster the throw. A level look is bent to -10 and gives (90 +
        // 10) * 4 = 400; looking 45 degrees up is bent to -50 and would give 560, so it is capped
        // at 500; straight down gives 0.
        const float speed = std::min(kMaxThrowSpeed, (90 - angles.x) * kThrowSpeedPerDegree);
        UTIL_MakeVectors(angles);
        const Vector start = vars->origin + vars->view_ofs + gpGlobals->forward * kHandOffset;
        // The player's own velocity is added, so a throw on the run carries further forward. Both
        // vectors come from the UTIL_MakeVectors call above, which must use the bent angles.
        Release(player, m_flThrowStartTime, start, gpGlobals->forward * speed + vars->velocity);

        // Only a throw that reached the 500 cap plays the hard animation.
        SendWeaponAnim(speed < kMaxThrowSpeed ? kAnimThrowSoft : kAnimThrowHard);
        player->SetAnimation(PLAYER_ATTACK1);

        m_flThrowReleaseTime = 0;
        // Clearing the start time disarms the hand: PrimaryAttack accepts a new pull, CanHolster
        // allows a switch, and Holster has nothing to drop.
        m_flThrowStartTime = 0;
        m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kThrowDelay;
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kThrowDelay;
        TakePrimary(this, 1);
        if (PrimaryReserve(this) <= 0) {
            // The last one: the throw plays out before the idle retires the weapon.
            m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kThrowDelay;
            m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kThrowDelay;
        }
        return;
    }

    if (PrimaryReserve(this) <= 0) return;
    const unsigned seed = static_cast<unsigned>(player->m_iRandomSeed);
    // About three idles in four play the plain animation and rest for 10 to 15 s; the others
    // fidget and come back after 2.5 s.
    if (UTIL_SharedRandomFloat(seed, 0, 1) <= kLongIdle) {
        SendWeaponAnim(kAnimIdle);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(seed, kIdleMin, kIdleMax);
    } else {
        SendWeaponAnim(kAnimFidget);
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kShortIdle;
    }
}
