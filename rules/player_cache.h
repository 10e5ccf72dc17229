// The player cache: a player who leaves during a map and comes back within
// it gets back his score and the modification's punishment state. Records
// are keyed by the engine's authentication id and cleared at every level
// start.
#pragma once

class CBasePlayer;

constexpr int PLAYER_CACHE_SLOTS = 64;
constexpr int PLAYER_CACHE_ID_SIZE = 84;

// One leaver. Free while auth_id is empty.
struct player_cache_s {
    char auth_id[PLAYER_CACHE_ID_SIZE];
    int frags;
    int deaths;
    int health;
    int armor;
    int spawn_kills;
    int type_kills;
    int llama;
    int spectator;  // 3 when the leaver was in observer mode, else 0
};

// init 1 (player null): empty the table. save 1: store the leaving player
// in the first free record. save 0: give a player at the first spawn of a
// connection what his record kept, and free it; a player without one starts
// clean. An empty authentication id is never stored nor matched.
void UTIL_SaveRestorePlayer(CBasePlayer* player, int save, int init);

// The record table, for inspection.
const player_cache_s* PlayerCacheRecords();
