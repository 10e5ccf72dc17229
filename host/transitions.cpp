// Landmark level changes in single play: the level left is saved and kept
// (coming back restores it as it was left), the players and the entities
// the module marked for the connection taken travel relative to the
// landmark, and they are restored around the same landmark in the next
// level, which is either started fresh or restored as it was left.
#include <cstring>

#include "runtime.h"
#include "saved_game.h"

namespace host {

namespace {

// The origin of the named info_landmark among the level's edicts.
bool FindLandmark(Runtime& r, const std::string& name, Vector& origin) {
    for (int i = 1; i <= r.edicts.HighestUsed(); ++i) {
        const edict_s* e = r.edicts.Used(i);
        if (!e) continue;
        if (r.strings.Text(e->vars.classname) == std::string("info_landmark") &&
            r.strings.Text(e->vars.targetname) == name) {
            origin = e->vars.origin;
            return true;
        }
    }
    return false;
}

bool WorldHasLandmark(const World& world, const std::string& name) {
    for (const MapEntity& m : world.Entities())
        if (m.Get("classname") == "info_landmark" && m.Get("targetname") == name) return true;
    return false;
}

}  // namespace

bool Runtime::PrepareTransition(const std::string& next, const std::string& landmark, const World& nextWorld,
                                Travel& travel) {
    if (!entries.DispatchSave || !entries.SaveGlobalState || !entries.DispatchRestore) return false;
    TransitionRecord& record = travel.record;
    record.frame = frame_;
    record.from = mapName_;
    record.to = next;
    record.landmark = landmark;
    record.useLandmark = WorldHasLandmark(nextWorld, landmark);
    FindLandmark(*this, landmark, record.oldLandmark);

    // What travels, saved relative to the landmark; the module marks it
    // while it lists the connections.
    std::vector<LEVELLIST> connections;
    LevelCapture carried;
    carried.useLandmark = true;
    carried.landmarkOffset = record.oldLandmark;
    carried.connections = &connections;
    std::string error;
    if (!CaptureLevel(travel.travellers, carried, error)) {
        log.Error("changelevel: " + error);
        return false;
    }
    std::string list;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const LEVELLIST& row = connections[i];
        const std::string map(row.mapName, strnlen(row.mapName, sizeof(row.mapName)));
        const std::string mark(row.landmarkName, strnlen(row.landmarkName, sizeof(row.landmarkName)));
        list += (i ? ";" : "") + map + " " + mark;
        if (record.connection < 0 && map == next && mark == landmark) record.connection = static_cast<int>(i);
    }
    Record("ParmsChangeLevel", {static_cast<float>(connections.size())}, list);

    // The players always go; with the landmark in the next level, so does
    // what the module marked for this connection; without it, only what
    // the players carry.
    const int bit = record.connection >= 0 ? (1 << record.connection) : 0;
    const auto isClient = [&](const edict_s* e) {
        const int n = e ? edicts.NumberOf(e) : -1;
        return n >= 1 && n <= edicts.MaxClients() && clients.Connected(n);
    };
    for (const SavedRow& row : travel.travellers.rows) {
        const edict_s* e = edicts.Used(row.id);
        if (!e) continue;
        bool goes = false;
        if (row.id >= 1 && row.id <= edicts.MaxClients()) goes = isClient(e);
        else if (record.useLandmark) goes = (row.flags & bit) != 0;
        else goes = isClient(e->vars.aiment) || isClient(e->vars.owner);
        if (goes) travel.ids.insert(row.id);
    }
    record.travellers = static_cast<int>(travel.ids.size());

    // The level left, as it is, without what went on.
    SavedGame kept;
    if (!CaptureLevel(kept, LevelCapture(), error)) {
        log.Error("changelevel: " + error);
        return false;
    }
    std::vector<SavedRow> stay;
    for (const SavedRow& row : kept.rows)
        if (!travel.ids.count(row.id)) stay.push_back(row);
    kept.rows.swap(stay);
    visitedLevels_[mapName_] = std::move(kept);
    return true;
}

void Runtime::ArriveTravellers(Travel& travel) {
    TransitionRecord& record = travel.record;
    RestorePlan plan;
    plan.globalState = false;
    plan.only = &travel.ids;
    plan.freshEdicts = true;
    plan.landmarkName = record.landmark;
    // Without the landmark the players start at a spawn point.
    plan.useLandmark = record.useLandmark && FindLandmark(*this, record.landmark, record.landmarkOffset);
    record.useLandmark = plan.useLandmark;
    plan.landmarkOffset = record.landmarkOffset;
    globals.landmark_offset = record.landmarkOffset;
    if (!travel.ids.empty()) RestoreSavedEntities(travel.travellers, plan);
    transitions.push_back(record);
}

}  // namespace host
