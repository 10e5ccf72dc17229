// CBaseToggle moves on the test host: the engine's pusher physics carries
// the entity on its own clock (ltime) and the arrival think ends the move.
#include <gtest/gtest.h>

#include "common/const.h"
#include "engine/toggle.h"
#include "linked_host.h"

namespace {

// Goes out to its second position and, on arrival, back again.
class Shuttle : public CBaseToggle {
public:
    int arrivals;
    float arrivalTime[2];
    void Arrived() {
        if (arrivals < 2) arrivalTime[arrivals] = m_pevSelf->ltime;
        arrivals++;
        if (arrivals == 1) LinearMove(m_vecPosition1, 100);
    }
    void Turned() { arrivals++; }
};

class ToggleHost : public linked::LinkedHostTest {
protected:
    Shuttle* NewShuttle(const Vector& at) {
        Shuttle* s = GetClassPtr<Shuttle>(nullptr);
        entvars_s* vars = s->m_pevSelf;
        vars->classname = S().AllocString("func_shuttle");
        vars->movetype = MOVETYPE_PUSH;
        vars->solid = SOLID_NOT;
        UTIL_SetOrigin(vars, at);
        return s;
    }

    // Frames until the shuttle has arrived that many times; -1 when not within the limit.
    int FramesUntil(Shuttle* s, int arrivals, int limit) {
        for (int frame = 1; frame <= limit; frame++) {
            S().RunFrames(1);
            if (s->arrivals >= arrivals) return frame;
        }
        return -1;
    }
};

TEST_F(ToggleHost, LinearMoveArrivesExactlyOnTimeAndCanStartTheNextMove) {
    ASSERT_TRUE(StartRoom());
    Shuttle* s = NewShuttle(Vector(0, 0, 64));
    s->m_vecPosition1 = Vector(0, 0, 64);
    s->m_vecPosition2 = Vector(100, 0, 64);
    s->SetMoveDone(&Shuttle::Arrived);
    entvars_s* vars = s->m_pevSelf;
    const float startLtime = vars->ltime;

    s->LinearMove(s->m_vecPosition2, 50);  // 100 units at 50: 2 s, 200 frames
    S().RunFrames(100);
    EXPECT_NEAR(vars->origin.x, 50.0f, 0.5f) << "carried by the engine at the set velocity";
    EXPECT_EQ(s->arrivals, 0);

    const int frames = FramesUntil(s, 1, 200);
    ASSERT_GT(frames, 0);
    EXPECT_NEAR(100 + frames, 200, 1);
    EXPECT_NEAR(s->arrivalTime[0] - startLtime, 2.0f, 0.011f);

    // The return leg was started from the callback: the arrival think's own
    // stop must not cancel it.
    EXPECT_EQ(vars->velocity, Vector(-100, 0, 0));
    S().RunFrames(1);
    EXPECT_LT(vars->origin.x, 100.0f);
    ASSERT_GT(FramesUntil(s, 2, 120), 0);
    EXPECT_EQ(vars->origin, Vector(0, 0, 64));
    EXPECT_EQ(vars->velocity, Vector());
    S().RunFrames(20);
    EXPECT_EQ(vars->origin, Vector(0, 0, 64)) << "stopped";
}

TEST_F(ToggleHost, AngularMoveTurnsToTheFinalAngles) {
    ASSERT_TRUE(StartRoom());
    Shuttle* s = NewShuttle(Vector(0, 0, 64));
    s->SetMoveDone(&Shuttle::Turned);
    entvars_s* vars = s->m_pevSelf;

    s->AngularMove(Vector(0, 90, 0), 90);  // 1 s
    S().RunFrames(50);
    EXPECT_NEAR(vars->angles.y, 45.0f, 1.0f);
    ASSERT_GT(FramesUntil(s, 1, 60), 0);
    EXPECT_EQ(vars->angles, Vector(0, 90, 0));
    EXPECT_EQ(vars->avelocity, Vector());
}

}  // namespace
