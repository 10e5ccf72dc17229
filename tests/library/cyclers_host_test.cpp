// Cyclers through the host: a model viewer that steps through its
// sequences when hit and single-steps while paused, sprite viewers, a wreck
// whose smoke thins out until it goes, and the weapon that shows a model's
// sequences in the player's hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "common/const.h"
#include "firearms_host.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Entities are reached through their targetnames, and what they print is read from the host's log.
// A test that looks for a new line therefore clears the log first.
class Cyclers : public HostTest {
protected:
    // Gives the first entity of that name, or null. The removal tests rely on the null to see that
    // an entity has gone.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        // The use has no activator, so the entity must cope with a null one.
        S().Entries().DispatchUse(e, nullptr);
    }
    // A room with a test-model cycler and an explosion beside it.
    void StartCycler() {
        // The cycler takes its hits from the explosion, which the tests set off by name. It stands
        // near enough to be reached by a magnitude of 50.
        host::MapBuilder map = Room();
        map.PointEntity("cycler", Vector(64, 0, 0), {{"model", "models/test3.mdl"}, {"targetname", "viewer"}});
        map.PointEntity("env_explosion", Vector(64, 40, 40), {{"iMagnitude", "50"}, {"targetname", "boom"}, {"spawnflags", "16"}});
        ASSERT_TRUE(StartMap(map));
        RunFrames(2);
    }
    float Now() { return S().Globals().time; }
};

// The cycler's own origin has to appear in the message, so it is placed at three different numbers
// that cannot be mixed up.
TEST_F(Cyclers, ACyclerWithoutAModelIsReportedAndRemoved) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler", Vector(10, 20, 30), {{"targetname", "none"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("cycler at 10 20 30 missing modelname"));
    EXPECT_EQ(Named("none"), nullptr);
    EXPECT_TRUE(S().FindByClass("cycler").empty());
}

