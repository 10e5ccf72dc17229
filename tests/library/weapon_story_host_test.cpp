// One player's weapons from the floor to another player's hands, through the
// loaded library and the clients' own commands: alice walks over a handgun, a
// shotgun and a box of shells, picks the weapons by the HUD's slot command and
// by "use", fires, reloads, goes back with "lastinv" and drops the shotgun with
// "drop"; bob walks over the box and takes the shotgun with its clip and half
// her shells.
#include <algorithm>

#include "firearms_host.h"

namespace host_test {
namespace {

constexpr int kGlockId = 2;
constexpr int kShotgunId = 7;
constexpr int kShotgunClip = 8;
// The shotgun's twelve default shells fill its clip of eight; a box adds 12.
constexpr int kShellsAfterPickUp = 12 - kShotgunClip + 12;

class WeaponStoryTest : public FirearmsTest {
protected:
    const Vector kItemsAt{-150, -150, 20};

    void SetUp() override {
        FirearmsTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        S().Command("mp_weaponstay 0");
        S().Command("sr_shotty_mod 0");
        host::MapBuilder map = Room();
        map.PointEntity("info_player_deathmatch", Vector(200, 200, 36));
        map.PointEntity("weapon_9mmhandgun", kItemsAt);
        map.PointEntity("weapon_shotgun", kItemsAt);
        map.PointEntity("ammo_buckshot", kItemsAt);
        ASSERT_TRUE(StartMap(map));
    }

    // The player stands at `from` facing `yaw` and walks forward for frames.
    void Walk(int slot, const Vector& from, float yaw, int frames) {
        const Vector view(0, yaw, 0);
        S().SetPos(slot, from, view);
        S().SetInput(slot, 320, 0, 0, 0, view);
        RunFrames(frames);
        S().SetInput(slot, 0, 0, 0, 0, view);
        RunFrames(1);
    }
    void Cmd(int slot, const std::string& text) {
        ASSERT_TRUE(S().ClientCommand(slot, text)) << text;
        RunFrames(1);
    }
    int Count(int slot, const std::string& message) const { return static_cast<int>(ToClient(slot, message).size()); }
    // The amounts "AmmoPickup" reported for an ammunition index, in order.
    std::vector<int> AmmoPickups(int slot, int ammoIndex) const {
        std::vector<int> amounts;
        for (const auto* m : ToClient(slot, "AmmoPickup"))
            if (m->writes.at(0).ivalue == ammoIndex) amounts.push_back(m->writes.at(1).ivalue);
        return amounts;
    }
    std::string ViewModel(int slot) { return Str(V(slot).viewmodel); }
    // The weapon the client was last told is in hand: a switch also tells it
    // that the weapon put away is no longer active (state 0).
    int ActiveId(int slot) const {
        int id = -1;
        for (const auto* m : ToClient(slot, "CurWeapon"))
            if (m->writes.at(0).ivalue != 0) id = m->writes.at(1).ivalue;
        return id;
    }
    int ActiveClip(int slot) const {
        int clip = -1;
        for (const auto* m : ToClient(slot, "CurWeapon"))
            if (m->writes.at(0).ivalue != 0) clip = m->writes.at(2).ivalue;
        return clip;
    }
    bool Hidden(const char* className) {
        const auto found = S().FindByClass(className);
        for (const edict_s* e : found)
            if (!(e->vars.effects & EF_NODRAW)) return false;
        return !found.empty();
    }
};

TEST_F(WeaponStoryTest, WeaponsPickedUpSelectedFiredReloadedDroppedAndTakenByAnother) {
    const int alice = S().AddClient("alice");
    RunFrames(5);
    ASSERT_EQ(Count(alice, "WeapPickup"), 0) << "she spawns empty-handed";

    // Walking onto the pile, she takes all three.
    Walk(alice, Vector(kItemsAt.x + 90, kItemsAt.y, kStand), 180, 60);
    RunFrames(60);
    // In deathmatch each waits hidden for its respawn.
    EXPECT_TRUE(Hidden("weapon_9mmhandgun"));
    EXPECT_TRUE(Hidden("weapon_shotgun"));
    EXPECT_TRUE(Hidden("ammo_buckshot"));
    const int shells = AmmoIndexOf(alice, "weapon_shotgun");
    const int nine = AmmoIndexOf(alice, "weapon_9mmhandgun");
    ASSERT_GT(shells, 0);
    ASSERT_GT(nine, 0);
    ASSERT_NE(shells, nine);
    const auto* shotgunRow = ListRow(alice, "weapon_shotgun");
    ASSERT_NE(shotgunRow, nullptr);
    EXPECT_EQ(shotgunRow->writes.at(2).ivalue, 125) << "the shells' carry limit";
    EXPECT_EQ(shotgunRow->writes.at(5).ivalue, 2) << "HUD slot";
    EXPECT_EQ(shotgunRow->writes.at(7).ivalue, kShotgunId);
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u) << "the shotgun announces itself, the handgun does not";
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kShotgunId);
    auto shellPickups = AmmoPickups(alice, shells);
    std::sort(shellPickups.begin(), shellPickups.end());
    EXPECT_EQ(shellPickups, (std::vector<int>{12 - kShotgunClip, 12})) << "the box, and what the clip left";
    EXPECT_EQ(AmmoPickups(alice, nine), std::vector<int>{}) << "the handgun's rounds all fit its clip";
    EXPECT_EQ(Reserve(alice, shells), kShellsAfterPickUp);
    ASSERT_TRUE(V(alice).weapons & (1 << kGlockId));
    ASSERT_TRUE(V(alice).weapons & (1 << kShotgunId));

