// One seeded generator behind RandomInt, RandomFloat and the movement
// callback. Tests queue exact answers for the next calls; an exhausted queue
// falls back to the generator.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace host {

struct RandomCall {
    bool isFloat;
    double low, high, answer;
};

class Random {
public:
    explicit Random(std::uint32_t seed = 1) { Seed(seed); }
    void Seed(std::uint32_t seed);

    std::int32_t Int(std::int32_t low, std::int32_t high);  // inclusive; low when high <= low
    float Float(float low, float high);                    // low <= x < high; low when high <= low

    // Queued values are answered as they are (clamped into the asked range).
    void Queue(double value) { queue_.push_back(value); }
    void ClearQueue() { queue_.clear(); }

    const std::vector<RandomCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void TrimCalls(std::size_t limit);  // forgets the oldest calls past limit (records.h)

private:
    std::uint32_t Next();
    std::uint64_t state_ = 0;
    std::deque<double> queue_;
    std::vector<RandomCall> calls_;
};

}  // namespace host
