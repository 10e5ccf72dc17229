// Reads back what callgrind collected in a measured window: the total, the
// instructions of each wrapped entry point (from the calls its wrapper made
// into the module) and the module's share of a whole run (calls from the
// host's side into the module, less the calls the module made back out).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench::callgrind {

struct Arc {
    std::string callerObject, caller, calleeObject, callee;
    std::uint64_t calls = 0;
    std::uint64_t cost = 0;  // instructions, inclusive
};

struct Profile {
    std::uint64_t total = 0;  // every instruction collected
    std::vector<Arc> arcs;
    std::map<std::string, std::uint64_t> exclusive;  // by function name
};

// False (with the reason) when the file cannot be read as a callgrind dump.
bool Read(const std::string& path, Profile& profile, std::string* error);

struct Figure {
    std::uint64_t calls = 0;
    std::uint64_t instructions = 0;
};

// Per account (probe.h numbering): the outermost calls of the wrappers into
// the module object (whose path ends in moduleName).
std::map<int, Figure> ByAccount(const Profile& profile, const std::string& moduleName);

// The module's share of everything collected: instructions run below calls
// from the host's side into the module, less those below the module's calls
// back to the host's side. The C library and the dynamic loader side with
// whoever called them.
std::uint64_t ModuleShare(const Profile& profile, const std::string& moduleName);

// Per account, the module's own instructions in the window: the wrappers'
// calls into the module, less the probe's own instructions inside them,
// from the crossings of each kind the account made (probe.h counts them) and
// what one crossing of the kind costs the probe.
std::map<int, Figure> ModuleInstructions(const Profile& profile, const std::string& moduleName);

// The dump written by the n-th client-request dump of a run given
// --callgrind-out-file=base (counting from 1).
std::string Dump(const std::string& base, int n);
inline std::string FirstDump(const std::string& base) { return Dump(base, 1); }
// Asks callgrind to write out what it collected so far.
void DumpNow(const char* reason);

}  // namespace bench::callgrind
