// Heap allocations made on the module's side, counted by replacing the C
// allocation functions of the process (the module's own operator new ends
// in them too). A sanitizer build keeps its own allocator: nothing is
// counted there (kCounting is false).
#pragma once

#include <cstdint>

namespace bench::heap {

extern const bool kCounting;
// Allocations on the module's side outside every measured window.
extern std::uint64_t outsideWindows;
// Called for every allocation (probe.cpp decides whose it is).
void OnModuleSideAllocation();

}  // namespace bench::heap
