// The gluon gun: while the attack is held, a wide energy beam that hurts
// what it touches (and, in multiplayer, around where it ends) with a spark
// at its end, using uranium as it goes. With the switch it is the Froth Gun:
// the primary attack breathes a stream of bubbles that pushes its user back
// and refills his air, the secondary charges a burst that heals every
// player close to the gun and then needs 30 s to come back.
#include "weapons/egon.h"

#include <cmath>

#include "common/float_math.h"
#include "engine/combat.h"
#include "engine/multidamage.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "entities/beams.h"
#include "entities/sprites.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/firearms.h"

// One class holds two weapons, and the switch is read again at each attack to choose between them.
// The beam starts on one call of Attack and fires on the following ones: Fire deals damage in
// pulses and hands the end point to UpdateEffect, which builds the beam when there is none. The
// Froth Gun steps through idle, stream and heal in BubbleAttack. Both finish in EndAttack, reached
// by letting go, holstering, running dry or a healing burst, which resets the states and takes the
// effects down.
LINK_ENTITY_TO_CLASS(weapon_egon, CEgon)
LINK_ENTITY_TO_CLASS(ammo_egonclip, CEgonAmmo)

SAVE_TABLE(CEgon) = {
    SAVE_FIELD(CEgon, m_shootTime, FIELD_TIME),
    SAVE_FIELD(CEgon, m_fireState, FIELD_INTEGER),
    SAVE_FIELD(CEgon, m_fireMode, FIELD_INTEGER),
    SAVE_FIELD(CEgon, m_shakeTime, FIELD_TIME),
    SAVE_FIELD(CEgon, m_flAmmoUseTime, FIELD_TIME),
};
// The beam and spark handles are not in the table. Those entities are flagged temporary and stay
// out of a save; after a load UpdateEffect finds no beam and builds a new set.
IMPLEMENT_SAVE_RESTORE(CEgon, CBasePlayerWeapon);

namespace {

constexpr int kFireNarrow = 0;
constexpr int kFireWide = 1;
constexpr int kSprayIdle = 0;
constexpr int kSprayStream = 1;
constexpr int kSprayHeal = 2;

constexpr int kDefaultUranium = 20;
constexpr float kReach = 2048.0f;
constexpr float kPulseInterval = 0.1f;
constexpr float kDischargeInterval = 0.1f;
constexpr int kVolume = 450;
constexpr float kHolsterDelay = 0.5f;
constexpr float kAir = 12.0f;
constexpr float kHealRadius = 64.0f;
constexpr float kHealAmount = 70.0f;
constexpr float kHealRecharge = 30.0f;
constexpr int kHealTicks = 50;
constexpr int kRuneHealTicks = 25;
constexpr int kHealthRune = 8;
constexpr int kArmourRune = 16;

// View animations.
constexpr int kAnimIdle1 = 0;
constexpr int kAnimFidget = 1;
constexpr int kAnimFire1 = 5;  // 5-8
constexpr int kAnimDraw = 9;
constexpr int kAnimHolster = 10;

// Event flags: not to the shooter's own client; reliably; to everyone.
constexpr int kEventNotHost = 1;
constexpr int kEventStopFlags = 6;

constexpr const char* kBeamSprite = "sprites/xbeam1.spr";
constexpr const char* kSparkSprite = "sprites/XSpark1.spr";

constexpr const char* kModels[] = {"models/w_egon.mdl", "models/v_egon.mdl", "models/p_egon.mdl",
                                   "models/w_9mmclip.mdl"};
constexpr const char* kSounds[] = {"items/9mmclip1.wav",     "weapons/egon_off1.wav", "weapons/egon_run3.wav",
                                   "weapons/egon_windup2.wav", "debris/flesh5.wav",     "debris/flesh6.wav",
                                   "debris/beamstart7.wav"};

bool FrothGun() { return CvarValue(CvarId::sr_gluon_mod) != 0; }

// Gives null both when the entity is gone and when it is of another type, so callers need a single
// test.
template <class T>
T* As(const EHANDLE& handle) {
    return dynamic_cast<T*>(static_cast<CBaseEntity*>(handle));
}

void WriteCoords(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

}  // namespace

// ---- Set-up -------------------------------------------------------------------------

void CEgon::Spawn() {
    Precache();
    m_iId = WEAPON_EGON;
    SET_MODEL(edict(), "models/w_egon.mdl");
    m_iDefaultAmmo = kDefaultUranium;
    FallInit();
    // Zero lets the first healing charge start without a wait.
    m_flNextHealTime = 0;
}

void CEgon::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    PRECACHE_MODEL(kBeamSprite);
    PRECACHE_MODEL(kSparkSprite);
    // Precached by itself, since it is not in the sound list above.
    PRECACHE_SOUND("weapons/357_cock1.wav");
    m_usEgonFire = PRECACHE_EVENT(1, "events/egon_fire.sc");
    m_usEgonStop = PRECACHE_EVENT(1, "events/egon_stop.sc");
}

