// The submachine gun: 9 mm rounds from a 50-round clip, and contact
// grenades launched as its secondary attack. Its switch lowers the
// grenades' carry limit and damage and slows the launcher.
#include "weapons/firearms.h"

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/sound.h"
#include "engine/soundent.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "weapons/grenade.h"

// Fires bullets and contact grenades for a carried weapon whose frame logic, clip reload and draw
// live in CBasePlayerWeapon. The base class decides when an attack, reload or idle may run. The
// methods here check water and ammunition, produce the shot, then push the next-attack and idle
// times forward so the base holds fire until they pass. Bullets come out of m_iClip, while
// grenades come straight out of the player's m_rgAmmo count and have no clip. Both entity names
// create the same class.
LINK_ENTITY_TO_CLASS(weapon_9mmAR, CMP5)
LINK_ENTITY_TO_CLASS(weapon_mp5, CMP5)

namespace {

constexpr int kClipSize = 50;
constexpr int kDefaultAmmo = 25;
constexpr float kFireDistance = 8192.0f;
constexpr float kMultiplayerSpread = 0.02618f;  // 3 degrees
constexpr float kSinglePlaySpread = 0.05234f;   // 6 degrees
// At 0.1 s a round, a full clip of 50 lasts about five seconds of held fire.
constexpr float kFireDelay = 0.1f;
constexpr float kEmptyDelay = 0.15f;
constexpr float kReloadDelay = 1.5f;
constexpr int kVolume = 600;
constexpr int kFlash = 256;
constexpr int kTracerFrequency = 2;
constexpr int kGrenadeLimit = 10;
constexpr int kModGrenadeLimit = 5;
constexpr int kGrenadeFlash = 512;
constexpr float kGrenadeDangerTime = 0.2f;
constexpr float kGrenadeMuzzle = 16.0f;
constexpr float kGrenadeSpeed = 800.0f;
constexpr float kGrenadeDelay = 1.0f;
constexpr float kModGrenadeDelay = 1.5f;
constexpr float kGrenadeIdle = 5.0f;

// View animations.
constexpr int kAnimReload = 3;
constexpr int kAnimDraw = 4;

constexpr const char* kModels[] = {"models/v_9mmAR.mdl", "models/w_9mmAR.mdl", "models/p_9mmAR.mdl",
                                   "models/grenade.mdl", "models/w_9mmARclip.mdl"};
constexpr const char* kSounds[] = {"items/9mmclip1.wav",    "items/clipinsert1.wav", "items/cliprelease1.wav",
                                   "weapons/hks1.wav",      "weapons/hks2.wav",      "weapons/hks3.wav",
                                   "weapons/glauncher.wav", "weapons/glauncher2.wav", "weapons/357_cock1.wav"};

// The variable is read on each call, so a change reaches the next deploy message and the next
// grenade delay at once.
bool SwitchOn() { return CvarValue(CvarId::sr_mp5_mod) != 0; }

}  // namespace

void CMP5::Spawn() {
    // Set before anything reads it: GetItemInfo reports this string as the weapon's name, so an
    // entity made as weapon_mp5 goes by weapon_9mmAR too.
    m_pevSelf->classname = MAKE_STRING("weapon_9mmAR");
    Precache();
    SET_MODEL(edict(), "models/w_9mmAR.mdl");
    m_iId = WEAPON_MP5;
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CMP5::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    // Kept apart from kModels because the returned index has to be stored.
    m_iShellModel = PRECACHE_MODEL("models/shell.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_usFireEvent = PRECACHE_EVENT(1, "events/mp5.sc");
    m_usGrenadeEvent = PRECACHE_EVENT(1, "events/mp52.sc");
}

int CMP5::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "9mm";
    info->iMaxAmmo1 = 250;
    info->pszAmmo2 = "ARgrenades";
    // Read each time; the table keeps what it was at the level start.
    info->iMaxAmmo2 = SwitchOn() ? kModGrenadeLimit : kGrenadeLimit;
    info->iMaxClip = kClipSize;
    info->iSlot = 2;
    info->iPosition = 0;
    info->iFlags = 0;
    info->iId = m_iId = WEAPON_MP5;
    info->iWeight = 15;
    return 1;
}

