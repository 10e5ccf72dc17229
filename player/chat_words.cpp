// The chat words: answers to "timeleft", "fragsleft", "map", "nextmap",
// "status" and "time", and the map vote's "rockthevote" and "vote <choice>".
// Every answer goes to every client as chat text.
#include <cstdio>
#include <cstring>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "engine/world.h"
#include "player/chat.h"
#include "player/client.h"
#include "player/player.h"
#include "player/truncate.h"
#include "rules/SRL_util.h"
#include "rules/name_rules.h"
#include "rules/player_log.h"
#include "rules/vote_tally.h"

namespace {

// Matches a chat message against a fixed table and runs the handler of the first entry that fits.
// The information words read the server's current values when asked and store nothing here. The
// vote words share g_VoteStatus, g_VoteTimer and each player's m_szMapVote: RockTheVote opens a
// vote or reports the running one, and CastVote ignores choices until the status is 1. No running
// count is kept here; UTIL_CountVotes is asked anew for each report and each cast vote.
constexpr int kAnswerSize = 192;
// A refused choice is echoed with at most this many characters.
constexpr int kEchoedChoiceMax = 80;

void Answer(const char* text) { UTIL_ClientPrintAll(HUD_PRINTTALK, text); }

int TimeLeft() { return TruncToInt(CvarValue(CvarId::mp_timeleft)); }
int FragsLeft() { return TruncToInt(CvarValue(CvarId::mp_fragsleft)); }
const char* MapName() { return STRING(gpGlobals->map_name); }
const char* NextMap() { return CvarText(CvarId::sr_nextmap); }

// Taking the array by reference keeps its size in the type, so sizeof(id) is the whole buffer and
// not the size of a pointer.
void ModelId(CBasePlayer* player, char (&id)[kPlayerLogIdSize]) {
    FormatPlayerLogId(player, PlayerLogForm::Model, id, sizeof(id));
}

void SayTimeLeft(CBasePlayer*, const char*) {
    char text[kAnswerSize];
    const int t = TimeLeft();
    // Zero selects the text for no limit. Otherwise the seconds are split and padded to two
    // digits, so 125 reads as 2:05.
    if (t != 0)
        std::snprintf(text, sizeof(text), "<SERVER> %i:%.2i left on this map.\n", t / 60, t % 60);
    else
        std::snprintf(text, sizeof(text), "<SERVER> No time limit on this map.\n");
    Answer(text);
}

void SayFragsLeft(CBasePlayer*, const char*) {
    char text[kAnswerSize];
    const int frags = FragsLeft();
    if (frags != 0)
        std::snprintf(text, sizeof(text), "<SERVER> %i frags left on this map.\n", frags);
    else
        std::snprintf(text, sizeof(text), "<SERVER> No frag limit on this map.\n");
    Answer(text);
}

// Serves both "map" and "nextmap", since one line names the two maps.
void SayMaps(CBasePlayer*, const char*) {
    char text[kAnswerSize];
    std::snprintf(text, sizeof(text), "<SERVER> Current map is: \"%s\", next is: \"%s\"\n", MapName(), NextMap());
    Answer(text);
}

void SayStatus(CBasePlayer*, const char*) {
    // "N/A" stands unless the value below is non-zero, so a missing limit still leaves a complete
    // status line.
    char time[32] = "N/A";
    char frags[32] = "N/A";
    const int t = TimeLeft();
    if (t != 0) std::snprintf(time, sizeof(time), "%i:%.2i", t / 60, t % 60);
    if (FragsLeft() != 0) std::snprintf(frags, sizeof(frags), "%i", FragsLeft());
    char text[kAnswerSize];
    std::snprintf(text, sizeof(text), "<SERVER> Timeleft: %s   Fragsleft: %s   Map: \"%s\"   Next: \"%s\"\n", time,
                  frags, MapName(), NextMap());
    Answer(text);
}

void SayTime(CBasePlayer*, const char*) { UTIL_SayTime(); }

void ReportRunningVote() {
    const int players = CountPlayers();
    const int needed = VotesNeeded(players);
    const char* tally = UTIL_CountVotes();
    // The vote stores its end time, not its length, so what remains is the difference from now,
    // cut to whole seconds: 95.7 becomes 95 and prints as 1:35.
    const int left = TruncToInt(g_VoteTimer - gpGlobals->time);
    char text[kAnswerSize];
    if (TallyCount(tally) > 0)
        std::snprintf(text, sizeof(text),
                      "<SERVER> %i:%.2i remaining in current vote. \"%s\" is leading with %i vote(s). (needs %i to "
                      "win with %i players)\n",
                      left / 60, left % 60, TallyChoice(tally), TallyCount(tally), needed, players);
    else
        std::snprintf(text, sizeof(text),
                      "<SERVER> %i:%.2i remaining in current vote. No votes have been cast. (winner needs %i to win "
                      "with %i players)\n",
                      left / 60, left % 60, needed, players);
    Answer(text);
}

// Relies on RockTheVote having checked that no vote is running and that one is allowed; it makes
// no checks of its own.
void OpenVote(CBasePlayer* speaker) {
    g_VoteStatus = 1;
    UTIL_SpeakAll("dadeda");
    Answer("<SERVER> *** Vote mode enabled! ***\n");
    Answer("<SERVER> Say \"vote <mapname>\" to vote for a map.\n");
    Answer("<SERVER> Say \"vote extend\" to extend the current map.\n");
    const int players = CountPlayers();
    char text[kAnswerSize];
    std::snprintf(text, sizeof(text), "<SERVER> Maps need %i votes with %i players to win.\n", VotesNeeded(players),
                  players);
    Answer(text);
    char id[kPlayerLogIdSize];
    ModelId(speaker, id);
    UTIL_LogPrintf("// %s started a new map vote.\n", id);
    // Empties the stored choice in every client slot, which are numbered from 1, so that choices
    // from an earlier vote do not carry over into this one.
    for (int i = 1; i <= gpGlobals->max_clients; ++i)
        if (CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i))) player->m_szMapVote[0] = '\0';
    g_VoteTimer = gpGlobals->time + CvarValue(CvarId::sr_votetime);
}

