// Snarks through the loaded library: the throw and the throw blocked by a
// wall, hunting and biting with the kill credited to the thrower, typing
// players left alone, the trail colour, the pop at the end of the life, a
// thrower who left, and a hundred snarks at once.
#include "explosives_host.h"

namespace host_test {
namespace {

// Throws or spawns snarks in the arena map and follows them frame by frame through entity lists,
// health, sounds, kill lines and effect messages. Thrown snarks come from a player armed by
// ArmWithSnarks, who faces along x so that a victim placed ahead lies in the snark's way; the
// trail, life and crowd tests spawn the entity directly and need no thrower. Loops are bounded by
// a number of seconds times the frame rate, so a snark that never acts ends in a failed check
// instead of an endless run. Health is set by hand to decide who may die.
constexpr int kSnarkId = 15;
constexpr int kFrameRate = 100;
const Vector kThrowerAt{-300, 0, 36};

class SnarkTest : public ExplosivesTest {
protected:
    // Places the player and lets a second pass, so that a caller can throw right after this
    // returns.
    int ArmWithSnarks(const Vector& at = kThrowerAt, const Vector& view = Vector(0, 0, 0)) {
        const int slot = Arm(Arena(), {"weapon_snark"}, at, view);
        RunFrames(100);
        return slot;
    }
    // Snarks are counted as reserve ammunition, so a throw lowers this number.
    int Snarks(int slot) { return Reserve(slot, AmmoIndexOf(slot, "weapon_snark")); }
    // A bite is recognised by this sample. The count covers the sounds recorded so far, not just
    // those since the last call.
    int Bites() { return SoundCount("squeek/sqk_deploy1.wav"); }
    // Idle with nothing to fire for the typing check's four seconds.
    void StartTyping(int slot) {
        // A short tap of use gives the idle time a known start, and the 450 frames after it, 4.5
        // s, run past the check's four seconds. Passing the player's own view angle keeps his look
        // where it was.
        S().SetInput(slot, 0, 0, 0, IN_USE, V(slot).v_angle);
        RunFrames(2);
        S().SetInput(slot, 0, 0, 0, 0, V(slot).v_angle);
        RunFrames(450);
    }
    // Gives a vector the form an origin key takes, such as "-600 -560 40". Three %g numbers and
    // two spaces fit well within 96 characters.
    static std::string VectorText(const Vector& v) {
        char text[96];
        std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
        return text;
    }
};

TEST_F(SnarkTest, ASnarkLeavesAheadUnlessAWallIsTooCloseAndTheFireEventPlaysEitherWay) {
    struct Case {
        float x;  // the thrower's place; the wall is at 768
        bool thrown;
    } const cases[] = {{600, true}, {743, false}};
    // At x 600 the wall is 168 units away and the 64-unit throw fits; at 743 it is 25 away and
    // does not. The second case therefore expects no new snark and no ammunition spent, though the
    // event is still sent.
    const int alice = ArmWithSnarks();
    ASSERT_EQ(WeaponId(alice), kSnarkId);
    int snarks = 5;
    ASSERT_EQ(Snarks(alice), snarks);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "thrower at x " << c.x);
        // Enough health for alice to outlive the snark of the first case, which may turn on her.
        V(alice).health = 1000;
        Place(alice, Vector(c.x, 0, 36));
        const std::size_t events = Events("events/snarkfire.sc").size();
        // The first case's snark may still be alive, so the new one is judged by the change in the
        // count.
        const std::size_t before = S().FindByClass("monster_snark").size();
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(1);
        // Looked up after a single frame, while the snark is still within 6 units of where it was
        // released.
        const auto found = S().FindByClass("monster_snark");
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(2);
        EXPECT_EQ(Events("events/snarkfire.sc").size(), events + 1);
        if (c.thrown) {
            ASSERT_EQ(found.size(), before + 1);
            EXPECT_NEAR(found.back()->vars.origin.x, c.x + 64, 6.f) << "at the far end of the throw trace";
            EXPECT_NEAR(found.back()->vars.velocity.x, 200.f, 20.f);
            snarks--;
        } else {
            EXPECT_EQ(found.size(), before);
        }
        EXPECT_EQ(Snarks(alice), snarks);
        // The pause lets the delay after one throw run out before the next case throws.
        RunFrames(150);
    }
}

