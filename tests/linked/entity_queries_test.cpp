// White-box tests of the shared entity queries: masters, next targets,
// visibility rules, creation by class name.
#include <gtest/gtest.h>

#include "engine/cbase.h"
#include "engine/globalstate.h"
#include "fake_engine.h"

namespace {

// A master whose answer the test sets.
class TestMaster : public CPointEntity {
public:
    // Starts at zero in the fake's zeroed memory, but the test sets it before each query that
    // reads it.
    int answer;
    int ObjectCaps() override { return FCAP_MASTER; }
    bool IsTriggered(CBaseEntity*) override { return answer != 0; }
};

// Installing the fake before each test resets edicts, strings and alerts, so alert counts start at
// zero and slot order is predictable.
class EntityQueries : public ::testing::Test {
protected:
    void SetUp() override { fake::Install(); }
    template <class T>
    T* Make(const char* targetName = nullptr) {
        // A null argument makes the framework take a new edict from the fake, so entities made
        // earlier sit in lower slots.
        T* entity = GetClassPtr<T>(nullptr);
        if (targetName) entity->m_pevSelf->targetname = fake::Alloc(targetName);
        return entity;
    }
};

// Follows a master's answer through a spawn point, then asks the shared query directly about names
// that lead to no master.
TEST_F(EntityQueries, SpawnPointFollowsItsMaster) {
    TestMaster* master = Make<TestMaster>("gate");
    Make<CPointEntity>("plain");
    CBaseDMStart* start = Make<CBaseDMStart>();
    KeyValueData_s kv{"info_player_deathmatch", "master", "gate", 0};
    start->KeyValue(&kv);
    // The flag went in as 0, so 1 means the key was recognised; without it the checks below would
    // query a start with no master.
    ASSERT_EQ(kv.handled, 1);

    master->answer = 0;
    EXPECT_FALSE(start->IsTriggered(nullptr));
    master->answer = 1;
    EXPECT_TRUE(start->IsTriggered(nullptr));
    EXPECT_EQ(fake::CountAlerts(at_console, "Master was null or not a master!\n"), 0);

    // A name that finds nothing, or finds something that is no master, never locks.
    struct Case {
        const char* name;
    };
    // "nobody" makes the fake's search answer the world, while "plain" finds an entity without
    // FCAP_MASTER. Both must come out as triggered.
    for (const Case c : {Case{"nobody"}, Case{"plain"}}) {
        EXPECT_TRUE(UTIL_IsMasterTriggered(fake::Alloc(c.name), nullptr)) << c.name;
    }
    // One report for each of the two names above; the real master added none.
    EXPECT_EQ(fake::CountAlerts(at_console, "Master was null or not a master!\n"), 2);
    EXPECT_TRUE(UTIL_IsMasterTriggered(0, nullptr));
    EXPECT_EQ(fake::CountAlerts(at_console, "Master was null or not a master!\n"), 2) << "no master named: no report";
}

TEST_F(EntityQueries, NextTargetIsTheFirstEntityOfThatName) {
    CBaseEntity* source = Make<CPointEntity>();
    EXPECT_EQ(source->GetNextTarget(), nullptr);
    source->m_pevSelf->target = fake::Alloc("corner");
    // The fake answers a failed search with the world's edict, not null, so GetNextTarget has to
    // turn that answer into null.
    EXPECT_EQ(source->GetNextTarget(), nullptr);
    CBaseEntity* first = Make<CPointEntity>("corner");
    Make<CPointEntity>("corner");
    EXPECT_EQ(source->GetNextTarget(), first);
    EXPECT_TRUE(first->HasTarget(fake::Alloc("corner")));
    // Names are compared with case, so a differing first letter is no match.
    EXPECT_FALSE(first->HasTarget(fake::Alloc("Corner")));
}

TEST_F(EntityQueries, VisibilityRules) {
    CBaseEntity* looker = Make<CPointEntity>();
    CBaseEntity* target = Make<CPointEntity>();
    struct Case {
        int lookerWater, targetWater, targetFlags;
        float fraction;
        bool visible;
    };
    // Each row changes little from the clear first one, so a failure points at one rule. The last
    // row has unequal levels, 2 and 1, and still sees: only level 3 on one side alone hides the
    // target here.
    const Case cases[] = {
        {0, 0, 0, 1.0f, true},
        {0, 0, 0, 0.5f, false},
        {0, 0, FL_NOTARGET, 1.0f, false},
        {3, 0, 0, 1.0f, false},  // eyes under water, target in the air
        {0, 3, 0, 1.0f, false},  // eyes in the air, target under water
        {3, 3, 0, 1.0f, true},
        {2, 1, 0, 1.0f, true},
    };
    for (const Case& c : cases) {
        looker->m_pevSelf->waterlevel = c.lookerWater;
        target->m_pevSelf->waterlevel = c.targetWater;
        target->m_pevSelf->flags = c.targetFlags;
        fake::SetTrace(c.fraction);
        EXPECT_EQ(looker->FVisible(target), c.visible) << c.lookerWater << " " << c.targetWater << " " << c.fraction;
    }
    // The cast picks the entity overload, since a bare null would not say which FVisible is meant.
    EXPECT_FALSE(looker->FVisible(static_cast<CBaseEntity*>(nullptr)));

    fake::SetTrace(1.0f);
    EXPECT_TRUE(looker->FVisible(Vector(10, 0, 0)));
    EXPECT_EQ(fake::LastTraceOptions(), ignore_monsters | ignore_glass);
    fake::SetTrace(0.99f);
    // Even 0.99 of the way counts as blocked: the trace has to reach the point completely.
    EXPECT_FALSE(looker->FVisible(Vector(10, 0, 0)));
}

TEST_F(EntityQueries, EntIsVisibleFailsAcrossAWaterSurface) {
    entvars_s* a = Make<CPointEntity>()->m_pevSelf;
    entvars_s* b = Make<CPointEntity>()->m_pevSelf;
    // The flags report a line that ran through both open air and water, which hides the target
    // although the fraction is 1.
    fake::SetTrace(1.0f, true, true);
    EXPECT_FALSE(FEntIsVisible(a, b));
    fake::SetTrace(1.0f, true, false);
    EXPECT_TRUE(FEntIsVisible(a, b));
    EXPECT_EQ(fake::LastTraceOptions(), ignore_monsters);
    fake::SetTrace(0.25f);
    EXPECT_FALSE(FEntIsVisible(a, b));
}

TEST_F(EntityQueries, CreatePlacesAndSpawnsTheNewEntity) {
    edict_s* owner = Make<CPointEntity>()->edict();
    // The class name has to be one the fake's CreateNamedEntity knows, or no edict comes back.
    CBaseEntity* created = CBaseEntity::Create("info_landmark", Vector(1, 2, 3), Vector(0, 90, 0), owner);
    ASSERT_NE(created, nullptr);
    entvars_s* vars = created->m_pevSelf;
    EXPECT_EQ(vars->owner, owner);
    EXPECT_EQ(vars->origin, Vector(1, 2, 3));
    EXPECT_EQ(vars->angles, Vector(0, 90, 0));
    // The fake's SetOrigin writes the origin alone, so bounds one unit below it on each axis can
    // only come from the module's spawn code.
    EXPECT_EQ(vars->absmin, Vector(0, 1, 2)) << "spawned through DispatchSpawn";
    EXPECT_EQ(created->ObjectCaps(), 0) << "point entities stay behind at transitions";
}

}  // namespace