void RockTheVote(CBasePlayer* speaker, const char*) {
    // Asking again during a vote only reports on it; opening it anew would wipe the choices
    // already cast and restart the timer.
    if (g_VoteStatus == 1) {
        ReportRunningVote();
        return;
    }
    // Any status other than 0 or 1 is met with silence: there is no running vote to report, and
    // none may be opened.
    if (g_VoteStatus != 0) return;
    if (CvarValue(CvarId::sr_voting) == 0.0f) {
        Answer("<SERVER> Voting is disabled on this server.\n");
        return;
    }
    const float left = CvarValue(CvarId::mp_timeleft);
    // The map must last at least as long as the vote: with 60 seconds left and a vote time of 120
    // it is refused. A value of zero, which the other answers treat as no limit, passes.
    if (left > 0.0f && left < CvarValue(CvarId::sr_votetime)) {
        Answer("<SERVER> Not enough time left for a vote!\n");
        return;
    }
    OpenVote(speaker);
}

// "extend", or a name that can be a map and that the engine knows.
bool IsVoteChoice(const char* choice) {
    if (std::strcmp(choice, "extend") == 0) return true;
    // The order matters: the engine is asked only about names that IsSafeMapName has already
    // accepted.
    return IsSafeMapName(choice) && IS_MAP_VALID(choice);
}

void RefuseVote(CBasePlayer* speaker, const char* choice) {
    // The echo is chat text the clients expand: no '%', quotes or control
    // characters from the player reach it, and it stays short.
    char echoed[kEchoedChoiceMax + 1];
    std::snprintf(echoed, sizeof(echoed), "%s", choice);
    // Cleaning works in place, which is why the choice was copied first. Both the chat answer and
    // the log line below use this cleaned copy.
    CleanPlayerName(echoed);
    const char* name = STRING(speaker->m_pevSelf->netname);
    char text[kAnswerSize];
    std::snprintf(text, sizeof(text), "<SERVER> Sorry %s, \"%s\" is not on this server.\n", name, echoed);
    Answer(text);
    char id[kPlayerLogIdSize];
    ModelId(speaker, id);
    UTIL_LogPrintf("// %s voted for non-existant map \"%s\".\n", id, echoed);
}

void CastVote(CBasePlayer* speaker, const char* message) {
    if (g_VoteStatus != 1) return;
    // Five is the length of "vote ", so this leaves at least one character for the choice: "vote
    // crossfire" gives "crossfire".
    if (std::strlen(message) <= 5) return;
    const char* choice = message + 5;
    // A choice with a blank in it is dropped without an answer, so ordinary sentences that begin
    // with "vote " are not refused aloud.
    if (std::strchr(choice, ' ')) return;
    if (!IsVoteChoice(choice)) {
        RefuseVote(speaker, choice);
        return;
    }
    // Stored before the count below so that the tally includes this vote. Voting again overwrites
    // the earlier choice, so a player holds one vote at a time.
    std::snprintf(speaker->m_szMapVote, sizeof(speaker->m_szMapVote), "%s", choice);
    const int needed = VotesNeeded(CountPlayers());
    const char* tally = UTIL_CountVotes();
    char text[kAnswerSize];
    std::snprintf(text, sizeof(text), "<SERVER> %s voted for \"%s\". (%s has %i votes, needs %i to win.)\n",
                  STRING(speaker->m_pevSelf->netname), choice, TallyChoice(tally), TallyCount(tally), needed);
    Answer(text);
    char id[kPlayerLogIdSize];
    ModelId(speaker, id);
    UTIL_LogPrintf("// %s voted for map \"%s\".\n", id, choice);
    // Reaching the needed votes moves the end of the vote to the present moment instead of letting
    // the remaining time run; the status is left unchanged here.
    if (TallyCount(tally) >= needed) g_VoteTimer = gpGlobals->time;
}

struct ChatWord {
    const char* word;
    bool prefix;  // the word begins the message rather than being all of it
    // One signature for all words lets the table hold them together; handlers that need neither
    // the speaker nor the message leave those parameters unnamed.
    void (*answer)(CBasePlayer* speaker, const char* message);
};

// The blank in "vote " is part of the word: it keeps "voted" from matching, and CastVote counts on
// it when it skips five characters.
constexpr ChatWord kChatWords[] = {
    {"timeleft", false, SayTimeLeft}, {"fragsleft", false, SayFragsLeft},  {"map", false, SayMaps},
    {"nextmap", false, SayMaps},      {"status", false, SayStatus},        {"time", false, SayTime},
    {"rockthevote", false, RockTheVote}, {"vote ", true, CastVote},
};

}  // namespace

// Stops at the first match and hands the handler the whole message, not just what follows the
// word. The null check here covers the vote handlers, which use the speaker unchecked.
void SRL_ChatWord(CBasePlayer* speaker, const char* message) {
    if (!speaker || !message) return;
    for (const ChatWord& entry : kChatWords) {
        // Both comparisons are case-sensitive. Whole-message words need an exact match, so "map"
        // is answered while "map please" and "Map" are not.
        const bool match = entry.prefix ? std::strncmp(message, entry.word, std::strlen(entry.word)) == 0
                                        : std::strcmp(message, entry.word) == 0;
        if (!match) continue;
        entry.answer(speaker, message);
        return;
    }
}
