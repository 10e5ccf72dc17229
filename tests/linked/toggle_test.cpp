// White-box tests of CBaseToggle on the fake engine: keys, the arithmetic of
// a move, arrival, moves without a usable speed, rotation axes and masters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/toggle.h"
#include "fake_engine.h"

namespace {

// Runs CBaseToggle's key, movement, axis and master code on the fake engine, with a mover that
// counts how often its done callback runs. A movement test starts a move, checks the velocity and
// think time it left on the entity variables, then puts the mover near its end by hand and calls
// Think in the engine's place. The fixture installs the fake engine and creates a new mover before
// each test, so counters and think state do not carry over.
class Mover : public CBaseToggle {
public:
    // Not set by any test: the counts rely on GetClassPtr handing out zeroed objects.
    int arrivals;
    void Arrived() { arrivals++; }
};

// A master whose answer the test sets.
class Gate : public CPointEntity {
public:
    bool open;
    // Keeps the last activator asked about, so a test can tell a real one from nullptr.
    CBaseEntity* askedFor;
    int ObjectCaps() override { return FCAP_MASTER; }
    bool IsTriggered(CBaseEntity* activator) override {
        askedFor = activator;
        return open;
    }
};

class Toggle : public ::testing::Test {
protected:
    // Install has to come first, because the mover's entity and its class name string come from
    // the fake engine.
    void SetUp() override {
        fake::Install();
        mover = GetClassPtr<Mover>(nullptr);
        mover->m_pevSelf->classname = fake::Alloc("func_mover");
        mover->SetMoveDone(&Mover::Arrived);
    }

    KeyValueData_s Key(const char* key, const char* value) {
        KeyValueData_s kv{};
        kv.class_name = "func_mover";
        kv.key_name = key;
        kv.value = value;
        // Starting from 0 means that a 1 after KeyValue was put there by the code under test.
        kv.handled = 0;
        return kv;
    }

