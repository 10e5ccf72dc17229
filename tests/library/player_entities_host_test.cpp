// Map entities that concern the player, through the host: the dead body
// in the suit and its pose, the weapon strip, the reload of the last
// saved game and intermission spots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Helpers for entities that are fired by name and judged by what they do to the player, to their
// own variables or to the messages and commands the host records.
class PlayerEntities : public HostTest {
protected:
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // A missing entity ends this helper with a failure, but the test that called it goes on with
    // its next line.
    void Use(const std::string& name, edict_s* activator = nullptr) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, activator);
    }
    // The sequence number of a label in the player model's description.
    static int PlayerSequence(const std::string& label) {
        std::ifstream file(host::DefaultGameDir() + "/models/player.txt");
        int n = 0;
        for (std::string line; std::getline(file, line);) {
            std::istringstream words(line);
            std::string word, name;
            if (!(words >> word >> name) || word != "sequence") continue;
            if (name == label) return n;
            ++n;
        }
        return -1;
    }
    float Now() { return S().Globals().time; }
};

TEST_F(PlayerEntities, ADeadBodyLiesInItsPoseAndABadPoseIsMarked) {
    struct Case {
        const char* pose;
        const char* label;  // empty: a bad pose
    };
    // 7 and -1 lie on either side of the good poses, so both ends of the range check are tried.
    const Case cases[] = {{"0", "deadback"}, {"2", "deadstomach"}, {"3", "deadtable"}, {"7", ""}, {"-1", ""}};
    for (const Case& c : cases) {
        // The logs outlive a map start. Without this the complaint about one bad pose would still
        // be found in the next case.
        S().Logs().Clear();
        host::MapBuilder map = Room();
        map.PointEntity("monster_hevsuit_dead", Vector(64, 0, 40), {{"pose", c.pose}, {"targetname", "body"}});
        ASSERT_TRUE(StartMap(map));
        RunFrames(20);
        edict_s* body = Named("body");
        ASSERT_NE(body, nullptr) << c.pose;
        const bool bad = !*c.label;
        EXPECT_EQ(body->vars.sequence, bad ? 0 : PlayerSequence(c.label)) << c.pose;
        EXPECT_EQ(body->vars.effects, bad ? 1 : 0) << c.pose;
        EXPECT_EQ(Saw("Dead hevsuit with bad pose\n"), bad) << c.pose;
        // The body starts with 8 points and becoming a corpse halves them.
        EXPECT_FLOAT_EQ(body->vars.health, 4.f) << "8, and a corpse keeps half";
        EXPECT_EQ(body->vars.deadflag, DEAD_DEAD) << "a corpse";
        EXPECT_NEAR(body->vars.origin.z, 0.f, 40.f) << "fallen to the floor";
    }
}

// Each case in a process of its own: one level, one player who spawns on a handgun.
class WeaponStrip : public PlayerEntities {
protected:
    // Uses the strip entity with or without the player as activator and tells whether his weapons
    // should be gone afterwards.
    void Check(const char* deathmatch, bool byPlayer, bool stripped) {
        S().Command(std::string("deathmatch ") + deathmatch);
        host::MapBuilder map = Room();
        map.PointEntity("player_weaponstrip", Vector(0, 0, 40), {{"targetname", "strip"}});
        map.PointEntity("info_player_start", Vector(0, 0, 36));
        // The handgun lies at the start point, so he picks it up in the frames after he joins and
        // has something to lose.
        map.PointEntity("weapon_9mmhandgun", Vector(0, 0, 16));
        ASSERT_TRUE(StartMap(map));
        const int slot = S().AddClient("walker");
        RunFrames(30);
        entvars_s& v = S().ClientEdict(slot)->vars;
        // Bit 31 is left out of this check and the last one, so that it can neither pass for a
        // weapon nor make a complete strip look unfinished.
        ASSERT_NE(v.weapons & ~(1 << 31), 0) << "he holds a weapon";
        Use("strip", byPlayer ? S().ClientEdict(slot) : nullptr);
        RunFrames(2);
        EXPECT_EQ((v.weapons & ~(1 << 31)) == 0, stripped);
    }
};

// The four cases together say that a player who uses the entity is stripped in either mode. The
// mode decides only when there is no player: single play falls back on the first one, deathmatch
// on nobody.
TEST_F(WeaponStrip, UsedWithoutAPlayerInSinglePlayItStripsTheFirstPlayer) { Check("0", false, true); }
TEST_F(WeaponStrip, UsedWithoutAPlayerInDeathmatchItStripsNobody) { Check("1", false, false); }
TEST_F(WeaponStrip, UsedByAPlayerItStripsHimInDeathmatchToo) { Check("1", true, true); }
TEST_F(WeaponStrip, UsedByAPlayerInSinglePlayItStripsHim) { Check("0", true, true); }

