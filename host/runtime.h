// The engine state behind the C operation functions: the loaded module, the
// edict array, the string arena, the clock and the level. One per process:
// the module keeps pointers to the globals, the table and the arena, so none
// of them may move or go away while the process runs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/edict.h"
#include "common/const.h"
#include "common/engine_api.h"
#include "common/entry_api.h"
#include "common/savedata.h"
#include "console.h"
#include "edicts.h"
#include "files.h"
#include "log.h"
#include "messages.h"
#include "precaches.h"
#include "random.h"
#include "saved_game.h"
#include "server.h"
#include "strings.h"
#include "world.h"
#include "clients.h"

namespace host {

struct EventRecord {
    int frame = 0;
    int flags = 0;
    int invoker = -1;
    int index = 0;
    float delay = 0.f;
    Vector origin, angles;
    float fparam1 = 0.f, fparam2 = 0.f;
    int iparam1 = 0, iparam2 = 0, bparam1 = 0, bparam2 = 0;
};

struct StaticDecalRecord {
    Vector origin;
    int decal = 0, entity = 0, modelIndex = 0;
};

struct ParticleRecord {
    Vector origin, direction;
    float colour = 0.f, count = 0.f;
};

// One trace the module asked for (TraceLine, TraceHull, TraceModel), with
// where it ended: spread patterns are read from these.
struct TraceRecord {
    int frame = 0;
    const char* kind = "";  // "line", "hull", "model"
    int hull = 0;           // engine hull number
    Vector start, end;      // as asked
    Vector endPos;          // where it stopped
    float fraction = 1.f;
    int hit = -1;           // edict number, -1 nothing
    int hitgroup = 0;
};

struct LevelChangeRecord {
    int frame = 0;
    std::string map, landmark;
};

// Per-client text the module sent (SendClientCommand, PrintToClient).
struct ClientTextRecord {
    int frame = 0;
    int client = 0;
    int printType = -1;  // -1 for a client command
    std::string text;
};

// A named call with a few numbers (SetView, SetCrosshairAngle,
// SetClientListening, delta field switches, SetTraceGroupMask...).
struct CallRecord {
    int frame = 0;
    std::string name;
    std::vector<float> args;
    std::string text;
};

// How a level is captured for a saved game or a level change.
struct LevelCapture {
    bool useLandmark = false;  // positions saved relative to landmarkOffset
    Vector landmarkOffset;
    // When set, ParmsChangeLevel runs first on the capture's entity table
    // and its connections are copied here.
    std::vector<LEVELLIST>* connections = nullptr;
};

// How saved entities come back into a level.
struct RestorePlan {
    bool useLandmark = true;  // positions read relative to landmarkOffset
    Vector landmarkOffset;
    std::string landmarkName;
    bool globalState = true;            // the saved global entity state too
    const std::set<int>* only = nullptr;  // these row ids alone (null: all)
    bool freshEdicts = false;           // rows past the clients take free edicts
};

// One landmark level change, as the engine performed it.
struct TransitionRecord {
    int frame = 0;
    std::string from, to, landmark;
    int connection = -1;      // the module's connection taken, -1 none listed
    bool useLandmark = false;  // the next level has the landmark
    Vector oldLandmark;       // its origin in the level left
    Vector landmarkOffset;    // its origin in the next level
    int travellers = 0;       // entities carried, players included
    bool returned = false;    // the next level came back as it was left
};

class Runtime {
public:
    explicit Runtime(const Options& options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The one runtime of the process (null before the first is made).
    static Runtime* Instance();

    // --- loader (loader.cpp) ------------------------------------------------
    bool LoadModule(const std::string& path, std::string& error);
    // Binds module code linked into this program (white-box tests) as
    // LoadModule binds a library; factories resolve through the program's
    // exported symbols.
    bool BindLinkedModule(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string& error);
    bool ModuleLoaded() const { return module_ != nullptr; }
    // The factory exported under the exact class name; null when absent or
    // when the name is a binding or movement function.
    EntityFactoryFn Factory(const char* className) const;
    void* ModuleSymbol(const char* name) const;  // a symbol defined by the module itself
    std::uint32_t FunctionFromName(const char* name) const;
    const char* NameFromFunction(std::uint32_t function) const;

    // --- entities (runtime.cpp; the edict array itself is 'edicts') --------
    // The brush model (submodel number) the entity's model names ("*N"), or
    // -1: what its contents, its textures and TraceModel go by.
    int BrushModelOf(const edict_s* e) const;
    // The brush model the entity collides as in the world's traces, the
    // pushers and the movement: its brush model when it is solid as a brush
    // (SOLID_BSP); -1 when it collides as its box.
    int CollisionModelOf(const edict_s* e) const;
    edict_s* CreateNamedEntity(const char* className);
    // A factory call for e under className (refusals noted); false when none.
    bool RunFactory(edict_s* e, const char* className);
    // Feeds one key through entry slot 6.
    void DispatchKey(edict_s* e, const char* className, const char* key, const char* value);
    // Creates, keys and spawns one entity as the level start does; null when
    // the class is unknown or the spawn removed it.
    edict_s* SpawnEntity(const std::string& className, const std::vector<MapKey>& keys, const std::string& where);

    // --- linking (frame.cpp) ------------------------------------------------
    // Absolute box through entry slot 9, then trigger touches for a solid mover.
    void Relink(edict_s* e, bool touchTriggers = true);
    void RunFrame();
    int Frame() const { return frame_; }
    double LevelTime() const { return levelTime_; }
    float FrameTime() const { return frameTime_; }

    // --- level (level.cpp) --------------------------------------------------
    // Starts a level from maps/NAME.map, or from the given text. Inside a
    // frame or a level start the change waits for the end of the frame.
    bool StartLevel(const std::string& name, const std::string* text, bool newGame, const std::string& landmark = {});
    void RequestLevel(const std::string& name, const std::string& landmark, bool newGame);
    bool LevelActive() const { return levelActive_; }
    const std::string& MapName() const { return mapName_; }
    bool MapFailed() const { return mapFailed_; }
    // A saved game failed to load (refused file, map or world) since the start.
    bool LoadFailed() const { return loadFailed_; }
    bool Busy() const { return inFrame_ || inLevelStart_; }

    // --- saved games (saves.cpp) --------------------------------------------
    // Writes every used edict and the global entity state to save/NAME.sav
    // under the game directory.
    bool SaveGame(const std::string& name, std::string& error);
    // Starts a fresh level of the saved map and restores the saved entities
    // into it (at the end of the frame when asked inside one). A file that
    // does not read back whole is refused before anything changes.
    bool LoadGame(const std::string& name, std::string& error);

    // --- traces and geometry (engine_ops_world.cpp) -------------------------
    void Trace(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, int hullNumber,
               int noMonsters, edict_s* ignore, TraceResult& tr);
    void SetGlobalTrace(const TraceResult& tr);
    int PointContents(const Vector& p, int* trueContents = nullptr);
    void SetTraceGroupMask(int mask, int op) { groupMask_ = mask; groupOp_ = op; }

    // Fatal: the engine cannot go on (out of edicts, string arena full).
    [[noreturn]] void Fatal(const std::string& reason);
    void EngineError(const std::string& text) { log.EngineError(text); }

    // --- services and records -----------------------------------------------
    Options options;
    Files files;
    Log log;
    StringArena strings{log};  // the texts the module allocates (strings.h)
    EdictTable edicts;         // the edict array (edicts.h)
    Console console;
    Messages messages;
    Random random;
    World world;
    PrecacheTable precache{log, files, world};  // the level's precache lists (precaches.h)
    // Process-wide blocks: the module keeps pointers to them for good.
    globalvars_t& globals;
    enginefuncs_s& engine;
    entry_table_s entries{};

    std::vector<std::string> serverCommands;
    std::vector<SoundRecord> sounds;
    std::vector<EventRecord> events;
    std::vector<StaticDecalRecord> staticDecals;
    std::vector<ParticleRecord> particles;
    std::vector<LevelChangeRecord> levelChanges;
    std::vector<TransitionRecord> transitions;  // landmark changes, in order
    std::vector<TraceRecord> traces;  // the module's traces, in order
    void RecordTrace(const char* kind, int hull, const Vector& start, const Vector& end, const TraceResult& tr);
    // Test overrides by edict number, forgotten when the edict is freed or
    // the level ends: the aim GetAimVector answers, the light level
    // EntityIllumination answers (else 128), and a hit group (> 0) every
    // trace reports for a hit on that entity instead of its hit boxes'.
    std::map<int, Vector> aimOverrides;
    std::map<int, int> illuminationOverrides;
    std::vector<int> forcedHitGroups;  // by edict number, 0 none
    void ForgetOverrides(int number);
    std::vector<ClientTextRecord> clientTexts;
    std::vector<CallRecord> calls;
    std::vector<std::string> sections;      // EndSection
    std::vector<std::string> deltaEncoders;  // AddDeltaEncoder names
    std::array<std::string, MAX_LIGHTSTYLES> lightStyles;
    std::map<std::string, int> extraDecals;  // test-set decal indices
    // The one visible and audible set every point answers: every
    // entity but those a test marked out ("vis N off", Server::SetVisible).
    // A marked-out entity is out of sight both ways: no set holds it, it
    // finds no client and no client finds it, PVS and PAS messages skip it.
    std::vector<unsigned char> allVisible;
    bool InVisibleSet(int number) const;
    void SetInVisibleSet(int number, bool visible);
    // The connected clients a message of this destination reaches.
    std::vector<int> MessageReceivers(int dest, int target) const;
    int currentPlayer = -1;  // GetCurrentPlayer during the network build
    Clients clients{*this};  // connections, player frames, network build (clients.h)
    bool dedicated = true;

    bool quitRequested = false;
    bool soundLog = false;             // "soundlog on": print every sound
    bool cmdLog = false;               // "cmdlog on": print every client and server command
    // For "cmdlog": "CMD <direction> [<client>] "<text>"" (direction "server",
    // "from" a client, "to" a client).
    void NoteCommand(const char* direction, int client, const std::string& text);
    bool performLevelChanges = true;   // tests may keep StartLevelChange recorded only
    bool performReloads = true;        // tests may keep "reload" recorded only
    // Above 0 while the module plays outside a frame: one of its console
    // commands, or a client's command, runs (see PlayScope).
    int playDepth = 0;
    bool printLevelStart = true;

    void Record(const std::string& name, std::vector<float> args, const std::string& text = {});
    // End of every frame: every record past options.recordLimit forgets its
    // oldest entries (records.cpp); the scanners of the records follow.
    void TrimRecords();

    // The module's calls through the operation table it was handed, by slot
    // and in all (operation_count.cpp); the host's own calls are not counted.
    std::array<std::uint32_t, ENGINE_OPERATION_SLOTS> operationCalls{};
    std::uint64_t operationCallTotal = 0;
    // Benchmarks: called with the slot and true first thing in each of the
    // module's counted calls and with false last thing, so that a profiler
    // can tell the module's own work from the host's; null when unused.
    void (*operationHook)(int slot, bool entering) = nullptr;

private:
    friend class Server;
    void RegisterCommands();  // host_commands.cpp
    void RegisterSaveCommands();  // saves.cpp
    // The binding steps after the library is open (loader.cpp).
    bool Bind(void* handle, GiveFnptrsToDllFn give, GetEntityAPIFn api, GetEntityAPI2Fn api2, std::string& refusal);
    void ClearLevel();
    float FrameEnd() const;  // the time the running frame ends (the next one starts)
    void RunThink(edict_s* e, double frameStart);
    void RunPusher(edict_s* e, double frameStart);
    void PhysicsStep(edict_s* e);
    void TouchTriggers(edict_s* mover);
    void PerformPendingLevel();
    void RunParmsChangeLevel();  // level.cpp: ParmsChangeLevel with a level list to fill
    void SpawnMapEntities(const std::string& fileName);  // level.cpp
    // False when the world's own data was refused (the level cannot run).
    bool RestoreSavedEntities(const SavedGame& game);      // saves.cpp
    bool RestoreSavedEntities(const SavedGame& game, const RestorePlan& plan);
    // Saves every used edict and the global state into game (saves.cpp).
    bool CaptureLevel(SavedGame& game, const LevelCapture& how, std::string& error);
    // transitions.cpp: a landmark level change in single play. Prepare saves
    // the level left (kept for a return) and what travels; Arrive restores
    // the travellers into the level just started.
    struct Travel {
        SavedGame travellers;
        std::set<int> ids;  // the rows that travel
        TransitionRecord record;
    };
    bool PrepareTransition(const std::string& next, const std::string& landmark, const World& nextWorld, Travel& travel);
    void ArriveTravellers(Travel& travel);
    // The levels left through landmarks, by map name, as they were left.
    std::map<std::string, SavedGame> visitedLevels_;

    void* module_ = nullptr;
    void* moduleBase_ = nullptr;
    float frameTime_ = 0.01f;
    double frameSeconds_ = 0.01;  // the same, exact, for the level clock
    double levelTime_ = 1.0;
    long levelFrames_ = 0;
    int frame_ = 0;
    bool levelActive_ = false;
    bool inFrame_ = false;
    bool inLevelStart_ = false;
    bool mapFailed_ = false;
    bool encodersRegistered_ = false;
    std::string mapName_;
    std::string mapText_;  // of a level started from text, for "restart"
    bool mapFromText_ = false;

    bool levelPending_ = false;
    std::string pendingMap_, pendingLandmark_;
    bool pendingNewGame_ = false;
    const SavedGame* restoring_ = nullptr;  // the saved game a level start restores
    std::string pendingLoad_;               // a load asked for inside a frame
    bool restoreRefused_ = false;           // the saved world was refused: the level was not started
    bool loadFailed_ = false;

    int groupMask_ = 0, groupOp_ = 0;
    std::vector<TraceEntity> traceList_;
};

// Marks module play outside a frame for as long as it lives.
struct PlayScope {
    explicit PlayScope(Runtime& r) : runtime(r) { ++runtime.playDepth; }
    ~PlayScope() { --runtime.playDepth; }
    PlayScope(const PlayScope&) = delete;
    PlayScope& operator=(const PlayScope&) = delete;
    Runtime& runtime;
};

// Fills every operation slot with the host's functions (engine_ops.cpp).
void FillEngineTable(enginefuncs_s& table);
// The table handed to the module: each slot set in real counts the call in
// Runtime::operationCalls, then runs the host's operation.
enginefuncs_s& CountedEngineTable(const enginefuncs_s& real);

}  // namespace host
