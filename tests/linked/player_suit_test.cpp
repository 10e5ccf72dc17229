// The suit's voice queue, the radiation counter and the player's loudness
// as the AI hears it.
#include <gtest/gtest.h>

#include "engine/sound.h"
#include "engine/soundent.h"
#include "player_host.h"

namespace player_test {
namespace {

// Checks the suit's queue of spoken sentences, the radiation counter and the loudness that the AI
// hears. The first fixture gives a spawned player the suit at time 10 and puts the counter's next
// time far ahead, so that CheckSuitUpdate deals with the queue alone. Its tests fill the queue
// with SetSuitUpdate and then move the clock with At, since a sentence is said only when an update
// runs at or after m_flSuitUpdate. The second fixture sets movement, buttons and weapon noise on
// the player, calls UpdatePlayerSound and reads the result from the client's CSound.
class Suit : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        if (!fSentencesInit) SENTENCEG_Init();
        ASSERT_TRUE(fSentencesInit);
        SetTime(10);
        p_ = NewPlayer();
        p_->m_pevSelf->weapons |= PLAYER_SUIT_BIT;
        p_->m_flNextGeigerTime = 1000;  // the counter stays quiet unless a test wants it
        S().ClearSounds();
    }
    // Sentence samples the suit played ("!<number>"; a group's on the voice channel).
    std::vector<std::string> Said() {
        std::vector<std::string> out;
        for (const auto& s : SoundsOf(p_->edict()))
            if (!s.sample.empty() && s.sample[0] == '!') out.push_back(s.sample);
        return out;
    }
    // Looks the number up by name, so the tests do not depend on the order of the sentences in
    // their file.
    std::string Number(const char* sentence) { return "!" + std::to_string(SENTENCEG_Lookup(sentence, nullptr, 0)); }
    // Runs a single update at the given time. The time between two calls is not played through, so
    // a test must call this at each moment that matters.
    void At(float t) {
        SetTime(t);
        p_->CheckSuitUpdate();
    }
    CBasePlayer* p_ = nullptr;
};

TEST_F(Suit, ASentenceIsSaidATenthLaterAndNotRepeatedWithinItsTime) {
    p_->SetSuitUpdate("!HEV_DMG4", SUIT_SENTENCE, 30);
    At(10.05f);
    EXPECT_TRUE(Said().empty());
    At(10.1f);
    EXPECT_EQ(Said(), std::vector<std::string>{Number("HEV_DMG4")});
    EXPECT_EQ(SoundsOf(p_->edict()).back().channel, CHAN_STATIC) << "the suit's channel";
    // The next sentence may follow 3.5 s after this one: 10.1 + 3.5 = 13.6.
    EXPECT_FLOAT_EQ(p_->m_flSuitUpdate, 13.6f);

    SetTime(20);  // 10 s later: still within the 30 s
    // The 30 s count from the first request at about 10. They cover this one at 20, which is
    // refused, and are over by the one at 41.
    p_->SetSuitUpdate("!HEV_DMG4", SUIT_SENTENCE, 30);
    At(20);
    At(24);
    EXPECT_EQ(Said().size(), 1u);
    EXPECT_EQ(p_->m_flSuitUpdate, 0) << "the queue ran empty";

    SetTime(41);  // its time has passed
    p_->SetSuitUpdate("!HEV_DMG4", SUIT_SENTENCE, 30);
    At(41.1f);
    EXPECT_EQ(Said().size(), 2u);
}

TEST_F(Suit, SentencesAreSpacedAndGroupsQueuedByIndex) {
    p_->SetSuitUpdate("!HEV_DMG0", SUIT_SENTENCE, SUIT_REPEAT_OK);
    p_->SetSuitUpdate("HEV_DMG", SUIT_GROUP, SUIT_REPEAT_OK);
    // A group is stored as its negated index, so one list of integers can hold sentences
    // (positive), groups (negative) and empty slots (zero).
    EXPECT_EQ(p_->m_rgSuitPlayList[1], -SENTENCEG_GetIndex("HEV_DMG"));
    EXPECT_EQ(p_->m_iSuitPlayNext, 2);
    At(10.1f);
    // Just short of 13.6, the end of the 3.5 s spacing, so the group has to wait.
    At(13.5f);
    EXPECT_EQ(Said().size(), 1u);
    At(13.6f);
    ASSERT_EQ(Said().size(), 2u);
    EXPECT_EQ(Said()[0], Number("HEV_DMG0"));
    // The group may pick any of its sentences, so only the leading mark is checked and not a
    // number.
    EXPECT_EQ(Said()[1].rfind("!", 0), 0u) << "a sentence of the group";
}

