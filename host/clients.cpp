// Client connection, user info, client commands, bans and the per-client
// state the engine keeps for the module (view entity, crosshair, voice).
#include "clients.h"
#include "geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "info_buffer.h"
#include "runtime.h"

namespace host {

namespace {

// Handed to ClientConnect as the address of every client that connects, bots included.
constexpr const char* kClientAddress = "127.0.0.1:27005";
// Size of the buffer ClientConnect may fill with its reason for a refusal.
constexpr std::size_t kRejectSize = 128;
// Names live in 32-byte fields on both sides.
constexpr std::size_t kMaxNameLength = 31;
// What the module sees of one client command: the text is cut to this many
// bytes and argv to this many tokens (a flood of words stays cheap).
constexpr std::size_t kMaxCommandBytes = 1024;
constexpr std::size_t kMaxCommandTokens = 80;
// Longest id PlainId accepts, so it also bounds what Ban puts on the list.
constexpr std::size_t kMaxAuthIdLength = 63;

// Keys every client sends, with the values a client without them would have.
struct DefaultKey {
    const char* key;
    const char* value;
};
// Connect adds these only where the client's own info has no value for the key, so a model the
// client sent wins over "player".
constexpr DefaultKey kDefaultKeys[] = {{"model", "player"}, {"topcolor", "0"}, {"bottomcolor", "0"}};

// The bytes are read as unsigned, so those from 0x80 up, as in UTF-8 text, pass; as signed chars
// they would be negative and count as below 0x20.
bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Ban ids and kick targets: what an auth id may hold.
bool PlainId(const std::string& id) {
    // An empty id is refused, and 63 characters is the longest that passes.
    if (id.empty() || id.size() > kMaxAuthIdLength) return false;
    for (char c : id) {
        // Spaces and quotes stay out because writeid puts the id unquoted into a "banid 0 ID"
        // line, where it has to remain a single word.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == ':' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Takes the text only if the whole of it is a number: "12abc" stops at 'a' and fails. strtod also
// reads "nan" and "inf", hence the finite test. On failure out keeps its old value.
bool ReadFloat(const char* text, float& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end || !std::isfinite(value) || std::fabs(value) > 1e9) return false;
    out = static_cast<float>(value);
    return true;
}

// Both bounds are included. Base 0 lets the prefix choose the notation, so "0x10" reads as 16 and
// "010" as 8. Trailing characters fail the read, and out is written only on success.
bool ReadLong(const char* text, long low, long high, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (*end || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

// One element more than the client limit lets a slot number serve directly as the index; clients
// use 1 and up, and element 0 stands for nobody. A listening value of -1 means that no choice has
// been made for that sender.
void Clients::Init() {
    slots_.resize(static_cast<std::size_t>(r_.edicts.MaxClients()) + 1);
    for (Slot& s : slots_) s.listening.fill(-1);
    RegisterCommands();
    FillOperations(r_.engine);
}

Clients::~Clients() = default;

// Does its own range check, so callers may pass any number, including the -1 that Find returns,
// before they index slots_.
bool Clients::Connected(int slot) const {
    return slot >= 1 && slot < static_cast<int>(slots_.size()) && slots_[static_cast<std::size_t>(slot)].connected;
}

bool Clients::EngineConnected(int slot) const {
    if (slot < 1 || slot >= static_cast<int>(slots_.size())) return false;
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    return s.connected || s.standIn;
}

void Clients::MarkStandIn(int slot) {
    if (slot >= 1 && slot < static_cast<int>(slots_.size())) slots_[static_cast<std::size_t>(slot)].standIn = true;
}

// Only the range is checked, so an empty slot still yields its buffer. The pointer leads into the
// slot itself, and a write through it changes the user info directly.
char* Clients::UserInfo(int slot) {
    if (slot < 1 || slot >= static_cast<int>(slots_.size())) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].userInfo.data();
}

char* Clients::MovementInfo(int slot) {
    if (slot < 1 || slot >= static_cast<int>(slots_.size())) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].movementInfo.data();
}

int Clients::UserId(int slot) const { return EngineConnected(slot) ? slots_[static_cast<std::size_t>(slot)].userId : -1; }

// Returns a reference, so the "nobody" case needs a string that outlives the call; the static one
// serves for that.
const std::string& Clients::AuthId(int slot) const {
    static const std::string none;
    return EngineConnected(slot) ? slots_[static_cast<std::size_t>(slot)].authId : none;
}

// One shared buffer, wiped at each call, so nothing a caller wrote into it earlier survives.
char* Clients::EmptyInfo() {
    emptyInfo_.fill('\0');
    return emptyInfo_.data();
}

bool Clients::InServer(int slot) const { return Connected(slot) && slots_[static_cast<std::size_t>(slot)].inServer; }
bool Clients::Receives(int slot) const {
    return EngineConnected(slot) && !(Connected(slot) && !slots_[static_cast<std::size_t>(slot)].inServer);
}

bool Clients::IsBot(int slot) const { return Connected(slot) && slots_[static_cast<std::size_t>(slot)].bot; }

int Clients::Count() const {
    int count = 0;
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].connected) ++count;
    return count;
}

const std::string& Clients::Name(int slot) const {
    static const std::string none;
    return Connected(slot) ? slots_[static_cast<std::size_t>(slot)].name : none;
}

// Returns the slot number, or -1 when no connected client has that user id.
int Clients::FindByUserId(int userId) const {
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
        if (Connected(i) && slots_[static_cast<std::size_t>(i)].userId == userId) return i;
    return -1;
}

// "#12" means user id 12; other text must equal a name exactly, case included. After a '#' there
// is no falling back to names, so "#abc" gives -1, while a lone "#" is looked up as a name. If two
// clients share a name, the lower slot is found.
int Clients::Find(const std::string& which) const {
    if (which.size() > 1 && which[0] == '#') {
        long id = 0;
        if (!ReadLong(which.c_str() + 1, 1, 0x7FFFFFFF, id)) return -1;
        return FindByUserId(static_cast<int>(id));
    }
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
        if (Connected(i) && slots_[static_cast<std::size_t>(i)].name == which) return i;
    return -1;
}

// The slot's edict is fresh: zeroed vars, no private data, in use.
void Clients::Occupy(int slot) {
    edict_s* e = r_.edicts.At(slot);
    // The private data is released with free, so it has to come from the malloc family.
    std::free(e->private_data);
    e->private_data = nullptr;
    std::memset(static_cast<void*>(&e->vars), 0, sizeof(e->vars));
    // The memset has just cleared this back pointer along with the other vars, so it must be set
    // again.
    e->vars.containing_edict = e;
    e->free = 0;
    // Reads the name from the slot, so callers have to fill that in before they call Occupy.
    e->vars.netname = r_.strings.ClientName(slot, slots_[static_cast<std::size_t>(slot)].name);
}

void Clients::ClearSlot(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    // The slot is replaced as a whole rather than field by field, so a field added to Slot later
    // is reset here too. Anything still needed from the old slot, such as the name Drop logs, must
    // be copied out first.
    Slot fresh;
    fresh.listening.fill(-1);
    slots_[index] = std::move(fresh);
    // Nobody keeps listening to a slot that left.
    for (Slot& other : slots_) other.listening[index] = -1;
}

// Checks the request in full, takes the lowest free slot, fills it, and then lets the module
// decide. Returns the slot number, or -1 with the reason in the log and, if asked for, in refusal.
// The client is not in the game yet afterwards; that takes PutIn.
int Clients::Connect(const std::string& requested, const InfoKeys& keys, const ClientOptions& options,
                     std::string* refusal) {
    // Logs the reason, hands it to the caller if wanted and yields -1, so a failing check is a
    // single return.
    auto refuse = [&](const std::string& why) {
        r_.log.Print("Client \"" + requested + "\" refused: " + why + "\n");
        if (refusal) *refusal = why;
        return -1;
    };
    if (!r_.LevelActive()) return refuse("no level is running");
    if (requested.empty()) return refuse("empty name");
    // A backslash separates keys and values in an info string, so a name holding one would break
    // up the user info.
    if (requested.find_first_of("\\\"") != std::string::npos) return refuse("'\\' or '\"' in the name");
    if (HasControlCharacter(requested)) return refuse("control characters in the name");
    std::string name = requested;
    // A name that is too long is cut, not refused: 40 characters become 31, which leaves a byte
    // for the terminator in a 32-byte field.
    if (name.size() > kMaxNameLength) {
        name.resize(kMaxNameLength);
        r_.log.Print("Client name cut to " + std::to_string(kMaxNameLength) + " characters: \"" + name + "\"\n");
    }

    // The user info, checked whole before anything changes.
    InfoText info{};
    if (!InfoSetValue(info.data(), info.size(), "name", name.c_str())) return refuse("bad name");
    for (const auto& [key, value] : keys) {
        // The name comes from the requested argument alone; a "name" among the keys would
        // otherwise replace the one checked and cut above.
        if (key == "name") continue;
        if (!InfoSetValue(info.data(), info.size(), key.c_str(), value.c_str()))
            return refuse("user info \"" + key + "\" refused ('\\' or '\"', or it does not fit)");
    }
    for (const DefaultKey& d : kDefaultKeys) {
        // An empty value counts as a missing one, so a client that sends model "" ends up with
        // "player".
        if (!InfoValue(info.data(), d.key).empty()) continue;
        if (!InfoSetValue(info.data(), info.size(), d.key, d.value)) return refuse("user info does not fit");
    }

    int slot = -1;
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
        if (!slots_[static_cast<std::size_t>(i)].connected) {
            slot = i;
            break;
        }
    if (slot < 0) return refuse("the server is full");

    // The number is used up even if the ban check or the module then refuses the client: after a
    // refused 5 the next attempt gets 6, so no id is handed out twice.
    const int userId = nextUserId_++;
    // An id given in the options wins; otherwise a bot gets "BOT" and anyone else "ID_" with the
    // user id, such as "ID_7". Bots without their own id therefore share one, and a ban on "BOT"
    // keeps them all out.
    const std::string authId =
        !options.authId.empty() ? options.authId : options.bot ? std::string("BOT") : "ID_" + std::to_string(userId);
    // Asked before the slot is touched, so a banned client leaves nothing to undo.
    if (Banned(authId)) return refuse("banned (" + authId + ")");

    const auto index = static_cast<std::size_t>(slot);
    ClearSlot(slot);
    Slot& s = slots_[index];
    s.name = name;
    s.bot = options.bot;
    s.predicts = options.bot;  // a bot reads its weapons from the predicted weapon records
    s.connected = true;  // the user id, auth id and info answer during ClientConnect
    s.userInfo = info;
    s.userId = userId;
    s.authId = authId;
    // Comes after the name is stored, since Occupy takes the net name from the slot.
    Occupy(slot);
    edict_s* e = r_.edicts.At(slot);

    // Starts out zeroed, so a module that refuses without giving a reason leaves an empty text and
    // the general one is used.
    char reject[kRejectSize] = {};
    // A module without this entry point admits everybody.
    const int admitted = r_.entries.ClientConnect ? r_.entries.ClientConnect(e, name.c_str(), kClientAddress, reject) : 1;
    if (!admitted) {
        // Ends the text even if the module filled all 128 bytes.
        reject[kRejectSize - 1] = '\0';
        // Undoes Occupy and the slot's fields, so the slot is free for the next client.
        r_.edicts.Free(e);
        ClearSlot(slot);
        return refuse(reject[0] ? reject : "refused by the game");
    }
    char line[160];
    std::snprintf(line, sizeof(line), "Client \"%s\" connected (#%d, slot %d)\n", name.c_str(), userId, slot);
    r_.log.Print(line);
    return slot;
}

// Returns false only if nobody was connected in the slot. The reason goes to the log and is not
// passed to the module.
bool Clients::Drop(int slot, const std::string& reason) {
    if (!Connected(slot)) return false;
    edict_s* e = r_.edicts.At(slot);
    // Copied, because ClearSlot wipes the slot before the log line is written.
    const std::string name = slots_[static_cast<std::size_t>(slot)].name;
    // The module is told while the slot and the edict still stand, so it can look the leaving
    // client up. An edict that is already free is not shown to it.
    if (r_.entries.ClientDisconnect && !e->free) r_.entries.ClientDisconnect(e);
    // The module may have dropped it again from inside its disconnect.
    if (!Connected(slot)) return true;
    r_.edicts.Free(e);
    ClearSlot(slot);
    r_.log.Print("Dropped \"" + name + "\" from server (" + reason + ")\n");
    return true;
}

// Hands one command line to the module as if the client had typed it. False means the client is
// not in the game or the line held no words; true says nothing about whether the module knew the
// command.
bool Clients::Command(int slot, const std::string& text) {
    if (!InServer(slot)) return false;
    // Only the first line counts: "say hi\nkill" becomes "say hi". Without a line break
    // find_first_of gives npos and the text is kept whole.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (line.size() > kMaxCommandBytes) {
        line.resize(kMaxCommandBytes);
        r_.log.Print("note: client command cut to " + std::to_string(kMaxCommandBytes) + " bytes\n");
    }
    Tokens tokens = Tokenize(line);
    if (tokens.argv.empty()) return false;
    if (tokens.argv.size() > kMaxCommandTokens) {
        tokens.argv.resize(kMaxCommandTokens);
        r_.log.Print("note: client command cut to " + std::to_string(kMaxCommandTokens) + " words\n");
    }
    edict_s* e = r_.edicts.At(slot);
    r_.NoteCommand("from", slot, line);
    // Lives until the method returns, so it spans both the ClientKill and the ClientCommand call.
    PlayScope play(r_);
    // "kill" has an entry point of its own and never reaches ClientCommand; the console's tokens
    // are left as they were.
    if (tokens.argv[0] == "kill") {
        if (r_.entries.ClientKill) r_.entries.ClientKill(e);
        return true;
    }
    // ClientCommand receives nothing but the edict, so the words must be in the console before the
    // call.
    r_.console.SetTokens(tokens);
    if (r_.entries.ClientCommand) r_.entries.ClientCommand(e);
    return true;
}

