// Which entities a trace may hit: the ignored edict and its owner
// relations, solid types, ignore-monsters, missiles, glass, group masks;
// and brush entities moved and turned with their edicts.
#include <gtest/gtest.h>

#include <functional>

#include "common/const.h"
#include "world_fixture.h"

namespace {

using worldtest::Scene;

// Fires traces through small built scenes and checks which entity stops them, where, and with what
// surface normal. Range sets a shooter, a target box, a func_wall and the room's wall in one line,
// so the end position tells which of them were skipped. The last test uses a hinged door to check
// that brush entities follow their edict's origin and angles. A trace stops kEps short of the
// surface, so expected positions are the face coordinate less this value.
constexpr float kEps = host::DIST_EPSILON;

// A shooter at the origin fires along +x at a target box x 84..116 (a
// standing monster at x 100) in front of a func_wall x 200..216; the room's
// wall is at x 512.
struct Range : Scene {
    edict_s* shooter;
    edict_s* target;
    edict_s* wall;
    Range() {
        host::MapBuilder b = worldtest::Room();
        // Becomes submodel 1, the number AddBrush is given below, so the map has to be loaded
        // before the wall is added.
        b.BrushEntity("func_wall", {200, -64, 0}, {216, 64, 128});
        Load(b.Text());
        // The order of adding fixes the places in the scene's list: shooter 0, target 1, wall 2.
        // The hit group test relies on the target being at 1.
        shooter = AddBox({0, 0, 36}, {-16, -16, -36}, {16, 16, 36}, FL_CLIENT);
        target = AddBox({100, 0, 36}, {-16, -16, -36}, {16, 16, 36}, FL_MONSTER);
        wall = AddBrush(1);
    }
    // Starts inside the shooter's own box, which is passed as the entity to ignore. The end at x
    // 600 lies beyond the room's wall at 512, so something is hit even when target and wall are
    // both skipped.
    TraceResult Fire(int noMonsters = 0, int mask = 0, int op = 0) const {
        return Line({0, 0, 36}, {600, 0, 36}, noMonsters, shooter, mask, op);
    }
};

// The surface a row expects to stop the trace; each one has its own end position in the switch
// below.
enum class Hits { Target, TargetGrown, Wall, World };

TEST(TraceFilter, SkipsWhatTheRulesSayAndHitsTheRest) {
    struct Row {
        const char* what;
        // Changes the scene after it is built, so each row states just what differs from the plain
        // range.
        std::function<void(Range&)> setup;
        int noMonsters, mask, op;
        Hits hits;
    };
    // A skipped target shows up as a hit on the wall behind it, and a skipped wall as a hit on the
    // world. Rows about the wall first make the target non-solid or ignore monsters, so the trace
    // can reach it. With group op 0 an entity is skipped when its bits share none with the mask: 1
    // & 2 is 0, skipped; 3 & 2 is 2, hit. Op 1 turns this round. A zero mask or zero group bits
    // switch the test off.
    const Row rows[] = {
        {"plain", [](Range&) {}, 0, 0, 0, Hits::Target},
        {"target not solid", [](Range& r) { r.target->vars.solid = SOLID_NOT; }, 0, 0, 0, Hits::Wall},
        {"target a trigger", [](Range& r) { r.target->vars.solid = SOLID_TRIGGER; }, 0, 0, 0, Hits::Wall},
        {"a free edict", [](Range& r) { r.target->free = 1; }, 0, 0, 0, Hits::Wall},
        {"a solid bbox", [](Range& r) { r.target->vars.solid = SOLID_BBOX; }, 0, 0, 0, Hits::Target},
        {"target owned by the shooter", [](Range& r) { r.target->vars.owner = r.shooter; }, 0, 0, 0, Hits::Wall},
        {"the shooter's owner", [](Range& r) { r.shooter->vars.owner = r.target; }, 0, 0, 0, Hits::Wall},
        {"owned by someone else", [](Range& r) { r.target->vars.owner = r.wall; }, 0, 0, 0, Hits::Target},
        {"ignore monsters: boxes", [](Range&) {}, ignore_monsters, 0, 0, Hits::Wall},
        {"ignore monsters: brushes stay", [](Range& r) { r.target->vars.solid = SOLID_NOT; }, ignore_monsters, 0, 0,
         Hits::Wall},
        {"ignore monsters: world brush flag", [](Range& r) { r.target->vars.flags = FL_WORLDBRUSH; },
         ignore_monsters, 0, 0, Hits::Target},
        {"missile: a monster is wider", [](Range&) {}, missile, 0, 0, Hits::TargetGrown},
        {"missile: a player is wider", [](Range& r) { r.target->vars.flags = FL_CLIENT; }, missile, 0, 0,
         Hits::TargetGrown},
        {"missile: a crate is not", [](Range& r) { r.target->vars.flags = 0; }, missile, 0, 0, Hits::Target},
        {"glass is hit", [](Range& r) { r.target->vars.solid = SOLID_NOT; r.wall->vars.rendermode = 2; }, 0, 0, 0,
         Hits::Wall},
        {"ignore glass", [](Range& r) { r.target->vars.solid = SOLID_NOT; r.wall->vars.rendermode = 2; },
         ignore_glass, 0, 0, Hits::World},
        {"ignore glass: opaque stays", [](Range& r) { r.target->vars.solid = SOLID_NOT; }, ignore_glass, 0, 0,
         Hits::Wall},
        {"ignore glass: boxes stay", [](Range& r) { r.target->vars.rendermode = 2; }, ignore_glass, 0, 0,
         Hits::Target},
        {"ignore monsters and glass", [](Range& r) { r.wall->vars.rendermode = 4; }, ignore_monsters | ignore_glass,
         0, 0, Hits::World},
        {"group op 0, no shared bit", [](Range& r) { r.target->vars.group_bits = 1; }, 0, 2, 0, Hits::Wall},
        {"group op 0, a shared bit", [](Range& r) { r.target->vars.group_bits = 3; }, 0, 2, 0, Hits::Target},
        {"group op 1, a shared bit", [](Range& r) { r.target->vars.group_bits = 3; }, 0, 2, 1, Hits::Wall},
        {"group op 1, no shared bit", [](Range& r) { r.target->vars.group_bits = 1; }, 0, 2, 1, Hits::Target},
        {"group mask 0: off", [](Range& r) { r.target->vars.group_bits = 1; }, 0, 0, 0, Hits::Target},
        {"no group bits: never skipped", [](Range&) {}, 0, 2, 0, Hits::Target},
    };
    for (const Row& row : rows) {
        // A new scene for each row, so one row's changes can't reach the next.
        Range r;
        row.setup(r);
        const TraceResult tr = r.Fire(row.noMonsters, row.mask, row.op);
        switch (row.hits) {
            case Hits::Target:
                EXPECT_EQ(tr.hit, r.target) << row.what;
                // The near face of the target: its centre at 100 less its half-width of 16.
                EXPECT_NEAR(tr.end_pos.x, 84 - kEps, 1e-3) << row.what;
                break;
            case Hits::TargetGrown:
                EXPECT_EQ(tr.hit, r.target) << row.what;
                // A missile trace meets monsters and players 15 units sooner, at 84 - 15 = 69.
                EXPECT_NEAR(tr.end_pos.x, 69 - kEps, 1e-3) << row.what;
                break;
            case Hits::Wall:
                EXPECT_EQ(tr.hit, r.wall) << row.what;
                EXPECT_NEAR(tr.end_pos.x, 200 - kEps, 1e-3) << row.what;
                break;
            case Hits::World:
                EXPECT_EQ(tr.hit, &r.worldEdict) << row.what;
                EXPECT_NEAR(tr.end_pos.x, 512 - kEps, 1e-3) << row.what;
                break;
        }
        // Holds for all outcomes, because each surface in the line of fire faces back along -x
        // towards the shooter.
        EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0)) << row.what;
        EXPECT_EQ(tr.start_solid, 0) << row.what << ": the shooter itself is never hit";
    }
}

