// Think timing: the frame a think falls in, the time it sees, and pushers
// running on their own local time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class ThinkTest : public ProbeTest {
protected:
    // Runs frames one at a time until the entity has thought `count` times;
    // answers how many frames that took (-1 when it never did).
    int FramesUntilThinks(edict_s* e, int count, int limit = 200) {
        for (int frame = 1; frame <= limit; ++frame) {
            RunFrames(1);
            if (e->vars.user_int1 >= count) return frame;
        }
        return -1;
    }
};

TEST_F(ThinkTest, ThinksOnceInTheFrameItFallsDueWithTimeEqualToNextthink) {
    ASSERT_TRUE(StartRoom());
    ASSERT_FLOAT_EQ(S().Globals().time, 1.0f);
    edict_s* e = Spawn("probe", {{"delay", "0.1"}});
    ASSERT_NE(e, nullptr);
    const float due = e->vars.nextthink;
    EXPECT_FLOAT_EQ(due, 1.1f);
    // Frames start at 1.00, 1.01, ...: the frame starting at 1.09 covers 1.1.
    EXPECT_EQ(FramesUntilThinks(e, 1), 10);
    EXPECT_EQ(e->vars.user_float1, due) << "the think sees time = nextthink";
    EXPECT_FLOAT_EQ(e->vars.user_float2, 0.01f) << "frame_time during the think";
    EXPECT_EQ(e->vars.nextthink, 0.f);
    RunFrames(50);
    EXPECT_EQ(e->vars.user_int1, 1) << "a think runs once";
}

TEST_F(ThinkTest, NonPositiveNextthinkNeverThinks) {
    ASSERT_TRUE(StartRoom());
    for (float next : {0.f, -1.f, -0.001f}) {
        edict_s* e = Spawn("probe");
        ASSERT_NE(e, nullptr);
        e->vars.nextthink = next;
        RunFrames(30);
        EXPECT_EQ(e->vars.user_int1, 0) << "nextthink " << next;
    }
}

TEST_F(ThinkTest, AnOverdueThinkRunsAtTheFrameStart) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe");
    ASSERT_NE(e, nullptr);
    RunFrames(10);
    const float frameStart = S().Globals().time;
    e->vars.nextthink = 0.5f;  // long past
    RunFrames(1);
    EXPECT_EQ(e->vars.user_int1, 1);
    EXPECT_EQ(e->vars.user_float1, frameStart);
}

TEST_F(ThinkTest, NextthinkSetToNowInsideAThinkRunsNextFrame) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"mode", "3"}, {"delay", "0.05"}});
    ASSERT_NE(e, nullptr);
    ASSERT_GT(FramesUntilThinks(e, 1), 0);
    EXPECT_EQ(e->vars.user_int1, 1) << "not again in the same frame";
    RunFrames(1);
    EXPECT_EQ(e->vars.user_int1, 2);
    RunFrames(3);
    EXPECT_EQ(e->vars.user_int1, 5) << "once per frame";
}

TEST_F(ThinkTest, AThinkIsDueUpToTheFrameEndExactlyWithNoSlack) {
    ASSERT_TRUE(StartRoom());
    RunFrames(4);
    // Frames are fixed steps from 1.0: the frame about to run ends at the
    // time the one after it starts.
    const int framesRun = S().Frame();
    const float end = static_cast<float>(1.0 + 0.01 * (framesRun + 1));
    struct Case {
        float nextthink;
        bool inThisFrame;
    };
    const Case cases[] = {
        {std::nextafter(end, 0.f), true},
        {end, true},
        {std::nextafter(end, 2.f), false},  // one step past the end: the next frame
    };
    std::vector<edict_s*> probes;
    for (const Case& c : cases) {
        edict_s* e = Spawn("probe");
        ASSERT_NE(e, nullptr);
        e->vars.nextthink = c.nextthink;
        probes.push_back(e);
    }
    RunFrames(1);
    ASSERT_EQ(S().Globals().time, end) << "the clock this test reads the frame end from";
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i]->vars.user_int1, cases[i].inThisFrame ? 1 : 0) << "nextthink " << cases[i].nextthink;
    RunFrames(1);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i]->vars.user_int1, 1);
        EXPECT_EQ(probes[i]->vars.user_float1, cases[i].nextthink) << "the think sees time = nextthink";
    }
}