// Changes one key of the user info, then lets the module react and takes over the name the info
// ends up with. Returns false, with the reason in error if wanted, when the change is refused.
bool Clients::SetInfo(int slot, const std::string& key, const std::string& value, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!Connected(slot)) return fail("no such client");
    if (HasControlCharacter(key) || HasControlCharacter(value)) return fail("control characters refused");
    std::string v = value;
    if (key == "name") {
        if (v.empty()) return fail("empty name");
        // Cut to the same 31 characters as in Connect, but without a note in the log.
        if (v.size() > kMaxNameLength) v.resize(kMaxNameLength);
    }
    char* buffer = slots_[static_cast<std::size_t>(slot)].userInfo.data();
    if (!InfoSetValue(buffer, kInfoTextSize, key.c_str(), v.c_str()))
        return fail("refused ('\\' or '\"', or the user info would not fit)");
    edict_s* e = r_.edicts.At(slot);
    // The module compares the new info with the old net name first.
    if (r_.entries.ClientUserInfoChanged) r_.entries.ClientUserInfoChanged(e, buffer);
    // The module may have dropped the client during the call, in which case the slot must not be
    // given a name again.
    if (!Connected(slot)) return true;
    // Read back from the buffer instead of using v, since the module was given that buffer and may
    // have changed the name. An empty result leaves the old name in place.
    const std::string name = InfoValue(buffer, "name");
    if (!name.empty()) {
        slots_[static_cast<std::size_t>(slot)].name = name;
        e->vars.netname = r_.strings.ClientName(slot, name);
    }
    return true;
}

