// The wall chargers through the loaded library: a point every 0.1 s while
// the use key is held, the start, loop and stop sounds, the deny sound
// without the suit or with an empty store, the refill after the rules'
// time, and a user who dies at the charger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Holds the use key in front of a wall charger and compares what the player gains, which sounds
// the charger makes and when it refills. Start builds the room, sets the player before the charger
// and fills charger_ and slot_, so it comes before the other helpers; the tests then set health,
// armour or the suit bit by hand. HoldUse and Release move the clock with the key down or up, and
// Played reads the charger's sounds since the last clear.
constexpr int kSuitBit = static_cast<int>(1u << 31);
const Vector kFacing(200, 0, 36);  // in front of the charger, looking at it

class ChargersTest : public HostTest {
protected:
    // A room with the charger set into the +x wall; alice stands before it.
    int Start(const std::string& className, bool deathmatch = true, const Keys& keys = {}) {
        // Some tests call Start once for each row of a table, so the player from the row before
        // has to go first; slot_ is 0 until the first call.
        if (slot_ > 0) S().DropClient(slot_);
        S().Command(deathmatch ? "deathmatch 1" : "deathmatch 0");
        S().Command("sr_spawnkilltime 0");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty", "rand"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map = Room();
        host::MapBuilder::Keys mapKeys;
        for (const auto& k : keys) mapKeys.push_back(k);
        map.BrushEntity(className, Vector(240, -32, 0), Vector(256, 32, 72), mapKeys);
        EXPECT_TRUE(StartMap(map));
        charger_ = S().FindByClass(className).empty() ? nullptr : S().FindByClass(className)[0];
        slot_ = S().AddClient("alice");
        RunFrames(5);
        S().SetPos(slot_, kFacing, Vector(0, 0, 0));
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(2);
        // Drops what was heard while the map started and the player joined, so that the counts in
        // the tests begin at zero.
        S().ClearSounds();
        return slot_;
    }
    // The key stays down afterwards, so two calls in a row are one unbroken hold until Release or
    // a new Start lets go.
    void HoldUse(float seconds) {
        S().SetInput(slot_, 0, 0, 0, IN_USE, Vector(0, 0, 0));
        S().RunSeconds(seconds);
    }
    void Release(float seconds = 0.5f) {
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
        S().RunSeconds(seconds);
    }
    entvars_s& V() { return S().ClientEdict(slot_)->vars; }
    std::vector<host::SoundRecord> Played(const std::string& sample) const {
        std::vector<host::SoundRecord> found;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.sample == sample && s.entity == server_->EdictNumber(charger_)) found.push_back(s);
        return found;
    }
    edict_s* charger_ = nullptr;
    int slot_ = 0;
};

struct Kind {
    const char* className;
    const char* deny;
    const char* start;
    const char* loop;
    float volume;
};
const Kind kKinds[] = {
    {"func_healthcharger", "items/medshotno1.wav", "items/medshot4.wav", "items/medcharge4.wav", 1.0f},
    {"func_recharge", "items/suitchargeno1.wav", "items/suitchargeok1.wav", "items/suitcharge1.wav", 0.85f},
};

TEST_F(ChargersTest, HoldingUseGivesAPointEveryTenthOfASecondWithTheStartLoopAndStopSounds) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.className);
        Start(kind.className);
        ASSERT_NE(charger_, nullptr);
        const bool health = std::string(kind.className) == "func_healthcharger";
        V().health = 50;
        V().armorvalue = 0;
        HoldUse(1.0f);
        const float gained = health ? V().health - 50 : V().armorvalue;
        // Ten ticks of 0.1 s fit into the second; one either way allows for where the ticks fall
        // among the frames.
        EXPECT_GE(gained, 9);
        EXPECT_LE(gained, 11);
        EXPECT_FLOAT_EQ(health ? V().armorvalue : V().health - 50, 0) << "only its own kind";

        const auto start = Played(kind.start);
        const auto loop = Played(kind.loop);
        ASSERT_EQ(start.size(), 1u);
        ASSERT_EQ(loop.size(), 1u);
        EXPECT_EQ(start[0].channel, CHAN_ITEM);
        EXPECT_FLOAT_EQ(start[0].volume, kind.volume);
        EXPECT_EQ(loop[0].channel, CHAN_STATIC);
        // The loop starts with the first tick 0.56 s or more after the start.
        const float loopDelay = static_cast<float>(loop[0].frame - start[0].frame) * 0.01f;
        // A frame is 0.01 s. The lower bound is 0.56 less half a frame; the upper one adds a tick
        // of 0.1 s to 0.56, giving 0.66, and some slack.
        EXPECT_GE(loopDelay, 0.555f);
        EXPECT_LE(loopDelay, 0.685f);

        Release(0.2f);
        EXPECT_EQ(Played(kind.loop).size(), 1u) << "still running 0.2 s after the release";
        Release(0.2f);
        const auto after = Played(kind.loop);
        // The stop is recorded under the loop's sample too, so the second entry is the stop and
        // not a second start.
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[1].flags & SND_STOP, SND_STOP) << "stopped 0.25 s after the last use";
        EXPECT_EQ(after[1].channel, CHAN_STATIC);
    }
}