TEST_F(ThinkTest, TenthOfASecondChainsKeepToTheExactRuleAndDoNotDrift) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"mode", "5"}, {"delay", "0.1"}});
    ASSERT_NE(e, nullptr);
    int total = 0;
    for (int n = 1; n <= 20; ++n) {
        // Frame by frame: the think runs in the first frame whose end is not
        // before its nextthink, never earlier.
        const float due = e->vars.nextthink;
        int frames = 0;
        while (e->vars.user_int1 < n && frames < 20) {
            RunFrames(1);
            ++frames;
            const float end = S().Globals().time;
            EXPECT_EQ(e->vars.user_int1 >= n, due <= end) << "think " << n << " due " << due << " frame end " << end;
        }
        EXPECT_EQ(e->vars.user_float1, due) << "think " << n << " sees its own time";
        total += frames;
    }
    // Float sums may move a think by one frame, but the chain keeps its pace.
    EXPECT_NEAR(total, 200, 1);
}

TEST_F(ThinkTest, PusherMovesOnLocalTimeAndStopsAtItsThink) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"movetype", "7"}, {"solid", "4"}});
    ASSERT_NE(e, nullptr);
    e->vars.velocity = Vector(100, 0, 0);
    e->vars.avelocity = Vector(0, 90, 0);
    e->vars.ltime = 0.f;
    e->vars.nextthink = 0.035f;  // inside the fourth frame
    RunFrames(3);
    EXPECT_FLOAT_EQ(e->vars.ltime, 0.03f);
    EXPECT_EQ(e->vars.user_int1, 0);
    RunFrames(1);
    EXPECT_EQ(e->vars.ltime, 0.035f) << "the move stops at nextthink";
    EXPECT_NEAR(e->vars.origin.x, 3.5f, 1e-4f);
    EXPECT_NEAR(e->vars.angles.y, 3.15f, 1e-4f);
    EXPECT_EQ(e->vars.user_int1, 1);
    EXPECT_EQ(e->vars.nextthink, 0.f);
    RunFrames(1);
    EXPECT_NEAR(e->vars.ltime, 0.045f, 1e-6f);
    EXPECT_NEAR(e->vars.origin.x, 4.5f, 1e-4f);
    EXPECT_EQ(e->vars.user_int1, 1);
}

TEST_F(ThinkTest, PusherLocalTimeAdvancesWithoutVelocity) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe", {{"movetype", "7"}});
    ASSERT_NE(e, nullptr);
    e->vars.nextthink = 0.1f;
    int frames = 0;
    while (e->vars.user_int1 == 0 && frames < 20) {
        const float before = e->vars.ltime;
        RunFrames(1);
        ++frames;
        if (e->vars.user_int1 == 0) {
            // Not due yet: a whole frame of local time, short of nextthink.
            EXPECT_EQ(e->vars.ltime, before + 0.01f) << "frame " << frames;
            EXPECT_LT(e->vars.ltime, 0.1f);
        }
    }
    EXPECT_EQ(e->vars.user_int1, 1);
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(e->vars.ltime, 0.1f) << "the last move stops at nextthink";
    EXPECT_TRUE(e->vars.origin.IsZero());
}

TEST_F(ThinkTest, APusherThatAlwaysThinksRunsItsPendingThinkEveryFrameAndMovesOnThroughIt) {
    const struct {
        int flags;
        int frames;  // until the think due at local time 0.5 runs
        float x;     // after those frames at 100 units a second
    } cases[] = {{FL_ALWAYSTHINK, 1, 1.f}, {0, 50, 50.f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(StartRoom());
        edict_s* e = Spawn("probe", {{"movetype", "7"}, {"solid", "4"}});
        ASSERT_NE(e, nullptr);
        e->vars.flags |= c.flags;
        e->vars.velocity = Vector(100, 0, 0);
        e->vars.ltime = 0.f;
        e->vars.nextthink = 0.5f;
        // Local time adds up in frames of 0.01: the 50th may fall a hair short.
        EXPECT_NEAR(FramesUntilThinks(e, 1), c.frames, c.frames > 1 ? 1 : 0) << "flags " << c.flags;
        EXPECT_NEAR(e->vars.origin.x, c.x, 1e-3f);
        EXPECT_EQ(e->vars.nextthink, 0.f);
        RunFrames(10);
        EXPECT_EQ(e->vars.user_int1, 1) << "nothing pending: no more thinks";
        EXPECT_NEAR(e->vars.origin.x, c.x + 10.f, 1e-3f) << "still moving";
    }
}

}  // namespace
}  // namespace host_test