bool Clients::SetInput(int slot, const ClientInput& input) {
    if (!Connected(slot)) return false;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.input = input;
    // Follows the newest input: an impulse of 0 also takes back one that was still pending.
    s.impulsePending = input.impulse != 0;
    return true;
}

// Points at the stored input, not at a copy, so a later SetInput shows through it. Null when
// nobody is connected in the slot.
const ClientInput* Clients::Input(int slot) const {
    return Connected(slot) ? &slots_[static_cast<std::size_t>(slot)].input : nullptr;
}

bool Clients::SetPos(int slot, const Vector& origin, const Vector* viewAngles) {
    if (!Connected(slot)) return false;
    edict_s* e = r_.edicts.At(slot);
    e->vars.origin = origin;
    if (viewAngles) {
        e->vars.v_angle = *viewAngles;
        // The body takes a third of the view's pitch with the sign turned, and no roll: a view
        // pitch of 30 gives a body pitch of -10.
        e->vars.angles = Vector(-viewAngles->x / 3.f, viewAngles->y, 0.f);
        // The stored input must agree with the new view, because the "input" command starts from
        // it and would otherwise bring the old angles back.
        slots_[static_cast<std::size_t>(slot)].input.viewAngles = *viewAngles;
    }
    // The origin was written straight into the vars, so the entity has to be linked again at its
    // new place.
    r_.Relink(e);
    return true;
}

