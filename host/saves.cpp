// Saved games: "save NAME" and "load NAME" drive the module's save and
// restore entry points over a buffer, an entity table and a token table of
// the host's own, kept in save/NAME.sav under the game directory.
//
// Save: a row per used edict (id = its number), DispatchSave for each with
// current_entity on its row, then SaveGlobalState after the entities.
// Load: a fresh level of the saved map without its map entities, the global
// state first, then every saved edict created in its own slot with its
// class's object, and only then DispatchRestore for each, so references
// between entities find their edicts and objects.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "runtime.h"
#include "saved_game.h"

namespace host {

namespace {

constexpr int kFirstBufferSize = 1 << 20;
constexpr int kLargestBufferSize = static_cast<int>(kMaxSaveData);

void CopyMapName(char (&out)[32], const std::string& name) { std::snprintf(out, sizeof(out), "%s", name.c_str()); }

}  // namespace

bool Runtime::SaveGame(const std::string& name, std::string& error) {
    auto fail = [&](const std::string& reason) {
        error = reason;
        log.Error("save: " + reason);
        return false;
    };
    if (!IsValidSaveName(name)) return fail("\"" + name + "\" is not a saved-game name (letters, digits, _ - .)");
    if (!levelActive_ || inLevelStart_) return fail("no level is running");
    if (!entries.DispatchSave || !entries.SaveGlobalState) return fail("the module cannot save");

    SavedGame game;
    std::string reason;
    if (!CaptureLevel(game, LevelCapture(), reason)) return fail(reason);
    const std::string file = SaveFileName(name);
    if (!files.Write(file, EncodeSavedGame(game))) return fail("cannot write " + file);
    log.Print("Game saved to " + file + "\n");
    return true;
}

bool Runtime::CaptureLevel(SavedGame& game, const LevelCapture& how, std::string& error) {
    const int slots = edicts.HighestUsed() + 1;
    for (int capacity = kFirstBufferSize;; capacity *= 4) {
        std::vector<char> buffer(static_cast<std::size_t>(capacity));
        std::vector<char*> tokens(kSaveTokenSlots, nullptr);
        std::vector<ENTITYTABLE> table(static_cast<std::size_t>(slots));
        for (int i = 0; i < slots; ++i) {
            table[static_cast<std::size_t>(i)].id = i;
            table[static_cast<std::size_t>(i)].edict = edicts.At(i)->free ? nullptr : edicts.At(i);
        }
        saverestore_s save{};
        save.pBaseData = buffer.data();
        save.pCurrentData = save.pBaseData;
        save.bufferSize = capacity;
        save.tokenCount = kSaveTokenSlots;
        save.pTokens = tokens.data();
        save.tableCount = slots;
        save.pTable = table.data();
        save.time = globals.time;
        save.fUseLandmark = how.useLandmark ? 1 : 0;
        save.vecLandmarkOffset = how.landmarkOffset;
        CopyMapName(save.szCurrentMapName, mapName_);

        globals.save_data = &save;
        if (how.connections && entries.ParmsChangeLevel) {
            // The module lists the level's connections and marks in the
            // table what travels through each.
            entries.ParmsChangeLevel();
            const int count = std::clamp(save.connectionCount, 0, MAX_LEVEL_CONNECTIONS);
            how.connections->assign(save.levelList, save.levelList + count);
        }
        for (int i = 0; i < slots; ++i) {
            edict_s* e = table[static_cast<std::size_t>(i)].edict;
            if (!e || e->free) continue;
            save.currentIndex = i;
            entries.DispatchSave(e, &save);
        }
        const int globalsAt = save.size;
        entries.SaveGlobalState(&save);
        globals.save_data = nullptr;

        // A full buffer means the module overflowed it: try a larger one.
        if (save.size >= save.bufferSize) {
            if (capacity >= kLargestBufferSize) {
                error = "the game does not fit in a saved game";
                return false;
            }
            continue;
        }

        game = SavedGame();
        game.mapName = mapName_;
        game.fromText = mapFromText_;
        if (mapFromText_) game.mapText = mapText_;
        game.time = save.time;
        game.lightStyles.assign(lightStyles.begin(), lightStyles.end());
        game.tokenCount = save.tokenCount;
        for (int slot = 0; slot < save.tokenCount; ++slot)
            if (tokens[static_cast<std::size_t>(slot)]) game.tokens.push_back({slot, tokens[static_cast<std::size_t>(slot)]});
        // Rows that hold no data are left out: a reference to such an
        // entity finds no row on restore and reads as none.
        for (const ENTITYTABLE& row : table) {
            if (row.size <= 0) continue;
            game.rows.push_back({row.id, row.location, row.size, row.flags, row.classname ? strings.Text(row.classname) : ""});
        }
        game.globalsLocation = globalsAt;
        game.data.assign(buffer.data(), static_cast<std::size_t>(save.size));
        return true;
    }
}

bool Runtime::LoadGame(const std::string& name, std::string& error) {
    auto fail = [&](const std::string& reason) {
        error = reason;
        loadFailed_ = true;
        log.Error("load: " + reason);
        return false;
    };
    if (!IsValidSaveName(name)) return fail("\"" + name + "\" is not a saved-game name (letters, digits, _ - .)");
    if (!module_) return fail("no module loaded");
    if (!entries.DispatchRestore || !entries.RestoreGlobalState) return fail("the module cannot restore");

    const std::string file = SaveFileName(name);
    std::string bytes;
    if (!files.Read(file, bytes)) return fail("no saved game " + file);
    SavedGame game;
    std::string reason;
    // Checked whole before anything changes: a damaged file leaves the running level alone.
    if (!DecodeSavedGame(bytes, edicts.Max(), game, reason)) return fail(file + " is damaged: " + reason);
    // Every level runs on its world: a game without one cannot be loaded.
    bool hasWorld = false;
    for (const SavedRow& row : game.rows)
        if (row.id == 0) hasWorld = row.className == "worldspawn";
    if (!hasWorld) return fail(file + " is damaged: it holds no world");

    if (Busy()) {
        // Not in the middle of a frame: the load replaces any level change asked for in it.
        pendingLoad_ = name;
        levelPending_ = false;
        return true;
    }
    restoring_ = &game;
    restoreRefused_ = false;
    const bool started = StartLevel(game.mapName, game.fromText ? &game.mapText : nullptr, false);
    restoring_ = nullptr;
    if (restoreRefused_)
        return fail(file + " is damaged: its world could not be restored; the load is refused and no level is running");
    if (!started) return fail("the saved game's map \"" + game.mapName + "\" could not be loaded");
    log.Print("Game loaded from " + file + "\n");
    return true;
}

bool Runtime::RestoreSavedEntities(const SavedGame& game) { return RestoreSavedEntities(game, RestorePlan()); }

bool Runtime::RestoreSavedEntities(const SavedGame& game, const RestorePlan& plan) {
    std::vector<char> buffer(game.data.begin(), game.data.end());
    buffer.push_back('\0');  // never an empty block, even for no data
    std::deque<std::string> names;  // stable copies the token slots point at
    std::vector<char*> tokens(static_cast<std::size_t>(game.tokenCount), nullptr);
    for (const SavedToken& token : game.tokens) {
        names.push_back(token.name);
        tokens[static_cast<std::size_t>(token.slot)] = &names.back()[0];
    }
    std::vector<ENTITYTABLE> table(game.rows.size());
    for (std::size_t i = 0; i < game.rows.size(); ++i) {
        const SavedRow& row = game.rows[i];
        table[i].id = row.id;
        table[i].location = row.location;
        table[i].size = row.size;
        table[i].flags = row.flags;
        table[i].classname = strings.Alloc(row.className.c_str());
    }

    saverestore_s save{};
    save.pBaseData = buffer.data();
    save.bufferSize = static_cast<int>(game.data.size());
    save.tokenCount = game.tokenCount;
    save.pTokens = tokens.data();
    save.tableCount = static_cast<int>(table.size());
    save.pTable = table.data();
    save.currentIndex = -1;
    save.time = globals.time;
    // A saved game's positions are this map's own: a landmark at no offset,
    // so players stay where they were saved. Travellers of a level change
    // come relative to the landmark.
    save.fUseLandmark = plan.useLandmark ? 1 : 0;
    save.vecLandmarkOffset = plan.landmarkOffset;
    std::snprintf(save.szLandmarkName, sizeof(save.szLandmarkName), "%s", plan.landmarkName.c_str());
    CopyMapName(save.szCurrentMapName, mapName_);
    globals.save_data = &save;

    // The global state first: restoring an entity consults it. A level
    // change keeps the state the game has now.
    if (plan.globalState) {
        save.size = game.globalsLocation;
        save.pCurrentData = save.pBaseData + game.globalsLocation;
        entries.RestoreGlobalState(&save);
    }

    for (std::size_t i = 0; i < table.size(); ++i) {
        const SavedRow& row = game.rows[i];
        if (plan.only && !plan.only->count(row.id)) continue;
        edict_s* e = nullptr;
        if (plan.freshEdicts && row.id > edicts.MaxClients()) {
            // A traveller takes whatever slot is free in the new level.
            e = edicts.Create();
            if (!e) {
                log.Print("changelevel: no free edict for a travelling " + row.className + "\n");
                continue;
            }
        } else {
            e = edicts.At(row.id);
            if (row.id != 0) {
                if (!e->free) continue;  // cannot happen after a level clear; never overwrite
                edicts.Claim(row.id);
            }
        }
        e->vars.classname = table[i].classname;
        if (!RunFactory(e, row.className.c_str())) {
            char note[320];
            std::snprintf(note, sizeof(note), "load: the module has no class \"%s\"; entity %d left out\n",
                          row.className.c_str(), row.id);
            log.Print(note);
            if (row.id == 0) {
                globals.save_data = nullptr;
                return false;
            }
            edicts.Free(e);
            continue;
        }
        table[i].edict = e;
    }

    for (std::size_t i = 0; i < table.size(); ++i) {
        edict_s* e = table[i].edict;
        if (!e || e->free) continue;  // an earlier restore may have removed it
        const int serial = e->serial_number;
        save.currentIndex = static_cast<int>(i);
        save.size = table[i].location;
        save.pCurrentData = save.pBaseData + table[i].location;
        const int result = entries.DispatchRestore(e, &save, 0);
        if (result < 0 && game.rows[i].id == 0) {
            // Without its world (precaches, rules) the level cannot run: the
            // whole load is refused.
            globals.save_data = nullptr;
            return false;
        }
        // -1: the module wants it gone.
        if (result < 0 && !e->free && e->serial_number == serial) edicts.Free(e);
    }
    globals.save_data = nullptr;
    return true;
}

void Runtime::RegisterSaveCommands() {
    console.AddCommand("save", [this] {
        if (console.Argc() < 2) return log.Print("usage: save NAME\n");
        std::string error;
        SaveGame(console.Argv(1), error);
    });
    console.AddCommand("load", [this] {
        if (console.Argc() < 2) return log.Print("usage: load NAME\n");
        std::string error;
        LoadGame(console.Argv(1), error);
    });
}

}  // namespace host
