// The host's clients: connection and disconnection, user info, the user
// commands each client sends, the player frames that run them through the
// module's movement code, the network picture built for each client every
// frame, bans, and the bots that steer fake clients.
//
// Slots 1..max_clients. A client connects at once (ClientConnect may
// refuse); it is put in server (ClientPutInServer) at the client phase of
// a frame whose time is past the level's start, so never before the first
// frame. Messages reach it from then on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bots.h"
#include "common/delta.h"
#include "common/edict.h"
#include "common/engine_api.h"
#include "common/network.h"
#include "common/usercmd.h"
#include "info_buffer.h"

struct pmove_s;

namespace host {

class Runtime;

// The delta operations (network.cpp), filled by Clients::FillOperations.
void FillNetworkOperations(enginefuncs_s& table);

using InfoKeys = std::vector<std::pair<std::string, std::string>>;

// How a client connects.
struct ClientOptions {
    bool bot = false;
    std::string authId;  // empty: "BOT" for bots, "ID_<userid>" otherwise
};

// The user command a client sends every frame until changed; impulse once.
struct ClientInput {
    float forward = 0.f, side = 0.f, up = 0.f;
    int buttons = 0;
    Vector viewAngles;
    int impulse = 0;
    int msec = 0;  // 0: the frame's length
};

// One entity as AddToFullPack packed it for a client, with what the
// delta encoder did to it.
struct PackedEntity {
    int number = 0;
    entity_state_s state{};
    std::string encoder;              // the encoder called for it
    std::vector<int> setFields;       // SetDeltaFieldByIndex during the encoder
    std::vector<int> unsetFields;     // UnsetDeltaFieldByIndex during the encoder
};

// What one client got in the last network build.
struct NetworkPicture {
    int frame = -1;               // -1: never built
    int viewEntity = 0;           // what SetupVisibility was given (0 none)
    bool visibleSet = false, audibleSet = false;  // the module answered sets (not null)
    int hostFlags = 0;
    int fullPackCalls = 0;        // AddToFullPack calls
    std::vector<PackedEntity> entities;
    clientdata_s clientData{};
    bool sendWeapons = false;
    std::array<weapon_data_s, MAX_WEAPON_RECORDS> weapons{};
};

struct BanEntry {
    std::string id;
    float minutes = 0.f;     // 0: permanent
    double expires = 0.0;    // host seconds; unused when permanent
};

class Clients {
public:
    explicit Clients(Runtime& runtime) : r_(runtime) {}
    ~Clients();
    // Once the runtime knows its slots: the slot table, the console
    // commands and the engine operations answered here.
    void Init();
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;

    // --- connection (clients.cpp) ----------------------------------------
    // The slot of the new client, or -1 with the reason in refusal (bad
    // name or user info, no free slot, banned, refused by the module).
    int Connect(const std::string& name, const InfoKeys& keys, const ClientOptions& options,
                std::string* refusal = nullptr);
    // ClientDisconnect, then the edict is freed; the reason is printed.
    bool Drop(int slot, const std::string& reason);
    // A restored level's players in slots without a client are freed before
    // the module activates the level, so that it sees them gone and drops
    // what still names them.
    void LeaveOutUnclaimedPlayers();
    // A client by name or "#userid"; -1 when none.
    int Find(const std::string& which) const;
    int FindByUserId(int userId) const;
    bool Connected(int slot) const;
    // Connected as the engine's operations count it: admitted by
    // ClientConnect, or a stand-in (MarkStandIn).
    bool EngineConnected(int slot) const;
    // White-box tests standing in for the client code: the slot counts as
    // connected for the engine's operations (user info, user id, messages),
    // while connections, player frames and the network build leave it alone.
    void MarkStandIn(int slot);
    bool InServer(int slot) const;  // put in this level
    // Messages reach a connected slot, except a client still waiting to be put in.
    bool Receives(int slot) const;
    bool IsBot(int slot) const;
    int Count() const;
    const std::string& Name(int slot) const;

    // Runs text as the client's console command ("kill" → ClientKill).
    bool Command(int slot, const std::string& text);
    // An outside user-info change: ClientUserInfoChanged, then netname.
    bool SetInfo(int slot, const std::string& key, const std::string& value, std::string* error = nullptr);
    bool SetInput(int slot, const ClientInput& input);
    const ClientInput* Input(int slot) const;
    bool SetPos(int slot, const Vector& origin, const Vector* viewAngles);
    bool SetAuthId(int slot, const std::string& id);
    bool SetPredicts(int slot, bool predicts);
    bool Predicts(int slot) const;

