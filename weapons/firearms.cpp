// What the firearms share: the shot itself, the pick-up message, the suit's
// warning, the reserve and the idle choices.
#include "weapons/firearms.h"

#include "engine/combat.h"
#include "player/player.h"
#include "player/user_messages.h"

// Fires without checking the clip, so the caller must make sure that enough rounds are loaded. The
// clip is reduced before the event and the warning because both test what is left. Returns the
// spread direction from FireBulletsPlayer, or the zero vector without a player.
Vector FireFirearmShot(CBasePlayerWeapon* weapon, const FirearmShot& shot) {
    CBasePlayer* player = weapon ? weapon->m_pPlayer : nullptr;
    if (!player) return g_vecZero;
    entvars_s* owner = player->m_pevSelf;

    player->m_iWeaponVolume = shot.volume;
    player->m_iWeaponFlash = shot.flash;
    weapon->m_iClip -= shot.rounds;
    owner->effects |= EF_MUZZLEFLASH;
    if (shot.animate) player->SetAnimation(PLAYER_ATTACK1);

    const Vector source = player->GetGunPosition();
    Vector aim;
    if (shot.autoaimCone > 0) {
        aim = player->GetAutoaimVector(shot.autoaimCone);
    } else {
        // Adding the punch angle makes the shot follow the view as recoil has kicked it.
        UTIL_MakeVectors(owner->v_angle + owner->punchangle);
        aim = gpGlobals->forward;
    }
    // The bullets spread across the vectors of the view, which the auto-aim
    // or the line above made.
    const Vector dir = player->FireBulletsPlayer(shot.bullets, source, aim, shot.spread, shot.distance,
                                                 shot.bulletType, shot.tracerFrequency, 0, owner,
                                                 player->m_iRandomSeed);

    // With one round loaded and one used, the clip is now 0 and the flag is 1.
    const int lastRound = shot.markLastRound && weapon->m_iClip == 0 ? 1 : 0;
    // FEV_NOTHOST leaves out the shooter, whose own client predicts the event. The x and y of the
    // spread go along so that the other clients can draw the same shot.
    PLAYBACK_EVENT(FEV_NOTHOST, player->edict(), shot.event, 0.0f, g_vecZero, g_vecZero, dir.x, dir.y, 0, 0,
                   lastRound, 0);
    WarnWhenOutOfAmmo(weapon);
    return dir;
}

void SendWeaponPickup(CBasePlayer* player, int weaponId) {
    if (!player) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgWeapPickup, nullptr, player->edict());
    WRITE_BYTE(weaponId);
    MESSAGE_END();
}

int PrimaryReserve(const CBasePlayerWeapon* weapon) {
    CBasePlayer* player = weapon ? weapon->m_pPlayer : nullptr;
    const int type = weapon ? weapon->m_iPrimaryAmmoType : 0;
    return player && type > 0 && type < MAX_AMMO_SLOTS ? player->m_rgAmmo[type] : 0;
}

void WarnWhenOutOfAmmo(CBasePlayerWeapon* weapon) {
    CBasePlayer* player = weapon ? weapon->m_pPlayer : nullptr;
    // A clip with rounds left stays silent, and so does a negative one; only exactly 0 goes on to
    // the reserve test.
    if (!player || weapon->m_iClip != 0) return;
    if (PrimaryReserve(weapon) <= 0) player->SetSuitUpdate(WEAPON_SENTENCE_NO_AMMO, SUIT_SENTENCE, 0);
}

// The shared random function gives the same delay for the same seed and range, so client and
// server can agree on it.
float SharedIdleDelay(CBasePlayer* player) {
    return player ? UTIL_SharedRandomFloat(static_cast<unsigned>(player->m_iRandomSeed), 10.0f, 15.0f) : 10.0f;
}
