// The level's precache lists: models, sounds and events by name, each
// numbered from 1 in the order they were first precached, with whether the
// game directory has the file. Cleared at every level start.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "server.h"

namespace host {

class Files;
class Log;
class World;

class PrecacheTable {
public:
    PrecacheTable(Log& log, const Files& files, const World& world) : log_(log), files_(files), world_(world) {}

    // The number of name in the kind's list ("model", "sound", "event"),
    // entered when new; 0 for an empty name (warned) or an unknown kind.
    // New names belong to the level's spawn phase (the world, the map
    // entities, a restore, ServerActivate): after Close, a new name while
    // the module's own play runs (inPlay) is an engine error. A test may
    // still precache between frames to set a scene up.
    int Add(const std::string& kind, const char* name);
    // The level's spawn phase is over; Clear opens the lists again.
    void Close() { closed_ = true; }
    // Whether an event number was handed out this level.
    bool EventPrecached(int index) const;
    // Answers whether a frame or the module's console or client commands
    // are running; set by the runtime.
    std::function<bool()> inPlay;
    // The number of a precached name; 0 when it is not in the list.
    int IndexOf(const std::string& kind, const std::string& name) const;
    // The name of model number index; null when there is none.
    const std::string* ModelName(int index) const;
    // Every precache of the level, in order.
    const std::vector<Precache>& All() const { return all_; }
    // True the first time this level a model name is looked up unknown, so
    // that it is warned about once.
    bool FirstUnknownModel(const std::string& name) { return unknownModelsWarned_.insert(name).second; }
    void Clear();

private:
    Log& log_;
    const Files& files_;
    const World& world_;
    std::vector<Precache> all_;
    std::map<std::string, int> index_[3];  // by kind
    std::vector<std::string> modelNames_{std::string()};  // by model index; 0 unused
    std::set<std::string> unknownModelsWarned_;
    bool closed_ = false;
};

}  // namespace host