int CMP5::AddToPlayer(CBasePlayer* player) {
    // The base class has to accept the weapon first; a refused one sends no pickup message.
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CMP5::Deploy() {
    if (SwitchOn() && m_pPlayer)
        WeaponModMessage(m_pPlayer, "MP5\nContact grenade damage is lowered.\nGrenade carry capacity is 5.");
    return DefaultDeploy("models/v_9mmAR.mdl", "models/p_9mmAR.mdl", kAnimDraw, "mp5");
}

void CMP5::PrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    entvars_s* owner = player->m_pevSelf;
    // Water level 3 means the player's head is under water. Testing for <= 0 refuses an empty clip
    // and a negative count alike.
    if (owner->waterlevel == 3 || m_iClip <= 0) {
        PlayEmptySound();
        m_flNextPrimaryAttack = Now() + kEmptyDelay;
        return;
    }
    const float spread = GameRulesIsMultiplayer() ? kMultiplayerSpread : kSinglePlaySpread;
    // Fields not set below keep their value-initialised defaults.
    FirearmShot shot{};
    shot.rounds = 1;
    shot.volume = kVolume;
    shot.flash = kFlash;
    shot.animate = true;
    shot.autoaimCone = AUTOAIM_5DEGREES;
    shot.bullets = 1;
    shot.spread = Vector(spread, spread, spread);
    shot.distance = kFireDistance;
    shot.bulletType = BULLET_PLAYER_MP5;
    shot.tracerFrequency = kTracerFrequency;
    shot.event = m_usFireEvent;
    FireFirearmShot(this, shot);

    m_flNextPrimaryAttack = Now() + kFireDelay;
    m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
}

void CMP5::SecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    if (player->m_pevSelf->waterlevel == 3) {
        PlayEmptySound();
        m_flNextPrimaryAttack = Now() + kEmptyDelay;
        return;
    }
    // The index can come from a saved game, so it is range-checked before it reaches m_rgAmmo; 0
    // means that no ammunition type was assigned.
    const int type = m_iSecondaryAmmoType;
    if (type <= 0 || type >= MAX_AMMO_SLOTS || player->m_rgAmmo[type] == 0) {
        PlayEmptySound();
        return;
    }
    entvars_s* owner = player->m_pevSelf;
    player->m_iWeaponVolume = kVolume;
    player->m_iWeaponFlash = kGrenadeFlash;
    // Marks the launch as a danger sound for 0.2 s, so monsters that listen for danger can react
    // to the grenade.
    player->m_iExtraSoundTypes = bits_SOUND_DANGER;
    player->m_flExtraSoundEnd = gpGlobals->time + kGrenadeDangerTime;
    player->m_rgAmmo[type]--;
    player->SetAnimation(PLAYER_ATTACK1);

    // The vectors land in the shared gpGlobals, which other calls may overwrite, so forward is
    // copied before the grenade is made. Adding punchangle makes the launch follow the
    // recoil-shifted view.
    UTIL_MakeVectors(owner->v_angle + owner->punchangle);
    const Vector forward = gpGlobals->forward;
    CGrenade::ShootContact(owner, owner->origin + owner->view_ofs + forward * kGrenadeMuzzle, forward * kGrenadeSpeed);
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), m_usGrenadeEvent, 0.0f, g_vecZero, g_vecZero, 0, 0, 0, 0, 0, 0);

    // The launch holds back both attacks. With the switch on, bullets are allowed again after 1.0
    // s but the next grenade waits 1.5 s.
    m_flNextPrimaryAttack = Now() + kGrenadeDelay;
    m_flNextSecondaryAttack = Now() + (SwitchOn() ? kModGrenadeDelay : kGrenadeDelay);
    m_flTimeWeaponIdle = Now() + kGrenadeIdle;
    // Tested after the decrement, so the suit speaks on the launch that uses the last grenade.
    if (player->m_rgAmmo[type] == 0) player->SetSuitUpdate(WEAPON_SENTENCE_NO_AMMO, SUIT_SENTENCE, 0);
}

void CMP5::Reload() {
    // This tests m_iAmmo9mm, while DefaultReload reads the reserve from m_rgAmmo; both must be
    // above zero for a reload to start.
    if (!m_pPlayer || m_pPlayer->m_iAmmo9mm <= 0) return;
    DefaultReload(kClipSize, kAnimReload, kReloadDelay);
}

void CMP5::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    ResetEmptySound();
    // The result is dropped; the call is made for its effect on the player's aim. It stands before
    // the time check so that it runs on idle calls that play no animation.
    player->GetAutoaimVector(AUTOAIM_5DEGREES);
    if (m_flTimeWeaponIdle > Now()) return;
    SendWeaponAnim(RANDOM_INT(0, 1), 1);
    m_flTimeWeaponIdle = Now() + SharedIdleDelay(player);
}
