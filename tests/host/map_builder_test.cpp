// The map builder's text and the bundled maps load and hold what they claim.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/const.h"
#include "host/map_builder.h"
#include "world_fixture.h"

namespace {

using worldtest::Scene;

// Loads map text into a Scene and probes the result with traces, first for a map put together by
// host::MapBuilder and then for the two bundled maps. Entities and brushes are compared directly,
// while the position of a surface is found by tracing towards it. A trace stops kEps short of what
// it hits, measured along the surface normal, so the expected stops are the surface height or wall
// position moved by that much.
constexpr float kEps = host::DIST_EPSILON;

TEST(MapBuilder, EveryPieceLoadsWithTexturedFacesWhereItWasPut) {
    host::MapBuilder b;
    b.WorldKey("message", "built")
        .Room({-256, -256, 0}, {256, 256, 128}, "wall", 8)
        .Box({-200, -200, 0}, {-150, -150, 16.5f}, "crate")
        .Ramp({0, -64, 0}, {128, 64, 32}, "ramp")
        .Liquid({100, 100, 0}, {200, 200, 40}, "!lava")
        .Ladder({-250, 0, 0}, {-246, 32, 100})
        .PointEntity("info_player_deathmatch", {1.5f, -2, 36}, {{"angle", "90"}, {"targetname", "a b"}})
        .BrushEntity("func_wall", {-100, 100, 0}, {-90, 150, 64}, {{"rendermode", "2"}}, "{glass");
    Scene s;
    s.Load(b.Text());
    const auto& ents = s.world.Entities();
    // The room, box, ramp and liquid become brushes of the world, so only worldspawn, the ladder,
    // the spawn point and the wall are entities.
    ASSERT_EQ(ents.size(), 4u);
    EXPECT_EQ(ents[0].Get("classname"), "worldspawn");
    EXPECT_EQ(ents[0].Get("message"), "built");
    EXPECT_EQ(ents[1].Get("classname"), "func_ladder");
    EXPECT_EQ(ents[1].Get("model"), "*1");
    EXPECT_EQ(ents[2].Get("origin"), "1.5 -2 36");
    EXPECT_EQ(ents[2].Get("angles"), "0 90 0");
    EXPECT_EQ(ents[2].Get("targetname"), "a b");
    // Model numbers count brush entities only: the spawn point in between takes none, so the wall
    // follows the ladder's *1 directly.
    EXPECT_EQ(ents[3].Get("model"), "*2");
    EXPECT_EQ(ents[3].Get("rendermode"), "2");

    const auto& models = s.world.Submodels();
    ASSERT_EQ(models.size(), 3u);
    // Six slabs make the room, followed by the crate, ramp and lava in the order they were added.
    // The indices 6, 7 and 8 below depend on that order.
    ASSERT_EQ(models[0].brushes.size(), 6u + 3u);
    for (const auto& m : models)
        for (const host::Brush& br : m.brushes)
            for (const host::Plane& p : br.planes) EXPECT_FALSE(p.texture.empty());
    // The walls are 8 thick and lie outside the given room: -256 - 8 = -264 and 0 - 8 = -8, and at
    // the top 128 + 8 = 136.
    EXPECT_EQ(models[0].mins, Vector(-264, -264, -8));
    EXPECT_EQ(models[0].maxs, Vector(264, 264, 136));
    EXPECT_EQ(models[0].brushes[6].contents, CONTENTS_SOLID);
    EXPECT_EQ(models[0].brushes[7].planes.size(), 5u) << "a wedge";
    EXPECT_EQ(models[0].brushes[8].contents, CONTENTS_LAVA);
    EXPECT_NE(models[1].brushes[0].contents, CONTENTS_SOLID) << "a ladder's brush never stops a trace";
    EXPECT_EQ(models[2].brushes[0].planes[0].texture, "{glass");

    // Where the pieces stand.
    EXPECT_NEAR(s.Line({-175, -175, 100}, {-175, -175, 0}).end_pos.z, 16.5f + kEps, 1e-3);
    const TraceResult slope = s.Line({64, 0, 100}, {64, 0, 0});
    // The ramp climbs 32 over 128 units, so its height at x 64 is 16. The gap kEps is measured
    // along the normal, so straight up it grows to kEps / normal.z.
    EXPECT_NEAR(slope.end_pos.z, 16 + kEps / slope.plane_normal.z, 1e-3);
    // The slope runs along (128, 0, 32), and (-32, 0, 128) is at right angles to it: -4096 + 4096
    // = 0.
    EXPECT_NEAR(slope.plane_normal.x, Vector(-32, 0, 128).Normalize().x, 1e-6);
    EXPECT_EQ(s.world.PointContents({150, 150, 20}), CONTENTS_LAVA);
    EXPECT_EQ(s.Line({-240, 16, 50}, {240, 16, 50}).fraction, 1.0f) << "the ladder is not solid";
    EXPECT_NEAR(s.Line({0, 200, 64}, {0, 300, 64}).end_pos.y, 256 - kEps, 1e-3);
}

std::string ReadGameFile(const std::string& name) {
    // A file that cannot be opened gives an empty string, which is why the callers first assert
    // that the text is not empty.
    std::ifstream in(std::string(SORREL_GAME_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountClass(const host::World& w, const std::string& className) {
    int n = 0;
    for (const auto& e : w.Entities()) n += e.Get("classname") == className ? 1 : 0;
    return n;
}

// Each spawn point holds a standing player resting on the floor.
void ExpectStandingRoom(const Scene& s, const Vector& origin) {
    // A trace from a point to itself only asks whether the hull already overlaps something solid
    // there.
    const TraceResult here = s.Hull(origin, origin, 1);
    EXPECT_EQ(here.start_solid, 0) << origin.x << " " << origin.y;
    const TraceResult down = s.Hull(origin, origin - Vector(0, 0, 8), 1);
    // A fraction of 0 means that the hull cannot move down at all, so it touches the floor; a
    // spawn point hanging above it would give more than 0.
    EXPECT_EQ(down.fraction, 0.0f) << origin.x << " " << origin.y;
    EXPECT_EQ(down.plane_normal, Vector(0, 0, 1));
}

Vector OriginOf(const host::MapEntity& e) {
    Vector v;
    std::istringstream(e.Get("origin")) >> v.x >> v.y >> v.z;
    return v;
}

TEST(BundledMaps, TheRoomHasItsStepSlopePoolAndSpots) {
    const std::string text = ReadGameFile("maps/sorrel_room.map");
    ASSERT_FALSE(text.empty());
    Scene s;
    s.Load(text);
    const host::World& w = s.world;
    EXPECT_EQ(CountClass(w, "info_player_start"), 1);
    EXPECT_EQ(CountClass(w, "info_player_deathmatch"), 2);
    EXPECT_EQ(CountClass(w, "info_null"), 1);
    EXPECT_EQ(CountClass(w, "info_landmark"), 1);
    for (const auto& e : w.Entities()) {
        const std::string c = e.Get("classname");
        if (c == "info_landmark") {
            EXPECT_EQ(e.Get("targetname"), "room_landmark");
        }
        if (c == "info_player_start" || c == "info_player_deathmatch") ExpectStandingRoom(s, OriginOf(e));
    }
    ASSERT_EQ(w.Submodels().size(), 1u) << "no brush entities";

    // The step: 16 units up.
    EXPECT_NEAR(s.Line({64, -320, 100}, {64, -320, -10}).end_pos.z, 16 + kEps, 1e-3);
    // The slope: z = (x + 384) / 2 over x -384..-128.
    const TraceResult slope = s.Line({-256, -384, 200}, {-256, -384, -10});
    // At x -256 the formula gives (-256 + 384) / 2 = 64. The trace is vertical, so the gap is
    // divided by normal.z.
    EXPECT_NEAR(slope.end_pos.z, 64 + kEps / slope.plane_normal.z, 1e-3);
    EXPECT_NEAR(slope.plane_normal.z, Vector(-1, 0, 2).Normalize().z, 1e-6);
    // The pool: water from the floor down to the pit's bottom at z -64.
    EXPECT_EQ(w.PointContents({352, 352, -1}), CONTENTS_WATER);
    // Together with the check at z 1 below, this places the water surface at floor level and the
    // water right down to the pit's bottom.
    EXPECT_EQ(w.PointContents({352, 352, -63}), CONTENTS_WATER);
    EXPECT_EQ(w.PointContents({352, 352, 1}), CONTENTS_EMPTY);
    const TraceResult pit = s.Line({352, 352, 100}, {352, 352, -200});
    EXPECT_NEAR(pit.end_pos.z, -64 + kEps, 1e-3);
    // Both flags are set because the trace passes through the air above the pool and then through
    // the water, which does not stop it.
    EXPECT_EQ(pit.in_water, 1);
    EXPECT_EQ(pit.in_open, 1);
    // Floor beside the pool, walls, sky overhead.
    EXPECT_NEAR(s.Line({240, 352, 100}, {240, 352, -200}).end_pos.z, kEps, 1e-3);
    EXPECT_EQ(w.PointContents({0, 0, 260}), CONTENTS_SKY);
    EXPECT_EQ(w.PointContents({520, 0, 100}), CONTENTS_SOLID);
    // Sky has its own contents but still stops a trace, here at the ceiling's lower side at z 256.
    EXPECT_NEAR(s.Line({0, 0, 100}, {0, 0, 400}).end_pos.z, 256 - kEps, 1e-3);
    EXPECT_STREQ(w.TraceTexture(0, {}, {0, 0, 100}, {0, 0, 400}), "sky");
    // From the middle of the room each wall is 512 away. A length of 2000 reaches well past it, so
    // the wall sets the end point.
    for (const Vector& dir : {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0)}) {
        const TraceResult wall = s.Line({0, 0, 100}, dir * 2000 + Vector(0, 0, 100));
        EXPECT_NEAR((wall.end_pos - Vector(0, 0, 100)).Length(), 512 - kEps, 1e-3);
    }
}

TEST(BundledMaps, TheBoxIsOnePlainRoomWithOneSpawn) {
    const std::string text = ReadGameFile("maps/sorrel_box.map");
    ASSERT_FALSE(text.empty());
    Scene s;
    s.Load(text);
    ASSERT_EQ(s.world.Entities().size(), 2u);
    const host::MapEntity& spawn = s.world.Entities()[1];
    EXPECT_EQ(spawn.Get("classname"), "info_player_deathmatch");
    ExpectStandingRoom(s, OriginOf(spawn));
    // The ceiling is at 128 and the wall in +x at 256; both traces start at height 36 on the
    // room's axis.
    EXPECT_NEAR(s.Line({0, 0, 36}, {0, 0, 400}).end_pos.z, 128 - kEps, 1e-3);
    EXPECT_NEAR(s.Line({0, 0, 36}, {400, 0, 36}).end_pos.x, 256 - kEps, 1e-3);
}

}  // namespace
