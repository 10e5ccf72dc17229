// The shotgun through the loaded library: its two spreads of pellets drawn
// from the command's seed, the fire delays with and without its switch,
// the shell-by-shell reload and the full one, and the deploy text.
#include "firearms_host.h"

namespace host_test {
namespace {

// Drives a shotgun in a simulated player's hands with button input and counted frames, then reads
// back what the library did: trace ends, fire events, clip and reserve, view animations, sounds
// and messages. A test arms a player, presses or holds a button, and runs enough frames for the
// weapon's delay to end before the next step. Frames stand for hundredths of a second, so a wait
// of 80 outlasts a delay of 0.75 s. Clip counts carry over from shot to shot within a test, so the
// order of the steps matters.
constexpr int kShotgunId = 7;

using ShotgunTest = FirearmsTest;

// Looks for the text as a part of any string written in any message to that slot, so a caller may
// pass just the beginning of a line.
bool SawText(host::Server& s, int slot, const std::string& text) {
    for (const auto* m : s.ClientMessages(slot))
        for (const auto& w : m->writes)
            if (w.text.find(text) != std::string::npos) return true;
    return false;
}

// The two cases share one clip with no reload between them: 8 less 1 shell is 7, and 7 less 2 is
// 5. Swapping the rows would break both clipAfter values.
TEST_F(ShotgunTest, EachBarrelFiresItsPelletsAlongTheSharedSpreadOfTheCommandsSeed) {
    struct Case {
        int button;
        const char* event;
        int pellets;
        Vector spread;
        int clipAfter;
    } const cases[] = {
        {IN_ATTACK, "events/shotgun1.sc", 4, Vector(0.08716f, 0.04362f, 0), 7},
        {IN_ATTACK2, "events/shotgun2.sc", 8, Vector(0.17365f, 0.04362f, 0), 5},
    };
    S().Command("sr_shotty_mod 0");
    const int alice = Arm("weapon_shotgun");
    ASSERT_EQ(WeaponId(alice), kShotgunId);
    ASSERT_EQ(Clip(alice), 8);
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kShotgunId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        RunFrames(200);
        // Cleared after the wait and just before the shot, so that the trace count below equals
        // the pellets of this shot alone.
        S().ClearTraces();
        S().SetInput(alice, 0, 0, 0, c.button, Vector(0, 0, 0));
        RunFrames(1);
        // The seed is taken after the frame that carried the button and before the next one runs,
        // so that it belongs to the command that fired.
        const unsigned seed = Seed(alice);
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(1);
        const auto shots = ShotTraces(alice);
        ASSERT_EQ(shots.size(), static_cast<std::size_t>(c.pellets));
        // The eye position is read after the shot, which holds because alice got no movement input
        // and stands still.
        const Vector gun = V(alice).origin + V(alice).view_ofs;
        const auto ends = PelletEnds(seed, c.pellets, gun, c.spread, 2048);
        for (int i = 0; i < c.pellets; ++i) {
            EXPECT_NEAR(shots[i].end.x, ends[i].x, 0.05f) << "pellet " << i;
            EXPECT_NEAR(shots[i].end.y, ends[i].y, 0.05f) << "pellet " << i;
            EXPECT_NEAR(shots[i].end.z, ends[i].z, 0.05f) << "pellet " << i;
        }
        const auto sent = Events(c.event);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].invoker, alice);
        EXPECT_EQ(Clip(alice), c.clipAfter);
    }
}

TEST_F(ShotgunTest, PelletsDealTheDeathmatchBuckshotDamageEach) {
    const int alice = Arm("weapon_shotgun");
    const int bob = Target();
    // One forced hit group gives the pellets the same multiplier; a mix with head hits would spoil
    // the check for multiples of 20.
    S().ForceHitGroup(S().EdictNumber(S().ClientEdict(bob)), 2);
    // Four pellets of 20 take at most 80, so bob cannot die and his health shows the whole loss.
    V(bob).health = 500;
    Press(alice, IN_ATTACK);
    RunFrames(2);
    const float lost = 500.f - Health(bob);
    EXPECT_GT(lost, 0.f);
    EXPECT_LE(lost, 4 * 20.f);
    // Truncation exposes a broken pellet: a loss of 60 gives 3 and passes, a loss of 50 gives 2.5
    // against 2 and fails.
    EXPECT_FLOAT_EQ(lost / 20.f, static_cast<float>(static_cast<int>(lost / 20.f))) << "whole pellets of 20";
}