TEST_F(SnarkTest, ASnarkHuntsAPlayerBitesForTheSkillDamageAndTheKillIsItsThrowers) {
    const int alice = ArmWithSnarks();
    const int bob = Join("bob", Vector(0, 0, 36), {}, Vector(0, 180, 0));
    V(alice).health = 1000;
    // Bites of 10 take 35 to 25, 15, 5 and then death, so at least four bite sounds must be heard.
    V(bob).health = 35;
    const std::size_t lines = S().Logs().LogLines().size();
    Press(alice, IN_ATTACK);
    float last = V(bob).health;
    for (int i = 0; i < 10 * kFrameRate && V(bob).deadflag == DEAD_NO; ++i) {
        RunFrames(1);
        const float now = V(bob).health;
        // Stepping one frame at a time keeps two bites from merging into one drop. The killing
        // bite is left out, since the health after it need not show a full 10.
        if (now < last && now > 0) {
            EXPECT_FLOAT_EQ(last - now, 10.f) << "a bite takes sk_snark_dmg_bite";
        }
        last = now;
    }
    EXPECT_NE(V(bob).deadflag, DEAD_NO);
    EXPECT_GE(Bites(), 4);
    EXPECT_TRUE(SawKill(lines, "alice", "bob", "snark"));
    EXPECT_EQ(V(alice).frags, 1.f);
}

TEST_F(SnarkTest, ATypingPlayerIsNeverChosenAndTheSnarkGoesForAnother) {
    // Bob, nearer and off the snark's path, types with his face to a
    // pillar; carol, farther, stands straight ahead.
    host::MapBuilder map = Arena();
    // The near face of the pillar is at y 230, 30 units in front of bob, who stands at y 200 and
    // looks along y.
    map.Box(Vector(-140, 230, 0), Vector(-60, 260, 100));
    const int alice = Arm(map, {"weapon_snark"}, kThrowerAt);
    RunFrames(100);
    const int bob = Join("bob", Vector(-100, 200, 36), {}, Vector(0, 90, 0));
    const int carol = Join("carol", Vector(150, 0, 36), {}, Vector(0, 180, 0));
    V(alice).health = 1000;
    // Bob has to count as typing before the snark exists, or it could choose him at once.
    StartTyping(bob);
    // StartTyping used up 4.5 s, so carol is set straight ahead of alice again just before the
    // throw.
    Place(carol, Vector(150, 0, 36), Vector(0, 180, 0));
    Press(alice, IN_ATTACK);
    RunFrames(6 * kFrameRate);
    EXPECT_EQ(Health(bob), 100.f) << "typing: never bitten";
    EXPECT_LT(Health(carol), 100.f) << "the one who is not typing";
}

TEST_F(SnarkTest, TheTrailColourAndBrightnessComeFromTheHexText) {
    // The text is read as pairs of hex digits, and a lone last digit counts by itself: 0AE00AC8
    // gives 10, 224, 10 and 200, while 0AE00AC ends in C, which is 12. 0AE runs out before the
    // brightness, and a brightness of zero sends no trail.
    struct Case {
        const char* text;
        bool trail;
        int red, green, blue, alpha;
    } const cases[] = {
        {"0AE00AC8", true, 10, 224, 10, 200}, {"0AE00A00", false, 0, 0, 0, 0},
        {"0AE00AC", true, 10, 224, 10, 12},   {"0AE", false, 0, 0, 0, 0},
        {"ff0000ff", true, 255, 0, 0, 255},   {"", false, 0, 0, 0, 0},
    };
    ASSERT_TRUE(StartMap(Arena(), "arena"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sr_snarktrails \"") + c.text + "\"");
        S().Command(std::string("sr_snarktrails \"") + c.text + "\"");
        // Cleared before each spawn, so that a trail found afterwards belongs to this snark.
        S().Msgs().Clear();
        edict_s* snark = Spawn("monster_snark", {{"origin", "0 0 100"}});
        ASSERT_NE(snark, nullptr);
        const auto trails = Effects(22);
        if (!c.trail) {
            EXPECT_TRUE(trails.empty());
            continue;
        }
        ASSERT_EQ(trails.size(), 1u);
        const auto& w = trails[0]->writes;
        ASSERT_EQ(w.size(), 9u);
        // The message ties the trail to the snark by its entity number; the last four writes are
        // red, green, blue and brightness.
        EXPECT_EQ(w[1].ivalue, Number(snark));
        EXPECT_EQ(w[3].ivalue, 40);
        EXPECT_EQ(w[4].ivalue, 5);
        EXPECT_EQ(w[5].ivalue, c.red);
        EXPECT_EQ(w[6].ivalue, c.green);
        EXPECT_EQ(w[7].ivalue, c.blue);
        EXPECT_EQ(w[8].ivalue, c.alpha);
        EXPECT_EQ(trails[0]->dest, MSG_BROADCAST);
    }
}

