// The utility layer's searches, traces and water level against the real
// host: box and sphere searches, the generic finder, player slots, a water
// brush, hull traces and trace groups, precaching by class name.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "linked_host.h"

namespace {

// Runs the UTIL_ helpers against a map that StartMap brings up before each test: a room 512 by 512
// by 256 with a 200 by 200 by 100 pool in the middle of its floor. The expected heights and
// distances follow from those two boxes. Tests write entity fields directly, call one helper, then
// read its return value, the trace result or the host's call record. A failed StartMap is fatal in
// SetUp, so googletest does not run the test body.
class UtilWorld : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        map.Liquid(Vector(-100, -100, 0), Vector(100, 100, 100));
        ASSERT_TRUE(StartMap(map));
    }
    // A point entity with the given absolute box (set as the engine's link leaves it).
    CBaseEntity* Box(const Vector& absmin, const Vector& absmax, int flags = 0) {
        CBaseEntity* e = GetClassPtr<CPointEntity>(nullptr);
        // The origin is the box centre: (90, -16, 0) to (122, 16, 72) gives (106, 0, 36). A test
        // that needs another origin must overwrite it after this call.
        e->m_pevSelf->origin = (absmin + absmax) * 0.5f;
        e->m_pevSelf->absmin = absmin;
        e->m_pevSelf->absmax = absmax;
        e->m_pevSelf->flags = flags;
        return e;
    }
};

TEST_F(UtilWorld, EntitiesInBoxListsOverlapsByFlagsUpToMax) {
    // Away from the origin, where the world's own unlinked entities (sound
    // list, body queue) have their zero boxes.
    const Vector at(150, 150, 100);
    // The search box below spans 100 to 200 on x and y and 50 to 150 on z. This box lies within
    // it, the next one starts exactly at x 200, and the third starts at x 201.
    CBaseEntity* inside = Box(at + Vector(-10, -10, -10), at + Vector(10, 10, 10), FL_MONSTER);
    CBaseEntity* touching = Box(at + Vector(50, 0, 0), at + Vector(60, 10, 10));  // its face lies on the box's face
    Box(at + Vector(51, 0, 0), at + Vector(60, 10, 10), FL_MONSTER);              // beyond on x
    edict_s* bare = S().Engine().CreateEntity();                                  // no object: never listed
    bare->vars.absmin = at + Vector(-5, -5, -5);
    bare->vars.absmax = at + Vector(5, 5, 5);

    const Vector lo = at + Vector(-50, -50, -50), hi = at + Vector(50, 50, 50);
    CBaseEntity* list[8] = {};
    // Mask 0 filters nothing, so the entity without flags is listed too. The order of the list is
    // the order of creation, which the next two checks rely on.
    ASSERT_EQ(UTIL_EntitiesInBox(list, 8, lo, hi, 0), 2);
    EXPECT_EQ(list[0], inside);
    EXPECT_EQ(list[1], touching);
    // With a mask, an entity needs the flag: the touching box overlaps but has flags 0 and drops
    // out.
    EXPECT_EQ(UTIL_EntitiesInBox(list, 8, lo, hi, FL_MONSTER), 1);
    EXPECT_EQ(list[0], inside);
    EXPECT_EQ(UTIL_EntitiesInBox(list, 1, lo, hi, 0), 1) << "stops at max";
    EXPECT_EQ(UTIL_EntitiesInBox(list, 0, lo, hi, 0), 0);
}

