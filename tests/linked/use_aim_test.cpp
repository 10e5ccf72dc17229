// The use key and auto-aim on the weapon tests' host: usable objects of the
// test's own in reach and out of it, single, continuous and on/off use, the
// train's controls and a mounted gun, and the aim bent toward a target near
// the crosshair by "sv_aim" and the skill level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "rules/gamerules.h"
#include "weapons_host.h"

namespace weapons_test {

// A usable object with chosen caps that records every use.
class CTestUsable : public CPointEntity {
public:
    // SOLID_NOT keeps the object out of the player's way, and the box is centred on the origin, so
    // the offsets in the tests are measured to its middle.
    void Spawn() override {
        m_pevSelf->solid = SOLID_NOT;
        UTIL_SetSize(m_pevSelf, Vector(-1, -1, -1), Vector(1, 1, 1));
    }
    int ObjectCaps() override { return m_iCaps; }
    void Use(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float value) override {
        // Records stop at 16 to stay inside the arrays, while m_iUses goes on counting, so too
        // many uses still show in the count.
        if (m_iUses < 16) {
            m_rgUseType[m_iUses] = useType;
            m_rgValue[m_iUses] = value;
        }
        m_iUses++;
    }
    // Every spot counts as being at the controls, so the train test needs no control area.
    bool OnControls(entvars_s*) override { return true; }
    // Filled in by Usable once the object has spawned; Spawn does not touch it.
    int m_iCaps;
    int m_iUses;
    int m_rgUseType[16];
    float m_rgValue[16];
};

// A damageable box that auto-aim may pick.
class CTestTarget : public CPointEntity {
public:
    // Solid and marked DAMAGE_AIM, which makes the box a candidate for auto-aim. The wall test
    // turns the same class into a mere obstacle by taking that mark away.
    void Spawn() override {
        m_pevSelf->solid = SOLID_BBOX;
        m_pevSelf->movetype = MOVETYPE_NONE;
        m_pevSelf->takedamage = DAMAGE_AIM;
        m_pevSelf->health = 100;
        UTIL_SetSize(m_pevSelf, Vector(-8, -8, -8), Vector(8, 8, 8));
    }
};

namespace {

constexpr float kPi = 3.14159265f;
float Degrees(float radians) { return radians * 180.0f / kPi; }

class UseKey : public WeaponsHost {
protected:
    // UTIL_SetOrigin comes after Spawn has set the size, so the object is linked at exactly the
    // given point. Returns nullptr when placing fails, which the callers assert on.
    CTestUsable* Usable(int caps, const Vector& at) {
        auto* object = static_cast<CTestUsable*>(Place("use_test_object", at));
        if (!object) return nullptr;
        object->m_iCaps = caps;
        UTIL_SetOrigin(object->m_pevSelf, at);
        return object;
    }
    // Eye height of a standing player at the start.
    Vector Eye(CBasePlayer* player) const { return player->m_pevSelf->origin + player->m_pevSelf->view_ofs; }
    // Counts this player's sounds on the item channel since recording began. The total grows over
    // a test, so callers compare it before and after a press.
    int SoundCount(CBasePlayer* player, const char* sample) const {
        int n = 0;
        for (const host::SoundRecord& s : SoundsOf(player))
            if (s.sample == sample && s.channel == CHAN_ITEM) n++;
        return n;
    }
    // The closing frame with no buttons delivers the release. On/off objects need it for their
    // final 0, and without it the next Press would look like the same key still held.
    void Press(CBasePlayer* player, int frames) {
        Hold(player, IN_USE);
        RunFrames(frames);
        Hold(player, 0);
        RunFrames(1);
    }
};

TEST_F(UseKey, OnlyAnObjectInReachAndAheadIsUsedWithTheSelectSound) {
    struct Case {
        Vector offset;  // from the eye; the view looks along +x
        bool used;
    };
    // Along the axis, 50 units are in reach and 70 are not. The two diagonal offsets are about 42
    // and 45 units long, both in reach, so only direction parts them: the cosine is 0.71 at 45
    // degrees and 0.45 at 63.
    const Case cases[] = {
        {Vector(50, 0, 0), true},    {Vector(70, 0, 0), false},  {Vector(-50, 0, 0), false},
        {Vector(30, 30, 0), true},   {Vector(20, 40, 0), false},  // 45 degrees off is in, 63 is out
    };
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y);
        CTestUsable* object = Usable(FCAP_IMPULSE_USE, Eye(player) + c.offset);
        ASSERT_NE(object, nullptr);
        const int selects = SoundCount(player, "common/wpn_select.wav");
        const int denies = SoundCount(player, "common/wpn_denyselect.wav");
        Press(player, 1);
        EXPECT_EQ(object->m_iUses, c.used ? 1 : 0);
        EXPECT_EQ(SoundCount(player, "common/wpn_select.wav") - selects, c.used ? 1 : 0);
        EXPECT_EQ(SoundCount(player, "common/wpn_denyselect.wav") - denies, c.used ? 0 : 1);
        // UTIL_Remove only marks the entity; the frame after it lets the engine free it, so the
        // next case does not find the old object.
        UTIL_Remove(object);
        RunFrames(1);
    }
}

