// The tau cannon. Its beam is drawn by the clients from the fire event;
// here the beam's path is traced, its damage dealt, its bounces and its
// punch through a wall worked out. The switch sr_tau_mod cuts the blast
// behind a punched wall to 2, so that through walls only the beam itself
// hurts.
#include "weapons/gauss.h"

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/multidamage.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Turns trigger input into a traced beam. SecondaryAttack, called each frame while held, moves
// m_fInAttack from idle through spin-up to charging; once the button is let go, WeaponIdle finds a
// state that is not idle and fires it. Both attacks end in StartFire, which works out damage,
// recoil and aim and hands them to Fire, where the loop follows the beam from surface to surface.
// m_fPrimaryFire must be set before StartFire, because it selects fixed or charged damage and
// decides whether a wall can be punched. The charge start and the aftershock are kept in
// gpGlobals->time, the other timers in the weapon's time base, so the two must not be mixed.
LINK_ENTITY_TO_CLASS(weapon_gauss, CGauss)

SAVE_TABLE(CGauss) = {
    SAVE_FIELD(CGauss, m_fInAttack, FIELD_INTEGER),
    SAVE_FIELD(CGauss, m_fPrimaryFire, FIELD_BOOLEAN),
};
// The table holds the charge state and the kind of shot. The sprite and event indices are left out
// because Precache assigns them.
IMPLEMENT_SAVE_RESTORE(CGauss, CBasePlayerWeapon);

namespace {

constexpr int kDefaultAmmo = 20;
constexpr int kPrimaryCost = 2;
constexpr int kFireVolume = 450;
constexpr int kChargeVolume = 256;
constexpr float kEmptyDelay = 0.15f;
constexpr float kNoAmmoDelay = 0.5f;
constexpr float kUnderWaterDelay = 0.5f;
constexpr float kPrimaryIdle = 1.0f;
constexpr float kPrimaryNextAttack = 0.2f;
constexpr float kSpinUpTime = 0.5f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kMultiplayerFullCharge = 1.5f;
constexpr float kSinglePlayFullCharge = 4.0f;
// The burn rates go with the full-charge times: one round at the start, then one every 0.1 s up to
// 1.5 s or every 0.3 s up to 4 s, so a full charge costs about a dozen rounds in either mode.
constexpr float kMultiplayerBurn = 0.1f;
constexpr float kSinglePlayBurn = 0.3f;
constexpr float kAfterEmptyDelay = 1.0f;
constexpr float kReleaseIdle = 2.0f;
constexpr float kOverchargeTime = 10.0f;
constexpr float kOverchargeDamage = 50.0f;
constexpr float kOverchargeDelay = 1.0f;
constexpr float kStopEventDelay = 0.01f;
// Bit 1 is FEV_NOTHOST: 3 contains it, so the shooter's own client does not get the stop event
// after a shot, while 6 lacks it, so the holster event reaches the holder as well.
constexpr int kStopEventAfterShot = 3;
constexpr int kStopEventOnHolster = 6;
constexpr int kSpinStartPitch = 110;
constexpr int kPitchBase = 100;
constexpr float kPitchRise = 150.0f;
constexpr int kPitchMax = 250;
constexpr float kFullDamage = 200.0f;
constexpr float kRecoil = 5.0f;
constexpr float kBeamReach = 8192.0f;
constexpr int kMaxHits = 10;
constexpr float kLeastDamage = 10.0f;
constexpr float kGlancing = 0.5f;  // cosine of 60 degrees from the normal
constexpr float kStep = 8.0f;
constexpr float kMultiplayerBlastScale = 1.75f;
constexpr float kSinglePlayBlastScale = 2.5f;
constexpr float kModBlastDamage = 2.0f;
constexpr int kCombatVolume = 1024;
constexpr float kCombatDuration = 3.0f;
// The idle that follows, by the engine's random number.
constexpr float kLongIdleChance = 0.75f;
constexpr float kShortIdle = 3.0f;

// The charge states in m_fInAttack.
constexpr int kIdle = 0;
constexpr int kSpinningUp = 1;
constexpr int kCharging = 2;
constexpr int kNoRecoil = 3;

// View animations.
constexpr int kAnimIdle = 0;
constexpr int kAnimSpinUp = 3;
constexpr int kAnimSpin = 4;
constexpr int kAnimHolster = 7;
constexpr int kAnimDraw = 8;

constexpr const char* kModels[] = {"models/w_gauss.mdl", "models/v_gauss.mdl", "models/p_gauss.mdl"};
constexpr const char* kSounds[] = {"items/9mmclip1.wav",     "weapons/gauss2.wav",     "weapons/electro4.wav",
                                   "weapons/electro5.wav",   "weapons/electro6.wav",   "ambience/pulsemachine.wav"};
// The aftershock: one of three sounds, or none.
constexpr const char* kAftershocks[] = {"weapons/electro4.wav", "weapons/electro5.wav", "weapons/electro6.wav",
                                        nullptr};

const Vector kShockFade(255, 128, 0);
constexpr float kShockFadeTime = 2.0f;
constexpr float kShockFadeHold = 0.5f;
constexpr int kShockFadeAlpha = 128;

entvars_s* WorldVars() { return VARS(INDEXENT(0)); }

}  // namespace

