// The .357 revolver: six heavy rounds, a zoom in multiplayer (its scope
// shows on the view model there), and the reload's click played a moment
// after the reload starts.
#include "weapons/firearms.h"

#include "engine/combat.h"
#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Fires single heavy shots from a six-round clip and adds a zoom that works only in multiplayer.
// The frame logic in CBasePlayerWeapon calls the attacks, reload and idle. Zoom state is held in
// three places, m_fInZoom here and two fields on the player, and the methods that change it set
// all three together. Reloading arms a separate timer for the reload sound; WeaponIdle plays that
// sound, so it depends on idle calls continuing after the reload starts.
LINK_ENTITY_TO_CLASS(weapon_357, CPython)
LINK_ENTITY_TO_CLASS(weapon_python, CPython)

namespace {

constexpr int kClipSize = 6;
constexpr int kDefaultAmmo = 6;
constexpr float kFireDistance = 8192.0f;
constexpr float kSpread = 0.00873f;  // a 1 degree cone
constexpr float kFireDelay = 0.75f;
constexpr float kEmptyDelay = 0.15f;
constexpr float kZoomDelay = 0.5f;
// A field of view of 40 narrows the picture; 0 stands for the player's normal view.
constexpr int kZoomFov = 40;
constexpr float kReloadDelay = 2.0f;
constexpr float kReloadSoundDelay = 1.5f;
constexpr float kHolsterDelay = 1.0f;
constexpr float kCockVolume = 0.8f;
constexpr int kVolume = 1000;
constexpr int kFlash = 512;
// What the countdown leaves a delayed sound at once its time has come:
// not 0, which means none.
constexpr float kTimerCame = -0.001f;

// View animations.
constexpr int kAnimReload = 3;
constexpr int kAnimHolster = 4;
constexpr int kAnimDraw = 5;

// Each first number is a running upper bound on a roll from 0 to 1, so the four shares are 50, 20,
// 20 and 10 percent. A roll of 0.6 picks animation 6 for 2.0 s. Keep the bounds rising and the
// last at 1.0.
constexpr IdleChoice kIdles[] = {
    {0.5f, 0, 70.0f / 30.0f},
    {0.7f, 6, 2.0f},
    {0.9f, 7, 88.0f / 30.0f},
    {1.0f, 1, 170.0f / 30.0f},
};

constexpr const char* kModels[] = {"models/v_357.mdl", "models/w_357.mdl", "models/p_357.mdl",
                                   "models/w_357ammobox.mdl"};
constexpr const char* kSounds[] = {"items/9mmclip1.wav", "weapons/357_reload1.wav", "weapons/357_cock1.wav",
                                   "weapons/357_shot1.wav", "weapons/357_shot2.wav"};

}  // namespace

void CPython::Spawn() {
    m_pevSelf->classname = MAKE_STRING("weapon_357");
    Precache();
    m_iId = WEAPON_PYTHON;
    SET_MODEL(edict(), "models/w_357.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CPython::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_usFireEvent = PRECACHE_EVENT(1, "events/python.sc");
}

int CPython::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "357";
    info->iMaxAmmo1 = 36;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = kClipSize;
    info->iSlot = 1;
    info->iPosition = 1;
    info->iFlags = 0;
    info->iId = m_iId = WEAPON_PYTHON;
    info->iWeight = 15;
    return 1;
}

int CPython::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CPython::Deploy() {
    // The scope is drawn only where the zoom exists.
    const int body = GameRulesIsMultiplayer() ? 1 : 0;
    // SendWeaponAnim sends the entity's own body, so this must be set before DefaultDeploy plays
    // the draw.
    m_pevSelf->body = body;
    return DefaultDeploy("models/v_357.mdl", "models/p_357.mdl", kAnimDraw, "python", UseDecrement(), body);
}

void CPython::Holster(int) {
    m_fInReload = 0;
    if (!m_pPlayer) return;
    // SecondaryAttack is a toggle, so it is called only while zoomed; otherwise putting the gun
    // away would zoom in.
    if (m_fInZoom) SecondaryAttack();
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    m_flTimeWeaponIdle = Now() + SharedIdleDelay(m_pPlayer);
    SendWeaponAnim(kAnimHolster);
}

