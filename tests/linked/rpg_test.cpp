// Rockets and laser spots through the linked module: which spot a rocket
// steers for, a rocket that slows in open air after its first second
// going off and leaving its launcher's count, the water's speed limit, a
// rocket made by class name without a launcher, and the save tables of
// the launcher and the rocket with a launcher that is gone or not one.
#include <gtest/gtest.h>

#include "common/const.h"
#include "engine/cbase.h"
#include "linked_host.h"
#include "support/save_round_trip.h"
#include "weapons/rpg.h"

namespace linked {
namespace {

class RocketLinked : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        host::MapBuilder map;
        map.Room(Vector(-2048, -2048, 0), Vector(2048, 2048, 1024));
        map.Liquid(Vector(1024, -2048, 0), Vector(2048, 2048, 1024));
        map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
        ASSERT_TRUE(StartMap(map, "range"));
    }
    CLaserSpot* SpotAt(const Vector& at) {
        CLaserSpot* spot = CLaserSpot::CreateSpot();
        UTIL_SetOrigin(spot->m_pevSelf, at);
        return spot;
    }
    // A rocket fired level along +x from x = -1500, ignited.
    CRpgRocket* Ignited(CRpg* launcher = nullptr, const Vector& from = Vector(-1500, 0, 500)) {
        CRpgRocket* rocket = CRpgRocket::CreateRpgRocket(from, Vector(0, 0, 0), nullptr, launcher);
        S().RunSeconds(0.45f);
        return rocket;
    }
    std::size_t Explosions() const {
        std::size_t n = 0;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            n += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == TE_EXPLOSION;
        return n;
    }
};

TEST_F(RocketLinked, ItSteersForTheSpotNearestItsHeadingAheadAndInView) {
    // A narrow pillar across the rocket's path.
    host::MapBuilder map;
    map.Room(Vector(-2048, -2048, 0), Vector(2048, 2048, 1024));
    map.Box(Vector(-700, -40, 0), Vector(-680, 40, 1024));
    map.PointEntity("info_player_deathmatch", Vector(0, -1000, 36));
    ASSERT_TRUE(StartMap(map, "pillar"));
    CRpgRocket* rocket = Ignited();
    ASSERT_NE(rocket, nullptr);
    const Vector at = rocket->m_pevSelf->origin;
    ASSERT_LT(at.x, -1300.0f);
    // Nearer in distance but far off the heading, one behind, and one dead
    // ahead but behind the pillar: none of them wins.
    SpotAt(at + Vector(300, 300, 0));
    SpotAt(at + Vector(-400, 10, 0));
    SpotAt(at + Vector(1500, 0, 0));
    CLaserSpot* best = SpotAt(at + Vector(1500, 400, 0));
    RunFrames(11);
    const Vector heading = rocket->m_pevSelf->velocity.Normalize();
    const Vector toBest = (best->m_pevSelf->origin - rocket->m_pevSelf->origin).Normalize();
    EXPECT_GT(DotProduct(heading, toBest), 0.995f) << "15 degrees off the pillar's spot";
}

TEST_F(RocketLinked, ARocketThatSlowsInOpenAirAfterItsFirstSecondGoesOffAndLeavesItsLaunchersCount) {
    CRpg* launcher = GetClassPtr<CRpg>(nullptr);
    ASSERT_NE(launcher, nullptr);
    CRpgRocket* rocket = Ignited(launcher);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(launcher->m_cActiveRockets, 1);
    // Within its first second a slow rocket is pushed on, not set off.
    rocket->m_pevSelf->velocity = Vector(500, 0, 0);
    S().RunSeconds(0.15f);
    EXPECT_EQ(Explosions(), 0u);
    EXPECT_GT(rocket->m_pevSelf->velocity.Length(), 500.0f);
    S().RunSeconds(0.9f);
    EXPECT_EQ(Explosions(), 0u) << "at full speed it flies on";
    EXPECT_GT(rocket->m_pevSelf->velocity.Length(), 1900.0f);
    EXPECT_EQ(rocket->m_pevSelf->effects, 0) << "the motor is out after its first second";
    // Slowed below 1500 (as a sharp turn does), it goes off at its next think.
    rocket->m_pevSelf->velocity = Vector(1400, 0, 0);
    S().RunSeconds(0.15f);
    EXPECT_EQ(Explosions(), 1u);
    EXPECT_EQ(launcher->m_cActiveRockets, 0);
    rocket->RocketTouch(nullptr);
    EXPECT_EQ(launcher->m_cActiveRockets, 0) << "counted once, never below 0";
}

