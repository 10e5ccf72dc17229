// The hornet gun through the loaded library: the hornets it carries and
// regrows, tracking hornets and darts that sting, and with the
// modification's switch its five modes: the mode choice, acid spit, the
// freeze ray, the charged lightning bolt (also in water) and the Multizap.
#include <algorithm>
#include <string>
#include <vector>

#include "firearms_host.h"

namespace host_test {
namespace {

// Loads a small map for each case, lets alice pick up the hornet gun with the modification's
// switch off or on, and checks what firing does to her hornets, to bob and to the recorded
// messages and sounds. The modded gun starts in acid spit, and each secondary press moves it one
// mode on, so a test reaches its mode by the number of presses. The last two tests use no gun:
// they spawn the rift and the bouncing bolt directly. Messages pile up until cleared, so most
// counts start from a clear just before the action.
constexpr int kHgunId = 11;

class HornetGunTest : public FirearmsTest {
protected:
    // The deathmatch room (with a pool along +y when asked), the gun under
    // alice, who picks it up and stands at the shooter's spot.
    int ArmGun(bool modded, bool pool = false) {
        // The switch goes before the map starts and the gun is picked up, since it decides how
        // many hornets the pick-up leaves her with.
        S().Command(modded ? "sr_hornet_mod 1" : "sr_hornet_mod 0");
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        if (pool) map.Liquid(Vector(-256, 100, 0), Vector(256, 256, 120));
        map.PointEntity("weapon_hornetgun", Vector(-380, -200, 20));
        EXPECT_TRUE(StartMap(map));
        const int slot = S().AddClient("alice");
        RunFrames(5);
        S().SetPos(slot, Vector(-380, -200, kStand), Vector(0, 0, 0));
        // She now stands on the gun; these 0.8 s give the touch and the draw time to finish before
        // she is moved to her firing spot.
        RunFrames(80);
        Place(slot, kShooterAt);
        // Looked up only now that she has the gun. Hornets() depends on it, so ArmGun must have
        // run before any count of hornets.
        hornetIndex_ = AmmoIndexOf(slot, "weapon_hornetgun");
        return slot;
    }
    int Hornets(int slot) { return Reserve(slot, hornetIndex_); }
    // Stays -1 until ArmGun sets it.
    int hornetIndex_ = -1;
    std::vector<edict_s*> Live(const std::string& className) {
        std::vector<edict_s*> found;
        // An entity marked for removal can still be found for a moment, so those with FL_KILLME
        // are left out. Otherwise a hornet that has just stung would count as flying.
        for (edict_s* e : S().FindByClass(className))
            if (!(e->vars.flags & FL_KILLME)) found.push_back(e);
        return found;
    }
    // Temporary effects of a kind since the messages were cleared.
    std::vector<const host::RecordedMessage*> Effects(int kind) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) found.push_back(&m);
        return found;
    }
    bool SawText(int slot, const std::string& text) const {
        for (const auto* m : server_->ClientMessages(slot))
            for (const auto& w : m->writes)
                if (w.text.find(text) != std::string::npos) return true;
        return false;
    }
    int SoundsStarting(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 can match only at the very start, which makes this a prefix test;
        // each match adds 1.
        for (const host::SoundRecord& s : server_->Sounds()) n += s.sample.rfind(prefix, 0) == 0;
        return n;
    }
    int Join(const char* name, const Vector& at) {
        const int slot = S().AddClient(name);
        RunFrames(5);
        S().SetPos(slot, at);
        RunFrames(2);
        return slot;
    }
    void NextMode(int slot) {
        // The mode changes at most every 0.5 s. The 55 frames after the press outlast that, so
        // calls can follow one another and each one counts.
        Press(slot, IN_ATTACK2);
        RunFrames(55);
    }
};