    // The HUD's slot key sends the weapon's class name as a command.
    Cmd(alice, "weapon_9mmhandgun");
    RunFrames(60);
    EXPECT_EQ(ActiveId(alice), kGlockId);
    EXPECT_EQ(ActiveClip(alice), 17);
    EXPECT_EQ(ViewModel(alice), "models/v_9mmhandgun.mdl");
    // "use" names it.
    Cmd(alice, "use weapon_shotgun");
    RunFrames(100);
    EXPECT_EQ(ActiveId(alice), kShotgunId);
    EXPECT_EQ(ActiveClip(alice), kShotgunClip);
    EXPECT_EQ(ViewModel(alice), "models/v_shotgun.mdl");
    EXPECT_STREQ(Str(V(alice).weaponmodel), "models/p_shotgun.mdl");

    // One shot: the event, one shell from the clip, and no second shot before
    // the barrel's delay is over.
    Press(alice, IN_ATTACK);
    const auto first = Events("events/shotgun1.sc");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].invoker, alice);
    EXPECT_EQ(ActiveClip(alice), kShotgunClip - 1);
    Press(alice, IN_ATTACK);
    EXPECT_EQ(Events("events/shotgun1.sc").size(), 1u) << "still in the barrel's delay";
    RunFrames(100);
    Press(alice, IN_ATTACK);
    EXPECT_EQ(Events("events/shotgun1.sc").size(), 2u);
    EXPECT_EQ(ActiveClip(alice), kShotgunClip - 2);

    // The reload puts shells back one by one from the reserve.
    RunFrames(100);
    Hold(alice, IN_RELOAD, 1);
    RunFrames(300);
    EXPECT_EQ(ActiveClip(alice), kShotgunClip);
    EXPECT_EQ(Reserve(alice, shells), kShellsAfterPickUp - 2);

    // "lastinv" goes back to the handgun and, again, to the shotgun.
    Cmd(alice, "lastinv");
    RunFrames(60);
    EXPECT_EQ(ActiveId(alice), kGlockId);
    EXPECT_EQ(ViewModel(alice), "models/v_9mmhandgun.mdl");
    Cmd(alice, "lastinv");
    RunFrames(60);
    EXPECT_EQ(ActiveId(alice), kShotgunId);

    // "drop" alone throws the weapon in hand into a box with half her shells.
    Cmd(alice, "drop");
    EXPECT_FALSE(V(alice).weapons & (1 << kShotgunId));
    EXPECT_TRUE(V(alice).weapons & (1 << kGlockId));
    const auto boxes = S().FindByClass("weaponbox");
    ASSERT_EQ(boxes.size(), 1u);
    edict_s* box = boxes[0];
    EXPECT_STREQ(Str(box->vars.model), "models/w_shotgun.mdl");
    RunFrames(60);
    EXPECT_EQ(ActiveId(alice), kGlockId) << "she switched to what she has left";
    const int kept = (kShellsAfterPickUp - 2) / 2;
    EXPECT_EQ(Reserve(alice, shells), kept) << "the odd shell is lost";
    ASSERT_TRUE(box->vars.flags & FL_ONGROUND) << "the box came to rest";
    // A second "drop" of a weapon she no longer has does nothing.
    Cmd(alice, "drop weapon_shotgun");
    EXPECT_EQ(S().FindByClass("weaponbox").size(), 1u);

    // Bob walks over the box and takes the shotgun with its full clip and the
    // shells packed with it.
    S().SetPos(alice, Vector(200, 200, 36));
    const int bob = S().AddClient("bob");
    RunFrames(5);
    ASSERT_EQ(Count(bob, "WeapPickup"), 0);
    S().ClearSounds();
    Walk(bob, Vector(box->vars.origin.x + 90, box->vars.origin.y, kStand), 180, 40);
    RunFrames(20);
    EXPECT_TRUE(box->free) << "taken whole";
    const auto bobPickups = ToClient(bob, "WeapPickup");
    ASSERT_EQ(bobPickups.size(), 1u);
    EXPECT_EQ(bobPickups[0]->writes.at(0).ivalue, kShotgunId);
    EXPECT_TRUE(V(bob).weapons & (1 << kShotgunId));
    EXPECT_EQ(AmmoPickups(bob, shells), std::vector<int>{kept});
    EXPECT_EQ(Reserve(bob, shells), kept);
    EXPECT_EQ(SoundCount("items/gunpickup2.wav"), 1);
    Cmd(bob, "weapon_shotgun");
    RunFrames(100);
    EXPECT_EQ(ActiveId(bob), kShotgunId);
    EXPECT_EQ(ActiveClip(bob), kShotgunClip) << "the clip travelled with the weapon";
    Press(bob, IN_ATTACK);
    const auto bobs = Events("events/shotgun1.sc");
    ASSERT_EQ(bobs.size(), 3u);
    EXPECT_EQ(bobs.back().invoker, bob);
}