TEST_F(Cyclers, HittingAnAnimatingCyclerStepsToTheNextSequenceAndWrapsAfterTheLast) {
    StartCycler();
    edict_s* viewer = Named("viewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->vars.sequence, 0);
    EXPECT_FLOAT_EQ(viewer->vars.health, 80000.f);
    RunFrames(20);
    EXPECT_GT(viewer->vars.frame, 0.f) << "it plays";
    // The model has three sequences, so the step after 2 goes back to 0. The fourth hit shows that
    // stepping goes on after the wrap.
    for (const int expected : {1, 2, 0, 1}) {
        Use("boom");
        RunFrames(2);
        EXPECT_EQ(viewer->vars.sequence, expected);
        // The hit serves as a signal to step. The health has to stay at its starting value after
        // each one, or a viewer hit often enough would die.
        EXPECT_FLOAT_EQ(viewer->vars.health, 80000.f) << "no damage taken";
    }
}

TEST_F(Cyclers, APausedCyclerSingleStepsATenthPerHit) {
    StartCycler();
    Use("viewer");  // pause
    edict_s* viewer = Named("viewer");
    // The same use switches the animation off and on: here it stops, and the second use further
    // down starts it again.
    EXPECT_FLOAT_EQ(viewer->vars.framerate, 0.f);
    RunFrames(10);
    const float frame = viewer->vars.frame;
    S().Logs().Clear();
    Use("boom");
    RunFrames(2);
    EXPECT_EQ(viewer->vars.sequence, 0) << "the sequence stays";
    EXPECT_GT(viewer->vars.frame, frame);
    char line[64];
    // The expected line is built from the frame the cycler now has, because the size of a step in
    // frames depends on the sequence. A paused cycler does not move, so the value is still the one
    // that was printed.
    std::snprintf(line, sizeof(line), "sequence: 0, frame %.0f\n", viewer->vars.frame);
    EXPECT_TRUE(Saw(line)) << line;
    const float stepped = viewer->vars.frame;
    // A hit moves a paused cycler once. Had it set the animation going again, these 0.3 s would
    // change the frame.
    RunFrames(30);
    EXPECT_FLOAT_EQ(viewer->vars.frame, stepped) << "still paused";
    Use("viewer");
    RunFrames(30);
    EXPECT_NE(viewer->vars.frame, stepped) << "playing again";
}

TEST_F(Cyclers, ASpriteViewerWrapsItsFramesAndAOneFrameSpriteStays) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler_sprite", Vector(0, 64, 64), {{"model", "sprites/glow01.spr"}, {"framerate", "10"}, {"targetname", "ten"}});
    map.PointEntity("cycler_sprite", Vector(0, -64, 64), {{"model", "sprites/glow04.spr"}, {"framerate", "10"}, {"targetname", "one"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* ten = Named("ten");
    edict_s* one = Named("one");
    ASSERT_NE(ten, nullptr);
    ASSERT_NE(one, nullptr);
    // The viewer is sampled after each frame for two seconds. A frame number lower than the one
    // before counts as a wrap.
    float highest = 0;
    int wraps = 0;
    float last = ten->vars.frame;
    const float start = Now();
    while (Now() < start + 2.f) {
        RunFrames(1);
        highest = std::max(highest, ten->vars.frame);
        if (ten->vars.frame < last) ++wraps;
        last = ten->vars.frame;
        EXPECT_FLOAT_EQ(one->vars.frame, 0.f);
    }
    // The frame counts up by 10 a second and is taken modulo 9, so it reaches just under 9 and
    // starts again after 0.9 s. In two seconds that happens at about 0.9 s and 1.8 s, which makes
    // two wraps.
    EXPECT_LT(highest, 9.f) << "modulo 9, the last frame number";
    EXPECT_GT(highest, 8.f);
    EXPECT_EQ(wraps, 2) << "every 0.9 s";
    S().Logs().Clear();
    Use("ten");
    EXPECT_TRUE(Saw("Sprite: sprites/glow01.spr\n"));
    // Using the viewer stops it, so half a second later it must still show the same frame.
    const float stopped = ten->vars.frame;
    RunFrames(50);
    EXPECT_FLOAT_EQ(ten->vars.frame, stopped);
}

TEST_F(Cyclers, AWreckSmokesLessAndLessAndGoesAtItsTime) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler_wreckage", Vector(0, 0, 40), {{"dmgtime", "61"}, {"targetname", "wreck"}});
    ASSERT_TRUE(StartMap(map));
    // Counts the smoke puffs in the whole record, so the number for one stretch of time is the
    // difference of two calls.
    const auto smokes = [&] {
        int n = 0;
        for (const host::RecordedMessage& m : S().Msgs().All())
            n += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == TE_SMOKE && m.dest == MSG_PVS;
        return n;
    };
    // The wreck's clock started at 1, the level's start: it goes at 61.
    S().RunSeconds(15.f);
    const int early = smokes();
    S().RunSeconds(30.f);
    const int middle = smokes();
    // The clock now reads 1 + 15 + 30 + 14.5 = 60.5, half a second before the wreck goes. The next
    // second takes it to 61.5.
    S().RunSeconds(14.5f);
    const int late = smokes() - middle;
    EXPECT_NE(Named("wreck"), nullptr) << "not yet";
    S().RunSeconds(1.f);
    EXPECT_EQ(Named("wreck"), nullptr);
    EXPECT_GT(early, 40) << "about every 0.2 s at first";
    // The last 14.5 s are set against the first 15 s. The stretches are nearly equal in length, so
    // the counts can be compared directly.
    EXPECT_LT(late, early / 2) << "thinning out";
}

}  // namespace
}  // namespace host_test

// ---- cycler_weapon --------------------------------------------------------------------------
// A weapon with no item information (id 0): picked up by walking into it,
// drawn with the cycled model in the hands, its attacks playing and stepping
// the model's sequences; dropped, left in a dead player's box, stripped,
// saved and loaded while held.

