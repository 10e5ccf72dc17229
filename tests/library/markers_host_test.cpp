// Box markers and camera points through the host: the operator's spawn
// marks drawn edge by edge, and a camera point with no one to follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Starts a small level, lets a marker or camera point think for a number of frames, and then reads
// the entities it left behind. A marker's outline is checked through the beams it creates, whose
// origin and angles hold the two ends of an edge. Positions that depend on a floor trace are
// compared with Near, while a marker spawned at a given origin is compared exactly. No client
// joins in these tests.
class Markers : public HostTest {};

// Points the level's floor trace gives to within its surface distance.
::testing::AssertionResult Near(const Vector& a, const Vector& b) {
    if ((a - b).Length() < 0.1f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << " " << a.y << " " << a.z << ") is not (" << b.x << " "
                                         << b.y << " " << b.z << ")";
}

// A beam's two ends: its origin and, for a beam between points, its angles.
struct Ends {
    Vector from, to;
};

TEST_F(Markers, ASpawnMarkDrawsItsEightEdgesOneAThinkThenStops) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    // 44 above the floor: the column runs from 0 to 80, a box of (24, 24, 40) at (0, 0, 40).
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 44));
    ASSERT_TRUE(StartMap(map));
    RunFrames(2);
    S().Command("markspawnpoints");
    const std::vector<edict_s*> markers = S().FindByClass("boxmarker");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(Near(markers[0]->vars.origin, Vector(0, 0, 40)));
    EXPECT_EQ(markers[0]->vars.movetype, MOVETYPE_FLY);
    EXPECT_EQ(markers[0]->vars.solid, SOLID_NOT);

    // The beams are gathered while they appear: seen counts those already copied, so each frame
    // adds the new ones alone, with the frame they came in. This relies on earlier beams staying
    // in the level and keeping their places in the list.
    std::vector<Ends> drawn;
    std::size_t seen = 0;
    std::vector<int> frames;
    // 600 frames of 10 ms are 6 seconds. Eight thinks at most half a second apart need about 4, so
    // the rest would show a ninth beam.
    for (int i = 0; i < 600; ++i) {
        RunFrames(1);
        const std::vector<edict_s*> beams = S().FindByClass("beam");
        for (; seen < beams.size(); ++seen) {
            drawn.push_back({beams[seen]->vars.origin, beams[seen]->vars.angles});
            frames.push_back(i);
            EXPECT_FLOAT_EQ(beams[seen]->vars.renderamt, 64.f);
            EXPECT_EQ(beams[seen]->vars.rendercolor, Vector(0, 255, 0));
            EXPECT_FLOAT_EQ(beams[seen]->vars.scale, 10.f);
        }
    }
    ASSERT_EQ(drawn.size(), 8u) << "eight edges, and no more";
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i] - frames[i - 1], 10) << "one a think, 0.1 to 0.5 s apart";
        // 50 frames are the half second; the one more allows for a think that falls just after a
        // frame.
        EXPECT_LE(frames[i] - frames[i - 1], 51);
    }
    // Compared by index, so order and direction count. Of the box's twelve edges these are the two
    // top ones along x, the four uprights and the two bottom ones along y.
    const Ends expected[8] = {
        {{24, 24, 80}, {-24, 24, 80}},  {{-24, -24, 80}, {24, -24, 80}}, {{24, 24, 80}, {24, 24, 0}},
        {{-24, 24, 80}, {-24, 24, 0}},  {{-24, -24, 80}, {-24, -24, 0}}, {{24, -24, 80}, {24, -24, 0}},
        {{-24, 24, 0}, {-24, -24, 0}},  {{24, -24, 0}, {24, 24, 0}},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(drawn[static_cast<std::size_t>(i)].from, expected[i].from)) << "edge " << i;
        EXPECT_TRUE(Near(drawn[static_cast<std::size_t>(i)].to, expected[i].to)) << "edge " << i;
    }
}

TEST_F(Markers, APlainBoxMarkerOutlinesSixteenEachWay) {
    ASSERT_TRUE(StartRoom());
    edict_s* marker = Spawn("boxmarker", {{"origin", "10 20 30"}});
    ASSERT_NE(marker, nullptr);
    // Long enough for all eight thinks, at up to half a second each.
    S().RunSeconds(5.f);
    const std::vector<edict_s*> beams = S().FindByClass("beam");
    ASSERT_EQ(beams.size(), 8u);
    // The origin plus and minus 16: x runs from 10 + 16 = 26 to 10 - 16 = -6, with y at 36 and z
    // at 46.
    EXPECT_EQ(beams[0]->vars.origin, Vector(26, 36, 46));
    EXPECT_EQ(beams[0]->vars.angles, Vector(-6, 36, 46));
}

TEST_F(Markers, ACameraPointWithNoPlayerRemovesItselfAtItsFirstThink) {
    ASSERT_TRUE(StartRoom());
    edict_s* camera = Spawn("campoint");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->vars.movetype, MOVETYPE_NOCLIP);
    EXPECT_EQ(camera->vars.rendermode, kRenderTransTexture);
    EXPECT_FLOAT_EQ(camera->vars.renderamt, 0.f);
    // Seen before any frame has run, so its absence after 15 frames, 0.15 seconds, comes from its
    // own think and not from a failed spawn.
    EXPECT_EQ(S().FindByClass("campoint").size(), 1u);
    RunFrames(15);
    EXPECT_TRUE(S().FindByClass("campoint").empty());
}

}  // namespace
}  // namespace host_test
