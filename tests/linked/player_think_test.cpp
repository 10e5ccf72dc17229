// The player's frame: the fixed order of the pre-think and where it stops,
// the post-think's fall damage, mounted guns and timers, train controls,
// jump and duck.
#include <gtest/gtest.h>

#include "engine/soundent.h"
#include "engine/world.h"
#include "player/player_internal.h"
#include "player_host.h"

namespace player_test {
namespace {

// A train or mounted gun standing in for the map entities: its controls are
// always in reach, and it records how it was used (in the entity's own
// memory, which is freed without a destructor).
class TestControls : public CBaseEntity {
public:
    // One recorded call of Use. The comparison lets a test check the use type and the value
    // together.
    struct UseRecord {
        int type;
        float value;
        bool operator==(const UseRecord& o) const { return type == o.type && value == o.value; }
    };
    UseRecord used[8];
    int useCount;
    int ObjectCaps() override { return FCAP_DIRECTIONAL_USE; }
    bool OnControls(entvars_s*) override { return true; }
    void Use(CBaseEntity*, CBaseEntity*, USE_TYPE type, float value) override {
        // Only the first eight uses are kept; later ones still change the speed but leave no
        // record.
        if (useCount < 8) used[useCount++] = UseRecord{type, value};
        // Each use moves the speed by 100 times its value, so one forward use (1) brings a train
        // to 100 of its 300 and one backward use (-1) takes it to 0 again.
        m_pevSelf->speed += 100 * value;
    }
    std::vector<UseRecord> Uses() const { return std::vector<UseRecord>(used, used + useCount); }
};

// Starts each test with a living player standing on the world and an empty list of rules calls, so
// what a test finds there comes from its own frames. Tests call PreThink and PostThink separately.
// Whatever the other half would have done, such as saving the buttons, they must do by hand.
class Think : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        p_ = NewPlayer();
        v_ = p_->m_pevSelf;
        v_->flags |= FL_ONGROUND;
        v_->groundentity = INDEXENT(0);
        rules_->calls.clear();
    }
    void TearDown() override {
        // The flag is a global, and if it stayed set the pre-think would stop early in the tests
        // that follow.
        g_fGameOver = 0;
        PlayerHost::TearDown();
    }
    TestControls* NewControls() {
        TestControls* c = GetClassPtr<TestControls>(nullptr);
        c->m_pevSelf->classname = S().AllocString("test_controls");
        c->m_pevSelf->impulse = 300;  // the train's top speed
        return c;
    }
    CBasePlayer* p_ = nullptr;
    entvars_s* v_ = nullptr;
};

TEST_F(Think, ButtonsAreWorkedOutBeforeTheRulesThink) {
    // The attack button is down in both frames and so counts as neither. Of the two that changed,
    // jump is down now (pressed) and duck is not (released).
    p_->m_afButtonLast = IN_ATTACK | IN_DUCK;
    v_->button = IN_ATTACK | IN_JUMP;
    p_->m_iHideHUD = HIDEHUD_FLASHLIGHT;
    int pressed = -1, released = -1, hide = -1;
    // Copies the fields in the middle of the frame, since the pre-think goes on to change the HUD
    // bits after the rules return.
    rules_->onThink = [&](CBasePlayer* p) {
        pressed = p->m_afButtonPressed;
        released = p->m_afButtonReleased;
        hide = p->m_iHideHUD;
    };
    p_->PreThink();
    EXPECT_EQ(pressed, IN_JUMP);
    EXPECT_EQ(released, IN_DUCK);
    EXPECT_EQ(hide, HIDEHUD_FLASHLIGHT) << "the flashlight HUD comes after the rules";
    EXPECT_EQ(p_->m_iHideHUD, 0) << "the rules allow the flashlight";
    rules_->flashlight = 0;
    p_->PreThink();
    EXPECT_EQ(p_->m_iHideHUD, HIDEHUD_FLASHLIGHT);
}

TEST_F(Think, TheFlashlightHudBitIsTwoAndLeavesTheOtherPartsAlone) {
    // The client reads the byte: 1 weapons, 2 flashlight, 8 health; an
    // observer's 11 hides all three.
    struct Case {
        int before;
        int allowed;
        int after;
    };
    // The bit is set or cleared by itself: 9 (1 + 8) gains 2 and becomes 11, and 11 loses it again
    // when the flashlight is allowed. Setting a bit that is already set changes nothing.
    const Case cases[] = {
        {0, 0, 2},
        {0, 1, 0},
        {9, 0, 11},
        {11, 1, 9},
        {2, 1, 0},
        {11, 0, 11},
    };
    for (const Case& c : cases) {
        p_->m_iHideHUD = c.before;
        rules_->flashlight = c.allowed;
        p_->PreThink();
        EXPECT_EQ(p_->m_iHideHUD, c.after) << c.before << " with the flashlight allowed " << c.allowed;
    }
}

