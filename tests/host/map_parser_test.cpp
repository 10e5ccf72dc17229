// Map text: what is refused (with file, line and reason), what is accepted,
// and what compiling makes of entities and brushes.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "host/world.h"

namespace {

// A 64-unit cube at the origin, in the map's point order.
const char* const kCube =
    "{\n"
    "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n"
    "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) wall 0 0 0 1 1\n"
    "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) wall 0 0 0 1 1\n"
    "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) wall 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) wall 0 0 0 1 1\n"
    "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) wall 0 0 0 1 1\n"
    "}\n";

// An axis-aligned box brush with one texture, same point order as kCube.
std::string BoxBrush(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& tex) {
    // Each point ends in a space, so points and texture can be joined without separators.
    auto p = [](int x, int y, int z) {
        return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " ) ";
    };
    // The five numbers are shift, rotation and scale; they have no effect on the planes.
    const std::string t = tex + " 0 0 0 1 1\n";
    // Two faces for x, then two for y and two for z, each with the low side first. The order of
    // the three points decides which way a face looks: (0 0 0) (0 64 0) (0 0 64) has the normal
    // (-1, 0, 0), out of the box. Swapping two points would turn the face inwards.
    return "{\n" + p(x0, y0, z0) + p(x0, y1, z0) + p(x0, y0, z1) + t + p(x1, y0, z0) + p(x1, y0, z1) +
           p(x1, y1, z0) + t + p(x0, y0, z0) + p(x0, y0, z1) + p(x1, y0, z0) + t + p(x0, y1, z0) +
           p(x1, y1, z0) + p(x0, y1, z1) + t + p(x0, y0, z0) + p(x1, y0, z0) + p(x0, y1, z0) + t +
           p(x0, y0, z1) + p(x0, y1, z1) + p(x1, y0, z1) + t + "}\n";
}

// Repeats the cube's top face n times. This never encloses a volume, but the face limit is
// reported first, so only the count matters.
std::string ManyFaces(int n) {
    std::string faces;
    for (int i = 0; i < n; ++i) faces += "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) wall 0 0 0 1 1\n";
    return faces;
}

// The error is compared as a whole string, so each case fixes the file name, the line and the
// wording together.
struct BadMap {
    const char* what;
    std::string text;
    std::string error;
};

TEST(MapParser, RefusesBrokenMapsWithFileLineAndReason) {
    const std::string world = "{\n\"classname\" \"worldspawn\"\n";
    const BadMap cases[] = {
        {"entity never closed", world + kCube, "maps/test.map:1: unclosed '{' (missing '}')"},
        {"brush never closed", world + "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n",
         "maps/test.map:3: unclosed '{' (missing '}')"},
        {"stray closing brace", world + "}\n}\n", "maps/test.map:4: unexpected \"}\" outside an entity"},
        {"bad number", world + "{\n( 0 0 0 ) ( 0 6x4 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n}\n}\n",
         "maps/test.map:4: bad number \"6x4\""},
        {"bad alignment number", world + "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 zero 1 1\n}\n}\n",
         "maps/test.map:4: bad number \"zero\""},
        {"collinear points", world + "{\n( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n"
                                     "( 0 0 0 ) ( 32 0 0 ) ( 64 0 0 ) wall 0 0 0 1 1\n}\n}\n",
         "maps/test.map:5: the three points of a plane are collinear"},
        {"no worldspawn", "// just a spot\n{\n\"classname\" \"info_null\"\n}\n", "maps/test.map:2: no worldspawn"},
        {"empty file", "", "maps/test.map:1: no worldspawn"},
        {"two worldspawns", world + "}\n" + world + "}\n", "maps/test.map:4: a second worldspawn"},
        {"unterminated quote", "{\n\"classname\" \"worldspawn\n}\n", "maps/test.map:2: unterminated quoted text"},
        {"key without value", "{\n\"classname\"\n}\n",
         "maps/test.map:3: expected a quoted value for \"classname\", found \"}\""},
        {"bare word in an entity", world + "classname\n}\n", "maps/test.map:3: unexpected \"classname\" in an entity"},
        {"open brush (no top face)",
         world + "\n{\n"
                 "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n"
                 "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) wall 0 0 0 1 1\n"
                 "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) wall 0 0 0 1 1\n"
                 "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) wall 0 0 0 1 1\n"
                 "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) wall 0 0 0 1 1\n"
                 "}\n}\n",
         "maps/test.map:4: brush does not enclose a volume"},
        {"flat brush (top face down on the bottom one)",
         world + "{\n"
                 "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n"
                 "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) wall 0 0 0 1 1\n"
                 "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) wall 0 0 0 1 1\n"
                 "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) wall 0 0 0 1 1\n"
                 "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) wall 0 0 0 1 1\n"
                 "( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) wall 0 0 0 1 1\n"
                 "}\n}\n",
         "maps/test.map:3: brush does not enclose a volume"},
        {"too many faces", world + "{\n" + ManyFaces(129) + "}\n}\n",
         "maps/test.map:132: a brush has more than 128 faces"},
    };
    for (const BadMap& c : cases) {
        host::World w;
        std::string error;
        EXPECT_FALSE(w.Load(c.text, "maps/test.map", error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A refused map leaves nothing half built: entities and submodels are empty even when the
        // mistake came late in the text.
        EXPECT_TRUE(w.Entities().empty()) << c.what;
        EXPECT_TRUE(w.Submodels().empty()) << c.what;
    }
}

TEST(MapParser, AFailedLoadKeepsNothingOfTheOldMapOrTheNewOne) {
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(std::string("{\n\"classname\" \"worldspawn\"\n") + kCube + "}\n", "maps/a.map", error));
    ASSERT_EQ(w.PointContents({32, 32, 32}), CONTENTS_SOLID);
    // The same cube without the entity's closing brace. Both texts hold a valid solid around (32,
    // 32, 32), so finding that point empty afterwards rules out leftovers from either map.
    EXPECT_FALSE(w.Load(std::string("{\n\"classname\" \"worldspawn\"\n") + kCube, "maps/b.map", error));
    EXPECT_TRUE(w.Entities().empty());
    EXPECT_TRUE(w.Submodels().empty());
    EXPECT_EQ(w.PointContents({32, 32, 32}), CONTENTS_EMPTY);
}

TEST(MapParser, ReadsBothFaceFormsCommentsAndTextureNamesAsWritten) {
    // The cube again, with every face written differently: texture axes,
    // trailing editor numbers, names with prefixes, a quoted name.
    const std::string text =
        "// header comment\n"
        "{ // the world\n"
        "\"classname\" \"worldspawn\"\n"
        "{\n"
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) {grate [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1\n"
        "(64 0 0) (64 0 64) (64 64 0) -0button 0 0 0 1 1 0 0 0\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) +1lamp 0 0 0 0.5 0.5 // note\n"
        "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) ~light 16 -8 90 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) \" spaced\" 0 0 0 1 1\n"
        "( 0 0 64.0 ) ( 0 64 64 ) ( 64 0 6.4e1 ) wall 0 0 0 1 1\n"
        "}\n"
        "}\n";
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(text, "maps/test.map", error)) << error;
    ASSERT_EQ(w.Submodels().size(), 1u);
    // Both face forms may be mixed within one brush, and trailing editor numbers are accepted on a
    // face in the short form.
    ASSERT_EQ(w.Submodels()[0].brushes.size(), 1u);
    const host::Brush& b = w.Submodels()[0].brushes[0];
    struct Expected {
        Vector normal;
        float dist;
        const char* texture;
    };
    // Listed in file order, which the planes keep. Prefixes such as { and + stay in the texture
    // name, and quotes preserve the leading space of " spaced".
    const Expected faces[] = {
        {{-1, 0, 0}, 0, "{grate"}, {{1, 0, 0}, 64, "-0button"}, {{0, -1, 0}, 0, "+1lamp"},
        {{0, 1, 0}, 64, "~light"}, {{0, 0, -1}, 0, " spaced"},  {{0, 0, 1}, 64, "wall"},
    };
    ASSERT_EQ(b.planes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.planes[i].normal, faces[i].normal) << "face " << i;
        // An exact comparison works because the planes lie along the axes. 64.0 and 6.4e1 both
        // read as 64, and the shifts, rotation and scales written on the faces do not move them.
        EXPECT_EQ(b.planes[i].dist, faces[i].dist) << "face " << i;
        EXPECT_EQ(b.planes[i].texture, faces[i].texture) << "face " << i;
    }
    EXPECT_EQ(b.contents, CONTENTS_SOLID);
    EXPECT_EQ(b.mins, Vector(0, 0, 0));
    EXPECT_EQ(b.maxs, Vector(64, 64, 64));
    // The line of the brush's opening brace: the header comment, the entity's brace and the
    // classname come before it.
    EXPECT_EQ(b.line, 4);
}

TEST(MapCompile, NumbersBrushModelsAndRewritesAngleKeys) {
    // The world is not first in the file; it still becomes entity 0 and "*0".
    const std::string text =
        "{\n\"classname\" \"func_door\"\n\"model\" \"*9\"\n\"angle\" \"90\"\n" + BoxBrush(0, 0, 0, 8, 64, 96, "door") +
        "}\n"
        "{\n\"classname\" \"worldspawn\"\n" +
        BoxBrush(-512, -512, -16, 512, 512, 0, "floor") +
        "}\n"
        "{\n\"classname\" \"func_wall\"\n\"angle\" \"-1\"\n" + BoxBrush(100, 0, 0, 116, 16, 16, "w") +
        BoxBrush(120, 0, 0, 136, 16, 16, "w") +
        "}\n"
        "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 36\"\n\"angle\" \"-2\"\n}\n"
        "{\n\"classname\" \"info_target\"\n\"model\" \"models/thing.mdl\"\n\"angle\" \"45.5\"\n}\n";
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(text, "maps/test.map", error)) << error;
    const auto& ents = w.Entities();
    // The world is moved to the front and the other four keep their order from the file.
    ASSERT_EQ(ents.size(), 5u);
    EXPECT_EQ(ents[0].Get("classname"), "worldspawn");
    // Moving an entity does not change its recorded line. The door takes 13 lines: its brace,
    // three keys, a brush of eight lines and the closing brace.
    EXPECT_EQ(ents[0].line, 14);
    EXPECT_FALSE(ents[0].Has("model"));