TEST_F(PlayerEntities, TheLoadSavedEntityFadesShowsItsTextAndReloadsAfterIt) {
    S().Command("deathmatch 0");
    host::MapBuilder map = Room();
    map.PointEntity("player_loadsaved", Vector(0, 0, 40),
                    {{"targetname", "lost"}, {"message", "Try again"}, {"messagetime", "2"}, {"loadtime", "1"},
                     {"duration", "1.5"}, {"holdtime", "3"}, {"renderamt", "255"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("walker");
    RunFrames(5);
    const auto count = [&](const char* name) {
        int n = 0;
        for (const host::RecordedMessage* m : S().ClientMessages(slot)) n += m->name == name;
        return n;
    };
    const auto reloads = [&] {
        int n = 0;
        for (const std::string& c : S().ServerCommands()) n += c == "reload\n";
        return n;
    };
    // Joining may already have sent texts, so the entity's own is counted from here.
    const int texts = count("HudText");
    Use("lost");
    RunFrames(1);
    EXPECT_EQ(count("ScreenFade"), 1);
    // Both times run from the use. The text is due after 2 s and the load time of 1 s is over by
    // then, so the reload must come with the text and not before it. The two loops stop 0.05 s
    // before and after that moment.
    const float used = Now();
    while (Now() < used + 1.95f) RunFrames(1);
    EXPECT_EQ(count("HudText"), texts) << "not yet";
    EXPECT_EQ(reloads(), 0);
    while (Now() < used + 2.05f) RunFrames(1);
    EXPECT_EQ(count("HudText"), texts + 1);
    EXPECT_EQ(reloads(), 1) << "the load time has passed: at once";
}

TEST_F(PlayerEntities, AnIntermissionSpotLooksAtItsTarget) {
    host::MapBuilder map = Room();
    // The target is 100 units ahead and 100 below, which gives the 45 degrees down that are
    // expected further on.
    map.PointEntity("info_intermission", Vector(0, 0, 100), {{"target", "seen"}, {"targetname", "spot"}});
    map.PointEntity("info_intermission", Vector(0, 0, 100), {{"targetname", "blind"}});
    map.PointEntity("info_landmark", Vector(100, 0, 0), {{"targetname", "seen"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(10);
    EXPECT_EQ(Named("spot")->vars.v_angle, Vector()) << "looks only once its target has spawned";
    S().RunSeconds(2.f);
    const Vector view = Named("spot")->vars.v_angle;
    // Down 45, in the view convention (pitch positive downward), toward +x.
    EXPECT_NEAR(std::fmod(view.x + 360.f, 360.f), 45.f, 0.01f);
    // Adding 360 before the remainder makes 0 and 360 the same angle, so it does not matter which
    // form the entity stores.
    EXPECT_NEAR(std::fmod(view.y + 360.f, 360.f), 0.f, 0.01f);
    EXPECT_EQ(Named("blind")->vars.v_angle, Vector()) << "no target: level";
    EXPECT_TRUE(Named("spot")->vars.effects & EF_NODRAW);
}

TEST_F(PlayerEntities, ADeadPlayersCameraGoesToTheIntermissionSpotAndLooksItsWay) {
    S().Command("deathmatch 1");
    host::MapBuilder map = Room();
    // The spot and its target share their y and z, so the right view is level along +x and differs
    // from a view tilted down at the body.
    map.PointEntity("info_intermission", Vector(-100, 100, 150), {{"target", "seen"}, {"targetname", "spot"}});
    map.PointEntity("info_landmark", Vector(100, 100, 150), {{"targetname", "seen"}});
    ASSERT_TRUE(StartMap(map));
    // He comes into the game; then no forced respawn ends his death before the camera.
    const int slot = S().AddClient("walker");
    RunFrames(30);
    S().Command("mp_forcerespawn 0");
    entvars_s& v = S().ClientEdict(slot)->vars;
    // Copied before he dies, because his origin is moved to the camera later and the failure text
    // needs the old place.
    const Vector body = v.origin;
    S().ClientCommand(slot, "kill");
    RunFrames(2);
    ASSERT_NE(v.deadflag, DEAD_NO);
    // Leaves time for the death to play out and the camera to take over. The spot has found its
    // target by then as well.
    S().RunSeconds(7.f);
    EXPECT_NE(v.user_int1, 0) << "watching";
    // With no eye offset the view is exactly at the spot and not a standing player's eye height
    // above it.
    EXPECT_EQ(v.view_ofs, Vector());
    EXPECT_EQ(v.origin, Vector(-100, 100, 150)) << "at the spot, not above the body at " << body.x << " " << body.y;
    const Vector look = Named("spot")->vars.v_angle;
    EXPECT_NEAR(std::fmod(look.y + 360.f, 360.f), 0.f, 0.01f) << "the spot looks level toward +x";
    // The view angles and the body's angles are both set, so the two are compared with the spot
    // separately.
    EXPECT_EQ(v.v_angle, look) << "the view is the spot's";
    EXPECT_EQ(v.angles, look);
}

}  // namespace
}  // namespace host_test
