// Callees of the player code not written yet: the typing camera. It has a
// placeholder body in player_placeholders.cpp until its real definition
// replaces it (the member placeholders of CBasePlayer are listed there too).
#pragma once

class CBasePlayer;
// The typing camera: a camera point behind and above the typing player,
// which the client views through with a wide field of view.
void SRL_StartTypingCamera(CBasePlayer* player);
