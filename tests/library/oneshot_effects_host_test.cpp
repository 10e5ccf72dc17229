// Point entities that act once per use, through the host: gib and model
// shooters, blood, screen shakes and fades, titled messages, the funnel,
// the can dispenser, the lightning test effect and the mortar field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// These tests place an entity by name in a small room, use it directly through the library's entry
// point and read what follows: entities counted by class, recorded messages, sounds, alerts or the
// entity's own disappearance. A use takes effect inside the call, while anything timed needs
// frames to run afterwards. Recorded messages and sounds pile up in the shared server, so tests
// either clear them or compare against an earlier count. Where several cases are tried, the map is
// started anew for each, so entities from one case do not reach the next.
class OneShotEffects : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("sr_spawnkilltime 0");
    }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        // A null result is also how the tests see that an entity has removed itself.
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name, edict_s* activator = nullptr) {
        edict_s* e = Named(name);
        // A failed ASSERT leaves this helper alone, not the calling test, but it keeps a null
        // edict out of DispatchUse.
        ASSERT_NE(e, nullptr) << name;
        // By default the activator is null, which stands for a use that no player caused.
        S().Entries().DispatchUse(e, activator);
    }
    int Join() {
        const int slot = S().AddClient("walker");
        // Three frames let the client finish entering before the test moves it or counts its
        // messages.
        RunFrames(3);
        return slot;
    }
    float Now() { return S().Globals().time; }
    // Temporary-effect messages of a kind, in order.
    std::vector<const host::RecordedMessage*> TempEntities(int kind) const {
        std::vector<const host::RecordedMessage*> out;
        // The first value written names the kind of effect, so messages without values are passed
        // over before it is read. The result holds pointers rather than copies, so read them
        // before the messages are cleared.
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) out.push_back(&m);
        return out;
    }
    bool Precached(const std::string& name) const {
        for (const host::Precache& p : server_->Precaches())
            if (p.name == name) return true;
        return false;
    }
    int Count(const char* className) { return static_cast<int>(S().FindByClass(className).size()); }
};

// --- shooters ----------------------------------------------------------------------

TEST_F(OneShotEffects, AGibShooterThrowsItsRunAPieceEveryTenthThenGoesOrWaits) {
    // Flag 1 makes the shooter repeatable. Without it the shooter removes itself after one run.
    for (const char* flags : {"0", "1"}) {
        host::MapBuilder map = Room();
        map.PointEntity("gibshooter", Vector(0, 0, 128),
                        {{"targetname", "gibs"}, {"m_iGibs", "3"}, {"m_flVelocity", "200"}, {"spawnflags", flags}});
        ASSERT_TRUE(StartMap(map));
        // The model has to be precached while the map loads, before anyone uses the shooter.
        EXPECT_TRUE(Precached("models/hgibs.mdl"));
        Use("gibs");
        std::vector<float> thrown;
        int before = Count("gib");
        for (int i = 0; i < 60; ++i) {
            RunFrames(1);
            const int now = Count("gib");
            // Notes the time once for each piece that appeared in this frame. If the count falls,
            // the loop does nothing.
            for (int n = before; n < now; ++n) thrown.push_back(Now());
            before = now;
        }
        // This must stop the test on a wrong count, because the next lines index three entries.
        ASSERT_EQ(thrown.size(), 3u) << "spawnflags " << flags;
        // A frame lasts a hundredth of a second, so a piece may come one frame off the exact
        // tenth. The extra thousandth absorbs float rounding.
        EXPECT_NEAR(thrown[1] - thrown[0], 0.1f, 0.011f);
        EXPECT_NEAR(thrown[2] - thrown[1], 0.1f, 0.011f);
        if (std::string(flags) == "0") {
            EXPECT_EQ(Named("gibs"), nullptr) << "it goes after its run";
        } else {
            ASSERT_NE(Named("gibs"), nullptr) << "a repeatable one stays";
            Use("gibs");
            RunFrames(60);
            // The three pieces of the first run are still lying there, so 3 and 3 make 6.
            EXPECT_EQ(Count("gib"), 6) << "and throws another run of 3";
        }
        // The skull is body 0 of the gib model, so a thrown piece starts at 1.
        for (edict_s* gib : S().FindByClass("gib")) EXPECT_GE(gib->vars.body, 1) << "never the skull";
    }
}