    // What the engine keeps per client for the module, by slot (null outside
    // 1..max_clients). The user id and the auth id answer for an
    // engine-connected slot only (-1 and "" otherwise).
    char* UserInfo(int slot);
    char* MovementInfo(int slot);
    int UserId(int slot) const;
    const std::string& AuthId(int slot) const;
    // The shared empty user info of anything that is not a client: cleared
    // on every call, so a write cannot stick.
    char* EmptyInfo();
    int ViewEntity(int slot) const;  // 0 normal view
    bool Crosshair(int slot, float& pitch, float& yaw) const;
    int Listening(int receiver, int sender) const;  // -1 never set
    int Deaths(int slot) const;  // from the last score message, 0 without one
    const NetworkPicture* Picture(int slot) const;
    unsigned LastSeed(int slot) const;  // the random seed CmdStart got for its last command
    const entity_state_s* Baseline(int number) const;  // null when none this level

    // Bans.
    bool Ban(float minutes, const std::string& id, bool kick, std::string* error = nullptr);
    bool Unban(const std::string& id);
    const std::vector<BanEntry>& Bans() const { return bans_; }
    bool Banned(const std::string& id) const;

    // One line per connected client: name, user id, frags, deaths; "no clients" when none.
    std::vector<std::string> Scoreboard() const;
    std::vector<std::string> StatusLines() const;

    // --- hooks of the runtime --------------------------------------------
    // After the map entities spawned (a new level): connected clients take
    // their slots again and wait to be put in; then the baselines. After a
    // load (restored), a client whose player came back from the saved game
    // keeps it, with its state, and is put in without ClientPutInServer; a
    // restored player that no connected client owns is freed.
    void LevelStarted(bool restored = false);
    // The client phase of a frame (player_frame.cpp): put-ins, queued client
    // commands, then per client pre-think, commands, post-think.
    void RunPlayers();
    // After the frame (network.cpp): every put-in client's network picture.
    void BuildNetwork();
    // The oldest messages and client texts were forgotten: the scans move back.
    void RecordsTrimmed(std::size_t messages, std::size_t texts);

    // Engine operations answered from here (SetView, CanSkipPlayer...).
    void FillOperations(enginefuncs_s& table);

    // Tests: runs on the filled movement record right before PM_Move, so a
    // test can hand the movement code bad input.
    std::function<void(pmove_s&)> beforeMove;
    // The module's operation calls made while PM_Move ran (none expected:
    // the movement code reaches the world only through its callbacks).
    std::uint64_t operationCallsInMove = 0;

private:
    using InfoText = std::array<char, kInfoTextSize>;
    struct Slot {
        bool connected = false;  // ClientConnect admitted it
        bool standIn = false;    // MarkStandIn
        InfoText userInfo{};
        InfoText movementInfo{};
        int userId = -1;
        std::string authId;
        bool inServer = false;   // ClientPutInServer ran this level
        bool restoredPlayer = false;  // a load brought his player back: no ClientPutInServer
        bool bot = false;
        bool predicts = false;
        std::string name;
        ClientInput input;
        bool impulsePending = false;
        edict_s* view = nullptr;  // SetView; valid while its serial holds
        int viewSerial = 0;
        bool crosshairSet = false;
        float crosshairPitch = 0.f, crosshairYaw = 0.f;
        std::array<int, 33> listening{};  // by sender slot, -1 never set
        std::vector<std::string> queued;  // client commands for the next client phase
        int deaths = 0;
        BotState brain;  // a bot's steering (bots.cpp)
        unsigned lastSeed = 0;  // CmdStart's seed of the last command
        NetworkPicture picture;
        std::vector<entity_state_s> lastSent;  // by entity number: the state of the last picture
        std::vector<int> lastSentFrame;        // the picture's frame it was sent in, -1 never
    };
    friend struct ClientOps;
    friend struct NetworkOps;
    void RegisterCommands();
    void ClearSlot(int slot);
    void Occupy(int slot);
    void PutIn(int slot);
    void ScanClientTexts();
    void ScanScores();
    void SteerBot(int slot);  // bots.cpp
    void ReadBotMessages(int slot, BotState& brain, double now);
    int NearestVisibleEnemy(int slot, const Vector& eye, bool& atEyes);
    void RunCommand(int slot);
    void MovePlayer(int slot, edict_s* e, const usercmd_s& cmd);
    void BuildFor(int slot);
    void CreateBaselines();
    double HostSeconds() const;

    Runtime& r_;
    std::vector<Slot> slots_;  // by slot number; 0 unused
    InfoText emptyInfo_{};
    std::vector<BanEntry> bans_;
    int nextUserId_ = 1;
    std::size_t textsSeen_ = 0;     // client texts already scanned for "drop"
    std::size_t messagesSeen_ = 0;  // messages already scanned for scores
    std::vector<entity_state_s> baselines_;
    std::vector<bool> hasBaseline_;
    std::map<std::string, DeltaEncoderFn> encoders_;
};

}  // namespace host