TEST_F(Think, GameOverStopsRightAfterTheRules) {
    g_fGameOver = 1;
    v_->button = IN_JUMP;
    // Would be cleared if the frame went on, because the rules allow the flashlight.
    p_->m_iHideHUD = HIDEHUD_FLASHLIGHT;
    v_->waterlevel = 3;
    v_->air_finished = Now() - 1;  // would drown
    p_->PreThink();
    EXPECT_EQ(rules_->calls, std::vector<std::string>{"PlayerThink"});
    // The buttons are worked out before the rules run, so they are up to date even in a frame that
    // ends there.
    EXPECT_EQ(p_->m_afButtonPressed, IN_JUMP);
    EXPECT_EQ(p_->m_iHideHUD, HIDEHUD_FLASHLIGHT);
    EXPECT_EQ(v_->health, 100);
    EXPECT_EQ(v_->dmg, 2);
}

TEST_F(Think, AnObserverStopsBeforeTheTicksAndTheMovement) {
    p_->m_flNextTickTime = Now() + 100;  // no new tick: the flag shows only the clearing
    // A nonzero value here makes the player an observer.
    v_->user_int1 = 1;
    p_->m_fTick = 1;
    v_->flags &= ~FL_ONGROUND;
    v_->velocity = Vector(0, 0, -300);
    p_->m_iHideHUD = HIDEHUD_FLASHLIGHT;
    p_->PreThink();
    EXPECT_EQ(p_->m_iHideHUD, 0) << "the HUD part runs for observers";
    EXPECT_EQ(p_->m_fTick, 1) << "no tick for an observer";
    EXPECT_EQ(p_->m_flFallVelocity, 0);

    // The same frame for an ordinary player: now the tick flag is cleared, and the downward speed
    // of 300 is recorded as a positive fall velocity.
    v_->user_int1 = 0;
    p_->PreThink();
    EXPECT_EQ(p_->m_fTick, 0);
    EXPECT_EQ(p_->m_flFallVelocity, 300);
}

TEST_F(Think, TheDeadStopAtTheDeathThink) {
    p_->m_flNextTickTime = Now() + 100;  // no new tick: the flag shows only the clearing
    v_->deadflag = DEAD_DYING;
    p_->m_fTick = 1;
    // Standing on a train by this flag, yet FL_ONTRAIN must stay unset: the step that copies it
    // over comes after the death test.
    p_->m_afPhysicsFlags = PFLAG_ONTRAIN;
    v_->flags &= ~FL_ONGROUND;
    v_->velocity = Vector(0, 0, -300);
    p_->PreThink();
    EXPECT_EQ(p_->m_fTick, 0) << "the ticks run before the death test";
    EXPECT_EQ(v_->flags & FL_ONTRAIN, 0) << "the train flag is not updated";
    EXPECT_EQ(p_->m_flFallVelocity, 0);
}

TEST_F(Think, TheEndOfThePreThinkClearsTheEnemyAndHoldsABarnacleVictim) {
    // The player serves as its own enemy just to give the handle something to lose.
    p_->m_hEnemyEntity = p_;
    p_->FBecomeProne();
    v_->velocity = Vector(100, 0, 50);
    p_->PreThink();
    EXPECT_FALSE(p_->m_hEnemyEntity);
    EXPECT_EQ(v_->velocity, g_vecZero);
    p_->BarnacleVictimReleased();
    EXPECT_EQ(p_->m_afPhysicsFlags & PFLAG_ONBARNACLE, 0);
}

// One landing and its cost. Speeds up to 580 are free; above that the damage is (speed - 580) x
// 100 / 444, cut to whole points.
struct FallCase {
    float speed;
    int waterType;
    float health;
    float damage;  // expected: whole points, the fraction of the fall damage is dropped
    bool splat;
};

