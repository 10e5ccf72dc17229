// CBasePlayerWeapon: the carried weapon's frame (fire, reload, idle and the
// automatic switch away when empty), drawing and holstering, the clip
// reload, ammunition handed over on pick-up, and its HUD state.
#include "weapons/weapons.h"

#include <algorithm>
#include <cstdio>

#include "engine/sound.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"

namespace {

// Drawing a weapon blocks attacks for 0.5 s, and its idle animation waits 1.0 s so the draw is not
// cut short.
constexpr float kDeployAttackDelay = 0.5f;
constexpr float kDeployIdleDelay = 1.0f;
constexpr float kReloadIdleDelay = 3.0f;
constexpr float kEmptySwitchDelay = 0.3f;
constexpr float kEmptySoundVolume = 0.8f;

}  // namespace

// The times are stored as FIELD_FLOAT, so they are written as they stand and not adjusted to the
// level clock as FIELD_TIME values are. The ammunition indices come back unchecked, which is why
// AmmoAt tests their range.
SAVE_TABLE(CBasePlayerWeapon) = {
    SAVE_FIELD(CBasePlayerWeapon, m_flNextPrimaryAttack, FIELD_FLOAT),
    SAVE_FIELD(CBasePlayerWeapon, m_flNextSecondaryAttack, FIELD_FLOAT),
    SAVE_FIELD(CBasePlayerWeapon, m_flTimeWeaponIdle, FIELD_FLOAT),
    SAVE_FIELD(CBasePlayerWeapon, m_iPrimaryAmmoType, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayerWeapon, m_iSecondaryAmmoType, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayerWeapon, m_iClip, FIELD_INTEGER),
    SAVE_FIELD(CBasePlayerWeapon, m_iDefaultAmmo, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CBasePlayerWeapon, CBasePlayerItem);

// The clock for this weapon's own timers. A time set from Now() must be compared with Now(). The
// player's m_flNextAttack is different: it is set and tested against UTIL_WeaponTimeBase()
// whatever UseDecrement says.
float CBasePlayerWeapon::Now() { return UseDecrement() ? UTIL_WeaponTimeBase() : gpGlobals->time; }

namespace {

// The player's count at an ammunition index; 0 outside the counts (an
// index from a saved game is checked where it is used).
bool AmmoIndexValid(int index) { return index > 0 && index < MAX_AMMO_SLOTS; }
int AmmoAt(CBasePlayer* player, int index) { return AmmoIndexValid(index) ? player->m_rgAmmo[index] : 0; }

// Some other carried item has this id.
bool OtherItemHasId(CBasePlayer* player, CBasePlayerItem* self, int id) {
    // Each entry of m_rgpPlayerItems heads a list linked through m_pNext, so both levels have to
    // be walked.
    for (CBasePlayerItem* item : player->m_rgpPlayerItems)
        for (; item; item = item->m_pNext)
            if (item != self && item->m_iId == id) return true;
    return false;
}

}  // namespace

// Runs the weapon for one frame. A finished reload is settled first, so an attack in the same
// frame sees the new clip. Then one branch is taken: secondary attack before primary, then a
// requested reload, then the idle work that also handles switching away and automatic reloading.
void CBasePlayerWeapon::ItemPostFrame() {
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    entvars_s* playerVars = player->m_pevSelf;
    const float now = Now();
    const bool relative = UseDecrement() != 0;

    // DefaultReload only sets the flag and m_flNextAttack; the rounds move here once that time has
    // passed. With 20 of 50 in the clip and 100 in reserve, 30 move, leaving 50 and 70. With 12 in
    // reserve, 12 move, leaving 32 and 0.
    if (m_fInReload && player->m_flNextAttack <= UTIL_WeaponTimeBase()) {
        // The lower bound of 0 matters when the clip holds more than iMaxClip(), or when that is
        // -1: a negative count would otherwise take rounds out of the clip. AmmoAt gives 0 for a
        // bad index, so moved > 0 also proves the index below is in range.
        const int moved = std::max(0, std::min(iMaxClip() - m_iClip, AmmoAt(player, m_iPrimaryAmmoType)));
        if (moved > 0) {
            m_iClip += moved;
            player->m_rgAmmo[m_iPrimaryAmmoType] -= moved;
        }
        player->TabulateAmmo();
        m_fInReload = 0;
    }

    if ((playerVars->button & IN_ATTACK2) && CanAttack(m_flNextSecondaryAttack, now, relative)) {
        // Set before the attack runs, so SecondaryAttack can tell that it was called with nothing
        // to fire.
        if (pszAmmo2() && AmmoAt(player, SecondaryAmmoIndex()) == 0) m_fFireOnEmpty = 1;
        player->TabulateAmmo();
        player->SRL_ResetSpawnKill();
        SecondaryAttack();
        // Clears the button for the rest of this frame, so later code does not see the press
        // again.
        playerVars->button &= ~IN_ATTACK2;
    } else if ((playerVars->button & IN_ATTACK) && CanAttack(m_flNextPrimaryAttack, now, relative)) {
        // Two kinds of empty: a weapon with a clip is empty at 0 rounds in it, while one without a
        // clip (iMaxClip() of -1) is empty when its reserve is 0.
        if ((m_iClip == 0 && pszAmmo1()) || (iMaxClip() == -1 && AmmoAt(player, PrimaryAmmoIndex()) == 0))
            m_fFireOnEmpty = 1;
        player->TabulateAmmo();
        player->SRL_ResetSpawnKill();
        PrimaryAttack();
    } else if ((playerVars->button & IN_RELOAD) && iMaxClip() != -1 && !m_fInReload) {
        Reload();
    } else if (!(playerVars->button & (IN_ATTACK | IN_ATTACK2))) {
        // Letting go of both attack buttons ends the dry-fire state.
        m_fFireOnEmpty = 0;
        if (!IsUseable() && m_flNextPrimaryAttack < now) {
            // When no switch takes place, control falls through to WeaponIdle and the attempt is
            // repeated on later idle frames. A successful switch holds this weapon's primary
            // attack for 0.3 s.
            if (!(iFlags() & ITEM_FLAG_NOAUTOSWITCHEMPTY) && g_pGameRules &&
                g_pGameRules->GetNextBestWeapon(player, this)) {
                m_flNextPrimaryAttack = now + kEmptySwitchDelay;
                return;
            }
        } else if (m_iClip == 0 && !(iFlags() & ITEM_FLAG_NOAUTORELOAD) && m_flNextPrimaryAttack < now) {
            // Reached with the clip at 0 while IsUseable() is true, so there is a reserve to load
            // from or the ammunition is unlimited. Returning here skips the idle animation for
            // this frame.
            Reload();
            return;
        }
        WeaponIdle();
        return;
    }

    // Reached after an attack or requested reload, and also when a button is held but its attack
    // is still waiting. Weapons that need idle work in those frames opt in through
    // ShouldWeaponIdle().
    if (ShouldWeaponIdle()) WeaponIdle();
}

// Counts primary ammunition only. A submachine gun with grenades but no 9 mm rounds is not usable
// here, so an idle frame tries to switch away from it, though CanDeploy still lets the player draw
// it.
bool CBasePlayerWeapon::IsUseable() {
    if (m_iClip > 0) return true;
    if (iMaxAmmo1() == -1) return true;
    return m_pPlayer && AmmoAt(m_pPlayer, PrimaryAmmoIndex()) > 0;
}

// A weapon without primary ammunition can be drawn at any time. Otherwise rounds in reserve,
// secondary rounds or a loaded clip will do.
int CBasePlayerWeapon::CanDeploy() {
    if (!pszAmmo1()) return 1;
    if (!m_pPlayer) return 0;
    if (AmmoAt(m_pPlayer, m_iPrimaryAmmoType) > 0) return 1;
    if (pszAmmo2() && AmmoAt(m_pPlayer, m_iSecondaryAmmoType) > 0) return 1;
    return m_iClip > 0;
}

int CBasePlayerWeapon::DefaultDeploy(const char* viewModel, const char* weaponModel, int animation,
                                     const char* animSuffix, int skipLocal, int body) {
    if (!CanDeploy() || !m_pPlayer) return 0;
    CBasePlayer* player = m_pPlayer;
    player->SRL_ResetSpawnKill();
    player->TabulateAmmo();
    player->m_pevSelf->viewmodel = MAKE_STRING(viewModel);
    player->m_pevSelf->weaponmodel = MAKE_STRING(weaponModel);
    // The suffix goes into a fixed buffer, so snprintf cuts a long one short, and a null suffix
    // becomes an empty string.
    std::snprintf(player->m_szWeaponAnimSuffix, sizeof(player->m_szWeaponAnimSuffix), "%s",
                  animSuffix ? animSuffix : "");
    SendWeaponAnim(animation, skipLocal, body);
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kDeployAttackDelay;
    m_flTimeWeaponIdle = Now() + kDeployIdleDelay;
    return 1;
}

// The last two parameters are unnamed and unused: the body sent is the entity's own
// m_pevSelf->body. A weapon that wants another body must set that field first, as CPython::Deploy
// does.
void CBasePlayerWeapon::SendWeaponAnim(int animation, int, int) {
    if (!m_pPlayer) return;
    // Stored before the early return, so the player's state is right even when no message goes
    // out.
    m_pPlayer->m_pevSelf->weapon_animation = animation;
    // A client that predicts its weapons plays the animation itself.
    if (UseDecrement() && CAN_SKIP_PLAYER(m_pPlayer->edict())) return;
    MESSAGE_BEGIN(MSG_ONE, SVC_WEAPONANIM, nullptr, m_pPlayer->edict());
    WRITE_BYTE(animation);
    WRITE_BYTE(m_pevSelf->body);
    MESSAGE_END();
}

// Starts a reload but moves no rounds; ItemPostFrame does that when the delay has passed. Returns
// 1 only if a reload started, which callers use to set follow-up timers.
int CBasePlayerWeapon::DefaultReload(int clipSize, int animation, float delay, int body) {
    if (!m_pPlayer) return 0;
    const int reserve = AmmoAt(m_pPlayer, m_iPrimaryAmmoType);
    if (reserve <= 0) return 0;
    // The reserve is above 0 here, so a result of 0 means the clip is full: 50 - 50 = 0 for the
    // submachine gun.
    if (std::min(clipSize - m_iClip, reserve) == 0) return 0;
    // This time does double duty: it holds back the player's attacks and marks when ItemPostFrame
    // may fill the clip.
    m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + delay;
    SendWeaponAnim(animation, UseDecrement(), body);
    m_fInReload = 1;
    m_flTimeWeaponIdle = Now() + kReloadIdleDelay;
    return 1;
}

// Clicks once, then clears m_iPlayEmptySound, so a held trigger stays silent until the flag is set
// again. The idle methods call ResetEmptySound for that. The return value is 0 either way.
int CBasePlayerWeapon::PlayEmptySound() {
    if (m_iPlayEmptySound && m_pPlayer) {
        EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/357_cock1.wav", kEmptySoundVolume, ATTN_NORM, 0,
                       PITCH_NORM);
        m_iPlayEmptySound = 0;
    }
    return 0;
}

