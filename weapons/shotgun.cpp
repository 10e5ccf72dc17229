// The shotgun: a spread of buckshot from one barrel (primary) or both
// (secondary), and a shell-by-shell reload driven from its idle. The
// shotgun switch shortens the fire delays and turns each insertion into a
// full reload; the shotgun rune shortens them further and reloads in full.
#include <algorithm>

#include "weapons/firearms.h"

#include "engine/combat.h"
#include "engine/game.h"
#include "engine/sound.h"
#include "player/player.h"
#include "rules/gamerules.h"

// Fires one or two shells through a shared Fire(), which picks a Barrels row, hands the shot to
// FireFirearmShot() and sets the delays. Reloading is a state machine in m_fInSpecialReload that
// advances at most one step per Reload() call; WeaponIdle() keeps calling it until the clip is
// full or the reserve is empty, then pumps. A shot resets the state, which breaks off a reload
// under way. The pump time is kept on gpGlobals->time, while the attack and idle times use Now(),
// so the two must not be mixed.
LINK_ENTITY_TO_CLASS(weapon_shotgun, CShotgun)

SAVE_TABLE(CShotgun) = {
    SAVE_FIELD(CShotgun, m_flNextReload, FIELD_TIME),
    SAVE_FIELD(CShotgun, m_fInSpecialReload, FIELD_INTEGER),
    // Listed twice, as the saved games have it.
    SAVE_FIELD(CShotgun, m_flNextReload, FIELD_TIME),
    SAVE_FIELD(CShotgun, m_flPumpTime, FIELD_TIME),
};
IMPLEMENT_SAVE_RESTORE(CShotgun, CBasePlayerWeapon);

namespace {

constexpr int kClipSize = 8;
constexpr int kDefaultAmmo = 12;
constexpr float kFireDistance = 2048.0f;
// Compared with m_iRune as a whole value, not tested as a bit.
constexpr int kShotgunRune = 32;
constexpr float kEmptyDelay = 0.15f;
constexpr int kVolume = 1000;
constexpr int kFlash = 256;

// Reload states in m_fInSpecialReload.
constexpr int kReloadNone = 0;
constexpr int kReloadBetween = 1;  // moving to, or between, insertions
constexpr int kReloadInserting = 2;
constexpr float kReloadStartDelay = 0.6f;
constexpr float kReloadStartFireDelay = 1.0f;
constexpr float kInsertTime = 0.5f;
constexpr float kPumpIdle = 1.5f;

// View animations.
constexpr int kAnimInsert = 3;
constexpr int kAnimPump = 4;
constexpr int kAnimStartReload = 5;
constexpr int kAnimDraw = 6;

// One barrel or two: pellets and spread in multiplayer and outside it, the
// pump's delay, the idle after the shot, and the fire delays by the rules.
struct Barrels {
    int shells;
    int pellets;
    Vector spread;
    int singlePlayPellets;
    float pumpDelay;
    float idleWithShells;
    float idleEmpty;
    float delay;
    float modDelay;   // sr_shotty_mod non-zero
    float runeDelay;  // the shotgun rune, which wins
};
const Vector kSinglePlaySpread(0.08716f, 0.08716f, 0.08716f);
// Values follow the field order of Barrels. One shell gives 4 pellets in multiplayer and 6 outside
// it, and the next shot waits 0.75 seconds, 0.6 with the switch or 0.25 with the rune.
const Barrels kSingle{1, 4, Vector(0.08716f, 0.04362f, 0), 6, 0.5f, 5.0f, 0.75f, 0.75f, 0.6f, 0.25f};
const Barrels kDouble{2, 8, Vector(0.17365f, 0.04362f, 0), 12, 0.95f, 6.0f, 1.5f, 1.5f, 0.9f, 0.5f};

constexpr IdleChoice kIdles[] = {
    {0.8f, 9, 5.0f},
    {0.95f, 0, 20.0f / 9.0f},
    {1.0f, 8, 20.0f / 9.0f},
};

constexpr const char* kModels[] = {"models/v_shotgun.mdl", "models/w_shotgun.mdl", "models/p_shotgun.mdl"};
constexpr const char* kSounds[] = {"items/9mmclip1.wav",  "weapons/dbarrel1.wav",   "weapons/sbarrel1.wav",
                                   "weapons/reload1.wav", "weapons/reload3.wav",    "weapons/357_cock1.wav",
                                   "weapons/scock1.wav"};

bool SwitchOn() { return CvarValue(CvarId::sr_shotty_mod) != 0; }

}  // namespace

