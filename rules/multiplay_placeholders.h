// Callees of the deathmatch rules and the operator's commands. Voice
// routing lives in voice_gamemgr.cpp, the player cache in player_cache.cpp,
// the box marker in SRL_markers.cpp and the mines with their weapons.
#pragma once

#include "common/vector.h"

class CBaseEntity;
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

// A box marker (class "boxmarker") outlining centre +- extents with beams;
// null when none could be created (rules/SRL_markers.cpp).
CBaseEntity* SRL_CreateBoxMarker(const Vector& centre, const Vector& extents);

// A leaver's satchel charges, trip mines and snark mines go with him
// (weapons/satchel_charge.cpp, tripmine_grenade.cpp and tripsnark.cpp).
void DeactivateSatchels(CBasePlayer* owner);
void DeactivateTrips(CBasePlayer* owner);
void DeactivateSnarkTrips(CBasePlayer* owner);
