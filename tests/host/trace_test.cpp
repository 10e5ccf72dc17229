// Traces against world geometry: where they stop, the plane they report,
// starting in solid, and what clip, liquid and sky brushes do.
#include <gtest/gtest.h>

#include <cmath>

#include "common/const.h"
#include "world_fixture.h"

namespace {

using worldtest::Scene;

constexpr float kEps = host::DIST_EPSILON;

// The world: a closed room with a 100-unit crate x 100..200.
Scene CrateScene(const std::string& texture = "crate") {
    Scene s;
    s.Load(worldtest::Room().Box({100, -50, 0}, {200, 50, 100}, texture).Text());
    return s;
}

TEST(Trace, LineStopsShortOfTheFaceItMeetsFromEverySide) {
    Scene s = CrateScene();
    struct Row {
        const char* what;
        Vector start, end;
        Vector normal;
        float dist;
        Vector stop;  // where it ends: DIST_EPSILON off the face
    };
    const Row rows[] = {
        {"from -x", {0, 0, 50}, {300, 0, 50}, {-1, 0, 0}, -100, {100 - kEps, 0, 50}},
        {"reverse, from beyond", {300, 0, 50}, {0, 0, 50}, {1, 0, 0}, 200, {200 + kEps, 0, 50}},
        {"from above", {150, 10, 200}, {150, 10, 0}, {0, 0, 1}, 100, {150, 10, 100 + kEps}},
        {"from -y", {150, -300, 20}, {150, 0, 20}, {0, -1, 0}, 50, {150, -50 - kEps, 20}},
    };
    for (const Row& r : rows) {
        const TraceResult tr = s.Line(r.start, r.end);
        const float length = (r.end - r.start).Length();
        EXPECT_NEAR(tr.fraction, (r.stop - r.start).Length() / length, 1e-5) << r.what;
        EXPECT_NEAR(tr.end_pos.x, r.stop.x, 1e-3) << r.what;
        EXPECT_NEAR(tr.end_pos.y, r.stop.y, 1e-3) << r.what;
        EXPECT_NEAR(tr.end_pos.z, r.stop.z, 1e-3) << r.what;
        EXPECT_EQ(tr.plane_normal, r.normal) << r.what;
        EXPECT_EQ(tr.plane_dist, r.dist) << r.what;
        EXPECT_EQ(tr.hit, &s.worldEdict) << r.what;
        EXPECT_EQ(tr.start_solid, 0) << r.what;
        EXPECT_EQ(tr.all_solid, 0) << r.what;
        EXPECT_EQ(tr.in_open, 1) << r.what;
        EXPECT_EQ(tr.in_water, 0) << r.what;
        EXPECT_EQ(tr.hitgroup, 0) << r.what;
        // Unchanged scene, same answer.
        EXPECT_EQ(s.Line(r.start, r.end).fraction, tr.fraction) << r.what;
    }
}

TEST(Trace, NothingHitGivesExactlyOneAndNoEntity) {
    Scene s = CrateScene();
    const TraceResult tr = s.Line({0, 0, 50}, {90, 0, 50});
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hit, nullptr);
    EXPECT_EQ(tr.end_pos, Vector(90, 0, 50));
    EXPECT_EQ(tr.start_solid, 0);
    EXPECT_EQ(tr.in_open, 1);
    // Passing just over the top: the crate ends at z 100.
    EXPECT_EQ(s.Line({0, 0, 100.5f}, {300, 0, 100.5f}).fraction, 1.0f);
}

TEST(Trace, APointThatIsNotANumberMeetsNothingAndLiesInNothing) {
    Scene s = CrateScene();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Vector bad[] = {{nan, 0, 50}, {0, nan, 50}, {0, 0, inf}, {-inf, 0, 50}};
    for (const Vector& p : bad) {
        // Inside the crate and through it: without the guard every plane test calls such a point inside.
        const TraceResult from = s.Line(p, {150, 0, 50});
        EXPECT_EQ(from.fraction, 1.0f);
        EXPECT_EQ(from.hit, nullptr);
        EXPECT_EQ(from.start_solid, 0);
        EXPECT_EQ(from.all_solid, 0);
        const TraceResult to = s.Hull({150, 0, 150}, p, human_hull);
        EXPECT_EQ(to.fraction, 1.0f);
        EXPECT_EQ(to.hit, nullptr);
        int trueContents = 12345;
        EXPECT_EQ(s.world.PointContents(p, &trueContents), CONTENTS_EMPTY);
        EXPECT_EQ(trueContents, CONTENTS_EMPTY);
    }
}