bool Clients::SetAuthId(int slot, const std::string& id) {
    if (!Connected(slot)) return false;
    slots_[static_cast<std::size_t>(slot)].authId = id;
    return true;
}

// Overrides the choice made in Connect, where bots start out predicting and other clients do not.
bool Clients::SetPredicts(int slot, bool predicts) {
    if (!Connected(slot)) return false;
    slots_[static_cast<std::size_t>(slot)].predicts = predicts;
    return true;
}

bool Clients::Predicts(int slot) const { return Connected(slot) && slots_[static_cast<std::size_t>(slot)].predicts; }

int Clients::ViewEntity(int slot) const {
    if (!Connected(slot)) return 0;
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    // The pointer alone is not enough, since an edict can be freed and used again for another
    // entity. The serial noted by SetView must still match, or the result is 0, the same as for no
    // view entity.
    if (!s.view || s.view->free || s.view->serial_number != s.viewSerial) return 0;
    return r_.edicts.NumberOf(s.view);
}

// Returns false and leaves pitch and yaw alone until the module has set an angle for this client.
bool Clients::Crosshair(int slot, float& pitch, float& yaw) const {
    if (!Connected(slot) || !slots_[static_cast<std::size_t>(slot)].crosshairSet) return false;
    pitch = slots_[static_cast<std::size_t>(slot)].crosshairPitch;
    yaw = slots_[static_cast<std::size_t>(slot)].crosshairYaw;
    return true;
}

// Gives 1 or 0 as the module chose, and -1 if it made no choice or a number is out of range.
int Clients::Listening(int receiver, int sender) const {
    if (receiver < 1 || receiver >= static_cast<int>(slots_.size()) || sender < 1 || sender > 32) return -1;
    return slots_[static_cast<std::size_t>(receiver)].listening[static_cast<std::size_t>(sender)];
}

int Clients::Deaths(int slot) const { return Connected(slot) ? slots_[static_cast<std::size_t>(slot)].deaths : 0; }

const NetworkPicture* Clients::Picture(int slot) const {
    return Connected(slot) ? &slots_[static_cast<std::size_t>(slot)].picture : nullptr;
}

unsigned Clients::LastSeed(int slot) const { return Connected(slot) ? slots_[static_cast<std::size_t>(slot)].lastSeed : 0u; }

// Time here is the frame count times the frame time, not a wall clock: 6000 frames of 0.01 seconds
// make 60 seconds. Bans run out by it, so they only age while frames do.
double Clients::HostSeconds() const { return static_cast<double>(r_.Frame()) * static_cast<double>(r_.FrameTime()); }

// --- bans ---------------------------------------------------------------------

bool Clients::Banned(const std::string& id) const {
    // Zero minutes means for good. A timed ban ends as soon as the clock reaches expires; its
    // entry stays on the list but no longer matches.
    const double now = HostSeconds();
    for (const BanEntry& b : bans_)
        if (b.id == id && (b.minutes <= 0.f || now < b.expires)) return true;
    return false;
}

