// The hand grenade through the loaded library: the throw's speed and lift
// by the view pitch, the fuse counted from the pin pull, a grenade held past
// its fuse, a cooked grenade put away by a switch or by death, the kill
// credited to the thrower, and a grenade-rune carrier's rising blasts.
#include <cmath>

#include "explosives_host.h"

namespace host_test {
namespace {

constexpr int kHandGrenadeId = 12;
constexpr int kFrameRate = 100;
const Vector kThrowerAt{-300, 0, 36};

class HandGrenadeTest : public ExplosivesTest {
protected:
    int ArmWithGrenades(const std::vector<const char*>& extras = {}) {
        std::vector<const char*> pickups = extras;
        pickups.push_back("weapon_handgrenade");
        const int slot = Arm(Arena(), pickups, kThrowerAt);
        RunFrames(100);
        return slot;
    }
    int GrenadeReserve(int slot) { return Reserve(slot, AmmoIndexOf(slot, "weapon_handgrenade")); }
};

TEST_F(HandGrenadeTest, TheThrowsSpeedAndLiftFollowTheViewPitch) {
    struct Case {
        float viewPitch;
        float throwPitch;  // the pitch the grenade leaves along (negative is up)
        float speed;
        int animation;
    } const cases[] = {
        {0, -10, 400, 3},
        {30, 23.3333f, 266.667f, 3},
        {-20, -27.7778f, 471.111f, 3},
        {-28.125f, -35, 500, 4},
        {-45, -50, 500, 4},
        {90, 90, 0, 3},
    };
    // Two pick-ups: ten grenades.
    const int alice = ArmWithGrenades({"weapon_handgrenade"});
    ASSERT_EQ(WeaponId(alice), kHandGrenadeId);
    ASSERT_EQ(GrenadeReserve(alice), 10);
    int reserve = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view pitch " << c.viewPitch);
        V(alice).health = 100;
        const Vector view(c.viewPitch, 0, 0);
        Place(alice, kThrowerAt, view);
        ASSERT_TRUE(S().FindByClass("hand_grenade").empty());
        Hold(alice, IN_ATTACK, 1, view);
        EXPECT_EQ(LastWeaponAnim(alice), 2) << "the pin pull";
        edict_s* grenade = RunUntilFound("hand_grenade", 60);
        ASSERT_NE(grenade, nullptr);
        const entvars_s& g = grenade->vars;
        const float rad = c.throwPitch * static_cast<float>(M_PI) / 180.f;
        EXPECT_NEAR(g.velocity.Length2D(), c.speed * std::cos(rad), 1.0f);
        if (c.speed > 0) {
            EXPECT_NEAR(std::remainder(g.angles.x + c.throwPitch, 360.f), 0.f, 0.5f) << "it leaves along the bent pitch";
        }
        EXPECT_EQ(LastWeaponAnim(alice), c.animation);
        reserve--;
        RunFrames(2);
        EXPECT_EQ(GrenadeReserve(alice), reserve);
        // Out of the way before the next throw.
        V(alice).health = 1000;
        RunFrames(400);
        ASSERT_TRUE(S().FindByClass("hand_grenade").empty()) << "gone after its blast";
    }
}

TEST_F(HandGrenadeTest, TheFuseRunsThreeSecondsFromThePinPullHeldOrNot) {
    const float holds[] = {0.05f, 1.0f, 2.5f};
    const int alice = ArmWithGrenades();
    for (float hold : holds) {
        SCOPED_TRACE(testing::Message() << "held " << hold << " s");
        V(alice).health = 1000;
        // Look up and away so that the grenade flies off.
        Place(alice, kThrowerAt, Vector(-30, 0, 0));
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(-30, 0, 0));
        RunFrames(1);
        const int pin = S().Frame();
        RunFrames(static_cast<int>(hold * kFrameRate));
        S().SetInput(alice, 0, 0, 0, 0, Vector(-30, 0, 0));
        const int blast = RunUntilBlast(400);
        ASSERT_GT(blast, 0);
        // The fuse ends 3 s after the pin; the grenade's next think sets the
        // detonation, which runs one think later.
        EXPECT_GE(blast - pin, 300);
        EXPECT_LE(blast - pin, 322);
        RunFrames(100);
    }
}

