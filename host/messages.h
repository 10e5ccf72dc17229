// Network messages the module writes: recorded whole, checked against the
// registered user-message sizes, and queued for every client that gets them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/vector.h"

namespace host {

class Log;

// Text in double quotes with C escapes (\n, \", \x01...), as the logs print it.
std::string QuotedText(const std::string& text);

enum class WriteKind { Byte, Char, Short, Long, Angle, Coord, String, Entity };

struct MessageWrite {
    WriteKind kind;
    int ivalue = 0;      // raw int of byte, char, short, long, entity
    float fvalue = 0.f;  // angle and coord as given
    std::string text;    // string writes
    bool outOfRange = false;  // a byte, char or short value that does not fit its size
};

struct RecordedMessage {
    int frame = 0;
    int dest = 0;
    int type = 0;
    std::string name;  // user-message name, or "" for engine messages
    bool hasOrigin = false;
    Vector origin;
    int target = -1;  // edict number of dest 1/8, else -1
    std::vector<MessageWrite> writes;
    std::vector<std::uint8_t> bytes;  // the payload as it goes on the wire
    std::vector<int> receivers;      // client numbers (1-based) it was queued for
    bool dropped = false;            // a one-client message to an empty slot
};

// A payload write under its field name.
struct MessageField {
    std::string name;
    const MessageWrite* write;
};

// Engine errors: a Begin inside a message (the open one is dropped), a
// write or End outside one, a bad destination or type, a missing target or
// origin, and a user message off its registered size or over 192 bytes.
class Messages {
public:
    explicit Messages(Log& log) : log_(log) {}

    // User messages: ids from 64 up, never an engine message number; the
    // same id for the same name across calls and levels.
    int Register(const std::string& name, int size);
    int IdOf(const std::string& name) const;  // 0 unknown
    int SizeOf(int id) const;                 // registered size, -2 unknown
    std::string NameOf(int id) const;

    void Begin(int dest, int type, const float* origin, int target, int frame);
    void End();
    void Write(const MessageWrite& write);
    bool InMessage() const { return open_; }

    // Who gets a message: set by the runtime before End is called.
    std::vector<int> (*receiversFor)(int dest, int target, void* user) = nullptr;
    void* receiversUser = nullptr;
    bool (*slotInUse)(int target, void* user) = nullptr;

    const std::vector<RecordedMessage>& All() const { return all_; }
    std::vector<const RecordedMessage*> Named(const std::string& name) const;
    std::vector<const RecordedMessage*> ReceivedBy(int client) const;
    std::vector<const RecordedMessage*> ReceivedBy(int client, int frame) const;
    void Clear() { all_.clear(); }
    // Forgets the oldest messages past limit; answers how many went.
    std::size_t Trim(std::size_t limit);

    // One line per message for "msglog on": MSG <dest> <name or number> [to <client>] payload...
    // (no line feed). A temporary effect shows "TE <n>" for its first byte;
    // strings are quoted with C escapes; " (dropped)" ends a dropped one.
    static std::string Describe(const RecordedMessage& message);
    // The writes under their field names, for the layouts the host knows
    // (message_fields.cpp): the HUD text effect (TE 29, its first byte
    // "type"), the beams (TE 0, 1, 8, 24, 22), explosion, smoke, sparks and
    // bubbles (TE 3, 5, 9, 105), and the user messages "TextMsg", "SayText", "HudText",
    // "ScreenShake", "ScreenFade" by registered name. A field that only some
    // payloads carry (the HUD text's fxtime) is named only when present;
    // writes beyond a layout, and every write of an unknown one, are named
    // by their position ("#1" is the first write).
    static std::vector<MessageField> Fields(const RecordedMessage& message);
    // One named field's write, or null.
    static const MessageWrite* Field(const RecordedMessage& message, const std::string& name);
    bool echo = false;  // msglog

private:
    Log& log_;
    std::map<std::string, int> ids_;
    std::map<int, std::pair<std::string, int>> byId_;
    int nextId_ = 64;
    bool open_ = false;
    RecordedMessage current_;
    std::vector<RecordedMessage> all_;
};

}  // namespace host