    struct Row {
        const char* classname;
        const char* model;
        const char* angles;
    };
    // A plain angle becomes the middle number, so 90 gives "0 90 0", while -1 and -2 are special
    // and give -90 and 90 as the first number. The door's own "*9" is replaced, but a model name
    // on an entity without brushes is kept.
    const Row rows[] = {
        {"func_door", "*1", "0 90 0"},
        {"func_wall", "*2", "-90 0 0"},
        {"info_player_deathmatch", "", "90 0 0"},
        {"info_target", "models/thing.mdl", "0 45.5 0"},
    };
    for (int i = 0; i < 4; ++i) {
        // Index 0 is the world, so row i belongs to entity i + 1.
        const host::MapEntity& e = ents[i + 1];
        EXPECT_EQ(e.Get("classname"), rows[i].classname);
        EXPECT_EQ(e.Get("model"), rows[i].model) << rows[i].classname;
        EXPECT_EQ(e.Get("angles"), rows[i].angles) << rows[i].classname;
        // The old key is replaced and not kept beside the new one.
        EXPECT_FALSE(e.Has("angle")) << rows[i].classname;
    }
    // One for the world and one for each entity with brushes; the spawn point and the target get
    // none.
    ASSERT_EQ(w.Submodels().size(), 3u);
    EXPECT_EQ(w.Submodels()[0].brushes.size(), 1u);
    EXPECT_EQ(w.Submodels()[1].brushes.size(), 1u);
    EXPECT_EQ(w.Submodels()[2].brushes.size(), 2u);
    EXPECT_EQ(w.Submodels()[2].mins, Vector(100, 0, 0));
    // The bounds span both brushes, 100 to 116 and 120 to 136, including the gap between them.
    EXPECT_EQ(w.Submodels()[2].maxs, Vector(136, 16, 16));
    EXPECT_EQ(w.Submodels()[1].origin, Vector());

