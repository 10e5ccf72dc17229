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
#include "rules/rules_seams.h"

namespace {
constexpr int kTeleportSplash = 11;      // the temporary effect of a teleport
constexpr int kProtectedRenderMode = 5;  // additive
constexpr int kProtectedRenderFx = 16;
constexpr float kProtectedRenderAmount = 255;
}  // namespace

// The suit; at the first spawn of a connection the pending ban is cleared
// and the player restored from the cache (a cached spectator goes back to
// watching); then the map's equipment entities, or the configured guns and
// ammunition when the map has none; then the items and the spawn effect.
void CKestrelMultiplay::PlayerSpawn(CBasePlayer* player) {
    if (!player) return;
    entvars_s* vars = player->m_pevSelf;
    vars->weapons |= PLAYER_SUIT_BIT;
    bool equip = true;
    if (!player->m_fSpawnedOnce) {
        player->m_fSpawnedOnce = 1;
        player->m_fBanPending = 0;
        UTIL_SaveRestorePlayer(player, 0, 0);
        if (vars->user_int1 != 0) {
            edict_s* spot = RulesSelectSpawnPoint(player);
            player->StartObserver(spot->vars.origin, spot->vars.angles);
            SERVER_PRINT("Spawned player into spectator mode.\n");
            equip = false;
        }
    }
    if (vars->user_int1 == 0) {
        CBaseEntity* equipment = nullptr;
        while ((equipment = UTIL_FindEntityByClassname(equipment, "game_player_equip")) != nullptr) {
            equipment->Touch(player);
            equip = false;
        }
    }
    if (equip) SRL_GiveGunsAndAmmo(player);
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
