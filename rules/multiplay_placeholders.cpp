// Placeholders for the deathmatch rules' callees not written yet:
// voice routing, the spectator return and the mines. Each does nothing harmful
// until its real definition replaces it here; the call sites are final.
#include "rules/multiplay_placeholders.h"

#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/multiplay_gamerules.h"

// ---- voice routing ---------------------------------------------------------------
void VoiceManagerInit(int) {}
void VoiceManagerUpdate(float) {}
void VoiceManagerClientConnected(edict_s*) {}
int VoiceManagerClientCommand(CBasePlayer*, const char*) { return 0; }
int VoiceManagerPlayerHasBlockedPlayer(CBasePlayer*, CBasePlayer*) { return 0; }

// ---- the spectator return -------------------------------------------------------
// A player the cache restored in observer mode goes back into it at a
// spawn spot. Until observer mode exists he plays instead.
void RulesStartSpectator(CBasePlayer* player) {
    if (player && player->m_pevSelf) player->m_pevSelf->user_int1 = 0;
}

// ---- observers -------------------------------------------------------------------
void RulesObserverSetMode(CBasePlayer*, int) {}

// ---- mines -----------------------------------------------------------------------
void DeactivateSatchels(CBasePlayer*) {}
void DeactivateTrips(CBasePlayer*) {}
void DeactivateSnarkTrips(CBasePlayer*) {}
