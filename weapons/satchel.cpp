// The satchel: throws remote charges, then the radio detonates every charge
// its owner has out; another pack is drawn once they have gone off.
#include <cstdio>

#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"

// Runs the carried satchel as a three-state machine held in m_chargeReady: SATCHEL_IDLE shows the
// pack, SATCHEL_READY shows the radio while charges are out, and SATCHEL_RELOAD is the pause after
// a detonation. Throw() leads to ready, a primary attack in ready uses the owner's charges and
// leads to reload, and WeaponIdle() ends the reload by drawing another pack or retiring the
// weapon. The weapon keeps no list of its charges: it finds them again by class name and owner.
LINK_ENTITY_TO_CLASS(weapon_satchel, CSatchel)

namespace {

constexpr int kDefaultAmmo = 1;
constexpr int kMaxCarry = 5;
constexpr float kThrowSpeed = 274.0f;
constexpr float kThrowSpin = 400.0f;
// Measured from the player when the radio fires; a charge farther away than this is not used.
constexpr float kRadioReach = 4096.0f;
constexpr float kDeployDelay = 1.0f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kDestroyDelay = 0.1f;
constexpr float kThrowPrimaryDelay = 1.0f;
constexpr float kThrowSecondaryDelay = 0.5f;
constexpr float kAfterDetonation = 0.5f;
constexpr float kIdleMin = 10.0f;
constexpr float kIdleMax = 15.0f;

// View animations (of the pack, or of the radio while charges are out).
constexpr int kAnimIdle = 1;
constexpr int kAnimDraw = 2;
// Pack and radio are separate models with their own sequence numbers, so 3 is a holster on one and
// the button press on the other.
constexpr int kAnimPackHolster = 3;
constexpr int kAnimRadioFire = 3;
constexpr int kAnimRadioHolster = 4;

constexpr const char* kPackView = "models/v_satchel.mdl";
constexpr const char* kPackModel = "models/p_satchel.mdl";
constexpr const char* kRadioView = "models/v_satchel_radio.mdl";
constexpr const char* kRadioModel = "models/p_satchel_radio.mdl";
constexpr const char* kModels[] = {kPackView, kRadioView, "models/w_satchel.mdl", kPackModel, kRadioModel};

// The result is an absolute time 10 to 15 seconds ahead. The same player seed gives the same
// delay.
float IdleTime(CBasePlayer* player) {
    return UTIL_WeaponTimeBase() +
           UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), kIdleMin, kIdleMax);
}

void SetSuffix(CBasePlayer* player, const char* suffix) {
    std::snprintf(player->m_szWeaponAnimSuffix, sizeof(player->m_szWeaponAnimSuffix), "%s", suffix);
}

}  // namespace

// Restoring the state gives the player back the radio if charges were out when the game was saved.
SAVE_TABLE(CSatchel) = {
    SAVE_FIELD(CSatchel, m_chargeReady, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CSatchel, CBasePlayerWeapon);

void CSatchel::Spawn() {
    m_pevSelf->classname = MAKE_STRING("weapon_satchel");
    Precache();
    m_iId = WEAPON_SATCHEL;
    SET_MODEL(edict(), "models/w_satchel.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CSatchel::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    // Throw() creates charges in mid-game, when the engine no longer accepts new precaches, so
    // their resources must be loaded together with the weapon.
    UTIL_PrecacheOther("monster_satchel");
}

int CSatchel::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "Satchel Charge";
    info->iMaxAmmo1 = kMaxCarry;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = -1;
    info->iSlot = 4;
    info->iPosition = 1;
    // ITEM_FLAG_SELECTONEMPTY matters after the last throw: the reserve is then 0, but the radio
    // must still be selectable.
    info->iFlags = ITEM_FLAG_SELECTONEMPTY | ITEM_FLAG_LIMITINWORLD | ITEM_FLAG_EXHAUSTIBLE;
    info->iId = m_iId = WEAPON_SATCHEL;
    info->iWeight = -10;
    return 1;
}

int CSatchel::AddToPlayer(CBasePlayer* player) {
    const int accepted = CBasePlayerItem::AddToPlayer(player);
    if (!player) return 0;
    // The bit is set even when the pick-up was refused.
    player->m_pevSelf->weapons |= 1 << m_iId;
    // This weapon forgets any charges a former carrier left out.
    m_chargeReady = SATCHEL_IDLE;
    return accepted ? AddWeapon() : 0;
}

int CSatchel::AddDuplicate(CBasePlayerItem* owned) {
    if (GameRulesIsMultiplayer()) {
        // A second satchel while charges are out would let its owner lose the radio.
        auto* carried = dynamic_cast<CSatchel*>(owned);
        // Both the ready and the reload state refuse the duplicate; outside multiplayer the state
        // is not looked at.
        if (carried && carried->m_chargeReady != SATCHEL_IDLE) return 0;
    }
    return CBasePlayerWeapon::AddDuplicate(owned);
}

// Throwing a single charge takes the reserve from 1 to 0 but leaves the state at ready, so the
// weapon can still be deployed to detonate it.
bool CSatchel::IsUseable() { return PrimaryReserve(this) > 0 || m_chargeReady != SATCHEL_IDLE; }

int CSatchel::CanDeploy() { return IsUseable() ? 1 : 0; }

int CSatchel::Deploy() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return 0;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kDeployDelay;
    m_flTimeWeaponIdle = IdleTime(player);
    // Any non-zero state draws the radio, reload included; WeaponIdle() then changes it for the
    // pack.
    if (m_chargeReady) return DefaultDeploy(kRadioView, kRadioModel, kAnimDraw, "hive");
    return DefaultDeploy(kPackView, kPackModel, kAnimDraw, "trip");
}