TEST(Trace, HullsStopOnTheSlopeFaceAtTheirOwnHeight) {
    // The slope rises along +x from z 0 at x 0 to z 128 at x 256: z = x / 2.
    Scene s;
    s.Load(worldtest::Room().Ramp({0, -128, 0}, {256, 128, 128}, "ramp").Text());
    const Vector slope = Vector(-128, 0, 256).Normalize();
    struct Row {
        int hull;
        float halfWidth, halfHeight;
    };
    const Row rows[] = {{0, 0, 0}, {1, 16, 36}, {2, 32, 32}, {3, 16, 18}};
    for (const Row& r : rows) {
        // Straight down at x 64: the box's high (+x) bottom corner lands first.
        const TraceResult tr = s.Hull({64, 0, 200}, {64, 0, -50}, r.hull);
        const float surface = (64 + r.halfWidth) / 2;
        EXPECT_NEAR(tr.end_pos.z, surface + r.halfHeight + kEps / slope.z, 1e-3) << "hull " << r.hull;
        EXPECT_NEAR(tr.plane_normal.x, slope.x, 1e-6) << "hull " << r.hull;
        EXPECT_EQ(tr.plane_normal.y, 0.0f) << "hull " << r.hull;
        EXPECT_NEAR(tr.plane_normal.z, slope.z, 1e-6) << "hull " << r.hull;
        EXPECT_EQ(tr.hit, &s.worldEdict);
        EXPECT_EQ(tr.start_solid, 0);
    }
    // Beside the ramp the box's corner must not catch on the ramp's side.
    const TraceResult past = s.Hull({64, 128 + 16.5f, 100}, {64, 128 + 16.5f, 40}, 1);
    EXPECT_EQ(past.fraction, 1.0f);
}

TEST(Trace, BoxesPassOverASlopesTopEdgeWithoutCatchingOnAir) {
    // The slope's grown plane reaches far above the ramp's top edge (z 128 at
    // x 256); only the bevel at the ramp's top keeps a box that clears the
    // edge from stopping in mid-air.
    Scene s;
    s.Load(worldtest::Room().Ramp({0, -128, 0}, {256, 128, 128}, "ramp").Text());
    // Gliding down over the edge: the box's bottom crosses z 128 only where
    // the slope below has fallen away.
    const TraceResult over = s.Hull({300, 0, 175}, {200, 0, 160}, 1);
    EXPECT_EQ(over.fraction, 1.0f);
    EXPECT_EQ(over.start_solid, 0);
    // Lower, the same box meets the ramp's back wall.
    const TraceResult low = s.Hull({400, 0, 150}, {150, 0, 150}, 1);  // bottom at 114
    EXPECT_NEAR(low.end_pos.x, 256 + 16 + kEps, 1e-3);
    EXPECT_EQ(low.plane_normal, Vector(1, 0, 0));
}

TEST(Trace, StartingInSolidWalksOutToTheNextObstacle) {
    // A: x 100..200, C: 200..250 against A, B: 300..350 further on.
    Scene s;
    s.Load(worldtest::Room()
               .Box({100, -50, 0}, {200, 50, 100})
               .Box({200, -50, 0}, {250, 50, 100})
               .Box({300, -50, 0}, {350, 50, 100})
               .Text());
    struct Row {
        const char* what;
        float endX;
        int allSolid;
        float fraction;  // < 0: check the hit on B
    };
    const Row rows[] = {
        {"out and on to B", 400, 0, -1},
        {"never leaves A", 160, 1, 0},
        {"through C, which continues A", 275, 0, 1},
        {"ends in C: still never out", 225, 1, 0},
    };
    for (const Row& r : rows) {
        const Vector start(150, 0, 50), end(r.endX, 0, 50);
        const TraceResult tr = s.Line(start, end);
        EXPECT_EQ(tr.start_solid, 1) << r.what;
        EXPECT_EQ(tr.all_solid, r.allSolid) << r.what;
        if (r.fraction < 0) {
            EXPECT_NEAR(tr.fraction, (300 - kEps - 150) / 250, 1e-5) << r.what;
            EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0)) << r.what;
            EXPECT_EQ(tr.hit, &s.worldEdict) << r.what;
        } else {
            EXPECT_EQ(tr.fraction, r.fraction) << r.what;
        }
        if (r.allSolid) {
            EXPECT_EQ(tr.end_pos, start) << r.what;
            EXPECT_EQ(tr.hit, &s.worldEdict) << r.what;
        }
        if (r.fraction == 1) {
            EXPECT_EQ(tr.hit, nullptr) << r.what;
        }
    }
}