int CEgon::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "uranium";
    info->iMaxAmmo1 = 100;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = -1;
    info->iSlot = 3;
    info->iPosition = 2;
    info->iId = m_iId = WEAPON_EGON;
    info->iFlags = 0;
    info->iWeight = 20;
    return 1;
}

int CEgon::AddToPlayer(CBasePlayer* player) {
    // The base class decides whether the player gets the weapon; the pickup message goes out only
    // if he does.
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CEgon::Deploy() {
    if (m_pPlayer && FrothGun())
        WeaponModMessage(m_pPlayer,
                         "FROTH GUN\nPRIMARY FIRE: Breathe bubbles underwater.\nSECONDARY FIRE: Charge for area "
                         "effect healing.",
                         1.0f);
    // Both state machines start from rest, so the first attack after drawing goes through its
    // start-up step.
    m_fireState = 0;
    m_iSprayState = kSprayIdle;
    return DefaultDeploy("models/v_egon.mdl", "models/p_egon.mdl", kAnimDraw, "egon");
}

void CEgon::Holster(int) {
    if (!m_pPlayer) return;
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(kAnimHolster);
    // Without this the beam and its sounds would go on after the weapon is put away.
    EndAttack();
}

// This reads m_iAmmoUranium, while UseAmmo lowers the slot in m_rgAmmo; a change to either has to
// keep the two in step.
bool CEgon::HasAmmo() { return m_pPlayer && m_pPlayer->m_iAmmoUranium > 0; }

void CEgon::UseAmmo(int count) {
    // An ammunition type outside the table would index past the array, and type 0 or less means
    // none is assigned.
    if (!m_pPlayer || m_iPrimaryAmmoType <= 0 || m_iPrimaryAmmoType >= MAX_AMMO_SLOTS) return;
    int& uranium = m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType];
    // Stops at zero: taking 5 from 3 leaves 0, not -2.
    uranium = uranium >= count ? uranium - count : 0;
}

// ---- Attacks -------------------------------------------------------------------------

void CEgon::PrimaryAttack() {
    if (!m_pPlayer) return;
    if (!FrothGun()) {
        m_fireMode = kFireWide;
        Attack();
    } else if (m_iSprayState == kSprayIdle || m_iSprayState == kSprayStream) {
        m_fireMode = kFireWide;
        BubbleAttack();
    }
}

void CEgon::SecondaryAttack() {
    if (!m_pPlayer || m_iSprayState == kSprayStream) return;
    // Without the switch this button does nothing. The wait applies only after a burst, since only
    // a burst moves the time; a charge that was broken off can be started again without it.
    if (FrothGun() && gpGlobals->time > m_flNextHealTime) {
        m_fireMode = kFireNarrow;
        BubbleAttack();
    }
}

void CEgon::WeaponIdle() {
    ResetEmptySound();
    if (!m_pPlayer || m_flTimeWeaponIdle > gpGlobals->time) return;
    // Letting go of the button is noticed here. EndAttack sets an idle time of 2 s, but the
    // animation chosen below replaces it straight away: 10 to 15 s for the idle, 3 s for the
    // fidget.
    if (m_fireState || m_iSprayState) EndAttack();
    if (RANDOM_FLOAT(0, 1) <= 0.5f) {
        SendWeaponAnim(kAnimIdle1);
        m_flTimeWeaponIdle = gpGlobals->time + RANDOM_FLOAT(10, 15);
    } else {
        SendWeaponAnim(kAnimFidget);
        m_flTimeWeaponIdle = gpGlobals->time + 3;
    }
}

