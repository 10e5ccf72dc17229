// The light fixture for tests through the host: a host::Server with the
// module loaded, a tiny room to start, frames to run, and the records to
// read. Each test runs in its own process, so each gets a fresh load.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/map_builder.h"
#include "host/runtime.h"
#include "host/server.h"

namespace host_test {

using Keys = std::vector<std::pair<std::string, std::string>>;

class HostTest : public ::testing::Test {
public:
    // A 512 x 512 x 256 room with one deathmatch start.
    static host::MapBuilder Room();

protected:
    void SetUp() override;
    // The options the server is made with; a test may change them first.
    virtual host::Options MakeOptions() const;
    // Binds the module to the new server; the default loads the library of
    // the options, as the engine does. False with the reason in *error.
    virtual bool Bind(std::string* error);

    host::Server& S() { return *server_; }
    host::Runtime& R() { return server_->Internals(); }

    // Starts Room(), or a map a test built from it. ASSERT on the answer.
    // Players spawn empty-handed (the spawn lists "sr_guns" and "sr_ammo"
    // emptied first) unless the test keeps the spawn equipment.
    bool StartRoom();
    bool StartMap(const host::MapBuilder& map, const std::string& name = "testroom");
    bool keepSpawnEquipment_ = false;

    void RunFrames(int frames) { server_->RunFrames(frames); }
    // Spawns an entity as the level start does; null when unknown or removed.
    edict_s* Spawn(const std::string& className, const Keys& keys = {});
    // An edict with the class's object from the module's factory, before keys
    // and spawn (as a restore makes it).
    edict_s* Created(const char* className);
    std::vector<std::string> Alerts(int level) const;
    // True when any console print or alert contains the text.
    bool Saw(const std::string& text) const;
    const char* Str(string_t handle) const { return server_->String(handle); }
    int Number(const edict_s* e) const { return server_->EdictNumber(e); }

    std::unique_ptr<host::Server> server_;
};

// The same fixture over the probe module (tests/host/probe_module.cpp).
class ProbeTest : public HostTest {
protected:
    host::Options MakeOptions() const override;
    // The probe's own record of the host's calls.
    std::string ProbeLog() const;
    void ClearProbeLog();
};

// Sets this process's time zone to UTC (TZ=UTC), as ctest does for each test.
void UseUniversalTime();

// Paths the build knows.
std::string ProbeModulePath();
std::string RefusingProbeModulePath();
std::string HostCommandPath();

}  // namespace host_test
