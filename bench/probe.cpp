/*
 * Splits the cost of a run between the module and its host by putting wrappers on the function
 * pointers through which they call each other. A wrapped entry point pushes the module's side on a
 * stack and a wrapped engine call or callback pushes the host's; each change of side passes
 * through Turn, which charges the module's time to the outermost open entry point and switches
 * callgrind's collection. Calls, crossings and allocations go to that same account, but only
 * between BeginWindow and EndWindow. Wrappers must be installed before the calls they should see.
 * All state is file-wide and unlocked, so it suits calls from one thread.
 */
#include "probe.h"

#include <unistd.h>
#include <x86intrin.h>

#include <array>
#include <cstdarg>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SORREL_BENCH_CALLGRIND 1
#else
#define SORREL_BENCH_CALLGRIND 0
#endif

#include "heap_count.h"

namespace bench {

namespace {

// Indexed by slot, the member's position in entry_table_s counted in pointers. The order has to
// follow the table, since Wrap takes its slots from member offsets while EntrySlot takes them from
// this list.
constexpr const char* kEntryNames[ENTRY_TABLE_SLOTS] = {
    "GameDLLInit", "DispatchSpawn", "DispatchThink", "DispatchUse", "DispatchTouch", "DispatchBlocked",
    "DispatchKeyValue", "DispatchSave", "DispatchRestore", "DispatchObjectCollsionBox", "SaveWriteFields",
    "SaveReadFields", "SaveGlobalState", "RestoreGlobalState", "ResetGlobalState", "ClientConnect",
    "ClientDisconnect", "ClientKill", "ClientPutInServer", "ClientCommand", "ClientUserInfoChanged",
    "ServerActivate", "ServerDeactivate", "PlayerPreThink", "PlayerPostThink", "StartFrame", "ParmsNewLevel",
    "ParmsChangeLevel", "GetGameDescription", "PlayerCustomization", "SpectatorConnect", "SpectatorDisconnect",
    "SpectatorThink", "Sys_Error", "PM_Move", "PM_Init", "PM_FindTextureType", "SetupVisibility",
    "UpdateClientData", "AddToFullPack", "CreateBaseline", "RegisterEncoders", "GetWeaponData", "CmdStart",
    "CmdEnd", "ConnectionlessPacket", "GetHullBounds", "CreateInstancedBaselines", "InconsistentFile",
    "AllowLagCompensation",
};

// The side stack: the host at the bottom; each wrapper pushes its side.
constexpr int kMaxDepth = 256;
// Only the first g_depth entries mean anything; deeper scopes are counted in g_depth but not
// stored.
std::array<Side, kMaxDepth> g_sides{};
int g_depth = 0;       // entries above the bottom
int g_moduleDepth = 0; // module scopes open
int g_account = -1;    // the outermost open entry point
bool g_measuring = false;
// Mirrors callgrind's own switch, which can only be toggled. The two agree only if callgrind
// starts with collection off.
bool g_collecting = false;
bool g_collectAll = false;  // the window collects the host's side too
std::uint64_t g_lastTick = 0;
std::array<Account, kAccountCount> g_accounts{};
// Host calls made by the module, by account and by kind; nested entry points have a kind of their
// own.
std::array<std::array<std::uint64_t, kKindCount>, kAccountCount> g_crossings{};
int g_kind = 0;  // the kind of the crossing being pushed
std::chrono::steady_clock::time_point g_windowStart;
std::uint64_t g_windowStartTick = 0;
double g_nsPerTick = 0.0;
double g_windowSeconds = 0.0;
// Names longer than 47 characters are cut to fit.
std::array<char[48], kEncoderAccounts> g_encoderNames{};

#define SORREL_BENCH_INLINE [[gnu::always_inline]] inline

// Scopes past the stack's depth keep the side of the deepest one recorded.
SORREL_BENCH_INLINE Side Current() {
    // Depth 0 is the host; at depth 300 the answer is the side stored at index 255.
    const int top = g_depth < kMaxDepth ? g_depth : kMaxDepth;
    return top > 0 ? g_sides[static_cast<std::size_t>(top - 1)] : Side::Host;
}

bool ValgrindPresent() {
#if SORREL_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Asked once at start-up, so that the wrappers test a plain bool.
const bool g_underValgrind = ValgrindPresent();

// Collects instructions exactly while a window runs on the module's side.
SORREL_BENCH_INLINE void SetCollecting(bool on) {
    // When everything is collected, the side no longer matters: collection follows the window, and
    // changes of side leave it alone.
    if (g_collectAll) on = g_measuring;
    // The request below flips the state, so asking for the state already in force would turn it
    // the wrong way.
    if (on == g_collecting) return;
    g_collecting = on;
#if SORREL_BENCH_CALLGRIND
    if (g_underValgrind) CALLGRIND_TOGGLE_COLLECT;
#endif
}

// The side changes from `from` to `to`: the time since the last change
// goes to the open entry point when it was the module's. Collection stops first thing on the way out of the module and starts last
// thing on the way in, so that as little of the probe as possible is counted.
SORREL_BENCH_INLINE void Turn(Side from, Side to) {
    if (from == to || !g_measuring) return;
    if (from == Side::Module) SetCollecting(false);
    const std::uint64_t now = __rdtsc();
    // Only stretches on the module's side are charged. Entering at tick 1000, calling the host at
    // 1400, returning at 1900 and leaving at 2000 gives 400 + 100 = 500.
    if (g_account >= 0) {
        Account& account = g_accounts[static_cast<std::size_t>(g_account)];
        if (from == Side::Module) account.ticks += now - g_lastTick;
    }
    // Moved on at both kinds of turn, which is how the host's time drops out.
    g_lastTick = now;
    if (to == Side::Module) SetCollecting(true);
}

SORREL_BENCH_INLINE void Push(Side side) {
    const Side from = Current();
    // Checked before the new side is stored. Host work started from the host's side is no crossing
    // and is not counted.
    if (side == Side::Host && from == Side::Module && g_measuring && g_account >= 0)
        ++g_crossings[static_cast<std::size_t>(g_account)][static_cast<std::size_t>(g_kind)];
    // Past the limit only the depth grows, so that pushes and pops still pair up.
    if (g_depth < kMaxDepth) g_sides[static_cast<std::size_t>(g_depth)] = side;
    ++g_depth;
    Turn(from, side);
}

SORREL_BENCH_INLINE void Pop() {
    // The old side must be read before the depth drops, or Turn would see no change.
    const Side from = Current();
    if (g_depth > 0) --g_depth;
    Turn(from, Current());
}

// Allocations on the host's side are ignored. Those on the module's side go to the open account
// during a window, and otherwise to heap::outsideWindows, also when no entry point is open.
void CountAllocation() {
    if (Current() != Side::Module || g_account < 0) {
        if (Current() == Side::Module) ++heap::outsideWindows;
        return;
    }
    if (g_measuring)
        ++g_accounts[static_cast<std::size_t>(g_account)].allocations;
    else
        ++heap::outsideWindows;
}

// One call of an entry point (the account) on the module's side.
struct ModuleScope {
    // Only the outermost scope picks the account, so an entry point reached from inside another
    // one adds its time and allocations to the outer one. The account is set before Push, because
    // Turn reads it.
    SORREL_BENCH_INLINE explicit ModuleScope(int account) {
        if (g_moduleDepth++ == 0) {
            g_account = account;
            if (g_measuring) ++g_accounts[static_cast<std::size_t>(account)].calls;
        }
        Push(Side::Module);
    }
    SORREL_BENCH_INLINE ~ModuleScope() {
        // Pop comes before the account is cleared, so that the last stretch of module time is
        // still charged to it.
        Pop();
        if (--g_moduleDepth == 0) g_account = -1;
    }
    // A copied scope would pop the stack twice.
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;
};

// One engine call the module makes, on the host's side.
struct HostScope {
    SORREL_BENCH_INLINE explicit HostScope(int kind) {
        // Set first, since Push files the crossing under this kind.
        g_kind = kind;
        Push(Side::Host);
    }
    SORREL_BENCH_INLINE ~HostScope() { Pop(); }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

SORREL_BENCH_INLINE void CountNested() {
    if (g_measuring && g_account >= 0) ++g_crossings[static_cast<std::size_t>(g_account)][kNestedKind];
}

// --- entry-point wrappers -------------------------------------------------

template <int Slot, typename Fn>
struct EntryHook;

// Call is the outermost entry (its callgrind call arcs are the account's
// instructions); Nested runs inside another entry point's call.
template <int Slot, typename Result, typename... Args>
struct EntryHook<Slot, Result (*)(Args...)> {
    // Plain function pointers carry no data, so each slot has its own instantiation with its own
    // place for the module's function.
    static inline Result (*real)(Args...) = nullptr;

    [[gnu::noinline]] static Result Nested(Args... args) {
        CountNested();
        ModuleScope scope(Slot);
        return real(args...);
    }
    [[gnu::noinline]] static Result Call(Args... args) {
        // An open module scope means the engine was called by the module and has called back into
        // it. The call then counts as a crossing of the outer account and not as a call of this
        // one.
        if (g_moduleDepth > 0) return Nested(args...);
        ModuleScope scope(Slot);
        return real(args...);
    }
};

template <typename Fn, Fn entry_table_s::*Member, int Slot>
void Wrap(entry_table_s& table) {
    // Missing entries stay null, so callers can still test whether the module has them.
    if (!(table.*Member)) return;
    using Hook = EntryHook<Slot, Fn>;
    // Wrapping twice would make real point at Call itself, which would then call itself without
    // end.
    if (table.*Member == &Hook::Call) return;  // wrapped already
    Hook::real = table.*Member;
    table.*Member = &Hook::Call;
}

// --- delta encoders ---------------------------------------------------------

template <int N>
struct EncoderHook {
    // An encoder is called without anything that tells which one it is, so each gets its own
    // numbered wrapper, built ahead of time.
    static inline DeltaEncoderFn real = nullptr;

    [[gnu::noinline]] static void Nested(delta_s* d, const unsigned char* from, const unsigned char* to) {
        CountNested();
        ModuleScope scope(kFirstEncoderAccount + N);
        real(d, from, to);
    }
    [[gnu::noinline]] static void Call(delta_s* d, const unsigned char* from, const unsigned char* to) {
        if (g_moduleDepth > 0) return Nested(d, from, to);
        ModuleScope scope(kFirstEncoderAccount + N);
        real(d, from, to);
    }
};

// Entry N of the result is the wrapper that charges account kFirstEncoderAccount + N.
template <int... N>
constexpr std::array<DeltaEncoderFn, sizeof...(N)> EncoderCalls(std::integer_sequence<int, N...>) {
    return {&EncoderHook<N>::Call...};
}
// Addresses of the real pointers, so that an index known only at run time can reach a template's
// static member.
template <int... N>
std::array<DeltaEncoderFn*, sizeof...(N)> EncoderReals(std::integer_sequence<int, N...>) {
    return {&EncoderHook<N>::real...};
}

void (*g_realAddDeltaEncoder)(const char*, DeltaEncoderFn) = nullptr;
int g_encoderCount = 0;

// Stands in for the engine's registration function and hands it a wrapper in place of the module's
// encoder.
void AddDeltaEncoder(const char* name, DeltaEncoderFn encoder) {
    static const auto calls = EncoderCalls(std::make_integer_sequence<int, kEncoderAccounts>());
    static const auto reals = EncoderReals(std::make_integer_sequence<int, kEncoderAccounts>());
    // The kind is this function's position in enginefuncs_s, counted in pointers. The scope keeps
    // the registration's cost off the module.
    HostScope host(OperationKind(static_cast<int>(offsetof(enginefuncs_s, AddDeltaEncoder) / sizeof(void*))));
    // A null encoder, or one that comes after all wrappers are taken, goes to the engine as it is
    // and gets no account.
    if (!encoder || g_encoderCount >= kEncoderAccounts) {
        g_realAddDeltaEncoder(name, encoder);
        return;
    }
    // The same encoder registered again (a new level) keeps its wrapper.
    for (int i = 0; i < g_encoderCount; ++i) {
        if (*reals[static_cast<std::size_t>(i)] == encoder) {
            g_realAddDeltaEncoder(name, calls[static_cast<std::size_t>(i)]);
            return;
        }
    }
    // The wrapper learns its encoder before the engine receives it, so it is ready for a call at
    // any time.
    const int n = g_encoderCount++;
    *reals[static_cast<std::size_t>(n)] = encoder;
    std::snprintf(g_encoderNames[static_cast<std::size_t>(n)], sizeof(g_encoderNames[0]), "encoder %s",
                  name ? name : "?");
    g_realAddDeltaEncoder(name, calls[static_cast<std::size_t>(n)]);
}

// --- movement callbacks -------------------------------------------------------

template <typename Fn, Fn pmove_s::*Member>
struct CallbackHook;

// The member is part of the type, so two callbacks with the same signature still have separate
// real functions and kinds.
template <typename Result, typename... Args, Result (*pmove_s::*Member)(Args...)>
struct CallbackHook<Result (*)(Args...), Member> {
    static inline Result (*real)(Args...) = nullptr;
    static inline int kind = 0;
    static Result Call(Args... args) {
        HostScope host(kind);
        return real(args...);
    }
};

template <typename Fn, Fn pmove_s::*Member>
void WrapCallback(pmove_s& record) {
    using Hook = CallbackHook<Fn, Member>;
    if (!(record.*Member) || record.*Member == &Hook::Call) return;
    // Distance from the first callback, counted in pointers: test_player_position lies two places
    // on and gets index 2.
    const auto place = reinterpret_cast<const char*>(&(record.*Member)) -
                       reinterpret_cast<const char*>(&record.info_value_for_key);
    Hook::kind = CallbackKind(static_cast<int>(place / static_cast<std::ptrdiff_t>(sizeof(void*))));
    Hook::real = record.*Member;
    record.*Member = &Hook::Call;
}

// Follows the record's layout, as the indexes come from member offsets. run_functions is a number,
// not a callback, but takes up a place; without it the names from play_sound on would be off by
// one.
constexpr const char* kCallbackNames[PM_CALLBACK_SLOTS] = {
    "info_value_for_key", "particle", "test_player_position", "print_n", "debug_print", "print", "float_time",
    "stuck_touch", "point_contents", "true_point_contents", "hull_point_contents", "player_trace", "trace_line",
    "random_long", "random_float", "model_type", "model_bounds", "hull_for_bsp", "trace_model", "file_size",
    "load_file", "free_file", "read_line", "run_functions", "play_sound", "trace_texture", "playback_event",
};
// Positions in kCallbackNames. The printing callbacks take variable arguments, which CallbackHook
// cannot pass on, so their wrappers are written by hand and name their index here.
constexpr int kDebugPrintIndex = 4;
constexpr int kPrintIndex = 5;

// The three printing callbacks take a format: formatted here (on the host's
// side), handed on as text.
void (*g_realDebugPrint)(const char*, ...) = nullptr;
void (*g_realPrint)(const char*, ...) = nullptr;

// Text beyond 1023 characters is cut. The result goes on through "%s", so that percent signs in
// the finished text are not read as a format again.
void Forward(void (*real)(const char*, ...), int kind, const char* format, va_list args) {
    HostScope host(kind);
    char text[1024];
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    if (real) real("%s", text);
}

void DebugPrint(const char* format, ...) SORREL_PRINTF(1, 2);
void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Forward(g_realDebugPrint, CallbackKind(kDebugPrintIndex), format, args);
    va_end(args);
}

void Print(const char* format, ...) SORREL_PRINTF(1, 2);
void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Forward(g_realPrint, CallbackKind(kPrintIndex), format, args);
    va_end(args);
}

}  // namespace

namespace heap {
// Touches counters only and allocates nothing itself.
void OnModuleSideAllocation() { CountAllocation(); }
}  // namespace heap

// An encoder account that is not yet in use is called "encoder"; a number outside both ranges
// gives "?".
std::string AccountName(int account) {
    if (account >= 0 && account < ENTRY_TABLE_SLOTS) return kEntryNames[account];
    if (account >= kFirstEncoderAccount && account < kAccountCount) {
        const char* name = g_encoderNames[static_cast<std::size_t>(account - kFirstEncoderAccount)];
        return *name ? name : "encoder";
    }
    return "?";
}

// Returns -1 for an unknown name. AccountOf does not check its index, so names passed on to it
// must be in the list.
int EntrySlot(const std::string& name) {
    for (int i = 0; i < ENTRY_TABLE_SLOTS; ++i)
        if (name == kEntryNames[i]) return i;
    return -1;
}

// A HostScope spread over two calls: each entering call needs one leaving call, in nested order. A
// slot out of range is filed under operation 0.
void OnOperation(int slot, bool entering) {
    if (entering) {
        g_kind = OperationKind(slot >= 0 && slot < ENGINE_OPERATION_SLOTS ? slot : 0);
        Push(Side::Host);
    } else {
        Pop();
    }
}

std::uint64_t Crossings(int account, int kind) {
    if (account < 0 || account >= kAccountCount || kind < 0 || kind >= kKindCount) return 0;
    return g_crossings[static_cast<std::size_t>(account)][static_cast<std::size_t>(kind)];
}

// Gives the bare position; CallbackKind turns it into the kind that Crossings expects.
int CallbackIndex(const std::string& member) {
    for (int i = 0; i < PM_CALLBACK_SLOTS; ++i)
        if (member == kCallbackNames[i]) return i;
    return -1;
}

void BeginWindow(Collect collect) {
#if SORREL_BENCH_CALLGRIND
    // Run with --instr-atstart=no, the warm-up goes at valgrind's plain speed.
    if (g_underValgrind) CALLGRIND_START_INSTRUMENTATION;
#endif
    // The last window's figures are lost here, so they have to be read before the next window
    // opens.
    g_accounts = {};
    g_crossings = {};
    g_measuring = true;
    g_collectAll = collect == Collect::Everything;
    g_windowStart = std::chrono::steady_clock::now();
    g_windowStartTick = __rdtsc();
    g_lastTick = g_windowStartTick;
    // Comes after the two flags it depends on. Normally collection waits for the first turn to the
    // module, unless the window opens while the module is already running.
    SetCollecting(Current() == Side::Module);
}

void EndWindow() {
    // Both clocks are read before anything else, which keeps the closing work out of the window.
    const std::uint64_t endTick = __rdtsc();
    const auto end = std::chrono::steady_clock::now();
    // A window that ends inside the module has a stretch open that no turn has charged yet.
    if (Current() == Side::Module && g_account >= 0)
        g_accounts[static_cast<std::size_t>(g_account)].ticks += endTick - g_lastTick;
    // Cleared before the call below, because a window that collects everything takes its state
    // from this flag and would otherwise go on collecting.
    g_measuring = false;
    SetCollecting(false);
    g_windowSeconds = std::chrono::duration<double>(end - g_windowStart).count();
    const std::uint64_t ticks = endTick - g_windowStartTick;
    // The processor's ticks are scaled by the steady clock over the same window: 2 s and
    // 8,000,000,000 ticks make 0.25 ns per tick.
    g_nsPerTick = ticks > 0 ? g_windowSeconds * 1e9 / static_cast<double>(ticks) : 0.0;
}

const Account& AccountOf(int account) { return g_accounts[static_cast<std::size_t>(account)]; }
double NanosecondsPerTick() { return g_nsPerTick; }
double WindowSeconds() { return g_windowSeconds; }
bool UnderValgrind() { return g_underValgrind; }

// Takes the slot from the member's offset, which works because the table's members are all the
// size of a pointer.
#define SORREL_BENCH_WRAP(name)                                                                               \
    Wrap<decltype(entry_table_s::name), &entry_table_s::name,                                              \
         static_cast<int>(offsetof(entry_table_s, name) / sizeof(void*))>(table);

// Can be repeated on the same table, since entries already wrapped are passed over.
void WrapEntries(entry_table_s& table) {
    SORREL_BENCH_WRAP(GameDLLInit) SORREL_BENCH_WRAP(DispatchSpawn) SORREL_BENCH_WRAP(DispatchThink)
    SORREL_BENCH_WRAP(DispatchUse) SORREL_BENCH_WRAP(DispatchTouch) SORREL_BENCH_WRAP(DispatchBlocked)
    SORREL_BENCH_WRAP(DispatchKeyValue) SORREL_BENCH_WRAP(DispatchSave) SORREL_BENCH_WRAP(DispatchRestore)
    SORREL_BENCH_WRAP(DispatchObjectCollsionBox) SORREL_BENCH_WRAP(SaveWriteFields)
    SORREL_BENCH_WRAP(SaveReadFields) SORREL_BENCH_WRAP(SaveGlobalState) SORREL_BENCH_WRAP(RestoreGlobalState)
    SORREL_BENCH_WRAP(ResetGlobalState) SORREL_BENCH_WRAP(ClientConnect) SORREL_BENCH_WRAP(ClientDisconnect)
    SORREL_BENCH_WRAP(ClientKill) SORREL_BENCH_WRAP(ClientPutInServer) SORREL_BENCH_WRAP(ClientCommand)
    SORREL_BENCH_WRAP(ClientUserInfoChanged) SORREL_BENCH_WRAP(ServerActivate)
    SORREL_BENCH_WRAP(ServerDeactivate) SORREL_BENCH_WRAP(PlayerPreThink) SORREL_BENCH_WRAP(PlayerPostThink)
    SORREL_BENCH_WRAP(StartFrame) SORREL_BENCH_WRAP(ParmsNewLevel) SORREL_BENCH_WRAP(ParmsChangeLevel)
    SORREL_BENCH_WRAP(GetGameDescription) SORREL_BENCH_WRAP(PlayerCustomization)
    SORREL_BENCH_WRAP(SpectatorConnect) SORREL_BENCH_WRAP(SpectatorDisconnect)
    SORREL_BENCH_WRAP(SpectatorThink) SORREL_BENCH_WRAP(Sys_Error) SORREL_BENCH_WRAP(PM_Move)
    SORREL_BENCH_WRAP(PM_Init) SORREL_BENCH_WRAP(PM_FindTextureType) SORREL_BENCH_WRAP(SetupVisibility)
    SORREL_BENCH_WRAP(UpdateClientData) SORREL_BENCH_WRAP(AddToFullPack) SORREL_BENCH_WRAP(CreateBaseline)
    SORREL_BENCH_WRAP(RegisterEncoders) SORREL_BENCH_WRAP(GetWeaponData) SORREL_BENCH_WRAP(CmdStart)
    SORREL_BENCH_WRAP(CmdEnd) SORREL_BENCH_WRAP(ConnectionlessPacket) SORREL_BENCH_WRAP(GetHullBounds)
    SORREL_BENCH_WRAP(CreateInstancedBaselines) SORREL_BENCH_WRAP(InconsistentFile)
    SORREL_BENCH_WRAP(AllowLagCompensation)
}

#undef SORREL_BENCH_WRAP

// Catches only registrations made afterwards, so it belongs before the module registers its
// encoders.
void WrapEncoderRegistration(enginefuncs_s& table) {
    if (!table.AddDeltaEncoder || table.AddDeltaEncoder == &AddDeltaEncoder) return;
    g_realAddDeltaEncoder = table.AddDeltaEncoder;
    table.AddDeltaEncoder = &AddDeltaEncoder;
}

#define SORREL_BENCH_CALLBACK(name) WrapCallback<decltype(pmove_s::name), &pmove_s::name>(record);

// Works on one record, but the real functions are kept once per callback: wrapping a second record
// with other callbacks redirects the first one too. A record whose callbacks were set anew needs
// wrapping again.
void WrapMoveCallbacks(pmove_s& record) {
    SORREL_BENCH_CALLBACK(info_value_for_key) SORREL_BENCH_CALLBACK(particle)
    SORREL_BENCH_CALLBACK(test_player_position) SORREL_BENCH_CALLBACK(float_time)
    SORREL_BENCH_CALLBACK(stuck_touch) SORREL_BENCH_CALLBACK(point_contents)
    SORREL_BENCH_CALLBACK(true_point_contents) SORREL_BENCH_CALLBACK(hull_point_contents)
    SORREL_BENCH_CALLBACK(player_trace) SORREL_BENCH_CALLBACK(trace_line) SORREL_BENCH_CALLBACK(random_long)
    SORREL_BENCH_CALLBACK(random_float) SORREL_BENCH_CALLBACK(model_type) SORREL_BENCH_CALLBACK(model_bounds)
    SORREL_BENCH_CALLBACK(hull_for_bsp) SORREL_BENCH_CALLBACK(trace_model) SORREL_BENCH_CALLBACK(file_size)
    SORREL_BENCH_CALLBACK(load_file) SORREL_BENCH_CALLBACK(free_file) SORREL_BENCH_CALLBACK(read_line)
    SORREL_BENCH_CALLBACK(play_sound) SORREL_BENCH_CALLBACK(trace_texture)
    SORREL_BENCH_CALLBACK(playback_event)
    if (record.debug_print && record.debug_print != &DebugPrint) {
        g_realDebugPrint = record.debug_print;
        record.debug_print = &DebugPrint;
    }
    if (record.print && record.print != &Print) {
        g_realPrint = record.print;
        record.print = &Print;
    }
}

#undef SORREL_BENCH_CALLBACK

bool HeapCounting() { return heap::kCounting; }
std::uint64_t ModuleAllocationsOutsideWindows() { return heap::outsideWindows; }

long ResidentKilobytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (read != 2) return -1;
    // The second number in statm is the resident size in pages: 2,500 pages of 4,096 bytes are
    // 10,000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace bench
