// Fighting through the loaded library: the crowbar's swing against a body
// (with and without armour, to the head) and against a wall, the thrown
// crowbar, and a killed player's box, death camera and respawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class Combat : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        S().Command("mp_forcerespawn 0");
        // The crowbar alone, in hand.
        keepSpawnEquipment_ = true;
        S().Command("sr_guns crowbar");
        S().Command("sr_ammo \"\"");
        // No runes: a caught one would change the blows and the throw.
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
    }
    // A 1024 x 512 room with two starts far apart.
    bool StartArena() {
        host::MapBuilder map;
        map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
        map.PointEntity("info_player_deathmatch", Vector(-400, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, 0, 36));
        return StartMap(map, "arena");
    }
    // Joins and waits out the crowbar's draw. A newcomer starts watching
    // while forced respawn is off: he joins with it on, and the test's own
    // setting holds again for his deaths.
    int Join(const char* name) {
        const std::string force = S().Con().GetString("mp_forcerespawn");
        S().Command("mp_forcerespawn 1");
        const int slot = S().AddClient(name);
        RunFrames(60);
        S().Command("mp_forcerespawn \"" + force + "\"");
        EXPECT_EQ(V(slot).user_int1, 0) << name << " plays";
        return slot;
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    void Press(int slot, int buttons, const Vector& view = Vector(0, 0, 0)) {
        S().SetInput(slot, 0, 0, 0, buttons, view);
    }
    // One press of the buttons for a frame, then let go for the rest.
    void Tap(int slot, int buttons, const Vector& view, int framesAfter) {
        Press(slot, buttons, view);
        RunFrames(1);
        Press(slot, 0, view);
        RunFrames(framesAfter);
    }
    int Played(const std::string& prefix, int entity) {
        return static_cast<int>(std::count_if(S().Sounds().begin(), S().Sounds().end(), [&](const host::SoundRecord& s) {
            return s.sample.rfind(prefix, 0) == 0 && s.entity == entity;
        }));
    }
    // The damage lines printed to the client's console.
    std::vector<std::string> TextsTo(int slot) const {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : server_->ClientMessages(slot))
            if (m->name == "TextMsg" && m->writes.size() > 1 && m->writes[0].ivalue == 2) texts.push_back(m->writes[1].text);
        return texts;
    }
    int TempEntities(int kind) const {
        int n = 0;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) n++;
        return n;
    }
};

struct SwingCase {
    const char* what;
    float distance;    // between the two; closer than 30 the blow lands on the head
    float armour;
    float health;      // of the victim after one swing
    float armourLeft;
    const char* line;  // the victim's damage line
};

// sk_plr_crowbar is 25 in deathmatch; armour takes 0.5 points per point it
// absorbs of the 80 % share; the head doubles the blow (sk_player_head 2).
TEST_F(Combat, ACrowbarSwingHurtsTheBodyInReachThroughArmourAndTheHeadDoubles) {
    const SwingCase cases[] = {
        {"body, no armour", 40, 0, 75, 0, "Took 25/0 damage from alice. \n"},
        {"body, full armour", 40, 100, 95, 90, "Took 5/10 damage from alice. \n"},
        {"body, armour runs out", 40, 4, 83, 0, "Took 17/4 damage from alice. \n"},
        {"head, no armour", 24, 0, 50, 0, "Took 50/0 damage from alice. HEADSHOT!\n"},
        {"head, full armour", 24, 100, 90, 80, "Took 10/20 damage from alice. HEADSHOT!\n"},
    };
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    for (const SwingCase& c : cases) {
        SCOPED_TRACE(c.what);
        S().SetPos(alice, Vector(0, 0, 36), Vector(10, 0, 0));
        S().SetPos(bob, Vector(c.distance, 0, 36), Vector(0, 180, 0));
        V(bob).health = 100;
        V(bob).armorvalue = c.armour;
        RunFrames(2);
        S().ClearSounds();
        const std::size_t textsBefore = TextsTo(bob).size();
        Tap(alice, IN_ATTACK, Vector(10, 0, 0), 40);
        EXPECT_FLOAT_EQ(V(bob).health, c.health);
        EXPECT_FLOAT_EQ(V(bob).armorvalue, c.armourLeft);
        EXPECT_EQ(Played("weapons/cbar_hitbod", alice), 1);
        const auto texts = TextsTo(bob);
        ASSERT_GT(texts.size(), textsBefore);
        EXPECT_EQ(texts.back(), c.line);
    }
}