void CGauss::Spawn() {
    Precache();
    m_iId = WEAPON_GAUSS;
    SET_MODEL(edict(), "models/w_gauss.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CGauss::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_iGlowSprite = PRECACHE_MODEL("sprites/hotglow.spr");
    m_iBallSprite = PRECACHE_MODEL("sprites/hotglow.spr");
    m_iBeamSprite = PRECACHE_MODEL("sprites/smoke.spr");
    m_usFireEvent = PRECACHE_EVENT(1, "events/gauss.sc");
    m_usSpinEvent = PRECACHE_EVENT(1, "events/gaussspin.sc");
}

// The pickup message goes out after the base class has accepted the weapon; a refused pickup
// answers 0 and tells the client nothing.
int CGauss::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CGauss::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "uranium";
    info->iMaxAmmo1 = 100;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    // No clip: every shot and every charge draws straight from the uranium reserve.
    info->iMaxClip = -1;
    // Counted from zero, so 3 here is the same slot that iItemSlot answers as 4.
    info->iSlot = 3;
    info->iPosition = 1;
    info->iFlags = 0;
    info->iId = m_iId = WEAPON_GAUSS;
    info->iWeight = 20;
    return 1;
}

float CGauss::GetFullChargeTime() {
    return GameRulesIsMultiplayer() ? kMultiplayerFullCharge : kSinglePlayFullCharge;
}

// Returns a reference so that callers can subtract in place. The attacks check PrimaryReserve
// before their first subtraction, and that reads 0 for an unregistered kind, so such a weapon does
// not start a shot.
int& CGauss::Reserve() {
    // Only called with an owner; a kind outside the registry reads slot 0.
    const int type = m_iPrimaryAmmoType > 0 && m_iPrimaryAmmoType < MAX_AMMO_SLOTS ? m_iPrimaryAmmoType : 0;
    return m_pPlayer->m_rgAmmo[type];
}

int CGauss::Deploy() {
    if (m_pPlayer) {
        // Drops an aftershock still pending from before the switch, which WeaponIdle would
        // otherwise play on a freshly drawn weapon.
        m_pPlayer->m_flAftershockTime = 0;
        if (CvarValue(CvarId::sr_tau_mod) != 0)
            WeaponModMessage(m_pPlayer, "\nTAU\nOnly does direct fire damage through walls.");
    }
    return DefaultDeploy("models/v_gauss.mdl", "models/p_gauss.mdl", kAnimDraw, "gauss", 0, 0);
}