TEST_F(Think, LandingHurtsOnlyAboveTheSafeSpeedAndNeverInWater) {
    // The case that kills must stay last: it leaves the player dying and off the ground, and the
    // loop restores only the health, not those two.
    const FallCase cases[] = {
        {600, CONTENTS_EMPTY, 100, 4, false},  // 20 x 100 / 444 = 4.5
        {500, CONTENTS_EMPTY, 100, 0, false},
        {580, CONTENTS_EMPTY, 100, 0, false},
        {2000, CONTENTS_WATER, 100, 0, false},
        {700, CONTENTS_EMPTY, 5, 27, true},  // 120 x 100 / 444 = 27.03, more than the health: the body splats
    };
    for (const FallCase& c : cases) {
        SCOPED_TRACE(c.speed);
        S().ClearSounds();
        v_->health = c.health;
        v_->watertype = c.waterType;
        // A tilt to lose: a landing that hurts sets it to 0, any other leaves the 10.
        v_->punchangle = Vector(10, 0, 0);
        p_->m_flFallVelocity = c.speed;
        p_->PostThink();
        EXPECT_NEAR(c.health - v_->health, c.damage, 0.01f);
        EXPECT_EQ(v_->punchangle.x, c.damage > 0 ? 0 : 10);
        bool splat = false;
        for (const auto& s : SoundsOf(p_->edict()))
            if (s.sample == "common/bodysplat.wav" && s.channel == CHAN_ITEM) splat = true;
        EXPECT_EQ(splat, c.splat);
        if (c.splat) {
            // The dead body is thrown off the ground and keeps falling.
            EXPECT_EQ(v_->deadflag, DEAD_DYING);
            EXPECT_EQ(v_->flags & FL_ONGROUND, 0);
        } else {
            EXPECT_EQ(p_->m_flFallVelocity, 0) << "landed";
        }
    }
}

TEST_F(Think, ALandingIsHeardOnlyOutsideMultiplayer) {
    if (!pSoundEnt) GTEST_SKIP() << "no sound list on this level";
    for (int multiplayer : {0, 1}) {
        rules_->multiplayer = multiplayer;
        // Empties the sound list, so that the landing of the first round is not counted in the
        // second.
        pSoundEnt->Initialize();
        // Too slow to hurt but fast enough to be heard. The sound's volume equals the fall speed,
        // which is how the loop below recognises it.
        p_->m_flFallVelocity = 300;
        p_->PostThink();
        int heard = 0;
        // The active sounds form a chain of indexes: each one names the next, until the end mark.
        for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY;) {
            CSound* s = CSoundEnt::SoundPointerForIndex(i);
            if (s->m_iVolume == 300 && (s->m_iType & bits_SOUND_PLAYER)) ++heard;
            i = s->m_iNext;
        }
        EXPECT_EQ(heard, multiplayer ? 0 : 1);
    }
}

TEST_F(Think, ButtonHistoryIsKeptForTheLivingAndTimersAlwaysRun) {
    gpGlobals->frame_time = 0.1f;
    v_->button = IN_ATTACK;
    p_->m_flNextAttack = 0.05f;
    p_->PostThink();
    EXPECT_EQ(p_->m_afButtonLast, IN_ATTACK);
    // 0.05 - 0.1 would be -0.05, but this timer stops at -0.001.
    EXPECT_FLOAT_EQ(p_->m_flNextAttack, -0.001f);

    v_->deadflag = DEAD_DEAD;
    v_->button = IN_JUMP;
    p_->m_flNextAttack = 1;
    p_->m_flNextAmmoBurnTime = PLAYER_TIMER_OFF;
    p_->m_flFullChargeTime = 0.5f;
    p_->PostThink();
    // A dead player's jump press is not stored, so the history still shows the attack button from
    // the living frame, while the timers below have moved on.
    EXPECT_EQ(p_->m_afButtonLast, IN_ATTACK);
    EXPECT_FLOAT_EQ(p_->m_flNextAttack, 0.9f);
    EXPECT_EQ(p_->m_flNextAmmoBurnTime, PLAYER_TIMER_OFF) << "a switched-off timer stays off";
    EXPECT_FLOAT_EQ(p_->m_flFullChargeTime, 0.4f);
}

// One timer and the value expected after 0.1 s. With offStays set, a start of exactly 1000 means
// switched off and is left alone, while 1000.5 counts down like any other.
struct TimerCase {
    float start;
    float floor;
    bool offStays;
    float expected;
};