TEST_F(Combat, ACrowbarSwingAtAWallSoundsAndMarksItAfterAMoment) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    S().SetPos(alice, Vector(490, 0, 36), Vector(0, 0, 0));
    RunFrames(2);
    S().ClearSounds();
    S().Msgs().Clear();
    Press(alice, IN_ATTACK);
    RunFrames(1);
    Press(alice, 0);
    EXPECT_EQ(Played("weapons/cbar_hit", alice), 1);
    EXPECT_EQ(Played("weapons/cbar_hitbod", alice), 0);
    const int decalsAtOnce = TempEntities(TE_WORLDDECAL) + TempEntities(TE_DECAL) + TempEntities(TE_GUNSHOTDECAL);
    RunFrames(30);
    const int decals = TempEntities(TE_WORLDDECAL) + TempEntities(TE_DECAL) + TempEntities(TE_GUNSHOTDECAL);
    EXPECT_EQ(decalsAtOnce, 0) << "the mark comes 0.2 s after the blow";
    EXPECT_EQ(decals, 1);
}

TEST_F(Combat, AThrownCrowbarStrikesFor90AndLiesAsABoxWithACrowbar) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    S().SetPos(alice, Vector(-100, 0, 36), Vector(0, 0, 0));
    S().SetPos(bob, Vector(100, 0, 36), Vector(0, 180, 0));
    RunFrames(2);
    ASSERT_TRUE(V(alice).weapons & (1 << 1));
    S().ClearSounds();
    Tap(alice, IN_ATTACK2, Vector(0, 0, 0), 1);
    EXPECT_EQ(S().FindByClass("flying_crowbar").size(), 1u);
    EXPECT_FALSE(V(alice).weapons & (1 << 1)) << "thrown away";
    EXPECT_EQ(V(alice).viewmodel, 0) << "nothing in hand";
    RunFrames(100);
    EXPECT_FLOAT_EQ(V(bob).health, 10);
    const auto flying = S().FindByClass("flying_crowbar");
    EXPECT_TRUE(flying.empty()) << "removed after the strike";
    ASSERT_EQ(S().FindByClass("weaponbox").size(), 1u);
    EXPECT_STREQ(Str(S().FindByClass("weaponbox")[0]->vars.model), "models/w_crowbar.mdl") << "shows what it holds";
    bool struck = false;
    for (const host::SoundRecord& s : S().Sounds()) struck |= s.sample == "weapons/cbar_hitbod1.wav";
    EXPECT_TRUE(struck);
}

TEST_F(Combat, AThrownCrowbarAtAWallStillLeavesABox) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    S().SetPos(alice, Vector(300, 0, 36), Vector(0, 0, 0));
    RunFrames(2);
    S().ClearSounds();
    Tap(alice, IN_ATTACK2, Vector(0, 0, 0), 100);
    bool clang = false;
    for (const host::SoundRecord& s : S().Sounds()) clang |= s.sample == "weapons/cbar_hit1.wav";
    EXPECT_TRUE(clang);
    EXPECT_EQ(S().FindByClass("weaponbox").size(), 1u);
    EXPECT_TRUE(S().FindByClass("flying_crowbar").empty());
}

TEST_F(Combat, AThrowerWhoLeavesWhileItFliesStillLeavesABox) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    S().SetPos(alice, Vector(-400, 0, 36), Vector(0, 0, 0));
    RunFrames(2);
    Tap(alice, IN_ATTACK2, Vector(0, 0, 0), 0);
    ASSERT_EQ(S().FindByClass("flying_crowbar").size(), 1u);
    ASSERT_TRUE(S().DropClient(alice));
    RunFrames(200);
    EXPECT_TRUE(S().FindByClass("flying_crowbar").empty());
    EXPECT_EQ(S().FindByClass("weaponbox").size(), 1u);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// Typing makes the crowbar in hand the "last" weapon too: dropped, it is