void CGauss::PlayStopEvent(int flags) {
    if (!m_pPlayer) return;
    entvars_s* owner = m_pPlayer->m_pevSelf;
    // This is the fire event again, told apart by its last boolean: 1 here, 0 in Fire. The small
    // delay puts it behind the undelayed shot event that Fire sends just before.
    PLAYBACK_EVENT(flags, m_pPlayer->edict(), m_usFireEvent, kStopEventDelay, &owner->origin.x, &owner->angles.x,
                   0.0f, 0.0f, 0, 0, 0, 1);
}

void CGauss::Holster(int) {
    PlayStopEvent(kStopEventOnHolster);
    if (m_pPlayer) m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(kAnimHolster);
    // Putting the weapon away throws the charge away. The rounds it has burned are not given back,
    // and WeaponIdle finds nothing to release later.
    m_fInAttack = kIdle;
}

void CGauss::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    // Water level 3 means fully submerged. Both attacks are held back, so neither trigger can be
    // tried again before the delay has passed.
    if (player->m_pevSelf->waterlevel == 3) {
        PlayEmptySound();
        m_flNextSecondaryAttack = m_flNextPrimaryAttack = Now() + kEmptyDelay;
        return;
    }
    // With a single round left the primary attack refuses, while the secondary can still start a
    // charge, since that asks for just one.
    if (PrimaryReserve(this) < kPrimaryCost) {
        PlayEmptySound();
        player->m_flNextAttack = UTIL_WeaponTimeBase() + kNoAmmoDelay;
        return;
    }
    player->m_iWeaponVolume = kFireVolume;
    m_fPrimaryFire = 1;
    Reserve() -= kPrimaryCost;
    StartFire();
    // A primary shot during a charge replaces it. If the state stayed set, WeaponIdle would fire a
    // second beam.
    m_fInAttack = kIdle;
    m_flTimeWeaponIdle = Now() + kPrimaryIdle;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kPrimaryNextAttack;
}

