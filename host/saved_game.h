// The host's saved-game file: what the engine keeps of a save besides the
// module's own bytes. The module writes its entities and the global entity
// state into one buffer; the host keeps that buffer, the entity table (one
// row per edict slot, id = edict number), the token table the module filled
// with its field and chunk names, and the level to restore them into.
//
// Layout (little-endian, i386): "SRLSAVE1", version, map name, map text
// (for levels started from text), time, the light styles (a count and
// texts), token table size and the used
// slots, the entity rows, where the global state starts, the data. A text
// is a 32-bit length and its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SavedRow {
    int id = 0;        // edict number
    int location = 0;  // offset of the entity's data in the buffer
    int size = 0;      // 0: nothing saved (free slot, no object, never saved)
    int flags = 0;
    std::string className;
};

struct SavedToken {
    int slot = 0;
    std::string name;
};

struct SavedGame {
    std::string mapName;
    bool fromText = false;  // the level was built from map text, kept below
    std::string mapText;
    float time = 0.f;       // the level time of the save (the data's time base)
    std::vector<std::string> lightStyles;  // the engine's light styles, by style (at most 64)
    int tokenCount = 0;     // size of the token table
    std::vector<SavedToken> tokens;
    std::vector<SavedRow> rows;
    int globalsLocation = 0;  // where the global entity state starts in data
    std::string data;
};

// Limits of what a saved game may hold.
constexpr int kSaveTokenSlots = 4096;
constexpr std::size_t kMaxSaveData = 64u * 1024u * 1024u;

std::string EncodeSavedGame(const SavedGame& game);
// Reads and checks a saved game: every size, count, index and offset must
// lie inside the file and inside the given number of edict slots. False,
// with the reason, for anything else.
bool DecodeSavedGame(const std::string& bytes, int maxEntities, SavedGame& game, std::string& error);

// A saved-game name: 1 to 63 characters of letters, digits, '_', '-' and
// '.', not starting with '.'.
bool IsValidSaveName(const std::string& name);
std::string SaveFileName(const std::string& name);  // "save/NAME.sav"

}  // namespace host