namespace host_test {
namespace {

constexpr float kCyclerAt = 100.f;        // the first cycler_weapon lies on +x of the spawn
constexpr float kSecondCyclerAt = -100.f; // a second one on -x
// Times are checked by counting frames: one frame is a hundredth of a second.
constexpr int kFrames1s = 100;            // the host runs 100 frames a second
// The time between two attacks of a held cycler_weapon.
constexpr int kFrames03s = 30;

// Its own game directory: the saved games go there.
class WeaponCyclerTest : public WithGameDir<FirearmsTest> {
protected:
    void SetUp() override {
        // The base has to run first, since it sets up the server that the commands below go to.
        // They are given before a test starts its map.
        WithGameDir<FirearmsTest>::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        S().Command("mp_weaponstay 0");
    }
    // A room with cycler_weapons at kCyclerAt (then kSecondCyclerAt), each
    // with the keys given, and a sprite viewer "marker" that reports each use.
    bool StartWith(const std::vector<Keys>& cyclers) {
        // There are two places, so cyclers after the second in the list are not put in the map.
        host::MapBuilder map = Room();
        // The spawn point lies away from the line y = 0 on which the cyclers wait, so a player who
        // respawns does not pick one up by accident.
        map.PointEntity("info_player_deathmatch", Vector(-200, 200, 36));
        const float at[] = {kCyclerAt, kSecondCyclerAt};
        for (std::size_t i = 0; i < cyclers.size() && i < 2; ++i)
            map.PointEntity("cycler_weapon", Vector(at[i], 0, 0), cyclers[i]);
        map.PointEntity("cycler_sprite", Vector(-200, -200, 64), {{"model", "sprites/glow01.spr"}, {"targetname", "marker"}});
        return StartMap(map);
    }
    int Join(const char* name, const Vector& at) {
        const int slot = S().AddClient(name);
        // A predicting client is sent its next-attack time.
        S().SetPredicts(slot, true);
        // The client is placed after these frames, so that the spawn does not move him away again.
        RunFrames(5);
        Place(slot, at);
        return slot;
    }
    // From 80 units short of x, facing along the walk, forward at full speed
    // with the buttons held; the buttons stay held afterwards.
    void WalkInto(int slot, float x, int buttons = 0, int frames = 40) {
        // The sign of x decides the side. For 100 the walk starts at 20 and faces yaw 0. For -100
        // it starts at -20 and faces yaw 180. Both walks lead away from the middle, so the other
        // cycler is not touched on the way.
        const float yaw = x >= 0 ? 0.f : 180.f;
        const Vector view(0, yaw, 0);
        S().SetPos(slot, Vector(x >= 0 ? x - 80 : x + 80, 0, kStand), view);
        S().SetInput(slot, 320, 0, 0, buttons, view);
        // 0.4 s at 320 units a second is at most 128 units, enough for the 80 up to the cycler
        // even with the time needed to gain speed.
        RunFrames(frames);
        S().SetInput(slot, 0, 0, 0, buttons, view);
        RunFrames(1);
    }
    // The host frame is kept beside the sequence so that the time between two animations can be
    // measured.
    struct Anim {
        int frame;
        int sequence;
    };
    // The weapon animations (engine message 35) the client got, in order.
    std::vector<Anim> Anims(int slot) const {
        std::vector<Anim> found;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->type == SVC_WEAPONANIM && m->name.empty()) found.push_back({m->frame, m->writes.at(0).ivalue});
        return found;
    }
    // Drops the frames and starts at a given index, so that a test can leave out the draw and
    // compare the rest with a plain list.
    std::vector<int> Sequences(const std::vector<Anim>& anims, std::size_t from = 0) const {
        std::vector<int> out;
        for (std::size_t i = from; i < anims.size(); ++i) out.push_back(anims[i].sequence);
        return out;
    }
    // The cycler_weapon a client carries (its owner), or null.
    edict_s* Held(int slot) {
        // The owner tells where a cycler_weapon is: the client who carries it, the weapon box it
        // lies in, or null while it lies in the world. One inside a box is therefore not reported
        // as held.
        for (edict_s* e : S().FindByClass("cycler_weapon"))
            if (e->vars.owner == S().ClientEdict(slot)) return e;
        return nullptr;
    }
    // The last "CurWeapon" (state, id, clip), or {-1, -1, -1}.
    std::vector<int> LastCurWeapon(int slot) const {
        // The three values of the fallback cannot equal a real message, so a check fails clearly
        // when nothing was sent.
        const auto sent = ToClient(slot, "CurWeapon");
        if (sent.empty()) return {-1, -1, -1};
        return {sent.back()->writes.at(0).ivalue, sent.back()->writes.at(1).ivalue, sent.back()->writes.at(2).ivalue};
    }
    // The last "CurWeapon" of a weapon in hand (a switch also tells of the one put away).
    std::vector<int> ActiveCurWeapon(int slot) const {
        // Messages with state 0 are passed over and the last of the others is kept. LastCurWeapon
        // would depend on whether the weapon put away or the one drawn was told of last.
        std::vector<int> found{-1, -1, -1};
        for (const auto* m : ToClient(slot, "CurWeapon"))
            if (m->writes.at(0).ivalue != 0) found = {m->writes.at(0).ivalue, m->writes.at(1).ivalue, m->writes.at(2).ivalue};
        return found;
    }
    float NextAttack(int slot) const {
        // Before the client has been sent a picture the result is -1, which a test for a running
        // delay does not accept.
        const host::NetworkPicture* picture = server_->Picture(slot);
        return picture ? picture->clientData.next_attack : -1.f;
    }
    // Counts the lines that the "marker" viewer prints when it is used, which makes the firing of
    // a cycler's target visible.
    int SpriteUses() const {
        int n = 0;
        for (const host::Alert& alert : server_->Logs().Alerts())
            n += alert.text == "Sprite: sprites/glow01.spr\n";
        return n;
    }
};

TEST_F(WeaponCyclerTest, WalkingIntoItTakesItAndDrawsTheCycledModelWithoutAnyWeaponId) {
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}, {"target", "marker"}}}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    // These numbers are taken before the walk, because joining the game may already have given
    // weapons or made sounds.
    const int weaponsBefore = V(alice).weapons;
    const int usesBefore = SpriteUses();
    const int soundsBefore = SoundCount("items/gunpickup2.wav");
    WalkInto(alice, kCyclerAt);

    edict_s* held = Held(alice);
    ASSERT_NE(held, nullptr) << "taken";
    EXPECT_TRUE(held->vars.effects & EF_NODRAW);
    EXPECT_EQ(held->vars.modelindex, 0) << "no world model while carried";
    EXPECT_EQ(held->vars.movetype, MOVETYPE_FOLLOW);
    EXPECT_EQ(held->vars.solid, SOLID_NOT);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl");
    EXPECT_EQ(V(alice).weapons, weaponsBefore) << "id 0 sets no bit";
    EXPECT_EQ(SoundCount("items/gunpickup2.wav"), soundsBefore + 1);
    EXPECT_EQ(SpriteUses(), usesBefore + 1) << "its target fired with her as activator";
    EXPECT_TRUE(ToClient(alice, "WeapPickup").empty());
    // The weapon has no item information, so no row may bear its name and none may have the id 0,
    // which is field 7 of a row.
    for (const auto* row : ToClient(alice, "WeaponList")) {
        EXPECT_NE(row->writes.at(0).text, "cycler_weapon");
        EXPECT_NE(row->writes.at(7).ivalue, 0);
    }
    // State 1 marks it as the weapon in hand, although its id of 0 is the same as no id.
    EXPECT_EQ(LastCurWeapon(alice), (std::vector<int>{1, 0, 0})) << "active, id 0, empty clip";
    const auto anims = Anims(alice);
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0].sequence, 0) << "drawn with animation 0";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WeaponCyclerTest, ThePrimaryAttackPlaysTheCurrentSequenceEveryThreeTenthsAfterASecondsDraw) {
    // Sequence 2 is chosen because the draw plays 0, so the two can be told apart in the list.
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}, {"sequence", "2"}}}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    // The attack is held from before the draw.
    WalkInto(alice, kCyclerAt, IN_ATTACK);
    ASSERT_NE(Held(alice), nullptr);
    // After the draw the shots are due at about 100, 130, 160, 190 and 220 frames. Asking for five
    // animations, the draw included, leaves room for the last one to fall just outside.
    RunFrames(kFrames1s + 4 * kFrames03s);
    const auto anims = Anims(alice);
    ASSERT_GE(anims.size(), 5u);
    EXPECT_EQ(anims[0].sequence, 0) << "the draw";
    EXPECT_NEAR(anims[1].frame - anims[0].frame, kFrames1s, 2) << "the draw keeps the attack back 1 s";
    for (std::size_t i = 1; i < anims.size(); ++i) {
        EXPECT_EQ(anims[i].sequence, 2) << "the weapon's own sequence";
        // The first gap is the draw's full second and was checked above, so the 0.3 s rule starts
        // with the second attack.
        if (i > 1) {
            EXPECT_NEAR(anims[i].frame - anims[i - 1].frame, kFrames03s, 1) << i;
        }
    }
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl");
}

