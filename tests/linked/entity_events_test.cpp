// White-box tests of event delivery, spawn rules and target firing with
// entities whose think, touch and use the test controls.
#include <gtest/gtest.h>

#include "engine/cbase.h"
#include "engine/globalstate.h"
#include "fake_engine.h"

namespace {

// Counts every event it receives and remembers the last partner and value.
class Recorder : public CBaseDelay {
public:
    // Nothing here sets the counters; the tests rely on them being zero in an entity made by
    // GetClassPtr.
    int thinks, touches, uses, blocks;
    CBaseEntity* lastOther;
    USE_TYPE lastType;
    float lastValue;

    // Sets the think function but no think time, so a test can call for a think itself. This needs
    // Spawn to have run, which NewRecorder sees to.
    void Spawn() override { SetThink(&Recorder::CountThink); }
    void Touch(CBaseEntity* other) override {
        touches++;
        lastOther = other;
    }
    // Keeps the activator and ignores the caller, so lastOther means the activator after a use and
    // the other entity after a touch or block.
    void Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE type, float value) override {
        uses++;
        lastOther = activator;
        lastType = type;
        lastValue = value;
    }
    void Blocked(CBaseEntity* other) override {
        blocks++;
        lastOther = other;
    }
    void CountThink() { thinks++; }
};

// gGlobalState outlives a single test, so it is cleared both before and after; otherwise an entity
// marked dead in one test could be refused in the next. The fake engine is installed anew each
// time as well.
class EntityEvents : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Install();
        gGlobalState.ClearStates();
    }
    void TearDown() override { gGlobalState.ClearStates(); }

    // The class name is set by hand because GetClassPtr is given none, and the alerts checked
    // below print it. The target name must be there before the spawn, which runs last.
    static Recorder* NewRecorder(const char* targetName = nullptr) {
        Recorder* r = GetClassPtr<Recorder>(nullptr);
        r->m_pevSelf->classname = fake::Alloc("recorder");
        if (targetName) r->m_pevSelf->targetname = fake::Alloc(targetName);
        DispatchSpawn(r->edict());
        return r;
    }
};

TEST_F(EntityEvents, KillFlagStopsTouchAndUseInBothDirections) {
    Recorder* a = NewRecorder();
    Recorder* b = NewRecorder();
    // The first edict is the one that receives the event, the second its partner. An engine use
    // carries no type or value of its own and arrives as a toggle with 0.
    DispatchTouch(a->edict(), b->edict());
    DispatchUse(a->edict(), b->edict());
    EXPECT_EQ(a->touches, 1);
    EXPECT_EQ(a->uses, 1);
    EXPECT_EQ(a->lastOther, b);
    EXPECT_EQ(a->lastType, USE_TOGGLE);
    EXPECT_EQ(a->lastValue, 0.0f);

    // The flag is set directly and not through UTIL_Remove, which also clears the name, so the
    // flag alone must be what stops the events.
    b->m_pevSelf->flags |= FL_KILLME;
    DispatchTouch(a->edict(), b->edict());  // the other is going
    DispatchTouch(b->edict(), a->edict());  // the touched one is going
    DispatchUse(b->edict(), a->edict());
    EXPECT_EQ(a->touches, 1);
    EXPECT_EQ(b->touches, 0);
    EXPECT_EQ(b->uses, 0);

    // Use from nothing still arrives, with a null activator.
    DispatchUse(a->edict(), nullptr);
    EXPECT_EQ(a->uses, 2);
    EXPECT_EQ(a->lastOther, nullptr);
}

TEST_F(EntityEvents, BlockedArrivesWithANullOther) {
    Recorder* pusher = NewRecorder();
    // A fresh recorder already holds null here. Storing another pointer first makes the null below
    // proof that the call arrived and wrote it.
    pusher->lastOther = pusher;
    DispatchBlocked(pusher->edict(), nullptr);
    EXPECT_EQ(pusher->blocks, 1);
    EXPECT_EQ(pusher->lastOther, nullptr);
}

TEST_F(EntityEvents, DormantEntityStillThinksAfterTheReport) {
    Recorder* r = NewRecorder();
    r->m_pevSelf->flags |= FL_DORMANT;
    DispatchThink(r->edict());
    EXPECT_EQ(r->thinks, 1);
    EXPECT_EQ(fake::CountAlerts(at_error, "Dormant entity recorder is thinking!!\n"), 1);
}

TEST_F(EntityEvents, RemoveMarksKillsClearsTheNameAndKillsTheGlobalState) {
    Recorder* r = NewRecorder("victim");
    r->m_pevSelf->globalname = fake::Alloc("machine");
    // The spawn inside NewRecorder came before the global name was set. This second one enters the
    // name in the global state list as on.
    DispatchSpawn(r->edict());
    ASSERT_EQ(gGlobalState.EntityGetState(fake::Alloc("machine")), GLOBAL_ON);

    UTIL_Remove(r);
    EXPECT_TRUE(r->m_pevSelf->flags & FL_KILLME);
    EXPECT_EQ(r->m_pevSelf->targetname, 0);
    // The entity is only marked at this point and its fields can still be read, yet it already
    // counts as invalid.
    EXPECT_FALSE(UTIL_IsValidEntity(r->edict()));
    EXPECT_EQ(gGlobalState.EntityGetState(fake::Alloc("machine")), GLOBAL_DEAD);
    UTIL_Remove(nullptr);

    // A dead global entity is refused when it spawns again.
    Recorder* again = GetClassPtr<Recorder>(nullptr);
    again->m_pevSelf->globalname = fake::Alloc("machine");
    // The refusal goes by the global name alone: this is a new entity, and its name was recorded
    // as dead by the removal above.
    EXPECT_EQ(DispatchSpawn(again->edict()), -1);
}