TEST_F(SnarkTest, ASnarkPopsFifteenSecondsAfterItsThrowAndIsGoneJustAfter) {
    ASSERT_TRUE(StartMap(Arena(), "arena"));
    S().ClearSounds();
    edict_s* snark = Spawn("monster_snark", {{"origin", "0 0 20"}});
    ASSERT_NE(snark, nullptr);
    const int born = S().Frame();
    int pop = -1;
    for (int i = 0; i < 16 * kFrameRate && pop < 0; ++i) {
        RunFrames(1);
        // The frame is taken from the sound's own record, and the first match wins.
        for (const host::SoundRecord& s : S().Sounds())
            if (pop < 0 && s.sample == "squeek/sqk_blast1.wav") pop = s.frame;
    }
    ASSERT_GT(pop, 0);
    // Fifteen seconds are 1500 frames, and the pop may come up to 11 frames to either side.
    EXPECT_NEAR(pop - born, 15 * kFrameRate, 11);
    RunFrames(20);
    EXPECT_TRUE(snark->free || S().FindByClass("monster_snark").empty());
}

TEST_F(SnarkTest, ASnarkWhoseThrowerLeftCreditsNobodyWhoTakesHisSlot) {
    const int alice = ArmWithSnarks();
    const int bob = Join("bob", Vector(0, 0, 36), {}, Vector(0, 180, 0));
    // Three bites of 10 are enough to kill bob, which happens well after alice has gone.
    V(bob).health = 25;
    Press(alice, IN_ATTACK);
    RunFrames(5);
    ASSERT_EQ(S().FindByClass("monster_snark").size(), 1u);
    // The snark is already out when its thrower leaves, so it has to go on without her.
    S().DropClient(alice);
    RunFrames(2);
    const int dave = S().AddClient("dave");
    RunFrames(5);
    // If the newcomer got another slot, his zero frags would prove nothing about credit passing
    // through the slot.
    ASSERT_EQ(dave, alice) << "the same slot again";
    // Far from the snark and bob, dave is unlikely to draw it away from its victim.
    Place(dave, Vector(600, 600, 36));
    for (int i = 0; i < 12 * kFrameRate && V(bob).deadflag == DEAD_NO; ++i) RunFrames(1);
    EXPECT_NE(V(bob).deadflag, DEAD_NO) << "the snark bit on";
    EXPECT_EQ(V(dave).frags, 0.f) << "no frag for the newcomer in the thrower's slot";
}

TEST_F(SnarkTest, AHundredSnarksAtOnceHuntAndBiteWithoutFault) {
    ASSERT_TRUE(StartMap(Arena(), "arena"));
    const int bob = Join("bob", Vector(0, 0, 36), {});
    const int carol = Join("carol", Vector(300, 300, 36), {});
    // So much health keeps both players alive, and the snarks supplied with targets, for the whole
    // run.
    V(bob).health = V(carol).health = 100000;
    for (int i = 0; i < 100; ++i) {
        // Fills a grid of ten by ten, 40 units apart: number 37 stands at x -320, y -480.
        const Vector at(-600 + (i % 10) * 40.f, -600 + (i / 10) * 40.f, 40);
        ASSERT_NE(Spawn("monster_snark", {{"origin", VectorText(at)}}), nullptr) << i;
    }
    RunFrames(3 * kFrameRate);
    // Three seconds are far short of the fifteen of a snark's life, so none may be missing.
    EXPECT_EQ(S().FindByClass("monster_snark").size(), 100u);
    EXPECT_LT(Health(bob) + Health(carol), 200000.f) << "they found and bit somebody";
    EXPECT_FALSE(S().MapFailed());
}

}  // namespace
}  // namespace host_test
