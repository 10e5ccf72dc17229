// The submachine gun through the loaded library: what a pick-up brings,
// the rate of fire and the bullets' spread, the reload, its switch's text
// and grenade limit, the clicks of an empty launcher, and the contact
// grenades it launches: where they leave, their event, damage and delays.
#include "firearms_host.h"

namespace host_test {
namespace {

// Compared both with the weapon the player holds and with the first value of the WeapPickup
// message, so the two must carry the same id.
constexpr int kMp5Id = 4;

using Mp5Test = FirearmsTest;

// Looks only at messages sent to this slot, and a substring within a single write is enough. Text
// split over two writes would not be found.
bool SawText(host::Server& s, int slot, const std::string& text) {
    for (const auto* m : s.ClientMessages(slot))
        for (const auto& w : m->writes)
            if (w.text.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(Mp5Test, APickUpBringsTwentyFiveRoundsAndTheSwitchSetsTheGrenadeLimitAndText) {
    // The switch has to be set before Arm, because the limit in the weapon's list row is the one
    // taken at level start. Setting it afterwards would leave the row at 10.
    S().Command("sr_mp5_mod 1");
    const int alice = Arm("weapon_mp5");
    EXPECT_TRUE(S().FindByClass("weapon_mp5").empty()) << "the second name becomes the first";
    EXPECT_EQ(WeaponId(alice), kMp5Id);
    EXPECT_EQ(Clip(alice), 25);
    const auto* row = ListRow(alice, "weapon_9mmAR");
    ASSERT_NE(row, nullptr);
    // Write 4 of the row is the grenade limit: 5 with the switch on, 10 with it off, as the next
    // test checks.
    EXPECT_EQ(row->writes.at(4).ivalue, 5) << "the level start's limit with the switch";
    EXPECT_GT(AmmoIndexOf(alice, "weapon_9mmAR", true), 0) << "the grenade kind is registered";
    EXPECT_TRUE(SawText(S(), alice, "Contact grenade damage is lowered."));
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kMp5Id);
}

TEST_F(Mp5Test, WithTheSwitchOffTheLimitIsTenAndNoTextShows) {
    S().Command("sr_mp5_mod 0");
    const int alice = Arm("weapon_9mmAR");
    const auto* row = ListRow(alice, "weapon_9mmAR");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->writes.at(4).ivalue, 10);
    EXPECT_FALSE(SawText(S(), alice, "Contact grenade"));
    EXPECT_EQ(Clip(alice), 25);
}

TEST_F(Mp5Test, ItFiresTenRoundsASecondAlongTheSharedSpreadAndReloadsFromTheReserve) {
    const int alice = Arm("weapon_9mmAR", {"ammo_9mmAR"});
    const int nine = AmmoIndexOf(alice, "weapon_9mmAR");
    EXPECT_EQ(Reserve(alice, nine), 50);
    S().ClearTraces();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(1);
    // The seed is read right after the single frame that fired, before more frames run, so that
    // PelletEnds can repeat the very spread of this shot.
    const unsigned seed = Seed(alice);
    const auto shots = ShotTraces(alice);
    ASSERT_EQ(shots.size(), 1u);
    const Vector gun = V(alice).origin + V(alice).view_ofs;
    // A spread of 0.02618 over 8192 units is about 214 units sideways, so a tolerance of 0.05
    // holds only if seed, start point and cone all agree with the library's.
    const Vector expected = PelletEnds(seed, 1, gun, Vector(0.02618f, 0.02618f, 0), 8192)[0];
    EXPECT_NEAR(shots[0].end.x, expected.x, 0.05f);
    EXPECT_NEAR(shots[0].end.y, expected.y, 0.05f);
    EXPECT_NEAR(shots[0].end.z, expected.z, 0.05f);
    // With the first frame this makes 105 held frames of 10 ms. Shots 0.11 s apart fall on frames
    // 1, 12, 23 and so on up to 100, which is ten; the eleventh would need frame 111.
    RunFrames(104);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    EXPECT_EQ(Events("events/mp5.sc").size(), 10u) << "every 0.1 s (the countdown's last frame rounds it to 0.11)";
    EXPECT_EQ(Clip(alice), 15);
    Press(alice, IN_RELOAD);
    EXPECT_EQ(LastWeaponAnim(alice), 3);
    RunFrames(160);
    // The reload tops the clip up and keeps the rounds left in it: 15 + 35 = 50, and the reserve
    // drops from 50 to 15.
    EXPECT_EQ(Clip(alice), 50);
    EXPECT_EQ(Reserve(alice, nine), 15);
}

TEST_F(Mp5Test, WithoutGrenadesTheLauncherClicksAndUnderWaterBothAttacksClick) {
    S().Command("deathmatch 1");
    S().Command("sr_spawnkilltime 0");
    host::MapBuilder map = Room();
    // The water fills only part of the room. The gun lies outside it, so the empty launcher is
    // tried dry first and the same player is then moved in.
    map.Liquid(Vector(-256, 100, 0), Vector(256, 256, 200));
    map.PointEntity("weapon_9mmAR", Vector(-380, -200, 20));
    ASSERT_TRUE(StartMap(map));
    const int alice = S().AddClient("alice");
    RunFrames(5);
    S().SetPos(alice, Vector(-380, -200, kStand), Vector(0, 0, 0));
    RunFrames(80);
    ASSERT_EQ(Clip(alice), 25);
    S().ClearSounds();
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1);
    EXPECT_TRUE(Events("events/mp52.sc").empty());

