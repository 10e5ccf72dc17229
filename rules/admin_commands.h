// The operator's server commands: chat to everyone or one player, the
// announcer, marking the spawn points, creating, removing, deleting and
// replacing items, a player's record, and the llama punishment. They are
// server commands only (the console or the engine's remote console); a
// client typing one gets the client commands' "Unknown command" answer.
#pragma once

class CBaseEntity;

// Adds the eleven commands to the engine, in their fixed order.
void AddAdminCommands();

// The first entity of class "player" whose engine user id is uid; the walk
// stops at the first one that is not a player. Null when none matches.
CBaseEntity* GetPlayerByUID(int uid);