// Adds or renews a ban. "#12" stands for the auth id of the connected client with user id 12;
// other text is taken as the auth id itself.
bool Clients::Ban(float minutes, const std::string& id, bool kick, std::string* error) {
    std::string target = id;
    if (id.size() > 1 && id[0] == '#') {
        const int slot = Find(id);
        if (slot < 0) {
            if (error) *error = "no client " + id;
            return false;
        }
        target = slots_[static_cast<std::size_t>(slot)].authId;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with negative times.
    if (!PlainId(target) || !(minutes >= 0.f)) {
        if (error) *error = "refused id \"" + target + "\"";
        return false;
    }
    // An id already on the list is updated in place, so it never has two entries and Unban can
    // stop at the first match.
    BanEntry* entry = nullptr;
    for (BanEntry& b : bans_)
        if (b.id == target) entry = &b;
    if (!entry) {
        bans_.push_back(BanEntry{target, 0.f, 0.0});
        // Taken after the push_back, which may move the entries in memory.
        entry = &bans_.back();
    }
    entry->minutes = minutes;
    // Five minutes set at host second 100 expire at 400. With 0 minutes this equals the present
    // time, which does no harm because Banned looks at minutes first.
    entry->expires = HostSeconds() + static_cast<double>(minutes) * 60.0;
    if (kick) {
        // Drops everyone who has this auth id, not just the client named, so banning "BOT" with
        // kick removes all bots that share it.
        for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
            if (Connected(i) && slots_[static_cast<std::size_t>(i)].authId == target) Drop(i, "Banned");
    }
    return true;
}

bool Clients::Unban(const std::string& id) {
    for (auto it = bans_.begin(); it != bans_.end(); ++it) {
        if (it->id != id) continue;
        // Erasing invalidates the iterator, so the method has to return here.
        bans_.erase(it);
        return true;
    }
    return false;
}

// --- score board --------------------------------------------------------------

std::vector<std::string> Clients::Scoreboard() const {
    std::vector<std::string> lines;
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        if (!Connected(i)) continue;
        const edict_s* e = r_.edicts.At(i);
        char line[160];
        // The name column is as wide as the longest name allowed, 31 characters, which keeps the
        // numbers aligned.
        std::snprintf(line, sizeof(line), "%-31s #%-4d frags %4d deaths %4d\n", slots_[static_cast<std::size_t>(i)].name.c_str(),
                      slots_[static_cast<std::size_t>(i)].userId, ToInt(e->vars.frags),
                      slots_[static_cast<std::size_t>(i)].deaths);
        lines.push_back(line);
    }
    if (lines.empty()) lines.push_back("no clients\n");
    return lines;
}

// Lists clients still connecting too, and unlike Scoreboard returns an empty list when there is
// nobody.
std::vector<std::string> Clients::StatusLines() const {
    std::vector<std::string> lines;
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        if (!Connected(i)) continue;
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        const edict_s* e = r_.edicts.At(i);
        char line[256];
        std::snprintf(line, sizeof(line), "#%-4d %2d \"%s\" %s frags %d deaths %d%s%s\n",
                      slots_[static_cast<std::size_t>(i)].userId, i, s.name.c_str(),
                      slots_[static_cast<std::size_t>(i)].authId.c_str(), ToInt(e->vars.frags), s.deaths,
                      s.inServer ? "" : " (connecting)", s.bot ? " bot" : "");
        lines.push_back(line);
    }
    return lines;
}

// Deaths come from the module's score messages: byte client, short frags, short deaths, ...
void Clients::ScanScores() {
    // messagesSeen_ carries over between calls, so a message is looked at once and a later call
    // starts with the new ones.
    const auto& all = r_.messages.All();
    if (messagesSeen_ > all.size()) messagesSeen_ = 0;  // a test cleared the record
    for (; messagesSeen_ < all.size(); ++messagesSeen_) {
        const RecordedMessage& m = all[messagesSeen_];
        if (m.name != "ScoreInfo" || m.writes.size() < 3) continue;
        const int slot = m.writes[0].ivalue;
        // The client number comes from the module, and Connected also rejects one out of range.
        // The frags in writes[1] are skipped, since the score lines read them from the edict.
        if (Connected(slot)) slots_[static_cast<std::size_t>(slot)].deaths = m.writes[2].ivalue;
    }
}

// "drop\n" sent to a client comes back as its own "drop" command next frame.
void Clients::ScanClientTexts() {
    const auto& texts = r_.clientTexts;
    if (textsSeen_ > texts.size()) textsSeen_ = 0;
    for (; textsSeen_ < texts.size(); ++textsSeen_) {
        const ClientTextRecord& t = texts[textsSeen_];
        if (t.printType != -1 || !InServer(t.client)) continue;
        // Only the bare word counts, with or without its line break. It is put in the client's
        // queue rather than run here.
        if (t.text == "drop\n" || t.text == "drop")
            slots_[static_cast<std::size_t>(t.client)].queued.push_back("drop");
    }
}

