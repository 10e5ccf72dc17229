// The rocket launcher through the loaded library: what a pick-up brings,
// the laser spot where its owner looks and the switch that hides it, the
// rocket's launch, ignition with its trail, the blast on contact with the
// switch's damage, a rocket following the spot as its owner turns, the
// holster and reload held back while a guided rocket flies, the spot
// paused for a reload, an owner who leaves with a rocket in the air, and
// bots killing with rockets in a match.
#include <cmath>

#include "firearms_host.h"

namespace host_test {
namespace {

constexpr int kRpgId = 8;

class RpgTest : public FirearmsTest {
protected:
    edict_s* Spot() {
        auto found = S().FindByClass("laser_spot");
        return found.size() == 1 ? found[0] : nullptr;
    }
    std::vector<edict_s*> Rockets() { return S().FindByClass("rpg_rocket"); }
    std::vector<const host::RecordedMessage*> Effects(int type) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == type) found.push_back(&m);
        return found;
    }
    int ModelIndex(const std::string& name) const {
        for (const auto& p : server_->Precaches())
            if (p.kind == "model" && p.name == name) return p.index;
        return -1;
    }
    int Rockets(int slot) { return Reserve(slot, AmmoIndexOf(slot, "weapon_rpg")); }
    std::string ViewModel(int slot) { return Str(V(slot).viewmodel); }
    // Sounds of a sample that play (a stop has volume 0).
    int Played(const std::string& sample) const {
        int n = 0;
        for (const host::SoundRecord& s : server_->Sounds()) n += s.sample == sample && s.volume > 0;
        return n;
    }
};

TEST_F(RpgTest, AMultiplayerPickUpBringsTwoRockets) {
    const int alice = Arm("weapon_rpg");
    EXPECT_EQ(WeaponId(alice), kRpgId);
    EXPECT_EQ(Clip(alice), 1);
    EXPECT_EQ(Rockets(alice), 1) << "the second rocket in reserve";
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kRpgId);
    const auto* row = ListRow(alice, "weapon_rpg");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->writes.at(2).ivalue, 5) << "at most five rockets";
}

TEST_F(RpgTest, ASinglePlayerPickUpBringsOneRocket) {
    const int bob = Arm("weapon_rpg", {}, false);
    EXPECT_EQ(Clip(bob), 1);
    EXPECT_LE(Rockets(bob), 0);
}

TEST_F(RpgTest, TheSpotSitsWhereTheOwnerLooksAndTheSecondaryAttackSwitchesIt) {
    const int alice = Arm("weapon_rpg");
    RunFrames(2);
    edict_s* spot = Spot();
    ASSERT_NE(spot, nullptr);
    const Vector eye = V(alice).origin + V(alice).view_ofs;
    EXPECT_NEAR(spot->vars.origin.x, 256, 0.1f) << "on the wall ahead";
    EXPECT_NEAR(spot->vars.origin.y, eye.y, 0.1f);
    EXPECT_NEAR(spot->vars.origin.z, eye.z, 0.1f);
    EXPECT_EQ(spot->vars.rendermode, 3);
    EXPECT_EQ(spot->vars.renderfx, 14);
    EXPECT_EQ(spot->vars.renderamt, 255);
    EXPECT_EQ(spot->vars.modelindex, ModelIndex("sprites/laserdot.spr"));

    // Looking 45 degrees to the left moves it onto the side wall.
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 45, 0));
    RunFrames(2);
    ASSERT_NE(Spot(), nullptr);
    EXPECT_NEAR(Spot()->vars.origin.y, 256, 0.1f);
    EXPECT_NEAR(Spot()->vars.origin.x, -200 + 256, 0.1f);

    Press(alice, IN_ATTACK2);
    RunFrames(2);
    EXPECT_EQ(Spot(), nullptr) << "guidance off: no spot";
    RunFrames(25);
    Press(alice, IN_ATTACK2);
    RunFrames(2);
    EXPECT_NE(Spot(), nullptr) << "guidance on again";
}