TEST_F(EntityEvents, DelayedUseFiresOnceWithValueZeroAndFreesItself) {
    Recorder* source = NewRecorder();
    source->m_flDelay = 2;
    source->m_pevSelf->target = fake::Alloc("lamp");
    source->m_iszKillTarget = fake::Alloc("crate");
    Recorder* lamp = NewRecorder("lamp");
    Recorder* crate = NewRecorder("crate");
    // Stops the recorders' own thinks, leaving the DelayedUse entity as the one with something
    // due.
    for (Recorder* r : {source, lamp, crate}) r->m_pevSelf->nextthink = 0;

    // With a delay, nothing happens inside the call: target, kill target and use type are handed
    // to a DelayedUse entity. The fake clock stands at 1.0, so a delay of 2 is due at 3.0.
    source->SUB_UseTargets(source, USE_ON, 5);
    ASSERT_EQ(fake::CountClass("DelayedUse"), 1);
    EXPECT_EQ(lamp->uses, 0);
    EXPECT_FALSE(crate->m_pevSelf->flags & FL_KILLME);

    fake::RunUntil(2.9f);  // due at 3.0: not yet
    EXPECT_EQ(lamp->uses, 0);
    EXPECT_EQ(fake::CountClass("DelayedUse"), 1);

    // Taken before the crate is freed, because the object must not be used after that.
    edict_s* crateEdict = crate->edict();
    fake::RunUntil(3.1f);
    EXPECT_EQ(lamp->uses, 1);
    EXPECT_EQ(lamp->lastType, USE_ON);
    EXPECT_EQ(lamp->lastValue, 0.0f) << "the delayed firing passes 0, not the original value";
    EXPECT_EQ(lamp->lastOther, nullptr) << "the activator was not a player";
    EXPECT_TRUE(crateEdict->free) << "the kill target went at the end of that frame";
    EXPECT_EQ(fake::CountClass("DelayedUse"), 0);

    // Running well past the due time shows that the firing does not repeat: the use count and both
    // alerts stay at one.
    fake::RunUntil(6.0f);
    EXPECT_EQ(lamp->uses, 1);
    EXPECT_EQ(fake::CountAlerts(at_aiconsole, "KillTarget: crate\n"), 1);
    EXPECT_EQ(fake::CountAlerts(at_aiconsole, "killing recorder\n"), 1);
}

TEST_F(EntityEvents, ImmediateUseRemovesKillTargetsBeforeFiring) {
    Recorder* source = NewRecorder();
    source->m_pevSelf->target = fake::Alloc("lamp");
    source->m_iszKillTarget = fake::Alloc("crate");
    Recorder* lamp = NewRecorder("lamp");
    Recorder* crates[] = {NewRecorder("crate"), NewRecorder("crate")};

    // Without a delay both effects take place inside the call and the value 3 arrives unchanged.
    // No frame runs afterwards, so the crates are marked but not yet freed, and their fields can
    // still be read.
    source->SUB_UseTargets(nullptr, USE_TOGGLE, 3);
    for (Recorder* c : crates) {
        EXPECT_TRUE(c->m_pevSelf->flags & FL_KILLME);
        EXPECT_EQ(c->m_pevSelf->targetname, 0);
    }
    EXPECT_EQ(lamp->uses, 1);
    EXPECT_EQ(lamp->lastValue, 3.0f);
    EXPECT_EQ(fake::CountClass("DelayedUse"), 0);
    EXPECT_EQ(fake::CountAlerts(at_aiconsole, "Found: recorder, firing (lamp)\n"), 1);
}

TEST_F(EntityEvents, NothingToFireCreatesNothing) {
    Recorder* source = NewRecorder();
    // A delay alone is not enough: without a target or kill target no DelayedUse entity may be
    // made, since it would have nothing to do.
    source->m_flDelay = 1;
    source->SUB_UseTargets(nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(fake::CountClass("DelayedUse"), 0);
}

TEST_F(EntityEvents, CreateOfAnUnknownClassReports) {
    EXPECT_EQ(CBaseEntity::Create("no_such_class", Vector(), Vector()), nullptr);
    EXPECT_EQ(fake::CountAlerts(at_console, "NULL Ent in Create!\n"), 1);
}

TEST_F(EntityEvents, FadeOutEndsInRemoval) {
    Recorder* r = NewRecorder();
    // Health above 0 makes the final removal report itself, and the alert counted at the end
    // depends on that.
    r->m_pevSelf->health = 10;
    edict_s* e = r->edict();
    r->SUB_StartFadeOut();
    EXPECT_EQ(r->m_pevSelf->rendermode, kRenderTransTexture);
    EXPECT_EQ(r->m_pevSelf->renderamt, 255.0f);
    // 36 steps of 7 every 0.1 s from 1.1 s, the last fade at 4.7 s, removal 0.2 s later.
    fake::RunUntil(4.8f);
    // After 36 steps the brightness is 255 - 252 = 3, too little for another full step, so the
    // fade at 4.7 s sets it to 0. The entity then waits until 4.9 s, which is why it is still
    // there at 4.8 s and gone at 5.0 s.
    EXPECT_FALSE(e->free);
    EXPECT_EQ(r->m_pevSelf->renderamt, 0.0f);
    fake::RunUntil(5.0f);
    EXPECT_TRUE(e->free);
    EXPECT_EQ(fake::CountAlerts(at_aiconsole, "SUB_Remove called on entity with health > 0\n"), 1);
}

}  // namespace