TEST_F(HornetGunTest, ThePlainGunCarriesEightTheModdedTwelveAndOneRegrowsEveryHalfSecond) {
    struct Case {
        bool modded;
        int full;
    };
    // Each round starts a new map through ArmGun, so the second case takes over nothing from the
    // first.
    for (const Case c : {Case{false, 8}, Case{true, 12}}) {
        SCOPED_TRACE(c.modded);
        const int alice = ArmGun(c.modded);
        EXPECT_EQ(WeaponId(alice), kHgunId);
        EXPECT_EQ(Hornets(alice), c.full) << "a multiplayer pick-up brings 12; the plain gun cuts to 8";
        // Lightning, Multizap, then the freeze ray, whose shot takes all twelve and so leaves the
        // longest way to regrow.
        if (c.modded) NextMode(alice), NextMode(alice), NextMode(alice);  // the freeze ray: all at once
        Press(alice, IN_ATTACK);
        const int after = Hornets(alice);
        EXPECT_EQ(after, c.modded ? 0 : c.full - 1);
        S().RunSeconds(1.05f);
        // Two hornets return in 1.05 s. The freeze ray's 0 becomes 2, while the plain gun's 7
        // would become 9 and stops at its limit of 8.
        EXPECT_EQ(Hornets(alice), std::min(after + 2, c.full));
        S().RunSeconds(10);
        EXPECT_EQ(Hornets(alice), c.full);
        // The modded gun holds 12 at this point, so this checks that hornets over the new limit
        // are cut and not merely kept from growing.
        S().Command("sr_hornet_mod 0");
        RunFrames(2);
        EXPECT_EQ(Hornets(alice), 8) << "the next regrowth follows the switch";
    }
}

TEST_F(HornetGunTest, ATrackingHornetTurnsOntoItsTargetAndStingsForThePlayersHornetDamage) {
    const int alice = ArmGun(false);
    const int bob = Target();
    // 28 units to the side, so a hornet that flew straight on would not be heading at him and the
    // sting shows that it turned.
    Place(bob, Vector(-50, 28, kStand), Vector(0, 180, 0));  // off the line of fire, inside the hornet's view
    S().Msgs().Clear();
    S().ClearSounds();
    Press(alice, IN_ATTACK);
    const auto hornets = Live("hornet");
    ASSERT_EQ(hornets.size(), 1u);
    EXPECT_EQ(hornets[0]->vars.owner, S().ClientEdict(alice));
    EXPECT_NEAR(hornets[0]->vars.velocity.Length(), 300, 1);
    EXPECT_FLOAT_EQ(hornets[0]->vars.dmg, 10) << "deathmatch's fixed player hornet damage";
    // At a speed of 300 this is time for some 450 units of flight.
    S().RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(Health(bob), 90);
    EXPECT_EQ(SoundsStarting("hornet/ag_hornethit"), 1);
    EXPECT_TRUE(Live("hornet").empty());
    const auto trails = Effects(22);
    ASSERT_EQ(trails.size(), 1u);
    // The hornet is gone by now; only its entity number is needed, to show that the trail was tied
    // to it.
    EXPECT_EQ(trails[0]->writes.at(1).ivalue, Number(hornets[0]));
}

TEST_F(HornetGunTest, DartsFlyStraightTenASecondEachCostingOneHornet) {
    const int alice = ArmGun(false);
    const int bob = Target();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // A single frame, so the first dart can be measured while it is still on its way.
    RunFrames(1);
    const auto first = Live("hornet");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0]->vars.velocity.Length(), 1200, 1);
    EXPECT_NEAR(first[0]->vars.velocity.Normalize().x, 1, 0.001f) << "straight along the view";
    // Makes 0.5 s of fire in all. Five darts from eight leave 3, and the limits allow one either
    // way for regrowth and for where the last dart falls.
    RunFrames(49);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    const int left = Hornets(alice);
    EXPECT_GE(left, 2);
    EXPECT_LE(left, 4) << "about five darts in half a second";
    S().RunSeconds(1);
    EXPECT_LT(Health(bob), 100) << "the darts in line with him sting";
}

TEST_F(HornetGunTest, TheSecondaryAttackCyclesTheFiveModesAndTheDrawShowsTheCurrentOne) {
    const int alice = ArmGun(true);
    EXPECT_TRUE(SawText(alice, "HORNET GUN\nSECONDARY FIRE: Switches modes.\nCurrent Mode: Acid Spit"));
    // Listed in the order the presses reach them from acid spit. The fifth press comes back to
    // acid spit, which proves that the cycle closes.
    const char* lines[] = {"\n\nLightning  Mode - 4 per shot", "\n\nMultizap  Mode - 12 per shot",
                           "\n\nFreeze Ray Mode - 12 per shot", "\n\nSnark Launcher Mode - 1 Snark per shot",
                           "\n\nAcid Spit  Mode - 3 per shot"};
    for (const char* line : lines) {
        S().ClearSounds();
        NextMode(alice);
        EXPECT_TRUE(SawText(alice, line)) << line;
        EXPECT_EQ(SoundCount("leech/leech_bite1.wav"), 1);
    }
    // A press held longer still changes the mode only every 0.5 s.
    S().Msgs().Clear();
    // 0.3 s is too short for a second change, so only the first mode after acid spit may be
    // announced.
    Hold(alice, IN_ATTACK2, 30);
    EXPECT_TRUE(SawText(alice, "Lightning  Mode"));
    EXPECT_FALSE(SawText(alice, "Multizap  Mode"));
}

