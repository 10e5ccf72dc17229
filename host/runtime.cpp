// The runtime's own state: construction and the edicts.
#include "runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"

namespace host {

namespace {

Runtime* g_instance = nullptr;
globalvars_t g_globals;
enginefuncs_s g_engine;
// Blocks handed to a loaded module outlive its runtime (see ~Runtime).
edict_s* g_keptEdicts = nullptr;

// A freed slot waits this long before CreateEntity hands it out again, so
// stale references to it do not meet a new entity at once.
constexpr double kReuseDelay = 0.5;
constexpr int kMaxClientSlots = StringArena::kClientSlots;

void ZeroVars(edict_s* e) {
    std::memset(static_cast<void*>(&e->vars), 0, sizeof(e->vars));
    e->vars.containing_edict = e;
}

}  // namespace

Runtime* Runtime::Instance() { return g_instance; }

Runtime::Runtime(const Options& opts)
    : options(opts),
      files(opts.gameDir.empty() ? DefaultGameDir() : opts.gameDir),
      console(files, log),
      messages(log),
      random(opts.seed),
      globals(g_globals),
      engine(g_engine) {
    g_instance = this;
    globals = globalvars_t{};
    log.SetQuiet(opts.quiet);

    maxClients_ = opts.maxPlayers < 1 ? 1 : (opts.maxPlayers > kMaxClientSlots ? kMaxClientSlots : opts.maxPlayers);
    maxEntities_ = opts.maxEntities < maxClients_ + 2 ? maxClients_ + 2 : opts.maxEntities;
    edicts_ = static_cast<edict_s*>(std::calloc(static_cast<std::size_t>(maxEntities_), sizeof(edict_s)));
    if (!edicts_) Fatal("cannot allocate the edict array");
    freedAt_.assign(static_cast<std::size_t>(maxEntities_), -1.0);
    for (int i = 0; i < maxEntities_; ++i) {
        edicts_[i].free = 1;
        edicts_[i].vars.containing_edict = &edicts_[i];
    }

    const int fps = opts.fps > 0 ? opts.fps : 100;
    frameSeconds_ = 1.0 / static_cast<double>(fps);
    frameTime_ = static_cast<float>(frameSeconds_);

    globals.time = 1.0f;
    globals.frame_time = frameTime_;
    globals.max_clients = maxClients_;
    globals.max_entities = maxEntities_;
    globals.string_base = strings.Base();

    allVisible.assign(static_cast<std::size_t>(maxEntities_ + 7) / 8 + 4, 0xFF);
    forcedHitGroups.assign(static_cast<std::size_t>(maxEntities_), 0);

    messages.receiversFor = [](int dest, int target, void* user) {
        return static_cast<const Runtime*>(user)->MessageReceivers(dest, target);
    };
    messages.slotInUse = [](int target, void* user) {
        return static_cast<const Runtime*>(user)->clients.EngineConnected(target);
    };
    messages.receiversUser = this;
    precache.inPlay = [this] { return inFrame_ || playDepth > 0; };

    RegisterEngineCvars(console, maxClients_);
    RegisterServiceCommands(console, log, messages, random);
    RegisterCommands();
    FillEngineTable(engine);
    clients.Init();
}

Runtime::~Runtime() {
    // Private data goes without destructors, as the engine frees it. The
    // module stays loaded: its statics may still point at our records.
    for (int i = 0; i < maxEntities_; ++i) {
        std::free(edicts_[i].private_data);
        edicts_[i].private_data = nullptr;
    }
    if (g_instance == this) g_instance = nullptr;
    // The edicts, the arena and the globals are left to the process: the
    // module was handed pointers to them and may use them until it exits.
    if (module_) {
        g_keptEdicts = edicts_;
        strings.KeepBlock();
    } else {
        std::free(edicts_);
    }
}

void Runtime::Fatal(const std::string& reason) { FatalEngineError(log, reason); }

std::vector<int> Runtime::MessageReceivers(int dest, int target) const {
    std::vector<int> receivers;
    switch (dest) {
        case MSG_ONE:
        case MSG_ONE_UNRELIABLE:
            if (clients.Receives(target)) receivers.push_back(target);
            break;
        case MSG_BROADCAST:
        case MSG_ALL:
            for (int i = 1; i <= maxClients_; ++i)
                if (clients.Receives(i)) receivers.push_back(i);
            break;
        case MSG_PVS:
        case MSG_PAS:
        case MSG_PVS_R:
        case MSG_PAS_R:
            // The one visible set: every client a test did not mark out.
            for (int i = 1; i <= maxClients_; ++i)
                if (clients.Receives(i) && InVisibleSet(i)) receivers.push_back(i);
            break;
        default:
            // Init goes to the sign-on data of later connections; no spectator
            // proxies ever connect.
            break;
    }
    return receivers;
}

bool Runtime::InVisibleSet(int number) const {
    if (number < 0 || static_cast<std::size_t>(number >> 3) >= allVisible.size()) return false;
    return (allVisible[static_cast<std::size_t>(number >> 3)] & (1u << (number & 7))) != 0;
}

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
    t.hit = tr.hit ? NumberOf(tr.hit) : -1;
    t.hitgroup = tr.hitgroup;
    traces.push_back(t);
}

