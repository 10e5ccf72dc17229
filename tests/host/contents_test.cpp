// PointContents: world brushes by texture, brush entities by their contents
// skin, currents folded into water unless the true code is asked for.
#include <gtest/gtest.h>

#include "common/const.h"
#include "world_fixture.h"

namespace {

// The texture name alone decides what a brush contains, and both the ! and * prefixes mark
// liquids. Each brush stands apart from the others, so a point inside one can get its answer from
// no other.
TEST(PointContents, AnswersTheCodeOfTheBrushAroundThePoint) {
    host::MapBuilder b = worldtest::Room();
    b.Liquid({-400, -400, 0}, {-300, -300, 64}, "!water")
        .Liquid({-200, -400, 0}, {-100, -300, 64}, "*slime1")
        .Liquid({0, -400, 0}, {100, -300, 64}, "!lava")
        .Liquid({200, -400, 0}, {300, -300, 64}, "!cur_90")
        .Liquid({-400, 0, 0}, {-300, 100, 64}, "!cur_dwn")
        .Box({-200, 0, 0}, {-100, 100, 64}, "sky")
        .Box({0, 0, 0}, {100, 100, 64}, "translucent")
        .Clip({200, 0, 0}, {300, 100, 64});
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(b.Text(), "maps/test.map", error)) << error;
    struct Row {
        const char* what;
        Vector p;
        int contents, trueContents;
    };
    // The two columns differ only for the currents: the plain answer folds them into water, the
    // true one keeps their direction. The water's top is at z 64, where the point already counts
    // as outside, while 63.9 is still inside.
    const Row rows[] = {
        {"water", {-350, -350, 32}, CONTENTS_WATER, CONTENTS_WATER},
        {"slime", {-150, -350, 32}, CONTENTS_SLIME, CONTENTS_SLIME},
        {"lava", {50, -350, 32}, CONTENTS_LAVA, CONTENTS_LAVA},
        {"current 90", {250, -350, 32}, CONTENTS_WATER, CONTENTS_CURRENT_90},
        {"current down", {-350, 50, 32}, CONTENTS_WATER, CONTENTS_CURRENT_DOWN},
        {"sky", {-150, 50, 32}, CONTENTS_SKY, CONTENTS_SKY},
        {"translucent", {50, 50, 32}, CONTENTS_TRANSLUCENT, CONTENTS_TRANSLUCENT},
        {"clip is empty to a point", {250, 50, 32}, CONTENTS_EMPTY, CONTENTS_EMPTY},
        {"floor", {0, 200, -8}, CONTENTS_SOLID, CONTENTS_SOLID},
        {"open air", {0, 200, 100}, CONTENTS_EMPTY, CONTENTS_EMPTY},
        {"the water's surface is outside it", {-350, -350, 64}, CONTENTS_EMPTY, CONTENTS_EMPTY},
        {"just below the surface", {-350, -350, 63.9f}, CONTENTS_WATER, CONTENTS_WATER},
        {"outside the map", {0, 0, 5000}, CONTENTS_EMPTY, CONTENTS_EMPTY},
    };
    for (const Row& r : rows) {
        // A start value that no row expects, so a call that failed to write the true contents
        // would be caught. The last check of the loop repeats the query without the pointer, which
        // is optional.
        int trueContents = 12345;
        EXPECT_EQ(w.PointContents(r.p, &trueContents), r.contents) << r.what;
        EXPECT_EQ(trueContents, r.trueContents) << r.what;
        EXPECT_EQ(w.PointContents(r.p), r.contents) << r.what;
    }
}

// Brush entities count only once they are listed in contentsEntities, and they are tested at the
// origin given there, not where the map placed them. The world is entity 0, so the water is number
// 1 and the ladder number 2.
TEST(PointContents, BrushEntitiesWithAContentsSkinCountWhereTheyStand) {
    // A func_water brush at x 0..64 and a ladder, both plain brush entities.
    host::MapBuilder b = worldtest::Room();
    b.BrushEntity("func_water", {0, 0, 0}, {64, 64, 64}, {}, "!water").Ladder({200, 0, 0}, {204, 32, 128});
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(b.Text(), "maps/test.map", error)) << error;
    EXPECT_EQ(w.Entities()[2].Get("classname"), "func_ladder");
    EXPECT_EQ(w.Entities()[2].Get("model"), "*2");
    // Not listed by the runtime: only the world counts.
    EXPECT_EQ(w.PointContents({32, 32, 32}), CONTENTS_EMPTY);

    // The offset moves the water from z 0..64 up to 100..164. That is why z 32 turns out empty and
    // z 132 is wet.
    w.contentsEntities.push_back({1, {0, 0, 100}, CONTENTS_WATER});
    w.contentsEntities.push_back({2, {}, CONTENTS_LADDER});
    EXPECT_EQ(w.PointContents({32, 32, 32}), CONTENTS_EMPTY) << "the water moved up";
    EXPECT_EQ(w.PointContents({32, 32, 132}), CONTENTS_WATER);
    EXPECT_EQ(w.PointContents({202, 16, 64}), CONTENTS_LADDER);
    // The world wins over an entity at the same point.
    w.contentsEntities.push_back({1, {0, 0, -32}, CONTENTS_SLIME});
    // Lowered by 32, the slime spans z -32..32 and overlaps the floor. At -8 the floor's solid
    // answer comes first; at 8 only the slime is there.
    EXPECT_EQ(w.PointContents({32, 32, -8}), CONTENTS_SOLID);
    EXPECT_EQ(w.PointContents({32, 32, 8}), CONTENTS_SLIME);
    // A liquid entity marks a line through it as in water.
    worldtest::Scene s;
    // Assigned after the entries were added, so that the scene's world has the raised water as
    // well.
    s.world = w;
    // The line crosses the water between x 0 and 64 and open air on either side. So both in_water
    // and in_open are set, and the fraction stays 1 because a liquid does not stop a line.
    const TraceResult tr = s.Line({-100, 32, 132}, {100, 32, 132});
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.in_water, 1);
    EXPECT_EQ(tr.in_open, 1);
}

}  // namespace
