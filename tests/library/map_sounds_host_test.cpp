// A map's own sounds through the host: ambient sounds with their radius,
// envelopes, presets and uses, room acoustics near env_sound points, and
// speakers with their announcement times.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Each test starts a room with a sound entity, lets server time run and then examines the sounds,
// messages or alerts the host recorded. Sound records pile up until ClearSounds, so a test that
// repeats a step either clears them first or remembers how many there were. Entities think only
// while RunFrames or RunSeconds advances the clock. StartSound covers the common case of one
// ambient_generic, and Ambient picks its records out by sample name.
class MapSounds : public WithGameDir<HostTest> {
protected:
    // A sentence group for the speakers.
    void PutFiles() override { game_.Put("sound/sentences.txt", "C1A2_0 vox/notice sector c\nC1A2_1 vox/notice sector c everyone\n"); }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name) {
        edict_s* e = Named(name);
        // A failed assertion leaves only this helper, not the calling test, but it keeps a null
        // edict from reaching the dispatcher.
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, nullptr);
    }
    // The ambient sounds of a sample, in order.
    std::vector<host::SoundRecord> Ambient(const std::string& sample) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.ambient && s.sample == sample) out.push_back(s);
        return out;
    }
    bool StartSound(const Keys& keys, const std::string& name = "hum") {
        host::MapBuilder map = Room();
        Keys all = {{"targetname", name}, {"message", "ambience/hum.wav"}};
        all.insert(all.end(), keys.begin(), keys.end());
        map.PointEntity("ambient_generic", Vector(0, 0, 64), all);
        return StartMap(map);
    }
    float Now() { return S().Globals().time; }
};

TEST_F(MapSounds, TheRadiusFlagsChooseTheAttenuation) {
    struct Case {
        const char* spawnflags;
        float attenuation;
    };
    // Flag 1 means heard everywhere, 2 a small radius, 4 a medium one and 8 a large one. When
    // several are set the lowest bit wins: 3 gives 0 like flag 1, and 12 gives 1.25 like flag 4.
    // No flag at all counts as medium.
    const Case cases[] = {{"0", 1.25f}, {"1", 0.f}, {"3", 0.f}, {"2", 2.f}, {"4", 1.25f}, {"8", 0.8f}, {"12", 1.25f}};
    for (const Case& c : cases) {
        S().ClearSounds();
        // Health is the volume in tenths, so 10 is full volume, and a loop without a start-silent
        // flag plays by itself as the level loads.
        ASSERT_TRUE(StartSound({{"spawnflags", c.spawnflags}, {"health", "10"}}));
        const auto played = Ambient("ambience/hum.wav");
        ASSERT_EQ(played.size(), 1u) << c.spawnflags;
        EXPECT_FLOAT_EQ(played[0].attenuation, c.attenuation) << c.spawnflags;
        EXPECT_EQ(played[0].flags, SND_SPAWNING) << "started while the level loads";
        EXPECT_FLOAT_EQ(played[0].volume, 1.f);
        EXPECT_EQ(played[0].pitch, 100);
    }
}

TEST_F(MapSounds, ASpinUpClimbsByItsRatePerThinkToTheRunningPitch) {
    // "spinup" 1 is 6400 in eighths of a pitch step: 25 per 0.2 s think.
    ASSERT_TRUE(StartSound({{"health", "10"}, {"pitch", "200"}, {"pitchstart", "50"}, {"spinup", "1"}}));
    // Six thinks of 0.2 s take the pitch from 50 to 200 in 1.2 s. The rest of the two seconds
    // shows that nothing more is sent once it is there.
    S().RunSeconds(2.f);
    std::vector<int> pitches;
    for (const host::SoundRecord& s : Ambient("ambience/hum.wav"))
        if (s.flags & SND_CHANGE_PITCH) pitches.push_back(s.pitch);
    const std::vector<int> expected = {75, 101, 125, 150, 175, 200};
    EXPECT_EQ(pitches, expected) << "100 is sent as 101; it stops at the running pitch";
}

TEST_F(MapSounds, ASlowSpinUpClimbsAQuarterPerThink) {
    ASSERT_TRUE(StartSound({{"health", "10"}, {"pitch", "60"}, {"pitchstart", "50"}, {"spinup", "100"}}));
    const auto start = Ambient("ambience/hum.wav");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].pitch, 50);
    // 64 a think: a whole step every fourth think, 0.8 s.
    S().RunSeconds(4.05f);
    std::vector<int> pitches;
    for (const host::SoundRecord& s : Ambient("ambience/hum.wav"))
        if (s.flags & SND_CHANGE_PITCH) pitches.push_back(s.pitch);
    // Twenty thinks fit into 4.05 s and four of them make one step, which gives five changes. The
    // spare 0.05 s clears the twentieth think without reaching the next, and the running pitch of
    // 60 is still ahead.
    EXPECT_EQ(pitches, std::vector<int>({51, 52, 53, 54, 55}));
}

