// The level start through the host: the world's precaches, light styles,
// rules, sound list and body queue; the bundled maps run from the command
// line; a level change leaves nothing of the old level behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/host_run.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

struct Resource {
    const char* kind;
    const char* name;
};

// What every level precaches besides the entities' own: the world's sounds,
// gibs and ricochets, and the sprites, models and sounds the weapons share.
const Resource kLevelResources[] = {
    {"sound", "common/null.wav"},
    {"sound", "items/suitchargeok1.wav"},
    {"sound", "items/gunpickup2.wav"},
    {"sound", "common/bodydrop3.wav"},
    {"sound", "common/bodydrop4.wav"},
    {"sound", "weapons/ric1.wav"},
    {"sound", "weapons/ric2.wav"},
    {"sound", "weapons/ric3.wav"},
    {"sound", "weapons/ric4.wav"},
    {"sound", "weapons/ric5.wav"},
    {"model", "sprites/zerogxplode.spr"},
    {"model", "sprites/WXplo1.spr"},
    {"model", "sprites/steam1.spr"},
    {"model", "sprites/bubble.spr"},
    {"model", "sprites/bloodspray.spr"},
    {"model", "sprites/blood.spr"},
    {"model", "sprites/tinyspit.spr"},
    {"model", "sprites/lgtning.spr"},
    {"model", "sprites/smoke.spr"},
    {"model", "sprites/fire.spr"},
    {"model", "sprites/flare6.spr"},
    {"model", "sprites/laserbeam.spr"},
    {"model", "sprites/laserdot.spr"},
    {"model", "models/grenade.mdl"},
    {"model", "sprites/explode1.spr"},
    {"sound", "weapons/debris1.wav"},
    {"sound", "weapons/debris2.wav"},
    {"sound", "weapons/debris3.wav"},
    {"sound", "weapons/grenade_hit1.wav"},
    {"sound", "weapons/grenade_hit2.wav"},
    {"sound", "weapons/grenade_hit3.wav"},
    {"sound", "weapons/bullet_hit1.wav"},
    {"sound", "weapons/bullet_hit2.wav"},
    {"sound", "items/weapondrop1.wav"},
    {"sound", "debris/beamstart8.wav"},
    {"sound", "fvox/alert.wav"},
};

const std::pair<int, const char*> kLightStyles[] = {
    {0, "m"},
    {1, "mmnmmommommnonmmonqnmmo"},
    {2, "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba"},
    {3, "mmmmmaaaaammmmmaaaaaabcdefgabcdefg"},
    {4, "mamamamamama"},
    {5, "jklmnopqrstuvwxyzyxwvutsrqponmlkj"},
    {6, "nmonqnmomnmomomno"},
    {7, "mmmaaaabcdefgmmmmaaaammmaamm"},
    {8, "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa"},
    {9, "aaaaaaaazzzzzzzz"},
    {10, "mmamammmmammamamaaamammma"},
    {11, "abcdefghijklmnopqrrqponmlkjihgfedcba"},
    {12, "mmnnmmnnnmmnn"},
    {63, "a"},
};

class WorldStartTest : public HostTest {
protected:
    bool Precached(const std::string& kind, const std::string& name) const {
        for (const host::Precache& p : server_->Precaches())
            if (p.kind == kind && p.name == name) return true;
        return false;
    }
    int CountClass(const std::string& className) { return static_cast<int>(S().FindByClass(className).size()); }
    // The corpses must form one ring of four through their owners.
    void ExpectBodyQueueRing() {
        const std::vector<edict_s*> corpses = S().FindByClass("bodyque");
        ASSERT_EQ(corpses.size(), 4u);
        const std::set<edict_s*> members(corpses.begin(), corpses.end());
        edict_s* at = corpses[0];
        std::set<edict_s*> seen;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(members.count(at->vars.owner)) << "corpse " << Number(at) << " points outside the queue";
            seen.insert(at);
            at = at->vars.owner;
        }
        EXPECT_EQ(at, corpses[0]);
        EXPECT_EQ(seen.size(), 4u);
    }
};

