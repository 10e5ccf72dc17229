// The map vote's close and the limits it changes: the rules' think closes
// a vote at its time, reports the result, extends the map or names the next
// one and ends the map ten seconds later. The time and frag limits a vote
// changes are put back when the next level's rules are built, so that a
// vote's limits never outlive its map.
#pragma once

// The limits an extension adds, and the time after a won vote until the
// map ends.
constexpr float VOTE_EXTEND_MINUTES = 30.0f;
constexpr float VOTE_EXTEND_FRAGS = 25.0f;
constexpr float VOTE_CHANGE_DELAY = 10.0f;

// The once-per-second publishing starts again with the level's clock.
void SRL_ResetPublishTime();

// Puts back "mp_timelimit" and "mp_fraglimit" as they were before a vote of
// the previous level changed them; nothing when no vote did.
void SRL_RestoreVoteLimits();

// The limits an extension gives: the time limit raised by thirty minutes
// and the frag limit by twenty-five, each held to its highest value.
float ExtendedTimeLimit(float timeLimit, float maxTime);
float ExtendedFragLimit(float fragLimit, float maxFrags);
