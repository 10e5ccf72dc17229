// The host's saved-game file: writing it, and reading it back with every
// number checked, since a file on disk may be cut short or altered.
#include "saved_game.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

namespace host {

namespace {

// Turns a SavedGame into one flat byte string and back; the disk access itself happens in the
// callers. EncodeSavedGame appends the fields through Writer in a fixed order and checks nothing.
// DecodeSavedGame pulls them in the same order through Reader, whose position only moves forward,
// so a change to one side needs the same change in the other and a new version number. Values are
// judged as they arrive, except row offsets, which wait until the size of the data is known.
constexpr char kMagic[8] = {'S', 'R', 'L', 'S', 'A', 'V', 'E', '1'};
constexpr std::uint32_t kVersion = 2;  // 2: the light styles after the time
// With its closing NUL, a name of 31 characters exactly fills the 32-byte map name field that the
// restore code copies it into.
constexpr std::uint32_t kMaxMapName = 31;
constexpr std::uint32_t kMaxMapText = 16u * 1024u * 1024u;
constexpr std::uint32_t kMaxTokenName = 1024;
constexpr std::uint32_t kMaxClassName = 255;
constexpr std::uint32_t kMaxLightStyles = 64;
constexpr std::uint32_t kMaxLightStyle = 255;

// Numbers go out as their bytes in memory, without padding or conversion, so the byte order in the
// file is that of the machine.
class Writer {
public:
    void Bytes(const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }
    void U32(std::uint32_t value) { Bytes(&value, sizeof(value)); }
    void I32(std::int32_t value) { Bytes(&value, sizeof(value)); }
    void F32(float value) { Bytes(&value, sizeof(value)); }
    void Text(const std::string& text) {
        U32(static_cast<std::uint32_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    std::string out;
};

// Holds a reference to the bytes, not a copy, so they must outlive the reader. The position never
// passes the end of the data.
class Reader {
public:
    explicit Reader(const std::string& bytes) : data_(bytes) {}
    bool Bytes(void* out, std::size_t size) {
        // Subtracting cannot wrap because at_ is at most the size, whereas at_ + size could. With
        // 20 bytes and at_ at 18, a 4-byte read finds 2 left and fails without moving.
        if (data_.size() - at_ < size) return Fail("the file is truncated");
        std::memcpy(out, data_.data() + at_, size);
        at_ += size;
        return true;
    }
    bool U32(std::uint32_t& value) { return Bytes(&value, sizeof(value)); }
    bool I32(std::int32_t& value) { return Bytes(&value, sizeof(value)); }
    bool F32(float& value) { return Bytes(&value, sizeof(value)); }
    bool Text(std::string& text, std::uint32_t maxLength, const char* what) {
        std::uint32_t length = 0;
        if (!U32(length)) return false;
        // The length comes from the file, so it is held to the caller's limit and to the bytes
        // left before any text is copied.
        if (length > maxLength) return Fail(std::string(what) + " is too long");
        if (data_.size() - at_ < length) return Fail("the file is truncated");
        text.assign(data_.data() + at_, length);
        at_ += length;
        // Restoring hands names on as C strings, which an inner NUL would silently cut short.
        if (text.find('\0') != std::string::npos) return Fail(std::string(what) + " holds a NUL");
        return true;
    }
    // Keeps the first reason only, and returns false so that a failing read can return it
    // directly.
    bool Fail(const std::string& reason) {
        if (error.empty()) error = reason;
        return false;
    }
    std::size_t Left() const { return data_.size() - at_; }
    std::string error;

private:
    const std::string& data_;
    std::size_t at_ = 0;
};

// The name selects the map file to start, so slashes and ".." are refused; a single dot inside a
// name is fine.
bool MapNameValid(const std::string& name) {
    if (name.empty() || name.size() > kMaxMapName || name.find("..") != std::string::npos) return false;
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

bool IsValidSaveName(const std::string& name) {
    if (name.empty() || name.size() > 63 || name[0] == '.') return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// Does not check the name: callers run IsValidSaveName first, which lets no slash through, so the
// path stays inside save/.
std::string SaveFileName(const std::string& name) { return "save/" + name + ".sav"; }

std::string EncodeSavedGame(const SavedGame& game) {
    Writer w;
    w.Bytes(kMagic, sizeof(kMagic));
    w.U32(kVersion);
    w.Text(game.mapName);
    const std::uint8_t fromText = game.fromText ? 1 : 0;
    w.Bytes(&fromText, 1);
    // The text is present only when the flag before it is 1; the decoder relies on that to know
    // whether to read it.
    if (game.fromText) w.Text(game.mapText);
    w.F32(game.time);
    w.U32(static_cast<std::uint32_t>(game.lightStyles.size()));
    for (const std::string& style : game.lightStyles) w.Text(style);
    w.U32(static_cast<std::uint32_t>(game.tokenCount));
    w.U32(static_cast<std::uint32_t>(game.tokens.size()));
    // Only filled slots are listed, each with its number: names in slots 3 and 900 of a 4096-slot
    // table take two records.
    for (const SavedToken& token : game.tokens) {
        w.U32(static_cast<std::uint32_t>(token.slot));
        w.Text(token.name);
    }
    w.U32(static_cast<std::uint32_t>(game.rows.size()));
    for (const SavedRow& row : game.rows) {
        w.I32(row.id);
        w.I32(row.location);
        w.I32(row.size);
        w.I32(row.flags);
        w.Text(row.className);
    }
    w.U32(static_cast<std::uint32_t>(game.globalsLocation));
    w.U32(static_cast<std::uint32_t>(game.data.size()));
    w.Bytes(game.data.data(), game.data.size());
    return w.out;
}

// Fills a local SavedGame and hands it over only at the end, so on failure game keeps what it
// held.
bool DecodeSavedGame(const std::string& bytes, int maxEntities, SavedGame& game, std::string& error) {
    Reader r(bytes);
    SavedGame out;
    // The reader's own reason wins over the one given here, which is why a failed read passes an
    // empty string. A file shorter than the magic is therefore reported as truncated.
    auto fail = [&](const std::string& reason) {
        error = r.error.empty() ? reason : r.error;
        return false;
    };

    char magic[sizeof(kMagic)];
    std::uint32_t version = 0;
    if (!r.Bytes(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0)
        return fail("not a saved game");
    if (!r.U32(version)) return fail("");
    if (version != kVersion) return fail("saved by another version (" + std::to_string(version) + ")");
    if (!r.Text(out.mapName, kMaxMapName, "the map name")) return fail("");
    if (!MapNameValid(out.mapName)) return fail("the map name is not a valid map name");
    std::uint8_t fromText = 0;
    if (!r.Bytes(&fromText, 1)) return fail("");
    if (fromText > 1) return fail("the map source flag is not 0 or 1");
    out.fromText = fromText == 1;
    if (out.fromText && !r.Text(out.mapText, kMaxMapText, "the map text")) return fail("");
    if (!r.F32(out.time)) return fail("");
    // A NaN or an infinity is a readable float, so it has to be refused separately.
    if (!std::isfinite(out.time)) return fail("the saved time is not a number");
    std::uint32_t styles = 0;
    if (!r.U32(styles)) return fail("");
    if (styles > kMaxLightStyles) return fail("more light styles than there are");
    out.lightStyles.resize(styles);
    for (std::string& style : out.lightStyles)
        if (!r.Text(style, kMaxLightStyle, "a light style")) return fail("");

    std::uint32_t tokenCount = 0, used = 0;
    if (!r.U32(tokenCount) || !r.U32(used)) return fail("");
    if (tokenCount < 1 || tokenCount > 65536) return fail("the token table size is out of range");
    if (used > tokenCount) return fail("more tokens than token slots");
    out.tokenCount = static_cast<int>(tokenCount);
    std::set<std::uint32_t> slots;
    for (std::uint32_t i = 0; i < used; ++i) {
        std::uint32_t slot = 0;
        SavedToken token;
        if (!r.U32(slot) || !r.Text(token.name, kMaxTokenName, "a token")) return fail("");
        // The slot later indexes a pointer table of tokenCount entries, so it must be below that
        // count.
        if (slot >= tokenCount) return fail("a token slot is out of range");
        if (token.name.empty()) return fail("a token is empty");
        // insert reports false for a slot already seen; a second name would replace the first in
        // the token table.
        if (!slots.insert(slot).second) return fail("a token slot is used twice");
        token.slot = static_cast<int>(slot);
        out.tokens.push_back(std::move(token));
    }

    std::uint32_t rowCount = 0;
    if (!r.U32(rowCount)) return fail("");
    if (rowCount > static_cast<std::uint32_t>(maxEntities)) return fail("more entities than this server has edicts");
    std::set<int> ids;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        SavedRow row;
        if (!r.I32(row.id) || !r.I32(row.location) || !r.I32(row.size) || !r.I32(row.flags) ||
            !r.Text(row.className, kMaxClassName, "a class name"))
            return fail("");
        if (row.id < 0 || row.id >= maxEntities) return fail("an entity number is out of range");
        // Each row claims the edict of its own number, so two rows with one id would compete for
        // it.
        if (!ids.insert(row.id).second) return fail("an entity number is used twice");
        if (row.location < 0 || row.size < 0) return fail("an entity's data offset is negative");
        // A row with size 0 may go without a class name, but one with data needs it to find the
        // factory that creates its object.
        if (row.size > 0 && row.className.empty()) return fail("a saved entity has no class name");
        out.rows.push_back(std::move(row));
    }

    std::uint32_t globals = 0, dataSize = 0;
    if (!r.U32(globals) || !r.U32(dataSize)) return fail("");
    if (dataSize > kMaxSaveData) return fail("the data is larger than a saved game may be");
    if (r.Left() < dataSize) return fail("the file is truncated");
    // The data is the last field, so the bytes left must match its stated size exactly, neither
    // fewer nor more.
    if (r.Left() > dataSize) return fail("the file has bytes after its data");
    out.data.resize(dataSize);
    if (dataSize && !r.Bytes(&out.data[0], dataSize)) return fail("");
    // Equality is allowed: the global state then starts at the very end and is empty.
    if (globals > dataSize) return fail("the global state lies outside the data");
    out.globalsLocation = static_cast<int>(globals);
    // Negative values were refused above, so the casts keep their value, and testing location
    // first stops the subtraction from wrapping. With 100 bytes of data and location 90, a size of
    // 10 fits and 11 is refused.
    for (const SavedRow& row : out.rows)
        if (static_cast<std::uint32_t>(row.location) > dataSize ||
            static_cast<std::uint32_t>(row.size) > dataSize - static_cast<std::uint32_t>(row.location))
            return fail("an entity's data lies outside the data");

    game = std::move(out);
    return true;
}

}  // namespace host