// Splits the rounds between clip and reserve. A clip size below 1 marks a weapon without a clip:
// m_iClip becomes -1 and all rounds go to the reserve. An empty clip is filled first: 2 rockets
// with a clip of 1 put 1 in the launcher and 1 in reserve. A clip that already holds rounds is
// left alone.
int CBasePlayerWeapon::AddPrimaryAmmo(int count, const char* name, int clipSize, int maxCarry) {
    if (!m_pPlayer) return 0;
    int index;
    if (clipSize < 1) {
        m_iClip = -1;
        index = m_pPlayer->GiveAmmo(count, name, maxCarry);
    } else if (m_iClip == 0) {
        const int taken = std::min(count, clipSize);
        m_iClip += taken;
        // Called even when nothing is left over, because the index it returns becomes the weapon's
        // ammunition type.
        index = m_pPlayer->GiveAmmo(count - taken, name, maxCarry);
    } else {
        index = m_pPlayer->GiveAmmo(count, name, maxCarry);
    }
    if (index > 0) {
        m_iPrimaryAmmoType = index;
        if (m_pPlayer->HasPlayerItem(this))
            EMIT_SOUND(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1.0f, ATTN_NORM);
    }
    return index > 0;
}

int CBasePlayerWeapon::AddSecondaryAmmo(int count, const char* name, int maxCarry) {
    if (!m_pPlayer) return 0;
    const int index = m_pPlayer->GiveAmmo(count, name, maxCarry);
    if (index > 0) {
        m_iSecondaryAmmoType = index;
        EMIT_SOUND(edict(), CHAN_ITEM, "items/9mmclip1.wav", 1.0f, ATTN_NORM);
    }
    return index > 0;
}