TEST(Trace, BoxesThatOnlyTouchDoNotOverlap) {
    Scene s = CrateScene();
    // A standing hull resting exactly on the floor (z 0), and one flush
    // against the crate's -x face.
    const TraceResult slide = s.Hull({0, 0, 36}, {60, 0, 36}, 1);
    EXPECT_EQ(slide.start_solid, 0);
    EXPECT_EQ(slide.fraction, 1.0f);
    const TraceResult down = s.Hull({0, 0, 36}, {0, 0, 0}, 1);
    EXPECT_EQ(down.start_solid, 0);
    EXPECT_EQ(down.fraction, 0.0f);
    EXPECT_EQ(down.plane_normal, Vector(0, 0, 1));
    const TraceResult flush = s.Hull({84, 0, 50}, {84, 0, 60}, 1);
    EXPECT_EQ(flush.start_solid, 0);
    EXPECT_EQ(flush.fraction, 1.0f);
    const TraceResult into = s.Hull({84, 0, 50}, {90, 0, 50}, 1);
    EXPECT_EQ(into.fraction, 0.0f);
    EXPECT_EQ(into.plane_normal, Vector(-1, 0, 0));
}

TEST(Trace, ClipBrushesStopHullsButNotPoints) {
    Scene s;
    s.Load(worldtest::Room().Clip({100, -50, 0}, {200, 50, 100}).Text());
    const TraceResult line = s.Line({0, 0, 50}, {300, 0, 50});
    EXPECT_EQ(line.fraction, 1.0f);
    for (int hull : {1, 2, 3}) {
        Vector mins, maxs;
        ASSERT_TRUE(host::World::HullBox(hull, mins, maxs));
        const TraceResult tr = s.Hull({0, 0, 50}, {300, 0, 50}, hull);
        EXPECT_NEAR(tr.end_pos.x, 100 - maxs.x - kEps, 1e-3) << "hull " << hull;
        EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0)) << "hull " << hull;
        EXPECT_EQ(tr.hit, &s.worldEdict) << "hull " << hull;
    }
    // A box of the caller's own size (an entity moving) is not a point either.
    host::TraceRequest r;
    r.start = {0, 0, 50};
    r.end = {300, 0, 50};
    r.mins = {-4, -4, -4};
    r.maxs = {4, 4, 4};
    TraceResult tr;
    s.world.Trace(r, {}, &s.worldEdict, tr);
    EXPECT_NEAR(tr.end_pos.x, 96 - kEps, 1e-3);
    EXPECT_EQ(s.world.PointContents({150, 0, 50}), CONTENTS_EMPTY);
}

TEST(Trace, LiquidsLetTracesThroughAndMarkThemInWater) {
    Scene s;
    s.Load(worldtest::Room().Liquid({100, -50, 0}, {200, 50, 100}, "!slime").Text());
    struct Row {
        const char* what;
        Vector start, end;
        int hull;
        float fraction;
        int inOpen, inWater;
    };
    const Row rows[] = {
        {"across the pool", {0, 0, 50}, {300, 0, 50}, 0, 1, 1, 1},
        {"a hull across it", {0, 0, 50}, {300, 0, 50}, 3, 1, 1, 1},
        {"inside only", {120, 0, 50}, {180, 0, 50}, 0, 1, 0, 1},
        {"in the air only", {0, 0, 50}, {90, 0, 50}, 0, 1, 1, 0},
        {"out of it and over", {150, 0, 50}, {150, 0, 200}, 0, 1, 1, 1},
    };
    for (const Row& r : rows) {
        const TraceResult tr = r.hull ? s.Hull(r.start, r.end, r.hull) : s.Line(r.start, r.end);
        EXPECT_EQ(tr.fraction, r.fraction) << r.what;
        EXPECT_EQ(tr.in_open, r.inOpen) << r.what;
        EXPECT_EQ(tr.in_water, r.inWater) << r.what;
        EXPECT_EQ(tr.start_solid, 0) << r.what;
    }
    // Down through the surface to the floor under the pool.
    const TraceResult floor = s.Line({150, 0, 200}, {150, 0, -10});
    EXPECT_NEAR(floor.end_pos.z, kEps, 1e-4);
    EXPECT_EQ(floor.plane_normal, Vector(0, 0, 1));
    EXPECT_EQ(floor.in_open, 1);
    EXPECT_EQ(floor.in_water, 1);
}

TEST(Trace, SkyStopsTraces) {
    Scene s = CrateScene("sky");
    const TraceResult tr = s.Line({0, 0, 50}, {300, 0, 50});
    EXPECT_NEAR(tr.end_pos.x, 100 - kEps, 1e-3);
    EXPECT_EQ(tr.hit, &s.worldEdict);
    EXPECT_STREQ(s.world.TraceTexture(0, {}, {0, 0, 50}, {300, 0, 50}), "sky");
    EXPECT_EQ(s.Hull({0, 0, 50}, {300, 0, 50}, 1).plane_normal, Vector(-1, 0, 0));
}