TEST(PlayerTimers, CountDownStopsAtItsFloorAndLeavesSwitchedOffTimers) {
    const TimerCase cases[] = {
        {0.5f, -1.0f, false, 0.4f},
        {-0.95f, -1.0f, false, -1.0f},  // the primary attack never below -1
        {0.05f, -0.001f, false, -0.001f},
        {1000.0f, -0.001f, true, 1000.0f},  // the idle timer at exactly 1000 is off
        {1000.0f, -0.001f, false, 999.9f},
        {1000.5f, -0.001f, true, 1000.4f},
    };
    for (const TimerCase& c : cases) {
        // CountDownTimer changes its argument in place, so it works on a copy and the table stays
        // as written.
        float t = c.start;
        CountDownTimer(t, 0.1f, c.floor, c.offStays);
        EXPECT_NEAR(t, c.expected, 1e-4f) << c.start;
    }
}

TEST_F(Think, AMountedGunFiresWhileItsControlsAreHeldAndLetsGoOtherwise) {
    TestControls* gun = NewControls();
    p_->m_pTank = gun;
    // The gun is used once in each post-think for as long as it is held, so two frames give two
    // records.
    p_->PostThink();
    p_->PostThink();
    ASSERT_EQ(gun->useCount, 2);
    EXPECT_EQ(gun->used[0], (TestControls::UseRecord{USE_SET, 2.0f}));

    v_->weaponmodel = S().AllocString("models/p_9mmAR.mdl");  // a weapon out lets go of the gun
    p_->PostThink();
    ASSERT_EQ(gun->useCount, 3);
    // The gun is told to stop before the player forgets it; otherwise it would keep the last value
    // it was set to.
    EXPECT_EQ(gun->used[2], (TestControls::UseRecord{USE_OFF, 0.0f}));
    EXPECT_FALSE(p_->m_pTank);
}

TEST(PlayerTrain, SpeedCodesByFractionOfTheTopSpeed) {
    struct Case {
        int speed, max, code;
    };
    // The fraction decides: 90 of 300 (0.3) is slow, 100 (0.33) medium and 198 (0.66) already
    // fast. A speed of zero or below is settled by its sign, and a moving train whose top speed is
    // zero or negative reads as fast.
    const Case cases[] = {
        {-10, 300, TRAIN_BACK}, {0, 300, TRAIN_NEUTRAL}, {90, 300, TRAIN_SLOW},  {100, 300, TRAIN_MEDIUM},
        {198, 300, TRAIN_FAST}, {300, 300, TRAIN_FAST},  {50, 0, TRAIN_FAST},    {50, -5, TRAIN_FAST},
        {1, 1000, TRAIN_SLOW},
    };
    for (const Case& c : cases) EXPECT_EQ(TrainSpeed(c.speed, c.max), c.code) << c.speed << "/" << c.max;
}

TEST_F(Think, ATrainIsDrivenFromItsControlsUntilThePlayerStrafesOrLeaves) {
    TestControls* train = NewControls();
    v_->groundentity = train->edict();
    p_->m_afPhysicsFlags = PFLAG_ONTRAIN;
    v_->velocity = Vector(50, 0, 0);
    v_->button = IN_FORWARD;
    p_->PreThink();
    EXPECT_EQ(v_->flags & FL_ONTRAIN, FL_ONTRAIN);
    EXPECT_EQ(v_->velocity, g_vecZero);
    ASSERT_EQ(train->useCount, 1);
    EXPECT_EQ(train->used[0], (TestControls::UseRecord{USE_SET, 1.0f}));
    EXPECT_EQ(p_->m_iTrain, TRAIN_MEDIUM | TRAIN_NEW) << "100 of 300";
    // The post-think does not run in this test, so the buttons are carried over by hand. Without
    // this the held forward button would count as a new press in the next frame.
    p_->m_afButtonLast = v_->button;

    p_->PreThink();  // held, not pressed: no new use
    EXPECT_EQ(train->useCount, 1);

    v_->button = IN_BACK;
    p_->PreThink();
    EXPECT_EQ(train->used[train->useCount - 1], (TestControls::UseRecord{USE_SET, -1.0f}));
    EXPECT_EQ(p_->m_iTrain, TRAIN_NEUTRAL | TRAIN_NEW);

    // Strafing lets go of the train. Jump is pressed in the same frame to show that the pre-think
    // returns before it gets there, as the idle activity is still in place.
    v_->button = IN_MOVELEFT | IN_JUMP;
    p_->m_IdealActivity = ACT_IDLE;
    p_->PreThink();
    EXPECT_EQ(p_->m_afPhysicsFlags & PFLAG_ONTRAIN, 0);
    EXPECT_EQ(p_->m_iTrain, TRAIN_NEW);
    EXPECT_EQ(p_->m_IdealActivity, ACT_IDLE) << "the pre-think stopped before the jump";
}

