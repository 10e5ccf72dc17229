// The deathmatch rules' own think: the published variables once a second
// and the map vote's close, with the extension or the change of map a won
// vote brings.
#include "rules/map_vote.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "engine/world.h"
#include "rules/multiplay_gamerules.h"
#include "rules/SRL_util.h"
#include "rules/vote_tally.h"

namespace {

// The level time after which the next publishing is due. It must go back to 0 with a new level's
// clock, or publishing would wait until that clock passed the old value.
float setVarsTime = 0;

// The limits from before the first change a vote made in this level.
bool limitsSaved = false;
float savedTimeLimit = 0;
float savedFragLimit = 0;

// Only the first call in a level stores anything. A second extension would otherwise save limits
// that were already extended, and the restore would put those back.
void SaveLimits() {
    if (limitsSaved) return;
    limitsSaved = true;
    savedTimeLimit = CvarValue(CvarId::mp_timelimit);
    savedFragLimit = CvarValue(CvarId::mp_fraglimit);
}

void SayAll(const char* text) { UTIL_ClientPrintAll(HUD_PRINTTALK, text); }

// Ends a running vote in one of three ways: too few votes or a won "extend" set g_VoteStatus to 0,
// while a won map sets it to 2 and leaves the change itself to a later SRL_Think.
void CloseVote(float now) {
    const int players = CountPlayers();
    const char* tally = UTIL_CountVotes();
    const int count = TallyCount(tally);
    char winner[84];
    std::snprintf(winner, sizeof(winner), "%s", TallyChoice(tally));
    const int needed = VotesNeeded(players);

    UTIL_SpeakAll("dadeda");
    SayAll(count < needed ? "<SERVER> *** Voting is closed! ***\n" : "<SERVER> *** We have a winner! ***\n");
    if (count == 0) SayAll("<SERVER> No votes were cast!\n");

    char text[192];
    if (count < needed) {
        if (count > 0) {
            std::snprintf(text, sizeof(text),
                          "<SERVER> \"%s\" got %i vote(s). (needed %i to win with %i players)\n", winner, count,
                          needed, players);
            SayAll(text);
        }
        UTIL_LogPrintf("// Map vote ended.\n");
        g_VoteStatus = 0;
        return;
    }
    // "extend" is counted like any map name, so it has to be caught before the winner is taken for
    // a map.
    if (std::strcmp(winner, "extend") == 0) {
        SayAll("<SERVER> Extend won the vote! This map will be extended 30 mins & 25 kills.\n");
        SaveLimits();
        SET_CVAR_FLOAT("mp_timelimit", ExtendedTimeLimit(CvarValue(CvarId::mp_timelimit), CvarValue(CvarId::sr_maxtime)));
        SET_CVAR_FLOAT("mp_fraglimit", ExtendedFragLimit(CvarValue(CvarId::mp_fraglimit), CvarValue(CvarId::sr_maxfrags)));
        g_VoteStatus = 0;
        UTIL_LogPrintf("// Map \"%s\" won the map vote.\n", "extend");
        return;
    }
    std::snprintf(text, sizeof(text), "<SERVER> \"%s\" Won the vote! Changing map... please wait.\n", winner);
    SayAll(text);
    SetCvarText(CvarId::sr_nextmap, winner);
    g_VoteStatus = 2;
    g_VoteTimer = now + VOTE_CHANGE_DELAY;
    UTIL_LogPrintf("// Map \"%s\" won the map vote.\n", winner);
}

}  // namespace

void SRL_ResetPublishTime() { setVarsTime = 0; }

void SRL_RestoreVoteLimits() {
    // Clearing the flag lets the next level's first vote change save afresh.
    if (!limitsSaved) return;
    limitsSaved = false;
    SET_CVAR_FLOAT("mp_timelimit", savedTimeLimit);
    SET_CVAR_FLOAT("mp_fraglimit", savedFragLimit);
}

float ExtendedTimeLimit(float timeLimit, float maxTime) {
    // A limit of 45 would become 75; with a highest value of 60 the answer is 60.
    const float extended = timeLimit + VOTE_EXTEND_MINUTES;
    return extended < maxTime ? extended : maxTime;
}

float ExtendedFragLimit(float fragLimit, float maxFrags) {
    // The sum loses its fraction before the comparison: 50.5 gives 75, not 75.5.
    const float extended = std::trunc(fragLimit + VOTE_EXTEND_FRAGS);
    return extended < maxFrags ? extended : maxFrags;
}

void CKestrelMultiplay::SRL_Think() {
    const float now = gpGlobals->time;
    if (now > setVarsTime) {
        char version[64];
        std::snprintf(version, sizeof(version), "%s", SRL_VERSION);
        SET_CVAR_DIRECT(&CvarRecord(CvarId::sr_ver), version);
        SRL_UpdateGuns();
        SRL_UpdateMods();
        setVarsTime = now + 1;
    }
    // One step per call: a map that wins here sets the timer ten seconds ahead, so the second
    // branch runs in a later think.
    if (g_VoteStatus == 1 && now > g_VoteTimer) {
        CloseVote(now);
    } else if (g_VoteStatus == 2 && now > g_VoteTimer) {
        // The think then finds the time limit passed and ends the match;
        // the level change goes to "sr_nextmap".
        g_VoteStatus = 0;
        // Must come before the limit drops to 1, or the next level would be given that 1 as its
        // own limit. After an earlier extension the first saved pair stands.
        SaveLimits();
        SET_CVAR_FLOAT("mp_timelimit", 1);
    }
}
