// sorrel_bench: what the module costs the engine.
//
//   sorrel_bench move  [--count COMMANDS]
//   sorrel_bench frame [--clients N] [--warmup FRAMES] [--count FRAMES]
//   sorrel_bench level [--count ENTITIES]
//   sorrel_bench long  [--clients N] [--count FRAMES] [--every FRAMES]
//   ... [--callgrind-out FILE]   when run under callgrind with
//                                --callgrind-out-file=FILE --collect-atstart=no
//
// Each prints its figures as "bench: text" lines and exits 1 when the
// course it runs went wrong (nothing moved, entities missing ...).
// scripts/bench runs all four, natively and under callgrind.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benches.h"
#include "callgrind_report.h"
#include "probe.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: sorrel_bench move|frame|level|long [--count N] [--warmup N] [--every N] [--clients N]\n"
                 "                    [--callgrind-out FILE]\n");
}

// The whole text must be one decimal number within low and high: "12x" stops at the x and fails,
// and empty text fails too. A value too big for long comes back from strtol clamped to the largest
// long, which the limits used here still refuse. On failure out keeps its old value.
bool ReadNumber(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

namespace bench {

namespace {
// Null until standard output has been set aside; Report then falls back to stdout.
std::FILE* g_figures = nullptr;
}  // namespace

// Moves the real standard output to a private stream and points descriptor 1 at /dev/null, so that
// text printed there by the host or the module cannot mix with the figures. The flush comes first,
// or text still buffered would end up in /dev/null. If a step fails, standard output stays as it
// was.
void KeepStandardOutputForFigures() {
    std::fflush(stdout);
    const int kept = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (kept < 0 || null < 0) return;
    g_figures = fdopen(kept, "w");
    if (!g_figures) return;
    dup2(null, STDOUT_FILENO);
    close(null);
}

void Report(const char* format, ...) {
    std::FILE* out = g_figures ? g_figures : stdout;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

// Turns one account of a callgrind dump into a figure per unit: 5,000,000 instructions over 10,000
// commands print as 500.0. Outside valgrind, or with no dump file named, it prints nothing and
// returns true; false means only that the dump could not be read. An account absent from the dump
// counts as 0.
bool ReportInstructions(const Options& options, const char* name, int account, long units, const char* unit,
                        int dump, const char* what) {
    if (!UnderValgrind() || options.callgrindOut.empty()) return true;
    callgrind::Profile profile;
    std::string error;
    if (!callgrind::Read(callgrind::Dump(options.callgrindOut, dump), profile, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return false;
    }
    const auto figures = callgrind::ModuleInstructions(profile, kModuleFile);
    const auto it = figures.find(account);
    const unsigned long long instructions = it != figures.end() ? it->second.instructions : 0;
    Report("%s: %.1f instructions per %s (%s; %llu in all)\n", name,
           units > 0 ? static_cast<double>(instructions) / static_cast<double>(units) : 0.0, unit, what,
           instructions);
    return true;
}

}  // namespace bench

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    const std::string which = argv[1];
    bench::Options options;
    // Options come in pairs, so a name without a value after it ends in the usage text and exit
    // code 2.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        long number = 0;
        bool ok = true;
        if (arg == "--callgrind-out") {
            options.callgrindOut = value;
        } else if (arg == "--count") {
            ok = ReadNumber(value, 1, 100000000L, options.count);
        } else if (arg == "--warmup") {
            ok = ReadNumber(value, 0, 100000000L, options.warmup);
        } else if (arg == "--every") {
            ok = ReadNumber(value, 1, 100000000L, options.every);
        } else if (arg == "--clients") {
            ok = ReadNumber(value, 1, 32, number);
            // On a bad number this stores 0, but the check below leaves before the options are
            // used.
            options.clients = static_cast<int>(number);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "sorrel_bench: bad option %s %s\n", arg.c_str(), value);
            Usage();
            return 2;
        }
    }
    // Must precede the benches, since they load the module and it may print.
    bench::KeepStandardOutputForFigures();
    if (which == "move") return bench::RunMoveBench(options);
    if (which == "frame") return bench::RunFrameBench(options);
    if (which == "level") return bench::RunLevelBench(options);
    if (which == "long") return bench::RunLongBench(options);
    Usage();
    return 2;
}
