// The player cache: storing a leaver, giving a returning player his state
// back at his first spawn, and emptying the table at every level start.
#include "rules/player_cache.h"

#include <cstdio>
#include <cstring>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"

namespace {

// Store turns whatever nonzero user_int1 the leaver had into this value, so a spectator comes back
// as 3 in either case.
constexpr int kRoamingObserver = 3;

player_cache_s Player[PLAYER_CACHE_SLOTS];
bool cleared = false;

// Value-initialising the record also empties auth_id, which is what marks the slot as free.
void Clear(player_cache_s& record) { record = player_cache_s{}; }

// The player's authentication id; "" when the engine has none.
const char* AuthId(CBasePlayer* player) {
    const char* id = GET_PLAYER_AUTH_ID(player->edict());
    return id ? id : "";
}

// "CACHE: <what> Player: <net name>" on the server console.
void Report(const char* what, CBasePlayer* player) {
    const char* name = STRING(player->m_pevSelf->netname);
    char text[192];
    std::snprintf(text, sizeof(text), "CACHE: %s Player: %s\n", what, name ? name : "");
    SERVER_PRINT(text);
}

bool On(CvarId id) { return CvarValue(id) != 0; }

// Takes the first free slot. With all 64 taken the loop runs out and the leaver is dropped without
// a console line.
void Store(CBasePlayer* player) {
    const char* id = AuthId(player);
    // A record with an empty id would read as free, and an empty id would
    // match every free record.
    if (!id[0]) return;
    for (player_cache_s& record : Player) {
        if (record.auth_id[0]) continue;
        entvars_s* vars = player->m_pevSelf;
        std::snprintf(record.auth_id, sizeof(record.auth_id), "%s", id);
        record.frags = static_cast<int>(vars->frags);
        record.deaths = player->m_iDeathCount;
        // The cast drops the fraction: 0.6 health is stored as 0, which Restore then treats as
        // nothing to give back.
        record.health = static_cast<int>(vars->health);
        record.armor = static_cast<int>(vars->armorvalue);
        record.spawn_kills = player->m_iSpawnKills;
        record.type_kills = player->m_iTypeKills;
        record.llama = player->m_fLlama;
        record.spectator = vars->user_int1 != 0 ? kRoamingObserver : 0;
        Report("Stored", player);
        return;
    }
}

player_cache_s* Find(const char* id) {
    if (!id[0]) return nullptr;
    for (player_cache_s& record : Player)
        if (record.auth_id[0] && std::strcmp(record.auth_id, id) == 0) return &record;
    return nullptr;
}

// Frags, deaths, health, armor and the spectator state depend on their cvars; the llama flag and
// the kill counters come back regardless.
void Restore(CBasePlayer* player) {
    entvars_s* vars = player->m_pevSelf;
    const bool forceRespawn = On(CvarId::mp_forcerespawn);
    player_cache_s* record = Find(AuthId(player));
    if (!record) {
        player->m_fLlama = 0;
        player->m_iDeathCount = 0;
        vars->frags = 0;
        player->m_iSpawnKills = 0;
        player->m_iTypeKills = 0;
        vars->user_int1 = forceRespawn ? 0 : kRoamingObserver;
        Report("Unknown", player);
        return;
    }
    if (On(CvarId::sr_cache_frags)) vars->frags = static_cast<float>(record->frags);
    if (On(CvarId::sr_cache_deaths)) player->m_iDeathCount = record->deaths;
    // A leaver stored with 0 health or less keeps the health he has at this call, so a dead leaver
    // does not come back dead.
    if (On(CvarId::sr_cache_health) && record->health > 0) vars->health = static_cast<float>(record->health);
    if (On(CvarId::sr_cache_armor) && record->armor > 0) vars->armorvalue = static_cast<float>(record->armor);
    player->m_fLlama = record->llama;
    player->m_iSpawnKills = record->spawn_kills;
    player->m_iTypeKills = record->type_kills;
    // With mp_forcerespawn on, even a stored spectator gets 0. With it and sr_cache_spectator both
    // off, he gets 3 even if he left while playing.
    if (forceRespawn)
        vars->user_int1 = 0;
    else
        vars->user_int1 = On(CvarId::sr_cache_spectator) ? record->spectator : kRoamingObserver;
    Report("Restored", player);
    // Must come last: record points into the table, so clearing it earlier would wipe the values
    // still being read. It also limits a record to one return.
    Clear(*record);
}

}  // namespace

void UTIL_SaveRestorePlayer(CBasePlayer* player, int save, int init) {
    // A first call without init empties the table and still goes on to save or restore.
    if (init || !cleared) {
        for (player_cache_s& record : Player) Clear(record);
        cleared = true;
        SERVER_PRINT("CACHE: Initialize.\n");
        if (init) return;
    }
    if (!player || !player->m_pevSelf) return;
    if (save)
        Store(player);
    else
        Restore(player);
}

const player_cache_s* PlayerCacheRecords() { return Player; }