void CGauss::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    if (player->m_pevSelf->waterlevel == 3) {
        // Diving with a charge loses it with a discharge sound; without one there is just the
        // empty click.
        if (m_fInAttack != kIdle) {
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/electro4.wav", 1.0f, ATTN_NORM, 0,
                           80 + RANDOM_INT(0, 0x3f));
            SendWeaponAnim(kAnimIdle);
            m_fInAttack = kIdle;
        } else {
            PlayEmptySound();
        }
        m_flNextSecondaryAttack = m_flNextPrimaryAttack = Now() + kUnderWaterDelay;
        return;
    }

    if (m_fInAttack == kIdle) {
        if (PrimaryReserve(this) <= 0) {
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/357_cock1.wav", 0.8f, ATTN_NORM, 0, PITCH_NORM);
            player->m_flNextAttack = UTIL_WeaponTimeBase() + kNoAmmoDelay;
            return;
        }
        m_fPrimaryFire = 0;
        Reserve()--;
        // The burn timer is due at once, so the first charging frame after the spin-up takes a
        // second round.
        player->m_flNextAmmoBurnTime = Now();
        player->m_iWeaponVolume = kChargeVolume;
        SendWeaponAnim(kAnimSpinUp);
        m_fInAttack = kSpinningUp;
        // The idle timer doubles as the spin-up clock. WeaponIdle waits for the same timer, so a
        // button let go early still fires, but not before this half second is over.
        m_flTimeWeaponIdle = Now() + kSpinUpTime;
        // Charge time counts from here, spin-up included. StartFire, the pitch and the overcharge
        // limit all measure from this absolute time.
        player->m_flChargeStartTime = gpGlobals->time;
        player->m_flFullChargeTime = Now() + GetFullChargeTime();
        PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usSpinEvent, 0.0f, g_vecZero, g_vecZero, 0.0f, 0.0f,
                       kSpinStartPitch, 0, 0, 0);
        // From now on the spin event carries 1 in its first boolean, asking for a change of pitch
        // and not for a new sound.
        m_iSoundState = SND_CHANGE_PITCH;
        return;
    }

    if (m_fInAttack == kSpinningUp) {
        if (m_flTimeWeaponIdle < Now()) {
            SendWeaponAnim(kAnimSpin);
            m_fInAttack = kCharging;
        }
        return;
    }

    // Charging (any other state a saved game brought counts as charging).
    if (Now() >= player->m_flNextAmmoBurnTime && player->m_flNextAmmoBurnTime != PLAYER_TIMER_OFF) {
        Reserve()--;
        player->m_flNextAmmoBurnTime = Now() + (GameRulesIsMultiplayer() ? kMultiplayerBurn : kSinglePlayBurn);
    }
    // Checked in the same frame as the burn, so the frame that takes the last round also fires the
    // charge built up so far.
    if (PrimaryReserve(this) <= 0) {
        // Out of rounds: the charge goes now.
        StartFire();
        m_fInAttack = kIdle;
        m_flTimeWeaponIdle = Now() + kAfterEmptyDelay;
        player->m_flNextAttack = UTIL_WeaponTimeBase() + kAfterEmptyDelay;
        return;
    }
    // Once full, the burn timer is switched off by its sentinel value: holding on costs no more
    // rounds and adds no damage, until the overcharge limit is reached.
    if (Now() >= player->m_flFullChargeTime) player->m_flNextAmmoBurnTime = PLAYER_TIMER_OFF;

    // Pitch climbs in a straight line from 100 to 250 over the full charge time. In single player,
    // 2 s of 4 gives 2 * 37.5 + 100 = 175.
    int pitch = static_cast<int>((gpGlobals->time - player->m_flChargeStartTime) * (kPitchRise / GetFullChargeTime()) +
                                 kPitchBase);
    // The clock runs on after the charge is full, up to the 10 s limit, so the pitch needs its own
    // ceiling.
    if (pitch > kPitchMax) pitch = kPitchMax;
    if (m_iSoundState == 0) ALERT(at_console, "sound state %d\n", m_iSoundState);
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usSpinEvent, 0.0f, g_vecZero, g_vecZero, 0.0f, 0.0f, pitch, 0,
                   m_iSoundState == SND_CHANGE_PITCH ? 1 : 0, 0);
    m_iSoundState = SND_CHANGE_PITCH;
    player->m_iWeaponVolume = kChargeVolume;

    if (player->m_flChargeStartTime < gpGlobals->time - kOverchargeTime) {
        // Held too long: the cannon shocks its holder and the charge is lost.
        EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/electro4.wav", 1.0f, ATTN_NORM, 0,
                       80 + RANDOM_INT(0, 0x3f));
        EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "weapons/electro6.wav", 1.0f, ATTN_NORM, 0,
                       75 + RANDOM_INT(0, 0x3f));
        // State and timers are written before TakeDamage, because afterwards the weapon may no
        // longer belong to this player. Clearing the state also keeps WeaponIdle from firing the
        // lost charge.
        m_fInAttack = kIdle;
        m_flTimeWeaponIdle = Now() + kOverchargeDelay;
        player->m_flNextAttack = UTIL_WeaponTimeBase() + kOverchargeDelay;
        // The world is both inflictor and attacker, so the holder is not named as the source of
        // his own shock.
        player->TakeDamage(WorldVars(), WorldVars(), kOverchargeDamage, DMG_SHOCK);
        // The shock may have killed him and the cannon may have left his
        // hands: only the player himself is used from here on.
        UTIL_ScreenFade(player, kShockFade, kShockFadeTime, kShockFadeHold, kShockFadeAlpha, 0);
        if (m_pPlayer == player) SendWeaponAnim(kAnimIdle);
        return;
    }
}