// --- level start --------------------------------------------------------------

void Clients::LeaveOutUnclaimedPlayers() {
    // A saved game may bring back players nobody is connected for. An edict in use with private
    // data but no client is freed, so that no ownerless player stays in the level.
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        edict_s* e = r_.edicts.At(i);
        if (slots_[static_cast<std::size_t>(i)].connected || e->free || !e->private_data) continue;
        r_.log.Print("load: no client in slot " + std::to_string(i) + "; its saved player is left out\n");
        r_.edicts.Free(e);
    }
}

// Sets every connected client back to the state before PutIn while keeping his connection, user id
// and info. Call it once the new level's edicts, and any restored players, are in place.
void Clients::LevelStarted(bool restored) {
    // The level freed every private data; each client gets a fresh player,
    // unless a loaded game brought his own back.
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        edict_s* e = r_.edicts.At(i);
        const bool comeBack = restored && !e->free && e->private_data;
        if (!s.connected) continue;
        s.inServer = false;
        // Remembered for PutIn, which must not spawn a player who came back with the saved game.
        s.restoredPlayer = comeBack;
        // The view entity belonged to the level that has ended.
        s.view = nullptr;
        s.queued.clear();
        s.picture = NetworkPicture();
        // The name the user info holds now (the module may have cleaned it),
        // not the one the client connected with.
        const std::string name = InfoValue(s.userInfo.data(), "name");
        if (!name.empty()) s.name = name.substr(0, kMaxNameLength);
        // Occupy would wipe the restored vars and free the private data, so a player who came back
        // only gets his net name renewed.
        if (comeBack) e->vars.netname = r_.strings.Alloc(s.name.c_str());
        else Occupy(i);
    }
    // Comes last, when the edicts of all connected clients have been prepared.
    CreateBaselines();
}

// Does not check the slot, so the caller must pass that of a connected client.
void Clients::PutIn(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.inServer = true;  // messages from ClientPutInServer on reach it
    edict_s* e = r_.edicts.At(slot);
    // A player restored from a saved game is already in the game.
    if (s.restoredPlayer) {
        // Good for one time only; a later PutIn on this slot spawns the player normally.
        s.restoredPlayer = false;
        return;
    }
    if (r_.entries.ClientPutInServer) r_.entries.ClientPutInServer(e);
}

// --- console commands ---------------------------------------------------------

