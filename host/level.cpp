// Level start: parse the map, free the previous level, spawn the world and
// every map entity in file order, then activate the server.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "common/savedata.h"
#include "runtime.h"
#include "saved_game.h"

namespace host {

void Runtime::ClearLevel() {
    if (levelActive_ && entries.ServerDeactivate) entries.ServerDeactivate();
    edicts.FreeAll();
    levelActive_ = false;
    precache.Clear();
    aimOverrides.clear();
    illuminationOverrides.clear();
    std::fill(forcedHitGroups.begin(), forcedHitGroups.end(), 0);
    for (auto& style : lightStyles) style.clear();
    levelPending_ = false;
    groupMask_ = groupOp_ = 0;
    strings.ReleaseLevel();
}

void Runtime::RunParmsChangeLevel() {
    if (!entries.ParmsChangeLevel) return;
    saverestore_s change{};
    std::snprintf(change.szCurrentMapName, sizeof(change.szCurrentMapName), "%s", mapName_.c_str());
    change.time = globals.time;
    globals.save_data = &change;
    entries.ParmsChangeLevel();
    globals.save_data = nullptr;
    // What the module listed: "MAP LANDMARK" per connection.
    std::string list;
    const int count = change.connectionCount < 0 ? 0
                      : change.connectionCount > MAX_LEVEL_CONNECTIONS ? MAX_LEVEL_CONNECTIONS
                                                                       : change.connectionCount;
    for (int i = 0; i < count; ++i) {
        const LEVELLIST& row = change.levelList[i];
        char line[80];
        std::snprintf(line, sizeof(line), "%s%.*s %.*s", i ? ";" : "", static_cast<int>(sizeof(row.mapName)),
                      row.mapName, static_cast<int>(sizeof(row.landmarkName)), row.landmarkName);
        list += line;
    }
    Record("ParmsChangeLevel", {static_cast<float>(change.connectionCount)}, list);
}

void Runtime::RequestLevel(const std::string& name, const std::string& landmark, bool newGame) {
    // A later request in the same frame replaces the target.
    levelPending_ = true;
    pendingLoad_.clear();
    pendingMap_ = name;
    pendingLandmark_ = landmark;
    pendingNewGame_ = newGame;
}

void Runtime::PerformPendingLevel() {
    if (!pendingLoad_.empty()) {
        const std::string saved = pendingLoad_;
        pendingLoad_.clear();
        std::string error;
        LoadGame(saved, error);  // a refusal is reported there
        return;
    }
    if (!levelPending_) return;
    levelPending_ = false;
    const std::string name = pendingMap_;
    if (mapFromText_ && name == mapName_) {
        const std::string text = mapText_;
        StartLevel(name, &text, pendingNewGame_, pendingLandmark_);
    } else {
        StartLevel(name, nullptr, pendingNewGame_, pendingLandmark_);
    }
}

// The world's factory, keys and spawn, then every map entity in file order.
void Runtime::SpawnMapEntities(const std::string& fileName) {
    edict_s* worldEdict = edicts.At(0);
    RunFactory(worldEdict, "worldspawn");  // StartLevel made sure there is one

    const std::vector<MapEntity>& entities = world.Entities();
    std::size_t first = 0;
    if (!entities.empty() && entities[0].Get("classname") == "worldspawn") {
        first = 1;
        for (const MapKey& key : entities[0].keys) {
            if (worldEdict->free) break;
            if (key.key == "classname") continue;
            DispatchKey(worldEdict, "worldspawn", key.key.c_str(), key.value.c_str());
        }
    }
    if (!worldEdict->free && entries.DispatchSpawn) entries.DispatchSpawn(worldEdict);
    if (worldEdict->free) {
        inLevelStart_ = false;
        Fatal("the world edict was freed during its spawn");
    }

    // A copy: the module may start another level from a spawn (deferred),
    // but the entity list must not change under this loop.
    const std::vector<MapEntity> list(entities.begin() + static_cast<std::ptrdiff_t>(first), entities.end());
    for (const MapEntity& entity : list) {
        char where[256];
        std::snprintf(where, sizeof(where), "%s:%d", fileName.c_str(), entity.line);
        SpawnEntity(entity.Get("classname"), entity.keys, where);
    }
}

bool Runtime::StartLevel(const std::string& name, const std::string* text, bool newGame,
                         const std::string& landmark) {
    if (Busy()) {
        RequestLevel(name, landmark, newGame);
        return true;
    }
    const std::string fileName = "maps/" + name + ".map";
    std::string source;
    // A level built from text and left through a landmark comes back from its text.
    if (!text && !newGame && !restoring_) {
        const auto visited = visitedLevels_.find(name);
        if (visited != visitedLevels_.end() && visited->second.fromText) text = &visited->second.mapText;
    }
    if (text) {
        source = *text;
    } else if (!Files::IsSafeName(fileName.c_str()) || !files.Read(fileName, source)) {
        log.Error(fileName + ": no such map");
        mapFailed_ = true;
        return false;
    }
    World fresh;
    std::string error;
    if (!fresh.Load(source, fileName, error)) {
        // Nothing of a map that does not parse runs; the old level goes on.
        log.Error(error);
        mapFailed_ = true;
        return false;
    }
    if (!module_) {
        log.Error("no module loaded");
        mapFailed_ = true;
        return false;
    }
    // Every level starts with the world's object: without one nothing of the
    // level could run, so the old level goes on.
    if (!Factory("worldspawn")) {
        log.Error("the module has no \"worldspawn\" factory");
        mapFailed_ = true;
        return false;
    }

    // A level change (not a new game, not a load) lets the module keep what
    // goes with the players to the next level. Through a landmark in single
    // play the players and what the module marked travel, and the level left
    // is kept for a return.
    Travel travel;
    bool landmarkChange = false;
    if (!newGame && !restoring_ && levelActive_) {
        if (!landmark.empty() && console.GetFloat("deathmatch") == 0)
            landmarkChange = PrepareTransition(name, landmark, fresh, travel);
        else
            RunParmsChangeLevel();
    }
    if (newGame) visitedLevels_.clear();
    // The level as it was left, when it was left through a landmark before
    // (a copy: the list gets the level being left).
    SavedGame returning;
    bool comingBack = false;
    if (landmarkChange) {
        const auto visited = visitedLevels_.find(name);
        if (visited != visitedLevels_.end() && name != mapName_) {
            returning = visited->second;
            comingBack = true;
        }
    }

    inLevelStart_ = true;
    ClearLevel();
    fresh.hitGroupOf = std::move(world.hitGroupOf);  // the models' hit groups outlive the geometry
    world = std::move(fresh);
    mapName_ = name;
    mapFromText_ = text != nullptr;
    mapText_ = text ? *text : std::string();

    // The world and its brush models are models 1.. before anything precaches.
    for (std::size_t i = 0; i < world.Submodels().size(); ++i) {
        char model[16];
        std::snprintf(model, sizeof(model), "*%u", static_cast<unsigned>(i));
        precache.Add("model", model);
    }

    levelTime_ = 1.0;
    levelFrames_ = 0;
    globals.time = 1.0f;
    globals.frame_time = frameTime_;
    globals.force_retouch = 0.f;
    globals.map_name = strings.Alloc(name.c_str());
    globals.start_spot = strings.Alloc(landmark.c_str());
    globals.deathmatch = console.GetFloat("deathmatch");
    globals.coop = console.GetFloat("coop");
    globals.teamplay = console.GetFloat("teamplay");
    globals.max_clients = edicts.MaxClients();
    globals.max_entities = edicts.Max();
    globals.string_base = strings.Base();
    globals.found_secrets = 0.f;

    if (newGame && entries.ResetGlobalState) entries.ResetGlobalState();
    if (newGame && entries.ParmsNewLevel) entries.ParmsNewLevel();

    // The world: edict 0, its keys through slot 6, spawned before anything else.
    edict_s* worldEdict = edicts.At(0);
    worldEdict->free = 0;
    worldEdict->vars.containing_edict = worldEdict;
    worldEdict->vars.classname = strings.Alloc("worldspawn");
    worldEdict->vars.model = strings.Alloc("*0");
    worldEdict->vars.modelindex = 1;
    worldEdict->vars.solid = SOLID_BSP;
    worldEdict->vars.movetype = MOVETYPE_NONE;  // no physics: it only thinks
    if (!world.Submodels().empty()) {
        worldEdict->vars.mins = world.Submodels()[0].mins;
        worldEdict->vars.maxs = world.Submodels()[0].maxs;
        worldEdict->vars.size = worldEdict->vars.maxs - worldEdict->vars.mins;
    }
    // A loaded game brings its own entities; a new level spawns the map's.
    if (restoring_) {
        if (!RestoreSavedEntities(*restoring_)) {
            // Nothing of the refused game stays: no level runs until the next map or load.
            restoreRefused_ = true;
            ClearLevel();
            mapName_.clear();
            mapFromText_ = false;
            mapText_.clear();
            inLevelStart_ = false;
            return false;
        }
        // The engine's own light styles come back with the game.
        for (std::size_t i = 0; i < restoring_->lightStyles.size() && i < lightStyles.size(); ++i)
            lightStyles[i] = restoring_->lightStyles[i];
    } else if (comingBack) {
        RestorePlan plan;
        plan.globalState = false;  // the game's global state goes on
        if (!RestoreSavedEntities(returning, plan)) {
            // As a refused load: nothing of it stays, no level runs.
            log.Error("changelevel: the level left in " + name + " could not be restored");
            visitedLevels_.erase(name);
            ClearLevel();
            mapName_.clear();
            mapFromText_ = false;
            mapText_.clear();
            inLevelStart_ = false;
            mapFailed_ = true;
            return false;
        } else {
            for (std::size_t i = 0; i < returning.lightStyles.size() && i < lightStyles.size(); ++i)
                lightStyles[i] = returning.lightStyles[i];
        }
    } else {
        SpawnMapEntities(fileName);
    }
    if (landmarkChange) {
        travel.record.returned = comingBack;
        ArriveTravellers(travel);
    }

    levelActive_ = true;
    if (restoring_ != nullptr || landmarkChange) clients.LeaveOutUnclaimedPlayers();
    if (entries.ServerActivate) entries.ServerActivate(edicts.Base(), edicts.HighestUsed() + 1, edicts.MaxClients());
    precache.Close();
    if (!encodersRegistered_ && entries.RegisterEncoders) {
        encodersRegistered_ = true;
        entries.RegisterEncoders();
    }
    // Connected clients take their slots again; then the baselines.
    clients.LevelStarted(restoring_ != nullptr || landmarkChange);
    inLevelStart_ = false;

    if (printLevelStart) log.Print("Level \"" + name + "\" started\n");
    // A level change asked for during the spawn waits for the end of the first frame.
    return true;
}

}  // namespace host