TEST_F(UtilWorld, MonstersInSphereMeasuresHeightToTheBoxMiddle) {
    // Origin on the floor, box 0..72 high: its middle is 36 up.
    CBaseEntity* tall = Box({90, -16, 0}, {122, 16, 72}, FL_MONSTER);
    // Measured to this origin the distance from the centre would be about 112 (106 across, 36
    // down), outside the radius. Measured to the middle of the box, at height 36, it is exactly
    // 106.
    tall->m_pevSelf->origin = Vector(106, 0, 0);
    CBaseEntity* client = Box({-10, -10, 26}, {10, 10, 46}, FL_CLIENT);
    client->m_pevSelf->origin = Vector(0, 0, 36);
    Box({0, 20, 26}, {10, 30, 46});  // neither client nor monster

    CBaseEntity* list[4] = {};
    const Vector centre(0, 0, 36);
    // The unflagged box is well within this radius too, so a count of 2 also shows that it was
    // filtered out.
    ASSERT_EQ(UTIL_MonstersInSphere(list, 4, centre, 106.0f), 2) << "exactly on the radius counts";
    EXPECT_EQ(list[0], tall);
    EXPECT_EQ(list[1], client);
    ASSERT_EQ(UTIL_MonstersInSphere(list, 4, centre, 105.0f), 1);
    EXPECT_EQ(list[0], client);
    // From height 236 even the client, straight below, is 200 away, so height counts towards the
    // distance.
    EXPECT_EQ(UTIL_MonstersInSphere(list, 4, Vector(0, 0, 36 + 200), 106.0f), 0) << "too high above";
}

TEST_F(UtilWorld, FindEntityGenericPrefersTheNameThenTheNearestOfTheClass) {
    CBaseEntity* far = GetClassPtr<CPointEntity>(nullptr);
    far->m_pevSelf->classname = S().AllocString("info_target");
    far->m_pevSelf->origin = Vector(90, 0, 0);
    CBaseEntity* near = GetClassPtr<CPointEntity>(nullptr);
    near->m_pevSelf->classname = S().AllocString("info_target");
    near->m_pevSelf->origin = Vector(40, 0, 0);

    // Both entities are within 100, at 40 and 90. The farther one was created first, so taking the
    // first match would give the wrong answer.
    EXPECT_EQ(UTIL_FindEntityGeneric("info_target", Vector(0, 0, 0), 100), near);
    EXPECT_EQ(UTIL_FindEntityGeneric("info_target", Vector(0, 0, 0), 40), nullptr) << "strictly within the radius";
    // Seen from x 100 the order turns round: far is 10 away and near is 60.
    EXPECT_EQ(UTIL_FindEntityGeneric("info_target", Vector(100, 0, 0), 100), far);

    CBaseEntity* named = GetClassPtr<CPointEntity>(nullptr);
    named->m_pevSelf->targetname = S().AllocString("info_target");
    named->m_pevSelf->origin = Vector(3000, 0, 0);
    EXPECT_EQ(UTIL_FindEntityGeneric("info_target", Vector(0, 0, 0), 100), named) << "a name beats any distance";
    EXPECT_EQ(UTIL_FindEntityGeneric("", Vector(0, 0, 0), 100), nullptr);
}

TEST_F(UtilWorld, PlayerByIndexAnswersOnlyUsedClientSlots) {
    // Only slot 2 is filled, so slot 1 is a valid index without a player, while 0, -1 and one past
    // the last client are out of range.
    CBaseEntity* player = PlaceClient<CBaseEntity>(2);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(UTIL_PlayerByIndex(0), nullptr);
    EXPECT_EQ(UTIL_PlayerByIndex(1), nullptr) << "empty slot";
    EXPECT_EQ(UTIL_PlayerByIndex(2), player);
    EXPECT_EQ(UTIL_PlayerByIndex(R().edicts.MaxClients() + 1), nullptr);
    EXPECT_EQ(UTIL_PlayerByIndex(-1), nullptr);
}

