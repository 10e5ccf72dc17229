// The player's body animation on the generated player model: activities and
// sequences by what the player does and the weapon's suffix, the legs by
// speed, and the model holding every sequence the code looks up.
#include <gtest/gtest.h>

#include <cstring>

#include "player_host.h"

namespace player_test {
namespace {

// Keeps one player on the ground holding the mp5 suffix. v_ is the player's own entvars, so what a
// test writes there is what the next SetAnimation reads.
class Animation : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        p_ = NewPlayer();
        v_ = p_->m_pevSelf;
        v_->flags |= FL_ONGROUND;
        std::strcpy(p_->m_szWeaponAnimSuffix, "mp5");
    }
    // Gives -1 for a name the current model lacks.
    int Seq(const char* name) { return p_->LookupSequence(name); }
    CBasePlayer* p_ = nullptr;
    entvars_s* v_ = nullptr;
};

TEST_F(Animation, TheModelHasEverySequenceTheCodeLooksUp) {
    for (int activity : {ACT_IDLE, ACT_WALK, ACT_RUN, ACT_SWIM, ACT_HOP, ACT_LEAP, ACT_CROUCH, ACT_CROUCHIDLE,
                         ACT_DIESIMPLE, ACT_HOVER})
        EXPECT_NE(p_->LookupActivity(activity), -1) << activity;
    EXPECT_NE(Seq("deep_idle"), -1);
    // Twelve suffixes with four prefixes make 48 names, one for each pairing of weapon, stance and
    // aiming or shooting.
    for (const char* suffix : {"crowbar", "onehanded", "python", "mp5", "shotgun", "bow", "rpg", "gauss", "egon",
                               "hive", "squeak", "trip"})
        for (const char* prefix : {"ref_aim_", "crouch_aim_", "ref_shoot_", "crouch_shoot_"})
            EXPECT_NE(Seq((std::string(prefix) + suffix).c_str()), -1) << prefix << suffix;
}

struct LegCase {
    float speed;
    bool ducking;
    const char* gait;
};

TEST_F(Animation, TheLegsFollowTheSpeed) {
    // Standing, 200 still walks and 250 runs, so the change lies between them. Ducking has its own
    // pair of gaits, for moving and for rest.
    const LegCase cases[] = {
        {250, false, "run"}, {200, false, "walk"}, {0, false, "deep_idle"},
        {100, true, "crouch"}, {0, true, "crouch_still"},
    };
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.gait);
        v_->velocity = Vector(c.speed, 0, -50);  // only the horizontal speed counts
        // The flags are assigned whole, so ducking does not carry over from one row to the next.
        v_->flags = FL_CLIENT | FL_ONGROUND | (c.ducking ? FL_DUCKING : 0);
        p_->SetAnimation(PLAYER_WALK);
        // The activity is ACT_WALK even at rest or ducked; only the gait sequence tells these
        // cases apart.
        EXPECT_EQ(p_->m_Activity, ACT_WALK);
        EXPECT_EQ(v_->gait_sequence, Seq(c.gait));
        EXPECT_EQ(v_->sequence, Seq(c.ducking ? "crouch_aim_mp5" : "ref_aim_mp5"));
    }
}

TEST_F(Animation, ASecondWalkRequestDoesNotRestartTheSequence) {
    v_->velocity = Vector(100, 0, 0);
    p_->SetAnimation(PLAYER_WALK);
    // A restart would put the frame back to 0, so 120 shows that the sequence was left running.
    v_->frame = 120;
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->frame, 120);
}

TEST_F(Animation, FiringPlaysTheShotOnceAndLetsItFinish) {
    p_->SetAnimation(PLAYER_WALK);  // aiming (looping)
    v_->frame = 50;
    p_->SetAnimation(PLAYER_ATTACK1);
    EXPECT_EQ(p_->m_Activity, ACT_RANGE_ATTACK1);
    EXPECT_EQ(v_->sequence, Seq("ref_shoot_mp5"));
    EXPECT_EQ(v_->frame, 0);
    EXPECT_EQ(v_->effects & EF_NOINTERP, 0) << "coming from a looping sequence";

    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->sequence, Seq("ref_shoot_mp5")) << "the shot plays out";
    // No frames run here to play the shot to its end, so the end is marked by hand; only then may
    // the aiming sequence return.
    p_->m_fSequenceFinished = 1;
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->sequence, Seq("ref_aim_mp5"));

    // The first shot follows the looping aim and the second follows a shot, so only the second
    // needs EF_NOINTERP to be seen starting over.
    p_->SetAnimation(PLAYER_ATTACK1);
    p_->SetAnimation(PLAYER_ATTACK1);  // a shot that does not loop starts again
    EXPECT_EQ(v_->effects & EF_NOINTERP, EF_NOINTERP);

    v_->flags |= FL_DUCKING;
    p_->SetAnimation(PLAYER_ATTACK1);
    EXPECT_EQ(v_->sequence, Seq("crouch_shoot_mp5"));
    std::strcpy(p_->m_szWeaponAnimSuffix, "nothing");
    p_->SetAnimation(PLAYER_ATTACK1);
    EXPECT_EQ(v_->sequence, 0) << "a suffix the model lacks gives sequence 0";
}

