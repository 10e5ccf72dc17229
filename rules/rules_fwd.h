// The classes the rules' questions are about. The player, weapon, item and
// ammunition classes come with their own work; the rules only pass
// pointers to them along or read them through rules_seams.h.
#pragma once

class CBaseEntity;
class CBasePlayer;
class CBasePlayerItem;
class CBasePlayerWeapon;
class CBasePlayerAmmo;
class CItem;
struct edict_s;
struct entvars_s;
