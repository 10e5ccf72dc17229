// The 9 mm handgun and the .357 through the loaded library: picked up,
// fired at a second player, emptied, reloaded, zoomed; their events, timers,
// damage and the bullets' lines in the host's trace record.
#include "firearms_host.h"

namespace host_test {
namespace {

constexpr int kGlockId = 2;
constexpr int kPythonId = 3;
constexpr int kChest = 2;  // the hit group the target is struck in

using PistolsTest = FirearmsTest;

TEST_F(PistolsTest, APickedUpHandgunIsDrawnWithAFullClipAndItsListRow) {
    // Armed by the second class name on purpose: the list row further down is looked up under the
    // first one, so both names have to end in the same weapon.
    const int alice = Arm("weapon_glock");
    EXPECT_TRUE(S().FindByClass("weapon_glock").empty()) << "the second name becomes the first";
    EXPECT_EQ(WeaponId(alice), kGlockId);
    EXPECT_EQ(Clip(alice), 17);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/v_9mmhandgun.mdl");
    EXPECT_STREQ(Str(V(alice).weaponmodel), "models/p_9mmhandgun.mdl");
    // The row is checked by the position of each write in the message, so a change in the order of
    // its fields fails here just as a wrong value does.
    const auto* row = ListRow(alice, "weapon_9mmhandgun");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->writes.at(2).ivalue, 250);  // carry limit
    EXPECT_EQ(row->writes.at(5).ivalue, 1);    // HUD slot
    EXPECT_EQ(row->writes.at(7).ivalue, kGlockId);
    EXPECT_TRUE(ToClient(alice, "WeapPickup").empty()) << "the handgun announces no pick-up";
}

TEST_F(PistolsTest, EachHandgunShotSpendsARoundHitsTheTargetAndSendsItsEvent) {
    struct Case {
        int button;
        const char* event;
    } const cases[] = {{IN_ATTACK, "events/glock1.sc"}, {IN_ATTACK2, "events/glock2.sc"}};
    const int alice = Arm("weapon_9mmhandgun");
    const int bob = Target();
    // Damage can depend on the part of the body that is hit. Pinning the group lets the loss of
    // health below be checked as an exact 12.
    S().ForceHitGroup(S().EdictNumber(S().ClientEdict(bob)), kChest);
    int clip = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const float before = Health(bob);
        // Events pile up over the whole test, so each case counts from what was there before its
        // own press.
        const std::size_t events = Events(c.event).size();
        Press(alice, c.button);
        // 40 frames are 0.4 s, longer than either button's cycle, so the next case's press is not
        // refused as too early.
        RunFrames(40);
        clip--;
        EXPECT_EQ(Clip(alice), clip);
        const auto sent = Events(c.event);
        ASSERT_EQ(sent.size(), events + 1);
        EXPECT_EQ(sent.back().flags, 1);
        EXPECT_EQ(sent.back().invoker, alice);
        EXPECT_EQ(sent.back().bparam1, 0) << "rounds are left";
        EXPECT_FLOAT_EQ(before - Health(bob), 12.f) << "the deathmatch 9 mm damage";
    }
}

TEST_F(PistolsTest, HeldButtonsFireAtEachShotsCycle) {
    struct Case {
        int button;
        const char* event;
        // A shot goes off at once and then one per cycle: 0, 0.3, 0.6 and 0.9 s make 4, and 0,
        // 0.2, 0.4, 0.6 and 0.8 s make 5.
        std::size_t shots;  // in 0.95 s: cycles of 0.3 s and 0.2 s
    } const cases[] = {{IN_ATTACK, "events/glock1.sc", 4}, {IN_ATTACK2, "events/glock2.sc", 5}};
    const int alice = Arm("weapon_9mmhandgun");
    int clip = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Hold(alice, c.button, 95);
        // The pause lets the last shot's cycle run out before the other button is held.
        RunFrames(50);
        EXPECT_EQ(Events(c.event).size(), c.shots);
        // The clip goes from 17 to 13 and then to 8, so it does not run empty and no reload can
        // disturb the count.
        clip -= static_cast<int>(c.shots);
        EXPECT_EQ(Clip(alice), clip);
    }
}