TEST(TraceFilter, HitGroupsComeFromTheEntityOrTheHook) {
    Range r;
    EXPECT_EQ(r.Fire().hitgroup, 0);
    // Entry 1 is the target, added second. A hit group set here is reported as it stands.
    r.list[1].hitgroup = 2;
    EXPECT_EQ(r.Fire().hitgroup, 2);
    // Back to 0 so that the hook is asked instead; with a group still set, the two sources
    // couldn't be told apart.
    r.list[1].hitgroup = 0;
    // Answers 7 for anything but the target, so a call for the wrong entity would show in the
    // result.
    r.world.hitGroupOf = [&r](const edict_s* hit, const Vector&, const Vector&) { return hit == r.target ? 1 : 7; };
    EXPECT_EQ(r.Fire().hitgroup, 1);
    // Brush entities and hull traces have no hit groups.
    r.target->vars.solid = SOLID_NOT;
    // The target is out of the way and the trace reaches the wall. The hook would say 7 for it, so
    // 0 shows its answer isn't used for brush entities.
    EXPECT_EQ(r.Fire().hitgroup, 0);
    r.target->vars.solid = SOLID_SLIDEBOX;
    // The target is solid again and blocks the hull, yet the result is 0 although the hook would
    // say 1 for it.
    EXPECT_EQ(r.Hull({0, 0, 36}, {400, 0, 36}, 3, r.shooter).hitgroup, 0);
}