void Runtime::Record(const std::string& name, std::vector<float> args, const std::string& text) {
    calls.push_back(CallRecord{frame_, name, std::move(args), text});
}

// --- edicts -----------------------------------------------------------------

edict_s* Runtime::EdictAt(int number) {
    if (number < 0 || number >= maxEntities_) return nullptr;
    return &edicts_[number];
}

edict_s* Runtime::UsedEdict(int number) {
    edict_s* e = EdictAt(number);
    return (e && !e->free) ? e : nullptr;
}

int Runtime::NumberOf(const edict_s* e) const {
    if (!e || e < edicts_ || e >= edicts_ + maxEntities_) return -1;
    return static_cast<int>(e - edicts_);
}

int Runtime::HighestUsed() const {
    for (int i = std::max(highWater_, maxClients_); i >= 0; --i)
        if (!edicts_[i].free) return i;
    return -1;
}

int Runtime::UsedCount() const {
    int count = 0;
    for (int i = 0; i < maxEntities_; ++i)
        if (!edicts_[i].free) ++count;
    return count;
}

edict_s* Runtime::CreateEntity() {
    for (int i = maxClients_ + 1; i < maxEntities_; ++i) {
        edict_s* e = &edicts_[i];
        if (!e->free) continue;
        const double freed = freedAt_[static_cast<std::size_t>(i)];
        if (freed >= 0.0 && levelTime_ - freed < kReuseDelay - 1e-9) continue;
        ZeroVars(e);
        e->free = 0;
        highWater_ = std::max(highWater_, i);
        return e;
    }
    char reason[96];
    std::snprintf(reason, sizeof(reason), "no free edicts (max_entities %d)", maxEntities_);
    Fatal(reason);
}

void* Runtime::AllocPrivateData(edict_s* e, std::int32_t size) {
    if (NumberOf(e) < 0) {
        EngineError("AllocEntityPrivateData: not an edict");
        return nullptr;
    }
    std::free(e->private_data);
    e->private_data = std::calloc(1, size > 0 ? static_cast<std::size_t>(size) : 1u);
    if (!e->private_data) Fatal("out of memory for entity private data");
    return e->private_data;
}

void Runtime::FreeEdict(edict_s* e) {
    const int number = NumberOf(e);
    if (number < 0) {
        EngineError("RemoveEntity: not an edict");
        return;
    }
    if (e->free) return;
    ForgetOverrides(number);
    std::free(e->private_data);
    e->private_data = nullptr;
    ZeroVars(e);
    e->free = 1;
    ++e->serial_number;
    freedAt_[static_cast<std::size_t>(number)] = levelTime_;
}

bool Runtime::RunFactory(edict_s* e, const char* className) {
    EntityFactoryFn factory = Factory(className);
    if (!factory) return false;
    factory(&e->vars);
    return true;
}

edict_s* Runtime::CreateNamedEntity(const char* className) {
    if (!className || !*className || !Factory(className)) return nullptr;
    edict_s* e = CreateEntity();
    e->vars.classname = strings.Alloc(className);
    RunFactory(e, className);
    return e->free ? nullptr : e;
}

void Runtime::DispatchKey(edict_s* e, const char* className, const char* key, const char* value) {
    if (!entries.DispatchKeyValue || e->free) return;
    KeyValueData_s kv{className, key, value, 0};
    entries.DispatchKeyValue(e, &kv);
}

edict_s* Runtime::SpawnEntity(const std::string& className, const std::vector<MapKey>& keys,
                              const std::string& where) {
    if (className.empty() || !Factory(className.c_str())) {
        char note[320];
        std::snprintf(note, sizeof(note), "unknown class \"%s\" at %s\n", className.c_str(), where.c_str());
        log.Print(note);
        return nullptr;
    }
    edict_s* e = CreateEntity();
    const int serial = e->serial_number;
    e->vars.classname = strings.Alloc(className.c_str());
    RunFactory(e, className.c_str());
    // Every dispatch may free the edict: check before touching it again.
    auto gone = [&] { return e->free || e->serial_number != serial; };
    for (const MapKey& key : keys) {
        if (gone()) return nullptr;
        if (key.key == "classname") continue;
        DispatchKey(e, className.c_str(), key.key.c_str(), key.value.c_str());
    }
    if (gone()) return nullptr;
    if (entries.DispatchSpawn && entries.DispatchSpawn(e) < 0 && !gone()) FreeEdict(e);
    return gone() ? nullptr : e;
}

}  // namespace host
