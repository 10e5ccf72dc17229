// host::Server: the clients part of the test API.
#include "runtime.h"
#include "server.h"

namespace host {

int Server::AddClient(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys, bool bot,
                      const std::string& authId, std::string* refusal) {
    // Only these two fields are filled in; anything else in ClientOptions keeps its default. The
    // refusal pointer is passed on as given, null included.
    ClientOptions options;
    options.bot = bot;
    options.authId = authId;
    return runtime_->clients.Connect(name, keys, options, refusal);
}

bool Server::DropClient(int slot, const std::string& reason) { return runtime_->clients.Drop(slot, reason); }
bool Server::ClientCommand(int slot, const std::string& text) { return runtime_->clients.Command(slot, text); }

bool Server::SetInfo(int slot, const std::string& key, const std::string& value, std::string* error) {
    return runtime_->clients.SetInfo(slot, key, value, error);
}

bool Server::SetInput(int slot, float forward, float side, float up, int buttons, const Vector& viewAngles, int impulse,
                      int msec) {
    // A complete input is built from the arguments on each call. Leaving out impulse or msec
    // therefore sends 0 for them; nothing is merged here from an earlier call.
    ClientInput in;
    in.forward = forward;
    in.side = side;
    in.up = up;
    in.buttons = buttons;
    in.viewAngles = viewAngles;
    in.impulse = impulse;
    in.msec = msec;
    return runtime_->clients.SetInput(slot, in);
}

// Null says that no angles were given. The overload below passes an address instead, so that
// angles of 0 0 0 can still be asked for explicitly.
bool Server::SetPos(int slot, const Vector& origin) { return runtime_->clients.SetPos(slot, origin, nullptr); }
bool Server::SetPos(int slot, const Vector& origin, const Vector& viewAngles) {
    return runtime_->clients.SetPos(slot, origin, &viewAngles);
}
bool Server::SetAuthId(int slot, const std::string& id) { return runtime_->clients.SetAuthId(slot, id); }
bool Server::SetPredicts(int slot, bool predicts) { return runtime_->clients.SetPredicts(slot, predicts); }

void Server::SetVisible(int number, bool visible) { runtime_->SetInVisibleSet(number, visible); }

// Stored under the edict number: a second call for the same number replaces the first, and
// ClearAimVector on a number without an entry does nothing. The illumination pair works the same
// way.
void Server::SetAimVector(int number, const Vector& aim) { runtime_->aimOverrides[number] = aim; }
void Server::ClearAimVector(int number) { runtime_->aimOverrides.erase(number); }
void Server::SetIllumination(int number, int light) { runtime_->illuminationOverrides[number] = light; }
void Server::ClearIllumination(int number) { runtime_->illuminationOverrides.erase(number); }
void Server::ForceHitGroup(int number, int group) {
    auto& groups = runtime_->forcedHitGroups;
    // The sign is tested before the cast, since -1 as size_t would be a huge index. Numbers
    // outside the table are ignored silently. A negative group is stored as 0, the value for no
    // override.
    if (number >= 0 && static_cast<std::size_t>(number) < groups.size())
        groups[static_cast<std::size_t>(number)] = group > 0 ? group : 0;
}
const std::vector<TraceRecord>& Server::Traces() const { return runtime_->traces; }
void Server::ClearTraces() { runtime_->traces.clear(); }

int Server::FindClient(const std::string& nameOrUserId) const { return runtime_->clients.Find(nameOrUserId); }
int Server::ClientByUserId(int userId) const { return runtime_->clients.FindByUserId(userId); }
// A slot is also its client's edict number. The connection is checked first because the edict
// table can answer for a slot that no client is using.
edict_s* Server::ClientEdict(int slot) { return runtime_->clients.Connected(slot) ? runtime_->edicts.At(slot) : nullptr; }
int Server::UserId(int slot) const {
    return runtime_->clients.Connected(slot) ? runtime_->clients.UserId(slot) : -1;
}
bool Server::InServer(int slot) const { return runtime_->clients.InServer(slot); }

// The vector belongs to the caller but the records it points at do not. Old records can be
// forgotten at the end of a frame, so read them before running more frames.
std::vector<const RecordedMessage*> Server::ClientMessages(int slot) const { return runtime_->messages.ReceivedBy(slot); }

std::vector<std::string> Server::ClientPrints(int slot) const {
    std::vector<std::string> texts;
    // One list holds both kinds of text for all clients, told apart by the sign of printType: 0
    // and up is a print, below 0 a command sent to the client. With records (client 2, type 0),
    // (client 2, type -1) and (client 1, type 0), ClientPrints(2) returns just the first and
    // ClientCommandsSent(2) just the second.
    for (const ClientTextRecord& t : runtime_->clientTexts)
        if (t.client == slot && t.printType >= 0) texts.push_back(t.text);
    return texts;
}

std::vector<std::string> Server::ClientCommandsSent(int slot) const {
    std::vector<std::string> texts;
    // The complement of the test in ClientPrints: the two must keep splitting at 0, or a text
    // would show up in both lists or in neither.
    for (const ClientTextRecord& t : runtime_->clientTexts)
        if (t.client == slot && t.printType < 0) texts.push_back(t.text);
    return texts;
}

const NetworkPicture* Server::Picture(int slot) const { return runtime_->clients.Picture(slot); }
std::vector<std::string> Server::Scoreboard() const { return runtime_->clients.Scoreboard(); }

}  // namespace host