void CPython::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player || !GameRulesIsMultiplayer()) return;
    // The player's field of view, not m_fInZoom, decides which way the toggle goes.
    if (player->m_pevSelf->field_of_view != 0) {
        m_fInZoom = 0;
        player->m_iFOV = 0;
        player->m_pevSelf->field_of_view = 0;
    } else {
        m_fInZoom = 1;
        // UpdateClientData compares m_iFOV with the last one sent, so this change also triggers a
        // HUD message.
        player->m_iFOV = kZoomFov;
        player->m_pevSelf->field_of_view = kZoomFov;
    }
    m_flNextSecondaryAttack = Now() + kZoomDelay;
}

void CPython::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    entvars_s* owner = player->m_pevSelf;
    if (owner->waterlevel == 3) {
        PlayEmptySound();
        m_flNextPrimaryAttack = Now() + kEmptyDelay;
        return;
    }
    if (m_iClip <= 0) {
        if (!m_fFireOnEmpty) {
            Reload();
        } else {
            // Played directly instead of through PlayEmptySound, so a held trigger clicks again
            // every 0.15 s.
            EMIT_SOUND(player->edict(), CHAN_WEAPON, "weapons/357_cock1.wav", kCockVolume, ATTN_NORM);
            m_flNextPrimaryAttack = Now() + kEmptyDelay;
        }
        return;
    }

    // Includes punchangle, so the aim vectors follow the recoil-shifted view.
    UTIL_MakeVectors(owner->v_angle + owner->punchangle);
    FirearmShot shot{};
    shot.rounds = 1;
    shot.volume = kVolume;
    shot.flash = kFlash;
    shot.animate = true;
    shot.autoaimCone = AUTOAIM_10DEGREES;
    shot.bullets = 1;
    shot.spread = Vector(kSpread, kSpread, kSpread);
    shot.distance = kFireDistance;
    shot.bulletType = BULLET_PLAYER_357;
    shot.event = m_usFireEvent;
    FireFirearmShot(this, shot);

    m_flNextPrimaryAttack = Now() + kFireDelay;
    m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
}

void CPython::Reload() {
    CBasePlayer* player = m_pPlayer;
    if (!player || player->m_iAmmo357 <= 0) return;
    // The zoom ends before DefaultReload is asked, so pressing reload with a full clip and rounds
    // in reserve still zooms out.
    if (player->m_pevSelf->field_of_view != 0) {
        m_fInZoom = 0;
        player->m_iFOV = 0;
        player->m_pevSelf->field_of_view = 0;
    }
    // The sound is timed only if a reload really began. It falls 1.5 s in, half a second before
    // the reload's 2.0 s are up.
    if (DefaultReload(kClipSize, kAnimReload, kReloadDelay, GameRulesIsMultiplayer() ? 1 : 0))
        m_flReloadSoundTime = Now() + kReloadSoundDelay;
}

// Counts the sound delay down by the frame's length. A value of 0 (no sound waiting) or kTimerCame
// (due but not yet played) is left as it is. Without the marker, a countdown landing exactly on 0
// would read as no sound and the click would be lost.
void CPython::DecrementTimers(float frameTime) {
    if (m_flReloadSoundTime <= 0) return;
    m_flReloadSoundTime -= frameTime;
    if (m_flReloadSoundTime <= 0) m_flReloadSoundTime = kTimerCame;
}

void CPython::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    ResetEmptySound();
    player->GetAutoaimVector(AUTOAIM_10DEGREES);
    // Must come before the idle-time return: DefaultReload puts the idle time 3 s ahead, but this
    // sound is due after 1.5 s.
    if (m_flReloadSoundTime != 0 && m_flReloadSoundTime <= Now()) {
        EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/357_reload1.wav", RANDOM_FLOAT(0.8f, 0.9f), ATTN_NORM,
                       0, PITCH_NORM);
        m_flReloadSoundTime = 0;
    }
    if (m_flTimeWeaponIdle > Now()) return;

    // The roll is seeded from the player's m_iRandomSeed, so a client predicting the weapon with
    // the same seed picks the same animation.
    const IdleChoice& choice =
        PickIdle(kIdles, UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0.0f, 1.0f));
    m_flTimeWeaponIdle = Now() + choice.duration;
    SendWeaponAnim(choice.animation, UseDecrement(), GameRulesIsMultiplayer() ? 1 : 0);
}