TEST_F(WorldStartTest, EveryLevelPrecachesTheSharedResources) {
    ASSERT_TRUE(StartRoom());
    for (const Resource& r : kLevelResources) EXPECT_TRUE(Precached(r.kind, r.name)) << r.kind << " " << r.name;
    EXPECT_TRUE(Precached("model", "models/hgibs.mdl"));
    EXPECT_TRUE(Precached("model", "models/agibs.mdl"));
    EXPECT_FALSE(Precached("model", "models/germangibs.mdl"));
    // Every item and ammunition class of the level precache exists: none is
    // reported missing, and the pick-ups' models are in.
    const std::vector<std::string> notes = Alerts(at_console);
    EXPECT_EQ(std::find(notes.begin(), notes.end(), "NULL Ent in UTIL_PrecacheOther\n"), notes.end());
    for (const char* model : {"models/w_suit.mdl", "models/w_battery.mdl", "models/w_antidote.mdl",
                              "models/w_security.mdl", "models/w_longjump.mdl"})
        EXPECT_TRUE(Precached("model", model)) << model;
}

TEST_F(WorldStartTest, TheGermanLanguagePrecachesOnlyTheGermanGibs) {
    S().Command("sv_language 1");
    ASSERT_TRUE(StartRoom());
    EXPECT_TRUE(Precached("model", "models/germangibs.mdl"));
    EXPECT_FALSE(Precached("model", "models/hgibs.mdl"));
    EXPECT_FALSE(Precached("model", "models/agibs.mdl"));
}

TEST_F(WorldStartTest, SetsTheFixedLightStyles) {
    ASSERT_TRUE(StartRoom());
    for (const auto& style : kLightStyles)
        EXPECT_EQ(R().lightStyles[static_cast<std::size_t>(style.first)], style.second) << "style " << style.first;
    for (int style = 13; style < 63; ++style)
        EXPECT_TRUE(R().lightStyles[static_cast<std::size_t>(style)].empty()) << "style " << style;
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WorldStartTest, InstallsTheRulesTheSoundListAndTheBodyQueue) {
    S().Command("deathmatch 0");
    ASSERT_TRUE(StartRoom());
    EXPECT_TRUE(Saw("\nGAME SKILL LEVEL:1\n")) << "the single-player rules refresh the skill data";
    ExpectBodyQueueRing();
    for (edict_s* corpse : S().FindByClass("bodyque")) EXPECT_EQ(corpse->vars.solid, SOLID_NOT);
    EXPECT_FALSE(Saw("**COULD NOT CREATE SOUNDENT**"));
    // The level's fixed engine settings.
    EXPECT_STREQ(S().Con().GetString("sv_gravity"), "800");
    EXPECT_STREQ(S().Con().GetString("sv_stepsize"), "18");
    EXPECT_STREQ(S().Con().GetString("room_type"), "0");
    RunFrames(100);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WorldStartTest, AMapCommandChangesLevelCleanly) {
    S().Command("deathmatch 0");
    ASSERT_TRUE(S().StartMap("sorrel_room"));
    RunFrames(50);
    const std::vector<edict_s*> oldCorpses = S().FindByClass("bodyque");
    ASSERT_EQ(oldCorpses.size(), 4u);
    const int serial = oldCorpses[0]->serial_number;
    S().Command("map sorrel_box");
    RunFrames(1);
    ASSERT_TRUE(S().LevelActive());
    EXPECT_STREQ(Str(S().Globals().map_name), "sorrel_box");
    EXPECT_EQ(CountClass("info_null"), 0) << "the room's entities are gone";
    EXPECT_NE(oldCorpses[0]->serial_number, serial);
    ExpectBodyQueueRing();
    // One rules object per level: the refresh ran once for each.
    int refreshes = 0;
    for (const std::string& text : Alerts(at_console)) refreshes += text == "\nGAME SKILL LEVEL:1\n";
    EXPECT_EQ(refreshes, 2);
    RunFrames(100);
    S().Command("map sorrel_room");
    RunFrames(100);
    EXPECT_STREQ(Str(S().Globals().map_name), "sorrel_room");
    ExpectBodyQueueRing();
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WorldStartTest, AMapWithoutAWorldIsRefusedAndTheOldLevelGoesOn) {
    ASSERT_TRUE(StartRoom());
    const std::string noWorld = "{\n\"classname\" \"info_null\"\n\"origin\" \"0 0 0\"\n}\n";
    EXPECT_FALSE(S().StartMapText("noworld", noWorld));
    EXPECT_TRUE(Saw("maps/noworld.map:1: no worldspawn"));
    EXPECT_STREQ(Str(S().Globals().map_name), "testroom");
    ExpectBodyQueueRing();
}

