// Placeholders for the player's callees not written yet: the typing
// camera. It does nothing harmful until its real definition replaces it here; the call
// sites are final.
#include "player/player.h"
#include "player/player_placeholders.h"

// ---- the typing camera --------------------------------------------------------------------
void SRL_StartTypingCamera(CBasePlayer*) {}
