// Cyclers through the host: a model viewer that steps through its
// sequences when hit and single-steps while paused, sprite viewers, and a
// wreck whose smoke thins out until it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class Cyclers : public HostTest {
protected:
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, nullptr);
    }
    // A room with a test-model cycler and an explosion beside it.
    void StartCycler() {
        host::MapBuilder map = Room();
        map.PointEntity("cycler", Vector(64, 0, 0), {{"model", "models/test3.mdl"}, {"targetname", "viewer"}});
        map.PointEntity("env_explosion", Vector(64, 40, 40), {{"iMagnitude", "50"}, {"targetname", "boom"}, {"spawnflags", "16"}});
        ASSERT_TRUE(StartMap(map));
        RunFrames(2);
    }
    float Now() { return S().Globals().time; }
};

TEST_F(Cyclers, ACyclerWithoutAModelIsReportedAndRemoved) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler", Vector(10, 20, 30), {{"targetname", "none"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("cycler at 10 20 30 missing modelname"));
    EXPECT_EQ(Named("none"), nullptr);
    EXPECT_TRUE(S().FindByClass("cycler").empty());
}

TEST_F(Cyclers, HittingAnAnimatingCyclerStepsToTheNextSequenceAndWrapsAfterTheLast) {
    StartCycler();
    edict_s* viewer = Named("viewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->vars.sequence, 0);
    EXPECT_FLOAT_EQ(viewer->vars.health, 80000.f);
    RunFrames(20);
    EXPECT_GT(viewer->vars.frame, 0.f) << "it plays";
    for (const int expected : {1, 2, 0, 1}) {
        Use("boom");
        RunFrames(2);
        EXPECT_EQ(viewer->vars.sequence, expected);
        EXPECT_FLOAT_EQ(viewer->vars.health, 80000.f) << "no damage taken";
    }
}

TEST_F(Cyclers, APausedCyclerSingleStepsATenthPerHit) {
    StartCycler();
    Use("viewer");  // pause
    edict_s* viewer = Named("viewer");
    EXPECT_FLOAT_EQ(viewer->vars.framerate, 0.f);
    RunFrames(10);
    const float frame = viewer->vars.frame;
    S().Logs().Clear();
    Use("boom");
    RunFrames(2);
    EXPECT_EQ(viewer->vars.sequence, 0) << "the sequence stays";
    EXPECT_GT(viewer->vars.frame, frame);
    char line[64];
    std::snprintf(line, sizeof(line), "sequence: 0, frame %.0f\n", viewer->vars.frame);
    EXPECT_TRUE(Saw(line)) << line;
    const float stepped = viewer->vars.frame;
    RunFrames(30);
    EXPECT_FLOAT_EQ(viewer->vars.frame, stepped) << "still paused";
    Use("viewer");
    RunFrames(30);
    EXPECT_NE(viewer->vars.frame, stepped) << "playing again";
}

TEST_F(Cyclers, ASpriteViewerWrapsItsFramesAndAOneFrameSpriteStays) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler_sprite", Vector(0, 64, 64), {{"model", "sprites/glow01.spr"}, {"framerate", "10"}, {"targetname", "ten"}});
    map.PointEntity("cycler_sprite", Vector(0, -64, 64), {{"model", "sprites/glow04.spr"}, {"framerate", "10"}, {"targetname", "one"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* ten = Named("ten");
    edict_s* one = Named("one");
    ASSERT_NE(ten, nullptr);
    ASSERT_NE(one, nullptr);
    float highest = 0;
    int wraps = 0;
    float last = ten->vars.frame;
    const float start = Now();
    while (Now() < start + 2.f) {
        RunFrames(1);
        highest = std::max(highest, ten->vars.frame);
        if (ten->vars.frame < last) ++wraps;
        last = ten->vars.frame;
        EXPECT_FLOAT_EQ(one->vars.frame, 0.f);
    }
    EXPECT_LT(highest, 9.f) << "modulo 9, the last frame number";
    EXPECT_GT(highest, 8.f);
    EXPECT_EQ(wraps, 2) << "every 0.9 s";
    S().Logs().Clear();
    Use("ten");
    EXPECT_TRUE(Saw("Sprite: sprites/glow01.spr\n"));
    const float stopped = ten->vars.frame;
    RunFrames(50);
    EXPECT_FLOAT_EQ(ten->vars.frame, stopped);
}

TEST_F(Cyclers, AWreckSmokesLessAndLessAndGoesAtItsTime) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler_wreckage", Vector(0, 0, 40), {{"dmgtime", "61"}, {"targetname", "wreck"}});
    ASSERT_TRUE(StartMap(map));
    const auto smokes = [&] {
        int n = 0;
        for (const host::RecordedMessage& m : S().Msgs().All())
            n += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == TE_SMOKE && m.dest == MSG_PVS;
        return n;
    };
    // The wreck's clock started at 1, the level's start: it goes at 61.
    S().RunSeconds(15.f);
    const int early = smokes();
    S().RunSeconds(30.f);
    const int middle = smokes();
    S().RunSeconds(14.5f);
    const int late = smokes() - middle;
    EXPECT_NE(Named("wreck"), nullptr) << "not yet";
    S().RunSeconds(1.f);
    EXPECT_EQ(Named("wreck"), nullptr);
    EXPECT_GT(early, 40) << "about every 0.2 s at first";
    EXPECT_LT(late, early / 2) << "thinning out";
}

}  // namespace
}  // namespace host_test
