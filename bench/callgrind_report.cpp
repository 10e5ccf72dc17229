/*
 * Turns a callgrind dump into instruction figures for the module. Read parses the text into a
 * Profile, with costs by function and one arc per distinct caller and callee; ByAccount and
 * ModuleShare sum those arcs, and ModuleInstructions combines the two, taking off an estimate of
 * the probe's own cost. That estimate also needs the probe's crossing counts, so it must be made
 * while they still describe the dumped window. Attribution rests on function names and object file
 * names as text: renaming a wrapper or moving it to another namespace changes the figures without
 * any error.
 */
#include "callgrind_report.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SORREL_BENCH_CALLGRIND 1
#else
// Without the valgrind header DumpNow compiles to nothing, so the program asks for no dumps.
#define SORREL_BENCH_CALLGRIND 0
#endif

#include "probe.h"

namespace bench::callgrind {

namespace {

// "(id) name" defines a compressed name, "(id)" uses it, a plain name is itself.
std::string Name(const std::string& text, std::map<std::string, std::string>& names) {
    if (text.empty() || text[0] != '(') return text;
    const std::size_t close = text.find(')');
    if (close == std::string::npos) return text;
    const std::string id = text.substr(0, close + 1);
    std::size_t start = close + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    // The id keeps its parentheses: "(12) foo" stores "foo" under "(12)", and a later "(12)"
    // yields "foo". An id not defined before comes back as it stands.
    if (start < text.size()) names[id] = text.substr(start);
    const auto it = names.find(id);
    return it != names.end() ? it->second : id;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compares only the end of the path, so the directory the module was loaded from does not matter.
bool IsModule(const std::string& object, const std::string& moduleName) { return EndsWith(object, moduleName); }

// The C library and the loader work for whoever calls them.
bool IsNeutral(const std::string& object) {
    const std::size_t slash = object.rfind('/');
    const std::string file = slash == std::string::npos ? object : object.substr(slash + 1);
    // Prefixes let versioned names match, such as "libc-2.31.so". An object without a name, or one
    // starting with '?', counts as neutral because its side is unknown.
    return file.rfind("libc.so", 0) == 0 || file.rfind("libc-", 0) == 0 || file.rfind("ld-linux", 0) == 0 ||
           file.rfind("libm.so", 0) == 0 || file.empty() || file[0] == '?' || file.rfind("vgpreload", 0) == 0;
}

// The account of a wrapper's name: "...EntryHook<N, ...>::Call(" is entry slot
// N, "...EncoderHook<N>::Call(" encoder N; -1 for anything else.
int AccountOfWrapper(const std::string& name) {
    struct Kind {
        const char* marker;
        int base;
    };
    static const Kind kKinds[] = {{"bench::(anonymous namespace)::EntryHook<", 0},
                                  {"bench::(anonymous namespace)::EncoderHook<", kFirstEncoderAccount}};
    for (const Kind& kind : kKinds) {
        const std::string marker = kind.marker;
        if (name.rfind(marker, 0) != 0) continue;
        // A wrapper's other functions, Nested among them, give -1, so only outermost calls reach
        // an account. For "EntryHook<7, ...>::Call(" atoi stops at the comma and the account is 0
        // + 7.
        if (name.find(">::Call(") == std::string::npos) return -1;
        const int n = std::atoi(name.c_str() + marker.size());
        return kind.base + n;
    }
    return -1;
}

}  // namespace

bool Read(const std::string& path, Profile& profile, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    // A file that cannot be opened leaves the caller's profile as it was; from here on its old
    // content is gone, even if Read fails later.
    profile = Profile{};
    // Objects and functions are numbered separately in a dump, so "(1)" may stand for one of each.
    // Caller and callee lines share a table, since either may hold the definition.
    std::map<std::string, std::string> objects, functions;
    std::string object, function, calleeObject, callee;
    bool calleeObjectGiven = false;
    bool callPending = false;
    std::uint64_t callCount = 0;
    int positions = 1;
    // The same call can appear at several source lines or in several blocks; this key merges those
    // into one arc.
    std::map<std::tuple<std::string, std::string, std::string, std::string>, Arc> arcs;
    bool sawEvents = false;
    std::uint64_t exclusive = 0;
    std::uint64_t totals = 0;
    bool sawTotals = false;

    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const char c = line[0];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '*') {
            std::istringstream fields(line);
            std::string token;
            // Skips the position columns: with one position, "16 400" has cost 400. Only the first
            // event after them is read, so instructions must be the first event collected.
            for (int i = 0; i < positions && fields >> token; ++i) {
            }
            std::uint64_t cost = 0;
            if (fields >> token) cost = std::strtoull(token.c_str(), nullptr, 10);
            if (callPending) {
                // The cost line after "calls=" holds the call's inclusive cost and belongs to the
                // arc; adding it to the exclusive cost would count the callee twice. Without a
                // "cob=" line the callee is in the caller's object, and a "cob=" holds for one
                // call only.
                Arc& arc = arcs[{object, function, calleeObjectGiven ? calleeObject : object, callee}];
                arc.calls += callCount;
                arc.cost += cost;
                callPending = false;
                calleeObjectGiven = false;
            } else {
                exclusive += cost;
                profile.exclusive[function] += cost;
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::size_t colon = line.find(':');
        // Whichever sign comes first decides: "fn=(3) a::b" is a name line despite its colons, and
        // "cmd: prog --x=1" is a header despite its equals sign.
        if (eq != std::string::npos && (colon == std::string::npos || eq < colon)) {
            const std::string key = line.substr(0, eq);
            const std::string value = line.substr(eq + 1);
            if (key == "ob") {
                object = Name(value, objects);
            } else if (key == "fn") {
                function = Name(value, functions);
                calleeObjectGiven = false;
            } else if (key == "cob") {
                calleeObject = Name(value, objects);
                calleeObjectGiven = true;
            } else if (key == "cfn") {
                callee = Name(value, functions);
            } else if (key == "calls") {
                callCount = std::strtoull(value.c_str(), nullptr, 10);
                callPending = true;
            }
            continue;
        }
        if (colon != std::string::npos) {
            const std::string key = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            if (key == "positions") {
                std::istringstream words(value);
                std::string word;
                positions = 0;
                while (words >> word) ++positions;
                if (positions < 1) positions = 1;
            } else if (key == "events") {
                sawEvents = true;
            } else if (key == "totals" || key == "summary") {
                totals = std::strtoull(value.c_str(), nullptr, 10);
                sawTotals = true;
            }
        }
    }
    if (!sawEvents) {
        if (error) *error = path + " is not a callgrind dump";
        return false;
    }
    // A dump without a totals or summary line falls back on the sum of the exclusive costs, which
    // leaves out the arcs.
    profile.total = sawTotals ? totals : exclusive;
    for (auto& entry : arcs) {
        Arc& arc = entry.second;
        // The order must match the key built while parsing: caller's object, caller, callee's
        // object, callee.
        std::tie(arc.callerObject, arc.caller, arc.calleeObject, arc.callee) = entry.first;
        profile.arcs.push_back(arc);
    }
    return true;
}

std::map<int, Figure> ByAccount(const Profile& profile, const std::string& moduleName) {
    std::map<int, Figure> figures;
    for (const Arc& arc : profile.arcs) {
        if (!IsModule(arc.calleeObject, moduleName)) continue;
        const int account = AccountOfWrapper(arc.caller);
        if (account < 0) continue;
        Figure& figure = figures[account];
        figure.calls += arc.calls;
        figure.instructions += arc.cost;
    }
    return figures;
}

std::uint64_t ModuleShare(const Profile& profile, const std::string& moduleName) {
    // Signed, because arcs come in name order and a subtraction may precede the additions. A host
    // call of 1000 into the module, with 300 below a call back out and 50 of those in a nested
    // module call, gives 1000 - 300 + 50 = 750.
    std::int64_t share = 0;
    for (const Arc& arc : profile.arcs) {
        const bool fromModule = IsModule(arc.callerObject, moduleName);
        const bool toModule = IsModule(arc.calleeObject, moduleName);
        if (fromModule == toModule) continue;
        // Neutral objects are skipped both ways. When the module calls qsort, that cost stays with
        // the module, and the comparator qsort calls back is already inside it; adding it would
        // count it twice.
        if (toModule && !IsNeutral(arc.callerObject)) share += static_cast<std::int64_t>(arc.cost);
        if (fromModule && !IsNeutral(arc.calleeObject)) share -= static_cast<std::int64_t>(arc.cost);
    }
    return share > 0 ? static_cast<std::uint64_t>(share) : 0;
}

namespace {

// The crossing kind (probe.h) of a function the module calls on the host's
// side, by its name; -1 for any other function.
int KindOfCrossing(const std::string& name) {
    static const std::string kCounted = "host::(anonymous namespace)::Counted<";
    static const std::string kConsole = "host::(anonymous namespace)::CountedConsoleMessage(";
    static const std::string kCallback = "bench::(anonymous namespace)::CallbackHook<";
    static const std::string kPrints[] = {"bench::(anonymous namespace)::DebugPrint(",
                                          "bench::(anonymous namespace)::Print("};
    static const int kPrintIndices[] = {CallbackIndex("debug_print"), CallbackIndex("print")};
    if (name.rfind(kCounted, 0) == 0) {
        const std::size_t end = name.find(">::Call(");
        if (end == std::string::npos) return -1;
        // The operation's number is the last template argument, so the search runs back from the
        // end: "Counted<..., 12>::Call(" gives 12, as atoi skips the space.
        const std::size_t comma = name.rfind(',', end);
        if (comma == std::string::npos) return -1;
        return OperationKind(std::atoi(name.c_str() + comma + 1));
    }
    // This function carries no number in its name, so its index comes from its place in the table:
    // offset 40 with 4-byte pointers is slot 10.
    if (name.rfind(kConsole, 0) == 0)
        return OperationKind(static_cast<int>(offsetof(enginefuncs_s, ConsoleMessage) / sizeof(void*)));
    if (name.rfind(kCallback, 0) == 0) {
        const std::size_t member = name.find("&pmove_s::");
        if (member == std::string::npos) return -1;
        const std::size_t start = member + std::strlen("&pmove_s::");
        const std::size_t end = name.find('>', start);
        const int index = CallbackIndex(name.substr(start, end - start));
        return index < 0 ? -1 : CallbackKind(index);
    }
    for (int i = 0; i < 2; ++i)
        if (name.rfind(kPrints[i], 0) == 0 && kPrintIndices[i] >= 0) return CallbackKind(kPrintIndices[i]);
    if (name.rfind("bench::(anonymous namespace)::EntryHook<", 0) == 0 ||
        name.rfind("bench::(anonymous namespace)::EncoderHook<", 0) == 0)
        return name.find(">::Nested(") != std::string::npos ? kNestedKind : -1;
    return -1;
}

// The probe's helpers a crossing function calls (and the unnamed stubs
// between them); what a crossing calls besides is the host's own work.
bool IsProbeHelper(const std::string& name) {
    return name.rfind("bench::", 0) == 0 || name.rfind("host::Runtime::Instance(", 0) == 0 || name.rfind("0x", 0) == 0;
}

}  // namespace

std::map<int, Figure> ModuleInstructions(const Profile& profile, const std::string& moduleName) {
    // The probe's own instructions per crossing of each kind: the crossing
    // function's own, and its calls into the probe (not those into the host,
    // where nothing is collected but nested module work, which stays).
    std::vector<double> probe(kKindCount, 0.0), calls(kKindCount, 0.0);
    for (const auto& entry : profile.exclusive) {
        const int kind = KindOfCrossing(entry.first);
        if (kind >= 0) probe[static_cast<std::size_t>(kind)] += static_cast<double>(entry.second);
    }
    for (const Arc& arc : profile.arcs) {
        const int calleeKind = KindOfCrossing(arc.callee);
        if (calleeKind >= 0) calls[static_cast<std::size_t>(calleeKind)] += static_cast<double>(arc.calls);
        const int callerKind = KindOfCrossing(arc.caller);
        // Nested wrappers add only their exclusive cost; for the other kinds the inclusive cost of
        // the probe helpers they call is added too.
        if (callerKind >= 0 && callerKind != kNestedKind && IsProbeHelper(arc.callee))
            probe[static_cast<std::size_t>(callerKind)] += static_cast<double>(arc.cost);
    }
    std::map<int, Figure> figures = ByAccount(profile, moduleName);
    std::map<int, double> parts;
    double wrapped = 0.0, probed = 0.0;
    for (auto& entry : figures) {
        double part = 0.0;
        for (int kind = 0; kind < kKindCount; ++kind) {
            // Charges the account the average probe cost of a crossing: if 1,500 calls of a kind
            // cost the probe 6,000 instructions, that is 4 each, and 200 crossings add 800. Kinds
            // without calls in the dump are skipped, which also avoids dividing by zero.
            const double n = static_cast<double>(Crossings(entry.first, kind));
            if (n > 0.0 && calls[static_cast<std::size_t>(kind)] > 0.0)
                part += n * probe[static_cast<std::size_t>(kind)] / calls[static_cast<std::size_t>(kind)];
        }
        parts[entry.first] = part;
        wrapped += static_cast<double>(entry.second.instructions);
        probed += part;
    }
    // What the estimate misses of the probe (a few instructions per crossing
    // the functions above do not show) is spread in the same proportions, so
    // that the accounts add up to the module's exact share.
    const double share = static_cast<double>(ModuleShare(profile, moduleName));
    // With 10,000 wrapped, a share of 9,000 and 800 estimated, the scale is 1,000 / 800 = 1.25, so
    // an account with a part of 400 loses 500. If nothing was estimated or the share is not below
    // the wrapped sum, the estimate stays unscaled.
    const double scale = probed > 0.0 && wrapped > share ? (wrapped - share) / probed : 1.0;
    for (auto& entry : figures) {
        const double part = parts[entry.first] * scale;
        const double own = static_cast<double>(entry.second.instructions) - part;
        // Rounds to the nearest whole number. An estimate above the account's cost gives 0, as a
        // negative double must not be converted to an unsigned type.
        entry.second.instructions = own > 0.0 ? static_cast<std::uint64_t>(own + 0.5) : 0;
    }
    return figures;
}

std::string Dump(const std::string& base, int n) { return base + "." + std::to_string(n); }

void DumpNow(const char* reason) {
#if SORREL_BENCH_CALLGRIND
    // Callgrind resets its counters after writing a dump, so successive dumps each hold only what
    // was collected since the one before.
    if (UnderValgrind()) CALLGRIND_DUMP_STATS_AT(reason);
#else
    (void)reason;
#endif
}

}  // namespace bench::callgrind