TEST_F(HornetGunTest, AcidSpitCostsThreeAndBurnsAPlayerForThirtyButUnderWaterOnlySprays) {
    // With the head factors at 1 a hit on the head hurts no more than one elsewhere, so the spit
    // takes exactly 30.
    S().Command("sk_player_head1 1; sk_player_head2 1; sk_player_head3 1");
    const int alice = ArmGun(true, true);
    const int bob = Target();
    S().Msgs().Clear();
    Press(alice, IN_ATTACK);
    const auto spit = Live("squidspit");
    ASSERT_EQ(spit.size(), 1u);
    EXPECT_NEAR(spit[0]->vars.velocity.Length(), 1100, 1);
    EXPECT_EQ(Hornets(alice), 9);
    ASSERT_EQ(Effects(110).size(), 1u);
    EXPECT_EQ(Effects(110)[0]->writes.at(8).ivalue, 5) << "five drops";
    S().RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(Health(bob), 70);
    EXPECT_GE(SoundCount("bullchicken/bc_acid1.wav"), 1);
    EXPECT_TRUE(Live("squidspit").empty());

    // Inside the pool, which starts at y = 100 and is 120 deep, with her eyes below the surface.
    Place(alice, Vector(0, 180, 60));
    RunFrames(20);
    ASSERT_EQ(V(alice).waterlevel, 3);
    S().Msgs().Clear();
    RunFrames(30);
    Press(alice, IN_ATTACK);
    EXPECT_TRUE(Live("squidspit").empty());
    ASSERT_EQ(Effects(110).size(), 1u);
    // Under water the spray has 15 drops instead of 5, and no spit entity flies.
    EXPECT_EQ(Effects(110)[0]->writes.at(8).ivalue, 15);
    EXPECT_EQ(Effects(110)[0]->writes.at(9).ivalue, 120);
}

TEST_F(HornetGunTest, TheFreezeRayNeedsTwelveTakesThemAllAndFreezesThePlayerItHits) {
    struct Case {
        const char* freezeTime;
        float frozenFor;
    };
    // A setting of 0.2 still freezes for 0.6 s, while 2 is used as it is.
    for (const Case c : {Case{"0.2", 0.6f}, Case{"2", 2.0f}}) {
        SCOPED_TRACE(c.freezeTime);
        S().Command(std::string("sr_freezetime ") + c.freezeTime);
        const int alice = ArmGun(true);
        const int bob = Target();
        NextMode(alice);
        NextMode(alice);
        NextMode(alice);
        S().Msgs().Clear();
        Press(alice, IN_ATTACK);
        EXPECT_EQ(Hornets(alice), 0);
        EXPECT_NE(V(bob).flags & FL_FROZEN, 0);
        EXPECT_EQ(V(bob).renderfx, 19);
        bool told = false;
        for (const auto* m : server_->ClientMessages(bob)) {
            for (const auto& w : m->writes) {
                if (w.text == "YOU ARE FROZEN!!!") told = true;
            }
        }
        EXPECT_TRUE(told);
        EXPECT_EQ(Effects(0).size(), 1u) << "the ray's beam";
        // Checks on both sides of the end: for 0.6 s he is still frozen at 0.5 s and free at 0.8
        // s.
        S().RunSeconds(c.frozenFor - 0.1f);
        EXPECT_NE(V(bob).flags & FL_FROZEN, 0);
        S().RunSeconds(0.3f);
        EXPECT_EQ(V(bob).flags & FL_FROZEN, 0) << "thawed";
    }
}