TEST_F(UseKey, SingleContinuousAndOnOffObjectsAreUsedAsTheirCapsSay) {
    struct Case {
        int caps;
        std::vector<float> values;  // of the uses, in order, over a press held five frames
    };
    // A press lasts five held frames and one released. An impulse object answers to the first
    // frame, a continuous one to each held frame, and an on/off one gets 1 at the press and 0 at
    // the release. The last flag is no use flag, so nothing is called.
    const Case cases[] = {
        {FCAP_IMPULSE_USE, {1}},
        {FCAP_CONTINUOUS_USE, {1, 1, 1, 1, 1}},
        {FCAP_ONOFF_USE, {1, 0}},
        {FCAP_ACROSS_TRANSITION, {}},
    };
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        CTestUsable* object = Usable(c.caps, Eye(player) + Vector(40, 0, 0));
        ASSERT_NE(object, nullptr);
        Press(player, 5);
        // Stops the test on a wrong count, so the loop below does not read records that were not
        // written.
        ASSERT_EQ(object->m_iUses, static_cast<int>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(object->m_rgUseType[i], USE_SET);
            EXPECT_EQ(object->m_rgValue[i], c.values[i]);
        }
        UTIL_Remove(object);
        RunFrames(1);
    }
}

TEST_F(UseKey, APressLetsGoOfAGunAndOfATrainAndTakesTheTrainBack) {
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    entvars_s* vars = player->m_pevSelf;
    // Neither object has to be found by the use search: the gun is reached through m_pTank and the
    // train through groundentity.
    CTestUsable* gun = Usable(0, Vector(300, 300, 64));
    CTestUsable* train = Usable(FCAP_DIRECTIONAL_USE, Vector(-300, 300, 64));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(train, nullptr);
    // The train's speed is judged against the maximum kept in impulse: 100 of 400 is a quarter,
    // which reads as TRAIN_SLOW below.
    train->m_pevSelf->speed = 100;
    train->m_pevSelf->impulse = 400;

    player->m_pTank = gun;
    // PlayerUse is called directly, without a frame to work out the buttons, so the pressed bit is
    // set by hand. It stays set, and each later call in this test counts as a new press.
    player->m_afButtonPressed = IN_USE;
    player->PlayerUse();
    ASSERT_EQ(gun->m_iUses, 1);
    // Letting go of a gun is a use with USE_OFF and value 0, followed by clearing m_pTank; that
    // press does nothing else.
    EXPECT_EQ(gun->m_rgUseType[0], USE_OFF);
    EXPECT_EQ(gun->m_rgValue[0], 0);
    EXPECT_FALSE(player->m_pTank);

    // Standing on the train: a press takes the controls, the next lets go.
    vars->groundentity = train->edict();
    vars->flags |= FL_ONGROUND;
    vars->button = IN_USE;
    player->PlayerUse();
    EXPECT_NE(player->m_afPhysicsFlags & PFLAG_ONTRAIN, 0);
    EXPECT_EQ(player->m_iTrain, TRAIN_SLOW | TRAIN_NEW);
    EXPECT_EQ(SoundCount(player, "plats/train_use1.wav"), 1);
    player->PlayerUse();
    EXPECT_EQ(player->m_afPhysicsFlags & PFLAG_ONTRAIN, 0);
    EXPECT_EQ(player->m_iTrain, 192);

    // Not with the jump key held, nor in the air.
    for (int jumpOrAir : {0, 1}) {
        // The first pass adds the jump key on the ground, and the second drops it but clears
        // FL_ONGROUND, so each condition is tried alone.
        vars->button = jumpOrAir == 0 ? (IN_USE | IN_JUMP) : IN_USE;
        if (jumpOrAir == 1) vars->flags &= ~FL_ONGROUND;
        player->PlayerUse();
        EXPECT_EQ(player->m_afPhysicsFlags & PFLAG_ONTRAIN, 0) << jumpOrAir;
    }
    EXPECT_EQ(train->m_iUses, 0) << "the controls are taken, the train is not used";
}