    EXPECT_EQ(host::World::SubmodelNumber("*2"), 2);
    EXPECT_EQ(host::World::SubmodelNumber("*0"), 0);
    EXPECT_EQ(host::World::SubmodelNumber("*"), -1);
    // Everything after the star has to be a number; a trailing letter, a missing number, a file
    // name and null all give -1.
    EXPECT_EQ(host::World::SubmodelNumber("*2a"), -1);
    EXPECT_EQ(host::World::SubmodelNumber("models/x.mdl"), -1);
    EXPECT_EQ(host::World::SubmodelNumber(nullptr), -1);
}

TEST(MapCompile, AnOriginBrushBecomesTheRotationCentre) {
    // A door slab x 0..8, y 0..64 with its hinge marked at x 0..8, y -8..0.
    const std::string text = "{\n\"classname\" \"worldspawn\"\n" + BoxBrush(-512, -512, -16, 512, 512, 0, "floor") +
                             "}\n{\n\"classname\" \"func_door_rotating\"\n\"origin\" \"1 2 3\"\n" +
                             BoxBrush(0, 0, 0, 8, 64, 96, "door") + BoxBrush(0, -8, 40, 8, 0, 56, "origin") + "}\n";
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(text, "maps/test.map", error)) << error;
    const host::MapEntity& door = w.Entities()[1];
    // The middle of the origin brush: (0 + 8) / 2 = 4, (-8 + 0) / 2 = -4 and (40 + 56) / 2 = 48.
    // It takes the place of the "1 2 3" written in the map.
    EXPECT_EQ(door.Get("origin"), "4 -4 48");
    EXPECT_EQ(door.Get("model"), "*1");
    const host::Submodel& m = w.Submodels()[1];
    EXPECT_EQ(m.origin, Vector(4, -4, 48));
    ASSERT_EQ(m.brushes.size(), 1u) << "the origin brush is not kept";
    // The remaining brush is stored relative to that centre. In y the slab's 0 to 64 becomes 4 to
    // 68, and in z its 0 to 96 becomes -48 to 48. The origin brush does not count towards the
    // bounds.
    EXPECT_EQ(m.mins, Vector(-4, 4, -48));
    EXPECT_EQ(m.maxs, Vector(4, 68, 48));
    // Placed back at its centre, the slab is where the map drew it.
    EXPECT_TRUE(w.PointInSubmodel(1, {4, -4, 48}, {}, {4, 32, 48}));
    // Relative to the centre this point is (0, 0, 0), and the slab only begins at y 4.
    EXPECT_FALSE(w.PointInSubmodel(1, {4, -4, 48}, {}, {4, -4, 48})) << "the hinge itself is not solid";
    // Placed at zero the slab covers x -4 to 4 and z -48 to 48, so this point lies right on its
    // edge, which does not count as inside.
    EXPECT_FALSE(w.PointInSubmodel(1, {}, {}, {4, 32, 48}));
}

