// The bundled yard (game/maps/sorrel_yard.map) through the host: the lift
// carries a player up to the ledge and goes back down, the train runs round
// its corners and rings its bell, a player drives the car through the
// turning piece of track, the glass pane breaks when run into, the charge
// the button sets off breaks the wooden crate, which leaves a health kit,
// and the crate to push moves before a walking player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Plays through the bundled yard with one player, who is placed, walked and made to press buttons
// while lifts, trains and breakable things react. Set-up starts the map and joins the player
// before a test body runs. Tests then set an input, let frames pass until a condition holds or a
// time limit runs out, and judge by entity positions, fired target names, sounds and messages.
// Input stays in force until it is replaced, so walking has to be ended explicitly.
class YardMapTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
        // A fatal failure in the set-up makes the test framework skip the body, so tests can rely
        // on a running map and a joined player.
        ASSERT_TRUE(S().StartMap("sorrel_yard"));
        slot_ = S().AddClient("walker");
        RunFrames(3);
        ASSERT_NE(S().ClientEdict(slot_), nullptr);
    }
    entvars_s& V() { return S().ClientEdict(slot_)->vars; }
    void Place(const Vector& at, float yaw = 0) {
        // Speed and input are reset along with the position; otherwise a fall or a walk from the
        // previous step would carry on at the new place.
        S().SetPos(slot_, at, Vector(0, yaw, 0));
        V().velocity = Vector();
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, yaw, 0));
    }
    void Walk(float yaw = 0) { S().SetInput(slot_, 320, 0, 0, IN_FORWARD, Vector(0, yaw, 0)); }
    void Stand() { S().SetInput(slot_, 0, 0, 0, 0, V().v_angle); }
    // The button is down for one frame and then up for two, so that calling this twice with the
    // same button gives two separate presses.
    void Press(int button) {
        S().SetInput(slot_, 0, 0, 0, button, V().v_angle);
        RunFrames(1);
        Stand();
        RunFrames(2);
    }
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    edict_s* First(const std::string& cls) {
        auto found = S().FindByClass(cls);
        return found.empty() ? nullptr : found[0];
    }
    float Now() { return S().Globals().time; }
    // Counts over the whole alert log and so does not fall back; to wait for a repeat, wait for a
    // higher count.
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    // Returns the game time that passed: 0 if the condition already holds, about the limit if it
    // is not met in time. That is why callers compare the result with the limit, or check the
    // condition again.
    template <class Test> float Until(Test test, float seconds) {
        const float start = Now();
        while (!test() && Now() < start + seconds) RunFrames(1);
        return Now() - start;
    }
    bool Sounded(const edict_s* e, int channel, const std::string& sample) const {
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel && s.sample == sample) return true;
        return false;
    }
    int BreakModels() const {
        int n = 0;
        // Messages without any written value are skipped before the first one is read.
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == 108) ++n;
        return n;
    }
    int slot_ = 0;
};

TEST_F(YardMapTest, TheLiftCarriesAPlayerUpToTheLedgeAndGoesBackDownWithItsSounds) {
    edict_s* lift = First("func_plat");
    ASSERT_NE(lift, nullptr);
    EXPECT_FLOAT_EQ(lift->vars.absmax.z, 17.0f) << "waiting at the bottom";
    S().ClearSounds();
    Place(Vector(-576, -256, 60));
    // The top starts at 17 and rises 120 to 137; 136.9 leaves room for rounding. At 150 units a
    // second that takes 120 / 150 = 0.8 s.
    const float up = Until([&] { return lift->vars.absmax.z >= 136.9f; }, 3);
    EXPECT_NEAR(up, 0.8f, 0.15f) << "120 units at 150";
    RunFrames(10);
    EXPECT_TRUE(Sounded(lift, CHAN_STATIC, "plats/bigmove1.wav"));
    EXPECT_TRUE(Sounded(lift, CHAN_WEAPON, "plats/bigstop1.wav"));
    // The engine's absolute box reaches one unit beyond the brush, so 137 means a floor at 136,
    // and a standing player's origin is 36 above his feet: 136 + 36 = 172.
    EXPECT_NEAR(V().origin.z, 172.0f, 1.0f) << "carried up on it";
    Walk(0);
    RunFrames(60);
    Stand();
    EXPECT_GT(V().origin.x, -500.0f) << "off onto the ledge";
    EXPECT_NEAR(V().origin.z, 172.0f, 1.0f);
    // Timed from after the walk, so a result near 0 would mean the lift had already gone down
    // under the player.
    const float down = Until([&] { return lift->vars.absmax.z <= 17.1f; }, 6);
    EXPECT_LT(down, 5.0f) << "back down once the player left";
    EXPECT_GT(down, 0.3f) << "not while he stood there";
}