    Mover* mover = nullptr;
};

TEST_F(Toggle, KeysAreCaseSensitiveAndTheRestFallToTheDelayKeys) {
    struct Case {
        const char* key;
        const char* value;
        int handled;
    };
    // Order matters: "Lip" and "WAIT" follow their lower-case forms, so a match that ignored case
    // would replace 8 with 99 and -1 with 7. "speed" belongs to neither the toggle keys nor the
    // delay keys and stays unhandled.
    const Case cases[] = {
        {"lip", "8", 1},      {"wait", "-1", 1},   {"distance", "90", 1}, {"master", "gate", 1},
        {"delay", "1.5", 1},  {"Lip", "99", 0},    {"WAIT", "7", 0},      {"speed", "100", 0},
    };
    for (const Case& c : cases) {
        KeyValueData_s kv = Key(c.key, c.value);
        mover->KeyValue(&kv);
        EXPECT_EQ(kv.handled, c.handled) << c.key;
    }
    EXPECT_FLOAT_EQ(mover->m_flLip, 8.0f) << "Lip (capital L) must not overwrite lip";
    EXPECT_FLOAT_EQ(mover->m_flWait, -1.0f);
    EXPECT_FLOAT_EQ(mover->m_flMoveDistance, 90.0f);
    EXPECT_STREQ(STRING(mover->m_sMaster), "gate");
    EXPECT_FLOAT_EQ(mover->m_flDelay, 1.5f);

    // The virtual answers a caller reaches through the base class.
    CBaseEntity* base = mover;
    mover->m_toggle_state = TS_GOING_DOWN;
    EXPECT_EQ(base->GetToggleState(), TS_GOING_DOWN);
    // The answer is the wait of -1 read from the keys above, not the 1.5 held in m_flDelay.
    EXPECT_FLOAT_EQ(base->GetDelay(), -1.0f);
}

TEST_F(Toggle, LinearMoveSetsVelocityAndArrivalOnTheLocalClock) {
    entvars_s* vars = mover->m_pevSelf;
    vars->origin = Vector(10, 20, 30);
    vars->ltime = 5.0f;
    fake::Globals().time = 40.0f;  // pushers ignore the world clock

    // 100 units at 50 per second take 2 seconds, so the velocity is 100 / 2 = 50 along y and the
    // think falls at ltime 5 + 2 = 7. The world clock would have given 42.
    mover->LinearMove(Vector(10, 120, 30), 50);
    EXPECT_EQ(vars->velocity, Vector(0, 50, 0));
    EXPECT_FLOAT_EQ(vars->nextthink, 7.0f);
    EXPECT_EQ(mover->m_vecFinalDest, Vector(10, 120, 30));
    EXPECT_EQ(mover->arrivals, 0);
    EXPECT_EQ(vars->origin, Vector(10, 20, 30)) << "the engine carries it, not LinearMove";

    // The engine's pusher physics leaves it near, not exactly at, the end.
    vars->origin = Vector(10, 119.97f, 30);
    // Plays the engine reaching nextthink. The arrival step closes the last 0.03 units by setting
    // the origin to m_vecFinalDest, stops the mover and then runs the callback.
    mover->Think();
    EXPECT_EQ(vars->origin, Vector(10, 120, 30));
    EXPECT_EQ(vars->velocity, Vector());
    EXPECT_FLOAT_EQ(vars->nextthink, -1.0f);
    EXPECT_EQ(mover->arrivals, 1);
}

TEST_F(Toggle, LinearMoveToWhereItStandsArrivesAtOnce) {
    entvars_s* vars = mover->m_pevSelf;
    vars->origin = Vector(1, 2, 3);
    mover->LinearMove(Vector(1, 2, 3), 100);
    EXPECT_EQ(mover->arrivals, 1);
    EXPECT_EQ(mover->m_pfnThink, nullptr) << "no think is set";
    EXPECT_FLOAT_EQ(vars->nextthink, -1.0f);
    EXPECT_EQ(vars->velocity, Vector());
    // Standing at the destination is not a speed error, so this path must stay silent, unlike the
    // moves with an unusable speed.
    EXPECT_EQ(fake::CountAlerts(2, "speed"), 0);
}

TEST_F(Toggle, MovesWithoutUsableSpeedFinishAtOnceWithAReport) {
    // No usable travel time comes from these: zero would not arrive, a negative speed gives a
    // negative time, and NaN fails every ordered comparison, so a plain "speed <= 0" lets it
    // through.
    const float speeds[] = {0.0f, -40.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float speed : speeds) {
        // A new engine for each speed restarts the alert count, so the 2 checked below are this
        // speed's own: one from the linear move and one from the angular move.
        fake::Install();
        Mover* m = GetClassPtr<Mover>(nullptr);
        m->m_pevSelf->classname = fake::Alloc("func_mover");
        m->SetMoveDone(&Mover::Arrived);
        entvars_s* vars = m->m_pevSelf;

        m->LinearMove(Vector(0, 0, 64), speed);
        EXPECT_EQ(vars->origin, Vector(0, 0, 64)) << speed;
        EXPECT_TRUE(vars->velocity.IsZero()) << speed;
        EXPECT_FLOAT_EQ(vars->nextthink, -1.0f);

        m->AngularMove(Vector(0, 90, 0), speed);
        EXPECT_EQ(vars->angles, Vector(0, 90, 0)) << speed;
        EXPECT_TRUE(vars->avelocity.IsZero()) << speed;

        EXPECT_EQ(m->arrivals, 2) << speed;
        EXPECT_EQ(fake::CountAlerts(2, "func_mover"), 2) << speed;
    }
}

TEST_F(Toggle, AngularMoveTurnsAtSpeedAndSnapsToTheFinalAngles) {
    entvars_s* vars = mover->m_pevSelf;
    vars->angles = Vector(0, 30, 0);
    vars->ltime = 2.0f;
    // 90 degrees at 45 per second take 2 seconds, so the think is due at 2 + 2 = 4. The turn goes
    // into avelocity and leaves velocity alone.
    mover->AngularMove(Vector(0, 120, 0), 45);
    EXPECT_EQ(vars->avelocity, Vector(0, 45, 0));
    EXPECT_FLOAT_EQ(vars->nextthink, 4.0f);
    EXPECT_TRUE(vars->velocity.IsZero());

    vars->angles = Vector(0, 119.9f, 0);
    mover->Think();
    EXPECT_EQ(vars->angles, Vector(0, 120, 0));
    EXPECT_TRUE(vars->avelocity.IsZero());
    EXPECT_FLOAT_EQ(vars->nextthink, -1.0f);
    EXPECT_EQ(mover->arrivals, 1);

    // Already there: at once, no think.
    mover->SetThink(nullptr);
    mover->AngularMove(Vector(0, 120, 0), 45);
    EXPECT_EQ(mover->arrivals, 2);
    EXPECT_EQ(mover->m_pfnThink, nullptr);
}

TEST_F(Toggle, ArrivalWithoutCallbackOnlyStops) {
    // Arrival must test the callback before calling it. The mover still snaps to z 10, and only
    // the count stays at 0.
    mover->SetMoveDone(nullptr);
    entvars_s* vars = mover->m_pevSelf;
    mover->LinearMove(Vector(0, 0, 10), 10);
    mover->Think();
    EXPECT_EQ(vars->origin, Vector(0, 0, 10));
    EXPECT_EQ(mover->arrivals, 0);
}

TEST_F(Toggle, RotationAxisFromSpawnFlags) {
    struct Case {
        int flags;
        Vector movedir;
        float value;  // of angles (1, 2, 3)
        float delta;  // (1, 2, 3) - (10, 20, 30)
    };
    // No bit selects y, 0x40 selects z and 0x80 selects x. For 0x80 the value is 1 and the delta 1
    // - 10 = -9.
    const Case cases[] = {
        {0x00, Vector(0, 1, 0), 2, -18},
        {0x40, Vector(0, 0, 1), 3, -27},
        {0x80, Vector(1, 0, 0), 1, -9},
        {0xC0, Vector(0, 0, 1), 3, -27},  // z wins over x
    };
    for (const Case& c : cases) {
        entvars_s* vars = mover->m_pevSelf;
        vars->spawnflags = c.flags;
        // The same mover serves all cases, so AxisDir has to write the whole vector: a leftover y
        // of 1 from the first case would fail the second.
        CBaseToggle::AxisDir(vars);
        EXPECT_EQ(vars->movedir, c.movedir) << c.flags;
        EXPECT_FLOAT_EQ(CBaseToggle::AxisValue(c.flags, Vector(1, 2, 3)), c.value) << c.flags;
        EXPECT_FLOAT_EQ(CBaseToggle::AxisDelta(c.flags, Vector(1, 2, 3), Vector(10, 20, 30)), c.delta) << c.flags;
    }
}

TEST_F(Toggle, MasterLocksUntilItLetsTheActivatorThrough) {
    EXPECT_FALSE(mover->IsLockedByMaster()) << "no master";

    Gate* gate = GetClassPtr<Gate>(nullptr);
    // The lock looks its master up by target name, so this must match the "master" value given
    // below.
    gate->m_pevSelf->targetname = fake::Alloc("gate");
    KeyValueData_s kv = Key("master", "gate");
    mover->KeyValue(&kv);

    CBaseEntity* activator = GetClassPtr<CPointEntity>(nullptr);
    // Held as an entity handle, which yields nullptr once its entity is freed; the last part of
    // the test depends on that.
    mover->m_hActivator = activator;
    gate->open = false;
    EXPECT_TRUE(mover->IsLockedByMaster());
    EXPECT_EQ(gate->askedFor, activator) << "the master judges the last activator";
    gate->open = true;
    EXPECT_FALSE(mover->IsLockedByMaster());

    // An activator that has gone is asked about as none.
    fake::Free(activator->edict());
    gate->open = false;
    EXPECT_TRUE(mover->IsLockedByMaster());
    // askedFor held the old activator until this call, so nullptr shows that the gate was asked
    // again.
    EXPECT_EQ(gate->askedFor, nullptr);
}

}  // namespace