TEST_F(OneShotEffects, WithoutHumanGibsAGibShooterThrowsNothingButAModelShooterStillDoes) {
    // Set before the map starts, so it already holds when the shooters spawn.
    S().Command("violence_hgibs 0");
    host::MapBuilder map = Room();
    map.PointEntity("gibshooter", Vector(0, 0, 128), {{"targetname", "gibs"}, {"m_iGibs", "3"}});
    // It throws the very model the gib shooter uses, so the setting is shown to act on the kind of
    // shooter and not on the model. The render keys are there to be found again on the pieces.
    map.PointEntity("env_shooter", Vector(0, 64, 128),
                    {{"targetname", "rocks"}, {"m_iGibs", "2"}, {"shootmodel", "models/hgibs.mdl"}, {"rendermode", "2"},
                     {"renderamt", "90"}, {"skin", "1"}});
    ASSERT_TRUE(StartMap(map));
    Use("gibs");
    RunFrames(60);
    EXPECT_EQ(Count("gib"), 0);
    EXPECT_EQ(Named("gibs"), nullptr) << "it counted down all the same";
    Use("rocks");
    RunFrames(60);
    // The gib shooter threw nothing, so every gib found here came from the second shooter.
    const std::vector<edict_s*> pieces = S().FindByClass("gib");
    ASSERT_EQ(pieces.size(), 2u);
    for (edict_s* piece : pieces) {
        EXPECT_EQ(piece->vars.rendermode, 2) << "the shooter's look";
        EXPECT_FLOAT_EQ(piece->vars.renderamt, 90.f);
        EXPECT_EQ(piece->vars.skin, 1);
    }
}

TEST_F(OneShotEffects, AModelShootersSoundsChooseThePiecesImpactSounds) {
    struct Case {
        const char* sounds;
        const char* family;  // of every impact sound heard; empty: none heard
    };
    // Values 0 to 4 each name a material. The neighbours on both sides, -1 and 5, give pieces that
    // land silently.
    const Case cases[] = {{"0", "debris/glass"}, {"1", "debris/wood"}, {"2", "debris/metal"}, {"3", "debris/flesh"},
                          {"4", "debris/concrete"}, {"-1", ""}, {"5", ""}};
    for (const Case& c : cases) {
        host::MapBuilder map = Room();
        // Twenty pieces thrown straight down onto the floor.
        map.PointEntity("env_shooter", Vector(0, 0, 128),
                        {{"targetname", "shooter"}, {"shootmodel", "models/hgibs.mdl"}, {"shootsounds", c.sounds},
                         {"m_iGibs", "20"}, {"m_flVelocity", "400"}, {"angles", "90 0 0"}, {"delay", "0.02"}});
        ASSERT_TRUE(StartMap(map));
        // Clears what the map start may have played. At 0.02 seconds apart the twenty pieces take
        // about 0.4 seconds to leave, so three seconds give them time to land.
        S().ClearSounds();
        Use("shooter");
        S().RunSeconds(3.f);
        int heard = 0;
        for (const host::SoundRecord& sound : S().Sounds()) {
            // Other sounds in the room are no business of this test.
            if (sound.sample.compare(0, 7, "debris/") != 0) continue;
            ++heard;
            // The match is by prefix, because a family has several numbered samples.
            EXPECT_EQ(sound.sample.compare(0, std::string(c.family).size(), c.family), 0) << c.sounds << " " << sound.sample;
        }
        // A case that names no family expects silence, so here the count decides and not the
        // prefix test above.
        if (*c.family)
            EXPECT_GT(heard, 0) << c.sounds;
        else
            EXPECT_EQ(heard, 0) << c.sounds;
    }
}

TEST_F(OneShotEffects, AModelShooterWithoutAModelStaysInert) {
    host::MapBuilder map = Room();
    map.PointEntity("env_shooter", Vector(0, 0, 128), {{"targetname", "none"}, {"m_iGibs", "2"}});
    ASSERT_TRUE(StartMap(map));
    Use("none");
    RunFrames(30);
    EXPECT_EQ(Count("gib"), 0);
    // A shooter that had run would have removed itself, since the repeat flag is not set. Still
    // being there shows that the use did nothing.
    ASSERT_NE(Named("none"), nullptr);
    EXPECT_TRUE(Named("none")->vars.effects & EF_NODRAW);
    EXPECT_TRUE(Saw("env_shooter without a model"));
}

// --- blood, shakes, fades, messages, funnel ------------------------------------------