void CEgon::EndAttack() {
    CBasePlayer* player = m_pPlayer;
    const float now = gpGlobals->time;
    if (FrothGun()) {
        // A charge that has not reached its burst is lost, whatever uranium went into it.
        m_iHealCharge = 0;
        if (m_iSprayState != kSprayIdle && player) {
            STOP_SOUND(player->edict(), CHAN_STATIC, "debris/flesh5.wav");
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "debris/flesh5.wav", 0.98f, ATTN_NORM, 0, PITCH_NORM);
        }
    }
    // The event tells the clients whether the beam was on, so it has to go out before the fire
    // state is cleared below.
    if (player)
        PLAYBACK_EVENT(kEventStopFlags, player->edict(), m_usEgonStop, 0, player->m_pevSelf->origin,
                       player->m_pevSelf->angles, 0, 0, m_fireState != 0 ? 1 : 0, 0, 0, 0);
    m_flTimeWeaponIdle = now + 2;
    // Callers that want a longer pause must set it after this call, as Attack does with its full
    // second when the uranium runs out.
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 0.5f;
    m_fireState = 0;
    m_iSprayState = kSprayIdle;
    DestroyEffect();
}

void CEgon::Attack() {
    CBasePlayer* player = m_pPlayer;
    entvars_s* pv = player->m_pevSelf;
    const float now = gpGlobals->time;
    // Fully under water the beam does not work: a running one is shut down, otherwise the weapon
    // just clicks.
    if (pv->waterlevel == 3) {
        if (m_fireState || m_pBeam)
            EndAttack();
        else
            PlayEmptySound();
        return;
    }

    UTIL_MakeVectors(pv->v_angle + pv->punchangle);
    const Vector aim = gpGlobals->forward;
    const Vector src = player->GetGunPosition();

    // The first call only starts the weapon: it plays the wind-up and sets the clocks, but does no
    // damage. The first pulse comes a little over 0.1 s later.
    if (m_fireState == 0) {
        if (!HasAmmo()) {
            m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 0.25f;
            PlayEmptySound();
            return;
        }
        // Due at once, so the first damage pulse already costs a unit.
        m_flAmmoUseTime = now;
        PLAYBACK_EVENT(kEventNotHost, player->edict(), m_usEgonFire, 0, g_vecZero, g_vecZero, 0, 0, m_fireState,
                       m_fireMode, 1, 0);
        m_shakeTime = 0;
        player->m_iWeaponVolume = kVolume;
        m_flTimeWeaponIdle = now + 0.1f;
        m_shootTime = now + 2;
        if (m_fireMode == kFireWide)
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/egon_windup2.wav", 0.98f, ATTN_NORM, 0, 125);
        else
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/egon_windup2.wav", 0.9f, ATTN_NORM, 0, 80);
        m_pevSelf->dmgtime = now + kPulseInterval;
        m_fireState = 1;
        return;
    }

    Fire(src, aim);
    player->m_iWeaponVolume = kVolume;
    // Two seconds in, the running sound joins once; zero then marks it as started. EndAttack and a
    // new start set the clock up again.
    if (m_shootTime != 0 && now > m_shootTime) {
        EMIT_SOUND_DYN(player->edict(), CHAN_STATIC, "weapons/egon_run3.wav", 0.98f, ATTN_NORM, 0, 125);
        m_shootTime = 0;
    }
    // Checked after firing, so the last unit still gives its pulse.
    if (!HasAmmo()) {
        EndAttack();
        m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 1.0f;
    }
}

