// Callees of the player code not written yet: the rune
// creation and the typing camera. Each has a
// placeholder body in player_placeholders.cpp until its real definition
// replaces it (the member placeholders of CBasePlayer are listed there too).
#pragma once

class CBaseEntity;
class CBasePlayer;
// The rune creation of a map's first player spawn: sets g_runes_exist and
// creates the configured runes at the point, owned by the player.
void SRL_CreateRunes(CBasePlayer* owner, CBaseEntity* point);
// The typing camera: a camera point behind and above the typing player,
// which the client views through with a wide field of view.
void SRL_StartTypingCamera(CBasePlayer* player);