class AutoAim : public UseKey {
protected:
    void SetUp() override {
        UseKey::SetUp();
        // The skill level is a global that outlives the test. It is saved here and put back in
        // TearDown, so that tests run later keep their own.
        skill_ = g_iSkillLevel;
    }
    void TearDown() override {
        g_iSkillLevel = skill_;
        UseKey::TearDown();
    }
    // Offsets are taken from the gun position, so the box's centre lies at a known angle from the
    // aim.
    CBaseEntity* Target(const Vector& at) {
        CBaseEntity* target = Place("aim_test_target", at);
        if (target) UTIL_SetOrigin(target->m_pevSelf, at);
        return target;
    }
    // Covers all engine calls recorded so far, so only differences between two readings mean
    // anything.
    int CrosshairCalls() {
        int n = 0;
        for (const auto& call : R().calls)
            if (call.name == "SetCrosshairAngle") n++;
        return n;
    }
    int skill_ = 0;
};

TEST_F(AutoAim, TheAimBendsTowardATargetInTheConeBySkillAndSvAim) {
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    const Vector eye = player->GetGunPosition();
    ASSERT_NE(Target(eye + Vector(200, 20, 0)), nullptr);  // 5.71 degrees to the left
    const float toTarget = Degrees(std::atan2(20.0f, 200.0f));
    struct Case {
        const char* svAim;
        int skill;
        float delta;
        float yaw;  // of the answered direction
        int onTarget;
    };
    // The target is atan(20 / 200) = 5.71 degrees off. Skill 2 takes 0.9 of that, 5.14 degrees,
    // and skill 1 takes 0.33, 1.88 degrees; skill 3 or "sv_aim 0" leaves the aim straight. The
    // delta works like the sine of the cone's half angle: 0.17365 is 10 degrees, and 0.05 is under
    // 3, too narrow for this target.
    const Case cases[] = {
        {"1", 2, 0.17365f, toTarget * 0.9f, 0},  // these rules draw no target crosshair above easy
        {"1", 1, 0.17365f, toTarget * 0.33f, 1},
        {"0", 2, 0.17365f, 0, 0},
        {"0", 1, 0.17365f, 0, 0},
        {"1", 3, 0.17365f, 0, 0},
        {"1", 2, 0.05f, 0, 0},  // outside a narrow cone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sv_aim " << c.svAim << " skill " << c.skill << " delta " << c.delta);
        S().Command(std::string("sv_aim ") + c.svAim);
        g_iSkillLevel = c.skill;
        // Clears the deflection and the mark left by the case before, so that each share is
        // measured from a straight aim.
        player->m_vecAutoAimAngles = g_vecZero;
        player->m_fAutoAimOnTarget = 0;
        const Vector aim = player->GetAutoaimVector(c.delta);
        EXPECT_NEAR(aim.Length(), 1.0f, 1e-4f);
        // The view looks along +x, so this angle is the bend itself, positive to the left.
        EXPECT_NEAR(Degrees(std::atan2(aim.y, aim.x)), c.yaw, 0.05f);
        EXPECT_NEAR(aim.z, 0.0f, 1e-3f);
        EXPECT_EQ(player->m_fAutoAimOnTarget, c.onTarget);
    }
}

