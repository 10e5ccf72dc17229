// The player tests' fixture: the module linked into the test program on the
// real host (linked_host.h), a room with spawn points, and rules of the
// test's own so that the kind of game and the flashlight answer can be
// chosen and the rules' calls seen in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "linked_host.h"
#include "player/player.h"
#include "rules/singleplay_gamerules.h"

namespace player_test {

class TestRules : public CKestrelRules {
public:
    int multiplayer = 0;
    int deathmatch = 0;
    int coop = 0;
    int flashlight = 1;
    std::vector<std::string> calls;
    std::function<void(CBasePlayer*)> onThink;      // runs inside PlayerThink
    std::function<void(CBasePlayer*)> onSpawnSpot;  // runs after the spot placed the player

    int IsMultiplayer() override { return multiplayer; }
    int IsDeathmatch() override { return deathmatch; }
    int IsCoOp() override { return coop; }
    int FAllowFlashlight() override { return flashlight; }
    void PlayerThink(CBasePlayer* player) override {
        calls.push_back("PlayerThink");
        if (onThink) onThink(player);
    }
    void PlayerSpawn(CBasePlayer* player) override {
        calls.push_back("PlayerSpawn");
        CKestrelRules::PlayerSpawn(player);
    }
    const char* SetDefaultPlayerTeam(CBasePlayer* player) override {
        calls.push_back("SetDefaultPlayerTeam");
        return CKestrelRules::SetDefaultPlayerTeam(player);
    }
    edict_s* GetPlayerSpawnSpot(CBasePlayer* player) override {
        calls.push_back("GetPlayerSpawnSpot");
        edict_s* spot = CKestrelRules::GetPlayerSpawnSpot(player);
        if (onSpawnSpot) onSpawnSpot(player);
        return spot;
    }
};

class PlayerHost : public linked::LinkedHostTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A 1024 x 512 room with an info_player_start at (0, 0, 36).
    virtual host::MapBuilder Map() const;

    // A player object in the client slot, spawned (or not).
    CBasePlayer* NewPlayer(int slot = 1, bool spawn = true);
    // A plain entity of a class name at a point.
    CBaseEntity* NewPoint(const char* className, const Vector& origin);

    void SetTime(float t) { gpGlobals->time = t; }
    float Now() const { return gpGlobals->time; }
    void QueueRandom(std::initializer_list<double> values);

    std::vector<host::SoundRecord> SoundsOf(const edict_s* e) const;
    std::vector<const host::RecordedMessage*> Messages(const std::string& name) const;
    std::vector<std::string> Alerts(int level) const { return server_->Logs().AlertsAt(level); }
    // The value of a movement information key of a client slot.
    std::string MovementKey(int slot, const std::string& key) const;

    TestRules* rules_ = nullptr;

private:
    CGameRules* installed_ = nullptr;
};

}  // namespace player_test
