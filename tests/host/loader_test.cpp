// The loader: binding, refusals, factories by exact exported name, and the
// module's own symbols for saved-game function names.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace host_test {
namespace {

// Checks how the host binds a module and what it then takes from the module's symbols. The two
// refusal tests build their own Server, since they need a Load that fails and explains itself in
// the error string. The remaining tests use the probe fixture, where the module is already loaded
// when the test body starts, and look at factories, map entities and function names.
TEST(LoaderRefusal, AModuleWhoseGetEntityAPI2RefusesIsRefused) {
    host::Options options;
    options.modulePath = RefusingProbeModulePath();
    host::Server server(options);
    std::string error;
    EXPECT_FALSE(server.Load(&error));
    EXPECT_NE(error.find("GetEntityAPI2 refused interface version 140"), std::string::npos) << error;
    EXPECT_FALSE(server.StartMapText("room", HostTest::Room().Text())) << "no level without a module";
}

TEST(LoaderRefusal, AMissingModuleIsRefusedWithTheReason) {
    host::Options options;
    options.modulePath = "/nonexistent/sorrel_nothing.so";
    host::Server server(options);
    std::string error;
    EXPECT_FALSE(server.Load(&error));
    EXPECT_NE(error.find("cannot load module /nonexistent/sorrel_nothing.so"), std::string::npos) << error;
}

class LoaderTest : public ProbeTest {};

TEST_F(LoaderTest, GameDLLInitRunsOnceAtLoad) {
    EXPECT_EQ(ProbeLog(), "init;");
    ASSERT_TRUE(StartRoom());
    // The search starts at index 1, past the first entry at index 0, so it finds only a second
    // run.
    EXPECT_EQ(ProbeLog().find("init;", 1), std::string::npos);
}

TEST_F(LoaderTest, OnlyTheModulesOwnFunctionsAreFactories) {
    host::Runtime& r = R();
    EXPECT_NE(r.Factory("probe"), nullptr);
    EXPECT_NE(r.Factory("worldspawn"), nullptr);
    // Exported is not enough: interface functions, PM_ functions and data are turned down too. The
    // libc name matters because a plain symbol lookup can also reach the libraries a module
    // depends on.
    const char* refused[] = {"GiveFnptrsToDll", "GetEntityAPI", "GetEntityAPI2", "PM_Probe",
                             "probe_log" /* data */, "malloc" /* libc */, "Probe" /* case */, ""};
    for (const char* name : refused) EXPECT_EQ(r.Factory(name), nullptr) << name;
    EXPECT_EQ(r.Factory(nullptr), nullptr);
}

TEST_F(LoaderTest, UnknownAndReservedClassesInAMapAreReportedAndSkipped) {
    host::MapBuilder map = Room();
    map.PointEntity("PM_Probe", Vector(0, 0, 10));
    map.PointEntity("no_such_class", Vector(0, 0, 20));
    // Placed after the two bad classes, so finding it proves that the map was read to the end.
    map.PointEntity("probe", Vector(0, 0, 30), {{"targetname", "after"}});
    ASSERT_TRUE(StartMap(map, "skips"));
    // The module's own counter is read through its exported symbol; zero shows that PM_Probe was
    // not even called.
    EXPECT_EQ(*static_cast<int*>(S().ModuleSymbol("probe_pm_calls")), 0) << "a PM_ function is never a factory";
    EXPECT_TRUE(Saw("unknown class \"PM_Probe\" at maps/skips.map:"));
    EXPECT_TRUE(Saw("unknown class \"no_such_class\" at maps/skips.map:"));
    EXPECT_EQ(S().FindByTargetname("after").size(), 1u) << "the map goes on";
    EXPECT_TRUE(S().FindByClass("no_such_class").empty()) << "the edict is freed";
    // world, info_player_deathmatch (unknown to the probe), the probe
    EXPECT_EQ(S().Engine().EntityCount(), 2);
}

TEST_F(LoaderTest, FunctionNamesResolveThroughTheModulesSymbols) {
    enginefuncs_s& engine = S().Engine();
    const std::uint32_t address = engine.FunctionFromName("probe");
    ASSERT_NE(address, 0u);
    // Function addresses travel as 32-bit numbers, so the value is widened to pointer size before
    // it is cast and compared.
    EXPECT_EQ(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), S().ModuleSymbol("probe"));
    EXPECT_STREQ(engine.NameFromFunction(address), "probe");
    EXPECT_EQ(engine.FunctionFromName("no_such_function"), 0u);
    EXPECT_EQ(engine.FunctionFromName("printf"), 0u) << "not the module's";
    EXPECT_EQ(engine.NameFromFunction(address + 1), nullptr) << "not the start of a function";
    EXPECT_EQ(engine.NameFromFunction(0), nullptr);
}

TEST_F(LoaderTest, OneModuleLoadPerProcess) {
    std::string error;
    // The fixture has already loaded the module, so this is the second attempt.
    EXPECT_FALSE(S().Load(&error));
    EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
}

}  // namespace
}  // namespace host_test