TEST_F(AutoAim, ADeflectionIsClampedToTheLimitsBeforeTheShare) {
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    S().Command("sv_aim 1");
    g_iSkillLevel = 2;
    const Vector eye = player->GetGunPosition();
    struct Case {
        Vector offset;
        float pitch;  // deflection, view convention (down positive)
        float yaw;
    };
    // atan(57.7 / 100) is 30 degrees: held to 12 first, then 12 x 0.9 = 10.8. Taking the share
    // first would give 27, held to 12. Upward, 35 degrees are held to 25 and become 22.5, negative
    // because pitch counts down as positive.
    const Case cases[] = {
        {Vector(100, 57.7f, 0), 0, 12.0f * 0.9f},     // 30 degrees to the left
        {Vector(100, -57.7f, 0), 0, -12.0f * 0.9f},   // and to the right
        {Vector(100, 0, 70.0f), -25.0f * 0.9f, 0},    // 35 degrees up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.y << " " << c.offset.z);
        CBaseEntity* target = Target(eye + c.offset);
        ASSERT_NE(target, nullptr);
        player->m_vecAutoAimAngles = g_vecZero;
        // The wide cone of 0.9 lets in targets 30 and 35 degrees off, which the narrower delta of
        // the other tests would reject before any limit applied.
        player->GetAutoaimVector(0.9f);
        EXPECT_NEAR(player->m_vecAutoAimAngles.x, c.pitch, 0.01f);
        EXPECT_NEAR(player->m_vecAutoAimAngles.y, c.yaw, 0.01f);
        UTIL_Remove(target);
        RunFrames(1);
    }
}

TEST_F(AutoAim, AWallHidesATargetAndTheCrosshairIsToldOnlyOfChanges) {
    CBasePlayer* player = Join();
    ASSERT_NE(player, nullptr);
    S().Command("sv_aim 1");
    g_iSkillLevel = 2;
    const Vector eye = player->GetGunPosition();
    CBaseEntity* target = Target(eye + Vector(200, 20, 0));
    // Halfway along the same line as the target, (100, 10) against (200, 20), so the trace meets
    // the wall first.
    CBaseEntity* wall = Target(eye + Vector(100, 10, 0));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(wall, nullptr);
    // DAMAGE_NO stops the wall from being picked as a target itself; it can only block.
    wall->m_pevSelf->takedamage = DAMAGE_NO;
    UTIL_SetSize(wall->m_pevSelf, Vector(-2, -40, -40), Vector(2, 40, 40));
    UTIL_SetOrigin(wall->m_pevSelf, wall->m_pevSelf->origin);
    const Vector hidden = player->GetAutoaimVector(0.17365f);
    EXPECT_NEAR(hidden.y, 0.0f, 1e-4f) << "the wall blocks the line to the target";

    UTIL_Remove(wall);
    RunFrames(1);
    // Read after the blocked attempt and the removal, so that the calls counted from here belong
    // to the deflections and resets below.
    const int before = CrosshairCalls();
    player->GetAutoaimVector(0.17365f);
    EXPECT_EQ(CrosshairCalls(), before + 1);
    // The remembered angle is a whole number: 5.14 degrees is kept as 5.
    EXPECT_EQ(player->m_iLastAutoAimY, static_cast<int>(player->m_vecAutoAimAngles.y));
    player->m_vecAutoAimAngles = g_vecZero;
    player->ResetAutoaim();  // nothing to reset: no call
    EXPECT_EQ(CrosshairCalls(), before + 1);
    player->GetAutoaimVector(0.17365f);
    player->ResetAutoaim();
    EXPECT_EQ(player->m_vecAutoAimAngles, g_vecZero);
    EXPECT_EQ(player->m_fAutoAimOnTarget, 0);
    // The first deflection, the second one and the reset that follows it make three calls; the
    // reset with nothing to undo added none.
    EXPECT_EQ(CrosshairCalls(), before + 3) << "the aim once more, then the reset";
}

}  // namespace
}  // namespace weapons_test

// The macro defines a function named after the entity class, through which an entity created by
// that name gets its C++ object. The names must match the strings passed to Place.
LINK_ENTITY_TO_CLASS(use_test_object, weapons_test::CTestUsable)
LINK_ENTITY_TO_CLASS(aim_test_target, weapons_test::CTestTarget)