TEST_F(YardMapTest, TheTrainRunsRoundItsCornersAndRingsItsBell) {
    edict_s* train = First("func_train");
    ASSERT_NE(train, nullptr);
    const float bell = Until([&] { return Fired("yard_bell") > 0; }, 6);
    EXPECT_LT(bell, 6.0f);
    // The count already stands at 1, so this waits for the next passing and measures one full
    // round.
    const float round = Until([&] { return Fired("yard_bell") > 1; }, 15);
    EXPECT_LT(round, 15.0f) << "round the loop and past the bell again";
    // The middle is used because the one-unit margins of the absolute box cancel out there.
    EXPECT_NEAR((train->vars.absmin.z + train->vars.absmax.z) / 2, 200.0f, 0.5f);
}

TEST_F(YardMapTest, APlayerDrivesTheCarThroughTheTurningPieceToTheOtherTrack) {
    edict_s* car = Named("yard_car");
    ASSERT_NE(car, nullptr);
    RunFrames(250);
    Place(Vector(200, -300, 90));
    RunFrames(40);
    // The presses below are meant for the car, so the player has to be standing on it first.
    ASSERT_EQ(V().groundentity, car);
    Press(IN_USE);
    Press(IN_FORWARD);
    Press(IN_FORWARD);
    const float onto = Until([&] { return Fired("yard_turn") > 0; }, 6);
    ASSERT_LT(onto, 6.0f);
    // Waits for the turn to begin and then for it to end. Waiting just for a standstill could
    // succeed at once, before the piece has started to move.
    Until([&] { return !Named("yard_turn")->vars.avelocity.IsZero(); }, 1);
    Until([&] { return Named("yard_turn")->vars.avelocity.IsZero(); }, 3);
    RunFrames(5);
    Press(IN_FORWARD);
    const float along = Until([&] { return Fired("yard_arrived") > 0; }, 8);
    EXPECT_LT(along, 8.0f);
    EXPECT_NEAR(car->vars.origin.y, -60.0f, 6.0f) << "at the end of the other track";
    // The driver may stand anywhere on the car, hence the wider tolerance than for the car itself.
    EXPECT_NEAR(V().origin.y, -60.0f, 32.0f) << "with its driver";
}

TEST_F(YardMapTest, TheGlassBreaksWhenRunIntoAndTheChargeBreaksTheCrateWhichLeavesAHealthKit) {
    Place(Vector(-300, 0, 36));
    Walk(0);
    // A broken pane is removed, so its name no longer finds anything. The result of the wait is
    // not used; the check below tells success from a timeout.
    Until([&] { return Named("yard_pane") == nullptr; }, 3);
    Stand();
    EXPECT_EQ(Named("yard_pane"), nullptr) << "broken";
    EXPECT_EQ(BreakModels(), 1);

    // The crate has to be there and no kit may exist yet, or the kit found later would not prove
    // that the crate left it.
    ASSERT_NE(Named("yard_crate"), nullptr);
    EXPECT_TRUE(S().FindByClass("item_healthkit").empty());
    Place(Vector(-440, 256, 36), 0);
    RunFrames(5);
    Press(IN_USE);
    Until([&] { return Fired("yard_charge") > 0; }, 2);
    // Gives the explosion's effects time to arrive: the crate's removal and the kit's appearance.
    RunFrames(2);
    EXPECT_EQ(Fired("yard_charge"), 1) << "the button set the charge off";
    EXPECT_EQ(Named("yard_crate"), nullptr) << "the charge broke it";
    // The count runs through the whole test: one for the pane and one for the crate.
    EXPECT_EQ(BreakModels(), 2);
    const auto kits = S().FindByClass("item_healthkit");
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_NEAR(kits[0]->vars.origin.x, -336.0f, 2.0f);
}

TEST_F(YardMapTest, TheCrateMovesBeforeAWalkingPlayer) {
    edict_s* box = Named("yard_box");
    ASSERT_NE(box, nullptr);
    // Kept before the walk, because the box's movement is judged against its own starting edge.
    const float x = box->vars.absmin.x;
    Place(Vector(40, 112, 36));
    RunFrames(5);
    Walk(0);
    RunFrames(80);
    Stand();
    EXPECT_GT(box->vars.absmin.x, x + 20);
}

}  // namespace
}  // namespace host_test
