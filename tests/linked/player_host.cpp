/*
 * Prepares the linked host for player tests and gives them helpers to create entities and read
 * back what the server recorded. SetUp starts the map from Map, precaches what a player needs and
 * puts its own TestRules in place of the installed game rules; TearDown undoes this before the
 * host itself goes down. The query helpers pick one entity's sounds or one name's messages out of
 * the server's records.
 */
#include "player_host.h"

#include "engine/sound.h"

namespace player_test {

void PlayerHost::SetUp() {
    LinkedHostTest::SetUp();
    ASSERT_TRUE(StartMap(Map()));
    // What the client precache brings in the game.
    PRECACHE_MODEL("models/player.mdl");
    for (const char* sound : {"items/flashlight1.wav", "common/bodysplat.wav", "player/pl_wade1.wav",
                              "player/pl_wade2.wav", "player/pl_swim1.wav", "player/pl_swim2.wav",
                              "player/pl_swim3.wav", "player/pl_swim4.wav", "common/null.wav"})
        PRECACHE_SOUND(sound);
    // The rules installed by the map start are kept, not deleted, so that TearDown can put them
    // back.
    installed_ = g_pGameRules;
    rules_ = new TestRules();
    g_pGameRules = rules_;
}

void PlayerHost::TearDown() {
    // Put back only while the test's rules are still in place, so rules installed since are not
    // overwritten; this comes before the delete, which would leave the global dangling.
    if (g_pGameRules == rules_) g_pGameRules = installed_;
    delete rules_;
    rules_ = nullptr;
    LinkedHostTest::TearDown();
}

host::MapBuilder PlayerHost::Map() const {
    host::MapBuilder map;
    map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
    map.PointEntity("info_player_start", Vector(0, 0, 36), {{"angles", "0 90 0"}});
    return map;
}

CBasePlayer* PlayerHost::NewPlayer(int slot, bool spawn) {
    CBasePlayer* player = PlaceClient<CBasePlayer>(slot);
    // A failed placement is passed on as null.
    if (player && spawn) player->Spawn();
    return player;
}

CBaseEntity* PlayerHost::NewPoint(const char* className, const Vector& origin) {
    CBaseEntity* e = GetClassPtr<CPointEntity>(nullptr);
    e->m_pevSelf->classname = S().AllocString(className);
    UTIL_SetOrigin(e->m_pevSelf, origin);
    return e;
}

void PlayerHost::QueueRandom(std::initializer_list<double> values) {
    for (double v : values) server_->Rng().Queue(v);
}

std::vector<host::SoundRecord> PlayerHost::SoundsOf(const edict_s* e) const {
    std::vector<host::SoundRecord> found;
    const int number = server_->EdictNumber(e);
    for (const host::SoundRecord& s : server_->Sounds())
        if (s.entity == number) found.push_back(s);
    return found;
}

// The results point at the recorded messages and are not copies.
std::vector<const host::RecordedMessage*> PlayerHost::Messages(const std::string& name) const {
    std::vector<const host::RecordedMessage*> found;
    for (const auto& m : server_->Msgs().All())
        if (m.name == name) found.push_back(&m);
    return found;
}

std::string PlayerHost::MovementKey(int slot, const std::string& key) const {
    edict_s* e = server_->Edict(slot);
    const char* info = server_->Engine().GetMovementInfo(e);
    return server_->Engine().InfoKeyValue(info, key.c_str());
}

}  // namespace player_test