TEST(TraceFilter, BrushEntitiesMoveAndTurnWithTheirEdicts) {
    // A door slab x 0..8, y 0..64, z 0..96 hinged at its corner (origin brush
    // around 4 -4 48): stored relative to the hinge.
    const std::string text =
        worldtest::Room().Text() +
        "{\n\"classname\" \"func_door_rotating\"\n"
        "{\n"
        "( 0 0 0 ) ( 0 64 0 ) ( 0 0 96 ) door 0 0 0 1 1\n"
        "( 8 0 0 ) ( 8 0 96 ) ( 8 64 0 ) door 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 0 96 ) ( 8 0 0 ) door 0 0 0 1 1\n"
        "( 0 64 0 ) ( 8 64 0 ) ( 0 64 96 ) door 0 0 0 1 1\n"
        "( 0 0 0 ) ( 8 0 0 ) ( 0 64 0 ) door 0 0 0 1 1\n"
        "( 0 0 96 ) ( 0 64 96 ) ( 8 0 96 ) door 0 0 0 1 1\n"
        "}\n{\n"
        "( 0 -8 40 ) ( 0 0 40 ) ( 0 -8 56 ) origin 0 0 0 1 1\n"
        "( 8 -8 40 ) ( 8 -8 56 ) ( 8 0 40 ) origin 0 0 0 1 1\n"
        "( 0 -8 40 ) ( 0 -8 56 ) ( 8 -8 40 ) origin 0 0 0 1 1\n"
        "( 0 0 40 ) ( 8 0 40 ) ( 0 0 56 ) origin 0 0 0 1 1\n"
        "( 0 -8 40 ) ( 8 -8 40 ) ( 0 0 40 ) origin 0 0 0 1 1\n"
        "( 0 -8 56 ) ( 0 0 56 ) ( 8 -8 56 ) origin 0 0 0 1 1\n"
        "}\n}\n";
    Scene s;
    s.Load(text);
    // The origin brush spans x 0..8, y -8..0 and z 40..56, and its middle becomes the entity's
    // origin. Entity 0 is the world, so the door is entity 1.
    ASSERT_EQ(s.world.Entities()[1].Get("origin"), "4 -4 48");
    // Relative to the hinge the slab spans x -4..4, y 4..68 and z -48..48. An edict at 4 -4 48
    // puts it back where the map drew it.
    edict_s* door = s.AddBrush(1, {4, -4, 48});

    // Closed (yaw 0): the slab lies along +y at x 0..8; a line along x at y 32 hits its -x face.
    TraceResult tr = s.Line({-100, 32, 48}, {100, 32, 48});
    EXPECT_EQ(tr.hit, door);
    EXPECT_NEAR(tr.end_pos.x, 0 - kEps, 1e-3);
    EXPECT_EQ(tr.plane_normal, Vector(-1, 0, 0));

    // Swung 90 degrees about the hinge: local +y now points along world -x,
    // so the slab covers x -64..0 and y -8..0.
    door->vars.angles = {0, 90, 0};
    // A yaw of 90 takes local (x, y) to (-y, x). Local y 4..68 gives world x 4 - 68 to 4 - 4, so
    // -64..0, and local x -4..4 gives y -8..0. The line at y 32 now passes clear.
    EXPECT_EQ(s.Line({-100, 32, 48}, {100, 32, 48}).fraction, 1.0f) << "the old place is open";
    tr = s.Line({-32, -100, 48}, {-32, 100, 48});
    EXPECT_EQ(tr.hit, door);
    EXPECT_NEAR(tr.end_pos.y, -8 - kEps, 1e-3);
    // Compared with a tolerance, since turning the normal by sine and cosine needn't give exact
    // zeros and ones.
    EXPECT_NEAR(tr.plane_normal.x, 0, 1e-6);
    EXPECT_NEAR(tr.plane_normal.y, -1, 1e-6);
    // A standing hull meets it 16 units sooner, its corners right.
    tr = s.Hull({-32, -100, 48}, {-32, 100, 48}, 1);
    // The hull is 16 units to each side, so its centre stops at -8 - 16 = -24.
    EXPECT_NEAR(tr.end_pos.y, -24 - kEps, 1e-3);
    // At x 20 the hull covers 4..36, four units clear of the slab's end at x 0.
    EXPECT_EQ(s.Hull({20, -100, 48}, {20, 100, 48}, 1).fraction, 1.0f) << "clear of its end";

    // Moved instead of turned: the brushes go with the origin.
    door->vars.angles = {};
    // Raised by 100, the slab covers z 100..196: the line at z 48 passes beneath it and the one at
    // z 148 hits.
    door->vars.origin = {4, -4, 148};
    EXPECT_EQ(s.Line({-100, 32, 48}, {100, 32, 48}).fraction, 1.0f);
    EXPECT_EQ(s.Line({-100, 32, 148}, {100, 32, 148}).hit, door);
    // TraceModel on the turned door.
    door->vars.origin = {4, -4, 48};
    door->vars.angles = {0, 90, 0};
    host::TraceRequest one;
    // Start and end are the same point, inside the turned slab (x -64..0, y -8..0, z 0..96), so
    // the trace is solid all the way.
    one.start = one.end = {-32, -4, 48};
    // Tests against this one entity; the door was the first added, so it is entry 0.
    s.world.TraceOne(one, s.list[0], tr);
    EXPECT_EQ(tr.all_solid, 1);
    EXPECT_TRUE(s.world.PointInSubmodel(1, door->vars.origin, door->vars.angles, {-32, -4, 48}));
    // This point lies in the closed door's place, x 0..8 and y 0..64, so it would count as inside
    // if the angles were ignored.
    EXPECT_FALSE(s.world.PointInSubmodel(1, door->vars.origin, door->vars.angles, {4, 32, 48}));
}

}  // namespace
