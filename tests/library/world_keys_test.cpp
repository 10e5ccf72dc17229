// The world's map keys: the engine variables they set, as exact text, and
// what bad values leave behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

struct KeyCase {
    const char* key;  // null: no world key at all
    const char* value;
    const char* cvar;
    const char* text;  // the variable's text after the level start
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << (c.key ? c.key : "(none)") << "=" << (c.value ? c.value : "") << " -> " << c.cvar;
}

class WorldKeyTest : public HostTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WorldKeyTest, SetsItsEngineVariableExactly) {
    const KeyCase& c = GetParam();
    host::MapBuilder map = Room();
    if (c.key) map.WorldKey(c.key, c.value);
    ASSERT_TRUE(StartMap(map));
    EXPECT_STREQ(S().Con().GetString(c.cvar), c.text);
    EXPECT_FALSE(S().QuitRequested());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

const KeyCase kKeyCases[] = {
    {"skyname", "night", "sv_skyname", "night"},
    // Map text is a value, never a command.
    {"skyname", "night;quit", "sv_skyname", "night;quit"},
    {"WaveHeight", "16", "sv_wateramp", "2"},
    {"WaveHeight", "4", "sv_wateramp", "0.5"},
    {"WaveHeight", "high", "sv_wateramp", "0"},
    {"WaveHeight", "inf", "sv_wateramp", "0"},
    {"waveheight", "16", "sv_wateramp", "0"},  // key names compare with case
    {"MaxRange", "8192", "sv_zmax", "8192"},
    {"MaxRange", "-50", "sv_zmax", "4096"},
    {"MaxRange", "nan", "sv_zmax", "4096"},
    {nullptr, nullptr, "sv_zmax", "4096"},
    {"newunit", "1", "sv_newunit", "1"},
    {"newunit", "0", "sv_newunit", "0"},
    {"startdark", "1", "v_dark", "1"},
    {"startdark", "yes", "v_dark", "0"},
    {nullptr, nullptr, "v_dark", "0"},
    {"defaultteam", "2", "mp_defaultteam", "1"},
    {nullptr, nullptr, "mp_defaultteam", "0"},
};
INSTANTIATE_TEST_SUITE_P(Keys, WorldKeyTest, ::testing::ValuesIn(kKeyCases));

class WorldVariablesTest : public HostTest {};

TEST_F(WorldVariablesTest, KeysSetTheWorldsOwnVariables) {
    host::MapBuilder map = Room();
    map.WorldKey("WaveHeight", "16")
        .WorldKey("MaxRange", "6000")
        .WorldKey("sounds", "3")
        .WorldKey("mapteams", "red;blue")
        .WorldKey("gametitle", "1")
        .WorldKey("chaptertitle", "The long night");
    ASSERT_TRUE(StartMap(map));
    const entvars_s& world = S().Edict(0)->vars;
    EXPECT_EQ(world.scale, 2.0f);
    EXPECT_EQ(world.speed, 6000.0f);
    EXPECT_EQ(S().Globals().music_track, 3);
    EXPECT_STREQ(Str(world.team), "red;blue");
    EXPECT_EQ(world.spawnflags, 2);
    EXPECT_STREQ(S().Con().GetString("v_dark"), "0");
    EXPECT_TRUE(Saw("Chapter title: The long night\n"));
}

TEST_F(WorldVariablesTest, AnOverlongSoundsNumberIsClampedNotWrapped) {
    host::MapBuilder map = Room();
    map.WorldKey("sounds", "99999999999");
    ASSERT_TRUE(StartMap(map));
    EXPECT_EQ(S().Globals().music_track, 2147483647);
}

// The sun publishes its colour and direction as text the module formats
// itself ("%d", "%f"); the engine keeps that text as it came.
TEST_F(WorldVariablesTest, SkyVariablesKeepTheModulesText) {
    ASSERT_TRUE(StartRoom());
    const std::pair<const char*, const char*> sky[] = {
        {"sv_skycolor_r", "427"}, {"sv_skycolor_g", "0"}, {"sv_skycolor_b", "161"},
        {"sv_skyvec_x", "0.000000"}, {"sv_skyvec_y", "-0.000000"}, {"sv_skyvec_z", "-1.000000"},
    };
    for (const auto& var : sky) S().Engine().SetCvarString(var.first, var.second);
    for (const auto& var : sky) EXPECT_STREQ(S().Con().GetString(var.first), var.second) << var.first;
    EXPECT_EQ(S().Con().GetFloat("sv_skyvec_z"), -1.0f);
    EXPECT_EQ(S().Con().GetFloat("sv_skycolor_r"), 427.0f);
}

}  // namespace
}  // namespace host_test
