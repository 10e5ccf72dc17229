// Long run: 32 bots (by default) for 100,000 frames, the process's resident
// size every 10,000. A server that runs for days must not grow.
#include <cstdio>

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
    for (long frame = 1; frame <= frames; ++frame) {
        crowd.Frame(server);
        if (frame % every != 0 && frame != frames) continue;
        const long resident = ResidentKilobytes();
        if (first < 0) first = resident;
        last = resident;
        Report("long: frame %ld: resident %ld kB\n", frame, resident);
    }
    Report("long: resident size grew %ld kB from the first sample to the last\n", last - first);
    return crowd.Moved(server, "long") ? 0 : 1;
}

}  // namespace bench
