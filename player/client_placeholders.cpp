// Placeholders for the callees of the client hooks that belong to later
// work: the engine's spectator clients and the level-transition list. Each
// does nothing harmful until its real definition replaces it here.
#include "client_placeholders.h"

// ---- placeholders until observers and spectators ------------------------------------------
// The real ones act only on a spectator object (a class test), nothing else.
void SpectatorEntryConnect(CBaseEntity*) {}
void SpectatorEntryDisconnect(CBaseEntity*) {}
void SpectatorEntryThink(CBaseEntity*) {}

// ---- placeholder until level transitions ----------------------------------------------------
// No entity travels with the players yet.
int BuildChangeList(LEVELLIST*, int) { return 0; }
