// What the explosives share: the reserve they throw from, the column above
// a deathmatch spawn point that charges and mines must keep out of, and the
// announcement of one placed there.
#pragma once

#include "common/vector.h"

class CBaseEntity;
class CBasePlayerWeapon;
struct edict_s;

// The weapon's primary reserve in its owner's counts; 0 without an owner or
// with an index outside the counts.
int PrimaryReserve(CBasePlayerWeapon* weapon);
// Takes count from that reserve (never below 0).
void TakePrimary(CBasePlayerWeapon* weapon, int count);

// The box from the floor under a spawn point up to 36 units above its
// origin, 48 x 48 units wide; the floor is found by a trace 1024 units down
// that ignores monsters and the given entity.
struct SpawnColumn {
    Vector centre;
    Vector extents;
};
SpawnColumn SpawnColumnOf(CBaseEntity* spawn, edict_s* ignore);

// The player name of a placer; empty when there is none.
const char* PlacerName(edict_s* placer);
// A charge or mine was found in a spawn column: a forbidden-weapon warning
// to everybody, and the text in every chat area.
void AnnounceSpawnExplosive(const char* text);
// Room for that text with a player's name.
constexpr int SPAWN_ANNOUNCEMENT_SIZE = 192;