void CEgon::Fire(const Vector& src, const Vector& direction) {
    CBasePlayer* player = m_pPlayer;
    const float now = gpGlobals->time;
    TraceResult tr;
    UTIL_TraceLine(src, src + direction * kReach, dont_ignore_monsters, player->edict(), &tr);
    // The gun is inside something solid, so there is no path to draw or to hurt along.
    if (tr.all_solid) return;
    // A beam that hits nothing counts as hitting the world, so the code below has an entity to
    // ask.
    CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
    if (!hit) return;

    const bool multiplayer = GameRulesIsMultiplayer();
    // In multiplayer the spark shows only while the beam rests on something that can be hurt.
    if (multiplayer) {
        if (CSprite* spark = As<CSprite>(m_pSprite)) {
            if (hit->m_pevSelf->takedamage)
                spark->m_pevSelf->effects &= ~EF_NODRAW;
            else
                spark->m_pevSelf->effects |= EF_NODRAW;
        }
    }

    float blend = 0;
    if (m_fireMode == kFireNarrow) {
        if (m_pevSelf->dmgtime < now) {
            ClearMultiDamage();
            if (hit->m_pevSelf->takedamage)
                hit->TraceAttack(player->m_pevSelf, gSkillData.plr_egon_narrow, direction, &tr, DMG_ENERGYBEAM);
            ApplyMultiDamage(player->m_pevSelf, player->m_pevSelf);
            if (now >= m_flAmmoUseTime) {
                UseAmmo(1);
                m_flAmmoUseTime = now + (multiplayer ? 0.1f : 0.166f);
            }
            m_pevSelf->dmgtime = now + kPulseInterval;
        }
        blend = (m_pevSelf->dmgtime - now) / kPulseInterval;
    } else {
        // Attack comes here every frame, but damage waits for this clock, so a high frame rate
        // does not hurt more: at 100 frames a second most calls only move the beam.
        if (m_pevSelf->dmgtime < now) {
            ClearMultiDamage();
            if (hit->m_pevSelf->takedamage)
                hit->TraceAttack(player->m_pevSelf, gSkillData.plr_egon_wide, direction, &tr,
                                 DMG_ENERGYBEAM | DMG_ALWAYSGIB);
            ApplyMultiDamage(player->m_pevSelf, player->m_pevSelf);
            // The splash is a quarter of the direct damage within 128 units of the beam's end. It
            // can reach the shooter himself, hence the test for life just below.
            if (multiplayer)
                RadiusDamage(tr.end_pos, m_pevSelf, player->m_pevSelf, gSkillData.plr_egon_wide * 0.25f, 128, 0,
                             DMG_ENERGYBEAM | DMG_BLAST | DMG_ALWAYSGIB);
            if (!player->IsAlive()) return;
            if (now >= m_flAmmoUseTime) {
                UseAmmo(1);
                // At most five units a second in multiplayer and ten in single player, so the 20
                // units that come with the gun last roughly four or two seconds.
                m_flAmmoUseTime = now + (multiplayer ? 0.2f : 0.1f);
            }
            m_pevSelf->dmgtime = now + kDischargeInterval;
            // The shake lasts 0.75 s and is sent at most once every 1.5 s, not with each pulse.
            if (m_shakeTime < now) {
                UTIL_ScreenShake(tr.end_pos, 5.0f, 150.0f, 0.75f, 250.0f);
                m_shakeTime = now + 1.5f;
            }
        }
        // Falls from 1 just after a pulse to 0 when the next is due; 0.05 s after a pulse it is
        // 0.5. UpdateEffect gets the reverse, so the beam flashes with a pulse and then fades.
        blend = (m_pevSelf->dmgtime - now) / kDischargeInterval;
    }
    if (blend < 0) blend = 0;
    if (blend > 1) blend = 1;
    UpdateEffect(tr.end_pos, 1 - blend);
}

// ---- The beam's look ---------------------------------------------------------------------