TEST_F(HandGrenadeTest, AGrenadeHeldPastItsFuseDropsAtTheHandAndGoesOffAtOnce) {
    const int alice = ArmWithGrenades();
    V(alice).health = 1000;
    Hold(alice, IN_ATTACK, 350);
    const int released = S().Frame();
    edict_s* grenade = RunUntilFound("hand_grenade", 60);
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->vars.velocity.Length2D(), 0.f) << "it only falls";
    const Vector eyes = V(alice).origin + V(alice).view_ofs;
    EXPECT_NEAR((grenade->vars.origin - eyes).Length(), 16.f, 1.f) << "at the hand";
    const int blast = RunUntilBlast(60);
    ASSERT_GT(blast, 0);
    EXPECT_LE(blast - released, 25);
    EXPECT_LT(Health(alice), 1000.f) << "the blast at the hand hurts the cook";
}

TEST_F(HandGrenadeTest, ACookedGrenadePutAwayDropsLiveWithTheRestOfItsFuseAndCostsNothing) {
    // First put away by a switch to the crowbar, then by death.
    const char* const commands[] = {"weapon_crowbar", "kill"};
    const int alice = ArmWithGrenades({"weapon_crowbar"});
    const int grenades = AmmoIndexOf(alice, "weapon_handgrenade");
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        S().ClientCommand(alice, "weapon_handgrenade");
        RunFrames(100);
        ASSERT_EQ(WeaponId(alice), kHandGrenadeId);
        V(alice).health = 1000;
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(1);
        const int pin = S().Frame();
        RunFrames(100);
        S().ClientCommand(alice, command);
        edict_s* grenade = RunUntilFound("hand_grenade", 3);
        ASSERT_NE(grenade, nullptr) << "dropped at once";
        EXPECT_EQ(grenade->vars.velocity.Length2D(), 0.f) << "it only falls";
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        const int blast = RunUntilBlast(400);
        ASSERT_GT(blast, 0);
        EXPECT_GE(blast - pin, 300);
        EXPECT_LE(blast - pin, 322);
        for (const auto* m : ToClient(alice, "AmmoX"))
            if (m->writes.at(0).ivalue == grenades) {
                EXPECT_NE(m->writes.at(1).ivalue, 4) << "nothing was taken";
            }
        RunFrames(50);
    }
}

TEST_F(HandGrenadeTest, TheBlastCreditsTheThrowerWithTheKill) {
    const int alice = ArmWithGrenades();
    const int bob = Join("bob", Vector(-150, 0, 36), {}, Vector(0, 180, 0));
    V(alice).health = 1000;
    V(bob).health = 5;
    const std::size_t lines = S().Logs().LogLines().size();
    // Cooked so that it goes off close ahead of the thrower, by bob.
    Hold(alice, IN_ATTACK, 270);
    ASSERT_GT(RunUntilBlast(100), 0);
    RunFrames(5);
    EXPECT_NE(V(bob).deadflag, DEAD_NO);
    EXPECT_TRUE(SawKill(lines, "alice", "bob", "hand_grenade"));
    EXPECT_EQ(V(alice).frags, 1.f);
}

TEST_F(HandGrenadeTest, AGrenadeRuneCarriersThrowRisesInFourShrinkingBlasts) {
    host::MapBuilder map = Arena();
    map.PointEntity("item_GrenadeRune", kPickupAt + Vector(0, 0, 40));
    const int alice = Arm(map, {"weapon_handgrenade"}, kThrowerAt, Vector(90, 0, 0));
    RunFrames(100);
    ASSERT_NE(V(alice).renderfx, 0) << "the rune's glow: he carries it";
    V(alice).health = 1000;
    S().Msgs().Clear();
    Hold(alice, IN_ATTACK, 2, Vector(90, 0, 0));
    RunFrames(400);
    const auto blasts = Effects(TE_EXPLOSION);
    ASSERT_EQ(blasts.size(), 4u) << "the blast and three more";
    const int scales[] = {59, 41, 27, 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blasts[i]->writes.at(5).ivalue, scales[i]) << i;
    EXPECT_EQ(Effects(TE_BEAMTORUS).size(), 1u);
}

}  // namespace
}  // namespace host_test