TEST_F(HornetGunTest, LightningArmsSixBeamsOneATenthApartThenStrikesForNinetyOncePerPress) {
    S().Command("sk_player_head1 1; sk_player_head2 1; sk_player_head3 1");
    const int alice = ArmGun(true);
    const int bob = Target();
    NextMode(alice);
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    std::vector<int> beams;
    for (int i = 0; i < 8; ++i) {
        // A little more than the 0.1 s between beams, so each sample can find one more. Eight
        // samples cover 0.88 s, enough for six beams and the strike.
        S().RunSeconds(0.11f);
        beams.push_back(static_cast<int>(Live("beam").size()));
    }
    EXPECT_EQ(beams.front(), 1);
    // The highest sample is used because the beams are gone again by the last one, and the strike
    // need not fall on a fixed sample.
    EXPECT_EQ(*std::max_element(beams.begin(), beams.end()), 6);
    EXPECT_EQ(beams.back(), 0) << "cleared when the bolt goes";
    EXPECT_FLOAT_EQ(Health(bob), 10) << "90 of shock";
    EXPECT_EQ(Hornets(alice), 8);
    // Long enough for a second charge and strike if holding the button could start one.
    S().RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(Health(bob), 10) << "held on, the charge does not start again";
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    // The gun has to see the button up before a new press counts; the two frames give it that.
    RunFrames(2);
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(1.0f);
    // Bob has 10 left, so another strike of 90 must kill him.
    EXPECT_NE(V(bob).deadflag, DEAD_NO) << "a second press strikes again";
}

TEST_F(HornetGunTest, LightningInWaterShocksItsHolderEveryOneAndAHalfSecondsAndOpensARiftEachTime) {
    const int alice = ArmGun(true, true);
    NextMode(alice);
    Place(alice, Vector(0, 180, 60));
    RunFrames(20);
    ASSERT_GT(V(alice).waterlevel, 0);
    // Three shocks take at least 300, which would kill her at normal health and end the test
    // early.
    V(alice).health = 5000;
    S().ClearSounds();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(3.2f);
    int shocks = 0;
    for (const host::SoundRecord& s : S().Sounds())
        shocks += s.sample == "debris/zap4.wav" && s.entity == Number(S().ClientEdict(alice));
    EXPECT_EQ(shocks, 3) << "at 0, 1.5 and 3 s";
    // A rift lasts about 8 s in all, so the first is still there at 3.2 s and all three can be
    // counted together.
    EXPECT_EQ(Live("zapgun").size(), 3u) << "a rift each time";
    EXPECT_EQ(Hornets(alice), 12) << "no hornets used";
    EXPECT_LE(V(alice).health, 5000 - 300);
}

TEST_F(HornetGunTest, MultizapArmsThreeBeamsAndItsBoltHitsForNinety) {
    const int alice = ArmGun(true);
    const int bob = Target();
    NextMode(alice);
    NextMode(alice);
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    int most = 0;
    // 0.66 s, sampled as in the lightning test: the three beams appear, and the bolt has gone and
    // struck by the end.
    for (int i = 0; i < 6; ++i) {
        S().RunSeconds(0.11f);
        most = std::max(most, static_cast<int>(Live("beam").size()));
    }
    EXPECT_EQ(most, 3);
    EXPECT_EQ(Hornets(alice), 0);
    // An upper limit only, as the split may strike him a second time and take him below 10.
    EXPECT_LE(Health(bob), 10) << "the bolt's 90, and its split's when it strikes him too";
}

