// A small permuted congruential generator: 64-bit state, 32-bit output,
// the same sequence for the same seed on every run.
#include "random.h"

#include <cmath>
#include <limits>

#include "records.h"

namespace host {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
}  // namespace

void Random::Seed(std::uint32_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Random::Next() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

std::int32_t Random::Int(std::int32_t low, std::int32_t high) {
    std::int32_t answer = low;
    if (!queue_.empty()) {
        const double v = queue_.front();
        queue_.pop_front();
        // Rounded toward zero, then into [low, high]; NaN reads as low.
        if (high > low && v > low) answer = v >= high ? high : static_cast<std::int32_t>(std::trunc(v));
    } else if (high > low) {
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
        const std::uint64_t pick = (static_cast<std::uint64_t>(Next()) * span) >> 32u;
        answer = static_cast<std::int32_t>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(pick));
    }
    calls_.push_back({false, static_cast<double>(low), static_cast<double>(high), static_cast<double>(answer)});
    return answer;
}

float Random::Float(float low, float high) {
    float answer = low;
    const bool range = high > low;  // false for reversed bounds and NaN
    // The largest float below high: answers stay strictly under it.
    const float top = range ? std::nextafter(high, low) : low;
    if (!queue_.empty()) {
        const double v = queue_.front();
        queue_.pop_front();
        if (range && v > low) answer = v >= top ? top : static_cast<float>(v);
    } else if (range) {
        const double unit = static_cast<double>(Next() >> 8u) / 16777216.0;  // [0, 1)
        const double x = static_cast<double>(low) + (static_cast<double>(high) - low) * unit;
        answer = x >= top ? top : static_cast<float>(x);
        if (!(answer >= low)) answer = low;
    }
    calls_.push_back({true, static_cast<double>(low), static_cast<double>(high), static_cast<double>(answer)});
    return answer;
}

void Random::TrimCalls(std::size_t limit) { TrimOldest(calls_, limit); }

}  // namespace host