void Clients::RegisterCommands() {
    Console& con = r_.console;
    auto print = [this](const std::string& text) { r_.log.Print(text); };
    // A client named by the first argument, or a note.
    auto target = [this, print](const char* which) {
        // The commands that use this helper get -1 after the note has been printed, so they just
        // have to stop.
        const int slot = Find(which);
        if (slot < 0) print(std::string("no such client: ") + which + "\n");
        return slot;
    };
    // Reads the words from first on as key and value pairs; a last word without a partner is
    // ignored.
    auto keysFrom = [this](int first) {
        InfoKeys keys;
        for (int i = first; i + 1 < r_.console.Argc(); i += 2) keys.emplace_back(r_.console.Argv(i), r_.console.Argv(i + 1));
        return keys;
    };

    con.AddCommand("client_add", [this, print, keysFrom] {
        // The command, the name and whole pairs always make an even count: "client_add Ann
        // topcolor 30" has four words. Refusals are not printed here because Connect logs them
        // itself.
        if (r_.console.Argc() < 2 || r_.console.Argc() % 2 != 0) return print("usage: client_add NAME [KEY VALUE ...]\n");
        Connect(r_.console.Argv(1), keysFrom(2), ClientOptions{});
    });
    con.AddCommand("bot_add", [this, print, keysFrom] {
        if (r_.console.Argc() < 2 || r_.console.Argc() % 2 != 0) return print("usage: bot_add NAME [KEY VALUE ...]\n");
        ClientOptions options;
        options.bot = true;
        Connect(r_.console.Argv(1), keysFrom(2), options);
    });
    con.AddCommand("client_drop", [this, print, target] {
        if (r_.console.Argc() < 2) return print("usage: client_drop CLIENT\n");
        const int slot = target(r_.console.Argv(1));
        if (slot > 0) Drop(slot, "client_drop");
    });
    con.AddCommand("kick", [this, print, target] {
        if (r_.console.Argc() < 2) return print("usage: kick NAME|#USERID\n");
        const int slot = target(r_.console.Argv(1));
        if (slot > 0) Drop(slot, "Kicked by console");
    });
    con.AddCommand("cmd", [this, print, target] {
        if (r_.console.Argc() < 3) return print("usage: cmd CLIENT TEXT...\n");
        const int slot = target(r_.console.Argv(1));
        if (slot < 0) return;
        // The text after the client's name, as typed.
        const Tokens own = Tokenize(std::string("cmd ") + r_.console.Args());
        std::string text;
        // Words 0 and 1 are "cmd" and the client, so the client's own command begins at 2.
        for (std::size_t i = 2; i < own.argv.size(); ++i) {
            if (i > 2) text += ' ';
            const std::string& word = own.argv[i];
            // Tokenizing removed the quotes, and Command will split the text once more. A word
            // with a space or tab is quoted again so that it stays one argument.
            text += word.find_first_of(" \t") != std::string::npos ? "\"" + word + "\"" : word;
        }
        if (!Command(slot, text)) print("cmd: that client is not in the game yet\n");
    });
    con.AddCommand("setinfo", [this, print, target] {
        if (r_.console.Argc() != 4) return print("usage: setinfo CLIENT KEY VALUE\n");
        const int slot = target(r_.console.Argv(1));
        std::string error;
        if (slot > 0 && !SetInfo(slot, r_.console.Argv(2), r_.console.Argv(3), &error))
            print("setinfo: " + error + "\n");
    });
    con.AddCommand("input", [this, print, target] {
        const char* usage =
            "usage: input CLIENT [forward F] [side S] [up U] [buttons B] [pitch P] [yaw Y] [impulse I] [msec M]\n";
        if (r_.console.Argc() < 2 || r_.console.Argc() % 2 != 0) return print(usage);
        const int slot = target(r_.console.Argv(1));
        if (slot < 0) return;
        // Starts from the stored input, so values not named keep their old setting. target found a
        // connected client, so the pointer is not null.
        ClientInput in = *Input(slot);
        // An impulse is meant for one time, so it is not carried over from the last input.
        in.impulse = 0;
        for (int i = 2; i + 1 < r_.console.Argc(); i += 2) {
            const std::string key = r_.console.Argv(i);
            const char* value = r_.console.Argv(i + 1);
            float f = 0.f;
            long n = 0;
            bool ok = true;
            if (key == "forward" || key == "side" || key == "up" || key == "pitch" || key == "yaw") {
                ok = ReadFloat(value, f);
                if (key == "forward") in.forward = f;
                else if (key == "side") in.side = f;
                else if (key == "up") in.up = f;
                else if (key == "pitch") in.viewAngles.x = f;
                else in.viewAngles.y = f;
            } else if (key == "buttons") {
                ok = ReadLong(value, 0, 0xFFFF, n);
                in.buttons = static_cast<int>(n);
            } else if (key == "impulse") {
                ok = ReadLong(value, 0, 255, n);
                in.impulse = static_cast<int>(n);
            } else if (key == "msec") {
                ok = ReadLong(value, 1, 255, n);
                in.msec = static_cast<int>(n);
            } else {
                ok = false;
            }
            // One bad pair stops the command before SetInput; the pairs already read changed only
            // the local copy and are lost with it.
            if (!ok) return print("input: bad \"" + key + "\" \"" + value + "\"\n" + usage);
        }
        SetInput(slot, in);
    });
    con.AddCommand("setpos", [this, print, target] {
        const int argc = r_.console.Argc();
        if (argc != 5 && argc != 7) return print("usage: setpos CLIENT X Y Z [PITCH YAW]\n");
        const int slot = target(r_.console.Argv(1));
        if (slot < 0) return;
        float v[5] = {};
        // X, at argument 2, lands in v[0] and YAW, at argument 6, in v[4]. With five words the
        // last two values stay 0 and are not used.
        for (int i = 2; i < argc; ++i)
            if (!ReadFloat(r_.console.Argv(i), v[i - 2])) return print("setpos: bad number\n");
        const Vector angles(v[3], v[4], 0.f);
        SetPos(slot, Vector(v[0], v[1], v[2]), argc == 7 ? &angles : nullptr);
    });
    con.AddCommand("banid", [this, print] {
        const int argc = r_.console.Argc();
        // Only the exact word "kick" in fourth place counts; any other fourth word leads to the
        // usage text.
        const bool kick = argc == 4 && std::strcmp(r_.console.Argv(3), "kick") == 0;
        float minutes = 0.f;
        if ((argc != 3 && !kick) || !ReadFloat(r_.console.Argv(1), minutes) || minutes < 0.f)
            return print("usage: banid MINUTES ID [kick]\n");
        std::string error;
        if (!Ban(minutes, r_.console.Argv(2), kick, &error)) print("banid: " + error + "\n");
    });
    con.AddCommand("removeid", [this, print] {
        if (r_.console.Argc() != 2) return print("usage: removeid ID\n");
        if (!Unban(r_.console.Argv(1))) print(std::string("removeid: ") + r_.console.Argv(1) + " is not on the ban list\n");
    });
    con.AddCommand("listid", [this, print] {
        char line[128];
        std::snprintf(line, sizeof(line), "ID filter list: %u entries\n", static_cast<unsigned>(bans_.size()));
        print(line);
        int n = 0;
        // Shows the length a ban was given, not the time left, and entries that have run out are
        // still listed.
        for (const BanEntry& b : bans_) {
            if (b.minutes <= 0.f)
                std::snprintf(line, sizeof(line), "%d %s : permanent\n", ++n, b.id.c_str());
            else
                std::snprintf(line, sizeof(line), "%d %s : %.3f min\n", ++n, b.id.c_str(), static_cast<double>(b.minutes));
            print(line);
        }
    });
    con.AddCommand("writeid", [this, print] {
        std::string text;
        // Only permanent bans are written, as banid commands with 0 minutes. Timed ones depend on
        // this run's host clock and are left out.
        for (const BanEntry& b : bans_)
            if (b.minutes <= 0.f) text += "banid 0 " + b.id + "\n";
        if (!r_.files.Write("banned.cfg", text)) return print("writeid: cannot write banned.cfg\n");
        print("Writing banned.cfg.\n");
    });
    con.AddCommand("say", [this, print] {
        if (r_.console.Argc() < 2) return print("usage: say TEXT\n");
        std::string text = std::string("Console: ") + r_.console.Args();
        // Cut before the line break is added, so the text always ends with one and is at most 191
        // bytes long.
        if (text.size() > 190) text.resize(190);
        text += "\n";
        print(text);
        for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
            if (InServer(i)) r_.clientTexts.push_back(ClientTextRecord{r_.Frame(), i, print_chat, text});
    });
}