    Place(alice, Vector(0, 180, 60));
    RunFrames(10);
    ASSERT_EQ(V(alice).waterlevel, 3);
    for (int button : {IN_ATTACK, IN_ATTACK2}) {
        // Cleared before the idle frames, so a stray click while no button is down would count
        // too. The 30 held frames must then give exactly one click, not one a frame.
        S().ClearSounds();
        RunFrames(30);
        Hold(alice, button, 30);
        EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1) << button;
    }
    EXPECT_TRUE(Events("events/mp5.sc").empty());
    EXPECT_EQ(Clip(alice), 25);
}


// The grenades lying in the room, with their entity numbers.
std::vector<edict_s*> Grenades(host::Server& s) { return s.FindByClass("grenade"); }

// The first write of a temporary entity message is its effect type. The empty check comes before
// that read, and each match adds one to the count.
std::size_t Explosions(host::Server& s) {
    std::size_t n = 0;
    for (const host::RecordedMessage& m : s.Msgs().All())
        n += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == TE_EXPLOSION;
    return n;
}

TEST_F(Mp5Test, AGrenadeLeavesTheEyeAtEightHundredWithItsEventAndBlowsUpOnTheFirstThingItTouches) {
    S().Command("sr_mp5_mod 0");
    const int alice = Arm("weapon_9mmAR", {"ammo_ARgrenades"});
    const int grenadeIndex = AmmoIndexOf(alice, "weapon_9mmAR", true);
    EXPECT_EQ(Reserve(alice, grenadeIndex), 2);
    const int bob = Target();
    const Vector eye = V(alice).origin + V(alice).view_ofs;
    // Drops the messages of the set-up, so that the explosion count further down covers only this
    // launch.
    S().Msgs().Clear();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(1);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    const auto flying = Grenades(S());
    ASSERT_EQ(flying.size(), 1u);
    // This is a reference to the live entity, not a copy, so the checks on it come before any
    // further frame moves or removes the grenade.
    const entvars_s& g = flying[0]->vars;
    EXPECT_EQ(g.owner, S().ClientEdict(alice));
    EXPECT_EQ(g.dmg, 100);
    EXPECT_NEAR(g.velocity.x, 800, 0.01f);
    EXPECT_NEAR(g.velocity.y, 0, 0.01f);
    EXPECT_NEAR(g.origin.y, eye.y, 0.01f);
    EXPECT_GE(g.origin.x, eye.x + 16 - 0.01f) << "16 ahead of the eye";
    // One 10 ms frame at 800 units a second is 8 units, hence the window from 16 to 24 ahead of
    // the eye.
    EXPECT_LE(g.origin.x, eye.x + 16 + 8 + 0.01f) << "and at most one frame's flight further";
    EXPECT_NEAR(g.origin.z, eye.z, 0.1f);

    const auto events = Events("events/mp52.sc");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].flags, 1);
    EXPECT_EQ(events[0].invoker, Number(S().ClientEdict(alice)));
    EXPECT_EQ(events[0].fparam1, 0);
    EXPECT_EQ(events[0].fparam2, 0);
    // Or-ing the four values gives 0 only when each of them is 0.
    EXPECT_EQ(events[0].iparam1 | events[0].iparam2 | events[0].bparam1 | events[0].bparam2, 0);
    EXPECT_EQ(events[0].origin, Vector(0, 0, 0));
    RunFrames(1);
    EXPECT_EQ(Reserve(alice, grenadeIndex), 1);

    // Bob stands 100 ahead: the grenade goes off on him.
    RunFrames(20);
    // From 16 ahead of the eye, Bob's centre is 84 units off, at most 11 frames at 8 units each,
    // so 20 frames are enough.
    EXPECT_EQ(Explosions(S()), 1u);
    EXPECT_LT(Health(bob), 100);
    S().RunSeconds(0.5f);
    EXPECT_TRUE(Grenades(S()).empty()) << "gone after its smoke";
}

