/*
 * Makes a host server for a test, binds the module to it, and gives the test short ways to start
 * maps, make entities and read the logs. SetUp asks the virtual MakeOptions for the options and
 * then calls the virtual Bind, which is how ProbeTest swaps in its own module by overriding the
 * options alone. The other helpers work on server_, so they need SetUp to have run.
 */
#include "fixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/entry_api.h"

namespace host_test {

host::Options HostTest::MakeOptions() const { return host::Options(); }

void HostTest::SetUp() {
    server_ = std::make_unique<host::Server>(MakeOptions());
    std::string error;
    ASSERT_TRUE(Bind(&error)) << error;
}

bool HostTest::Bind(std::string* error) { return server_->Load(error); }

host::MapBuilder HostTest::Room() {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
    return map;
}

bool HostTest::StartRoom() { return StartMap(Room()); }

bool HostTest::StartMap(const host::MapBuilder& map, const std::string& name) {
    // Read at this moment, so a test sets the flag before starting the map. Setting it after an
    // earlier start does not bring the emptied lists back.
    if (!keepSpawnEquipment_) {
        server_->Command("sr_guns \"\"");
        server_->Command("sr_ammo \"\"");
    }
    return server_->StartMapText(name, map.Text());
}

edict_s* HostTest::Spawn(const std::string& className, const Keys& keys) {
    std::vector<host::MapKey> list;
    for (const auto& key : keys) list.push_back(host::MapKey{key.first, key.second});
    return server_->SpawnEntity(className, list);
}

edict_s* HostTest::Created(const char* className) {
    edict_s* e = S().Engine().CreateEntity();
    e->vars.classname = S().AllocString(className);
    auto factory = reinterpret_cast<EntityFactoryFn>(S().ModuleSymbol(className));
    // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. Without a
    // factory the edict still comes back, but with no object.
    EXPECT_NE(factory, nullptr) << className;
    if (factory) factory(&e->vars);
    return e;
}

std::vector<std::string> HostTest::Alerts(int level) const { return server_->Logs().AlertsAt(level); }
bool HostTest::Saw(const std::string& text) const { return server_->Logs().Saw(text); }

host::Options ProbeTest::MakeOptions() const {
    host::Options options;
    options.modulePath = ProbeModulePath();
    return options;
}

std::string ProbeTest::ProbeLog() const {
    // The symbol's address is itself the text, so probe_log has to be a character array, not a
    // pointer to one.
    const auto* log = static_cast<const char*>(server_->ModuleSymbol("probe_log"));
    return log ? log : "";
}

void ProbeTest::ClearProbeLog() {
    if (auto* log = static_cast<char*>(server_->ModuleSymbol("probe_log"))) log[0] = '\0';
}


void UseUniversalTime() {
#if defined(_WIN32)
    _putenv_s("TZ", "UTC");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}

std::string ProbeModulePath() { return SORREL_PROBE_MODULE; }
std::string RefusingProbeModulePath() { return SORREL_PROBE_REFUSE_MODULE; }
std::string HostCommandPath() { return SORREL_HOST_COMMAND; }


}  // namespace host_test
