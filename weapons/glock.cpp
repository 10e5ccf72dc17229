// The 9 mm handgun: a careful aimed shot (primary) and a fast, wide one
// (secondary) from a 17-round clip; a silencer body makes it quieter to
// the monsters' hearing.
#include "weapons/firearms.h"

#include "engine/combat.h"
#include "engine/sound.h"
#include "player/player.h"

// Feeds two trigger modes into one firing routine. PrimaryAttack and SecondaryAttack call
// GlockFire with their spread, cycle time and aiming, and it fills a FirearmShot for
// FireFirearmShot, which spends the round and fires the bullet. Reload and WeaponIdle share
// m_flTimeWeaponIdle with the shots, so an idle animation does not cut into a shot or a reload.
LINK_ENTITY_TO_CLASS(weapon_9mmhandgun, CGlock)
LINK_ENTITY_TO_CLASS(weapon_glock, CGlock)

namespace {

constexpr int kClipSize = 17;
constexpr int kDefaultAmmo = 17;
constexpr float kFireDistance = 8192.0f;

constexpr float kAimedSpread = 0.01f;
constexpr float kAimedCycle = 0.3f;
constexpr float kRapidSpread = 0.1f;
constexpr float kRapidCycle = 0.2f;
constexpr float kEmptyDelay = 0.2f;
constexpr float kReloadDelay = 1.5f;

// View animations.
constexpr int kAnimIdle1 = 0;
constexpr int kAnimIdle2 = 1;
constexpr int kAnimIdle3 = 2;
constexpr int kAnimReloadEmpty = 5;
constexpr int kAnimReload = 6;
constexpr int kAnimDraw = 7;

// The AI loudness and flash, plain and silenced (body 1).
constexpr int kVolume = 600;
constexpr int kFlash = 256;
constexpr int kSilencedVolume = 200;
constexpr int kSilencedFlash = 128;
constexpr int kSilencerBody = 1;

// Idle animations by the shared random number.
constexpr IdleChoice kIdles[] = {
    {0.3f, kAnimIdle3, 3.0625f},
    {0.6f, kAnimIdle1, 3.75f},
    {1.0f, kAnimIdle2, 2.5f},
};

constexpr const char* kSounds[] = {"items/9mmclip1.wav", "items/9mmclip2.wav", "weapons/pl_gun1.wav",
                                   "weapons/pl_gun2.wav", "weapons/pl_gun3.wav"};
constexpr const char* kModels[] = {"models/v_9mmhandgun.mdl", "models/w_9mmhandgun.mdl",
                                   "models/p_9mmhandgun.mdl"};

}  // namespace

void CGlock::Spawn() {
    // Both entity names end up as this one, and GetItemInfo then reports it as the weapon's name.
    m_pevSelf->classname = MAKE_STRING("weapon_9mmhandgun");
    Precache();
    m_iId = WEAPON_GLOCK;
    SET_MODEL(edict(), "models/w_9mmhandgun.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CGlock::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    m_iShellModel = PRECACHE_MODEL("models/shell.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_usFireEvent1 = PRECACHE_EVENT(1, "events/glock1.sc");
    m_usFireEvent2 = PRECACHE_EVENT(1, "events/glock2.sc");
}

int CGlock::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "9mm";
    info->iMaxAmmo1 = 250;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = kClipSize;
    info->iSlot = 1;
    info->iPosition = 0;
    info->iFlags = 0;
    // Sets the member as well as the answer, so the id is right even where Spawn has not run.
    info->iId = m_iId = WEAPON_GLOCK;
    info->iWeight = 10;
    return 1;
}

int CGlock::Deploy() { return DefaultDeploy("models/v_9mmhandgun.mdl", "models/p_9mmhandgun.mdl", kAnimDraw, "onehanded"); }

void CGlock::PrimaryAttack() { GlockFire(kAimedSpread, kAimedCycle, true); }

void CGlock::SecondaryAttack() { GlockFire(kRapidSpread, kRapidCycle, false); }

void CGlock::GlockFire(float spread, float cycleTime, bool useAutoAim) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    if (m_iClip <= 0) {
        // The click and its delay depend on m_fFireOnEmpty; without it an empty gun does nothing
        // at all.
        if (m_fFireOnEmpty) {
            PlayEmptySound();
            m_flNextPrimaryAttack = Now() + kEmptyDelay;
        }
        return;
    }

    const bool silenced = m_pevSelf->body == kSilencerBody;
    // Value-initialized, so a field not set below, such as tracerFrequency, is 0.
    FirearmShot shot{};
    shot.rounds = 1;
    shot.volume = silenced ? kSilencedVolume : kVolume;
    shot.flash = silenced ? kSilencedFlash : kFlash;
    shot.animate = true;
    // The rapid shot goes along the current view, without the auto-aim.
    shot.autoaimCone = useAutoAim ? AUTOAIM_10DEGREES : 0.0f;
    shot.bullets = 1;
    shot.spread = Vector(spread, spread, spread);
    shot.distance = kFireDistance;
    shot.bulletType = BULLET_PLAYER_9MM;
    // Each mode has its own event, so the clients can tell the aimed shot from the rapid one.
    shot.event = useAutoAim ? m_usFireEvent1 : m_usFireEvent2;
    shot.markLastRound = true;
    FireFirearmShot(this, shot);

    // Either trigger blocks both, so alternating them gains nothing. At 0.2 s a full clip of 17
    // takes 16 * 0.2 = 3.2 s from first shot to last.
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = Now() + cycleTime;
    m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
}

void CGlock::Reload() {
    if (!m_pPlayer || m_pPlayer->m_iAmmo9mm <= 0) return;
    // An empty clip picks the other reload animation. The idle timer moves only if a reload really
    // began.
    if (DefaultReload(kClipSize, m_iClip ? kAnimReload : kAnimReloadEmpty, kReloadDelay))
        m_flTimeWeaponIdle = Now() + SharedIdleDelay(m_pPlayer);
}

void CGlock::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    ResetEmptySound();
    // Runs before the timer check, so the auto-aim is refreshed on each idle call and not just
    // when an animation is due.
    player->GetAutoaimVector(AUTOAIM_10DEGREES);
    // No idle animation starts while the clip is empty.
    if (m_flTimeWeaponIdle > Now() || m_iClip == 0) return;

    // A draw of 0.45 is above 0.3 but not above 0.6, so the second row wins: kAnimIdle1 for 3.75
    // s. The limits give the rows 30, 30 and 40 percent.
    const IdleChoice& choice =
        PickIdle(kIdles, UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0.0f, 1.0f));
    // The next idle is due just as this animation ends.
    m_flTimeWeaponIdle = Now() + choice.duration;
    SendWeaponAnim(choice.animation, 1);
}
