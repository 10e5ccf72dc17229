// The player cache through the host: a player who leaves and comes back
// within the map gets back what the cache keeps, as the switches say; a map
// change empties the cache; an empty authentication id is never stored nor
// matched.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace host_test {
namespace {

class PlayerCacheTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
    }
    void StartArena(const std::string& name = "arena") {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(300, 0, 36));
        ASSERT_TRUE(StartMap(map, name));
    }
    int Join(const std::string& name, const std::string& auth) {
        const int slot = S().AddClient(name, {{"model", "blue"}}, false, auth);
        EXPECT_GT(slot, 0);
        RunFrames(3);
        return slot;
    }
    // Dies by the console's "kill" as often as asked.
    void Suicide(int slot, int times) {
        for (int i = 0; i < times; ++i) {
            S().ClientCommand(slot, "kill");
            // The death animation, then five seconds to the forced respawn.
            S().RunSeconds(8);
        }
    }
    void Leave(int slot) {
        S().DropClient(slot);
        RunFrames(2);
    }
    int Deaths(int slot) { return R().clients.Deaths(slot); }
    entvars_s& Vars(int slot) { return S().Edict(slot)->vars; }
};

TEST_F(PlayerCacheTest, AReturningPlayerGetsHisScoreBackWithinTheMapButNotAfterIt) {
    StartArena();
    EXPECT_TRUE(Saw("CACHE: Initialize.\n"));
    int a = Join("alice", "NET_0:1:11");
    EXPECT_TRUE(Saw("CACHE: Unknown Player: alice\n"));
    Suicide(a, 3);
    ASSERT_EQ(Deaths(a), 3);
    Vars(a).frags = 12;
    Vars(a).health = 57;
    Vars(a).armorvalue = 20;
    Leave(a);
    EXPECT_TRUE(Saw("CACHE: Stored Player: alice\n"));

    a = Join("alice", "NET_0:1:11");
    EXPECT_TRUE(Saw("CACHE: Restored Player: alice\n"));
    EXPECT_EQ(Vars(a).frags, 12);
    EXPECT_EQ(Deaths(a), 3);
    EXPECT_EQ(Vars(a).health, 57);
    EXPECT_EQ(Vars(a).armorvalue, 20);

    // The record went with the restore: another return finds none.
    const int b = Join("bob", "NET_0:1:22");
    Vars(b).frags = 4;
    Leave(b);
    StartArena("arena2");
    S().Logs().Clear();
    const int again = Join("bob", "NET_0:1:22");
    EXPECT_TRUE(Saw("CACHE: Unknown Player: bob\n")) << "the level start emptied the cache";
    EXPECT_EQ(Vars(again).frags, 0);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

struct SwitchCase {
    const char* tag;
    const char* commands;  // run while the player is away
    float health;  // at leaving
    float armor;
    // after the return
    float frags;
    int deaths;
    float healthBack;
    float armorBack;
    int observer;  // observer mode after the return
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.tag; }

class CacheSwitches : public PlayerCacheTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CacheSwitches, DecideWhatComesBack) {
    const SwitchCase& c = GetParam();
    StartArena();
    int a = Join("alice", "NET_0:1:11");
    Suicide(a, 2);
    Vars(a).frags = 7;
    Vars(a).health = c.health;
    Vars(a).armorvalue = c.armor;
    Leave(a);
    // The switches count when the player comes back.
    S().Command(c.commands);
    a = Join("alice", "NET_0:1:11");
    EXPECT_TRUE(Saw("CACHE: Restored Player: alice\n"));
    EXPECT_EQ(Vars(a).frags, c.frags);
    EXPECT_EQ(Deaths(a), c.deaths);
    EXPECT_EQ(Vars(a).health, c.healthBack);
    EXPECT_EQ(Vars(a).armorvalue, c.armorBack);
    EXPECT_EQ(Vars(a).user_int1, c.observer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheSwitches,
    ::testing::Values(SwitchCase{"AllOn", "sr_cache_frags 1", 40, 15, 7, 2, 40, 15, 0},
                      SwitchCase{"NoFrags", "sr_cache_frags 0", 40, 15, 0, 2, 40, 15, 0},
                      SwitchCase{"NoDeaths", "sr_cache_deaths 0", 40, 15, 7, 0, 40, 15, 0},
                      SwitchCase{"NoHealthNoArmour", "sr_cache_health 0; sr_cache_armor 0", 40, 15, 7, 2, 100, 0, 0},
                      SwitchCase{"DeadAndBare", "", -5, 0, 7, 2, 100, 0, 0}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.tag); });

TEST_F(PlayerCacheTest, AnEmptyAuthIdIsNeverStoredNorMatched) {
    StartArena();
    const int a = Join("alice", "NET_0:1:11");
    S().SetAuthId(a, "");
    Vars(a).frags = 9;
    Leave(a);
    EXPECT_FALSE(Saw("CACHE: Stored Player: alice\n"));

    // A free record has an empty id too; a newcomer without one is unknown.
    const int b = Join("bob", "NET_0:1:22");
    S().SetAuthId(b, "");
    Leave(b);
    S().Logs().Clear();
    const int c = S().AddClient("carol", {{"model", "blue"}}, false, "NET_0:1:33");
    ASSERT_GT(c, 0);
    S().SetAuthId(c, "");
    RunFrames(3);
    EXPECT_TRUE(Saw("CACHE: Unknown Player: carol\n"));
    EXPECT_FALSE(Saw("CACHE: Restored Player"));
    EXPECT_EQ(Vars(c).frags, 0);
}

}  // namespace
}  // namespace host_test