// The command an operator runs, on the bundled game directory and module.
TEST(WorldCommandTest, TheBundledRoomRunsFiveSecondsAndExitsZero) {
    const HostRun run = RunHostCommand("-game '" + host::DefaultGameDir() + "' +map sorrel_room -seconds 5");
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;
    EXPECT_NE(output.find("Level \"sorrel_room\" started"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// A game directory of the test's own holding the room as "bare".
class WorldFilesTest : public WithGameDir<HostTest> {
protected:
    void PutFiles() override { game_.Put("maps/bare.map", Room().Text()); }
};

// Without the sentence and material files the level still starts: the
// world says so on the developer console, and nothing breaks.
TEST_F(WorldFilesTest, MissingSentencesAndMaterialsAreReportedAndTheLevelRuns) {
    ASSERT_TRUE(S().StartMap("bare"));
    RunFrames(50);
    const std::vector<std::string> notes = Alerts(at_aiconsole);
    const auto has = [&](const std::string& text) {
        return std::find(notes.begin(), notes.end(), text) != notes.end();
    };
    EXPECT_TRUE(has("worldspawn: no sound/sentences.txt; sentences stay silent\n"));
    EXPECT_TRUE(has("worldspawn: no sound/materials.txt; every surface reads as concrete\n"));
    EXPECT_TRUE(S().LevelActive());
    EXPECT_EQ(S().FindByClass("bodyque").size(), 4u);
}

// game.cfg runs before the world's precache goes on (the rules execute it
// at once), so what it sets decides the level's gib models.
class GameCfgWorldTest : public WorldFilesTest {
    void PutFiles() override {
        WorldFilesTest::PutFiles();
        game_.Put("game.cfg", "sv_language 1\n");
    }
};

TEST_F(GameCfgWorldTest, GameCfgIsInPlaceBeforeTheWorldPrecaches) {
    ASSERT_TRUE(S().StartMap("bare"));
    bool german = false, human = false;
    for (const host::Precache& p : S().Precaches()) {
        german |= p.name == "models/germangibs.mdl";
        human |= p.name == "models/hgibs.mdl";
    }
    EXPECT_TRUE(german);
    EXPECT_FALSE(human);
}

// The skill script queued at start-up runs with game.cfg, before the first
// level's rules read it; a script queued later waits for the next frame.
class StartupScriptsWorldTest : public WorldFilesTest {
    void PutFiles() override {
        WorldFilesTest::PutFiles();
        game_.Put("skill.cfg", "sk_plr_crowbar1 33\n");
        game_.Put("server.cfg", "hostname \"Framed host\"\n");
    }
};

TEST_F(StartupScriptsWorldTest, StartupScriptsRunBeforeTheRulesAndLaterOnesAtTheNextFrame) {
    ASSERT_TRUE(S().StartMap("bare"));
    EXPECT_STREQ(S().Con().GetString("sk_plr_crowbar1"), "33");
    S().Engine().ServerCommand("exec server.cfg\n");
    EXPECT_STREQ(S().Con().GetString("hostname"), "Sorrel");
    RunFrames(1);
    EXPECT_STREQ(S().Con().GetString("hostname"), "Framed host");
}

}  // namespace
}  // namespace host_test