void CSatchel::Holster(int) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(m_chargeReady ? kAnimRadioHolster : kAnimPackHolster);
    // A new sound on a channel replaces the one playing there, so the empty one silences the
    // weapon.
    EMIT_SOUND(player->edict(), CHAN_WEAPON, "common/null.wav", 1.0f, ATTN_NORM);
    // With no ammo and no charges out the weapon is spent. Its removal is left to a think 0.1
    // seconds later, so the entity outlives this call.
    if (PrimaryReserve(this) <= 0 && m_chargeReady == SATCHEL_IDLE) {
        player->m_pevSelf->weapons &= ~(1 << WEAPON_SATCHEL);
        SetThink(&CBasePlayerItem::DestroyItem);
        m_pevSelf->nextthink = gpGlobals->time + kDestroyDelay;
    }
}

void CSatchel::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    switch (m_chargeReady) {
    case SATCHEL_IDLE:
        Throw();
        break;
    case SATCHEL_READY: {
        SendWeaponAnim(kAnimRadioFire);
        edict_s* owner = player->edict();
        // Each search resumes from the charge just used, so using a charge must not free it on the
        // spot. The owner test spares other players' charges.
        for (CBaseEntity* charge = UTIL_FindEntityInSphere(nullptr, player->m_pevSelf->origin, kRadioReach); charge;
             charge = UTIL_FindEntityInSphere(charge, player->m_pevSelf->origin, kRadioReach)) {
            if (FClassnameIs(charge->m_pevSelf, "monster_satchel") && charge->m_pevSelf->owner == owner)
                charge->Use(player, player, USE_ON, 0);
        }
        m_chargeReady = SATCHEL_RELOAD;
        m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kAfterDetonation;
        m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kAfterDetonation;
        m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kAfterDetonation;
        break;
    }
    default:
        break;
    }
}

void CSatchel::SecondaryAttack() {
    // Throwing is allowed in the ready state too, which is how several charges get out before one
    // press of the radio.
    if (m_chargeReady != SATCHEL_RELOAD) Throw();
}

void CSatchel::Throw() {
    CBasePlayer* player = m_pPlayer;
    if (!player || PrimaryReserve(this) <= 0) return;
    entvars_s* vars = player->m_pevSelf;
    // The forward vector as the engine last made it.
    const Vector velocity = gpGlobals->forward * kThrowSpeed + vars->velocity;
    // The owner given here is what the radio, SatchelSlide() and DeactivateSatchels() later
    // compare against.
    CBaseEntity* charge = CBaseEntity::Create("monster_satchel", vars->origin, g_vecZero, player->edict());
    if (charge) {
        // The player's own motion is included: looking level and running straight ahead at 200,
        // the charge leaves at 474 units per second.
        charge->m_pevSelf->velocity = velocity;
        charge->m_pevSelf->avelocity.y = kThrowSpin;
    }
    vars->viewmodel = MAKE_STRING(kRadioView);
    vars->weaponmodel = MAKE_STRING(kRadioModel);
    SendWeaponAnim(kAnimDraw);
    player->SetAnimation(PLAYER_ATTACK1);
    m_chargeReady = SATCHEL_READY;
    TakePrimary(this, 1);
    // The next primary attack is the detonation, so it waits a full second, while a further throw
    // by the secondary attack waits half of that.
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kThrowPrimaryDelay;
    m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kThrowSecondaryDelay;
}

void CSatchel::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player || m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;
    switch (m_chargeReady) {
    case SATCHEL_IDLE:
        SendWeaponAnim(kAnimIdle);
        SetSuffix(player, "trip");
        break;
    case SATCHEL_READY:
        SendWeaponAnim(kAnimIdle);
        SetSuffix(player, "hive");
        break;
    default:
        if (PrimaryReserve(this) <= 0) {
            // Set before retiring, so that IsUseable() and Holster() already see a spent weapon.
            m_chargeReady = SATCHEL_IDLE;
            RetireWeapon();
            return;
        }
        player->m_pevSelf->viewmodel = MAKE_STRING(kPackView);
        player->m_pevSelf->weaponmodel = MAKE_STRING(kPackModel);
        SendWeaponAnim(kAnimDraw);
        SetSuffix(player, "trip");
        m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + kAfterDetonation;
        m_flNextSecondaryAttack = UTIL_WeaponTimeBase() + kAfterDetonation;
        m_chargeReady = SATCHEL_IDLE;
        break;
    }
    m_flTimeWeaponIdle = IdleTime(player);
}