void CShotgun::Spawn() {
    Precache();
    m_iId = WEAPON_SHOTGUN;
    SET_MODEL(edict(), "models/w_shotgun.mdl");
    m_iDefaultAmmo = kDefaultAmmo;
    FallInit();
}

void CShotgun::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    m_iShellModel = PRECACHE_MODEL("models/shotgunshell.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_usSingleFireEvent = PRECACHE_EVENT(1, "events/shotgun1.sc");
    m_usDoubleFireEvent = PRECACHE_EVENT(1, "events/shotgun2.sc");
}

int CShotgun::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "buckshot";
    info->iMaxAmmo1 = 125;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = kClipSize;
    info->iSlot = 2;
    info->iPosition = 1;
    info->iFlags = 0;
    info->iId = m_iId = WEAPON_SHOTGUN;
    info->iWeight = 15;
    return 1;
}

int CShotgun::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CShotgun::Deploy() {
    // The text only for exactly 1; the timings change for any non-zero value.
    if (CvarValue(CvarId::sr_shotty_mod) == 1 && m_pPlayer)
        WeaponModMessage(m_pPlayer, "\nSHOTGUN\nFast fire rate / fast reload.");
    return DefaultDeploy("models/v_shotgun.mdl", "models/p_shotgun.mdl", kAnimDraw, "shotgun");
}

void CShotgun::PrimaryAttack() { Fire(kSingle.shells); }

void CShotgun::SecondaryAttack() { Fire(kDouble.shells); }

void CShotgun::Fire(int shells) {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    // Any count other than 2 gets the single-barrel row.
    const Barrels& barrels = shells == 2 ? kDouble : kSingle;
    entvars_s* owner = player->m_pevSelf;
    // Fully under water the gun does not fire; the short delay spaces out the empty clicks.
    if (owner->waterlevel == 3) {
        PlayEmptySound();
        m_flNextPrimaryAttack = Now() + kEmptyDelay;
        return;
    }
    // Both barrels need two shells, so with one left the secondary attack reloads instead of
    // firing a single.
    if (shells == 1 ? m_iClip <= 0 : m_iClip < 2) {
        Reload();
        // The clip is read again because Reload() may just have inserted a shell; a primary attack
        // then stays silent.
        if (shells == 2 || m_iClip == 0) PlayEmptySound();
        return;
    }

    const bool multiplayer = GameRulesIsMultiplayer();
    FirearmShot shot{};
    shot.rounds = shells;
    shot.volume = kVolume;
    shot.flash = kFlash;
    shot.animate = shells == 2;
    shot.autoaimCone = AUTOAIM_5DEGREES;
    shot.bullets = static_cast<unsigned>(multiplayer ? barrels.pellets : barrels.singlePlayPellets);
    shot.spread = multiplayer ? barrels.spread : kSinglePlaySpread;
    shot.distance = kFireDistance;
    shot.bulletType = BULLET_PLAYER_BUCKSHOT;
    shot.event = shells == 2 ? m_usDoubleFireEvent : m_usSingleFireEvent;
    FireFirearmShot(this, shot);

    // An empty clip gets no pump here, as the reload that follows ends with its own in
    // WeaponIdle().
    if (m_iClip != 0) m_flPumpTime = gpGlobals->time + barrels.pumpDelay;

    float delay = barrels.delay;
    if (SwitchOn()) delay = barrels.modDelay;
    // Assigned last so that the rune beats the switch: two barrels with both active wait 0.5
    // seconds, not 0.9.
    if (player->m_iRune == kShotgunRune) delay = barrels.runeDelay;
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = Now() + delay;
    // The shorter time for an empty clip lets WeaponIdle() start the automatic reload sooner,
    // after 0.75 seconds instead of 5 for one barrel.
    m_flTimeWeaponIdle = Now() + (m_iClip != 0 ? barrels.idleWithShells : barrels.idleEmpty);
    m_fInSpecialReload = kReloadNone;
}