TEST_F(UtilWorld, WaterLevelFindsTheSurfaceOfAWaterBrush) {
    EXPECT_EQ(UTIL_PointContents(Vector(0, 0, 50)), CONTENTS_WATER);
    // The bottom of the range, 10, is under water and the top, 200, is dry, so the answer is the
    // pool's surface at 100, give or take a unit.
    const float level = UTIL_WaterLevel(Vector(0, 0, 0), 10, 200);
    EXPECT_NEAR(level, 100.0f, 1.0f);
    EXPECT_EQ(UTIL_WaterLevel(Vector(0, 0, 0), 10, 90), 90.0f) << "under water at the top";
    // At x 200 the column is outside the pool, which ends at 100, so the lower limit comes back
    // unchanged.
    EXPECT_EQ(UTIL_WaterLevel(Vector(200, 0, 0), 10, 200), 10.0f) << "dry at the bottom";
}

TEST_F(UtilWorld, HullTracesUseTheEngineHullNumbers) {
    struct Case {
        int hull;
        float restZ;
    } const cases[] = {{point_hull, 0}, {human_hull, 36}, {large_hull, 32}, {head_hull, 18}};
    // The column at (150, 150) is clear of the pool and the trace runs down through the floor at
    // 0. A hull's centre stops half its height above the floor: 36 for the standing hull, 18 for
    // the crouched one.
    for (const Case& c : cases) {
        TraceResult tr;
        UTIL_TraceHull(Vector(150, 150, 120), Vector(150, 150, -50), ignore_monsters, c.hull, nullptr, &tr);
        EXPECT_LT(tr.fraction, 1.0f) << c.hull;
        EXPECT_NEAR(tr.end_pos.z, c.restZ, 0.05f) << "hull " << c.hull;
        // The same trace must also be left in the engine's globals; the hit there is edict 0, the
        // world, because the floor belongs to it.
        const TraceResult global = UTIL_GetGlobalTrace();
        EXPECT_EQ(global.fraction, tr.fraction);
        EXPECT_EQ(global.end_pos, tr.end_pos);
        EXPECT_EQ(global.plane_normal, Vector(0, 0, 1));
        EXPECT_EQ(global.hit, S().Edict(0));
    }
}

TEST_F(UtilWorld, TraceModelSeesOnlyThatEntity) {
    CBaseEntity* crate = Box({0, 0, 0}, {0, 0, 0});
    crate->m_pevSelf->solid = SOLID_BBOX;
    // The zero box passed to Box is replaced here. With 8 units to each side of y 150, the near
    // face is at 142, and the standing hull's half width of 16 moves the contact back to 126.
    UTIL_SetSize(crate->m_pevSelf, Vector(-8, -8, -8), Vector(8, 8, 8));
    UTIL_SetOrigin(crate->m_pevSelf, Vector(0, 150, 50));
    TraceResult tr;
    UTIL_TraceModel(Vector(0, 100, 50), Vector(0, 300, 50), point_hull, crate->edict(), &tr);
    EXPECT_NEAR(tr.end_pos.y, 142.0f, 0.05f);
    EXPECT_EQ(tr.hit, crate->edict());
    UTIL_TraceModel(Vector(0, 100, 50), Vector(0, 300, 50), human_hull, crate->edict(), &tr);
    EXPECT_NEAR(tr.end_pos.y, 126.0f, 0.05f) << "grown by the standing hull";
}

TEST_F(UtilWorld, GroupTraceRestoresTheEnclosingPair) {
    // The host's record is read from its start on each call, so a later expected string repeats
    // the earlier pairs.
    auto groupCalls = [this] {
        std::string seen;
        for (const host::CallRecord& call : R().calls)
            if (call.name == "SetTraceGroupMask")
                seen += std::to_string(static_cast<int>(call.args[0])) + "/" +
                        std::to_string(static_cast<int>(call.args[1])) + " ";
        return seen;
    };
    {
        UTIL_GroupTrace outer(2, 0);
        {
            UTIL_GroupTrace inner(5, 1);
            EXPECT_EQ(g_groupmask, 5);
            EXPECT_EQ(g_groupop, 1);
        }
        EXPECT_EQ(g_groupmask, 2);
        EXPECT_EQ(g_groupop, 0);
    }
    // Two constructions and two destructions: the inner one ends by putting back 2/0, the outer
    // one by putting back the 0/0 that was set before it.
    EXPECT_EQ(groupCalls(), "2/0 5/1 2/0 0/0 ");
    UTIL_SetGroupTrace(7, 1);
    UTIL_UnsetGroupTrace();
    EXPECT_EQ(g_groupmask, 0);
    EXPECT_EQ(groupCalls(), "2/0 5/1 2/0 0/0 7/1 0/0 ");
}

