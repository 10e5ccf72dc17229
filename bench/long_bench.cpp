// Long run: 32 bots (by default) for 100,000 frames, the process's resident
// size every 10,000. A server that runs for days must not grow.
#include <cinttypes>
#include <cstdio>

#include "host/runtime.h"

#include "benches.h"
#include "crowd.h"
#include "probe.h"

namespace bench {

int RunLongBench(const Options& options) {
    const long frames = options.count > 0 ? options.count : 100000;
    const long every = options.every > 0 ? options.every : 10000;
    host::Server server(CrowdHostOptions(options.clients));
    Crowd crowd(options.clients);
    if (!crowd.Start(server, "long")) return 1;
    Report("long: %d bots on %s for %ld frames\n", crowd.Clients(), kCrowdMap, frames);
    crowd.MarkPositions(server);
    long first = -1, last = -1;
    // One window over the whole run: the module's heap allocations in it.
    BeginWindow();
    for (long frame = 1; frame <= frames; ++frame) {
        crowd.Frame(server);
        if (frame % every != 0 && frame != frames) continue;
        const long resident = ResidentKilobytes();
        if (first < 0) first = resident;
        last = resident;
        Report("long: frame %ld: resident %ld kB\n", frame, resident);
    }
    EndWindow();
    std::uint64_t allocations = 0;
    for (int a = 0; a < kAccountCount; ++a) allocations += AccountOf(a).allocations;
    Report("long: resident size grew %ld kB from the first sample to the last\n", last - first);
    if (HeapCounting())
        Report("long: module heap allocations in the run: %" PRIu64 "\n", allocations);
    // What the host keeps of the run, for telling its growth from the module's.
    host::Runtime& r = server.Internals();
    Report("long: the host keeps %zu log lines, %zu alerts, %zu messages, %zu sounds, %zu events, %zu calls\n",
           server.Logs().LogLines().size(), server.Logs().Alerts().size(), server.Msgs().All().size(),
           r.sounds.size(), r.events.size(), r.calls.size());
    return crowd.Moved(server, "long") ? 0 : 1;
}

}  // namespace bench