TEST_F(ShotgunTest, TheSwitchShortensTheFireDelaysForAnyNonZeroValue) {
    struct Case {
        const char* mod;
        int button;
        const char* event;
        int frames;  // between the two shots
    } const cases[] = {
        {"0", IN_ATTACK, "events/shotgun1.sc", 75},  {"0", IN_ATTACK2, "events/shotgun2.sc", 150},
        {"1", IN_ATTACK, "events/shotgun1.sc", 60},  {"1", IN_ATTACK2, "events/shotgun2.sc", 90},
        {"2", IN_ATTACK, "events/shotgun1.sc", 60},
    };
    // The five cases fire 2 + 4 + 2 + 4 + 2 shells, and the reserve must give back 12 of them
    // before the last case starts.
    const int alice = Arm("weapon_shotgun", {"ammo_buckshot", "ammo_buckshot", "ammo_buckshot"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sr_shotty_mod " << c.mod << " " << c.event);
        S().Command(std::string("sr_shotty_mod ") + c.mod);
        // A full clip first: reload until it stops.
        for (int i = 0; i < 40 && Clip(alice) != 8; ++i) {
            Press(alice, IN_RELOAD);
            RunFrames(60);
        }
        ASSERT_EQ(Clip(alice), 8);
        RunFrames(200);
        // Events of earlier cases stay in the list, and three rows share shotgun1, so the two new
        // shots are found by their offset from this count.
        const std::size_t before = Events(c.event).size();
        // Holding five frames past the delay allows a second shot but not a third: with 75 the
        // shots fall near frames 0 and 75, the button is up at 80, and a third would need 150.
        Hold(alice, c.button, c.frames + 5);
        const auto sent = Events(c.event);
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_NEAR(sent[before + 1].frame - sent[before].frame, c.frames, 1);
    }
}

TEST_F(ShotgunTest, AReloadInsertsOneShellAtATimeThenPumps) {
    S().Command("sr_shotty_mod 0");
    const int alice = Arm("weapon_shotgun", {"ammo_buckshot"});
    const int shells = AmmoIndexOf(alice, "weapon_shotgun");
    ASSERT_GT(shells, 0);
    // Four shells are left beside the full clip, and the ammo box adds 12.
    EXPECT_EQ(Reserve(alice, shells), 4 + 12);
    Press(alice, IN_ATTACK);
    RunFrames(80);
    Press(alice, IN_ATTACK);
    RunFrames(80);
    ASSERT_EQ(Clip(alice), 6);
    Press(alice, IN_RELOAD);
    EXPECT_EQ(LastWeaponAnim(alice), 5) << "the reload starts";
    // The first shell waits for the 1 s the start blocks firing; each takes 0.5 s.
    RunFrames(90);
    EXPECT_EQ(LastWeaponAnim(alice), 5);
    EXPECT_EQ(Clip(alice), 6);
    RunFrames(20);
    EXPECT_EQ(LastWeaponAnim(alice), 3) << "a shell goes in";
    RunFrames(50);
    EXPECT_EQ(Clip(alice), 7);
    EXPECT_EQ(Reserve(alice, shells), 15);
    RunFrames(50);
    EXPECT_EQ(Clip(alice), 8);
    EXPECT_EQ(Reserve(alice, shells), 14);
    EXPECT_EQ(LastWeaponAnim(alice), 4) << "full: the pump";
    // Another second shows that a full clip ends the reload and takes nothing more from the
    // reserve.
    RunFrames(100);
    EXPECT_EQ(Clip(alice), 8);
    EXPECT_EQ(Reserve(alice, shells), 14);
}

TEST_F(ShotgunTest, WithTheSwitchOneInsertionFillsTheClipAndTheTextShowsForExactlyOne) {
    // Set before the player is armed, since the text appears as the weapon is drawn.
    S().Command("sr_shotty_mod 1");
    const int alice = Arm("weapon_shotgun", {"ammo_buckshot"});
    EXPECT_TRUE(SawText(S(), alice, "Fast fire rate / fast reload."));
    const int shells = AmmoIndexOf(alice, "weapon_shotgun");
    // Fifty frames are shorter than the 90 between fast double shots, so one double shot leaves 6
    // and the single one after it leaves 5.
    Hold(alice, IN_ATTACK2, 50);
    RunFrames(100);
    Press(alice, IN_ATTACK);
    RunFrames(100);
    ASSERT_EQ(Clip(alice), 5);
    Press(alice, IN_RELOAD);
    RunFrames(200);
    EXPECT_EQ(Clip(alice), 8) << "one insertion, three shells";
    EXPECT_EQ(Reserve(alice, shells), 16 - 3);
}

TEST_F(ShotgunTest, AnyOtherSwitchValueShowsNoText) {
    // The value 2 shortens the delays just as 1 does, yet the text needs exactly 1.
    S().Command("sr_shotty_mod 2");
    const int alice = Arm("weapon_shotgun");
    EXPECT_FALSE(SawText(S(), alice, "Fast fire rate"));
}

TEST_F(ShotgunTest, ADoubleShotWithOneShellLeftStartsAReloadAndClicksInstead) {
    S().Command("sr_shotty_mod 0");
    const int alice = Arm("weapon_shotgun");
    // Seven single shots spaced 80 frames apart, past the 75-frame delay, bring the clip from 8 to
    // 1.
    for (int i = 0; i < 7; ++i) {
        Press(alice, IN_ATTACK);
        RunFrames(80);
    }
    ASSERT_EQ(Clip(alice), 1);
    S().ClearSounds();
    const std::size_t doubles = Events("events/shotgun2.sc").size();
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(Events("events/shotgun2.sc").size(), doubles);
    EXPECT_EQ(LastWeaponAnim(alice), 5) << "the reload started";
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1);
    EXPECT_EQ(Clip(alice), 1);
}

}  // namespace
}  // namespace host_test