// neither, and "lastinv" cannot take it back out of its box.
TEST_F(Combat, ACrowbarDroppedAfterTypingIsNotTheLastWeaponEither) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    S().SetPos(alice, Vector(480, 0, 36), Vector(0, 0, 0));  // the wall 32 units ahead
    Tap(alice, IN_USE, Vector(0, 0, 0), 550);
    ASSERT_GT(TempEntities(TE_BUBBLES), 0) << "she is typing";
    EXPECT_TRUE(S().ClientCommand(alice, "drop"));
    RunFrames(20);
    ASSERT_EQ(S().FindByClass("weaponbox").size(), 1u) << "the crowbar went into a box";
    EXPECT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(5);
    EXPECT_EQ(V(alice).viewmodel, 0) << "nothing in hand";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(Combat, AKilledPlayerDropsHisBoxWatchesTheCameraAndComesBackOnAFreshPress) {
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    S().SetPos(alice, Vector(0, 0, 36), Vector(10, 0, 0));
    S().SetPos(bob, Vector(40, 0, 36), Vector(0, 180, 0));
    V(bob).health = 20;
    RunFrames(2);
    const std::size_t logBefore = S().Logs().LogLines().size();
    Tap(alice, IN_ATTACK, Vector(10, 0, 0), 1);
    EXPECT_NE(V(bob).deadflag, DEAD_NO);
    const auto& lines = S().Logs().LogLines();
    ASSERT_GT(lines.size(), logBefore);
    EXPECT_NE(lines.back().find("\" killed \""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("with \"crowbar\""), std::string::npos) << lines.back();

    // Bob holds fire from his death on: he stays dead until he lets go.
    Press(bob, IN_ATTACK);
    RunFrames(20);
    ASSERT_EQ(S().FindByClass("weaponbox").size(), 1u) << "his crowbar, packed";
    EXPECT_FALSE(V(bob).weapons & (1 << 1));
    S().RunSeconds(3);
    EXPECT_EQ(V(bob).deadflag, DEAD_DEAD) << "the button was never let go";
    Press(bob, 0);
    RunFrames(2);
    EXPECT_EQ(V(bob).deadflag, DEAD_RESPAWNABLE);

    // Six seconds later the camera takes his view.
    const Vector corpse = V(bob).origin;
    S().RunSeconds(6.1f);
    EXPECT_EQ(V(bob).view_ofs, Vector(0, 0, 0));
    EXPECT_NE(V(bob).user_int1, 0) << "observing";
    EXPECT_NEAR(V(bob).origin.z - corpse.z, 128, 1.0f) << "straight above the body, without an intermission spot";
    EXPECT_TRUE(V(bob).effects & EF_NODRAW);

    // A press ends the camera, and the next frame's press brings him back.
    S().RunSeconds(1);
    Press(bob, IN_ATTACK);
    RunFrames(3);
    Press(bob, 0);
    RunFrames(1);
    EXPECT_EQ(V(bob).deadflag, DEAD_NO);
    EXPECT_FLOAT_EQ(V(bob).health, 100);
    EXPECT_EQ(V(bob).user_int1, 0);
    EXPECT_TRUE(V(bob).weapons & (1 << 1)) << "the spawn's crowbar";
}

TEST_F(Combat, WithForcedRespawnTheDeadComeBackFiveSecondsAfterBecomingRespawnable) {
    S().Command("mp_forcerespawn 1");
    ASSERT_TRUE(StartArena());
    const int alice = Join("alice");
    const int bob = Join("bob");
    S().SetPos(alice, Vector(0, 0, 36), Vector(10, 0, 0));
    S().SetPos(bob, Vector(40, 0, 36), Vector(0, 180, 0));
    V(bob).health = 20;
    RunFrames(2);
    Tap(alice, IN_ATTACK, Vector(10, 0, 0), 1);
    ASSERT_NE(V(bob).deadflag, DEAD_NO);
    int frames = 0;
    while (V(bob).deadflag != DEAD_RESPAWNABLE && frames < 500) {
        RunFrames(1);
        frames++;
    }
    ASSERT_EQ(V(bob).deadflag, DEAD_RESPAWNABLE);
    S().RunSeconds(4.9f);
    EXPECT_NE(V(bob).deadflag, DEAD_NO) << "not yet";
    S().RunSeconds(0.3f);
    EXPECT_EQ(V(bob).deadflag, DEAD_NO);
}

}  // namespace
}  // namespace host_test

namespace host_test {
namespace {

// Six host bots on a bundled deathmatch map with their spawn weapons: they
// kill each other with the deathmatch kill lines, one of them reaches the
// frag limit, the intermission shows and the level changes.
TEST_F(Combat, SixBotsOnABundledMapPlayToTheFragLimitAndTheLevelChanges) {
    S().Command("mp_forcerespawn 1");
    S().Command("mp_fraglimit 5");
    S().Command("sr_guns crowbar;357;9mmhandgun");  // the defaults
    S().Command("sr_ammo 9mmclip;9mmclip;357;357");
    ASSERT_TRUE(S().StartMap("sorrel_cistern"));
    constexpr int kBots = 6;
    for (int i = 1; i <= kBots; ++i) ASSERT_EQ(S().AddClient("bot" + std::to_string(i), {}, true), i);
    int intermissions = 0;
    for (int second = 0; second < 300 && R().levelChanges.empty(); ++second) {
        S().RunSeconds(1);
        if (intermissions == 0)
            for (const host::RecordedMessage& m : S().Msgs().All())
                if (m.name.empty() && m.type == SVC_INTERMISSION) ++intermissions;
    }
    EXPECT_GE(intermissions, 1);
    ASSERT_FALSE(R().levelChanges.empty()) << "the match never ended";
    EXPECT_EQ(R().levelChanges[0].map, "sorrel_cistern") << "the map cycle's next map";

    int kills = 0;
    for (const std::string& line : S().Logs().LogLines()) {
        if (line.find("\" killed \"") == std::string::npos) continue;
        ++kills;
        // "botN<uid><BOT><uid>" killed "botM<uid><BOT><uid>" with "weapon" (location "...") ... (defgun "...")
        EXPECT_EQ(line.rfind("\"bot", 0), 0u) << line;
        EXPECT_NE(line.find("<BOT>"), std::string::npos) << line;
        EXPECT_NE(line.find(" with \""), std::string::npos) << line;
        EXPECT_NE(line.find("\" (location \""), std::string::npos) << line;
        EXPECT_NE(line.find("(defgun \""), std::string::npos) << line;
    }
    EXPECT_GE(kills, 5) << "at least the winner's";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
