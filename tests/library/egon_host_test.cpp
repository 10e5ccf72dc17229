// The gluon gun and the Froth Gun through the loaded library: the beam's
// damage, effects and uranium, its refusal under water; the stream's push
// and air; the heal charge, its burst, its loss on release and its wait,
// and the dead left unhealed.
#include <string>
#include <vector>

#include "firearms_host.h"

namespace host_test {
namespace {

// Drives the gluon gun in both its modes and judges it by what the server sends and by the
// players' state. ArmEgon must come first in a test: it sets the switches, starts the map, has the
// player pick up the gun and learns the ammunition index that Uranium reads by. The tests then
// hold a fire button, let time run and compare health, ammunition, sounds, events, entities and
// temporary effects. Counts taken over an interval have some slack, since a tick may fall on
// either side of its end.
constexpr int kEgonId = 10;

class EgonTest : public FirearmsTest {
protected:
    // Returns the shooter's slot. The gun brings 20 units of uranium and each extra box 20 more,
    // so 3 boxes give 80. The pool spans y 100 to 256, so the pick-up spot (y -200) and kShooterAt
    // (y 0) both stay dry.
    int ArmEgon(bool froth, int extraBoxes = 0, bool pool = false) {
        S().Command(froth ? "sr_gluon_mod 1" : "sr_gluon_mod 0");
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        // Head hits count plain, so the damage expected does not depend on whether the beam meets
        // the head.
        S().Command("sk_player_head1 1; sk_player_head2 1; sk_player_head3 1");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        if (pool) map.Liquid(Vector(-256, 100, 0), Vector(256, 256, 120));
        map.PointEntity("weapon_egon", Vector(-380, -200, 20));
        for (int i = 0; i < extraBoxes; ++i) map.PointEntity("ammo_egonclip", Vector(-380, -200, 20));
        EXPECT_TRUE(StartMap(map));
        const int slot = S().AddClient("alice");
        RunFrames(5);
        S().SetPos(slot, Vector(-380, -200, kStand), Vector(0, 0, 0));
        RunFrames(80);
        Place(slot, kShooterAt);
        uranium_ = AmmoIndexOf(slot, "weapon_egon");
        return slot;
    }
    int Uranium(int slot) const { return Reserve(slot, uranium_); }
    // Leaves out entities already marked FL_KILLME, which the search can still find until the
    // engine removes them.
    std::vector<edict_s*> Live(const std::string& className) {
        std::vector<edict_s*> found;
        for (edict_s* e : S().FindByClass(className))
            if (!(e->vars.flags & FL_KILLME)) found.push_back(e);
        return found;
    }
    std::vector<const host::RecordedMessage*> Effects(int kind) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) found.push_back(&m);
        return found;
    }
    int Join(const char* name, const Vector& at) {
        const int slot = S().AddClient(name);
        RunFrames(5);
        Place(slot, at, Vector(0, 180, 0));
        return slot;
    }
    int uranium_ = -1;
};

TEST_F(EgonTest, TheGluonBeamBurnsWhatItTouchesUsingUraniumWithItsBeamsAndSpark) {
    const int alice = ArmEgon(false);
    EXPECT_EQ(WeaponId(alice), kEgonId);
    EXPECT_EQ(Uranium(alice), 20);
    const int bob = Target();
    // About 10 ticks of 25 damage fall in the first second, so 400 health keeps him alive through
    // that measurement.
    V(bob).health = 400;
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(1);
    EXPECT_EQ(SoundCount("weapons/egon_windup2.wav"), 1);
    EXPECT_EQ(Events("events/egon_fire.sc").size(), 1u);
    S().RunSeconds(1.0f);
    EXPECT_EQ(Live("beam").size(), 2u) << "the beam and its noise";
    EXPECT_EQ(Live("env_sprite").size(), 1u) << "the spark";
    // 20 a tenth on the beam and a quarter of that around its end, for about a second.
    EXPECT_LE(V(bob).health, 400 - 8 * 25);
    EXPECT_GE(V(bob).health, 400 - 11 * 25);
    const int used = 20 - Uranium(alice);
    EXPECT_GE(used, 4);
    EXPECT_LE(used, 6) << "one every 0.2 s in multiplayer";
    S().RunSeconds(1.2f);
    EXPECT_EQ(SoundCount("weapons/egon_run3.wav"), 1) << "the running sound after 2 s";

    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    EXPECT_TRUE(Live("beam").empty());
    EXPECT_EQ(Events("events/egon_stop.sc").size(), 1u);
    const float hurt = V(bob).health;
    S().RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(V(bob).health, hurt);
}

