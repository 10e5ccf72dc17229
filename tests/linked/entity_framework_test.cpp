// White-box tests of the entity framework: what no map entity of the
// framework reaches through the engine (handles, toggling rules, world
// bounds, move directions, firing chains, the global state list).
#include <gtest/gtest.h>

#include <string>

#include "engine/cbase.h"
#include "engine/globalstate.h"
#include "fake_engine.h"

namespace {

// Gives each test a new fake engine and an empty global state list. The list is emptied again
// afterwards because it is shared by the whole test program.
class EntityFramework : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Install();
        gGlobalState.ClearStates();
    }
    void TearDown() override { gGlobalState.ClearStates(); }

    // Makes an entity without spawning or naming it. The tests fill in the fields they need, so
    // nothing a Spawn would set gets in the way.
    template <class T>
    T* Make() {
        return GetClassPtr<T>(nullptr);
    }
};

// A relay: every use fires its own target again.
class Relay : public CBaseEntity {
public:
    int uses;
    void Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE useType, float value) override {
        uses++;
        // Firing from inside Use makes the chain recursive: when the target name leads back to the
        // relay, each level of firing nests in the one before. The two chain tests depend on this.
        SUB_UseTargets(activator, useType, value);
    }
};

TEST_F(EntityFramework, HandleReadsNullOnceTheEdictIsFreedAndReused) {
    CBaseEntity* first = Make<CPointEntity>();
    edict_s* slot = first->edict();
    EHANDLE handle;
    handle = first;
    EXPECT_EQ(static_cast<CBaseEntity*>(handle), first);
    EXPECT_TRUE(handle);

    // The handle must read null although its slot is in use again straight away, so looking at
    // whether the slot is free is not enough for it to tell old from new.
    fake::Free(slot);
    CBaseEntity* second = Make<CPointEntity>();
    // The test rests on this: if the second entity got another slot, the old handle would never
    // meet a reused one.
    ASSERT_EQ(second->edict(), slot) << "the fake reuses the lowest free slot";
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(static_cast<CBaseEntity*>(handle), nullptr);
    EXPECT_FALSE(handle);

    handle = second;
    EXPECT_EQ(handle->edict(), slot);
    handle = nullptr;
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(EntityFramework, ShouldToggleByUseTypeAndState) {
    struct Case {
        USE_TYPE type;
        int state;
        bool expected;
    };
    // On is refused when already on and off when already off, while set and toggle go through in
    // either state. A state other than 0 counts as on, as the cases 3 and -1 show.
    const Case cases[] = {
        {USE_ON, 1, false}, {USE_ON, 0, true},     {USE_OFF, 0, false},   {USE_OFF, 1, true},
        {USE_SET, 0, true}, {USE_SET, 1, true},    {USE_TOGGLE, 0, true}, {USE_TOGGLE, 1, true},
        {USE_ON, 3, false}, {USE_OFF, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseEntity::ShouldToggle(c.type, c.state), c.expected) << "type " << c.type << " state " << c.state;
}

TEST_F(EntityFramework, IsInWorldEndsAtTheBoundsExactly) {
    struct Case {
        Vector origin, velocity;
        bool expected;
    };
    // The limits themselves are already outside: 4096 fails where 4095.5 passes, and a speed of
    // 2000 on one axis fails where 1999 passes. The cases spread over axes and signs, so that a
    // check left out for one direction shows up.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{4096, 0, 0}, {0, 0, 0}, false},
        {{0, -4096, 0}, {0, 0, 0}, false},
        {{0, 0, 4095.5f}, {0, 0, 0}, true},
        {{0, 0, 0}, {0, 2000, 0}, false},
        {{0, 0, 0}, {0, 0, -2000}, false},
        {{0, 0, 0}, {1999, 0, 0}, true},
    };
    CBaseEntity* entity = Make<CPointEntity>();
    for (const Case& c : cases) {
        entity->m_pevSelf->origin = c.origin;
        entity->m_pevSelf->velocity = c.velocity;
        EXPECT_EQ(entity->IsInWorld(), c.expected) << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    }
}

TEST_F(EntityFramework, SetMovedirUsesTheUpDownCodesOrTheForwardVector) {
    struct Case {
        Vector angles, movedir;
    };
    // A yaw of -1 or -2 is a code for straight up or down and not an angle in degrees. Other
    // angles give their forward vector, so a yaw of 90 points along y.
    const Case cases[] = {
        {{0, -1, 0}, {0, 0, 1}},
        {{0, -2, 0}, {0, 0, -1}},
        {{0, 90, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}},
    };
    entvars_s* vars = &fake::NewEdict()->vars;
    for (const Case& c : cases) {
        vars->angles = c.angles;
        SetMovedir(vars);
        EXPECT_NEAR(vars->movedir.x, c.movedir.x, 1e-5f);
        EXPECT_NEAR(vars->movedir.y, c.movedir.y, 1e-5f);
        EXPECT_NEAR(vars->movedir.z, c.movedir.z, 1e-5f);
        // The call uses up the angles. A second call on the same entity would read zeros and turn
        // the direction into (1, 0, 0), so it must run once per set of angles.
        EXPECT_TRUE(vars->angles.IsZero());
    }
}

TEST_F(EntityFramework, IntersectsCountsTouchingFacesAsOverlap) {
    CBaseEntity* a = Make<CPointEntity>();
    CBaseEntity* b = Make<CPointEntity>();
    // The boxes are written directly, without linking the entities into the world. They share the
    // plane x = 10, which counts as overlap; moving one to 10.5 leaves a gap of half a unit.
    a->m_pevSelf->absmin = Vector(0, 0, 0);
    a->m_pevSelf->absmax = Vector(10, 10, 10);
    b->m_pevSelf->absmin = Vector(10, 0, 0);
    b->m_pevSelf->absmax = Vector(20, 10, 10);
    EXPECT_TRUE(a->Intersects(b));
    b->m_pevSelf->absmin.x = 10.5f;
    EXPECT_FALSE(a->Intersects(b));
    EXPECT_FALSE(b->Intersects(a));
}

TEST_F(EntityFramework, SelfTargetingRelayIsCutAtSixtyFourLevels) {
    Relay* relay = Make<Relay>();
    relay->m_pevSelf->targetname = fake::Alloc("loop");
    relay->m_pevSelf->target = fake::Alloc("loop");

    // The relay is used once at each of 64 nested levels, and the firing below that is refused
    // with a single alert.
    FireTargets("loop", nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(relay->uses, 64);
    EXPECT_EQ(fake::CountAlerts(at_error, "loop"), 1);

    // The cut lasts for that chain only.
    FireTargets("loop", nullptr, nullptr, USE_TOGGLE, 0);
    // 64 + 64 = 128: the second chain gets its full depth, so the level count must have returned
    // to zero and the cut been lifted.
    EXPECT_EQ(relay->uses, 128);
}

TEST_F(EntityFramework, BranchingRelayChainStaysBounded) {
    // Two relays answering the same name double the work at every level;
    // once cut, no nested firing runs until the outermost one ends.
    Relay* a = Make<Relay>();
    Relay* b = Make<Relay>();
    for (Relay* r : {a, b}) {
        r->m_pevSelf->targetname = fake::Alloc("fork");
        r->m_pevSelf->target = fake::Alloc("fork");
    }
    FireTargets("fork", nullptr, nullptr, USE_ON, 1);
    // Unchecked doubling over 64 levels would never finish. The chain first runs down through one
    // relay to the cut. On the way back the other relay is still used once at each level but can
    // no longer fire, which makes about 2 x 64 uses; the bound leaves room for 2 more.
    EXPECT_LE(a->uses + b->uses, 2 * 64 + 2);
    EXPECT_EQ(fake::CountAlerts(at_error, "fork"), 1);
}

TEST_F(EntityFramework, FireTargetsSkipsKilledEntitiesAndThoseWithoutObjects) {
    Relay* live = Make<Relay>();
    Relay* killed = Make<Relay>();
    // This edict has fields and so can be found by name, but no entity object stands behind it.
    // Firing must pass over it, since there is nothing to call Use on.
    edict_s* bare = fake::NewEdict();
    for (entvars_s* v : {live->m_pevSelf, killed->m_pevSelf, &bare->vars}) v->targetname = fake::Alloc("door");
    killed->m_pevSelf->flags |= FL_KILLME;

    FireTargets("door", nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(live->uses, 1);
    EXPECT_EQ(killed->uses, 0);
    FireTargets(nullptr, nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(live->uses, 1);
}

TEST_F(EntityFramework, GlobalStateListsNewestFirstAndAnswersOffForUnknownNames) {
    // An unknown name gives the same answer as a record that is off, like B below. To tell the two
    // apart, look for the record itself, which is null when there is none.
    EXPECT_EQ(gGlobalState.EntityGetState(fake::Alloc("never")), GLOBAL_OFF);
    EXPECT_EQ(gGlobalState.Find(0), nullptr);

    gGlobalState.EntityAdd(fake::Alloc("A"), fake::Alloc("map1"), GLOBAL_ON);
    gGlobalState.EntityAdd(fake::Alloc("B"), fake::Alloc("map2"), GLOBAL_OFF);
    ASSERT_EQ(gGlobalState.Count(), 2);
    // New records go to the front of the list, so B comes before A although it was added later.
    EXPECT_STREQ(gGlobalState.FirstRecord()->name, "B");
    EXPECT_STREQ(gGlobalState.FirstRecord()->pNext->name, "A");

    // State and level change independently: the dead state set here survives the level update that
    // follows, and the record then reads map3 and dead.
    gGlobalState.EntitySetState(fake::Alloc("A"), GLOBAL_DEAD);
    gGlobalState.EntityUpdate(fake::Alloc("A"), fake::Alloc("map3"));
    EXPECT_EQ(gGlobalState.EntityGetState(fake::Alloc("A")), GLOBAL_DEAD);
    EXPECT_STREQ(gGlobalState.EntityFromTable(fake::Alloc("A"))->levelName, "map3");

    gGlobalState.DumpGlobals();
    EXPECT_EQ(fake::CountAlerts(at_console, "-- Globals --\n"), 1);
    EXPECT_EQ(fake::CountAlerts(at_console, "A: map3 (Dead)\n"), 1);
    EXPECT_EQ(fake::CountAlerts(at_console, "B: map2 (Off)\n"), 1);
}

TEST_F(EntityFramework, LongGlobalNamesAreCutAndStillFindTheirRecord) {
    const std::string longName(70, 'n');
    const std::string longLevel(40, 'l');
    // The record keeps 63 characters of the 70 in the name and 31 of the 40 in the level.
    gGlobalState.EntityAdd(fake::Alloc(longName.c_str()), fake::Alloc(longLevel.c_str()), GLOBAL_ON);

    const globalentity_t* record = gGlobalState.EntityFromTable(fake::Alloc(longName.c_str()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->name), std::string(63, 'n'));
    EXPECT_EQ(std::string(record->levelName), std::string(31, 'l'));
    // The comparison cuts the given text the same way before matching, so the full 40 characters
    // still find their record. It is no prefix match: 30 characters do not match the stored 31,
    // nor 62 the stored 63.
    EXPECT_TRUE(GlobalStateNameMatches(record->levelName, GLOBAL_LEVEL_SIZE, longLevel.c_str()));
    EXPECT_FALSE(GlobalStateNameMatches(record->levelName, GLOBAL_LEVEL_SIZE, std::string(30, 'l').c_str()));
    EXPECT_EQ(gGlobalState.Find(fake::Alloc(std::string(62, 'n').c_str())), nullptr);
}

TEST_F(EntityFramework, ResetGlobalStateEmptiesTheListAndAsksForHudInit) {
    gGlobalState.EntityAdd(fake::Alloc("A"), fake::Alloc("map1"), GLOBAL_ON);
    // Set to 0 first, so that the 1 below must come from the reset.
    gInitHUD = 0;
    ResetGlobalState();
    EXPECT_EQ(gGlobalState.Count(), 0);
    EXPECT_EQ(gGlobalState.FirstRecord(), nullptr);
    EXPECT_EQ(gInitHUD, 1);
}

TEST_F(EntityFramework, StringToVectorFillsMissingComponentsAndCutsLongText) {
    // The nines make it visible that missing components are written as 0 and not left as they
    // were.
    float v[3] = {9, 9, 9};
    UTIL_StringToVector(v, "5");
    EXPECT_EQ(Vector(v), Vector(5, 0, 0));
    UTIL_StringToVector(v, "1 2");
    EXPECT_EQ(Vector(v), Vector(1, 2, 0));
    // Signs, fractions and exponents are read, 2e1 being 20, and a fourth number is ignored.
    UTIL_StringToVector(v, "-1.5 2e1 3 4");
    EXPECT_EQ(Vector(v), Vector(-1.5f, 20, 3));
    // Past 127 characters the text is cut: the third number is lost.
    const std::string text = "1 2" + std::string(124, ' ') + " 3";
    UTIL_StringToVector(v, text.c_str());
    EXPECT_EQ(Vector(v), Vector(1, 2, 0));
}

TEST_F(EntityFramework, DelayKeysAreCaseSensitive) {
    struct Case {
        const char* key;
        const char* value;
        int handled;
    };
    const Case cases[] = {
        {"delay", "2.5", 1},
        {"killtarget", "victim", 1},
        {"Delay", "7", 0},
        {"wait", "1", 0},
    };
    // One entity receives all the cases in turn. The delay is still 2.5 at the end, which shows
    // that the refused key with the capital letter did not store its 7.
    CBaseDelay* delay = Make<CBaseDelay>();
    for (const Case& c : cases) {
        KeyValueData_s kv{"trigger_relay", c.key, c.value, 0};
        delay->KeyValue(&kv);
        EXPECT_EQ(kv.handled, c.handled) << c.key;
    }
    EXPECT_FLOAT_EQ(delay->m_flDelay, 2.5f);
    EXPECT_STREQ(STRING(delay->m_iszKillTarget), "victim");
}

}  // namespace