TEST_F(PistolsTest, TheBulletFollowsTheSharedSpreadOfTheCommandsSeed) {
    struct Case {
        int button;
        float spread;
    } const cases[] = {{IN_ATTACK, 0.01f}, {IN_ATTACK2, 0.1f}};
    const int alice = Arm("weapon_9mmhandgun");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spread);
        RunFrames(40);
        // Cleared after the wait, so that the one trace expected below belongs to this case's
        // shot.
        S().ClearTraces();
        // The button is down for exactly one frame, and the seed is read before any other command
        // runs. A later command would bring its own seed, and the end computed from it would not
        // match the shot.
        S().SetInput(alice, 0, 0, 0, c.button, Vector(0, 0, 0));
        RunFrames(1);
        const unsigned seed = Seed(alice);
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        const auto shots = ShotTraces(alice);
        ASSERT_EQ(shots.size(), 1u);
        const Vector gun = V(alice).origin + V(alice).view_ofs;
        // The expected end is worked out from the seed, the eye position, the spread and a range
        // of 8192 units, then compared with the trace the host recorded.
        const Vector expected = PelletEnds(seed, 1, gun, Vector(c.spread, c.spread, 0), 8192)[0];
        EXPECT_NEAR(shots[0].end.x, expected.x, 0.05f);
        EXPECT_NEAR(shots[0].end.y, expected.y, 0.05f);
        EXPECT_NEAR(shots[0].end.z, expected.z, 0.05f);
        // Over 8192 units a spread of 0.01 is worth up to about 82 units sideways, so half a unit
        // is enough to tell a spread shot from a straight one.
        EXPECT_GT((shots[0].end - (gun + Vector(8192, 0, 0))).Length(), 0.5f) << "spread, not straight ahead";
    }
}

TEST_F(PistolsTest, TheLastRoundIsMarkedAnEmptyClipClicksOnceAndAReloadRefillsFromTheReserve) {
    const int alice = Arm("weapon_9mmhandgun", {"ammo_9mmclip"});
    const int nine = AmmoIndexOf(alice, "weapon_9mmhandgun");
    ASSERT_GT(nine, 0);
    EXPECT_EQ(Reserve(alice, nine), 17) << "the clip pick-up";
    // Three shots, then a reload of what they left out.
    for (int i = 0; i < 3; ++i) {
        // The second button is used for its short cycle: 25 frames cover its 0.2 s, and three
        // shots take the clip from 17 to 14.
        Press(alice, IN_ATTACK2);
        RunFrames(25);
    }
    ASSERT_EQ(Clip(alice), 14);
    Press(alice, IN_RELOAD);
    EXPECT_EQ(LastWeaponAnim(alice), 6) << "reload with rounds left";
    // 1.4 s and then 0.2 s more bracket the moment at 1.5 s when the rounds move. Three go in,
    // which leaves 17 - 3 = 14 in the reserve.
    RunFrames(140);
    EXPECT_EQ(Clip(alice), 14) << "not before 1.5 s";
    RunFrames(20);
    EXPECT_EQ(Clip(alice), 17);
    EXPECT_EQ(Reserve(alice, nine), 14);

    // Empty the clip: the last shot's event says so, and letting go reloads
    // from empty by itself.
    Hold(alice, IN_ATTACK2, 17 * 21);
    const auto rapid = Events("events/glock2.sc");
    // The 3 shots from before the first reload count too: 3 + 17 = 20.
    ASSERT_EQ(rapid.size(), 20u);
    EXPECT_EQ(rapid.back().bparam1, 1) << "the clip is now empty";
    EXPECT_EQ(rapid[rapid.size() - 2].bparam1, 0);
    EXPECT_EQ(LastWeaponAnim(alice), 5) << "the reload from empty";
    RunFrames(160);
    // The reserve holds fewer rounds than the clip, so all 14 go in and nothing is left for
    // another reload.
    EXPECT_EQ(Clip(alice), 14);
    EXPECT_EQ(Reserve(alice, nine), 0);

    // With nothing left anywhere a held button clicks once and reloads nothing.
    Hold(alice, IN_ATTACK2, 14 * 21);
    ASSERT_EQ(Clip(alice), 0);
    S().ClearSounds();
    Hold(alice, IN_ATTACK, 60);
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1) << "the click waits for the idle";
    // Together with the 60 held frames this makes 1.6 s, time enough for a reload to finish if one
    // had wrongly begun.
    RunFrames(100);
    EXPECT_EQ(Clip(alice), 0);
    // 20 shots from before and the 14 just fired. The held first button has added none.
    EXPECT_EQ(Events("events/glock2.sc").size(), 34u);
}