TEST_F(EgonTest, TheGluonGunClicksUnderWaterAndFiresNothing) {
    const int alice = ArmEgon(false, 0, true);
    Place(alice, Vector(0, 180, 60));
    RunFrames(20);
    // Water level 3 means the eyes are under; the frames before let the engine work it out.
    ASSERT_EQ(V(alice).waterlevel, 3);
    S().ClearSounds();
    Hold(alice, IN_ATTACK, 50);
    EXPECT_GE(SoundCount("weapons/357_cock1.wav"), 1);
    EXPECT_EQ(SoundCount("weapons/egon_windup2.wav"), 0);
    EXPECT_TRUE(Live("beam").empty());
    EXPECT_EQ(Uranium(alice), 20);
}

TEST_F(EgonTest, TheFrothStreamGivesAirUnderWaterPushesByTheThrustAndUsesNoUranium) {
    struct Case {
        const char* thrust;
        int sign;  // of the x movement while facing +x
    };
    // A positive thrust pushes the shooter away from where he faces: at 100 he moves toward -x, at
    // -100 toward +x.
    for (const Case c : {Case{"100", -1}, Case{"0", 0}, Case{"-100", 1}}) {
        SCOPED_TRACE(c.thrust);
        S().Command(std::string("sr_thrust ") + c.thrust);
        const int alice = ArmEgon(true, 0, true);
        Place(alice, Vector(0, 180, 60));
        RunFrames(20);
        ASSERT_EQ(V(alice).waterlevel, 3);
        const size_t before = Effects(114).size();
        const float x = V(alice).origin.x;
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        S().RunSeconds(1.0f);
        // The last renewal may be 0.1 s old, leaving 11.9 s; 11.8 adds a little slack.
        EXPECT_GE(V(alice).air_finished, S().Globals().time + 11.8f) << "air for 12 s, renewed every 0.1 s";
        const size_t trails = Effects(114).size() - before;
        EXPECT_GE(trails, 8u);
        EXPECT_LE(trails, 11u);
        EXPECT_EQ(Uranium(alice), 20);
        const float moved = V(alice).origin.x - x;
        if (c.sign == 0)
            EXPECT_NEAR(moved, 0, 1.0f);
        else
            EXPECT_GT(moved * static_cast<float>(c.sign), 20.0f);
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(5);
    }
}

TEST_F(EgonTest, AFullHealChargeBurstsHealingEveryLivingPlayerByTheGunAndThenWaitsThirtySeconds) {
    const int alice = ArmEgon(true, 3);
    ASSERT_EQ(Uranium(alice), 80);
    const int bob = Join("bob", kShooterAt + Vector(0, 40, 0));
    const int carol = Join("carol", kShooterAt + Vector(0, -40, 0));
    V(alice).health = 20;
    V(bob).health = 20;
    S().Command("mp_forcerespawn 0");  // carol stays dead
    S().ClientCommand(carol, "kill");
    RunFrames(2);
    ASSERT_NE(V(carol).deadflag, DEAD_NO);
    S().Msgs().Clear();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // The burst comes at 5 s, so 4.5 s must show no healing and one second more must show it.
    S().RunSeconds(4.5f);
    EXPECT_FLOAT_EQ(V(bob).health, 20) << "not yet";
    S().RunSeconds(1.0f);
    EXPECT_FLOAT_EQ(V(alice).health, 90) << "the shooter is by his own gun";
    EXPECT_FLOAT_EQ(V(bob).health, 90);
    EXPECT_LE(V(carol).health, 0) << "the dead are not healed";
    // 80 - 50 = 30. The button stays down about half a second past the burst, and that time must
    // cost nothing.
    EXPECT_EQ(Uranium(alice), 30) << "a unit a tenth for 50 ticks";
    EXPECT_GE(SoundCount("debris/beamstart7.wav"), 1);
    bool burst = false;
    // 1000 - 3 x 256 = 232 is what the byte keeps. Checking the count and the speed tells the
    // burst from other bubble effects of the same type.
    for (const auto* b : Effects(113)) burst |= b->writes.at(9).ivalue == 232 && b->writes.at(10).fvalue == -8;
    EXPECT_TRUE(burst) << "the burst's thousand bubbles, as a byte carries them";

    // Within 30 s a new charge does not start.
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // A charge running for 2 s would take about 20 units, so an unchanged 30 shows that none
    // began.
    S().RunSeconds(2.0f);
    EXPECT_EQ(Uranium(alice), 30);
}

TEST_F(EgonTest, ReleasingBeforeTheBurstLosesTheChargeButNotTheUraniumUsed) {
    const int alice = ArmEgon(true, 3);
    V(alice).health = 20;
    Hold(alice, IN_ATTACK2, 200);
    RunFrames(60);
    const int used = 80 - Uranium(alice);
    EXPECT_GE(used, 19);
    EXPECT_LE(used, 21);
    EXPECT_FLOAT_EQ(V(alice).health, 20);
    // This charge starts soon after the first was dropped, so an unfinished charge does not bring
    // on the 30 s wait. It takes 50 of the roughly 60 units left.
    Hold(alice, IN_ATTACK2, 530);
    EXPECT_FLOAT_EQ(V(alice).health, 90) << "a whole new charge of 5 s";
}

}  // namespace
}  // namespace host_test
