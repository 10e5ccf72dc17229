// Air, drowning and its recovery, swimming sounds, lava and slime.
#include <gtest/gtest.h>

#include "player_host.h"

namespace player_test {
namespace {

// Calls WaterMove directly on a bare player with the clock and random numbers under the test's
// control, so no frame loop runs in between. A test sets water level, type and air deadline,
// queues the numbers the call will draw, then reads health, flags and recorded sounds. SetUp
// clears the sounds last, so those made while creating the player do not count.
class Water : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        SetTime(10);
        p_ = NewPlayer();
        v_ = p_->m_pevSelf;
        S().ClearSounds();
    }
    std::vector<std::string> Samples() {
        std::vector<std::string> out;
        for (const auto& s : SoundsOf(p_->edict())) out.push_back(s.sample);
        return out;
    }
    CBasePlayer* p_ = nullptr;
    entvars_s* v_ = nullptr;
};

TEST_F(Water, DrowningGrowsToFiveASecondAndABreathStartsTheRecovery) {
    v_->waterlevel = 3;
    v_->watertype = CONTENTS_WATER;
    std::vector<float> hits, times;
    // The frame limit ends the loop after 40 simulated seconds if the four hits never come.
    for (int frame = 0; hits.size() < 4 && frame < 400; ++frame) {
        SetTime(10 + 0.1f * static_cast<float>(frame));
        const float before = v_->health;
        QueueRandom({1});  // no swim stroke
        p_->WaterMove();
        if (v_->health < before) {
            hits.push_back(before - v_->health);
            times.push_back(Now());
        }
    }
    EXPECT_EQ(hits, (std::vector<float>{3, 4, 5, 5}));
    ASSERT_EQ(times.size(), 4u);
    // Air runs out at 10 + 12 = 22 s, and with 0.1 s steps the first hit lands at 22.0 or 22.1,
    // depending on float rounding; the tolerance accepts both.
    EXPECT_NEAR(times[0], 22.05f, 0.06f) << "after the 12 s of air";
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.05f, 0.06f);
    // The sum of the four hits, 3 + 4 + 5 + 5, kept so that it can be given back.
    EXPECT_EQ(p_->m_idrowndmg, 17);
    EXPECT_EQ(p_->m_bitsDamageType & DMG_DROWN, DMG_DROWN);

    // A nonzero value, so that the 0 expected below shows the call cleared it.
    p_->m_rgbTimedDamageLeft[4] = 9;
    v_->waterlevel = 2;
    QueueRandom({1});
    p_->WaterMove();
    // Back to 2, one below the first hit of 3, so the growth starts over.
    EXPECT_EQ(v_->dmg, 2);
    EXPECT_FLOAT_EQ(v_->air_finished, Now() + 12);
    EXPECT_EQ(p_->m_bitsDamageType & (DMG_DROWN | DMG_DROWNRECOVER), DMG_DROWNRECOVER);
    EXPECT_EQ(p_->m_rgbTimedDamageLeft[4], 0);
    ASSERT_FALSE(Samples().empty());
    EXPECT_EQ(Samples().back(), "player/pl_wade1.wav") << "the air had run out";
}

TEST_F(Water, TheGaspTellsHowShortTheAirRan) {
    struct Case {
        float airLeft;
        const char* sample;  // null: none
    };
    const Case cases[] = {{-1, "player/pl_wade1.wav"}, {5, "player/pl_wade2.wav"}, {10, nullptr}};
    for (const Case& c : cases) {
        S().ClearSounds();
        // Set again for each case, because surfacing refills the air.
        v_->air_finished = Now() + c.airLeft;
        v_->waterlevel = 0;
        p_->WaterMove();
        if (c.sample) {
            ASSERT_EQ(Samples().size(), 1u);
            EXPECT_EQ(Samples()[0], c.sample);
            EXPECT_EQ(SoundsOf(p_->edict())[0].channel, CHAN_VOICE);
        } else {
            EXPECT_TRUE(Samples().empty());
        }
    }
}

TEST_F(Water, TheInWaterFlagFollowsTheWaterLevel) {
    v_->waterlevel = 1;
    // A far deadline left from earlier; entering the water must clear it.
    v_->dmgtime = 50;
    QueueRandom({1});
    p_->WaterMove();
    EXPECT_EQ(v_->flags & FL_INWATER, FL_INWATER);
    EXPECT_EQ(v_->dmgtime, 0);
    v_->waterlevel = 0;
    p_->WaterMove();
    EXPECT_EQ(v_->flags & FL_INWATER, 0);
}

TEST_F(Water, ASwimStrokeSoundsByChanceMoreOftenWithLittleAir) {
    v_->waterlevel = 3;
    v_->air_finished = Now() + 5.5f;  // five whole seconds of air left
    // The 0 lets a stroke happen, the 5 is not below the five seconds left and so passes, and the
    // 2 picks the third sample.
    QueueRandom({0, 5, 2});
    p_->WaterMove();
    ASSERT_EQ(Samples().size(), 1u);
    EXPECT_EQ(Samples()[0], "player/pl_swim3.wav");
    EXPECT_EQ(SoundsOf(p_->edict())[0].channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(SoundsOf(p_->edict())[0].volume, 0.8f);

    S().ClearSounds();
    // Two numbers suffice: 4 is below 5, so no sample is drawn.
    QueueRandom({0, 4});  // below the seconds of air left
    p_->WaterMove();
    EXPECT_TRUE(Samples().empty());
}

TEST_F(Water, LavaAndSlimeBurnByTheDepth) {
    struct Case {
        int type;
        int level;
        float damage;
    };
    // Damage is a rate times the level: lava 10 x 2 = 20, slime 4 x 3 = 12 and 4 x 1 = 4.
    const Case cases[] = {{CONTENTS_LAVA, 2, 20}, {CONTENTS_SLIME, 3, 12}, {CONTENTS_SLIME, 1, 4}};
    for (const Case& c : cases) {
        v_->health = 100;
        // The player counts as already in the water, so the call does not treat this as an entry.
        v_->flags |= FL_INWATER;
        v_->watertype = c.type;
        v_->waterlevel = c.level;
        v_->dmgtime = 0;
        v_->air_finished = Now() + 12;
        QueueRandom({1});
        p_->WaterMove();
        EXPECT_FLOAT_EQ(100 - v_->health, c.damage) << c.type;
        QueueRandom({1});
        p_->WaterMove();
        EXPECT_FLOAT_EQ(100 - v_->health, 2 * c.damage) << "again the next frame";
    }
    EXPECT_FLOAT_EQ(v_->dmgtime, Now() + 1);
}

TEST_F(Water, NoclipAndTheDeadAreLeftAlone) {
    v_->waterlevel = 3;
    // Submerged with air gone for 5 s, a living walker would drown here.
    v_->air_finished = Now() - 5;
    v_->movetype = MOVETYPE_NOCLIP;
    p_->WaterMove();
    v_->movetype = MOVETYPE_WALK;
    v_->health = -1;
    p_->WaterMove();
    EXPECT_EQ(v_->health, -1);
    EXPECT_EQ(v_->dmg, 2);
    EXPECT_EQ(v_->flags & FL_INWATER, 0);
}

}  // namespace
}  // namespace player_test
