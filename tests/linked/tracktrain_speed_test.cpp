// A track train's speed steps as its driver's pushes set them: quarters of
// the maximum, held to full speed either way, never backwards when the
// train only goes forward.
#include <gtest/gtest.h>

#include <cstdlib>

#include "entities/trains.h"
#include "linked_host.h"

namespace linked {
namespace {

// Puts a func_tracktrain on a track of two nodes and reads the speed its driver's pushes leave
// behind. Each case builds a new map and runs frames before the first push, then calls Use with
// USE_SET and +1 or -1 once per push. One test steps through a maximum of 200, the other takes a
// maximum below one unit.
class TrackTrainSpeedTest : public LinkedHostTest {};

TEST_F(TrackTrainSpeedTest, EachPushMovesTheSpeedByAQuarterOfTheMaximum) {
    // A step is 200 / 4 = 50, so three pushes give 150. Six would give 300 and are held at 200,
    // and seven back are held at -200. With spawn flag 4 a push back from rest stays at 0.
    const struct {
        const char* flags;
        int pushes;  // forward pushes; negative: back
        float fraction;
    } cases[] = {{"0", 3, 0.75f}, {"0", 1, 0.25f}, {"0", -2, -0.5f}, {"4", -1, 0.f}, {"0", 6, 1.f}, {"0", -7, -1.f}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntity("func_tracktrain", Vector(-32, -32, 8), Vector(32, 32, 40),
                        {{"target", "t1"}, {"speed", "200"}, {"spawnflags", c.flags}});
        map.PointEntity("path_track", Vector(-150, 0, 24), {{"targetname", "t1"}, {"target", "t2"}});
        map.PointEntity("path_track", Vector(150, 0, 24), {{"targetname", "t2"}, {"target", "t1"}});
        ASSERT_TRUE(StartMap(map));
        RunFrames(40);
        CFuncTrackTrain* car = CFuncTrackTrain::Instance(S().FindByClass("func_tracktrain")[0]);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->ObjectCaps() & FCAP_DIRECTIONAL_USE, FCAP_DIRECTIONAL_USE) << "drivable";
        for (int i = 0; i < std::abs(c.pushes); ++i) car->Use(nullptr, nullptr, USE_SET, c.pushes > 0 ? 1.f : -1.f);
        EXPECT_FLOAT_EQ(car->m_pevSelf->speed, 200.f * c.fraction) << "flags " << c.flags << ", pushes " << c.pushes;
    }
}

TEST_F(TrackTrainSpeedTest, AMaximumUnderOneUnitHasNoWholeStepsOnlyThePush) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_tracktrain", Vector(-32, -32, 8), Vector(32, 32, 40), {{"target", "t1"}, {"speed", "0.5"}});
    map.PointEntity("path_track", Vector(-150, 0, 24), {{"targetname", "t1"}, {"target", "t2"}});
    map.PointEntity("path_track", Vector(150, 0, 24), {{"targetname", "t2"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(40);
    CFuncTrackTrain* car = CFuncTrackTrain::Instance(S().FindByClass("func_tracktrain")[0]);
    ASSERT_NE(car, nullptr);
    car->Use(nullptr, nullptr, USE_SET, 1.f);
    // The second push does not add up: with no whole steps counted, the earlier speed contributes
    // 0 and the result is again 0.5 x 0.25 = 0.125, not 0.25.
    car->Use(nullptr, nullptr, USE_SET, 1.f);
    EXPECT_FLOAT_EQ(car->m_pevSelf->speed, 0.125f);
}

}  // namespace
}  // namespace linked
