// The deathmatch limits as plain arithmetic: when the time or frag limit
// ends the match, what "mp_timeleft" and "mp_fragsleft" read, how long the
// intermission lasts. The rules feed in the settings and the clock.
#pragma once

// The intermission's chat seconds: below 1 reads 1, above 120 reads 120.
int ClampChatTime(int seconds);
// True when a clamp changed the value (the setting is then written back).
inline bool ChatTimeNeedsClamp(int seconds) { return ClampChatTime(seconds) != seconds; }

// A float setting as a whole number, cut toward zero; NaN reads 0 and values
// beyond the int range read as its ends.
int WholePart(double value);

// The time limit in minutes against the clock. A limit of 0, below 0 or not
// a number is no limit.
struct TimeLimitState {
    bool over;      // the match ends now
    int remaining;  // whole seconds left; 0 without a limit
};
TimeLimitState CheckTimeLimit(float limitMinutes, float now);

// A frag limit is set when it is above 0. Frags left of one player: whole
// part of (limit - frags).
inline bool FragLimitSet(float limit) { return limit > 0; }
inline bool ReachedFragLimit(float limit, float frags) { return FragLimitSet(limit) && frags >= limit; }
inline int FragsLeft(float limit, float frags) { return WholePart(static_cast<double>(limit) - frags); }

// The intermission ends after the chat time once a player pressed a button,
// and after 120 s in any case.
constexpr float kIntermissionLongest = 120.0f;
bool IntermissionOver(float now, float startTime, int chatSeconds, bool buttonHit);
