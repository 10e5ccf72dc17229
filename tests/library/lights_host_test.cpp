// Lights through the host: a named light switching its own style between
// its pattern and dark, the world's styles left alone, and the sun's sky
// colour and direction published as engine variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// The tests start a one-room map holding a light or a sun, then read what the entity left in the
// host: recorded style strings for lights, engine variables for the sun. Styles change at map
// start and again when a light is used, so a test starts its map before it reads or uses anything.
// Use hands Named's result straight to the dispatcher, so the name it is given has to exist in the
// running map.
class LightsTest : public HostTest {
protected:
    const std::string& Style(int style) { return R().lightStyles[static_cast<std::size_t>(style)]; }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name) { S().Entries().DispatchUse(Named(name), nullptr); }
};

TEST_F(LightsTest, AnUnnamedLightIsGoneAndSetsNoStyle) {
    host::MapBuilder map = Room();
    map.PointEntity("light", Vector(0, 0, 100), {{"style", "40"}, {"pattern", "az"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(S().FindByClass("light").empty());
    EXPECT_TRUE(Style(40).empty());
}

TEST_F(LightsTest, ANamedLightOnAWorldStyleStaysButNeverChangesIt) {
    host::MapBuilder map = Room();
    // Style 10 counts as a world style, whereas style 32 in the next test is already one that a
    // light may switch.
    map.PointEntity("light", Vector(0, 0, 100), {{"targetname", "lamp"}, {"style", "10"}, {"pattern", "z"}});
    ASSERT_TRUE(StartMap(map));
    // The string is taken after the map start, once the world has set its styles. Two uses follow,
    // so neither direction of the switch can go unnoticed.
    const std::string before = Style(10);
    ASSERT_NE(Named("lamp"), nullptr);
    Use("lamp");
    Use("lamp");
    EXPECT_EQ(Style(10), before);
}

TEST_F(LightsTest, AStartOffLightIsDarkThenSwitchesBetweenItsPatternAndDark) {
    host::MapBuilder map = Room();
    // Spawnflag 1 makes the lamp start off. In a style string "a" is dark and "z" brightest, so
    // the style goes from "a" to "abcz" and back while the bit goes from 1 to 0 to 1.
    map.PointEntity("light_spot", Vector(0, 0, 100),
                    {{"targetname", "lamp"}, {"style", "32"}, {"pattern", "abcz"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_EQ(Style(32), "a");
    Use("lamp");
    EXPECT_EQ(Style(32), "abcz");
    EXPECT_EQ(Named("lamp")->vars.spawnflags & 1, 0) << "the flag records the state";
    Use("lamp");
    EXPECT_EQ(Style(32), "a");
    EXPECT_EQ(Named("lamp")->vars.spawnflags & 1, 1);
}

TEST_F(LightsTest, ALightWithoutAPatternShinesMedium) {
    host::MapBuilder map = Room();
    map.PointEntity("light", Vector(0, 0, 100), {{"targetname", "lamp"}, {"style", "50"}});
    ASSERT_TRUE(StartMap(map));
    // With no pattern key, "m", the normal brightness, stands in for the pattern.
    EXPECT_EQ(Style(50), "m");
    Use("lamp");
    EXPECT_EQ(Style(50), "a");
}

// A relay's trigger state picks the use type: on only lights a dark lamp,
// off only darkens a lit one.
TEST_F(LightsTest, OnAndOffUsesChangeTheLightOnlyWhenItIsTheOtherWay) {
    host::MapBuilder map = Room();
    map.PointEntity("light", Vector(0, 0, 100), {{"targetname", "lamp"}, {"style", "33"}, {"pattern", "q"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "on"}, {"target", "lamp"}, {"triggerstate", "1"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "off"}, {"target", "lamp"}, {"triggerstate", "0"}});
    ASSERT_TRUE(StartMap(map));
    // The lamp has no spawnflags and so starts lit. The first "on" therefore meets a lit lamp: a
    // plain toggle would give "a" here, while the expected style stays "q". The repeated "off" and
    // "on" check the same for both states.
    const struct {
        const char* relay;
        const char* style;
    } steps[] = {{"on", "q"}, {"off", "a"}, {"off", "a"}, {"on", "q"}, {"on", "q"}};
    for (const auto& step : steps) {
        Use(step.relay);
        EXPECT_EQ(Style(33), step.style) << "after " << step.relay;
    }
}

// Styles past the engine's table are not sent: the engine would refuse them.
TEST_F(LightsTest, AStyleBeyondTheEnginesTableIsLeftAlone) {
    // 64 is the first number past the end of the table, 1000 lies far beyond it and -5 checks the
    // lower side.
    for (const char* style : {"64", "1000", "-5"}) {
        // Errors are cleared in each round, so a failure belongs to the style named in the
        // message.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        map.PointEntity("light", Vector(0, 0, 100), {{"targetname", "lamp"}, {"style", style}, {"pattern", "z"}});
        ASSERT_TRUE(StartMap(map));
        ASSERT_NE(Named("lamp"), nullptr);
        Use("lamp");
        EXPECT_TRUE(S().Logs().EngineErrors().empty()) << "style " << style;
    }
    // Ties the recorder's table to the game's constant, since Style indexes the one and the game's
    // limit comes from the other.
    EXPECT_EQ(MAX_LIGHTSTYLES, static_cast<int>(R().lightStyles.size()));
}

TEST_F(LightsTest, TheSunsColourFollowsTheBrightnessCurve) {
    // The expected values fit (c / 114) ^ 0.6 * 264 with the fraction cut off: 114 gives 264, and
    // 255 gives about 427.9, stored as 427. A lone number serves for all three colours, and a
    // fourth scales each of them before the curve is applied.
    const struct {
        const char* light;
        const char* r;
        const char* g;
        const char* b;
    } cases[] = {
        {"114", "264", "264", "264"},
        {"255", "427", "427", "427"},
        {"50", "161", "161", "161"},
        {"0", "0", "0", "0"},
        {"255 114 50", "427", "264", "161"},
        {"228 228 228 127", "262", "262", "262"},  // 228 x 127 / 255 = 113 each
        {"-40 114 0", "0", "264", "0"},             // a negative component is dark
        {"2000000000 114 114 255", "5862448", "264", "264"},  // scaled without overflow
        {"2000000000 2000000000 0 2000000000", "2147483647", "2147483647", "0"},  // held at the largest int
        {"255 114", "427", "264", "0"},             // a missing number reads 0
        {"", "0", "0", "0"},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.PointEntity("light_environment", Vector(0, 0, 100), {{"_light", c.light}});
        ASSERT_TRUE(StartMap(map));
        EXPECT_STREQ(S().Con().GetString("sv_skycolor_r"), c.r) << "'" << c.light << "'";
        EXPECT_STREQ(S().Con().GetString("sv_skycolor_g"), c.g) << "'" << c.light << "'";
        EXPECT_STREQ(S().Con().GetString("sv_skycolor_b"), c.b) << "'" << c.light << "'";
        // The sun is gone by now, yet its colour can still be read because it lives in the engine
        // variables.
        EXPECT_TRUE(S().FindByClass("light_environment").empty()) << "an unnamed sun frees itself";
    }
}

TEST_F(LightsTest, ASunLookingStraightDownPublishesADownwardSkyVector) {
    host::MapBuilder map = Room();
    map.PointEntity("light_environment", Vector(0, 0, 100),
                    {{"targetname", "sun"}, {"pitch", "-90"}, {"style", "34"}, {"pattern", "k"}});
    ASSERT_TRUE(StartMap(map));
    // A small tolerance is needed because the cosine of 90 degrees does not come out as exactly
    // zero in floating point.
    EXPECT_NEAR(S().Con().GetFloat("sv_skyvec_x"), 0.f, 1e-5f);
    EXPECT_NEAR(S().Con().GetFloat("sv_skyvec_y"), 0.f, 1e-5f);
    EXPECT_NEAR(S().Con().GetFloat("sv_skyvec_z"), -1.f, 1e-5f);
    // GetFloat would accept any spelling of -1, so the text is checked as well for its six
    // decimals.
    EXPECT_NE(std::string(S().Con().GetString("sv_skyvec_z")).find("-1.000000"), std::string::npos);
    EXPECT_EQ(Style(34), "k") << "a named sun is a light like the others";
    Use("sun");
    EXPECT_EQ(Style(34), "a");
}

}  // namespace
}  // namespace host_test