TEST_F(MapSounds, AFadeInStartsAtTheStartVolumeClampedToTen) {
    ASSERT_TRUE(StartSound({{"health", "10"}, {"volstart", "12"}, {"fadein", "50"}}));
    const auto start = Ambient("ambience/hum.wav");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_FLOAT_EQ(start[0].volume, 1.f) << "volstart 12 is held at 10, that is 100";
}

TEST_F(MapSounds, ACycleSpinUpPresetRaisesThePitchWithEachUseUpToTheTop) {
    ASSERT_TRUE(StartSound({{"health", "10"}, {"preset", "23"}}));
    // Answers the highest pitch recorded from an index onward, or -1 when nothing was recorded
    // there. The use loop below relies on that -1 for its last round.
    const auto highest = [&](std::size_t from) {
        int top = -1;
        const auto all = Ambient("ambience/hum.wav");
        for (std::size_t i = from; i < all.size(); ++i) top = std::max(top, all[i].pitch);
        return top;
    };
    S().RunSeconds(4.f);
    EXPECT_EQ(highest(0), 111) << "75 + 180 / 5";
    // The fifth use spins it to 255 again, where it already is: nothing new is sent.
    for (const int expected : {147, 183, 219, 255, -1}) {
        // Records are only appended, so the count before the use marks where this round's records
        // begin. Each round lifts the top by another 36, a fifth of 180: 111, 147, 183, 219, 255.
        // The four seconds leave time for the pitch to climb to its new top.
        const std::size_t before = Ambient("ambience/hum.wav").size();
        Use("hum");
        S().RunSeconds(4.f);
        EXPECT_EQ(highest(before), expected);
    }
    const std::size_t before = Ambient("ambience/hum.wav").size();
    Use("hum");
    S().RunSeconds(2.f);
    EXPECT_EQ(Ambient("ambience/hum.wav").size(), before) << "the sixth use and later do nothing";
}

TEST_F(MapSounds, ALoopTurnedOffStopsAtOnceAndStaysSilentAfterALoad) {
    ASSERT_TRUE(StartSound({{"health", "10"}}));
    RunFrames(5);
    Use("hum");
    auto played = Ambient("ambience/hum.wav");
    // The first record is the start at level load and the second is the stop from the use.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].flags, SND_STOP);
    ASSERT_TRUE(S().Save("quiet"));
    // Clearing between save and load leaves just what the restored level plays. The twenty frames
    // after it give the restored entity time to think, so a sound wrongly started again would show
    // up.
    S().ClearSounds();
    ASSERT_TRUE(S().Load("quiet"));
    RunFrames(20);
    EXPECT_TRUE(Ambient("ambience/hum.wav").empty());
    Use("hum");
    played = Ambient("ambience/hum.wav");
    ASSERT_EQ(played.size(), 1u) << "on again";
    // Flags are 0 here and not SND_SPAWNING, since the level is no longer loading.
    EXPECT_EQ(played[0].flags, 0);
}

TEST_F(MapSounds, AOneShotSoundStartsAgainFromItsBeginning) {
    // Spawnflag 32 marks the sound as not looping.
    ASSERT_TRUE(StartSound({{"health", "5"}, {"spawnflags", "32"}}));
    EXPECT_TRUE(Ambient("ambience/hum.wav").empty()) << "a one-shot sound waits for its use";
    Use("hum");
    Use("hum");
    const auto played = Ambient("ambience/hum.wav");
    // Each use sends a stop and then a start, so two uses give four records with the stops at 0
    // and 2. The stop is what makes a sample that is still playing begin again. Health 5 gives
    // volume 0.5.
    ASSERT_EQ(played.size(), 4u);
    for (int i : {0, 2}) EXPECT_EQ(played[static_cast<std::size_t>(i)].flags, SND_STOP);
    for (int i : {1, 3}) {
        EXPECT_EQ(played[static_cast<std::size_t>(i)].flags, 0);
        EXPECT_FLOAT_EQ(played[static_cast<std::size_t>(i)].volume, 0.5f);
    }
}

