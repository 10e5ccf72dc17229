// The four benchmarks of sorrel_bench and what they share.
#pragma once

#include <string>

namespace bench {

struct Options {
    long count = 0;          // commands, frames or entities (0: the benchmark's own)
    long warmup = -1;        // frames before the window (-1: the benchmark's own)
    long every = 0;          // long run: frames between two resident sizes
    int clients = 32;
    std::string callgrindOut;  // the --callgrind-out-file given to valgrind, if any
};

int RunMoveBench(const Options& options);
int RunFrameBench(const Options& options);
int RunLevelBench(const Options& options);
int RunLongBench(const Options& options);

// Under callgrind: reads back the window's dump and prints the account's
// instructions per unit ("command", "call"); true when there was nothing to
// read (not under valgrind) or it was read.
// dump: which of the run's dumps (from 1); what: what the figure counts.
bool ReportInstructions(const Options& options, const char* bench, int account, long units, const char* unit,
                        int dump, const char* what);

// Prints one line of figures. The host prints its log lines on standard
// output; the figures go to what standard output was when the program
// started, and everything else the program prints there is dropped.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KeepStandardOutputForFigures();

// The module's file name, as callgrind names its object.
constexpr const char* kModuleFile = "sorrel_linux.so";

}  // namespace bench