TEST(MapCompile, BrushContentsComeFromTheFirstSpecialTexture) {
    struct Row {
        const char* texture;
        int contents;
    };
    // Case does not matter, as SKY shows, but sky must be the whole name: skybox is solid. Liquids
    // are recognised behind either ! or *, with other characters allowed around the word. A
    // current with an angle not in the list, such as 45, falls back to water, and a { prefix
    // leaves the brush solid.
    const Row rows[] = {
        {"wall", CONTENTS_SOLID},      {"SKY", CONTENTS_SKY},
        {"clip", CONTENTS_CLIP},       {"origin", CONTENTS_ORIGIN},
        {"translucent", CONTENTS_TRANSLUCENT},
        {"!water", CONTENTS_WATER},    {"*04water1", CONTENTS_WATER},
        {"!lava_hot", CONTENTS_LAVA},  {"*slime0", CONTENTS_SLIME},
        {"!cur_0", CONTENTS_CURRENT_0}, {"!cur_90", CONTENTS_CURRENT_90},
        {"!cur_180", CONTENTS_CURRENT_180}, {"!cur_270", CONTENTS_CURRENT_270},
        {"!cur_up", CONTENTS_CURRENT_UP}, {"!cur_dwn", CONTENTS_CURRENT_DOWN},
        {"!cur_45", CONTENTS_WATER},   {"{grate", CONTENTS_SOLID},
        {"skybox", CONTENTS_SOLID},
    };
    for (const Row& r : rows) EXPECT_EQ(host::World::TextureContents(r.texture), r.contents) << r.texture;

    // Ordinary faces before a liquid face do not hide it; a later special
    // face does not override the first.
    const std::string mixed =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) wall 0 0 0 1 1\n"
        "( 64 0 0 ) ( 64 0 64 ) ( 64 64 0 ) !slime 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) sky 0 0 0 1 1\n"
        "( 0 64 0 ) ( 64 64 0 ) ( 0 64 64 ) wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) wall 0 0 0 1 1\n"
        "( 0 0 64 ) ( 0 64 64 ) ( 64 0 64 ) wall 0 0 0 1 1\n"
        "}\n}\n";
    host::World w;
    std::string error;
    ASSERT_TRUE(w.Load(mixed, "maps/test.map", error)) << error;
    // The faces read wall, !slime, wall-like order aside, with sky after the slime; the first
    // special one decides for the whole brush.
    EXPECT_EQ(w.Submodels()[0].brushes[0].contents, CONTENTS_SLIME);
    EXPECT_FALSE(w.Submodels()[0].brushes[0].clip);
}

}  // namespace
