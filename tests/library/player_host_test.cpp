// The player through the host: a connecting client is spawned at the map's
// start, and a fall run by the movement code hurts on landing.
#include <gtest/gtest.h>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class PlayerThroughHost : public HostTest {
protected:
    // A tall room with a start point high above the floor (feet 306 up:
    // about 700 units a second at the landing).
    void StartTallRoom(float startHeight) {
        S().Command("mp_falldamage 1");  // the realistic rule in deathmatch too
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 1024));
        map.PointEntity("info_player_start", Vector(64, -32, startHeight), {{"angle", "90"}});
        ASSERT_TRUE(StartMap(map));
    }
    edict_s* Join() {
        const int slot = S().AddClient("alice");
        EXPECT_EQ(slot, 1);
        RunFrames(2);
        return S().ClientEdict(slot);
    }
};

TEST_F(PlayerThroughHost, AJoiningClientStandsAtTheStartAsAFreshPlayer) {
    StartTallRoom(37);
    edict_s* e = Join();
    ASSERT_NE(e, nullptr);
    const entvars_s& v = e->vars;
    EXPECT_STREQ(Str(v.classname), "player");
    EXPECT_FLOAT_EQ(v.origin.x, 64);
    EXPECT_FLOAT_EQ(v.origin.y, -32);
    EXPECT_NEAR(v.origin.z, 36, 1.01f) << "on the floor";
    EXPECT_EQ(v.health, 100);
    EXPECT_EQ(v.flags & FL_CLIENT, FL_CLIENT);
    EXPECT_EQ(v.view_ofs, Vector(0, 0, 28));
    EXPECT_EQ(v.maxs, Vector(16, 16, 36));
    EXPECT_EQ(v.solid, SOLID_SLIDEBOX);
    EXPECT_EQ(v.movetype, MOVETYPE_WALK);
    EXPECT_STREQ(S().Engine().InfoKeyValue(S().Engine().GetMovementInfo(e), "slj"), "0");
    EXPECT_STREQ(S().Engine().InfoKeyValue(S().Engine().GetMovementInfo(e), "kr"), "1");
}

TEST_F(PlayerThroughHost, AHighFallHurtsOnLanding) {
    StartTallRoom(36 + 306);
    edict_s* e = Join();
    ASSERT_NE(e, nullptr);
    RunFrames(150);
    EXPECT_TRUE(e->vars.flags & FL_ONGROUND);
    const float lost = 100 - e->vars.health;
    EXPECT_GT(lost, 15) << "about (700 - 580) x 100 / 444";
    EXPECT_LT(lost, 40);
}

TEST_F(PlayerThroughHost, AFallBelowTheSafeSpeedDoesNoHarm) {
    StartTallRoom(36 + 200);
    edict_s* e = Join();
    ASSERT_NE(e, nullptr);
    RunFrames(150);
    EXPECT_TRUE(e->vars.flags & FL_ONGROUND);
    EXPECT_EQ(e->vars.health, 100);
}

}  // namespace
}  // namespace host_test