TEST_F(OneShotEffects, BloodStreamsSendTheirColourAndAmount) {
    struct Case {
        const char* color;
        const char* spawnflags;
        int kind;    // the temporary effect sent
        int colour;  // its colour byte (-1: not checked)
    };
    // Red goes to the stream as 70.
    const Case cases[] = {{"0", "2", TE_BLOODSTREAM, 70}, {"1", "2", TE_BLOODSTREAM, 195}};
    for (const Case& c : cases) {
        S().Msgs();
        host::MapBuilder map = Room();
        map.PointEntity("env_blood", Vector(0, 0, 64),
                        {{"targetname", "blood"}, {"color", c.color}, {"amount", "100"}, {"spawnflags", c.spawnflags}, {"angles", "-90 0 0"}});
        ASSERT_TRUE(StartMap(map));
        // Earlier cases may have sent the same effect, so the test looks for exactly one more than
        // before.
        const std::size_t before = TempEntities(c.kind).size();
        Use("blood");
        const auto sent = TempEntities(c.kind);
        ASSERT_EQ(sent.size(), before + 1) << c.color;
        const host::RecordedMessage& m = *sent.back();
        // The values are the kind, three of position, three of direction, then colour and amount.
        // The length is checked before index 8 is read.
        ASSERT_GE(m.writes.size(), 9u);
        EXPECT_FLOAT_EQ(m.writes[1].fvalue, 0.f);
        EXPECT_FLOAT_EQ(m.writes[3].fvalue, 64.f);
        // A pitch of -90 points up, so the z part of the direction is 1.
        EXPECT_NEAR(m.writes[6].fvalue, 1.f, 1e-3f) << "straight up";
        EXPECT_EQ(m.writes[7].ivalue, c.colour) << c.color;
        EXPECT_EQ(m.writes[8].ivalue, 100) << c.color;
    }
}

