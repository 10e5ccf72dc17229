// The engine's own spectator clients: an invisible, non-solid entity that
// flies without clipping and jumps between the deathmatch spawn points on
// impulse 1. The spectator entry points act only on an object of this class.
#pragma once

#include "engine/cbase.h"

class CBaseSpectator : public CBaseEntity {
public:
    void Spawn() override;
    void SpectatorConnect();
    void SpectatorDisconnect();
    void SpectatorThink();

private:
    void SpectatorImpulseCommand();
};

// The spectator object behind an entity, or null when it is not one.
CBaseSpectator* ToSpectator(CBaseEntity* entity);

// Forgets the spawn point the spectators jumped to last (a new level).
void SpectatorResetGoal();