TEST_F(Suit, UnknownNamesAreDroppedAndNullEmptiesTheQueue) {
    p_->SetSuitUpdate("NO_SUCH_GROUP", SUIT_GROUP, 0);  // not queued as sentence 1
    p_->SetSuitUpdate("!NO_SUCH_SENTENCE", SUIT_SENTENCE, 0);
    EXPECT_EQ(p_->m_iSuitPlayNext, 0);
    EXPECT_EQ(p_->m_flSuitUpdate, 0);
    for (int slot : p_->m_rgSuitPlayList) EXPECT_EQ(slot, 0);

    p_->SetSuitUpdate("!HEV_DMG1", SUIT_SENTENCE, 0);
    // The sentence queued just before is wiped with the rest of the list, so the update at 10.1
    // finds nothing to say.
    p_->SetSuitUpdate(nullptr, SUIT_SENTENCE, 0);
    for (int slot : p_->m_rgSuitPlayList) EXPECT_EQ(slot, 0);
    At(10.1f);
    EXPECT_TRUE(Said().empty());
}

TEST_F(Suit, ThePlayListWrapsAfterFourEntries) {
    for (const char* s : {"!HEV_DMG0", "!HEV_DMG1", "!HEV_DMG2", "!HEV_DMG3", "!HEV_DMG4"})
        p_->SetSuitUpdate(s, SUIT_SENTENCE, SUIT_REPEAT_OK);
    // Five entries in four slots: the next index goes 1, 2, 3, 0 and ends at 1.
    EXPECT_EQ(p_->m_iSuitPlayNext, 1);
    EXPECT_EQ(p_->m_rgSuitPlayList[0], SENTENCEG_Lookup("HEV_DMG4", nullptr, 0)) << "the fifth overwrote the first";
}

TEST_F(Suit, WithoutTheSuitNothingIsQueued) {
    p_->m_pevSelf->weapons = 0;
    p_->SetSuitUpdate("!HEV_DMG4", SUIT_SENTENCE, 0);
    EXPECT_EQ(p_->m_rgSuitPlayList[0], 0);
    // A range in reach and a counter that is due, so that only the missing suit can explain the
    // silence.
    p_->m_flRadiationRange = 400;
    p_->m_flNextGeigerTime = 0;
    p_->CheckSuitUpdate();
    EXPECT_TRUE(Messages("Geiger").empty());
}

TEST_F(Suit, InMultiplayerTheSuitIsSilentButTheCounterWorks) {
    p_->SetSuitUpdate("!HEV_DMG4", SUIT_SENTENCE, 0);
    // Switched over after the sentence is queued, to show that multiplayer neither clears the
    // queue, adds to it nor says what it holds.
    rules_->multiplayer = 1;
    p_->SetSuitUpdate(nullptr, SUIT_SENTENCE, 0);
    EXPECT_NE(p_->m_rgSuitPlayList[0], 0) << "the queue is left as it was";
    p_->SetSuitUpdate("!HEV_DMG3", SUIT_SENTENCE, 0);
    EXPECT_EQ(p_->m_rgSuitPlayList[1], 0);

    p_->m_flRadiationRange = 400;
    p_->m_flNextGeigerTime = 0;
    QueueRandom({1});
    At(10.1f);
    EXPECT_TRUE(Said().empty());
    const auto geiger = Messages("Geiger");
    ASSERT_EQ(geiger.size(), 1u);
    EXPECT_EQ(geiger[0]->target, p_->entindex());
    // The byte is the range divided by four: 400 / 4 = 100.
    EXPECT_EQ(geiger[0]->bytes, std::vector<std::uint8_t>{100});
}