TEST_F(PistolsTest, TheRevolverHitsHardAnnouncesItsPickUpAndFiresEveryThreeQuartersOfASecond) {
    const int alice = Arm("weapon_python");
    ASSERT_EQ(WeaponId(alice), kPythonId);
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kPythonId);
    EXPECT_EQ(Clip(alice), 6);
    EXPECT_STREQ(Str(V(alice).weaponmodel), "models/p_357.mdl");

    const int bob = Target();
    S().ForceHitGroup(S().EdictNumber(S().ClientEdict(bob)), kChest);
    Hold(alice, IN_ATTACK, 160);  // shots at 0, 0.75 and 1.5 s
    EXPECT_EQ(Events("events/python.sc").size(), 3u);
    EXPECT_EQ(Clip(alice), 3);
    // Three hits would come to 120, but the limit asks for two, so it holds for a living target
    // and a dead one alike.
    EXPECT_LE(Health(bob), 100.f - 80.f) << "two shots of 40 kill him or leave him at 20";
}

TEST_F(PistolsTest, TheRevolverZoomTogglesInDeathmatchAndAReloadEndsIt) {
    const int alice = Arm("weapon_357", {"ammo_357"});
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 40.f);
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 40.f) << "0.5 s between toggles";
    RunFrames(50);
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 0.f);
    RunFrames(50);
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(V(alice).field_of_view, 40.f);
    // A shot leaves room in the clip, so the reload has something to do. The 80 frames after it
    // outlast the 0.75 s cycle.
    Press(alice, IN_ATTACK);
    RunFrames(80);
    Press(alice, IN_RELOAD);
    EXPECT_EQ(V(alice).field_of_view, 0.f) << "the reload returns the view";
    EXPECT_EQ(LastWeaponAnim(alice), 3);
}

TEST_F(PistolsTest, OutsideDeathmatchTheRevolverHasNoZoomAndNoScope) {
    const int alice = Arm("weapon_357", {}, false);
    Press(alice, IN_ATTACK2);
    RunFrames(10);
    EXPECT_EQ(V(alice).field_of_view, 0.f);
    // The engine's own messages carry no name. In its weapon animation message the first write is
    // the sequence and the second the body, which has to stay 0 for a revolver without its scope.
    for (const auto* m : server_->ClientMessages(alice))
        if (m->type == SVC_WEAPONANIM && m->name.empty()) {
            EXPECT_EQ(m->writes.at(1).ivalue, 0) << "body";
        }
}

TEST_F(PistolsTest, TheRevolverReloadClicksOneAndAHalfSecondsAfterItStarts) {
    const int alice = Arm("weapon_357", {"ammo_357"});
    Press(alice, IN_ATTACK);
    RunFrames(80);
    S().ClearSounds();
    Press(alice, IN_RELOAD);
    // 1.4 s in, the sound is not due yet. The 200 frames that follow pass 1.5 s and also leave
    // time for the spent round to be replaced, from 5 back to 6.
    RunFrames(140);
    EXPECT_EQ(SoundCount("weapons/357_reload1.wav"), 0);
    RunFrames(200);
    EXPECT_EQ(SoundCount("weapons/357_reload1.wav"), 1) << "once, when its time has come";
    EXPECT_EQ(Clip(alice), 6);
}

TEST_F(PistolsTest, UnderWaterTheRevolverOnlyClicks) {
    S().Command("deathmatch 1");
    S().Command("sr_spawnkilltime 0");
    // No spawn equipment: the revolver on the floor is the one weapon.
    S().Command("sr_guns \"\"");
    S().Command("sr_ammo \"\"");
    host::MapBuilder map = Room();
    // The pool begins at y 100 and the revolver lies at y -200, so it is picked up on dry ground
    // before the player is put into the water.
    map.Liquid(Vector(-256, 100, 0), Vector(256, 256, 200));
    map.PointEntity("weapon_357", Vector(-380, -200, 20));
    ASSERT_TRUE(StartMap(map));
    const int alice = S().AddClient("alice");
    RunFrames(5);
    S().SetPos(alice, Vector(-380, -200, kStand), Vector(0, 0, 0));
    RunFrames(80);
    ASSERT_EQ(Clip(alice), 6);
    Place(alice, Vector(0, 180, 60));
    RunFrames(10);
    // Level 3 means that the eyes are under. Wading or swimming with the head out would not test
    // the rule.
    ASSERT_EQ(V(alice).waterlevel, 3);
    S().ClearSounds();
    Hold(alice, IN_ATTACK, 50);
    EXPECT_TRUE(Events("events/python.sc").empty());
    EXPECT_EQ(Clip(alice), 6);
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1) << "the click waits for the idle to allow it again";
}

}  // namespace
}  // namespace host_test