TEST_F(Animation, WaterJumpsAndDeathHaveTheirOwnActivities) {
    // The player still has FL_ONGROUND, so water at this level decides before the ground does.
    v_->waterlevel = 2;
    v_->velocity = Vector(50, 0, 0);
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(p_->m_Activity, ACT_SWIM);
    EXPECT_EQ(v_->sequence, p_->LookupActivity(ACT_SWIM));
    EXPECT_EQ(v_->gait_sequence, 0);
    p_->SetAnimation(PLAYER_ATTACK1);
    EXPECT_EQ(p_->m_Activity, ACT_SWIM) << "no shooting sequence while swimming";
    v_->velocity = g_vecZero;
    p_->SetAnimation(PLAYER_IDLE);
    EXPECT_EQ(p_->m_Activity, ACT_HOVER);

    v_->waterlevel = 0;
    p_->SetAnimation(PLAYER_JUMP);
    EXPECT_EQ(p_->m_Activity, ACT_HOP);
    // The jump gives way to walking only once FL_ONGROUND is back, so the flag is cleared and set
    // again around the next two requests.
    v_->flags &= ~FL_ONGROUND;
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(p_->m_Activity, ACT_HOP) << "an airborne jump plays out";
    v_->flags |= FL_ONGROUND;
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(p_->m_Activity, ACT_WALK);

    p_->SetAnimation(PLAYER_DIE);
    EXPECT_EQ(p_->m_IdealActivity, p_->m_Activity);
    // Which death is played is left open; the activity must only be ACT_DIESIMPLE or a later one.
    EXPECT_GE(p_->m_Activity, ACT_DIESIMPLE);
}

TEST_F(Animation, AFrozenPlayerIsTreatedAsIdleAtRest) {
    p_->EnableControl(0);
    EXPECT_EQ(v_->flags & FL_FROZEN, FL_FROZEN);
    // This speed would run and this request would shoot if the player were free, so both results
    // below come from being frozen.
    v_->velocity = Vector(300, 0, 0);
    p_->SetAnimation(PLAYER_ATTACK1);
    EXPECT_EQ(p_->m_Activity, ACT_WALK);
    EXPECT_EQ(v_->gait_sequence, Seq("deep_idle"));
    p_->EnableControl(1);
    EXPECT_EQ(v_->flags & FL_FROZEN, 0);
}

// The sequences found by name are kept for the model and the weapon: a new
// weapon, or a new model, has its own looked up.
TEST_F(Animation, TheSequencesFollowTheWeaponAndTheModel) {
    v_->velocity = Vector(100, 0, 0);
    p_->SetAnimation(PLAYER_WALK);
    ASSERT_EQ(v_->sequence, Seq("ref_aim_mp5"));
    // Were the two sequences the same, the change of weapon below could not be noticed.
    ASSERT_NE(Seq("ref_aim_mp5"), Seq("ref_aim_shotgun"));

    std::strcpy(p_->m_szWeaponAnimSuffix, "shotgun");
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->sequence, Seq("ref_aim_shotgun"));

    SET_MODEL(p_->edict(), "models/hgibs.mdl");  // no aiming sequence: the first one
    ASSERT_EQ(Seq("ref_aim_shotgun"), -1);
    // At rest the legs ask for deep_idle. A missing aiming sequence falls back to 0, while a
    // missing deep_idle stays -1.
    v_->velocity = Vector();
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->sequence, 0);
    EXPECT_EQ(v_->gait_sequence, -1) << "no deep_idle in this model either";

    // The suffix is still "shotgun", so only the change of model can bring the right sequences
    // back.
    SET_MODEL(p_->edict(), "models/player.mdl");
    p_->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(v_->sequence, Seq("ref_aim_shotgun"));
    EXPECT_EQ(v_->gait_sequence, Seq("deep_idle"));
}

}  // namespace
}  // namespace player_test
