// Lobs, throws, box sight and planes on the test host's geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/h_ai.h"
#include "engine/plane.h"
#include "linked_host.h"

namespace {

constexpr float kGravity = 800.0f;  // the host's sv_gravity

class Throws : public linked::LinkedHostTest {
protected:
    // A 512 x 512 room with its ceiling at 256 and, when asked, a wall
    // across x = 100 up to the ceiling.
    void Start(bool wall) {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        if (wall) map.Box(Vector(96, -256, 0), Vector(104, 256, 256));
        ASSERT_TRUE(StartMap(map));
        thrower = GetClassPtr<CPointEntity>(nullptr)->m_pevSelf;
        UTIL_SetOrigin(thrower, Vector(0, 0, 36));
    }
    entvars_s* thrower = nullptr;
};

TEST_F(Throws, ThrowAimsStraightAtTheTargetWithLiftForTheFlightTime) {
    Start(false);
    // 200 units at 400: 0.5 s of flight, lift 800 x 0.5 / 2.
    const Vector v = VecCheckThrow(thrower, Vector(0, 0, 36), Vector(200, 0, 36), 400);
    EXPECT_NEAR(v.x, 400.0f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 200.0f, 1e-3f);

    // A lighter grenade needs less lift.
    const Vector light = VecCheckThrow(thrower, Vector(0, 0, 36), Vector(200, 0, 36), 400, 0.5f);
    EXPECT_NEAR(light.z, 100.0f, 1e-3f);
}

TEST_F(Throws, ThrowThroughAWallOrWithoutSpeedAnswersZero) {
    Start(true);
    EXPECT_TRUE(VecCheckThrow(thrower, Vector(0, 0, 36), Vector(200, 0, 36), 400).IsZero()) << "wall";
    const float speeds[] = {0.0f, -400.0f, std::nanf("")};
    for (float speed : speeds)
        EXPECT_TRUE(VecCheckThrow(thrower, Vector(0, 0, 36), Vector(50, 0, 36), speed).IsZero()) << speed;
    EXPECT_TRUE(VecCheckThrow(thrower, Vector(0, 0, 36), Vector(0, 0, 36), 400).IsZero()) << "no distance";
}

TEST_F(Throws, TossLobsUnderTheCeiling) {
    Start(false);
    const Vector start(0, 0, 36), target(200, 0, 36);
    const Vector v = VecCheckToss(thrower, start, target);
    ASSERT_FALSE(v.IsZero());
    // The apex is 15 under the ceiling: the rise from 36 to 241 under 800
    // takes sqrt(2 x 205 / 800) s and needs sqrt(2 x 800 x 205) upwards.
    const float rise = 241.0f - 36.0f;
    EXPECT_NEAR(v.z, std::sqrt(2.0f * kGravity * rise), 0.5f);
    // Up and down take the same time; the aim wobbles by at most 24 units
    // along each of forward and right.
    const float flight = 2.0f * std::sqrt(2.0f * rise / kGravity);
    EXPECT_NEAR(v.x * flight, 200.0f, 24.5f);
    EXPECT_LE(std::fabs(v.y * flight), 24.5f);
}

TEST_F(Throws, TossRefusals) {
    Start(false);
    struct Case {
        const char* what;
        Vector target;
        float gravityFactor;
    };
    const Case cases[] = {
        {"target 600 above", Vector(100, 0, 636), 1.0f},
        {"target above the ceiling's reach", Vector(100, 0, 250), 1.0f},
        {"no gravity", Vector(200, 0, 36), 0.0f},
        {"negative gravity", Vector(200, 0, 36), -1.0f},
        {"NaN gravity", Vector(200, 0, 36), std::nanf("")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VecCheckToss(thrower, Vector(0, 0, 36), c.target, c.gravityFactor).IsZero()) << c.what;

    // Too low a ceiling: 15 under it leaves a rise of 3 units, under 0.1 s.
    host::MapBuilder low;
    low.Room(Vector(-256, -256, 0), Vector(256, 256, 54));
    ASSERT_TRUE(StartMap(low, "low"));
    entvars_s* t = GetClassPtr<CPointEntity>(nullptr)->m_pevSelf;
    EXPECT_TRUE(VecCheckToss(t, Vector(0, 0, 36), Vector(200, 0, 36)).IsZero());
}

TEST_F(Throws, TossOverAWallThatReachesTheCeilingAnswersZero) {
    Start(true);
    EXPECT_TRUE(VecCheckToss(thrower, Vector(0, 0, 36), Vector(200, 0, 36)).IsZero());
}

class BoxSight : public linked::LinkedHostTest {
protected:
    entvars_s* Body(const Vector& at, int waterlevel) {
        entvars_s* vars = GetClassPtr<CPointEntity>(nullptr)->m_pevSelf;
        UTIL_SetOrigin(vars, at);
        vars->mins = Vector(-16, -16, -36);
        vars->maxs = Vector(16, 16, 36);
        vars->view_ofs = Vector(0, 0, 28);
        vars->waterlevel = waterlevel;
        return vars;
    }
};

TEST_F(BoxSight, SeesAPointInsideTheInsetBox) {
    ASSERT_TRUE(StartRoom());
    entvars_s* looker = Body(Vector(-100, 0, 36), 0);
    entvars_s* target = Body(Vector(100, 0, 36), 0);
    Vector seen(999, 999, 999);
    ASSERT_TRUE(FBoxVisible(looker, target, seen, 4));
    EXPECT_GE(seen.x, 100 - 12.0f);
    EXPECT_LE(seen.x, 100 + 12.0f);
    EXPECT_GE(seen.z, 36 - 32.0f);
    EXPECT_LE(seen.z, 36 + 32.0f);
}

TEST_F(BoxSight, WallOrWaterSurfaceHidesTheTarget) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    map.Box(Vector(-8, -256, 0), Vector(8, 256, 256));
    ASSERT_TRUE(StartMap(map));
    entvars_s* looker = Body(Vector(-100, 0, 36), 0);
    entvars_s* target = Body(Vector(100, 0, 36), 0);
    Vector seen(999, 999, 999);
    EXPECT_FALSE(FBoxVisible(looker, target, seen));
    EXPECT_EQ(seen, Vector(999, 999, 999)) << "out is left alone";

    // Across a water surface, judged without a trace: put them side by side.
    struct Case {
        int looker, target;
        bool visible;
    };
    const Case cases[] = {{0, 3, false}, {3, 0, false}, {1, 3, false}, {3, 3, true}, {0, 1, true}};
    entvars_s* a = Body(Vector(-100, 100, 36), 0);
    entvars_s* b = Body(Vector(-60, 100, 36), 0);
    for (const Case& c : cases) {
        a->waterlevel = c.looker;
        b->waterlevel = c.target;
        EXPECT_EQ(FBoxVisible(a, b, seen), c.visible) << c.looker << " " << c.target;
    }
}

TEST(Plane, PointInFrontOfTheNormalSide) {
    CPlane plane;
    EXPECT_FALSE(plane.PointInFront(Vector(0, 0, 100))) << "never initialised";

    plane.InitializePlane(Vector(0, 0, 1), Vector(5, 5, 10));
    EXPECT_FLOAT_EQ(plane.m_flPlaneDist, 10.0f);
    EXPECT_TRUE(plane.PointInFront(Vector(0, 0, 10))) << "on the plane counts as in front";
    EXPECT_TRUE(plane.PointInFront(Vector(-50, 30, 11)));
    EXPECT_FALSE(plane.PointInFront(Vector(0, 0, 9.9f)));

    plane.InitializePlane(Vector(-1, 0, 0), Vector(20, 0, 0));
    EXPECT_TRUE(plane.PointInFront(Vector(19, 0, 0)));
    EXPECT_FALSE(plane.PointInFront(Vector(21, 0, 0)));
}

}  // namespace
