// The trace operations as the module calls them through the table:
// TraceModel against brush entities of every solid type.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class TraceOpsTest : public ProbeTest {
protected:
    // A brush entity of two pillars, x 0..16 and 112..128: its bounds span
    // the gap between them, its brushes do not.
    edict_s* StartWithPillars() {
        host::MapBuilder map = Room();
        map.BrushEntity("probe", {{{0, -16, 0}, {16, 16, 64}}, {{112, -16, 0}, {128, 16, 64}}}, {{"targetname", "gate"}});
        if (!StartMap(map)) return nullptr;
        const auto found = S().FindByTargetname("gate");
        return found.empty() ? nullptr : found[0];
    }
    TraceResult Model(const Vector& start, const Vector& end, int hull, edict_s* e) {
        TraceResult tr;
        S().Engine().TraceModel(start, end, hull, e, &tr);
        return tr;
    }
};

TEST_F(TraceOpsTest, TraceModelUsesTheBrushesOfABrushEntityWhateverItsSolidType) {
    edict_s* gate = StartWithPillars();
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->vars.maxs.x - gate->vars.mins.x, 128.f) << "the bounds hold the gap";
    for (const int solid : {SOLID_NOT, SOLID_TRIGGER, SOLID_BBOX, SOLID_SLIDEBOX, SOLID_BSP}) {
        gate->vars.solid = solid;
        // Through the gap: a box would be hit, the brushes are not.
        TraceResult gap = Model({64, -100, 32}, {64, 100, 32}, point_hull, gate);
        EXPECT_EQ(gap.fraction, 1.f) << "solid " << solid;
        EXPECT_EQ(gap.hit, nullptr) << "solid " << solid;
        // Into a pillar: its face, point and hull alike.
        TraceResult pillar = Model({8, -100, 32}, {8, 100, 32}, point_hull, gate);
        EXPECT_EQ(pillar.hit, gate) << "solid " << solid;
        EXPECT_NEAR(pillar.end_pos.y, -16.f, 0.05f) << "solid " << solid;
        EXPECT_EQ(pillar.plane_normal, Vector(0, -1, 0)) << "solid " << solid;
        TraceResult grown = Model({64 - 40, -100, 32}, {64 - 40, 100, 32}, head_hull, gate);
        EXPECT_EQ(grown.hit, gate) << "solid " << solid << ": the ducked hull reaches the pillar 8 units off";
        EXPECT_NEAR(grown.end_pos.y, -32.f, 0.05f) << "solid " << solid;
        EXPECT_EQ(S().Globals().trace_hit, gate) << "the globals mirror the last trace";
    }
}

TEST_F(TraceOpsTest, TraceModelOnABoxEntityUsesItsBox) {
    ASSERT_TRUE(StartRoom());
    edict_s* crate = Spawn("probe", {{"origin", "64 0 32"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}});
    ASSERT_NE(crate, nullptr);
    S().Relink(crate);
    for (const int solid : {SOLID_NOT, SOLID_TRIGGER, SOLID_BBOX}) {
        crate->vars.solid = solid;
        const TraceResult tr = Model({0, 0, 32}, {128, 0, 32}, point_hull, crate);
        EXPECT_EQ(tr.hit, crate) << "solid " << solid;
        EXPECT_NEAR(tr.end_pos.x, 56.f, 0.05f) << "solid " << solid;
    }
}

}  // namespace
}  // namespace host_test
