// A deathmatch player's spawn: the suit, the first spawn of a connection,
// the equipment and the spawn effect that starts spawn protection.
#include "rules/multiplay_gamerules.h"

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/sound.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/multiplay_placeholders.h"
#include "rules/player_cache.h"

namespace {
constexpr int kTeleportSplash = 11;      // the temporary effect of a teleport
constexpr int kProtectedRenderMode = 5;  // additive
constexpr int kProtectedRenderFx = 16;
constexpr float kProtectedRenderAmount = 255;
}  // namespace

// The spectator return and the map's equipment come with the equipment
// work; this spawn gives the suit, clears a pending ban and restores the
// player from the cache at the first spawn of a connection, and starts the
// spawn effect.
void CKestrelMultiplay::PlayerSpawn(CBasePlayer* player) {
    if (!player) return;
    player->m_pevSelf->weapons |= PLAYER_SUIT_BIT;
    if (!player->m_fSpawnedOnce) {
        player->m_fSpawnedOnce = 1;
        player->m_fBanPending = 0;
        UTIL_SaveRestorePlayer(player, 0, 0);
        if (player->m_pevSelf->user_int1 != 0) RulesStartSpectator(player);
    }
    SRL_GiveGunsAndAmmo(player);
    SRL_GiveItems(player);
    SRL_PlayerSpawn(player);
}

void CKestrelMultiplay::SRL_PlayerSpawn(CBasePlayer* player) {
    if (!player || CvarValue(CvarId::sr_spawneffects) == 0 || player->m_pevSelf->user_int1 != 0) return;
    entvars_s* vars = player->m_pevSelf;
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(kTeleportSplash);
    WRITE_COORD(vars->origin.x);
    WRITE_COORD(vars->origin.y);
    WRITE_COORD(vars->origin.z);
    MESSAGE_END();
    EMIT_SOUND_DYN(player->edict(), CHAN_BODY, "debris/beamstart8.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    player->m_flSpawnTime = gpGlobals->time;
    vars->rendermode = kProtectedRenderMode;
    vars->renderfx = kProtectedRenderFx;
    vars->renderamt = kProtectedRenderAmount;
}
