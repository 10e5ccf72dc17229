/*
 * Turns the match settings and the clock into answers from the arguments alone; the caller keeps
 * the start time, the button flag and the previous readings.
 */
#include "rules/match_clock.h"

#include <climits>
#include <cmath>

namespace {
constexpr int kChatTimeLowest = 1;
constexpr int kChatTimeHighest = 120;
constexpr float kSecondsPerMinute = 60.0f;
}  // namespace

int ClampChatTime(int seconds) {
    if (seconds < kChatTimeLowest) return kChatTimeLowest;
    if (seconds > kChatTimeHighest) return kChatTimeHighest;
    return seconds;
}

int WholePart(double value) {
    if (std::isnan(value)) return 0;
    // Both ends are tested before the cast, since converting a double outside the int range is
    // undefined behaviour.
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

TimeLimitState CheckTimeLimit(float limitMinutes, float now) {
    TimeLimitState state{false, 0};
    // A negative limit would end every level as it starts, one level change
    // after another; it counts as none, like 0.
    if (!(limitMinutes > 0)) return state;
    const double limit = static_cast<double>(limitMinutes) * kSecondsPerMinute;
    // With a limit of 20 minutes and the clock at 1190.5, 1200 - 1190.5 = 9.5 reads 9; during the
    // last second it reads 0 while over is still false.
    state.remaining = WholePart(limit - now);
    state.over = now >= limit;
    return state;
}

bool IntermissionOver(float now, float startTime, int chatSeconds, bool buttonHit) {
    const float end = startTime + static_cast<float>(chatSeconds);
    if (!(now > end)) return false;
    return buttonHit || now > startTime + kIntermissionLongest;
}