// Reads m_fInAttack and m_fPrimaryFire, so callers clear the charge state after this call and not
// before it.
void CGauss::StartFire() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    entvars_s* owner = player->m_pevSelf;
    UTIL_MakeVectors(owner->v_angle + owner->punchangle);
    // Copied because gpGlobals->forward is shared and the next UTIL_MakeVectors anywhere
    // overwrites it.
    const Vector forward = gpGlobals->forward;
    const Vector source = player->GetGunPosition();

    const float charged = gpGlobals->time - player->m_flChargeStartTime;
    const float fullCharge = GetFullChargeTime();
    // Linear up to the cap of 200. A charge let go right after the 0.5 s spin-up does 200 * 0.5 /
    // 4 = 25 in single player and about 67 in multiplayer, where 1.5 s is full.
    float damage = charged > fullCharge ? kFullDamage : kFullDamage * (charged / fullCharge);
    // For a primary shot the charge start is left over from some earlier charge, so the value just
    // computed is replaced by the skill setting.
    if (m_fPrimaryFire) damage = gSkillData.plr_gauss;

    if (m_fInAttack != kNoRecoil) {
        if (!m_fPrimaryFire) {
            // The recoil of a charged shot; only deathmatch launches players upward.
            const float vertical = owner->velocity.z;
            // The push grows with the damage: a full charge adds 200 * 5 = 1000 units per second
            // against the aim, a charge of 50 adds 250.
            owner->velocity = owner->velocity - forward * damage * kRecoil;
            if (!GameRulesIsMultiplayer()) owner->velocity.z = vertical;
        }
        player->SetAnimation(PLAYER_ATTACK1);
    }

    // Sets a moment 0.3 to 0.8 s ahead. WeaponIdle plays the sound once that has passed and resets
    // the time to 0, which means none pending.
    player->m_flAftershockTime =
        gpGlobals->time + UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0.3f, 0.8f);
    Fire(source, forward, damage);
}

