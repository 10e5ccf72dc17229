// Spawn point choice: where a player starts, by the kind of game.
#include <cstring>

#include "player/player.h"
#include "rules/gamerules.h"

EHANDLE g_pLastSpawn;

namespace {

constexpr const char* kDeathmatchStart = "info_player_deathmatch";
constexpr const char* kCoopStart = "info_player_coop";
constexpr const char* kSingleStart = "info_player_start";
constexpr int kMostSpotsSkipped = 5;

CBaseEntity* LastSpawn() { return g_pLastSpawn; }

CBaseEntity* NextOfClass(CBaseEntity* from, const char* className) {
    return UTIL_FindEntityByClassname(from, className);
}

// Not the world: a search that ran off the end, or a spot that is no spot.
bool IsUsable(CBaseEntity* spot) { return spot && !FNullEnt(spot->edict()); }

// Every other player within reach of the spot dies so that the newcomer fits.
void TelefragAround(CBaseEntity* player, CBaseEntity* spot) {
    entvars_s* world = VARS(INDEXENT(0));
    CBaseEntity* other = nullptr;
    while ((other = UTIL_FindEntityInSphere(other, spot->m_pevSelf->origin, PLAYER_SPAWN_CLEAR_RADIUS)) != nullptr) {
        if (other->IsPlayer() && other != player) other->TakeDamage(world, world, PLAYER_TELEFRAG_DAMAGE, DMG_GENERIC);
    }
}

// A few spots on from the last one, then once round the ring for a free spot;
// with none free, the first spot of the walk, cleared by force.
CBaseEntity* SelectDeathmatchSpot(CBaseEntity* player) {
    CBaseEntity* spot = LastSpawn();
    for (int skip = RANDOM_INT(1, kMostSpotsSkipped); skip > 0; --skip) spot = NextOfClass(spot, kDeathmatchStart);
    if (!IsUsable(spot)) spot = NextOfClass(spot, kDeathmatchStart);

    CBaseEntity* const first = spot;
    do {
        if (spot && IsSpawnPointValid(player, spot) && spot->m_pevSelf->origin != g_vecZero) return spot;
        spot = NextOfClass(spot, kDeathmatchStart);
    } while (spot != first);

    if (IsUsable(spot)) {
        TelefragAround(player, spot);
        return spot;
    }
    return nullptr;
}

CBaseEntity* SelectCoopSpot() {
    CBaseEntity* spot = NextOfClass(LastSpawn(), kCoopStart);
    if (IsUsable(spot)) return spot;
    spot = NextOfClass(LastSpawn(), kSingleStart);
    return IsUsable(spot) ? spot : nullptr;
}

CBaseEntity* SelectLevelStart() {
    const char* startSpot = gpGlobals->start_spot ? STRING(gpGlobals->start_spot) : "";
    if (startSpot[0]) return UTIL_FindEntityByTargetname(nullptr, startSpot);
    return NextOfClass(nullptr, kSingleStart);
}

}  // namespace

int IsSpawnPointValid(CBaseEntity* player, CBaseEntity* spot) {
    if (!spot) return 0;
    if (!spot->IsTriggered(player)) return 0;
    CBaseEntity* other = nullptr;
    while ((other = UTIL_FindEntityInSphere(other, spot->m_pevSelf->origin, PLAYER_SPAWN_CLEAR_RADIUS)) != nullptr) {
        if (other->IsPlayer() && other != player) return 0;
    }
    return 1;
}

edict_s* EntSelectSpawnPoint(CBaseEntity* player) {
    CBaseEntity* spot = nullptr;
    if (g_pGameRules && g_pGameRules->IsCoOp())
        spot = SelectCoopSpot();
    else if (g_pGameRules && g_pGameRules->IsDeathmatch())
        spot = SelectDeathmatchSpot(player);
    if (!IsUsable(spot)) spot = SelectLevelStart();

    if (!IsUsable(spot)) {
        ALERT(at_error, "PutClientInServer: no info_player_start on level");
        return INDEXENT(0);
    }
    g_pLastSpawn = spot;
    return spot->edict();
}
