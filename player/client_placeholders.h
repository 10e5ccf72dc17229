// Callees of the client hooks not written yet (placeholders in
// client_placeholders.cpp until then).
#pragma once

#include "common/savedata.h"

class CBaseEntity;

// The engine's spectator clients (CBaseSpectator): each acts only when the
// entity is a spectator object.
void SpectatorEntryConnect(CBaseEntity* entity);
void SpectatorEntryDisconnect(CBaseEntity* entity);
void SpectatorEntryThink(CBaseEntity* entity);

// Fills the level list of a transition with the entities that travel;
// answers the number of connections.
int BuildChangeList(LEVELLIST* levels, int maxLevels);
