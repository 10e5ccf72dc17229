// Callees of the player code not written yet: the weapon
// framework's item operations and the rune creation. Each has a
// placeholder body in player_placeholders.cpp until its real definition
// replaces it (the member placeholders of CBasePlayer are listed there too).
#pragma once

class CBaseEntity;
class CBasePlayer;
class CBasePlayerItem;

// The item's ItemPreFrame and ItemPostFrame (the weapon in hand).
void PlayerItemPreFrame(CBasePlayerItem* item);
void PlayerItemPostFrame(CBasePlayerItem* item);
// The next item of a slot's list (the item's next pointer).
CBasePlayerItem* PlayerItemNext(CBasePlayerItem* item);
// The weapon timers of a carried item, when it is a weapon answering
// UseDecrement: counted down by the frame time (the post-think).
void PlayerItemCountDown(CBasePlayerItem* item, float frameTime);
// The rune creation of a map's first player spawn: sets g_runes_exist and
// creates the configured runes at the point, owned by the player.
void SRL_CreateRunes(CBasePlayer* owner, CBaseEntity* point);