TEST(Trace, TraceTextureNamesTheFaceHitAsStored) {
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) {grate 0 0 0 1 1\n"
        "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) -0button 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) +1lamp 0 0 0 1 1\n"
        "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) ~light 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) \" low\" 0 0 0 1 1\n"
        "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) !top 0 0 0 1 1\n"
        "}\n}\n"
        "{\n\"classname\" \"func_wall\"\n{\n"
        "( 200 0 0 ) ( 200 64 0 ) ( 200 0 64 ) {fence 0 0 0 1 1\n"
        "( 208 0 0 ) ( 208 0 64 ) ( 208 64 0 ) {fence 0 0 0 1 1\n"
        "( 200 0 0 ) ( 200 0 64 ) ( 208 0 0 ) {fence 0 0 0 1 1\n"
        "( 200 64 0 ) ( 208 64 0 ) ( 200 64 64 ) {fence 0 0 0 1 1\n"
        "( 200 0 0 ) ( 208 0 0 ) ( 200 64 0 ) {fence 0 0 0 1 1\n"
        "( 200 0 64 ) ( 200 64 64 ) ( 208 0 64 ) {fence 0 0 0 1 1\n"
        "}\n}\n";
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(text, "maps/test.map", error)) << error;
    // The first special face is "!top", so the cube is water to traces: it
    // does not stop them, and names nothing.
    ASSERT_EQ(w.Submodels()[0].brushes[0].contents, CONTENTS_WATER);
    EXPECT_EQ(w.TraceTexture(0, {}, {-50, 32, 32}, {32, 32, 32}), nullptr);

    // The same faces on a solid cube.
    std::string solid = text;
    solid.replace(solid.find("!top"), 4, "top");
    ASSERT_TRUE(w.Load(solid, "maps/test.map", error)) << error;
    const Vector centre(32, 32, 32);
    struct Row {
        Vector from;
        const char* name;
    };
    const Row rows[] = {
        {{-50, 32, 32}, "{grate"}, {{150, 32, 32}, "-0button"}, {{32, -50, 32}, "+1lamp"},
        {{32, 150, 32}, "~light"}, {{32, 32, -50}, " low"},     {{32, 32, 150}, "top"},
    };
    for (const Row& r : rows) EXPECT_STREQ(w.TraceTexture(0, {}, r.from, centre), r.name) << r.name;
    EXPECT_EQ(w.TraceTexture(0, {}, {-50, 100, 32}, {150, 100, 32}), nullptr) << "a miss";
    EXPECT_EQ(w.TraceTexture(0, {}, centre, {150, 32, 32}), nullptr) << "from inside";
    EXPECT_EQ(w.TraceTexture(7, {}, {-50, 32, 32}, centre), nullptr) << "no such model";
    // The brush entity, where it stands and moved 100 units up.
    EXPECT_STREQ(w.TraceTexture(1, {}, {150, 32, 32}, {250, 32, 32}), "{fence");
    EXPECT_EQ(w.TraceTexture(1, {0, 0, 100}, {150, 32, 32}, {250, 32, 32}), nullptr);
    EXPECT_STREQ(w.TraceTexture(1, {0, 0, 100}, {150, 32, 132}, {250, 32, 132}), "{fence");
}

TEST(Trace, TraceOneSeesOnlyThatEntityGrownByTheHull) {
    Scene s = CrateScene();
    edict_s* e = s.AddBox({300, 0, 50}, {-16, -16, -16}, {16, 16, 16});
    host::TraceRequest r;
    r.start = {0, 0, 50};
    r.end = {400, 0, 50};
    TraceResult tr;
    // The crate stands in between; TraceModel looks past it.
    s.world.TraceOne(r, s.list[0], tr);
    EXPECT_NEAR(tr.end_pos.x, 284 - kEps, 1e-3);
    EXPECT_EQ(tr.hit, e);
    EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0));
    r.hullNumber = 1;
    s.world.TraceOne(r, s.list[0], tr);
    EXPECT_NEAR(tr.end_pos.x, 268 - kEps, 1e-3);
    // Start equal to end inside it.
    r.hullNumber = 0;
    r.start = r.end = {305, 0, 50};
    s.world.TraceOne(r, s.list[0], tr);
    EXPECT_EQ(tr.start_solid, 1);
    EXPECT_EQ(tr.all_solid, 1);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.hit, e);
    // Outside it, start equal to end: nothing.
    r.start = r.end = {200, 0, 150};
    s.world.TraceOne(r, s.list[0], tr);
    EXPECT_EQ(tr.start_solid, 0);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.hit, nullptr);
}

}  // namespace