// A rift in a pool, a swimmer in its sight, one behind a wall and one dry.
TEST_F(HornetGunTest, ARiftShocksOnlySwimmersInItsSightOnceASecondAndDrawsItsBeamsInTheWater) {
    S().Command("deathmatch 1");
    S().Command("sr_spawnkilltime 0");
    S().Command("sk_player_head1 1; sk_player_head2 1; sk_player_head3 1");
    host::MapBuilder map = Room();
    map.Liquid(Vector(-256, 0, 0), Vector(256, 256, 120));
    // Stands between the rift at y = 60 and carol at y = 200. She is in the same water, so only
    // the blocked sight can spare her. Bob, at the rift's own y, has a clear line.
    map.Box(Vector(-60, 110, 0), Vector(60, 130, 200));  // a wall inside the pool
    ASSERT_TRUE(StartMap(map));
    // Each joins at the one start and moves off it before the next comes.
    const int bob = Join("bob", Vector(150, 60, 60));
    const int carol = Join("carol", Vector(0, 200, 60));
    const int dave = Join("dave", Vector(0, -150, kStand));
    RunFrames(5);
    // Enough to live through all the rounds, so the loss can be counted to the point.
    for (int slot : {bob, carol, dave}) V(slot).health = 1000;
    S().Msgs().Clear();
    edict_s* rift = S().SpawnEntity("zaprift", {{"origin", "0 60 60"}});
    ASSERT_NE(rift, nullptr);
    EXPECT_STREQ(Str(rift->vars.classname), "zapgun");
    S().RunSeconds(3.5f);
    // A round every second of 0.1 s thinks: three beams, and 30 to each swimmer in sight.
    const auto beams = Effects(0);
    // The rounds are read from the beams, three to each, and then used to work out the damage.
    // Three rounds leave bob 910 and four leave 880, so a round more or less at the edge of the
    // time does not matter.
    const int rounds = static_cast<int>(beams.size()) / 3;
    EXPECT_EQ(beams.size() % 3, 0u);
    EXPECT_GE(rounds, 3);
    EXPECT_LE(rounds, 4);
    EXPECT_FLOAT_EQ(V(bob).health, 1000 - rounds * 30.0f);
    EXPECT_FLOAT_EQ(V(carol).health, 1000) << "behind the wall";
    EXPECT_FLOAT_EQ(V(dave).health, 1000) << "dry";
    for (const auto* b : beams) {
        EXPECT_FLOAT_EQ(b->writes.at(1).fvalue, 0);
        EXPECT_FLOAT_EQ(b->writes.at(2).fvalue, 60) << "from the rift";
        const Vector end(b->writes.at(4).fvalue, b->writes.at(5).fvalue, b->writes.at(6).fvalue);
        // The pool begins at y = 0 and its surface is at z = 120; one unit is allowed on each for
        // rounding.
        EXPECT_GE(end.y, -1.0f);
        EXPECT_LE(end.z, 121.0f) << "inside the water";
        EXPECT_LE((end - Vector(0, 60, 60)).Length(), 1024.5f);
    }
    // Closing only hides the rift. It remains in the map and goes on shocking, as the next checks
    // show.
    EXPECT_NE(rift->vars.effects & EF_NODRAW, 0) << "closed after 3 s";
    S().RunSeconds(2.0f);
    // The messages were not cleared, so this is the total since the rift appeared, and bob's
    // health is again compared with the full 1000.
    const int later = static_cast<int>(Effects(0).size()) / 3;
    EXPECT_GT(later, rounds) << "rounds go on while it waits";
    EXPECT_FLOAT_EQ(V(bob).health, 1000 - later * 30.0f);
    // Brings the total to 8.5 s, past the 3 s open and the 5 s hidden.
    S().RunSeconds(3.0f);
    EXPECT_TRUE(Live("zapgun").empty()) << "gone 5 s after it closed";
}

TEST_F(HornetGunTest, ABoltThatMeetsOnlyWallsBouncesFiveTimesAndHurtsNobody) {
    S().Command("deathmatch 1");
    ASSERT_TRUE(StartMap(Room()));
    const int bob = S().AddClient("bob");
    RunFrames(5);
    // Puts bob well away from the bolt's first line, which runs along x at y = 0.
    S().SetPos(bob, Vector(-200, -200, kStand));
    RunFrames(2);
    S().Msgs().Clear();
    edict_s* bolt = S().SpawnEntity("zapbounce", {{"origin", "100 0 100"}, {"angles", "1 0 0"}});
    ASSERT_NE(bolt, nullptr);
    EXPECT_STREQ(Str(bolt->vars.classname), "multizapper");
    S().RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(Health(bob), 100);
    EXPECT_TRUE(Live("multizapper").empty());
    const auto beams = Effects(0);
    // Five hops with two messages each make ten. More are accepted, since only the first bolt's
    // hops are looked at below.
    ASSERT_GE(beams.size(), 10u);
    // The first bolt's hops, two messages each: widest and brightest first.
    EXPECT_EQ(beams[0]->writes.at(11).ivalue, 50);
    EXPECT_EQ(beams[0]->writes.at(16).ivalue, 250);
    EXPECT_EQ(beams[1]->writes.at(11).ivalue, 50);
    // The bolt starts at x = 100 and flies almost level along +x, so a hop of 128 ends at 228; the
    // tilt of one degree shortens it by only about 0.02.
    EXPECT_NEAR(beams[0]->writes.at(4).fvalue, 228, 0.5f) << "the first hop goes 128 units";
}

}  // namespace
}  // namespace host_test
