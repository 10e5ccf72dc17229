// The submachine gun through the loaded library: what a pick-up brings,
// the rate of fire and the bullets' spread, the reload, its switch's text
// and grenade limit, and the clicks of an empty launcher.
#include "firearms_host.h"

namespace host_test {
namespace {

constexpr int kMp5Id = 4;

using Mp5Test = FirearmsTest;

bool SawText(host::Server& s, int slot, const std::string& text) {
    for (const auto* m : s.ClientMessages(slot))
        for (const auto& w : m->writes)
            if (w.text.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(Mp5Test, APickUpBringsTwentyFiveRoundsAndTheSwitchSetsTheGrenadeLimitAndText) {
    S().Command("sr_mp5_mod 1");
    const int alice = Arm("weapon_mp5");
    EXPECT_TRUE(S().FindByClass("weapon_mp5").empty()) << "the second name becomes the first";
    EXPECT_EQ(WeaponId(alice), kMp5Id);
    EXPECT_EQ(Clip(alice), 25);
    const auto* row = ListRow(alice, "weapon_9mmAR");
    ASSERT_NE(row, nullptr);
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
    const unsigned seed = Seed(alice);
    const auto shots = ShotTraces(alice);
    ASSERT_EQ(shots.size(), 1u);
    const Vector gun = V(alice).origin + V(alice).view_ofs;
    const Vector expected = PelletEnds(seed, 1, gun, Vector(0.02618f, 0.02618f, 0), 8192)[0];
    EXPECT_NEAR(shots[0].end.x, expected.x, 0.05f);
    EXPECT_NEAR(shots[0].end.y, expected.y, 0.05f);
    EXPECT_NEAR(shots[0].end.z, expected.z, 0.05f);
    RunFrames(104);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    EXPECT_EQ(Events("events/mp5.sc").size(), 10u) << "every 0.1 s (the countdown's last frame rounds it to 0.11)";
    EXPECT_EQ(Clip(alice), 15);
    Press(alice, IN_RELOAD);
    EXPECT_EQ(LastWeaponAnim(alice), 3);
    RunFrames(160);
    EXPECT_EQ(Clip(alice), 50);
    EXPECT_EQ(Reserve(alice, nine), 15);
}

TEST_F(Mp5Test, WithoutGrenadesTheLauncherClicksAndUnderWaterBothAttacksClick) {
    S().Command("deathmatch 1");
    S().Command("sr_spawnkilltime 0");
    host::MapBuilder map = Room();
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
        S().ClearSounds();
        RunFrames(30);
        Hold(alice, button, 30);
        EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1) << button;
    }
    EXPECT_TRUE(Events("events/mp5.sc").empty());
    EXPECT_EQ(Clip(alice), 25);
}

}  // namespace
}  // namespace host_test