// Takes one step of the reload: start, begin an insertion, or count the shells and return to
// between. Nothing happens without a reserve or with a full clip, so the counting step has at
// least one shell to move and room for it.
void CShotgun::Reload() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    const int reserve = PrimaryReserve(this);
    if (reserve <= 0 || m_iClip == kClipSize) return;
    // Besides blocking a reload during the fire delay, this holds back the first insertion: the
    // start step sets the attack time 1.0 second ahead, so the idle time running out at 0.6 is not
    // enough.
    if (m_flNextPrimaryAttack > Now()) return;

    switch (m_fInSpecialReload) {
        case kReloadNone:
            SendWeaponAnim(kAnimStartReload);
            m_fInSpecialReload = kReloadBetween;
            player->m_flNextAttack = UTIL_WeaponTimeBase() + kReloadStartDelay;
            m_flTimeWeaponIdle = Now() + kReloadStartDelay;
            m_flNextPrimaryAttack = m_flNextSecondaryAttack = Now() + kReloadStartFireDelay;
            return;
        case kReloadBetween:
            // WeaponIdle() has checked this already, but Fire() calls in without doing so.
            if (m_flTimeWeaponIdle > Now()) return;
            m_fInSpecialReload = kReloadInserting;
            // The pitch varies from 85 to 116, so repeated insertions do not sound alike.
            EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, RANDOM_INT(0, 1) ? "weapons/reload1.wav" : "weapons/reload3.wav",
                           1.0f, ATTN_NORM, 0, 85 + RANDOM_INT(0, 0x1f));
            SendWeaponAnim(kAnimInsert);
            m_flNextReload = Now() + kInsertTime;
            m_flTimeWeaponIdle = Now() + kInsertTime;
            return;
        default: {
            // A saved game may carry any state: anything else is an insertion.
            const bool full = player->m_iRune == kShotgunRune || SwitchOn();
            // A full reload is limited by both reserve and room: with 3 in the clip and 4 in
            // reserve it moves min(4, 5) = 4, leaving 7 and 0. Otherwise one shell moves. Counting
            // is a separate step from starting the insertion, so a shot fired in between leaves
            // that shell in the reserve.
            const int moved = full ? std::min(reserve, kClipSize - m_iClip) : 1;
            m_iClip += moved;
            player->m_rgAmmo[m_iPrimaryAmmoType] -= moved;
            // The idle time is left as it is, so once it has passed the next call can begin
            // another insertion at once.
            m_fInSpecialReload = kReloadBetween;
            return;
        }
    }
}

void CShotgun::PlayPump() {
    if (!m_pPlayer) return;
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_ITEM, "weapons/scock1.wav", 1.0f, ATTN_NORM, 0, 95 + RANDOM_INT(0, 0x1f));
}

void CShotgun::WeaponIdle() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    ResetEmptySound();
    player->GetAutoaimVector(AUTOAIM_5DEGREES);
    // Checked before the idle time, because the pump falls due well inside it: 0.5 seconds after a
    // single shot, against an idle of 5. Zero means no pump is pending.
    if (m_flPumpTime != 0 && m_flPumpTime < gpGlobals->time) {
        PlayPump();
        m_flPumpTime = 0;
    }
    if (m_flTimeWeaponIdle >= Now()) return;

    const int reserve = PrimaryReserve(this);
    // Starts a reload without a key press once the clip is empty; with no reserve either, the
    // ordinary idle animations play.
    if (m_iClip == 0 && m_fInSpecialReload == kReloadNone && reserve) {
        Reload();
        return;
    }
    if (m_fInSpecialReload != kReloadNone) {
        // Running out of reserve partway ends the reload just as a full clip does, with the pump.
        if (m_iClip != kClipSize && reserve) {
            Reload();
        } else {
            SendWeaponAnim(kAnimPump);
            PlayPump();
            m_fInSpecialReload = kReloadNone;
            m_flTimeWeaponIdle = Now() + kPumpIdle;
        }
        return;
    }

    // The first column of kIdles is a rising upper bound for the draw, so a draw of 0.9 passes 0.8
    // and takes the second row: animation 0 for about 2.2 seconds.
    const IdleChoice& choice =
        PickIdle(kIdles, UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 0.0f, 1.0f));
    m_flTimeWeaponIdle = Now() + choice.duration;
    SendWeaponAnim(choice.animation);
}
