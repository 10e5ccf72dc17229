// host::Server: the runtime as a test and command-line API.
#include "server.h"

#include <cmath>
#include <cstring>

#include "runtime.h"

namespace host {

std::string DefaultGameDir() { return SORREL_DEFAULT_GAME_DIR; }
std::string DefaultModulePath() { return SORREL_DEFAULT_MODULE; }

// The options go straight to the Runtime, which owns all the state. The methods below are thin
// forwards to it, and no module is loaded until Load or BindLinked is called.
Server::Server(const Options& options) : runtime_(std::make_unique<Runtime>(options)) {}
// Defined here rather than in the header because destroying unique_ptr<Runtime> needs the complete
// type, which the header only declares.
Server::~Server() = default;

bool Server::Load(std::string* error) {
    std::string reason;
    const std::string path = runtime_->options.modulePath.empty() ? DefaultModulePath() : runtime_->options.modulePath;
    const bool ok = runtime_->LoadModule(path, reason);
    if (!ok) {
        // A failure is logged even when the caller passes no error pointer. On success *error is
        // left as it was, so test the returned bool and not the string.
        runtime_->log.Error(reason);
        if (error) *error = reason;
    }
    return ok;
}

bool Server::BindLinked(GiveFnptrsToDllFn give, GetEntityAPI2Fn api2, std::string* error) {
    std::string reason;
    const bool ok = runtime_->BindLinkedModule(give, api2, reason);
    if (!ok) {
        runtime_->log.Error(reason);
        if (error) *error = reason;
    }
    return ok;
}

// A null text pointer means the level is not given as text, and true marks a new game, which
// resets the global entity state. ChangeLevel passes false to keep it.
bool Server::StartMap(const std::string& name) { return runtime_->StartLevel(name, nullptr, true); }

// The pointer's presence, not its content, tells the two sources apart: even an empty mapText
// arrives as a non-null pointer.
bool Server::StartMapText(const std::string& name, const std::string& mapText) {
    return runtime_->StartLevel(name, &mapText, true);
}

bool Server::ChangeLevel(const std::string& name, const std::string& landmark) {
    return runtime_->StartLevel(name, nullptr, false, landmark);
}

bool Server::ChangeLevelText(const std::string& name, const std::string& mapText, const std::string& landmark) {
    return runtime_->StartLevel(name, &mapText, false, landmark);
}

bool Server::Save(const std::string& name) {
    std::string error;
    return runtime_->SaveGame(name, error);
}

// Overload resolution separates the two Loads: no argument or a std::string* loads the module,
// while a string or a literal such as Load("slot1") restores a saved game.
bool Server::Load(const std::string& name) {
    std::string error;
    return runtime_->LoadGame(name, error);
}

void Server::RunFrames(int frames) {
    // The quit flag is tested before each frame, so a quit raised during frame 3 of 10 lets that
    // frame finish and skips the other seven. Zero or a negative count runs nothing.
    for (int i = 0; i < frames && !runtime_->quitRequested; ++i) runtime_->RunFrame();
}

void Server::RunSeconds(float seconds) {
    // Rounded, not truncated: with frames of 0.01 seconds, 0.29f divides to just under 29 and
    // truncation would run 28. Less than half a frame, such as 0.004 seconds, runs none.
    RunFrames(static_cast<int>(std::lround(static_cast<double>(seconds) / runtime_->frameSeconds_)));
}

void Server::Command(const std::string& text) { runtime_->console.Run(text); }

globalvars_t& Server::Globals() { return runtime_->globals; }
enginefuncs_s& Server::Engine() { return runtime_->engine; }
entry_table_s& Server::Entries() { return runtime_->entries; }
edict_s* Server::Edict(int number) { return runtime_->edicts.At(number); }
int Server::EdictNumber(const edict_s* e) const { return runtime_->edicts.NumberOf(e); }
int Server::HighestEdict() const { return runtime_->edicts.HighestUsed(); }
const char* Server::String(string_t handle) const { return runtime_->strings.Text(handle); }
string_t Server::AllocString(const char* text) { return runtime_->strings.Alloc(text); }

namespace {
// The member pointer picks which string field to compare. Texts are compared and not handles,
// because a literal inside the module and an arena copy of the same word have different handles.
std::vector<edict_s*> FindBy(Runtime& r, string_t entvars_s::*field, const std::string& value) {
    std::vector<edict_s*> found;
    for (int i = 0; i < r.edicts.Max(); ++i) {
        edict_s* e = r.edicts.Used(i);
        // Handle 0 means the field is unset. Skipping it keeps a search for "" from returning
        // every edict that has no targetname.
        if (e && e->vars.*field && value == r.strings.Text(e->vars.*field)) found.push_back(e);
    }
    return found;
}
}  // namespace

std::vector<edict_s*> Server::FindByClass(const std::string& className) {
    return FindBy(*runtime_, &entvars_s::classname, className);
}
std::vector<edict_s*> Server::FindByTargetname(const std::string& name) {
    return FindBy(*runtime_, &entvars_s::targetname, name);
}

edict_s* Server::SpawnEntity(const std::string& className, const std::vector<MapKey>& keys) {
    return runtime_->SpawnEntity(className, keys, "(test)");
}

void Server::FreeEdict(edict_s* e) { runtime_->edicts.Free(e); }
void* Server::ModuleSymbol(const char* name) const { return runtime_->ModuleSymbol(name); }

Log& Server::Logs() { return runtime_->log; }
Messages& Server::Msgs() { return runtime_->messages; }
Console& Server::Con() { return runtime_->console; }
Random& Server::Rng() { return runtime_->random; }
Files& Server::Fs() { return runtime_->files; }
World& Server::Map() { return runtime_->world; }
const std::vector<Precache>& Server::Precaches() const { return runtime_->precache.All(); }
const std::vector<std::string>& Server::ServerCommands() const { return runtime_->serverCommands; }
// A reference to the live list, not a snapshot: it grows as frames run, and ClearSounds empties it
// for whoever still holds it. Copy it to compare before and after.
const std::vector<SoundRecord>& Server::Sounds() const { return runtime_->sounds; }
void Server::ClearSounds() { runtime_->sounds.clear(); }
int Server::Frame() const { return runtime_->Frame(); }

void Server::Relink(edict_s* e) { runtime_->Relink(e); }
bool Server::LevelActive() const { return runtime_->LevelActive(); }
bool Server::MapFailed() const { return runtime_->MapFailed(); }
bool Server::QuitRequested() const { return runtime_->quitRequested; }
Runtime& Server::Internals() { return *runtime_; }

}  // namespace host
