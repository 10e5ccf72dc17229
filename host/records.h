// Bounded records: what the host keeps for tests must not grow without end
// on a long run. Past its limit a record forgets its oldest entries, keeping
// the newest three quarters of the limit, so trimming is rare and cheap.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

// Drops the oldest entries of a record longer than limit; answers how many
// went. A limit of 0 keeps everything.
template <class T>
std::size_t TrimOldest(std::vector<T>& record, std::size_t limit) {
    if (limit == 0 || record.size() <= limit) return 0;
    const std::size_t drop = record.size() - limit / 4 * 3;
    record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(drop));
    return drop;
}

}  // namespace host