// Hands the pick-up rounds to target, which may be this same weapon. m_iDefaultAmmo is then zeroed
// so they cannot be given twice.
int CBasePlayerWeapon::ExtractAmmo(CBasePlayerWeapon* target) {
    if (!target) return 0;
    int result = 0;
    if (pszAmmo1()) {
        result = target->AddPrimaryAmmo(m_iDefaultAmmo, pszAmmo1(), iMaxClip(), iMaxAmmo1());
        m_iDefaultAmmo = 0;
    }
    // A count of 0 gives no rounds; the call is made for the ammunition type that AddSecondaryAmmo
    // records.
    if (pszAmmo2()) result = target->AddSecondaryAmmo(0, pszAmmo2(), iMaxAmmo2());
    return result;
}

int CBasePlayerWeapon::ExtractClipAmmo(CBasePlayerWeapon* target) {
    if (!target || !target->m_pPlayer) return 0;
    // A clip of -1 means the weapon has none, so it counts as no rounds.
    const int rounds = m_iClip == -1 ? 0 : m_iClip;
    return target->m_pPlayer->GiveAmmo(rounds, pszAmmo1(), iMaxAmmo1());
}

int CBasePlayerWeapon::AddDuplicate(CBasePlayerItem* owned) {
    CBasePlayerWeapon* weapon = owned ? owned->GetWeaponPtr() : nullptr;
    if (!weapon) return 0;
    // Unclaimed pick-up rounds come first; with none left, the clip is what there is to give.
    if (m_iDefaultAmmo) return ExtractAmmo(weapon);
    // A weapon out of a dead player's box gives what its clip held.
    return ExtractClipAmmo(weapon);
}