struct StepCase {
    const char* name;
    const char* model;  // "" for none
    const char* sequence;
    // The length of this list also sets how long the button is held.
    std::vector<int> steps;  // the sequences the secondary attack plays in turn
};

// GoogleTest finds this function by its name and argument, and prints the case by its name when it
// fails.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

// Joins the fixture to the parameter, so that each case runs with a server of its own.
class WeaponCyclerSteps : public WeaponCyclerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WeaponCyclerSteps, TheSecondaryAttackStepsModuloEightAndWrapsWhereTheModelEnds) {
    const StepCase& c = GetParam();
    Keys keys = {{"sequence", c.sequence}};
    // Without a model the key is left out altogether, which differs from giving an empty name.
    if (*c.model) keys.push_back({"model", c.model});
    ASSERT_TRUE(StartWith({keys}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    ASSERT_NE(Held(alice), nullptr);
    EXPECT_STREQ(Str(V(alice).viewmodel), c.model);
    // The attack is held back for a second after the draw, so the first step could not come at
    // once before this.
    RunFrames(kFrames1s);
    // What was played up to here belongs to the draw and is skipped in the comparison.
    const std::size_t drawn = Anims(alice).size();
    // Held: one step every 0.3 s.
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // Four steps need three gaps: 3 * 30 + 5 = 95 frames. They come at about 0, 30, 60 and 90, and
    // the button is let go before a fifth at 120.
    RunFrames(static_cast<int>(c.steps.size() - 1) * kFrames03s + 5);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    // The last step's delay must run out, or the primary attack below would be held back.
    RunFrames(kFrames03s);
    const auto anims = Anims(alice);
    EXPECT_EQ(Sequences(anims, drawn), c.steps);
    for (std::size_t i = drawn + 1; i < anims.size(); ++i)
        EXPECT_NEAR(anims[i].frame - anims[i - 1].frame, kFrames03s, 1) << i;
    EXPECT_EQ(Held(alice)->vars.modelindex, 0) << "the model was only borrowed";
    // The primary attack plays the sequence stepped to.
    Press(alice, IN_ATTACK);
    ASSERT_FALSE(Anims(alice).empty());
    // Both attacks share one sequence number, so the primary attack has to repeat the last step.
    EXPECT_EQ(Anims(alice).back().sequence, c.steps.back());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// The count wraps in two ways. With three sequences, 2 is followed by 0 because the model ends
// there. With the crowbar model, 7 is followed by 0 because (7 + 1) modulo 8 is 0. From -3 the
// first step gives 0 and not -2, and without a model each step gives 0.
INSTANTIATE_TEST_SUITE_P(
    Models, WeaponCyclerSteps,
    ::testing::Values(StepCase{"three", "models/test3.mdl", "0", {1, 2, 0, 1}},
                      StepCase{"ten", "models/v_crowbar.mdl", "0", {1, 2, 3, 4, 5, 6, 7, 0, 1}},
                      StepCase{"tenFrom5", "models/v_crowbar.mdl", "5", {6, 7, 0}},
                      StepCase{"negative", "models/v_crowbar.mdl", "-3", {0, 1}},
                      StepCase{"none", "", "0", {0, 0}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(WeaponCyclerTest, BesideACrowbarItIsNotDrawnByItselfButSelectedByNameAndByLastinv) {
    host::MapBuilder map = Room();
    map.PointEntity("weapon_crowbar", Vector(0, 0, 20));  // under the spawn
    map.PointEntity("cycler_weapon", Vector(kCyclerAt, 0, 0), {{"model", "models/test3.mdl"}});
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice", Vector(0, 0, kStand));
    // Time to pick up the crowbar and draw it, so that it is in hand before the cycler is reached.
    RunFrames(60);
    ASSERT_STREQ(Str(V(alice).viewmodel), "models/v_crowbar.mdl");
    WalkInto(alice, kCyclerAt);
    ASSERT_NE(Held(alice), nullptr);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/v_crowbar.mdl") << "no heavier than the crowbar: not drawn";
    // The count is taken after the pick-up, so the one new animation found below must come from
    // the selection.
    const std::size_t anims = Anims(alice).size();
    ASSERT_TRUE(S().ClientCommand(alice, "use cycler_weapon"));
    RunFrames(2);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl");
    ASSERT_EQ(Anims(alice).size(), anims + 1);
    EXPECT_EQ(Anims(alice).back().sequence, 0);
    // A switch sends messages about two weapons, so the one with a state other than 0 is looked
    // for.
    EXPECT_EQ(ActiveCurWeapon(alice), (std::vector<int>{1, 0, 0}));
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(2);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/v_crowbar.mdl");
    EXPECT_EQ(ActiveCurWeapon(alice)[1], 1) << "the crowbar's id";
    // The second "lastinv" shows that the weapon with id 0 is remembered as the previous one, like
    // any other.
    ASSERT_TRUE(S().ClientCommand(alice, "lastinv"));
    RunFrames(2);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl") << "and back";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WeaponCyclerTest, WithoutAModelItIsAPickUpThatShowsNothing) {
    // One cycler with no keys at all.
    ASSERT_TRUE(StartWith({{}}));
    EXPECT_FALSE(Saw("empty name")) << "no empty name precached";
    EXPECT_FALSE(Saw("empty model name")) << "none set";
    const auto lying = S().FindByClass("cycler_weapon");
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_EQ(lying[0]->vars.modelindex, 0);
    EXPECT_EQ(lying[0]->vars.solid, SOLID_SLIDEBOX);
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    ASSERT_NE(Held(alice), nullptr);
    EXPECT_STREQ(Str(V(alice).viewmodel), "");
    // There is no view model to show that it was drawn, so the delay that a draw puts on the next
    // attack is taken as the sign.
    EXPECT_GT(NextAttack(alice), 0.f) << "drawn";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WeaponCyclerTest, ASecondOneIsRefusedAndStaysWhereItLies) {
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}, {"target", "marker"}},
                           {{"model", "models/v_crowbar.mdl"}, {"target", "marker"}}}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    edict_s* first = Held(alice);
    ASSERT_NE(first, nullptr);
    // Counted after the first pick-up, so a further use or sound could come from nowhere but the
    // second cycler.
    const int uses = SpriteUses();
    const int sounds = SoundCount("items/gunpickup2.wav");
    WalkInto(alice, kSecondCyclerAt);
    RunFrames(10);
    EXPECT_EQ(Held(alice), first) << "she keeps the first";
    // Both weapons have the same class, so the second is known by its model. The model is tested
    // for null before its name is read.
    edict_s* second = nullptr;
    for (edict_s* e : S().FindByClass("cycler_weapon"))
        if (e->vars.model && std::string(Str(e->vars.model)) == "models/v_crowbar.mdl") second = e;
    ASSERT_NE(second, nullptr) << "still in the world";
    EXPECT_EQ(second->vars.owner, nullptr);
    EXPECT_FALSE(second->vars.effects & EF_NODRAW);
    EXPECT_EQ(second->vars.solid, SOLID_SLIDEBOX);
    EXPECT_EQ(SpriteUses(), uses) << "a refused pick-up fires nothing";
    EXPECT_EQ(SoundCount("items/gunpickup2.wav"), sounds);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl");
}

TEST_F(WeaponCyclerTest, StrippedItIsPutAwayWithHalfASecondBeforeTheNextAttackAndGoes) {
    host::MapBuilder map = Room();
    map.PointEntity("cycler_weapon", Vector(kCyclerAt, 0, 0), {{"model", "models/test3.mdl"}});
    map.PointEntity("player_weaponstrip", Vector(0, 0, 0), {{"targetname", "strip"}});
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    // Kept past the strip on purpose, so that the entity's free flag can be read once the weapon
    // has gone.
    edict_s* held = Held(alice);
    ASSERT_NE(held, nullptr);
    // The draw's delay must be over first, or the half second measured below could not be told
    // from what was left of it.
    RunFrames(kFrames1s + 10);
    EXPECT_LE(NextAttack(alice), 0.f) << "the draw's second is over";
    edict_s* strip = S().FindByTargetname("strip").at(0);
    S().Entries().DispatchUse(strip, S().ClientEdict(alice));
    // One frame is enough for the new delay to be sent. It shrinks with time, hence the tolerance
    // of 0.02.
    RunFrames(1);
    EXPECT_NEAR(NextAttack(alice), 0.5f, 0.02f) << "put away";
    EXPECT_EQ(LastCurWeapon(alice), (std::vector<int>{0, 0, 0}));
    RunFrames(20);
    EXPECT_EQ(Held(alice), nullptr);
    EXPECT_TRUE(held->free) << "the stripped weapon goes";
    // Nothing of hers still points at it.
    for (const char* command : {"lastinv", "use cycler_weapon", "drop"}) EXPECT_TRUE(S().ClientCommand(alice, command));
    // Both attacks are held for a second with no weapon left. A pointer that still led to the
    // freed weapon would be followed here.
    S().SetInput(alice, 0, 0, 0, IN_ATTACK | IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(kFrames1s);
    // The "drop" above had nothing to let go of, so it must not have made a box.
    EXPECT_TRUE(S().FindByClass("weaponbox").empty());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// How a held cycler leaves its first owner for a box that bob walks into.
struct HandOverCase {
    const char* name;
    const char* command;
};

// Shows the case by its name in the test's output.
void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

// The same checks run for both ways of parting with the weapon, since each must leave it in a box.
class WeaponCyclerHandOver : public WeaponCyclerTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(WeaponCyclerHandOver, TheBoxCarriesItToTheNextPlayerAndNothingOfTheFirstPointsAtIt) {
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}}}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    edict_s* held = Held(alice);
    ASSERT_NE(held, nullptr);
    RunFrames(kFrames1s);
    // She stands in the far corner to let it go.
    Place(alice, Vector(-150, -150, kStand));
    ASSERT_TRUE(S().ClientCommand(alice, GetParam().command));
    // Gives the box a second to appear and come to rest, because its origin is used below to place
    // bob.
    RunFrames(kFrames1s);
    EXPECT_EQ(Held(alice), nullptr);
    const auto boxes = S().FindByClass("weaponbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(Str(boxes[0]->vars.model), "models/w_weaponbox.mdl") << "the cycler gives the box no world model";
    // The weapon is not freed or made anew: the same entity now belongs to the box.
    EXPECT_EQ(held->vars.owner, boxes[0]);

    // Bob joins away from the box and is then set down on it, so the moment of the pick-up is
    // known.
    const int bob = Join("bob", Vector(150, 150, kStand));
    S().SetPos(bob, boxes[0]->vars.origin + Vector(0, 0, kStand), Vector(0, 0, 0));
    RunFrames(20);
    // The comparison is with the pointer taken from alice, so a copy would not pass.
    ASSERT_EQ(Held(bob), held) << "bob took it out of the box";
    EXPECT_STREQ(Str(V(bob).viewmodel), "models/test3.mdl") << "the model went with it";
    EXPECT_EQ(LastCurWeapon(bob), (std::vector<int>{1, 0, 0}));

    // Alice's commands and attacks reach nothing of his.
    RunFrames(kFrames1s * 6);  // respawned
    // Bob's animations are counted before alice acts. Any change in that number would mean that
    // her commands still reach the weapon.
    const std::size_t bobAnims = Anims(bob).size();
    for (const char* command : {"lastinv", "use cycler_weapon", "drop"}) EXPECT_TRUE(S().ClientCommand(alice, command));
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(kFrames1s);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    EXPECT_EQ(Anims(bob).size(), bobAnims);
    EXPECT_EQ(Held(bob), held);
    EXPECT_NE(Str(V(alice).viewmodel), std::string("models/test3.mdl"));
    // His attacks step it.
    S().SetInput(bob, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(5);
    S().SetInput(bob, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    ASSERT_GT(Anims(bob).size(), bobAnims);
    // The sequence was 0 when the weapon changed hands, so his first step gives 1.
    EXPECT_EQ(Anims(bob).back().sequence, 1);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// "drop" lets the weapon go by command, while "kill" makes the player die with it.
INSTANTIATE_TEST_SUITE_P(Ways, WeaponCyclerHandOver,
                         ::testing::Values(HandOverCase{"dropped", "drop"}, HandOverCase{"dying", "kill"}),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

TEST_F(WeaponCyclerTest, HeldOrLyingThroughASaveAndALoadItKeepsItsModelAndAttacks) {
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}}, {{"model", "models/v_crowbar.mdl"}}}));
    // Alice takes the first cycler and leaves the second lying, so a single save covers both
    // states.
    const int alice = Join("alice", Vector(0, 0, kStand));
    WalkInto(alice, kCyclerAt);
    ASSERT_NE(Held(alice), nullptr);
    RunFrames(kFrames1s);
    // One step takes the sequence from 0 to 1. A value other than the starting one is needed to
    // show that the save really keeps it.
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(5);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(kFrames03s);
    ASSERT_EQ(Anims(alice).back().sequence, 1);
    ASSERT_TRUE(S().Save("cycled"));
    // What was sent before the save is removed, so the messages found below must come from after
    // the load.
    S().Msgs().Clear();
    ASSERT_TRUE(S().Load("cycled"));
    RunFrames(5);
    // Looked up anew after the load, since the pointer from before it need not lead to the same
    // entity.
    edict_s* held = Held(alice);
    ASSERT_NE(held, nullptr) << "restored in her hands";
    // A carried weapon follows its owner through this field, so the load has to bring the link
    // back as well as the owner.
    EXPECT_EQ(held->vars.aiment, S().ClientEdict(alice));
    EXPECT_EQ(held->vars.sequence, 1);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/test3.mdl");
    EXPECT_EQ(LastCurWeapon(alice), (std::vector<int>{1, 0, 0})) << "the HUD is told again";
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(kFrames1s);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    ASSERT_FALSE(Anims(alice).empty());
    EXPECT_EQ(Anims(alice).back().sequence, 1) << "it plays the sequence it was saved with";
    // The model it reads its sequences from came through the load too.
    // (Its attack times are server times the load does not shift: the
    // level's clock starts again at 1, so the next step waits out what was
    // left at the save plus the time the save was made at.)
    const std::size_t before = Anims(alice).size();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // Three seconds leave room for that longer wait and for at least three steps after it.
    S().RunSeconds(3.f);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    const std::vector<int> steps = Sequences(Anims(alice), before);
    ASSERT_GE(steps.size(), 3u);
    // The stepping goes on from the saved 1: to 2, then back to 0 at the model's end, then to 1.
    // Later steps depend on how long the wait was, so they are not compared.
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 3), (std::vector<int>{2, 0, 1}));
    // Away from the copy waiting at the cycler's place, which would stop the box at her feet.
    Place(alice, Vector(-150, -150, kStand));
    ASSERT_TRUE(S().ClientCommand(alice, "drop"));
    RunFrames(kFrames1s);
    EXPECT_EQ(Held(alice), nullptr);
    EXPECT_EQ(S().FindByClass("weaponbox").size(), 1u);
    // The one that lay through the save shows its model in the hands of whoever takes it.
    const int bob = Join("bob", Vector(150, 150, kStand));
    // Checks that the second cycler kept its own model and did not take over that of the first.
    WalkInto(bob, kSecondCyclerAt);
    ASSERT_NE(Held(bob), nullptr);
    EXPECT_STREQ(Str(V(bob).viewmodel), "models/v_crowbar.mdl");
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(WeaponCyclerTest, InDeathmatchATakenOneComesBackAtItsPlaceForTheNextPlayer) {
    ASSERT_TRUE(StartWith({{{"model", "models/test3.mdl"}}}));
    const int alice = Join("alice", Vector(0, 0, kStand));
    // Cleared after the level has started, so that a complaint found below can come from the copy
    // alone.
    S().Logs().Clear();
    WalkInto(alice, kCyclerAt);
    ASSERT_NE(Held(alice), nullptr);
    // Alice moves off the spot, or she would be standing where the new one appears.
    Place(alice, Vector(-150, -150, kStand));
    // Long enough for the copy to become visible and ready to be taken.
    S().RunSeconds(21.f);
    edict_s* back = nullptr;
    for (edict_s* e : S().FindByClass("cycler_weapon"))
        if (!e->vars.owner) back = e;
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->vars.effects & EF_NODRAW) << "materialized";
    EXPECT_EQ(back->vars.origin, Vector(kCyclerAt, 0, 0));
    EXPECT_FALSE(Saw("empty name")) << "the copy precaches no empty name after the level's start";
    const int bob = Join("bob", Vector(150, 150, kStand));
    WalkInto(bob, kCyclerAt);
    // Bob gets the very entity that appeared, while alice still has hers.
    EXPECT_EQ(Held(bob), back);
    EXPECT_EQ(LastCurWeapon(bob), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
