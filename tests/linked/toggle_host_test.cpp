// CBaseToggle moves on the test host: the engine's pusher physics carries
// the entity on its own clock (ltime) and the arrival think ends the move.
#include <gtest/gtest.h>

#include "common/const.h"
#include "engine/toggle.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace {

// Goes out to its second position and, on arrival, back again.
class Shuttle : public CBaseToggle {
public:
    int arrivals;
    // Times on the pusher's own clock (ltime), not the level's, since that is the clock the move
    // ends on.
    float arrivalTime[2];
    // Called at the end of each move. The first arrival starts the way back from inside the
    // callback, and the second starts nothing, so the shuttle rests. The check before the write
    // keeps a third call from writing past the two times.
    void Arrived() {
        if (arrivals < 2) arrivalTime[arrivals] = m_pevSelf->ltime;
        arrivals++;
        if (arrivals == 1) LinearMove(m_vecPosition1, 100);
    }
    void Turned() { arrivals++; }
};

class ToggleHost : public linked::LinkedHostTest {
protected:
    // Makes a new entity with its own edict. The push movetype hands it to the engine's pusher
    // physics, and without solidity nothing can block it on the way.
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
        // Looks after each frame, so 1 is the smallest answer, even when the count had been
        // reached before the call.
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
    // The callback has to be set before the move starts, as the arrival is what calls it.
    s->SetMoveDone(&Shuttle::Arrived);
    entvars_s* vars = s->m_pevSelf;
    const float startLtime = vars->ltime;

    s->LinearMove(s->m_vecPosition2, 50);  // 100 units at 50: 2 s, 200 frames
    // Frames last 0.01 s: 100 of them are half of the 2 s, so the shuttle should be at x = 50.
    S().RunFrames(100);
    EXPECT_NEAR(vars->origin.x, 50.0f, 0.5f) << "carried by the engine at the set velocity";
    EXPECT_EQ(s->arrivals, 0);

    const int frames = FramesUntil(s, 1, 200);
    ASSERT_GT(frames, 0);
    // 100 frames have run already, so the wait should take another 100, give or take one. The
    // clock check below allows just over one frame as well.
    EXPECT_NEAR(100 + frames, 200, 1);
    EXPECT_NEAR(s->arrivalTime[0] - startLtime, 2.0f, 0.011f);

    // The return leg was started from the callback: the arrival think's own
    // stop must not cancel it.
    EXPECT_EQ(vars->velocity, Vector(-100, 0, 0));
    S().RunFrames(1);
    EXPECT_LT(vars->origin.x, 100.0f);
    // The way back takes 1 s, about 100 frames, so 120 leave some room. The origin is then
    // compared exactly: the arrival puts the shuttle on its target and does not keep the sum of
    // the steps.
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

    // 90 degrees at 90 a second, so 50 frames bring it to 45, and the limit of 60 below covers the
    // other half.
    s->AngularMove(Vector(0, 90, 0), 90);  // 1 s
    S().RunFrames(50);
    EXPECT_NEAR(vars->angles.y, 45.0f, 1.0f);
    ASSERT_GT(FramesUntil(s, 1, 60), 0);
    // Compared exactly, not within a tolerance: the arrival sets the final angles themselves and
    // clears the turning speed.
    EXPECT_EQ(vars->angles, Vector(0, 90, 0));
    EXPECT_EQ(vars->avelocity, Vector());
}

TEST_F(ToggleHost, SavedFieldsComeBackWhole) {
    ASSERT_TRUE(StartRoom());
    Shuttle* a = NewShuttle(Vector(0, 0, 64));
    // A separate entity for the handle, so that a restored handle can be told from one pointing at
    // the shuttle itself.
    Shuttle* activator = NewShuttle(Vector(32, 0, 64));
    // The fields get values that differ from those of a new entity, so a field left out of the
    // save shows as a difference in the copy.
    a->m_toggle_state = TS_GOING_UP;
    a->m_flActivateFinished = gpGlobals->time + 3;
    a->m_flMoveDistance = 90;
    a->m_flWait = -1;
    a->m_flLip = 8;
    a->m_flTWidth = 2;
    a->m_flTLength = 3;
    a->m_vecPosition1 = Vector(1, 2, 3);
    a->m_vecPosition2 = Vector(4, 5, 6);
    a->m_vecAngle1 = Vector(0, 90, 0);
    a->m_vecAngle2 = Vector(0, 180, 0);
    a->m_cTriggersLeft = 4;
    a->m_flHeight = 128;
    a->m_hActivator = activator;
    // A method of CBaseToggle and not of the test's own class, since the save is made for the base
    // class.
    a->SetMoveDone(&CBaseToggle::AngularMoveDone);
    a->m_vecFinalDest = Vector(7, 8, 9);
    a->m_vecFinalAngle = Vector(0, 45, 0);
    a->m_sMaster = S().AllocString("gate");
    a->m_bitsDamageInflict = 0x41;

    // Made after the fields were filled and given none of them, so what it holds after the round
    // trip comes from the record.
    Shuttle* b = NewShuttle(Vector(0, 0, 0));
    host_test::SaveRoundTrip trip;
    trip.Expect<CBaseToggle>(a, b);
    // Stops here if nothing was written; the comparisons below would mean little with an empty
    // record.
    ASSERT_GT(trip.Record().size, 0);
    EXPECT_FALSE(trip.Damaged());
    EXPECT_EQ(b->m_toggle_state, TS_GOING_UP);
    EXPECT_FLOAT_EQ(b->m_flActivateFinished, a->m_flActivateFinished);
    EXPECT_FLOAT_EQ(b->m_flMoveDistance, 90);
    EXPECT_FLOAT_EQ(b->m_flWait, -1);
    EXPECT_FLOAT_EQ(b->m_flLip, 8);
    EXPECT_FLOAT_EQ(b->m_flTWidth, 2);
    EXPECT_FLOAT_EQ(b->m_flTLength, 3);
    EXPECT_EQ(b->m_vecPosition1, Vector(1, 2, 3));
    EXPECT_EQ(b->m_vecPosition2, Vector(4, 5, 6));
    EXPECT_EQ(b->m_vecAngle1, Vector(0, 90, 0));
    EXPECT_EQ(b->m_vecAngle2, Vector(0, 180, 0));
    EXPECT_EQ(b->m_cTriggersLeft, 4);
    EXPECT_FLOAT_EQ(b->m_flHeight, 128);
    // The handle must lead back to the very same entity, not to a copy of it.
    EXPECT_EQ(static_cast<CBaseEntity*>(b->m_hActivator), activator);
    EXPECT_TRUE(b->m_pfnCallWhenMoveDone == static_cast<BASEPTR>(&CBaseToggle::AngularMoveDone));
    EXPECT_EQ(b->m_vecFinalDest, Vector(7, 8, 9));
    EXPECT_EQ(b->m_vecFinalAngle, Vector(0, 45, 0));
    EXPECT_STREQ(STRING(b->m_sMaster), "gate");
    EXPECT_EQ(b->m_bitsDamageInflict, 0x41);
}

}  // namespace