TEST_F(UtilWorld, ParametricRocketAimsAtTheWallItWillHit) {
    CBaseEntity* rocket = GetClassPtr<CPointEntity>(nullptr);
    rocket->m_pevSelf->velocity = Vector(100, 0, 0);
    S().Globals().time = 5.0f;
    const Vector forwardBefore = S().Globals().forward;
    // The flight starts at height 150, above the pool. Yaw 0 faces +x, where the wall is 256 away,
    // and at speed 100 that takes 2.56 s.
    UTIL_ParametricRocket(rocket->m_pevSelf, Vector(0, 0, 150), Vector(0, 0, 0), nullptr);
    EXPECT_EQ(rocket->m_pevSelf->trajectory_start, Vector(0, 0, 150));
    EXPECT_NEAR(rocket->m_pevSelf->trajectory_end.x, 256.0f, 0.05f);
    EXPECT_EQ(rocket->m_pevSelf->launch_time, 5.0f);
    EXPECT_NEAR(rocket->m_pevSelf->impact_time, 5.0f + 2.56f, 0.001f);
    EXPECT_EQ(S().Globals().forward, forwardBefore) << "the global vectors stay";

    rocket->m_pevSelf->velocity = Vector();
    // The direction comes from the angles, not the velocity: yaw 90 finds the wall on +y although
    // the rocket stands still. Without speed there is no travel time to add to the launch time of
    // 5.
    UTIL_ParametricRocket(rocket->m_pevSelf, Vector(0, 0, 150), Vector(0, 90, 0), nullptr);
    EXPECT_NEAR(rocket->m_pevSelf->trajectory_end.y, 256.0f, 0.05f);
    EXPECT_EQ(rocket->m_pevSelf->impact_time, 5.0f) << "no speed: impact now";
}

// Precaches something so the test can see that its Precache ran.
class PrecacheProbe : public CPointEntity {
public:
    void Precache() override { PRECACHE_SOUND("probe/precached.wav"); }
};

}  // namespace

// The macro stands outside the unnamed namespace, since names declared in there have internal
// linkage and this class is looked up by its name.
LINK_ENTITY_TO_CLASS(util_test_precache_probe, PrecacheProbe)

namespace {

TEST_F(UtilWorld, PrecacheOtherRunsThePrecacheAndFreesTheEntity) {
    const int used = R().edicts.UsedCount();
    UTIL_PrecacheOther("util_test_precache_probe");
    // An index of 0 means the sound was not precached.
    EXPECT_NE(R().precache.IndexOf("sound", "probe/precached.wav"), 0);
    EXPECT_EQ(R().edicts.UsedCount(), used) << "the temporary entity is gone";

    // A name without a class must end in a console alert, not a crash.
    UTIL_PrecacheOther("no_such_class");
    const auto alerts = S().Logs().AlertsAt(at_console);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), "NULL Ent in UTIL_PrecacheOther\n");
}

TEST_F(UtilWorld, TeamsMatchOnlyInTeamPlayByName) {
    EXPECT_TRUE(UTIL_TeamsMatch("red", "blue")) << "outside team play";
    // Until this is set, different names still match; from here on they are compared, without
    // regard to case.
    S().Globals().teamplay = 1.0f;
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } const cases[] = {{"red", "RED", true}, {"red", "blue", false}, {"", "", false}, {"red", "", false}};
    for (const Case& c : cases) EXPECT_EQ(UTIL_TeamsMatch(c.a, c.b), c.match) << c.a << "/" << c.b;
}

}  // namespace
