// Callees of the deathmatch rules not written yet: voice routing, the
// spectator start of a cached observer, observer modes and the removal of
// a leaver's mines. Each has a placeholder body in
// multiplay_placeholders.cpp until its real definition replaces it (the
// rules' own operations waiting for the spawn equipment are listed there
// too). The player cache is declared here for its callers; it lives in
// player_cache.cpp.
#pragma once

class CBasePlayer;
struct edict_s;

// Voice routing.
void VoiceManagerInit(int maxClients);
void VoiceManagerUpdate(float frameTime);
void VoiceManagerClientConnected(edict_s* client);
// 1 when the voice manager handled the client command.
int VoiceManagerClientCommand(CBasePlayer* player, const char* command);
// 1 when the listener has muted the talker.
int VoiceManagerPlayerHasBlockedPlayer(CBasePlayer* listener, CBasePlayer* talker);

// The player cache: store (save 1), restore (save 0) or empty it (init 1,
// player null).
void UTIL_SaveRestorePlayer(CBasePlayer* player, int save, int init);

// A player the cache restored in observer mode starts observing.
void RulesStartSpectator(CBasePlayer* player);

// Observer mode: the spectator takes up the mode again and picks a target.
void RulesObserverSetMode(CBasePlayer* spectator, int mode);

// A leaver's satchel charges, trip mines and snark mines go with him.
void DeactivateSatchels(CBasePlayer* owner);
void DeactivateTrips(CBasePlayer* owner);
void DeactivateSnarkTrips(CBasePlayer* owner);
