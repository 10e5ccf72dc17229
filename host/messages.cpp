// Network messages: each one is checked, recorded whole and handed to the
// clients the runtime names. The wire bytes follow the engine's writers.
#include "messages.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/const.h"
#include "log.h"
#include "records.h"

namespace host {

namespace {

// Builds one message at a time and keeps the finished ones in a list that can be searched.
// Register hands out numbers for user-message names; Begin opens current_, each Write adds both
// the value as given and its wire bytes, and End checks the length, works out the receivers and
// moves the message into all_. Mistakes are logged and mostly do not stop the message, so a faulty
// one is still recorded for inspection. Only a write or an End without an open message is ignored.
constexpr int kFirstUserMessage = 64;
constexpr int kLastMessageType = 255;  // the type is one byte on the wire
constexpr std::size_t kMaxUserPayload = 192;
constexpr int kVariableSize = -1;
// Kept apart from kVariableSize so that a caller can tell an unregistered number from a variable
// length; both are negative, so End compares neither with the payload length.
constexpr int kUnknownSize = -2;
// Engine message numbers a user message must never take (all below 64 today).
constexpr int kEngineMessages[] = {SVC_TEMPENTITY, SVC_INTERMISSION, SVC_WEAPONANIM, SVC_ROOMTYPE, SVC_DIRECTOR};

bool IsEngineNumber(int id) {
    for (int n : kEngineMessages)
        if (n == id) return true;
    return id < kFirstUserMessage;
}

bool NeedsTarget(int dest) { return dest == MSG_ONE || dest == MSG_ONE_UNRELIABLE; }
// The range test relies on the destinations that need an origin having consecutive numbers between
// these two constants.
bool NeedsOrigin(int dest) { return dest >= MSG_PVS && dest <= MSG_PAS_R; }

// Float to int as the writers do, without undefined conversions.
int ToInt(double v) {
    // NaN and the infinities become 0; finite values beyond the int range are clamped below, and
    // the rest lose their fraction toward zero, so -12.9 gives -12.
    if (!std::isfinite(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

void Put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    // The low byte goes first and bits above size bytes are dropped: 0x1234 with size 2 is stored
    // as 34 12.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so that bytes from 128 up are not negative, which would pass the c < 32
    // test below; they are copied through as they are, and UTF-8 text stays whole.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 32 || c == 127) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string DescribeWrite(const MessageWrite& w) {
    char buf[64];
    switch (w.kind) {
        case WriteKind::String: return Quote(w.text);
        case WriteKind::Angle:
        case WriteKind::Coord: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(w.fvalue)); return buf;
        // Prints the value the caller gave, not the truncated wire byte: a Byte write of 300 shows
        // as 300.
        default: std::snprintf(buf, sizeof buf, "%d", w.ivalue); return buf;
    }
}

}  // namespace

int Messages::Register(const std::string& name, int size) {
    if (name.empty()) {
        log_.EngineError("RegisterUserMessage: empty name");
        return 0;
    }
    auto found = ids_.find(name);
    // A known name gets its number back even when the numbers have run out. The size passed this
    // time is not looked at; the first registration's size stays in force.
    if (found != ids_.end()) return found->second;
    while (nextId_ <= kLastMessageType && IsEngineNumber(nextId_)) ++nextId_;
    // Numbers run from 64 to 255, so at most 192 different names can be registered.
    if (nextId_ > kLastMessageType) {
        log_.EngineError("RegisterUserMessage: no message number left for \"" + name + "\"");
        return 0;
    }
    // Sizes from -1 to 192 pass. Another size is reported, but the name still gets its number and
    // keeps the size given.
    if (size < kVariableSize || size > static_cast<int>(kMaxUserPayload)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "RegisterUserMessage: \"%.64s\" has an impossible size %d", name.c_str(), size);
        log_.EngineError(buf);
    }
    const int id = nextId_++;
    ids_[name] = id;
    byId_[id] = {name, size};
    return id;
}

int Messages::IdOf(const std::string& name) const {
    auto found = ids_.find(name);
    // 0 can stand for unknown because Register hands out no number below 64.
    return found == ids_.end() ? 0 : found->second;
}

int Messages::SizeOf(int id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? kUnknownSize : found->second.second;
}

std::string Messages::NameOf(int id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? std::string() : found->second.first;
}

// The checks are independent: one call can log several errors, and the message is opened in each
// case. Writes and End therefore still pair up with a faulty Begin.
void Messages::Begin(int dest, int type, const float* origin, int target, int frame) {
    char buf[160];
    if (open_) {
        std::snprintf(buf, sizeof buf, "MessageBegin (type %d) inside an open message (type %d); the open one is dropped",
                      type, current_.type);
        log_.EngineError(buf);
    }
    if (dest < MSG_BROADCAST || dest > MSG_SPEC) {
        std::snprintf(buf, sizeof buf, "MessageBegin: bad destination %d (type %d)", dest, type);
        log_.EngineError(buf);
    }
    if (type < 0 || type > kLastMessageType || (type >= kFirstUserMessage && byId_.count(type) == 0)) {
        std::snprintf(buf, sizeof buf, "MessageBegin: unknown message type %d", type);
        log_.EngineError(buf);
    }
    if (NeedsTarget(dest) && target < 0) {
        std::snprintf(buf, sizeof buf, "MessageBegin: destination %d (type %d) without an entity", dest, type);
        log_.EngineError(buf);
    }
    if (NeedsOrigin(dest) && origin == nullptr) {
        std::snprintf(buf, sizeof buf, "MessageBegin: destination %d (type %d) without an origin", dest, type);
        log_.EngineError(buf);
    }
    // Starts from a fresh record, so nothing of a dropped message, such as its writes or origin,
    // leaks into this one.
    current_ = RecordedMessage();
    current_.frame = frame;
    current_.dest = dest;
    current_.type = type;
    current_.name = type >= kFirstUserMessage ? NameOf(type) : std::string();
    if (origin != nullptr) {
        current_.hasOrigin = true;
        current_.origin = Vector(origin[0], origin[1], origin[2]);
    }
    current_.target = target;
    open_ = true;
}

void Messages::Write(const MessageWrite& write) {
    if (!open_) {
        log_.EngineError("message write outside a message");
        return;
    }
    // A copy, since outOfRange is set here and the caller's write is const. A value that does not
    // fit is flagged but still written: Byte 300 goes out as 44.
    MessageWrite w = write;
    auto& bytes = current_.bytes;
    switch (w.kind) {
        case WriteKind::Byte:
            w.outOfRange = w.ivalue < 0 || w.ivalue > 255;
            Put(bytes, static_cast<std::uint32_t>(w.ivalue), 1);
            break;
        case WriteKind::Char:
            w.outOfRange = w.ivalue < -128 || w.ivalue > 127;
            Put(bytes, static_cast<std::uint32_t>(w.ivalue), 1);
            break;
        case WriteKind::Short:
        case WriteKind::Entity:
            // Shorts carry signed and unsigned 16-bit values alike.
            w.outOfRange = w.ivalue < -32768 || w.ivalue > 65535;
            // Both -1 and 65535 come out as FF FF, so the bytes alone do not tell which was meant;
            // ivalue in the recorded write does.
            Put(bytes, static_cast<std::uint32_t>(w.ivalue), 2);
            break;
        case WriteKind::Long: Put(bytes, static_cast<std::uint32_t>(w.ivalue), 4); break;
        case WriteKind::Angle:
            // A full turn is 256 steps and only the low byte is kept, so angles wrap: 90 gives 64,
            // -90 gives -64 and thus byte 192, and 360 gives 0.
            Put(bytes, static_cast<std::uint32_t>(ToInt(static_cast<double>(w.fvalue) * 256.0 / 360.0)), 1);
            break;
        // Coordinates are stored in eighths of a unit in 16 bits: -1.5 becomes -12, the bytes F4
        // FF. Finer fractions are cut off on the wire but stay in fvalue.
        case WriteKind::Coord: Put(bytes, static_cast<std::uint32_t>(ToInt(static_cast<double>(w.fvalue) * 8.0)), 2); break;
        case WriteKind::String:
            bytes.insert(bytes.end(), w.text.begin(), w.text.end());
            // The closing zero counts toward the payload length, so "abc" takes 4 bytes of a
            // registered size.
            bytes.push_back(0);
            break;
    }
    current_.writes.push_back(std::move(w));
}

void Messages::End() {
    if (!open_) {
        log_.EngineError("MessageEnd without MessageBegin");
        return;
    }
    open_ = false;
    RecordedMessage message = std::move(current_);
    // The moved-from record is left in an unspecified state, so it is replaced by an empty one.
    current_ = RecordedMessage();
    if (message.type >= kFirstUserMessage) {
        const int size = SizeOf(message.type);
        const int length = static_cast<int>(message.bytes.size());
        char buf[200];
        // A negative size means variable or unknown and is not compared. The limit below is tested
        // separately, so one message can log both errors.
        if (size >= 0 && length != size) {
            std::snprintf(buf, sizeof buf, "user message \"%.64s\" (%d) is %d bytes, registered as %d",
                          message.name.c_str(), message.type, length, size);
            log_.EngineError(buf);
        }
        if (message.bytes.size() > kMaxUserPayload) {
            std::snprintf(buf, sizeof buf, "user message \"%.64s\" (%d) is %d bytes, over the %d-byte limit",
                          message.name.c_str(), message.type, length, static_cast<int>(kMaxUserPayload));
            log_.EngineError(buf);
        }
    }
    // The target's sign is tested first, so slotInUse is not asked about a negative number. A
    // dropped message keeps an empty receiver list but is still recorded.
    if (NeedsTarget(message.dest) && (message.target < 0 ||
                                      (slotInUse != nullptr && !slotInUse(message.target, receiversUser)))) {
        message.dropped = true;
    } else if (receiversFor != nullptr) {
        message.receivers = receiversFor(message.dest, message.target, receiversUser);
    }
    all_.push_back(std::move(message));
    // Describes the stored copy, because message itself was moved away on the line before.
    if (echo) log_.Print(Describe(all_.back()) + "\n");
}

// The pointers lead into all_. A later End may make the vector reallocate and Clear empties it, so
// use them before either happens.
std::vector<const RecordedMessage*> Messages::Named(const std::string& name) const {
    std::vector<const RecordedMessage*> found;
    for (const RecordedMessage& m : all_)
        if (!m.name.empty() && m.name == name) found.push_back(&m);
    return found;
}

std::vector<const RecordedMessage*> Messages::ReceivedBy(int client) const {
    std::vector<const RecordedMessage*> found;
    for (const RecordedMessage& m : all_)
        for (int r : m.receivers)
            if (r == client) {
                found.push_back(&m);
                // Lists a message once even if the client's number appears in its receivers more
                // than once.
                break;
            }
    return found;
}

std::vector<const RecordedMessage*> Messages::ReceivedBy(int client, int frame) const {
    std::vector<const RecordedMessage*> found;
    for (const RecordedMessage* m : ReceivedBy(client))
        if (m->frame == frame) found.push_back(m);
    return found;
}

std::string QuotedText(const std::string& text) { return Quote(text); }

std::string Messages::Describe(const RecordedMessage& message) {
    char head[96];
    std::snprintf(head, sizeof head, "MSG %d ", message.dest);
    std::string line = head;
    std::size_t first = 0;
    if (!message.name.empty()) {
        line += message.name;
    } else if (message.type == SVC_TEMPENTITY) {
        line += "TE ";
        if (!message.writes.empty()) {
            line += DescribeWrite(message.writes[0]);
            // The first write has just been printed as the effect number, so the field loop starts
            // after it and does not show it again as "type=".
            first = 1;
        } else {
            line += "?";
        }
    } else {
        std::snprintf(head, sizeof head, "%d", message.type);
        line += head;
    }
    if (NeedsTarget(message.dest)) {
        std::snprintf(head, sizeof head, " to %d", message.target);
        line += head;
    }
    const std::vector<MessageField> fields = Fields(message);
    for (std::size_t i = first; i < fields.size(); ++i) {
        line += " ";
        // A name starting with '#' is only a position, so the value is printed bare; table names
        // must therefore not start with that sign.
        if (fields[i].name[0] != '#') line += fields[i].name + "=";
        line += DescribeWrite(*fields[i].write);
    }
    if (message.dropped) line += " (dropped)";
    return line;
}

std::size_t Messages::Trim(std::size_t limit) { return TrimOldest(all_, limit); }

}  // namespace host