// --- engine operations --------------------------------------------------------

struct ClientOps {
    // The engine table takes plain functions without an object, so these static ones reach the
    // clients through the one Runtime instance.
    static Clients& C() { return Runtime::Instance()->clients; }
    // A client's edict number is also his slot number. Anything that is not a connected client
    // gives -1.
    static int SlotOf(const edict_s* e) {
        const int number = Runtime::Instance()->edicts.NumberOf(e);
        return C().Connected(number) ? number : -1;
    }

    static void SetView(const edict_s* client, const edict_s* view) {
        Runtime& r = *Runtime::Instance();
        // Recorded before the client is checked, so calls for an edict without a client show up in
        // the record too.
        r.Record("SetView", {static_cast<float>(r.edicts.NumberOf(client)), static_cast<float>(r.edicts.NumberOf(view))});
        const int slot = SlotOf(client);
        if (slot < 0) return;
        Clients::Slot& s = C().slots_[static_cast<std::size_t>(slot)];
        // An edict that NumberOf does not know counts as no view entity, which also keeps its
        // serial number from being read.
        s.view = r.edicts.NumberOf(view) >= 0 ? const_cast<edict_s*>(view) : nullptr;
        s.viewSerial = s.view ? s.view->serial_number : 0;
    }

    static void SetCrosshairAngle(const edict_s* client, float pitch, float yaw) {
        Runtime& r = *Runtime::Instance();
        r.Record("SetCrosshairAngle", {static_cast<float>(r.edicts.NumberOf(client)), pitch, yaw});
        const int slot = SlotOf(client);
        if (slot < 0) return;
        Clients::Slot& s = C().slots_[static_cast<std::size_t>(slot)];
        s.crosshairSet = true;
        s.crosshairPitch = pitch;
        s.crosshairYaw = yaw;
    }

    // Slots are 1-based here, as the module numbers its clients.
    static int SetClientListening(int receiver, int sender, int listen) {
        Runtime& r = *Runtime::Instance();
        r.Record("SetClientListening", {static_cast<float>(receiver), static_cast<float>(sender), static_cast<float>(listen)});
        // The sender need not be connected, only within 1 to 32.
        if (!C().Connected(receiver) || sender < 1 || sender > 32) return 0;
        C().slots_[static_cast<std::size_t>(receiver)].listening[static_cast<std::size_t>(sender)] = listen ? 1 : 0;
        return 1;
    }

    static int CanSkipPlayer(const edict_s* player) { return C().Predicts(SlotOf(player)) ? 1 : 0; }

    // Entities a test marked out are not in anybody's sets.
    static int CheckVisibility(const edict_s* e, unsigned char* set) {
        if (!set) return 0;
        const int number = Runtime::Instance()->edicts.NumberOf(e);
        if (number < 0) return 0;
        // The set has one bit per entity, eight to a byte, lowest bit first: entity 19 is bit 3 of
        // byte 2.
        return (set[number >> 3] & (1u << (number & 7))) ? 1 : 0;
    }
};

void Clients::FillOperations(enginefuncs_s& t) {
    t.SetView = ClientOps::SetView;
    t.SetCrosshairAngle = ClientOps::SetCrosshairAngle;
    t.SetClientListening = ClientOps::SetClientListening;
    t.CanSkipPlayer = ClientOps::CanSkipPlayer;
    t.CheckVisibility = ClientOps::CheckVisibility;
    FillNetworkOperations(t);
}

// To be called when records are removed from the front of the two lists. The scan positions are
// indexes into them, so without the shift the next scan would pass over new records.
void Clients::RecordsTrimmed(std::size_t messages, std::size_t texts) {
    // With 10 seen and 4 removed the position becomes 6. If more were removed than seen it becomes
    // 0, since the subtraction would wrap around in an unsigned type.
    auto back = [](std::size_t& seen, std::size_t gone) { seen = seen > gone ? seen - gone : 0; };
    back(messagesSeen_, messages);
    back(textsSeen_, texts);
    for (Slot& s : slots_) back(s.brain.messagesSeen, messages);
}

}  // namespace host