// Client commands that name nothing she may have: each leaves her weapons,
// her hand and the level as they were.
TEST_F(WeaponStoryTest, CommandsNamingNothingHeldChangeNothing) {
    S().Command("sv_cheats 0");
    const int alice = S().AddClient("alice");
    RunFrames(5);
    Walk(alice, Vector(kItemsAt.x + 90, kItemsAt.y, kStand), 180, 60);
    RunFrames(60);
    Cmd(alice, "weapon_9mmhandgun");
    RunFrames(60);
    Cmd(alice, "weapon_shotgun");
    RunFrames(100);
    ASSERT_EQ(ActiveId(alice), kShotgunId);
    const int weapons = V(alice).weapons;
    const int entities = S().HighestEdict();
    const std::string longName = "weapon_" + std::string(300, 'x');
    const std::string commands[] = {
        "weapon_crowbar",          // not held
        "weapon_shotgun",          // already in hand
        "use weapon_rpg",          // not held
        "use",                     // no name
        "use " + longName,         // too long to be anything
        longName,                  // the HUD's form of the same
        "drop weapon_crowbar",     // not held
        "drop " + longName,        //
        "give weapon_crossbow",    // no cheats
        "give player",             //
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command.substr(0, 40));
        Cmd(alice, command);
        RunFrames(30);
        EXPECT_EQ(V(alice).weapons, weapons);
        EXPECT_EQ(ActiveId(alice), kShotgunId);
        EXPECT_TRUE(S().FindByClass("weaponbox").empty());
        EXPECT_EQ(S().HighestEdict(), entities);
    }
    Cmd(alice, "lastinv");
    RunFrames(30);
    EXPECT_EQ(ActiveId(alice), kGlockId) << "the handgun is still the one before: no command above counted as a selection";
}

TEST_F(WeaponStoryTest, WithCheatsGiveHandsOutItemsAndRefusesThePlayerTheWorldAndUnknownNames) {
    S().Command("sv_cheats 1");
    host::MapBuilder map = Room();
    ASSERT_TRUE(StartMap(map, "testroom2"));  // the cheat switch is read at a level start
    const int alice = S().AddClient("alice");
    RunFrames(5);
    const std::string longName = "weapon_" + std::string(300, 'x');
    const std::string refused[] = {"give player", "give worldspawn", "give weapon_nonesuch", "give " + longName,
                                   "give %s%n"};
    for (const std::string& command : refused) {
        SCOPED_TRACE(command.substr(0, 40));
        const int entities = S().HighestEdict();
        Cmd(alice, command);
        RunFrames(5);
        EXPECT_EQ(S().HighestEdict(), entities) << "nothing is left behind";
        EXPECT_EQ(S().FindByClass("player").size(), 1u);
        EXPECT_EQ(S().FindByClass("worldspawn").size(), 1u);
        EXPECT_EQ(V(alice).weapons & ~(1 << 31), 0);
    }
    Cmd(alice, "give weapon_shotgun");
    RunFrames(60);
    EXPECT_TRUE(V(alice).weapons & (1 << kShotgunId));
    EXPECT_EQ(ActiveId(alice), kShotgunId);
}

}  // namespace
}  // namespace host_test