int CBasePlayerWeapon::AddWeapon() {
    ExtractAmmo(this);
    return 1;
}

int CBasePlayerWeapon::AddToPlayer(CBasePlayer* player) {
    const int accepted = CBasePlayerItem::AddToPlayer(player);
    if (!player) return 0;
    // Each id owns one bit: id 5 sets 32. The range test keeps the shift within the mask.
    if (m_iId > 0 && m_iId < MAX_WEAPONS) player->m_pevSelf->weapons |= 1 << m_iId;
    // Looked up only while the type is still 0, so an index already assigned is kept.
    if (!m_iPrimaryAmmoType) {
        m_iPrimaryAmmoType = CBasePlayer::GetAmmoIndex(pszAmmo1());
        m_iSecondaryAmmoType = CBasePlayer::GetAmmoIndex(pszAmmo2());
    }
    if (!accepted) return 0;
    if (AddWeapon()) return 1;
    // Refused (at the carry limit): the bit stays only for another copy of the weapon.
    if (m_iId > 0 && m_iId < MAX_WEAPONS && !OtherItemHasId(player, this, m_iId))
        player->m_pevSelf->weapons &= ~(1 << m_iId);
    return 0;
}

void CBasePlayerWeapon::Holster(int) {
    // Abandoning a reload loses nothing, since rounds move only when it completes.
    m_fInReload = 0;
    if (!m_pPlayer) return;
    m_pPlayer->m_pevSelf->viewmodel = 0;
    m_pPlayer->m_pevSelf->weaponmodel = 0;
}

void CBasePlayerWeapon::RetireWeapon() {
    if (!m_pPlayer) return;
    m_pPlayer->m_pevSelf->viewmodel = 0;
    m_pPlayer->m_pevSelf->weaponmodel = 0;
    if (g_pGameRules) g_pGameRules->GetNextBestWeapon(m_pPlayer, this);
}

// Sends this weapon's HUD state if something the client shows has changed, then passes the call
// down the m_pNext list, so one call on a list head serves the whole list.
int CBasePlayerWeapon::UpdateClientData(CBasePlayer* player) {
    if (!player) return 0;
    int state = WEAPON_STATE_INACTIVE;
    if (player->m_pActiveItem == this) state = player->m_fAutoAimOnTarget ? WEAPON_STATE_ONTARGET : WEAPON_STATE_ACTIVE;

    // True for the weapon being left and for the one being drawn. Going from the submachine gun to
    // the revolver sends one inactive and one active message; other weapons stay quiet on this
    // account.
    const bool activeChanged =
        (player->m_pActiveItem == this || player->m_pSentActiveItem == this) &&
        player->m_pActiveItem != player->m_pSentActiveItem;
    if (!player->m_fWeaponSent || activeChanged || m_iClip != m_iClientClip || state != m_iClientWeaponState ||
        player->m_iFOV != player->m_iSentFOV) {
        MESSAGE_BEGIN(MSG_ONE, gmsgCurWeapon, nullptr, player->edict());
        WRITE_BYTE(state);
        WRITE_BYTE(m_iId);
        WRITE_BYTE(m_iClip);  // -1 goes out as 255
        MESSAGE_END();
        // Remembering what was sent is what keeps the next frame from sending it again.
        m_iClientClip = m_iClip;
        m_iClientWeaponState = state;
        player->m_fWeaponSent = 1;
    }
    if (m_pNext) m_pNext->UpdateClientData(player);
    return 1;
}

void WeaponModMessage(CBasePlayer* player, const char* text, float fadeOut) {
    const Vector green(20, 250, 20);
    PrintMessage(player, PRINT_WEAPONMOD, green, Vector(1.0f, 4.0f, fadeOut), text);
}

void CBasePlayerWeapon::PrintState() {
    ALERT(at_console, "primary:  %f\n", static_cast<double>(m_flNextPrimaryAttack));
    ALERT(at_console, "idle   :  %f\n", static_cast<double>(m_flTimeWeaponIdle));
    ALERT(at_console, "m_finre:  %i\n", m_fInReload);
    ALERT(at_console, "m_iclip:  %i\n", m_iClip);
}