void CEgon::CreateEffect() {
    // Clears any parts left from an earlier set, so that new handles do not overwrite live
    // entities.
    DestroyEffect();
    CBasePlayer* player = m_pPlayer;
    const bool wide = m_fireMode == kFireWide;

    if (CBeam* beam = CBeam::BeamCreate(kBeamSprite, 40)) {
        // The beam's end is tied to attachment 1 on the player and follows him by itself. Its
        // start is the far point, which is why UpdateEffect moves the start to where the beam
        // hits.
        beam->PointEntInit(m_pevSelf->origin, player->entindex());
        beam->SetFlags(BEAM_FSINE);
        beam->SetEndAttachment(1);
        // Keeps the beam out of saved games.
        beam->m_pevSelf->spawnflags |= SF_BEAM_TEMPORARY;
        beam->SetScrollRate(wide ? 50 : 110);
        beam->SetNoise(wide ? 20 : 5);
        m_pBeam = beam;
    }
    // A second, dimmer and wider beam with its own colour lies over the first.
    if (CBeam* noise = CBeam::BeamCreate(kBeamSprite, 55)) {
        noise->PointEntInit(m_pevSelf->origin, player->entindex());
        noise->SetScrollRate(25);
        noise->SetBrightness(100);
        noise->SetEndAttachment(1);
        noise->m_pevSelf->spawnflags |= SF_BEAM_TEMPORARY;
        if (wide) {
            noise->SetColor(50, 50, 255);
            noise->SetNoise(8);
        } else {
            noise->SetColor(80, 120, 255);
            noise->SetNoise(2);
        }
        m_pNoise = noise;
    }
    if (CSprite* spark = CSprite::SpriteCreate(kSparkSprite, m_pevSelf->origin, 0)) {
        spark->SetScale(1);
        spark->SetTransparency(kRenderGlow, 255, 255, 255, 255, kRenderFxNoDissipation);
        spark->m_pevSelf->spawnflags |= SF_SPRITE_TEMPORARY;
        m_pSprite = spark;
    }
}

void CEgon::UpdateEffect(const Vector& end, float t) {
    // The handle is empty before the first pulse, after EndAttack and after a load; each time the
    // parts are built on demand.
    if (!m_pBeam) CreateEffect();
    const float now = gpGlobals->time;
    const bool wide = m_fireMode == kFireWide;
    if (CBeam* beam = As<CBeam>(m_pBeam)) {
        beam->SetStartPos(end);
        // As t goes from 0 to 1 the brightness drops from 255 to 75 and the width from 40 to 20.
        beam->SetBrightness(static_cast<int>(255 - t * 180));
        beam->SetWidth(static_cast<int>(40 - t * 20));
        // The blue pulses on its own clock between 64 and 144, independent of the damage.
        const int blue = static_cast<int>(std::fabs(MATH_SinF(now * 10)) * 80 + 64);
        if (wide)
            beam->SetColor(static_cast<int>(t * 25 + 30), static_cast<int>(t * 30 + 30), blue);
        else
            beam->SetColor(static_cast<int>(t * 25 + 60), static_cast<int>(t * 30 + 120), blue);
    }
    if (CSprite* spark = As<CSprite>(m_pSprite)) {
        UTIL_SetOrigin(spark->m_pevSelf, end);
        // Runs the spark at 8 frames a second whatever the frame rate, and starts over past the
        // last frame.
        spark->m_pevSelf->frame += 8 * gpGlobals->frame_time;
        if (spark->m_pevSelf->frame > spark->Frames()) spark->m_pevSelf->frame = 0;
    }
    if (CBeam* noise = As<CBeam>(m_pNoise)) noise->SetStartPos(end);
}

void CEgon::DestroyEffect() {
    if (CBaseEntity* beam = m_pBeam) UTIL_Remove(beam);
    if (CBaseEntity* noise = m_pNoise) UTIL_Remove(noise);
    // With no effect up, the handles are null and nothing happens, so EndAttack can call this at
    // any time.
    if (CSprite* spark = As<CSprite>(m_pSprite)) {
        // After a wide beam the spark grows and fades out by itself.
        if (m_fireMode == kFireWide)
            spark->Expand(10, 500);
        else
            UTIL_Remove(spark);
    }
    // Empty handles make the next shot build a new set. A spark that is still fading out is no
    // longer ours to move.
    m_pBeam = nullptr;
    m_pNoise = nullptr;
    m_pSprite = nullptr;
}

// ---- The Froth Gun -------------------------------------------------------------------------

