// The server frame: 32 bots (by default) on a bundled deathmatch map, 1,000
// frames of warm-up, then 2,000 measured frames. The module's
// own cost per frame and per client, split by entry point, and the heap
// allocations it makes per frame.
#include <cinttypes>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

#include "benches.h"
#include "callgrind_report.h"
#include "crowd.h"
#include "probe.h"

namespace bench {

namespace {

// One line of the printed table. When counted is false, instructions is 0 and the table shows "-"
// instead.
struct Row {
    int account;
    std::uint64_t calls, ticks, allocations;
    std::uint64_t instructions;
    bool counted;  // instructions known
};

}  // namespace

int RunFrameBench(const Options& options) {
    // A warm-up of 0 is honoured and only a negative one takes the default, whereas a count of 0
    // means the default.
    const long warmup = options.warmup >= 0 ? options.warmup : 1000;
    const long frames = options.count > 0 ? options.count : 2000;
    host::Server server(CrowdHostOptions(options.clients));
    Crowd crowd(options.clients);
    if (!crowd.Start(server, "frame")) return 1;
    for (long i = 0; i < warmup; ++i) crowd.Frame(server);
    // Marked after the warm-up, so that Moved judges the measured frames alone.
    crowd.MarkPositions(server);

    BeginWindow();
    for (long i = 0; i < frames; ++i) crowd.Frame(server);
    EndWindow();
    // Must come before the dump is read back below, and must be the run's first dump, since
    // FirstDump names the file ending in ".1".
    callgrind::DumpNow("frames");
    // Kept until the end: a crowd that stood still makes the run fail, but its figures are still
    // printed.
    const bool moved = crowd.Moved(server, "frame");

    std::map<int, callgrind::Figure> counted;
    // Both are needed: without the output name given to valgrind, the dump's path is not known
    // here.
    const bool instructions = UnderValgrind() && !options.callgrindOut.empty();
    if (instructions) {
        callgrind::Profile profile;
        std::string error;
        if (!callgrind::Read(callgrind::FirstDump(options.callgrindOut), profile, &error)) {
            std::fprintf(stderr, "frame: %s\n", error.c_str());
            return 1;
        }
        counted = callgrind::ModuleInstructions(profile, kModuleFile);
    }

    std::vector<Row> rows;
    std::uint64_t ticks = 0, allocations = 0, totalInstructions = 0;
    for (int a = 0; a < kAccountCount; ++a) {
        const Account& account = AccountOf(a);
        // Leaves out entry points the window never called; this also keeps the divisions by calls
        // below from dividing by zero.
        if (account.calls == 0) continue;
        Row row{a, account.calls, account.ticks, account.allocations, 0, false};
        // An account can have calls and yet be absent from the dump's figures; its row then stays
        // uncounted and adds nothing to the instruction total.
        const auto it = counted.find(a);
        if (it != counted.end()) {
            row.instructions = it->second.instructions;
            row.counted = true;
        }
        ticks += row.ticks;
        allocations += row.allocations;
        totalInstructions += row.instructions;
        rows.push_back(row);
    }

    const double n = static_cast<double>(frames);
    const double clients = static_cast<double>(crowd.Clients());
    const double nsPerTick = NanosecondsPerTick();
    Report("frame: %d bots on %s, %ld frames of warm-up, %ld measured\n", crowd.Clients(),
                kCrowdMap, warmup, frames);
    // Ticks become nanoseconds, then microseconds per frame: 30,000,000 ns over 2,000 frames is 15
    // us, or about 0.47 us for each of 32 clients.
    const double moduleUs = static_cast<double>(ticks) * nsPerTick / n / 1000.0;
    if (!UnderValgrind())
        Report("frame: module %.1f us per frame, %.2f us per client; whole frame %.1f us\n", moduleUs,
                moduleUs / clients, WindowSeconds() * 1e6 / n);
    if (instructions)
        Report("frame: module %.0f instructions per frame, %.0f per client\n",
                    static_cast<double>(totalInstructions) / n, static_cast<double>(totalInstructions) / n / clients);
    Report("frame: %-28s %12s %10s %10s %12s %12s\n", "entry point", "calls/frame", "ns/call", "us/frame",
                "instr/call", "instr/frame");
    for (const Row& row : rows) {
        const double calls = static_cast<double>(row.calls);
        const double ns = static_cast<double>(row.ticks) * nsPerTick;
        // The dash stays wherever a figure was not measured, so that it cannot be mistaken for a
        // zero.
        char perCall[32] = "-", perFrame[32] = "-";
        if (row.counted) {
            std::snprintf(perCall, sizeof(perCall), "%.1f", static_cast<double>(row.instructions) / calls);
            std::snprintf(perFrame, sizeof(perFrame), "%.0f", static_cast<double>(row.instructions) / n);
        }
        // Under valgrind the clock says nothing about the module: no times.
        char nsCall[32] = "-", usFrame[32] = "-";
        if (!UnderValgrind()) {
            std::snprintf(nsCall, sizeof(nsCall), "%.1f", ns / calls);
            std::snprintf(usFrame, sizeof(usFrame), "%.2f", ns / n / 1000.0);
        }
        Report("frame: %-28s %12.1f %10s %10s %12s %12s\n", AccountName(row.account).c_str(), calls / n, nsCall,
               usFrame, perCall, perFrame);
    }
    if (HeapCounting())
        Report("frame: module heap allocations: %.2f per frame (%" PRIu64 " in %ld frames)\n",
                    static_cast<double>(allocations) / n, allocations, frames);
    else
        Report("frame: module heap allocations: not counted in this build\n");
    return moved ? 0 : 1;
}

}  // namespace bench