TEST_F(ChargersTest, WithoutTheSuitOnlyTheDenySoundPlaysAtMostEveryPoint62Seconds) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.className);
        Start(kind.className);
        V().weapons &= ~kSuitBit;
        V().health = 50;
        // Holds past the third refusal at 1.24 s and ends well before a fourth at 1.86 s.
        HoldUse(1.3f);
        EXPECT_FLOAT_EQ(V().health, 50);
        EXPECT_FLOAT_EQ(V().armorvalue, 0);
        const auto deny = Played(kind.deny);
        ASSERT_EQ(deny.size(), 3u) << "at 0, 0.62 and 1.24 s";
        EXPECT_NEAR(static_cast<float>(deny[1].frame - deny[0].frame) * 0.01f, 0.62f, 0.015f);
        EXPECT_FLOAT_EQ(deny[0].volume, kind.volume);
        EXPECT_TRUE(Played(kind.start).empty());
    }
}

TEST_F(ChargersTest, AnEmptyStoreShowsItsSecondFrameDeniesAndRefillsAfterTheRulesTime) {
    struct Case {
        const Kind& kind;
        bool deathmatch;
        float refill;  // 0: never
    };
    const Case cases[] = {
        {kKinds[0], true, 60},
        {kKinds[1], true, 30},
        {kKinds[0], false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.className) + (c.deathmatch ? " deathmatch" : " single play"));
        // All three get the same value, so the store is 5 whichever of them applies, and they are
        // set before Start creates the charger.
        S().Command("sk_healthcharger1 5; sk_healthcharger2 5; sk_healthcharger3 5");
        // The deathmatch store of the suit charger is fixed at 30.
        Start(c.kind.className, c.deathmatch, {{"dmdelay", "5"}});
        V().weapons |= kSuitBit;
        V().health = 10;
        V().armorvalue = 0;
        HoldUse(4.0f);
        const bool health = std::string(c.kind.className) == "func_healthcharger";
        // Reads as (not deathmatch or health) ? 5 : 30, so only the suit charger in deathmatch
        // expects 30. At 0.1 s a point that store lasts 3 s, which the hold of 4 s outlasts.
        const float expected = !c.deathmatch || health ? 5 : 30;
        EXPECT_FLOAT_EQ(health ? V().health - 10 : V().armorvalue, expected)
            << "the whole store and no more";
        EXPECT_FLOAT_EQ(charger_->vars.frame, 1);
        EXPECT_FALSE(Played(c.kind.deny).empty());
        const float emptyAt = S().Globals().time;
        Release(0.5f);
        S().ClearSounds();

        // The refill counts from the last use of the empty charger; the
        // "dmdelay" key plays no part.
        const float wait = c.refill > 0 ? c.refill : 90;
        // Stops 1 s short of the refill. For 60 s, with 0.5 s already spent in Release, it runs
        // 58.5 s; the 2 s that follow then end 1 s past it.
        S().RunSeconds(wait - 1.0f - (S().Globals().time - emptyAt));
        EXPECT_FLOAT_EQ(charger_->vars.frame, 1) << "still empty a second before";
        S().RunSeconds(2.0f);
        EXPECT_FLOAT_EQ(charger_->vars.frame, c.refill > 0 ? 0 : 1);
        if (health) {
            // The sample is also the health charger's start sound, so the release and the clear
            // above keep that out of the count.
            EXPECT_EQ(Played("items/medshot4.wav").size(), c.refill > 0 ? 1u : 0u) << "the refill sound";
        }
        if (c.refill > 0) {
            V().health = 10;
            V().armorvalue = 0;
            HoldUse(0.5f);
            EXPECT_GT(health ? V().health - 10 : V().armorvalue, 0);
            Release();
        }
    }
}

TEST_F(ChargersTest, TheSuitChargerKeepsItsStoreForAPlayerAtFullArmourButStillSounds) {
    Start("func_recharge");
    V().armorvalue = 100;
    HoldUse(4.0f);  // a fresh store of 30 would be gone in 3 s
    V().armorvalue = 0;
    S().ClearSounds();
    // Ten points a second for 2 s make about 20, and only if the 4 s at full armour took nothing
    // from the store.
    HoldUse(2.0f);
    EXPECT_GE(V().armorvalue, 19) << "the store is whole";
    Release();
    S().ClearSounds();
    V().armorvalue = 100;
    HoldUse(1.0f);
    EXPECT_EQ(Played("items/suitchargeok1.wav").size(), 1u);
    EXPECT_EQ(Played("items/suitcharge1.wav").size(), 1u);
    EXPECT_FLOAT_EQ(V().armorvalue, 100);
}

TEST_F(ChargersTest, AUserWhoDiesAtTheChargerGetsNothingMoreAndTheChargerSwitchesOff) {
    Start("func_healthcharger");
    V().health = 10;
    HoldUse(1.0f);
    ASSERT_GT(V().health, 10);
    S().ClientCommand(slot_, "kill");
    RunFrames(2);
    ASSERT_NE(V().deadflag, DEAD_NO);
    const float dead = V().health;
    // The key was not released, so the dead player goes on using the charger; the last loop entry
    // must still be a stop.
    HoldUse(1.0f);
    EXPECT_FLOAT_EQ(V().health, dead);
    const auto loop = Played("items/medcharge4.wav");
    ASSERT_FALSE(loop.empty());
    EXPECT_EQ(loop.back().flags & SND_STOP, SND_STOP);
}

}  // namespace
}  // namespace host_test