// Six grenades, the switch set after the pick-ups, the launcher held for
// two seconds at the far wall (out of the blasts' reach): the first
// grenade's damage and the launches.
class Mp5LauncherTest : public Mp5Test {
protected:
    // The switch is off during the pick-ups so that each brings two grenades, and six outlast the
    // launches expected here. Only then is the value under test set, which shows that damage and
    // delay follow the switch at launch, not at pick-up.
    void Check(const char* switchValue, float damage, std::size_t launches) {
        S().Command("sr_mp5_mod 0");
        const int alice = Arm("weapon_9mmAR", {"ammo_ARgrenades", "ammo_ARgrenades", "ammo_ARgrenades"});
        EXPECT_EQ(Reserve(alice, AmmoIndexOf(alice, "weapon_9mmAR", true)), 6);
        S().Command(std::string("sr_mp5_mod ") + switchValue);
        S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
        RunFrames(1);
        const auto flying = Grenades(S());
        ASSERT_EQ(flying.size(), 1u);
        EXPECT_EQ(flying[0]->vars.dmg, damage);
        // 205 held frames leave a little slack for rounding: launches a second apart fall near
        // frames 1, 102 and 203, making three. A longer delay leaves room for only two.
        RunFrames(204);
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(1);
        EXPECT_EQ(Events("events/mp52.sc").size(), launches);
        EXPECT_EQ(Health(alice), 100);
    }
};

TEST_F(Mp5LauncherTest, WithTheSwitchOffGrenadesGoEverySecondAndHitForAHundred) { Check("0", 100, 3); }

TEST_F(Mp5LauncherTest, TheSwitchTurnedOnMidLevelSlowsTheNextGrenadesAndLowersTheirDamageAtOnce) { Check("1", 80, 2); }

TEST_F(Mp5Test, AfterAGrenadeTheGunWaitsASecondBeforeItFiresAgain) {
    const int alice = Arm("weapon_9mmAR", {"ammo_ARgrenades"});
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(Events("events/mp52.sc").size(), 1u);
    Hold(alice, IN_ATTACK, 90);
    EXPECT_TRUE(Events("events/mp5.sc").empty());
    // The first 90 frames end short of the second and these 20 carry the hold past it. At least
    // one shot is asked for, since the exact count depends on where in the hold the wait ends.
    Hold(alice, IN_ATTACK, 20);
    EXPECT_GE(Events("events/mp5.sc").size(), 1u);
}

TEST_F(Mp5Test, TheLastGrenadeEmptiesTheLauncherWhichThenClicks) {
    S().Command("sr_mp5_mod 1");
    const int alice = Arm("weapon_9mmAR", {"ammo_ARgrenades"});
    const int grenadeIndex = AmmoIndexOf(alice, "weapon_9mmAR", true);
    EXPECT_EQ(Reserve(alice, grenadeIndex), 1) << "one a pick-up with the switch";
    Press(alice, IN_ATTACK2);
    RunFrames(1);
    EXPECT_EQ(Reserve(alice, grenadeIndex), 0);
    // Two seconds let the delay after the launch run out, so the second press is answered by the
    // empty launcher and not swallowed by the wait.
    RunFrames(200);
    S().ClearSounds();
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1);
    // Still the one event from the first press: the click launched nothing.
    EXPECT_EQ(Events("events/mp52.sc").size(), 1u);
}

}  // namespace
}  // namespace host_test
