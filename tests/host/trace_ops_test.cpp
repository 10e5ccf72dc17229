// The trace operations as the module calls them through the table:
// TraceModel against brush entities of every solid type, the record of the
// module's traces, and the test overrides of aim, light and hit group.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Calls the engine table's trace, aim and light functions inside a started map and compares what
// comes back with the known geometry. StartWithPillars and Model serve the brush entity test, and
// ObservationTest adds a crate in the path of a line along x. A map has to be running before
// anything is spawned or traced, so the tests begin by starting one. Trace records and overrides
// are held by the server object rather than by the entity, which is why the tests clear or lift
// them through S().
class TraceOpsTest : public ProbeTest {
protected:
    // A brush entity of two pillars, x 0..16 and 112..128: its bounds span
    // the gap between them, its brushes do not.
    edict_s* StartWithPillars() {
        host::MapBuilder map = Room();
        map.BrushEntity("probe", {{{0, -16, 0}, {16, 16, 64}}, {{112, -16, 0}, {128, 16, 64}}}, {{"targetname", "gate"}});
        // A map that fails to start and a gate that is not found both come back as null, so the
        // caller asserts the result before reading the entity.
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
    // The pillars run from x 0 to x 128. Were the bounds smaller, the line at x 64 would miss them
    // too and prove nothing about brushes.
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
        // The pillar's near face lies at y -16; the tolerance covers the small distance a trace
        // stops short of a face.
        EXPECT_NEAR(pillar.end_pos.y, -16.f, 0.05f) << "solid " << solid;
        EXPECT_EQ(pillar.plane_normal, Vector(0, -1, 0)) << "solid " << solid;
        // At x 24 a hull with a half width of 16 covers x 8..40 and so overlaps the pillar at
        // 0..16, where a point would pass. Its centre then stops 16 units before the face, at y
        // -32.
        TraceResult grown = Model({64 - 40, -100, 32}, {64 - 40, 100, 32}, head_hull, gate);
        EXPECT_EQ(grown.hit, gate) << "solid " << solid << ": the ducked hull reaches the pillar 8 units off";
        EXPECT_NEAR(grown.end_pos.y, -32.f, 0.05f) << "solid " << solid;
        EXPECT_EQ(S().Globals().trace_hit, gate) << "the globals mirror the last trace";
    }
}

TEST_F(TraceOpsTest, TraceModelOnABoxEntityUsesItsBox) {
    ASSERT_TRUE(StartRoom());
    // The box covers x 56..72, so a line coming from x 0 must end at 56, the near face.
    edict_s* crate = Spawn("probe", {{"origin", "64 0 32"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}});
    ASSERT_NE(crate, nullptr);
    S().Relink(crate);
    // The entity is named in the call, so even SOLID_NOT must be hit.
    for (const int solid : {SOLID_NOT, SOLID_TRIGGER, SOLID_BBOX}) {
        crate->vars.solid = solid;
        const TraceResult tr = Model({0, 0, 32}, {128, 0, 32}, point_hull, crate);
        EXPECT_EQ(tr.hit, crate) << "solid " << solid;
        EXPECT_NEAR(tr.end_pos.x, 56.f, 0.05f) << "solid " << solid;
    }
}

class ObservationTest : public TraceOpsTest {
protected:
    // A solid crate 64 units in front of the origin, 32 units wide.
    edict_s* Crate() {
        // The box covers x 48..80, y -16..16 and z 16..48. Lines along x at z 32 meet it at x 48,
        // while those at y 100 pass it.
        edict_s* crate = Spawn("probe", {{"origin", "64 0 32"}, {"mins", "-16 -16 -16"}, {"maxs", "16 16 16"},
                                         {"solid", "2"}});
        if (crate) S().Relink(crate);
        return crate;
    }
};

TEST_F(ObservationTest, TheModulesTracesAreRecordedWithWhereTheyStopped) {
    ASSERT_TRUE(StartRoom());
    edict_s* crate = Crate();
    ASSERT_NE(crate, nullptr);
    // The records are checked by index below, so anything traced during the start or the spawn has
    // to go first.
    S().ClearTraces();
    TraceResult tr{};
    S().Engine().TraceLine(Vector(0, 0, 32), Vector(128, 0, 32), dont_ignore_monsters, nullptr, &tr);
    // At y 100 the hull falls beside the crate to the floor. Its half height of 36 leaves the
    // centre at z 36.
    S().Engine().TraceHull(Vector(0, 100, 40), Vector(0, 100, -100), dont_ignore_monsters, human_hull, nullptr, &tr);
    S().Engine().TraceModel(Vector(0, 0, 32), Vector(128, 0, 32), point_hull, crate, &tr);
    const auto& traces = S().Traces();
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_STREQ(traces[0].kind, "line");
    EXPECT_EQ(traces[0].start, Vector(0, 0, 32));
    EXPECT_EQ(traces[0].end, Vector(128, 0, 32));
    EXPECT_NEAR(traces[0].endPos.x, 48.f, 0.05f);
    // A record holds the entity's number, not its pointer, so the world shows up as 0.
    EXPECT_EQ(traces[0].hit, Number(crate));
    EXPECT_NEAR(traces[0].fraction, 48.f / 128.f, 0.001f);
    EXPECT_STREQ(traces[1].kind, "hull");
    EXPECT_EQ(traces[1].hull, human_hull);
    EXPECT_NEAR(traces[1].endPos.z, 36.f, 0.05f) << "a standing box on the floor";
    EXPECT_EQ(traces[1].hit, 0) << "the world";
    EXPECT_STREQ(traces[2].kind, "model");
    EXPECT_EQ(traces[2].hit, Number(crate));
    // The host's own traces (physics, movement) are not the module's.
    RunFrames(5);
    EXPECT_EQ(S().Traces().size(), 3u);
    S().ClearTraces();
    EXPECT_TRUE(S().Traces().empty());
}

