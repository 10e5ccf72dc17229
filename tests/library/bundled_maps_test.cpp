// The bundled game directory's deathmatch maps and map cycle: every map the
// cycle names exists, and every deathmatch start of a map has room for a
// standing player, on the floor, in the open, and far enough from the other
// starts that players spawning together do not land in each other.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr int kEngineStandingHull = 1;

std::vector<std::string> CycleMaps() {
    std::ifstream file(host::DefaultGameDir() + "/mapcycle.txt");
    std::vector<std::string> maps;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name && name.rfind("//", 0) != 0) maps.push_back(name);
    }
    return maps;
}

class MapCycleTest : public HostTest {};
class DeathmatchMapsTest : public HostTest, public ::testing::WithParamInterface<std::string> {};

TEST_F(MapCycleTest, NamesMapsThatExist) {
    ASSERT_TRUE(StartRoom());
    const std::vector<std::string> maps = CycleMaps();
    ASSERT_GE(maps.size(), 3u);
    for (const std::string& map : maps) EXPECT_NE(S().Engine().IsMapValid(map.c_str()), 0) << map;
    EXPECT_EQ(S().Engine().IsMapValid("sorrel_nowhere"), 0);
}

TEST_P(DeathmatchMapsTest, EveryDeathmatchStartHasRoomOnTheFloor) {
    ASSERT_TRUE(S().StartMap(GetParam()));
    std::vector<Vector> starts;
    for (const host::MapEntity& e : S().Map().Entities()) {
        if (e.Get("classname") != "info_player_deathmatch") continue;
        Vector at;
        ASSERT_EQ(std::sscanf(e.Get("origin").c_str(), "%f %f %f", &at.x, &at.y, &at.z), 3) << "line " << e.line;
        starts.push_back(at);
    }
    ASSERT_GE(starts.size(), 8u) << "a start for each of eight players";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Vector at = starts[i];
        TraceResult tr{};
        R().Trace(at, at, Vector(), Vector(), kEngineStandingHull, 1, nullptr, tr);
        EXPECT_FALSE(tr.start_solid) << "start " << i << " is in a wall";
        R().Trace(at, at - Vector(0, 0, 2), Vector(), Vector(), kEngineStandingHull, 1, nullptr, tr);
        EXPECT_LT(tr.fraction, 1.f) << "start " << i << " stands on the floor";
        EXPECT_EQ(S().Engine().PointContents(at), CONTENTS_EMPTY) << "start " << i << " is in the open";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT((starts[j] - at).Length(), 128.f) << "starts " << j << " and " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, DeathmatchMapsTest, ::testing::Values("sorrel_cistern", "sorrel_terrace"));

}  // namespace
}  // namespace host_test