// The host leaves the water level of a point-size mover to the module: the
// test stands in for the engine's check.
TEST_F(RocketLinked, UnderWaterARocketKeepsToThreeHundredTrailsBubblesAndDoesNotGoOffForBeingSlow) {
    CRpgRocket* rocket = Ignited(nullptr, Vector(1200, 0, 500));
    ASSERT_NE(rocket, nullptr);
    rocket->m_pevSelf->waterlevel = 3;
    S().Msgs().Clear();
    S().RunSeconds(0.5f);
    EXPECT_LE(rocket->m_pevSelf->velocity.Length(), 300.5f);
    std::size_t bubbles = 0;
    for (const host::RecordedMessage& m : server_->Msgs().All())
        bubbles += m.type == SVC_TEMPENTITY && m.writes[0].ivalue == TE_BUBBLETRAIL;
    EXPECT_GE(bubbles, 4u);
    S().RunSeconds(1.0f);
    EXPECT_LT(rocket->m_pevSelf->velocity.Length(), 1500.0f);
    EXPECT_EQ(Explosions(), 0u) << "slow, but in water";
    EXPECT_FALSE(rocket->edict()->free);
}

TEST_F(RocketLinked, ARocketMadeByClassNameHasNoLauncherAndGoesOffOnContact) {
    CBaseEntity* made = CBaseEntity::Create("rpg_rocket", Vector(0, 0, 500), Vector(0, 0, 0));
    auto* rocket = dynamic_cast<CRpgRocket*>(made);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->Launcher(), nullptr);
    EXPECT_EQ(rocket->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CGrenade::ExplodeTouch));
    EXPECT_EQ(rocket->m_pevSelf->dmg, 100) << "the switch is on by default";
}

TEST_F(RocketLinked, ARocketWhoseLauncherIsGoneEndsWithoutTouchingIt) {
    CRpg* launcher = GetClassPtr<CRpg>(nullptr);
    CRpgRocket* rocket = Ignited(launcher);
    ASSERT_EQ(launcher->m_cActiveRockets, 1);
    UTIL_Remove(launcher);
    RunFrames(2);
    EXPECT_EQ(rocket->Launcher(), nullptr);
    rocket->RocketTouch(nullptr);
    EXPECT_EQ(Explosions(), 1u);
}

TEST_F(RocketLinked, TheLauncherAndRocketTablesSurviveTheRoundTrip) {
    {
        CRpg* from = GetClassPtr<CRpg>(nullptr);
        CRpg* to = GetClassPtr<CRpg>(nullptr);
        host_test::FillSaveTable(from, {});
        host_test::SaveRoundTrip trip;
        trip.Expect(from, to);
        EXPECT_FALSE(trip.Damaged());
    }
    {
        CRpgRocket* from = GetClassPtr<CRpgRocket>(nullptr);
        CRpgRocket* to = GetClassPtr<CRpgRocket>(nullptr);
        CRpg* launcher = GetClassPtr<CRpg>(nullptr);
        host_test::FillSaveTable(from, {launcher});
        host_test::SaveRoundTrip trip;
        trip.Expect(from, to);
        EXPECT_FALSE(trip.Damaged());
        EXPECT_EQ(to->Launcher(), launcher);
    }
}

TEST_F(RocketLinked, ARestoredRocketKeepsItsLauncherOnlyWhenItIsOne) {
    CRpgRocket* from = GetClassPtr<CRpgRocket>(nullptr);
    CRpgRocket* to = GetClassPtr<CRpgRocket>(nullptr);
    CLaserSpot* notALauncher = CLaserSpot::CreateSpot();
    from->m_flIgniteTime = 2;
    from->m_pLauncher = reinterpret_cast<CRpg*>(static_cast<CBaseEntity*>(notALauncher));
    host_test::SaveRoundTrip trip;
    EXPECT_EQ(trip.Run(from, to), 1);
    EXPECT_EQ(to->m_pLauncher, nullptr);
    EXPECT_EQ(to->Launcher(), nullptr);
}

}  // namespace
}  // namespace linked