void CEgon::BubbleAttack() {
    CBasePlayer* player = m_pPlayer;
    entvars_s* pv = player->m_pevSelf;
    const float now = gpGlobals->time;
    UTIL_MakeVectors(pv->v_angle + pv->punchangle);
    const Vector src = player->GetGunPosition();

    switch (m_iSprayState) {
        // The fire mode set by the caller decides where this goes: wide starts the stream, narrow
        // the healing charge. As with the beam, the first call only starts it.
        case kSprayIdle:
            if (!HasAmmo()) {
                m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 0.25f;
                PlayEmptySound();
                return;
            }
            m_iHealCharge = 0;
            m_flAmmoUseTime = now;
            SendWeaponAnim(kAnimFire1 + RANDOM_INT(0, 3));
            m_shakeTime = 0;
            player->m_iWeaponVolume = kVolume;
            m_flTimeWeaponIdle = now + 0.1f;
            m_shootTime = now + 0.2f;
            if (m_fireMode == kFireWide)
                EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "debris/flesh6.wav", 0.98f, ATTN_NORM, 0, 125);
            else
                EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "debris/flesh6.wav", 0.9f, ATTN_NORM, 0, 80);
            m_iSprayState = m_fireMode == kFireWide ? kSprayStream : kSprayHeal;
            break;
        // The stream needs uranium to start but spends none while it runs.
        case kSprayStream:
            BubbleFire(src);
            player->m_iWeaponVolume = kVolume;
            if (m_shootTime != 0 && now > m_shootTime) {
                EMIT_SOUND_DYN(player->edict(), CHAN_STATIC, "debris/flesh5.wav", 0.98f, ATTN_NORM, 0,
                               PITCH_NORM + RANDOM_INT(0, 100));
                // The sound is played again every 0.1 to 0.2 s, each time at a random pitch from
                // normal up to double.
                m_shootTime = now + 0.1f + RANDOM_FLOAT(0, 0.1f);
            }
            break;
        default:
            FireHeal();
            // A burst has ended the attack already.
            if (m_iSprayState == kSprayIdle) return;
            player->m_iWeaponVolume = kVolume;
            if (m_shootTime != 0 && now > m_shootTime) {
                // The pitch climbs with the charge, so one can hear how far it has got: 52 at the
                // first tick, 100 at the 25th and 148 at the 49th.
                EMIT_SOUND_DYN(player->edict(), CHAN_STATIC, "debris/flesh5.wav", 0.9f, ATTN_NORM, 0,
                               50 + 2 * m_iHealCharge);
                m_shootTime = m_shootTime + 0.1f + RANDOM_FLOAT(0, 0.1f);
            }
            // A charge started with too little uranium ends here without a burst.
            if (!HasAmmo()) {
                EndAttack();
                m_flNextPrimaryAttack = m_flNextSecondaryAttack = now + 1.0f;
            }
            break;
    }
}

void CEgon::BubbleFire(const Vector& src) {
    CBasePlayer* player = m_pPlayer;
    entvars_s* pv = player->m_pevSelf;
    const float now = gpGlobals->time;
    // Push, air and bubbles come at most ten times a second, so the strength of the push does not
    // grow with the frame rate.
    if (now < m_flNextEffectTime) return;
    m_flNextEffectTime = now + 0.1f;

    UTIL_MakeVectors(pv->v_angle + pv->punchangle);
    // The stream pushes its user backwards; the setting is taken as it is.
    pv->velocity = pv->velocity - gpGlobals->forward * CvarValue(CvarId::sr_thrust);
    // Given before the trace below, so air and push work even when the stream itself is blocked by
    // a wall.
    pv->air_finished = now + kAir;

    // Shifts the start from the eyes down and to the right, towards where the gun is held.
    const Vector start = src + gpGlobals->up * -8 + gpGlobals->right * 3;
    const Vector end = start + gpGlobals->forward * RANDOM_FLOAT(64, 128);
    TraceResult tr;
    UTIL_TraceLine(start, end, dont_ignore_monsters, player->edict(), &tr);
    if (tr.start_solid) return;

    const Vector from = start + gpGlobals->forward * 32;
    const Vector to = tr.end_pos;
    TraceResult up;
    // Finds how much room there is above the end of the stream, up to 256 units; the bubbles are
    // told that height to rise.
    UTIL_TraceLine(tr.end_pos, tr.end_pos + Vector(0, 0, 256), ignore_monsters, player->edict(), &up);
    const float height = up.end_pos.z - tr.end_pos.z;

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BUBBLETRAIL);
    WriteCoords(from);
    WriteCoords(to);
    WRITE_COORD(height);
    WRITE_SHORT(g_sModelIndexBubbles);
    WRITE_BYTE(10);  // count
    WRITE_COORD(8);  // speed
    MESSAGE_END();
}