TEST_F(OneShotEffects, AShakeAndAFadeReachThePlayers) {
    host::MapBuilder map = Room();
    map.PointEntity("env_shake", Vector(0, 0, 40), {{"targetname", "shake"}, {"amplitude", "8"}, {"frequency", "40"}, {"duration", "2"}, {"radius", "500"}});
    map.PointEntity("env_fade", Vector(0, 0, 40), {{"targetname", "fade"}, {"duration", "2"}, {"holdtime", "1"}, {"renderamt", "200"}, {"rendercolor", "255 0 0"}, {"target", "after"}});
    // Flag 4 limits the fade to the player who used it. It shares its target with the other fade,
    // so firing can be counted apart from what reaches the screen.
    map.PointEntity("env_fade", Vector(0, 0, 40), {{"targetname", "mine"}, {"spawnflags", "4"}, {"renderamt", "100"}, {"target", "after"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 40), {{"targetname", "after"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    const auto named = [&](const char* message) {
        int n = 0;
        // Counts from the start of the recording, so the numbers expected below add up from step
        // to step.
        for (const host::RecordedMessage* m : S().ClientMessages(slot)) n += m->name == message;
        return n;
    };
    const auto fired = [&] {
        int n = 0;
        // The relay is noticed through the alert written when its name is fired.
        for (const std::string& line : Alerts(at_aiconsole)) n += line == "Firing: (after)\n";
        return n;
    };
    Use("shake");
    RunFrames(1);
    EXPECT_EQ(named("ScreenShake"), 1);
    Use("fade");
    RunFrames(1);
    EXPECT_EQ(named("ScreenFade"), 1);
    EXPECT_EQ(fired(), 1);
    Use("mine");  // no activator: nobody's screen, the targets all the same
    RunFrames(1);
    EXPECT_EQ(named("ScreenFade"), 1);
    EXPECT_EQ(fired(), 2);
    Use("mine", S().ClientEdict(slot));
    RunFrames(1);
    EXPECT_EQ(named("ScreenFade"), 2);
    EXPECT_EQ(fired(), 3);
}

TEST_F(OneShotEffects, AMessageShowsItsTextAndPlaysItsSoundAtItsVolume) {
    struct Case {
        const char* volume;
        const char* attenuation;
        float expectedVolume, expectedAttenuation;
    };
    // Volume is given in tenths, so 5 plays at 0.5. A 0 or a missing key means full volume, not
    // silence. Attenuation 1, 2 and 3 give 1.25, 0.8 and 0, which carries everywhere, and another
    // value such as 9 gives 2.
    const Case cases[] = {{"5", "3", 0.5f, 0.f}, {"10", "1", 1.f, 1.25f}, {"0", "2", 1.f, 0.8f}, {"", "9", 1.f, 2.f}};
    for (const Case& c : cases) {
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "say"}, {"message", "Hello there"}, {"messagesound", "buttons/blip1.wav"},
                     {"messageattenuation", c.attenuation}, {"spawnflags", "1"}};
        // For the last case the key is left out of the map entirely, which tests the default.
        if (*c.volume) keys.push_back({"messagevolume", c.volume});
        map.PointEntity("env_message", Vector(0, 0, 40), keys);
        ASSERT_TRUE(StartMap(map));
        S().ClearSounds();
        Use("say");
        RunFrames(2);
        // There must be exactly one sound, and it must exist before index 0 is read below.
        ASSERT_EQ(S().Sounds().size(), 1u) << c.volume;
        EXPECT_EQ(S().Sounds()[0].sample, "buttons/blip1.wav");
        EXPECT_EQ(S().Sounds()[0].channel, CHAN_BODY);
        EXPECT_FLOAT_EQ(S().Sounds()[0].volume, c.expectedVolume) << c.volume;
        EXPECT_FLOAT_EQ(S().Sounds()[0].attenuation, c.expectedAttenuation) << c.attenuation;
        EXPECT_EQ(Named("say"), nullptr) << "shown once, then gone";
    }
}

TEST_F(OneShotEffects, AMessageGoesToTheFirstPlayerWhenNoPlayerUsedIt) {
    host::MapBuilder map = Room();
    map.PointEntity("env_message", Vector(0, 0, 40), {{"targetname", "say"}, {"message", "Hello there"}});
    ASSERT_TRUE(StartMap(map));
    Use("say");  // nobody there: nothing shown, no harm
    const int slot = Join();
    const auto texts = [&] {
        int n = 0;
        // The text can arrive as a HudText message or as a text temporary entity, so both count.
        for (const host::RecordedMessage* m : S().ClientMessages(slot)) n += m->name == "HudText" || (m->type == SVC_TEMPENTITY && !m->writes.empty() && m->writes[0].ivalue == TE_TEXTMESSAGE);
        return n;
    };
    // Joining may already have shown a text, so the count before the use is the base to compare
    // with.
    const int before = texts();
    Use("say");
    RunFrames(1);
    EXPECT_EQ(texts(), before + 1);
    ASSERT_NE(Named("say"), nullptr) << "not a once message";
}

TEST_F(OneShotEffects, AFunnelSendsItsEffectAndGoes) {
    // Flag 1 is passed on to the client as the last value of the message. With or without it the
    // funnel removes itself.
    for (const char* flags : {"0", "1"}) {
        host::MapBuilder map = Room();
        map.PointEntity("env_funnel", Vector(10, 20, 30), {{"targetname", "funnel"}, {"spawnflags", flags}});
        ASSERT_TRUE(StartMap(map));
        // 100 is the kind the funnel sends. Its six values are that kind, the position in three
        // parts, the sprite index and the flag.
        const std::size_t before = TempEntities(100).size();
        Use("funnel");
        RunFrames(2);
        const auto sent = TempEntities(100);
        ASSERT_EQ(sent.size(), before + 1);
        const host::RecordedMessage& m = *sent.back();
        ASSERT_EQ(m.writes.size(), 6u);
        EXPECT_FLOAT_EQ(m.writes[1].fvalue, 10.f);
        EXPECT_FLOAT_EQ(m.writes[2].fvalue, 20.f);
        EXPECT_FLOAT_EQ(m.writes[3].fvalue, 30.f);
        EXPECT_GT(m.writes[4].ivalue, 0) << "the flare sprite";
        EXPECT_EQ(m.writes[5].ivalue, std::string(flags) == "1" ? 1 : 0);
        EXPECT_EQ(Named("funnel"), nullptr);
    }
}

// --- cans ------------------------------------------------------------------------------

TEST_F(OneShotEffects, ADispenserDropsACanOnlyWhenTheLastWasTakenUntilItIsEmpty) {
    host::MapBuilder map = Room();
    // The health key is the stock, here two cans.
    map.PointEntity("env_beverage", Vector(128, 0, 40), {{"targetname", "cans"}, {"health", "2"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // The player waits on the far side so that the can is not taken as it falls.
    S().SetPos(slot, Vector(-128, 0, 36));
    // Well below full health, so the single point a can gives is not lost to the upper limit.
    S().ClientEdict(slot)->vars.health = 50;
    Use("cans");
    // A second use while a can is waiting drops nothing and costs no stock, or the second can
    // further down would be missing.
    Use("cans");
    // A hundred frames are one second, enough for the can to come out and settle.
    RunFrames(100);
    ASSERT_EQ(Count("item_sodacan"), 1) << "one can waits";
    Use("cans");
    RunFrames(5);
    EXPECT_EQ(Count("item_sodacan"), 1);
    // Taking it.
    S().SetPos(slot, Vector(128, 0, 36));
    RunFrames(3);
    EXPECT_FLOAT_EQ(S().ClientEdict(slot)->vars.health, 51.f);
    EXPECT_EQ(Count("item_sodacan"), 0);
    // The player steps back before the next use, so the new can is counted before it is taken.
    S().SetPos(slot, Vector(-128, 0, 36));
    RunFrames(2);
    Use("cans");
    RunFrames(100);
    ASSERT_EQ(Count("item_sodacan"), 1) << "the second and last";
    S().SetPos(slot, Vector(128, 0, 36));
    RunFrames(3);
    EXPECT_FLOAT_EQ(S().ClientEdict(slot)->vars.health, 52.f);
    S().SetPos(slot, Vector(-128, 0, 36));
    RunFrames(2);
    // Both cans are gone, and health went from 50 to 51 to 52. This use finds the stock empty.
    Use("cans");
    RunFrames(100);
    EXPECT_EQ(Count("item_sodacan"), 0) << "empty";
}

TEST_F(OneShotEffects, AMapPlacedCanHasNoDispenserToTell) {
    host::MapBuilder map = Room();
    map.PointEntity("item_sodacan", Vector(128, 0, 40));
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Precached("models/can.mdl"));
    const int slot = Join();
    S().ClientEdict(slot)->vars.health = 50;
    // The can gets 0.6 seconds to settle before the player is put on top of it.
    RunFrames(60);
    S().SetPos(slot, Vector(128, 0, 36));
    RunFrames(3);
    EXPECT_FLOAT_EQ(S().ClientEdict(slot)->vars.health, 51.f);
    EXPECT_EQ(Count("item_sodacan"), 0);
}

// --- test effect -----------------------------------------------------------------------

TEST_F(OneShotEffects, TheTestEffectGrowsBeamsForThreeSecondsThenClearsThem) {
    host::MapBuilder map = Room();
    map.PointEntity("test_effect", Vector(0, 0, 64), {{"targetname", "zap"}});
    ASSERT_TRUE(StartMap(map));
    Use("zap");
    S().RunSeconds(1.f);
    const int early = Count("beam");
    // Beams come at about ten a second, and the range leaves room for where the first and last
    // fall.
    EXPECT_GE(early, 8);
    EXPECT_LE(early, 11);
    S().RunSeconds(1.5f);
    // After 2.5 seconds that pace would give about 25, so exactly 24 shows the limit at work.
    EXPECT_EQ(Count("beam"), 24) << "at most 24";
    for (edict_s* beam : S().FindByClass("beam")) {
        EXPECT_GT(beam->vars.renderamt, 0.f);
        EXPECT_LE(beam->vars.renderamt, 255.f);
    }
    // This brings the total to 3.5 seconds, past the three the effect lasts.
    S().RunSeconds(1.f);
    EXPECT_EQ(Count("beam"), 0);
}

// --- mortar field ---------------------------------------------------------------------

class MortarField : public OneShotEffects {
protected:
    // A field over the east half of the room, from x 0 to 256, y -256..256.
    void StartField(const Keys& extra) {
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "field"}};
        // The caller's keys are added after the name, so each test sets just the ones it is about.
        keys.insert(keys.end(), extra.begin(), extra.end());
        map.BrushEntity("func_mortar_field", Vector(0, -256, 0), Vector(256, 256, 256), keys, "trigger");
        // The landmark stands in for a controller, its ideal_yaw being the fraction of the field
        // to aim at. It has no effect unless a field names it.
        map.PointEntity("info_landmark", Vector(0, 0, 40), {{"targetname", "xhalf"}, {"ideal_yaw", "0.5"}});
        ASSERT_TRUE(StartMap(map));
    }
    int Launches() const {
        int n = 0;
        // Launches are told by their sound, counted since the sounds were last cleared.
        for (const host::SoundRecord& s : server_->Sounds()) n += s.sample == "weapons/mortar.wav";
        return n;
    }
};

TEST_F(MortarField, ASalvoLandsAtStaggeredTimesAfterTheLaunch) {
    StartField({{"m_iCount", "3"}, {"m_flSpread", "0"}});
    S().ClearSounds();
    const float used = Now();
    Use("field");
    // One launch sound serves the whole salvo, not one for each shell.
    EXPECT_EQ(Launches(), 1);
    std::vector<edict_s*> shells = S().FindByClass("monster_mortar");
    ASSERT_EQ(shells.size(), 3u);
    std::vector<float> times;
    for (edict_s* shell : shells) {
        // nextthink is an absolute time, so the moment of use is taken off to get the delay.
        times.push_back(shell->vars.nextthink - used);
        EXPECT_NEAR(shell->vars.origin.z, 0.f, 0.1f) << "on the floor below";
        EXPECT_FLOAT_EQ(shell->vars.dmg, 200.f);
    }
    // The shells are not found in the order they land, so the delays are sorted before the gaps
    // are measured.
    std::sort(times.begin(), times.end());
    EXPECT_NEAR(times[0], 2.5f, 1e-3f);
    // The first lands at 2.5 seconds and each later one 0.2 to 0.5 after the one before, which
    // puts the second between 2.7 and 3.0.
    EXPECT_GE(times[1], 2.7f - 1e-3f);
    EXPECT_LE(times[1], 3.0f + 1e-3f);
    EXPECT_GE(times[2] - times[1], 0.2f - 1e-3f);
    EXPECT_LE(times[2] - times[1], 0.5f + 1e-3f);

    // The third shell lands 3.5 seconds after launch at the latest, so four seconds see them all
    // off.
    S().RunSeconds(4.f);
    EXPECT_TRUE(S().FindByClass("monster_mortar").empty()) << "all went off";
    EXPECT_EQ(TempEntities(TE_EXPLOSION).size(), 3u);
    const auto beams = TempEntities(TE_BEAMPOINTS);
    ASSERT_EQ(beams.size(), 3u);
    // Values 1 to 3 are the start of the beam and 4 to 6 its end, so this is the difference in
    // height.
    EXPECT_FLOAT_EQ(beams[0]->writes[6].fvalue - beams[0]->writes[3].fvalue, 1024.f) << "a vertical beam";
}

TEST_F(MortarField, TheAimFollowsTheModeAndItsControllers) {
    struct Case {
        Keys keys;
        bool activator;
        float minX, maxX;  // where the shell lands
    };
    // Control 2 asks a controller: 0.5 of a field from 0 to 256 is x 128. If the named controller
    // is missing, the shell may land anywhere in the field. Control 1 aims at the user, even at x
    // -200 outside the field, and without a user it falls back to the whole field.
    const std::vector<Case> cases = {
        {{{"m_iCount", "1"}, {"m_fControl", "2"}, {"m_iszXController", "xhalf"}}, false, 127.f, 129.f},
        {{{"m_iCount", "1"}, {"m_fControl", "2"}, {"m_iszXController", "nobody"}}, false, 0.f, 256.f},
        {{{"m_iCount", "1"}, {"m_fControl", "1"}}, false, 0.f, 256.f},
        {{{"m_iCount", "1"}, {"m_fControl", "1"}}, true, -201.f, -199.f},
    };
    for (const Case& c : cases) {
        // Starting the map again removes the last case's shell, so exactly one is expected each
        // time.
        StartField(c.keys);
        edict_s* activator = nullptr;
        if (c.activator) {
            const int slot = Join();
            S().SetPos(slot, Vector(-200, 0, 36));
            activator = S().ClientEdict(slot);
        }
        Use("field", activator);
        const std::vector<edict_s*> shells = S().FindByClass("monster_mortar");
        ASSERT_EQ(shells.size(), 1u);
        EXPECT_GE(shells[0]->vars.origin.x, c.minX);
        EXPECT_LE(shells[0]->vars.origin.x, c.maxX);
        if (activator) {
            // The shell carries its user as owner.
            EXPECT_EQ(shells[0]->vars.owner, activator);
        }
    }
}

TEST_F(MortarField, NoShellsOrANegativeSpreadStillLaunch) {
    StartField({{"m_iCount", "0"}});
    S().ClearSounds();
    Use("field");
    // Even a salvo of no shells makes the launch sound.
    EXPECT_EQ(Launches(), 1);
    EXPECT_TRUE(S().FindByClass("monster_mortar").empty());

    StartField({{"m_iCount", "2"}, {"m_flSpread", "-64"}});
    Use("field");
    // A spread below zero must not cost any shells, so both are expected. Where they land is left
    // open.
    EXPECT_EQ(S().FindByClass("monster_mortar").size(), 2u);
}

}  // namespace
}  // namespace host_test
