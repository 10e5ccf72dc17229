// The runtime's own state: construction, the message receivers and the
// entity creation of a level.
#include "runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "common/const.h"

namespace host {

namespace {

Runtime* g_instance = nullptr;
// Held at file scope so that pointers given to the module stay valid after a Runtime is destroyed.
globalvars_t g_globals;
enginefuncs_s g_engine;
constexpr int kMaxClientSlots = StringArena::kClientSlots;

// Clamps the player option to 1..kMaxClientSlots, so 0 or a negative value still gives one slot.
int ClientSlots(const Options& opts) {
    return opts.maxPlayers < 1 ? 1 : (opts.maxPlayers > kMaxClientSlots ? kMaxClientSlots : opts.maxPlayers);
}

// Raises a small entity limit to two more than the client slots: with 4 clients, a limit of 3
// becomes 6, while 900 stays 900.
int EntitySlots(const Options& opts) {
    const int clients = ClientSlots(opts);
    return opts.maxEntities < clients + 2 ? clients + 2 : opts.maxEntities;
}

}  // namespace

Runtime* Runtime::Instance() { return g_instance; }

Runtime::Runtime(const Options& opts)
    : options(opts),
      files(opts.gameDir.empty() ? DefaultGameDir() : opts.gameDir),
      edicts(log, levelTime_, EntitySlots(opts), ClientSlots(opts)),
      console(files, log),
      messages(log),
      random(opts.seed),
      globals(g_globals),
      engine(g_engine) {
    g_instance = this;
    // The globals outlive each Runtime, so values left by an earlier one are wiped before the
    // fields below are filled.
    globals = globalvars_t{};
    log.SetQuiet(opts.quiet);
    if (opts.wallClock > 0) {
        // Universal time together with the fixed log time keeps logged times independent of the
        // machine's time zone.
        clock::UseUniversalTime();
        log.SetFixedTime(static_cast<std::time_t>(opts.wallClock));
    }

    // A rate of zero or less falls back to 100, which also avoids dividing by zero; 50 gives
    // frames of 0.02 seconds.
    const int fps = opts.fps > 0 ? opts.fps : 100;
    frameSeconds_ = 1.0 / static_cast<double>(fps);
    frameTime_ = static_cast<float>(frameSeconds_);

    globals.time = 1.0f;
    globals.frame_time = frameTime_;
    // Read back from edicts rather than opts, because the raw options may lie outside the clamped
    // ranges.
    globals.max_clients = edicts.MaxClients();
    globals.max_entities = edicts.Max();
    globals.string_base = strings.Base();

    // One bit per entity, rounded up to whole bytes, plus four spare bytes: 900 entities take 113
    // + 4 = 117. With all bits set, everyone is visible until a test clears a bit.
    allVisible.assign(static_cast<std::size_t>(edicts.Max() + 7) / 8 + 4, 0xFF);
    forcedHitGroups.assign(static_cast<std::size_t>(edicts.Max()), 0);
    // Edict numbers are reused, so test overrides are dropped on free; otherwise the next entity
    // with that number would inherit them.
    edicts.onFree = [this](int number) { ForgetOverrides(number); };

    // These callbacks capture nothing and reach the runtime through the user pointer, which is
    // receiversUser, set below.
    messages.receiversFor = [](int dest, int target, void* user) {
        return static_cast<const Runtime*>(user)->MessageReceivers(dest, target);
    };
    messages.slotInUse = [](int target, void* user) {
        return static_cast<const Runtime*>(user)->clients.EngineConnected(target);
    };
    messages.receiversUser = this;
    // Evaluated at each call, so the precache table sees the current frame state and play depth,
    // not those at construction.
    precache.inPlay = [this] { return inFrame_ || playDepth > 0; };

    RegisterEngineCvars(console, edicts.MaxClients());
    RegisterServiceCommands(console, log, messages, random);
    RegisterCommands();
    FillEngineTable(engine);
    clients.Init();
}

Runtime::~Runtime() {
    // The module stays loaded: its statics may still point at our records.
    if (g_instance == this) g_instance = nullptr;
    // The edicts, the arena and the globals are left to the process: the
    // module was handed pointers to them and may use them until it exits.
    if (module_) {
        edicts.KeepBlock();
        strings.KeepBlock();
    }
}

void Runtime::Fatal(const std::string& reason) { FatalEngineError(log, reason); }

// Lists the client numbers a message reaches, in ascending order. The target matters only for the
// two single-client destinations, and an empty list means nobody receives it.
std::vector<int> Runtime::MessageReceivers(int dest, int target) const {
    std::vector<int> receivers;
    switch (dest) {
        case MSG_ONE:
        case MSG_ONE_UNRELIABLE:
            if (clients.Receives(target)) receivers.push_back(target);
            break;
        case MSG_BROADCAST:
        case MSG_ALL:
            for (int i = 1; i <= edicts.MaxClients(); ++i)
                if (clients.Receives(i)) receivers.push_back(i);
            break;
        case MSG_PVS:
        case MSG_PAS:
        case MSG_PVS_R:
        case MSG_PAS_R:
            // The one visible set: every client a test did not mark out.
            for (int i = 1; i <= edicts.MaxClients(); ++i)
                if (clients.Receives(i) && InVisibleSet(i)) receivers.push_back(i);
            break;
        default:
            // Init goes to the sign-on data of later connections; no spectator
            // proxies ever connect.
            break;
    }
    return receivers;
}

// Eight entities share a byte: number 10 is byte 1 (10 >> 3), bit 2 (10 & 7). Numbers outside the
// set count as not visible.
bool Runtime::InVisibleSet(int number) const {
    if (number < 0 || static_cast<std::size_t>(number >> 3) >= allVisible.size()) return false;
    return (allVisible[static_cast<std::size_t>(number >> 3)] & (1u << (number & 7))) != 0;
}

// Uses the same bit layout as InVisibleSet and ignores numbers outside the set.
void Runtime::SetInVisibleSet(int number, bool visible) {
    if (number < 0 || static_cast<std::size_t>(number >> 3) >= allVisible.size()) return;
    const auto bit = static_cast<unsigned char>(1u << (number & 7));
    if (visible) allVisible[static_cast<std::size_t>(number >> 3)] |= bit;
    else allVisible[static_cast<std::size_t>(number >> 3)] &= static_cast<unsigned char>(~bit);
}

void Runtime::ForgetOverrides(int number) {
    aimOverrides.erase(number);
    illuminationOverrides.erase(number);
    if (number >= 0 && static_cast<std::size_t>(number) < forcedHitGroups.size())
        forcedHitGroups[static_cast<std::size_t>(number)] = 0;
}

void Runtime::RecordTrace(const char* kind, int hull, const Vector& start, const Vector& end, const TraceResult& tr) {
    TraceRecord t;
    t.frame = frame_;
    t.kind = kind;
    t.hull = hull;
    t.start = start;
    t.end = end;
    t.endPos = tr.end_pos;
    t.fraction = tr.fraction;
    // Stored as a number because the edict may be freed or reused before the record is read; -1
    // means nothing was hit.
    t.hit = tr.hit ? edicts.NumberOf(tr.hit) : -1;
    t.hitgroup = tr.hitgroup;
    traces.push_back(t);
}

void Runtime::Record(const std::string& name, std::vector<float> args, const std::string& text) {
    calls.push_back(CallRecord{frame_, name, std::move(args), text});
}

// --- entity creation --------------------------------------------------------

bool Runtime::RunFactory(edict_s* e, const char* className) {
    EntityFactoryFn factory = Factory(className);
    if (!factory) return false;
    factory(&e->vars);
    return true;
}

edict_s* Runtime::CreateNamedEntity(const char* className) {
    // Checking the factory before taking an edict means an unknown class uses up no slot.
    if (!className || !*className || !Factory(className)) return nullptr;
    edict_s* e = edicts.Create();
    e->vars.classname = strings.Alloc(className);
    RunFactory(e, className);
    // The factory runs module code that may free the edict, so the flag is read again before
    // handing it out.
    return e->free ? nullptr : e;
}

// Passes one key to the module and ignores its answer. The key and value strings are borrowed from
// the caller for the length of the call.
void Runtime::DispatchKey(edict_s* e, const char* className, const char* key, const char* value) {
    if (!entries.DispatchKeyValue || e->free) return;
    KeyValueData_s kv{className, key, value, 0};
    entries.DispatchKeyValue(e, &kv);
}

// Builds a map entity in order: edict, classname, factory, keys, then spawn. Null means the class
// was unknown or the entity went away on the way.
edict_s* Runtime::SpawnEntity(const std::string& className, const std::vector<MapKey>& keys,
                              const std::string& where) {
    if (className.empty() || !Factory(className.c_str())) {
        char note[320];
        std::snprintf(note, sizeof(note), "unknown class \"%s\" at %s\n", className.c_str(), where.c_str());
        log.Print(note);
        return nullptr;
    }
    edict_s* e = edicts.Create();
    // The free flag alone is not enough: a slot freed and taken again during a dispatch reads as
    // in use, but its serial number differs.
    const int serial = e->serial_number;
    e->vars.classname = strings.Alloc(className.c_str());
    RunFactory(e, className.c_str());
    // Every dispatch may free the edict: check before touching it again.
    auto gone = [&] { return e->free || e->serial_number != serial; };
    for (const MapKey& key : keys) {
        if (gone()) return nullptr;
        // The class name was already set when the edict was created.
        if (key.key == "classname") continue;
        DispatchKey(e, className.c_str(), key.key.c_str(), key.value.c_str());
    }
    if (gone()) return nullptr;
    // A negative spawn result means the module rejects the entity. The gone check keeps the host
    // from freeing an edict the module already freed, or one that now belongs to another entity.
    if (entries.DispatchSpawn && entries.DispatchSpawn(e) < 0 && !gone()) edicts.Free(e);
    return gone() ? nullptr : e;
}

}  // namespace host