TEST_F(Suit, TheCounterIsSentOnChangeEveryQuarterSecond) {
    p_->m_flRadiationRange = 400;
    p_->m_flNextGeigerTime = 0;
    QueueRandom({1});
    p_->UpdateGeigerCounter();
    EXPECT_FLOAT_EQ(p_->m_flNextGeigerTime, 10.25f);
    EXPECT_EQ(p_->m_flRadiationRange, 400) << "3 in 4 the range stays";
    p_->UpdateGeigerCounter();  // too early
    SetTime(10.25f);
    // A draw of 0 puts the range back to 1000, but only after this call has compared the old 400.
    // The new value is therefore sent by the next call, as 1000 / 4 = 250.
    QueueRandom({0});
    p_->UpdateGeigerCounter();  // same value: not sent again
    EXPECT_EQ(p_->m_flRadiationRange, 1000);
    SetTime(10.5f);
    QueueRandom({1});
    p_->UpdateGeigerCounter();
    const auto geiger = Messages("Geiger");
    ASSERT_EQ(geiger.size(), 2u);
    EXPECT_EQ(geiger[1]->bytes, std::vector<std::uint8_t>{250});
}

// ---- The player's AI sound --------------------------------------------------------------

class PlayerSound : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        if (!pSoundEnt) GTEST_SKIP() << "no sound list on this level";
        p_ = NewPlayer();
        p_->m_pevSelf->flags |= FL_ONGROUND;
        gpGlobals->frame_time = 0.125f;  // 31.25 units of loudness
        sound_ = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(p_->edict()));
        ASSERT_NE(sound_, nullptr);
    }
    CBasePlayer* p_ = nullptr;
    CSound* sound_ = nullptr;
};

TEST_F(PlayerSound, StandingStillSettlesAtSilenceAndAJumpMakesAHundred) {
    // In 0.125 s the volume may fall by 31.25: 60 becomes 28.75, kept as 28. The next step would
    // pass zero and stops there.
    sound_->m_iVolume = 60;
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 28) << "250 a second down";
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 0) << "under the target it drops to nothing";
    EXPECT_EQ(sound_->m_iType, bits_SOUND_PLAYER);
    EXPECT_EQ(sound_->m_vecOrigin, p_->m_pevSelf->origin);

    // A rise takes effect at once; only the way down is gradual.
    p_->m_pevSelf->button = IN_JUMP;
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 100);
}

TEST_F(PlayerSound, BodyNoiseIsCappedAndWeaponNoiseIsCombat) {
    p_->m_pevSelf->velocity = Vector(900, 0, 0);
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 512);

    p_->m_pevSelf->velocity = g_vecZero;
    sound_->m_iVolume = 0;
    // Above the 512 that limits body noise, which shows that the cap does not apply to weapons.
    p_->m_iWeaponVolume = 600;
    p_->m_iWeaponFlash = 200;
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 600);
    EXPECT_EQ(sound_->m_iType, bits_SOUND_PLAYER | bits_SOUND_COMBAT);
    // Weapon noise and flash both fade by 256 a second, which is 32 in this frame.
    EXPECT_EQ(p_->m_iWeaponVolume, 568);
    EXPECT_EQ(p_->m_iWeaponFlash, 168);

    // Silence wins over everything: 568 of weapon noise is still left, and the volume drops to
    // zero without fading.
    p_->m_fSilent = 1;
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iVolume, 0);
}

TEST_F(PlayerSound, ExtraTypesLastUntilTheirEnd) {
    SetTime(10);
    p_->m_iExtraSoundTypes = bits_SOUND_DANGER;
    p_->m_flExtraSoundEnd = 11;
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iType, bits_SOUND_PLAYER | bits_SOUND_DANGER);
    // Past the end at 11, so the extra type is dropped from the sound and also cleared on the
    // player.
    SetTime(11.5f);
    p_->UpdatePlayerSound();
    EXPECT_EQ(sound_->m_iType, bits_SOUND_PLAYER);
    EXPECT_EQ(p_->m_iExtraSoundTypes, 0);
}

}  // namespace
}  // namespace player_test