TEST_F(RpgTest, ARocketLeavesClimbingIgnitesWithItsTrailAndBlowsUpOnWhatItHits) {
    S().Command("sr_rpg_mod 0");
    const int alice = Arm("weapon_rpg");
    // Guidance off: the rocket flies where it was aimed.
    Press(alice, IN_ATTACK2);
    RunFrames(25);
    const int bob = Target();
    S().Msgs().Clear();
    S().ClearSounds();
    const Vector gun = V(alice).origin + V(alice).view_ofs;
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(1);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    const auto rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    const entvars_s& r = rockets[0]->vars;
    EXPECT_EQ(r.owner, S().ClientEdict(alice));
    EXPECT_EQ(r.dmg, 120);
    EXPECT_EQ(r.movetype, MOVETYPE_BOUNCE);
    // 30 degrees up at 250.
    EXPECT_NEAR(r.velocity.x, 216.5f, 0.5f);
    EXPECT_NEAR(r.velocity.z, 125.0f, 5.0f);
    EXPECT_NEAR(r.origin.y, gun.y - 8, 0.1f) << "8 to the right of the gun";
    EXPECT_NEAR(r.origin.x, gun.x + 16, 3.0f);
    EXPECT_EQ(r.angles.x, 0.0f);
    const auto fired = Events("events/rpg.sc");
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].flags, 1);
    EXPECT_EQ(fired[0].invoker, Number(S().ClientEdict(alice)));
    RunFrames(1);
    EXPECT_EQ(Clip(alice), 0);

    S().RunSeconds(0.42f);
    const auto trails = Effects(TE_BEAMFOLLOW);
    ASSERT_EQ(trails.size(), 1u) << "ignited 0.4 s after the launch";
    const int expected[] = {TE_BEAMFOLLOW, Number(rockets[0]), ModelIndex("sprites/smoke.spr"), 40, 5, 224, 224, 255, 255};
    ASSERT_EQ(trails[0]->writes.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(trails[0]->writes[i].ivalue, expected[i]) << i;
    EXPECT_EQ(trails[0]->dest, MSG_BROADCAST);
    EXPECT_EQ(Played("weapons/rocket1.wav"), 1);
    EXPECT_EQ(r.movetype, MOVETYPE_FLY);
    EXPECT_EQ(r.effects & 64, 64) << "lit while the motor burns";

    // Bob stands 100 ahead, below the climbing rocket's path at first; the
    // rocket is long past him: it hits the far wall.
    S().RunSeconds(1.0f);
    EXPECT_EQ(Effects(TE_EXPLOSION).size(), 1u);
    EXPECT_TRUE(Rockets().empty() || Rockets()[0]->vars.effects & EF_NODRAW);
    (void)bob;
}

TEST_F(RpgTest, TheSwitchLowersARocketsDamage) {
    S().Command("sr_rpg_mod 1");
    const int alice = Arm("weapon_rpg");
    Press(alice, IN_ATTACK);
    const auto rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    EXPECT_EQ(rockets[0]->vars.dmg, 100);
}

TEST_F(RpgTest, AGuidedRocketTurnsTowardTheSpotAsItsOwnerLooksAway) {
    const int alice = Arm("weapon_rpg");
    Press(alice, IN_ATTACK);
    S().RunSeconds(0.45f);
    // The owner looks 30 degrees to the left: the spot goes to the side wall ahead.
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 30, 0));
    S().RunSeconds(0.3f);
    const auto rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    edict_s* spot = Spot();
    ASSERT_NE(spot, nullptr);
    const Vector toSpot = (spot->vars.origin - rockets[0]->vars.origin).Normalize();
    const Vector heading = rockets[0]->vars.velocity.Normalize();
    EXPECT_GT(DotProduct(toSpot, heading), 0.98f) << "it heads for the spot";
    EXPECT_GT(rockets[0]->vars.velocity.y, 50.0f) << "to the left";
}

