// host::Server: the test host as a library. One object owns the loaded
// module and one world; tests start a map, run frames and read back what
// the module told the engine. One module load per process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/edict.h"
#include "common/engine_api.h"
#include "common/entry_api.h"
#include "clients.h"
#include "console.h"
#include "files.h"
#include "log.h"
#include "messages.h"
#include "random.h"
#include "world.h"

namespace host {

struct Options {
    std::string gameDir;     // default: the bundled game directory
    std::string modulePath;  // default: the built sorrel_linux.so
    int maxPlayers = 8;
    int maxEntities = 900;
    std::uint32_t seed = 1;
    int fps = 100;
    bool quiet = true;  // tests: record, print only errors
    // What each record (messages, sounds, random numbers, traces, alerts...)
    // keeps at most on a long run: past it the oldest quarter is forgotten at
    // the end of a frame. 0 keeps everything.
    std::size_t recordLimit = 65536;
    // Seconds since 1970 (universal time) at which the wall clock stands
    // still: the log's stamps and the module's time() show that moment, and
    // local time is universal time. 0: the system's clock.
    std::int64_t wallClock = 0;
};

// One precached resource, in the order asked for.
struct Precache {
    std::string kind;  // "model", "sound", "event"
    std::string name;
    int index;
    bool missing;  // no such file in the game directory
};

// One EmitSound or EmitAmbientSound call, every field as the module gave it.
// A sentence arrives as "!<number>".
struct SoundRecord {
    int frame = 0;
    int entity = -1;  // edict number, -1 for none
    bool ambient = false;
    int channel = 0;
    std::string sample;
    float volume = 0.f, attenuation = 0.f;
    int flags = 0, pitch = 0;
    Vector origin;  // the entity's origin at the call, or the ambient position
};

struct TraceRecord;  // one trace the module asked for (runtime.h)
class Runtime;

class Server {
public:
    explicit Server(const Options& options = Options());
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Loads and binds the module and runs GameDLLInit. False (with the
    // reason in error) when it cannot be loaded or bound.
    bool Load(std::string* error = nullptr);
    // The same for module code linked into the test program itself
    // (white-box tests): binds it and runs GameDLLInit.
    bool BindLinked(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string* error = nullptr);

    // Starts a level from game/maps/NAME.map, or from map text built in the test.
    bool StartMap(const std::string& name);
    bool StartMapText(const std::string& name, const std::string& mapText);
    // The same as a level change, not a new game: the global entity state
    // is kept (no ResetGlobalState), as "changelevel" does.
    bool ChangeLevel(const std::string& name, const std::string& landmark = {});
    bool ChangeLevelText(const std::string& name, const std::string& mapText, const std::string& landmark = {});
    // Saved games in save/NAME.sav, as "save NAME" and "load NAME" do. Load
    // starts a fresh level of the saved map and restores the saved
    // entities; a damaged file is refused (false) and the level goes on.
    bool Save(const std::string& name);
    bool Load(const std::string& name);

    void RunFrames(int frames);
    void RunSeconds(float seconds);
    // Runs console text now (commands, cvars, several lines).
    void Command(const std::string& text);

    // The shared records.
    globalvars_t& Globals();
    enginefuncs_s& Engine();         // the table handed to the module
    entry_table_s& Entries();        // the module's entry points
    edict_s* Edict(int number);      // null when out of range
    int EdictNumber(const edict_s* e) const;
    int HighestEdict() const;        // highest used number
    const char* String(string_t handle) const;
    string_t AllocString(const char* text);
    // Used edicts whose classname or targetname match, in number order.
    std::vector<edict_s*> FindByClass(const std::string& className);
    std::vector<edict_s*> FindByTargetname(const std::string& name);

    // Creates an entity through its exported factory, feeds the keys and
    // spawns it, as the level start does for a map entity; null when the
    // class is unknown or the spawn removed it.
    edict_s* SpawnEntity(const std::string& className, const std::vector<MapKey>& keys = {});
    // Frees an edict at once, as RemoveEntity does.
    void FreeEdict(edict_s* e);
    // Resolves an exported symbol of the module (null when absent).
    void* ModuleSymbol(const char* name) const;

    // What was recorded.
    Log& Logs();
    Messages& Msgs();
    Console& Con();
    Random& Rng();
    Files& Fs();
    World& Map();
    const std::vector<Precache>& Precaches() const;
    const std::vector<std::string>& ServerCommands() const;  // ServerCommand text as sent
    // Every sound in the order played; ClearSounds forgets them.
    const std::vector<SoundRecord>& Sounds() const;
    void ClearSounds();
    int Frame() const;

    // Relinks an edict as SetOrigin does (entry slot 9, then trigger touches).
    void Relink(edict_s* e);
    bool LevelActive() const;
    bool MapFailed() const;       // a level failed to load (missing or bad map)
    bool QuitRequested() const;   // "quit" was run
    // Everything else the engine records (sounds, events, decals, calls...).
    Runtime& Internals();

    // --- clients (clients.cpp) ----------------------------------------------
    // Connects a scripted client (or a bot) with these user-info keys; the
    // slot (1-based edict number), or -1 with the reason in refusal. It is put
    // in server during a later frame.
    int AddClient(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys = {},
                  bool bot = false, const std::string& authId = {}, std::string* refusal = nullptr);
    bool DropClient(int slot, const std::string& reason = "dropped by the test");
    bool ClientCommand(int slot, const std::string& text);  // as "cmd"
    bool SetInfo(int slot, const std::string& key, const std::string& value, std::string* error = nullptr);
    // The user command sent every frame from now on (impulse once); see "input".
    bool SetInput(int slot, float forward, float side, float up, int buttons, const Vector& viewAngles,
                  int impulse = 0, int msec = 0);
    bool SetPos(int slot, const Vector& origin);
    bool SetPos(int slot, const Vector& origin, const Vector& viewAngles);
    bool SetAuthId(int slot, const std::string& id);
    bool SetPredicts(int slot, bool predicts);  // CanSkipPlayer, host_flags bit 1, send_weapons
    // Marks an entity out of (or back into) every client's visible and audible sets.
    void SetVisible(int number, bool visible);
    // Test overrides for an edict, forgotten when it is freed or the level
    // ends: the aim GetAimVector answers for it; the light level
    // EntityIllumination answers (otherwise 128); a hit group (> 0) that every
    // trace reports for a hit on it, instead of its model's hit boxes (0 lifts it).
    void SetAimVector(int number, const Vector& aim);
    void ClearAimVector(int number);
    void SetIllumination(int number, int light);
    void ClearIllumination(int number);
    void ForceHitGroup(int number, int group);
    // The module's traces (TraceLine, TraceHull, TraceModel) in order, with
    // where each stopped; ClearTraces forgets them.
    const std::vector<TraceRecord>& Traces() const;
    void ClearTraces();
    int FindClient(const std::string& nameOrUserId) const;  // -1 none
    int ClientByUserId(int userId) const;
    edict_s* ClientEdict(int slot);  // null unless connected
    int UserId(int slot) const;      // -1 unless connected
    bool InServer(int slot) const;   // put in: messages reach it
    // What a client received: messages, PrintToClient and SendClientCommand texts.
    std::vector<const RecordedMessage*> ClientMessages(int slot) const;
    std::vector<std::string> ClientPrints(int slot) const;
    std::vector<std::string> ClientCommandsSent(int slot) const;
    // The client's last network picture (entities with their states, client
    // data, weapon data); null unless connected.
    const NetworkPicture* Picture(int slot) const;
    std::vector<std::string> Scoreboard() const;

private:
    std::unique_ptr<Runtime> runtime_;
};

// The bundled game directory and the built module, as the build knows them.
std::string DefaultGameDir();
std::string DefaultModulePath();

}  // namespace host