void CEgon::FireHeal() {
    CBasePlayer* player = m_pPlayer;
    const float now = gpGlobals->time;
    const Vector centre = player->GetGunPosition();
    const bool runeCharge = player->m_iRune == kHealthRune || player->m_iRune == kArmourRune;

    bool burst = false;
    // Each tick of 0.1 s costs one unit and adds one to the charge. A full charge takes 50 ticks,
    // about 5 s and 50 units; with the health or armour rune it takes half of each.
    if (now >= m_flAmmoUseTime) {
        m_flAmmoUseTime = now + 0.1f;
        UseAmmo(1);
        m_iHealCharge++;
        burst = m_iHealCharge >= (runeCharge ? kRuneHealTicks : kHealTicks);
    }

    // These values make the small froth around the gun while charging; a burst replaces all three.
    float extent = 1;
    int count = 1;
    float speed = 8;
    if (burst) {
        const bool armour = player->m_iRune == kArmourRune;
        for (CBaseEntity* e = UTIL_FindEntityInSphere(nullptr, centre, kHealRadius); e;
             e = UTIL_FindEntityInSphere(e, centre, kHealRadius)) {
            // The dead are not healed.
            if (CBasePlayer* near = ToBasePlayer(e)) {
                if (near->IsAlive()) {
                    if (armour) {
                        float& value = near->m_pevSelf->armorvalue;
                        // Armour stops at 100: 20 becomes 90, while 50 would make 120 and is held
                        // at 100.
                        value = value + kHealAmount > 100 ? 100 : value + kHealAmount;
                    } else {
                        near->TakeHealth(kHealAmount, DMG_GENERIC);
                    }
                }
            }
            UTIL_ScreenFade(e, Vector(0, 128, 255), 2, 0.5f, 200, 0);
        }
        // Opens the limit on effects below, so the burst's bubbles are not held back by a puff
        // sent just before.
        m_flNextEffectTime = 0;
        // Clears the charge and sets the spray state to idle, which is how BubbleAttack knows that
        // the burst took place.
        EndAttack();
        m_flNextHealTime = now + kHealRecharge;
        EMIT_SOUND_DYN(player->edict(), CHAN_STATIC, "debris/beamstart7.wav", 0.98f, ATTN_NORM, 0, PITCH_NORM);
        extent = 64;
        // The message has one byte for the count, so only the low eight bits go out: 1000 - 3 *
        // 256 = 232.
        count = 1000 & 0xFF;  // a thousand, as the byte carries it
        speed = -8;
    }

    if (now >= m_flNextEffectTime) {
        m_flNextEffectTime = now + 0.1f;
        TraceResult tr;
        UTIL_TraceLine(centre, centre + Vector(0, 0, 256), ignore_monsters, edict(), &tr);
        const float height = tr.end_pos.z - centre.z;
        // Half the size of the cube that the bubbles fill: 2 units across while charging, 128 in a
        // burst.
        const Vector s(extent, extent, extent);
        MESSAGE_BEGIN(MSG_PAS, SVC_TEMPENTITY, centre);
        WRITE_BYTE(TE_BUBBLES);
        WriteCoords(centre - s);
        WriteCoords(centre + s);
        WRITE_COORD(height);
        WRITE_SHORT(g_sModelIndexBubbles);
        WRITE_BYTE(count);
        WRITE_COORD(speed);
        MESSAGE_END();
    }
}

// ---- The ammunition box ------------------------------------------------------------------

void CEgonAmmo::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_chainammo.mdl");
    // The base class finishes the set-up once the model is in place.
    CBasePlayerAmmo::Spawn();
}

void CEgonAmmo::Precache() {
    PRECACHE_MODEL("models/w_chainammo.mdl");
    PRECACHE_SOUND("items/9mmclip1.wav");
}

int CEgonAmmo::AddAmmo(CBaseEntity* other) {
    // A result of -1 means nothing was taken, for example because the player already has 100.
    // Returning 0 then reports that the box was not used, and no sound is played.
    if (!other || other->GiveAmmo(20, "uranium", 100) == -1) return 0;
    EMIT_SOUND_DYN(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    return 1;
}