// The switch back to the last weapon asks the launcher; selecting a
// weapon by name does not.
TEST_F(RpgTest, WhileAGuidedRocketFliesTheLauncherIsNeitherPutAwayNorReloadedUntilGuidanceGoesOff) {
    const int alice = Arm("weapon_rpg", {"weapon_crowbar"});
    ASSERT_TRUE(S().ClientCommand(alice, "weapon_crowbar"));
    RunFrames(60);
    ASSERT_TRUE(S().ClientCommand(alice, "weapon_rpg"));
    RunFrames(80);
    ASSERT_EQ(ViewModel(alice), "models/v_rpg.mdl");
    Press(alice, IN_ATTACK);
    RunFrames(10);
    ASSERT_EQ(Rockets().size(), 1u);
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(2);
    EXPECT_EQ(ViewModel(alice), "models/v_rpg.mdl") << "not put away";
    Hold(alice, IN_RELOAD, 30);
    EXPECT_EQ(Clip(alice), 0) << "not reloaded";
    EXPECT_NE(LastWeaponAnim(alice), 2);

    Press(alice, IN_ATTACK2);  // guidance off
    RunFrames(25);
    Hold(alice, IN_RELOAD, 5);
    EXPECT_EQ(LastWeaponAnim(alice), 2) << "the reload starts at once";
    RunFrames(220);
    EXPECT_EQ(Clip(alice), 1);
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(60);
    EXPECT_EQ(ViewModel(alice), "models/v_crowbar.mdl") << "and put away";
    EXPECT_EQ(Spot(), nullptr);
}

TEST_F(RpgTest, TheReloadWaitsForTheGuidedRocketAndPausesTheSpotForItsTime) {
    const int alice = Arm("weapon_rpg");
    Press(alice, IN_ATTACK);
    // The empty launcher reloads by itself, but not while its rocket flies.
    int hiddenAt = -1;
    for (int frame = 0; frame < 200 && hiddenAt < 0; ++frame) {
        RunFrames(1);
        edict_s* spot = Spot();
        ASSERT_NE(spot, nullptr);
        if (spot->vars.effects & EF_NODRAW) {
            hiddenAt = frame;
            EXPECT_TRUE(Rockets().empty() || (Rockets()[0]->vars.effects & EF_NODRAW)) << "the rocket has ended";
        }
    }
    ASSERT_GE(hiddenAt, 0) << "the reload hides the spot";
    EXPECT_EQ(LastWeaponAnim(alice), 2);
    S().RunSeconds(2.0f);
    EXPECT_EQ(Spot()->vars.effects & EF_NODRAW, EF_NODRAW);
    S().RunSeconds(0.2f);
    EXPECT_EQ(Spot()->vars.effects & EF_NODRAW, 0) << "back after 2.1 s";
    EXPECT_EQ(Clip(alice), 1);
}

TEST_F(RpgTest, AnOwnerWhoLeavesTakesHisSpotAlongAndHisRocketStillEnds) {
    const int alice = Arm("weapon_rpg");
    const int bob = Target();
    Place(bob, Vector(-100, 200, kStand));
    Press(alice, IN_ATTACK);
    RunFrames(5);
    ASSERT_EQ(Rockets().size(), 1u);
    ASSERT_TRUE(S().DropClient(alice));
    RunFrames(2);
    EXPECT_EQ(Spot(), nullptr) << "the spot goes with the launcher";
    S().RunSeconds(2.5f);
    EXPECT_EQ(Effects(TE_EXPLOSION).size(), 1u);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}


// Host bots armed with the rocket launcher on a bundled map: rockets kill,
// the kill lines name them.
TEST_F(RpgTest, BotsKillEachOtherWithRocketsInAMatch) {
    S().Command("deathmatch 1");
    S().Command("mp_forcerespawn 1");
    S().Command("mp_fraglimit 50");
    S().Command("sr_guns rpg");
    S().Command("sr_ammo rpgclip;rpgclip");
    ASSERT_TRUE(S().StartMap("sorrel_cistern"));
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(S().AddClient("bot" + std::to_string(i), {}, true), i);
    int rocketKills = 0;
    for (int second = 0; second < 120 && rocketKills == 0; ++second) {
        S().RunSeconds(1);
        rocketKills = 0;
        for (const std::string& line : S().Logs().LogLines())
            rocketKills += line.find("\" killed \"") != std::string::npos && line.find(" with \"rpg_rocket\"") != std::string::npos;
    }
    EXPECT_GE(rocketKills, 1);
    EXPECT_FALSE(S().FindByClass("laser_spot").empty()) << "the bots' launchers project their spots";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
