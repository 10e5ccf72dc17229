// The map vote's arithmetic: the players in the game, the votes a choice
// needs to win, and the tally of the players' stored votes.
#pragma once

// Player numbers 1..max_clients with a player object in the game.
int CountPlayers();

// Votes a choice needs with that many players in the game: three quarters
// of them (rounded down), plus one with fewer than three players.
int VotesNeeded(int players);

// The tally record: byte 0 the leading choice's vote count (0..32), then
// its text, zero-terminated (empty when nobody voted). A vote counts when
// the player is in the game and the text is "extend" or a valid map name
// the engine knows. The leader is the first choice (in the order of the
// first vote for it, by player number) with the greatest count.
const char* UTIL_CountVotes();

// The two halves of the tally record.
inline int TallyCount(const char* tally) { return static_cast<unsigned char>(tally[0]); }
inline const char* TallyChoice(const char* tally) { return tally + 1; }