TEST_F(ObservationTest, AimAndIlluminationOverridesAnswerUntilClearedOrFreed) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe");
    ASSERT_NE(e, nullptr);
    // A yaw of 90 turns the forward vector to +y, hence the 1 in aim[1].
    e->vars.v_angle = Vector(0, 90, 0);
    float aim[3];
    S().Engine().GetAimVector(e, 1000.f, aim);
    EXPECT_NEAR(aim[1], 1.f, 1e-6f) << "the forward of v_angle";
    EXPECT_EQ(S().Engine().EntityIllumination(e), 128);

    // This vector has length 1 (0.36 + 0.64) and differs from the forward one, so the answer shows
    // which source was used.
    S().SetAimVector(Number(e), Vector(0.6f, 0.f, -0.8f));
    S().SetIllumination(Number(e), 17);
    S().Engine().GetAimVector(e, 1000.f, aim);
    EXPECT_EQ(Vector(aim), Vector(0.6f, 0.f, -0.8f));
    EXPECT_EQ(S().Engine().EntityIllumination(e), 17);

    S().ClearAimVector(Number(e));
    S().ClearIllumination(Number(e));
    S().Engine().GetAimVector(e, 1000.f, aim);
    EXPECT_NEAR(aim[1], 1.f, 1e-6f);
    EXPECT_EQ(S().Engine().EntityIllumination(e), 128);

    // A freed edict takes its overrides with it: the next entity in its slot has none.
    const int number = Number(e);
    // The number is taken and both overrides are set before the edict is freed; afterwards only
    // the number can still identify the slot.
    S().SetAimVector(number, Vector(0, 0, 1));
    S().SetIllumination(number, 3);
    S().FreeEdict(e);
    RunFrames(100);  // past the reuse delay
    edict_s* next = nullptr;
    // The slot may not be the first one handed out, so up to four spawns are tried and the loop
    // ends once the number matches.
    for (int i = 0; i < 4 && (!next || Number(next) != number); ++i) next = Spawn("probe");
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(Number(next), number);
    EXPECT_EQ(S().Engine().EntityIllumination(next), 128);
    // With zero angles forward is +x. A leftover override of (0, 0, 1) would give 0 in aim[0]
    // instead of 1.
    next->vars.v_angle = Vector();
    S().Engine().GetAimVector(next, 1000.f, aim);
    EXPECT_NEAR(aim[0], 1.f, 1e-6f);
}

TEST_F(ObservationTest, AForcedHitGroupIsReportedByEveryTraceThatHitsTheEntity) {
    ASSERT_TRUE(StartRoom());
    edict_s* crate = Crate();
    ASSERT_NE(crate, nullptr);
    TraceResult tr{};
    S().Engine().TraceLine(Vector(0, 0, 32), Vector(128, 0, 32), dont_ignore_monsters, nullptr, &tr);
    ASSERT_EQ(tr.hit, crate);
    EXPECT_EQ(tr.hitgroup, 0) << "a plain box has none";
    S().ForceHitGroup(Number(crate), 3);
    S().Engine().TraceLine(Vector(0, 0, 32), Vector(128, 0, 32), dont_ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.hitgroup, 3);
    EXPECT_EQ(S().Globals().trace_hitgroup, 3);
    S().Engine().TraceModel(Vector(0, 0, 32), Vector(128, 0, 32), point_hull, crate, &tr);
    EXPECT_EQ(tr.hitgroup, 3) << "TraceModel too";
    // A miss reports nothing, whatever is forced.
    S().Engine().TraceLine(Vector(0, 100, 32), Vector(128, 100, 32), dont_ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.hitgroup, 0);
    // Group 0 lifts the forcing, so the next hit reports the plain box's 0 again.
    S().ForceHitGroup(Number(crate), 0);
    S().Engine().TraceLine(Vector(0, 0, 32), Vector(128, 0, 32), dont_ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.hitgroup, 0) << "lifted";

    // A forced group wins over a model's hit boxes: a line into the head reports it.
    S().Engine().PrecacheModel("models/player.mdl");
    S().Engine().SetModel(crate, "models/player.mdl");
    const Vector mins(-16, -16, -36), maxs(16, 16, 36);
    // The origin is at z 32, so this box reaches up to z 68 and the line at z 62 passes through
    // its upper part.
    S().Engine().SetSize(crate, mins, maxs);
    S().Engine().TraceLine(Vector(0, 0, 32 + 30), Vector(128, 0, 32 + 30), dont_ignore_monsters, nullptr, &tr);
    ASSERT_EQ(tr.hit, crate);
    EXPECT_EQ(tr.hitgroup, 1) << "the head, from the hit boxes";
    S().ForceHitGroup(Number(crate), 6);
    S().Engine().TraceLine(Vector(0, 0, 32 + 30), Vector(128, 0, 32 + 30), dont_ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.hitgroup, 6) << "forced";
}

}  // namespace
}  // namespace host_test