TEST_F(MapSounds, AnAmbientWithoutASoundIsReportedAndGoes) {
    host::MapBuilder map = Room();
    map.PointEntity("ambient_generic", Vector(1, 2, 3), {{"targetname", "none"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("EMPTY AMBIENT AT: 1.000000, 2.000000, 3.000000\n"));
    // The edict need not be gone as soon as the map has started, so some frames pass before the
    // check.
    RunFrames(20);
    EXPECT_EQ(Named("none"), nullptr);
}

TEST_F(MapSounds, APresetOutOfRangeKeepsTheKeysOwnValues) {
    // 0 and 28 are the nearest values outside the presets. A preset brings its own pitch, as 23
    // does above with 75, so a pitch still at 150 shows that none was applied.
    for (const char* preset : {"0", "28", "-3", "99999"}) {
        S().ClearSounds();
        ASSERT_TRUE(StartSound({{"health", "10"}, {"preset", preset}, {"pitch", "150"}}));
        const auto played = Ambient("ambience/hum.wav");
        ASSERT_EQ(played.size(), 1u) << preset;
        EXPECT_EQ(played[0].pitch, 150) << preset;
    }
}

// --- env_sound ------------------------------------------------------------------------

TEST_F(MapSounds, ARoomSoundReachesAPlayerWithinItsRadiusOnce) {
    host::MapBuilder map = Room();
    // The point and both player positions share y 0 and height 36, so the distance is the player's
    // x alone: 200 is outside the radius of 128 and 100 is inside.
    map.PointEntity("env_sound", Vector(0, 0, 36), {{"radius", "128"}, {"roomtype", "7"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("walker");
    RunFrames(3);
    const auto roomTypes = [&] {
        std::vector<int> types;
        // The room type travels as an engine message to the one client, with its number as the
        // first value written.
        for (const host::RecordedMessage* m : S().ClientMessages(slot))
            if (m->type == SVC_ROOMTYPE && !m->writes.empty()) types.push_back(m->writes[0].ivalue);
        return types;
    };
    S().SetPos(slot, Vector(200, 0, 36));
    S().RunSeconds(2.f);
    EXPECT_TRUE(roomTypes().empty()) << "200 away is out of reach";
    S().SetPos(slot, Vector(100, 0, 36));
    S().RunSeconds(3.f);
    EXPECT_EQ(roomTypes(), std::vector<int>({7})) << "one message, not one per think";
}

// --- speaker ----------------------------------------------------------------------------

TEST_F(MapSounds, ASpeakerPlaysItsPresetGroupAfterFiveToFifteenSecondsThenEveryFewMinutes) {
    host::MapBuilder map = Room();
    map.PointEntity("speaker", Vector(0, 0, 64), {{"preset", "3"}, {"health", "10"}});
    ASSERT_TRUE(StartMap(map));
    S().ClearSounds();
    const float start = Now();
    std::vector<float> times;
    std::vector<std::string> samples;
    std::size_t seen = 0;
    // Time advances in half-second steps and a sound is stamped at the end of its step, up to 0.5
    // s late. That is why the limits below are a little wider than 5 to 15 s for the first
    // announcement and 15 to 135 s between later ones. The two longest waits add up to about 151
    // s, so 160 s always holds two announcements.
    while (Now() < start + 160.f) {
        S().RunSeconds(0.5f);
        for (; seen < S().Sounds().size(); ++seen) {
            const host::SoundRecord& s = S().Sounds()[seen];
            // A leading "!" marks a sentence name. Other sounds are skipped, but seen still moves
            // past them.
            if (s.sample.compare(0, 1, "!") != 0) continue;
            times.push_back(Now() - start);
            samples.push_back(s.sample);
        }
    }
    // Must stop the test when it fails, because times[0] is read next.
    ASSERT_GE(times.size(), 2u);
    EXPECT_GE(times[0], 5.f);
    EXPECT_LE(times[0], 15.6f);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 14.4f);
        EXPECT_LE(times[i] - times[i - 1], 135.6f);
    }
}

TEST_F(MapSounds, ASpeakerWithNothingToSayIsReportedAndGoes) {
    // Neither number picks a group, and there is no message key to fall back on.
    for (const char* preset : {"0", "13"}) {
        host::MapBuilder map = Room();
        map.PointEntity("speaker", Vector(4, 5, 6), {{"preset", preset}, {"targetname", "mute"}});
        ASSERT_TRUE(StartMap(map));
        EXPECT_TRUE(Saw("SPEAKER with no Level/Sentence! at: 4.000000, 5.000000, 6.000000\n")) << preset;
        RunFrames(20);
        EXPECT_EQ(Named("mute"), nullptr) << preset;
    }
}

TEST_F(MapSounds, ASilentSpeakerWaitsForItsUseAndABadGroupIsReported) {
    host::MapBuilder map = Room();
    map.PointEntity("speaker", Vector(0, 0, 64), {{"message", "NOSUCH"}, {"spawnflags", "1"}, {"targetname", "box"}, {"health", "10"}});
    ASSERT_TRUE(StartMap(map));
    // A speaker that starts by itself speaks within 15 s, so twenty seconds without the report
    // show that this one is waiting.
    S().RunSeconds(20.f);
    EXPECT_FALSE(Saw("SPEAKER has bad sentence group name"));
    Use("box");
    S().RunSeconds(1.f);
    // The group name is looked up when the speaker talks, not when it spawns, so the report comes
    // only after the use.
    EXPECT_TRUE(Saw("Level Design Error!\nSPEAKER has bad sentence group name: NOSUCH\n"));
}

}  // namespace
}  // namespace host_test