void CGauss::Fire(Vector source, Vector direction, float damage) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    entvars_s* owner = player->m_pevSelf;
    player->m_iWeaponVolume = kFireVolume;
    Vector destination = source + direction * kBeamReach;
    edict_s* ignore = player->edict();
    bool firstBeam = true;
    bool punched = false;

    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usFireEvent, 0.0f, &owner->origin.x, &owner->angles.x, damage,
                   0.0f, 0, 0, m_fPrimaryFire ? 1 : 0, 0);
    PlayStopEvent(kStopEventAfterShot);

    // Each pass handles one surface. The beam ends when its damage is down to 10 or after ten
    // hits, so setting damage to 0 further down is a way to stop it.
    for (int hits = kMaxHits; damage > kLeastDamage && hits > 0; --hits) {
        TraceResult tr;
        UTIL_TraceLine(source, destination, dont_ignore_monsters, ignore, &tr);
        if (tr.all_solid) break;
        // A trace that names no entity is treated as a hit on the world, entity 0.
        CBaseEntity* entity = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
        if (!entity) break;

        if (firstBeam) {
            owner->effects |= EF_MUZZLEFLASH;
            firstBeam = false;
        }

        if (entity->m_pevSelf->takedamage != DAMAGE_NO) {
            // TraceAttack gathers damage and ApplyMultiDamage deals it; clearing first keeps an
            // earlier attack's leftovers out of this hit.
            ClearMultiDamage();
            entity->TraceAttack(owner, damage, direction, &tr, DMG_BULLET);
            ApplyMultiDamage(owner, owner);
        }

        if (!entity->ReflectGauss()) {
            // Through what does not reflect, on from just past the hit.
            source = tr.end_pos + direction;
            // Ignoring the entity stops the next trace from striking it again. The beam keeps its
            // direction, end point and full damage on this path.
            ignore = entity->edict();
            continue;
        }

        // After a reflecting surface nobody is exempt any more, so a bounced beam can hit the
        // shooter.
        ignore = nullptr;
        // The cosine between the reversed beam and the surface normal: 1 is head on, 0 is along
        // the surface. At 70 degrees from the normal n is about 0.34, so a beam of 100 blasts for
        // 34 at the bounce and goes on with 66.
        float n = -DotProduct(tr.plane_normal, direction);
        if (n < kGlancing) {
            // A glancing blow: the beam bounces and loses (1 - n) of itself.
            direction = direction + tr.plane_normal * 2.0f * n;
            source = tr.end_pos + direction * kStep;
            destination = source + direction * kBeamReach;
            player->RadiusDamage(tr.end_pos, m_pevSelf, owner, damage * n, 0, DMG_BLAST);
            // A beam exactly along the surface would lose nothing; this makes it pay a tenth, 100
            // becoming 90. It comes after the blast, which still uses the real n.
            if (n == 0) n = 0.1f;
            damage = damage * (1 - n);
            continue;
        }

        // Square on: one wall may be punched, by a charged shot only.
        if (punched) break;
        punched = true;
        if (m_fPrimaryFire) {
            damage = 0;
            continue;
        }
        TraceResult beyond;
        // Starts 8 units inside the wall and looks ahead for whatever lies beyond it. If all of
        // that is solid, there is no far side to come out of.
        UTIL_TraceLine(tr.end_pos + direction * kStep, destination, dont_ignore_monsters, ignore, &beyond);
        if (beyond.all_solid) {
            damage = 0;
            continue;
        }
        TraceResult exit;
        // Traced backwards from beyond, so it meets the wall's far face. The distance from there
        // to the entry point is the thickness.
        UTIL_TraceLine(beyond.end_pos, tr.end_pos, dont_ignore_monsters, ignore, &exit);
        float thickness = (exit.end_pos - tr.end_pos).Length();
        // Thickness in units is paid in damage. A charge of 100 through a 40 unit wall leaves 60,
        // with a blast radius of 150 in single player or 105 in multiplayer.
        if (thickness < damage) {
            if (thickness == 0) thickness = 1;
            damage -= thickness;
            const float radius = damage * (GameRulesIsMultiplayer() ? kMultiplayerBlastScale : kSinglePlayBlastScale);
            // The switch lowers the blast damage alone; the radius above still follows the beam's
            // remaining damage.
            const float blast = CvarValue(CvarId::sr_tau_mod) != 0 ? kModBlastDamage : damage;
            ::RadiusDamage(exit.end_pos + direction * kStep, m_pevSelf, owner, blast, radius, 0, DMG_BLAST);
            CSoundEnt::InsertSound(bits_SOUND_COMBAT, m_pevSelf->origin, kCombatVolume, kCombatDuration);
            // The beam goes on from just past the far face in its old direction, with the reduced
            // damage.
            source = exit.end_pos + direction;
        }
    }
}

void CGauss::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    ResetEmptySound();

    if (player->m_flAftershockTime != 0 && gpGlobals->time > player->m_flAftershockTime) {
        // Four equal draws, one of them the null entry, so about a quarter of the shots have no
        // aftershock. The time is cleared below in either case, so each shot draws once.
        const char* sound = kAftershocks[RANDOM_INT(0, 3) & 3];
        if (sound)
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, sound, RANDOM_FLOAT(0.7f, 0.8f), ATTN_NORM, 0, PITCH_NORM);
        player->m_flAftershockTime = 0;
    }

    if (m_flTimeWeaponIdle > Now()) return;

    // Any state but idle means a charge whose button is up. The state is cleared after StartFire,
    // which still has to read it.
    if (m_fInAttack != kIdle) {
        StartFire();
        m_fInAttack = kIdle;
        m_flTimeWeaponIdle = Now() + kReleaseIdle;
        return;
    }
    // Three times in four the next idle is the shared 10 to 15 s, otherwise 3 s.
    if (RANDOM_FLOAT(0, 1) <= kLongIdleChance)
        m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
    else
        m_flTimeWeaponIdle = Now() + kShortIdle;
}