TEST_F(Think, JumpingOffOrAnUncontrollableTrainReleasesIt) {
    TestControls* train = NewControls();
    // Variant 0 takes the player off the ground, variant 1 marks the train as one that cannot be
    // controlled. Both start from the same state, which is set up again each time.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        v_->groundentity = train->edict();
        v_->flags |= FL_ONGROUND;
        train->m_pevSelf->spawnflags = 0;
        if (variant == 0) v_->flags &= ~FL_ONGROUND;
        if (variant == 1) train->m_pevSelf->spawnflags = SF_TRACKTRAIN_NOCONTROL;
        p_->m_afPhysicsFlags = PFLAG_ONTRAIN;
        p_->m_iTrain = TRAIN_FAST | TRAIN_NEW;
        p_->PreThink();
        EXPECT_EQ(p_->m_afPhysicsFlags & PFLAG_ONTRAIN, 0);
        EXPECT_EQ(p_->m_iTrain, TRAIN_NEW);
    }
    // Off the train, an active HUD state still waiting is sent as off.
    p_->m_iTrain = TRAIN_ACTIVE | TRAIN_FAST;
    EXPECT_TRUE(p_->UpdateTrainControls());
    EXPECT_EQ(p_->m_iTrain, TRAIN_NEW);
    // Letting go never used the train itself in any of the three releases.
    EXPECT_EQ(train->useCount, 0);
}

TEST_F(Think, AJumpNeedsAFreshPressOnTheGround) {
    struct Case {
        int flags;
        int waterlevel;
        bool pressed;
        int activity;  // ideal activity afterwards
    };
    const Case cases[] = {
        {FL_ONGROUND, 0, true, ACT_HOP},
        {FL_ONGROUND, 0, false, ACT_IDLE},
        {FL_ONGROUND | FL_WATERJUMP, 0, true, ACT_IDLE},
        {FL_ONGROUND, 2, true, ACT_IDLE},
        {0, 0, true, ACT_IDLE},
    };
    for (const Case& c : cases) {
        // Overwrites all the flags, so that nothing carries over from the case before.
        v_->flags = FL_CLIENT | c.flags;
        v_->waterlevel = c.waterlevel;
        v_->button = IN_JUMP;
        // Jump is called without a pre-think, so the pressed bit is set by hand; the second case
        // is a button that is merely held.
        p_->m_afButtonPressed = c.pressed ? IN_JUMP : 0;
        p_->m_IdealActivity = ACT_IDLE;
        p_->Jump();
        EXPECT_EQ(p_->m_IdealActivity, c.activity) << c.flags << " " << c.waterlevel << " " << c.pressed;
    }
}

TEST_F(Think, ALongJumpLeapsAndAConveyorPushesTheJump) {
    // The long jump is tried with duck held, duck_time running and a forward speed of 60.
    v_->button = IN_JUMP | IN_DUCK;
    p_->m_afButtonPressed = IN_JUMP;
    p_->m_fLongJump = 1;
    v_->duck_time = 100;
    v_->velocity = Vector(60, 0, 0);
    p_->Jump();
    EXPECT_EQ(p_->m_IdealActivity, ACT_LEAP);

    // Only a ground entity with the conveyor flag is needed, so the test controls stand in for the
    // belt.
    TestControls* belt = NewControls();
    belt->m_pevSelf->flags = FL_CONVEYOR;
    v_->groundentity = belt->edict();
    v_->basevelocity = Vector(0, 40, 0);
    // The buttons stay as they were, so without the long jump the same press gives an ordinary
    // hop.
    p_->m_fLongJump = 0;
    p_->Jump();
    EXPECT_EQ(p_->m_IdealActivity, ACT_HOP);
    // The belt's push is added to the player's own speed: (60, 0, 0) + (0, 40, 0).
    EXPECT_EQ(v_->velocity, Vector(60, 40, 0));
}

TEST_F(Think, DuckingWalksUnlessLeaping) {
    v_->button = IN_DUCK;
    // A leap is kept even though duck is held, because the long jump is itself made with that
    // button down.
    p_->m_IdealActivity = ACT_LEAP;
    p_->Duck();
    EXPECT_EQ(p_->m_IdealActivity, ACT_LEAP);
    p_->m_IdealActivity = ACT_IDLE;
    p_->Duck();
    EXPECT_EQ(p_->m_IdealActivity, ACT_WALK);
}

}  // namespace
}  // namespace player_test
