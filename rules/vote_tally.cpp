// Counting the players in the game and the votes they hold.
#include "rules/vote_tally.h"

#include <cstdio>
#include <cstring>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "player/player.h"
#include "rules/name_rules.h"

namespace {

constexpr int kTallyRows = 32;
constexpr int kTallyChoiceChars = 80;
constexpr int kTallyRecordSize = 128;

struct TallyRow {
    char choice[kTallyChoiceChars + 1];
    int count;
};

CBasePlayer* PlayerInGame(int index) {
    CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(index));
    if (!player || OFFSET_OF_ENTITY(player->edict()) == 0 || !player->m_fInGame) return nullptr;
    return player;
}

// A stored vote counts for "extend" or a map the engine knows; a name that
// could not be a map is never handed to the engine.
bool VoteCounts(const char* vote) {
    if (!vote[0]) return false;
    if (std::strcmp(vote, "extend") == 0) return true;
    return IsSafeMapName(vote) && IS_MAP_VALID(vote);
}

}  // namespace

int CountPlayers() {
    int players = 0;
    for (int i = 1; i <= gpGlobals->max_clients; ++i)
        if (PlayerInGame(i)) ++players;
    return players;
}

int VotesNeeded(int players) { return players * 3 / 4 + (players < 3 ? 1 : 0); }

const char* UTIL_CountVotes() {
    static char record[kTallyRecordSize];
    TallyRow rows[kTallyRows] = {};
    int used = 0;
    for (int i = 1; i <= gpGlobals->max_clients; ++i) {
        CBasePlayer* player = PlayerInGame(i);
        if (!player) continue;
        const char* vote = player->m_szMapVote;
        // A record restored without its terminator holds no vote.
        if (!std::memchr(vote, '\0', sizeof(player->m_szMapVote))) continue;
        if (!VoteCounts(vote)) continue;
        int row = 0;
        while (row < used && std::strcmp(rows[row].choice, vote) != 0) ++row;
        if (row == used) {
            // More distinct choices than rows cannot happen with 32 players;
            // a later one is left out rather than written past the table.
            if (used == kTallyRows) continue;
            std::snprintf(rows[row].choice, sizeof(rows[row].choice), "%.80s", vote);
            ++used;
        }
        ++rows[row].count;
    }
    int leader = 0;
    for (int row = 1; row < used; ++row)
        if (rows[row].count > rows[leader].count) leader = row;
    const int count = rows[leader].count > 255 ? 255 : rows[leader].count;
    record[0] = static_cast<char>(count);
    std::snprintf(record + 1, sizeof(record) - 1, "%.*s", kTallyChoiceChars, rows[leader].choice);
    return record;
}
