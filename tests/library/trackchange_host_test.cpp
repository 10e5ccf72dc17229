// Track changes and gun targets through the host: a player drives a car
// onto a turning piece of track, which carries it to the other track, and
// on along that; a train near the piece blocks it as its distance says;
// only the end the piece stands at is open; the automatic piece is
// switched between its tracks and takes a train that rolls onto it across;
// a gun target runs its corners, stops by use and fires its message once
// when shot down; bad names leave the level running.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// The bit in a path_track's spawnflags that Disabled reads; the tests take a node with it set as
// closed to trains.
constexpr int kDisabled = 1;

class TrackChangeTest : public HostTest {
protected:
    // Gives the first entity of that name and null when there is none. Disabled and several tests
    // read through the result without checking, so they need the name to be in the map.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // The assert leaves only this helper: with an unknown name the failure is recorded and the
    // calling test runs on. The use is sent with no activator.
    void Use(const std::string& name) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, nullptr);
    }
    float Now() { return S().Globals().time; }
    // Counts console lines that match the firing message exactly. The name need not belong to an
    // entity: "done", "turned" and "hit" name nothing in these maps and serve purely as marks in
    // the log.
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    // Steps one frame at a time and tests before each step, so a condition that already holds
    // gives 0 and runs no frame. The result is level time, not frames. On a timeout it comes to
    // about the limit, which is why callers compare it with the same number they passed in.
    template <class Test> float Until(Test test, float seconds) {
        const float start = Now();
        while (!test() && Now() < start + seconds) RunFrames(1);
        return Now() - start;
    }
    int SoundCount(const edict_s* e, const std::string& sample) const {
        int n = 0;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.sample == sample) ++n;
        return n;
    }
    bool Disabled(const std::string& node) { return (Named(node)->vars.spawnflags & kDisabled) != 0; }
    // std::fmod keeps the sign of its input, so negative angles are lifted by a full turn: -90
    // becomes 270, and 450 becomes 90.
    static float Yaw(const edict_s* e) {
        float a = std::fmod(e->vars.angles.y, 360.0f);
        return a < 0 ? a + 360.0f : a;
    }

    // A 64 x 64 car 8 above its nodes, named "car".
    static void Car(host::MapBuilder& map, const Keys& more) {
        // The extra keys go in after the defaults, here and in Node, Piece and Target. Tests that
        // repeat a key, such as wheels 100 over 32, count on the later one being used.
        Keys keys = {{"targetname", "car"}, {"height", "8"}, {"speed", "200"}, {"wheels", "32"}};
        keys.insert(keys.end(), more.begin(), more.end());
        // The origin lies in the middle of the box, at 16. Over nodes at z 8 the height of 8 keeps
        // it there, so the underside stays at 8, clear of the piece, whose top is at 4.
        map.BrushEntityAbout("func_tracktrain", Vector(-32, -32, 8), Vector(32, 32, 24), Vector(0, 0, 16), keys);
    }
    static void Node(host::MapBuilder& map, const std::string& name, const Vector& at, const Keys& more = {}) {
        Keys keys = {{"targetname", name}};
        keys.insert(keys.end(), more.begin(), more.end());
        map.PointEntity("path_track", at, keys);
    }
    // A piece at the origin that turns a quarter round (90 degrees a second)
    // from the track along x (top) to the track along y (bottom).
    static void Piece(host::MapBuilder& map, const std::string& cls, const Keys& more = {}) {
        // The tests tell where the piece stands by its yaw: 90 at the top track, where it starts
        // out, and 0 at the bottom. At 90 degrees a second the quarter turn lasts one second; the
        // frame counts after a use are chosen around that.
        Keys keys = {{"targetname", "turn"}, {"toptrack", "top"}, {"bottomtrack", "bottom"}, {"train", "car"},
                     {"rotation", "90"}, {"spawnflags", "16"}, {"speed", "90"}};
        keys.insert(keys.end(), more.begin(), more.end());
        map.BrushEntityAbout(cls, Vector(-40, -40, 0), Vector(40, 40, 4), Vector(0, 0, 2), keys);
    }
    // The track along x ending on the piece, and the one along y leaving it.
    static void Tracks(host::MapBuilder& map, const Keys& topKeys = {}) {
        // The nodes "top" and "bottom" share one point above the piece's centre, so a car there
        // can change tracks without being moved sideways. By default "top" has no target and the
        // first track ends on it. The netname is fired when a train runs out of track, so "done"
        // marks the arrival at "north".
        Node(map, "west", Vector(-200, 0, 8), {{"target", "top"}});
        Keys top = {};
        top.insert(top.end(), topKeys.begin(), topKeys.end());
        Node(map, "top", Vector(0, 0, 8), top);
        Node(map, "bottom", Vector(0, 0, 8), {{"target", "north"}});
        Node(map, "north", Vector(0, 200, 8), {{"netname", "done"}});
    }
    // Holds the button for one frame, then runs two with it up, so that the next call counts as a
    // new press. Two calls with IN_FORWARD are therefore two steps of the throttle, not one long
    // one.
    void Press(int slot, int button) {
        S().SetInput(slot, 0, 0, 0, button, Vector(0, 0, 0));
        RunFrames(1);
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(2);
    }
};

TEST_F(TrackChangeTest, APlayerDrivesACarOntoTheTurningPieceWhichCarriesItToTheOtherTrackAndOnAlongIt) {
    host::MapBuilder map = Room();
    Car(map, {{"target", "west"}});
    // With "turn" as its netname, the last node uses the piece when the car gets there; nobody
    // else triggers it in this test.
    Tracks(map, {{"netname", "turn"}});
    Piece(map, "func_trackchange");
    ASSERT_TRUE(StartMap(map));
    edict_s* car = Named("car");
    edict_s* piece = Named("turn");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(piece, nullptr);
    RunFrames(250);  // the piece finds its ends after 2 s
    EXPECT_FALSE(Disabled("top")) << "the end the piece stands at is open";
    EXPECT_TRUE(Disabled("bottom"));

    const int slot = S().AddClient("driver");
    RunFrames(3);
    // The player is placed above the car and falls onto it during the next frames. The ground
    // entity is checked before any button is pressed, as the presses are meant for the car
    // underfoot.
    S().SetPos(slot, Vector(-200, 0, 90), Vector(0, 0, 0));
    RunFrames(40);
    edict_s* driver = S().ClientEdict(slot);
    ASSERT_EQ(driver->vars.groundentity, car);
    Press(slot, IN_USE);
    Press(slot, IN_FORWARD);
    Press(slot, IN_FORWARD);
    // Each forward press adds 50, a quarter of the car's speed of 200.
    ASSERT_NEAR(car->vars.speed, 100.0f, 0.01f);

    // The 200 units from "west" take about 2 s at 100, well inside the limit of 4.
    const float onto = Until([&] { return Fired("turn") > 0; }, 4);
    ASSERT_LT(onto, 4.0f) << "the car runs to the end of its track on the piece";
    EXPECT_NEAR(car->vars.origin.x, 0.0f, 1.0f);
    EXPECT_EQ(car->vars.speed, 0.0f);
    // Taken before the piece has moved, so that the later check measures only the turn, whatever
    // way the car faces on its track.
    const float carYaw = Yaw(car);
    RunFrames(5);
    EXPECT_NE(piece->vars.avelocity.y, 0.0f) << "the piece turns with the car aboard";
    EXPECT_TRUE(Disabled("top"));
    EXPECT_TRUE(Disabled("bottom")) << "both ends closed while it turns";

    // The elapsed time is not looked at: if the piece were still turning after 3 s, the yaw check
    // below would catch it.
    Until([&] { return piece->vars.avelocity.IsZero(); }, 3);
    RunFrames(5);
    EXPECT_NEAR(Yaw(piece), 0.0f, 0.5f) << "turned back from 90 to its start angle";
    // std::remainder brings the difference into -180 to 180, so 270 counts as -90, and the
    // absolute value makes the check hold for either direction of turn.
    EXPECT_NEAR(std::fabs(std::remainder(Yaw(car) - carYaw, 360.0f)), 90.0f, 1.0f) << "the car turned with it";
    EXPECT_NEAR(car->vars.origin.x, 0.0f, 1.0f);
    EXPECT_NEAR(car->vars.origin.y, 0.0f, 1.0f) << "turned about the piece's origin, in place";
    EXPECT_TRUE(car->vars.velocity.IsZero());
    EXPECT_FALSE(Disabled("bottom"));
    EXPECT_TRUE(Disabled("top"));

    Press(slot, IN_FORWARD);
    EXPECT_NEAR(car->vars.speed, 50.0f, 0.01f) << "the driver is still at the controls";
    // At 50 the 200 units to "north" take about 4 s.
    const float along = Until([&] { return Fired("done") > 0; }, 6);
    EXPECT_LT(along, 6.0f) << "on along the other track";
    EXPECT_NEAR(car->vars.origin.y, 200.0f, 1.0f);
    // The allowance of 32 is half the car's length, as the driver may stand anywhere on it.
    EXPECT_NEAR(driver->vars.origin.y, 200.0f, 32.0f) << "with its driver";
}

TEST_F(TrackChangeTest, ATrainNearThePieceBlocksItAsItsDistanceAndSpeedSay) {
    // The first two rows differ only in distance, which puts the limit for a standing 100-long
    // train somewhere between 120 and 260. In the third, 120 units at 20 take 6 s, so the car is
    // still on its way when the piece is used.
    const struct {
        const char* what;
        float distance;
        const char* startspeed;
        bool blocks;
    } cases[] = {
        {"standing 120 from a 100-long train", 120, "0", true},
        {"standing 260 away", 260, "0", false},
        {"moving on the next node", 120, "20", true},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Car(map, {{"target", "near"}, {"wheels", "100"}, {"startspeed", c.startspeed}});
        Node(map, "near", Vector(-c.distance, 0, 8), {{"target", "top"}});
        Node(map, "top", Vector(0, 0, 8));
        Node(map, "bottom", Vector(0, 0, 8), {{"target", "north"}});
        Node(map, "north", Vector(0, 200, 8));
        Piece(map, "func_trackchange");
        ASSERT_TRUE(StartMap(map)) << c.what;
        RunFrames(250);
        edict_s* piece = Named("turn");
        // Drops what was recorded while the level settled, since the check below wants an exact
        // count.
        S().ClearSounds();
        Use("turn");
        // Long enough for a whole quarter turn, so a piece that was free to move has reached 0 and
        // a blocked one still shows 90.
        RunFrames(150);
        EXPECT_EQ(SoundCount(piece, "buttons/button11.wav"), c.blocks ? 1 : 0) << c.what;
        EXPECT_NEAR(Yaw(piece), c.blocks ? 90.0f : 0.0f, 0.5f) << c.what;
    }
}

TEST_F(TrackChangeTest, UsingThePieceWhileItTurnsDoesNothingAndItAnswersAgainOnArrival) {
    host::MapBuilder map = Room();
    // The car waits at "north", 200 from the piece, and both turns below go through with it there.
    Car(map, {{"target", "north"}});
    Tracks(map);
    Piece(map, "func_trackchange");
    ASSERT_TRUE(StartMap(map));
    RunFrames(250);
    edict_s* piece = Named("turn");
    Use("turn");
    // Falls inside the one-second turn, so the next use meets a moving piece.
    RunFrames(30);
    Use("turn");
    RunFrames(150);
    // Had the second use reversed the turn or been kept for later, the piece would be back at 90
    // by now.
    EXPECT_NEAR(Yaw(piece), 0.0f, 0.5f) << "the second use was ignored";
    Use("turn");
    RunFrames(150);
    EXPECT_NEAR(Yaw(piece), 90.0f, 0.5f) << "back to the top";
    EXPECT_FALSE(Disabled("top"));
    EXPECT_TRUE(Disabled("bottom"));
}

TEST_F(TrackChangeTest, TheAutomaticPieceSwitchesItsTracksOnlyWhenTheTrainIsNotOnTheNextNode) {
    host::MapBuilder map = Room();
    // The car stands on "far", a node that neither track leads to, so it has no part in the
    // switching.
    Car(map, {{"target", "far"}});
    Node(map, "far", Vector(-200, -200, 8));
    Node(map, "top", Vector(0, 0, 8), {{"target", "east"}});
    Node(map, "east", Vector(200, 0, 8));
    Node(map, "bottom", Vector(0, 0, 8), {{"target", "north"}});
    Node(map, "north", Vector(0, 200, 8));
    Piece(map, "func_trackautochange");
    ASSERT_TRUE(StartMap(map));
    RunFrames(250);
    // Here the flags to watch are on the nodes beyond the piece, "east" and "north", whereas the
    // plain piece closes "top" and "bottom" themselves.
    EXPECT_FALSE(Disabled("north")) << "it starts at the top wanting the bottom";
    EXPECT_TRUE(Disabled("east"));
    // No frame runs between a use and its checks: the switch has to happen within the use itself.
    Use("turn");
    EXPECT_FALSE(Disabled("east")) << "switched";
    EXPECT_TRUE(Disabled("north"));
    Use("turn");
    EXPECT_FALSE(Disabled("north")) << "and back";
    EXPECT_TRUE(Disabled("east"));
}

TEST_F(TrackChangeTest, ACarRollingOntoTheAutomaticPieceIsTakenAcrossAndSentOnAlongTheOtherTrack) {
    host::MapBuilder map = Room();
    Car(map, {{"target", "west"}, {"startspeed", "100"}});
    // Although "top" leads on to "east", that node starts out closed, as the test before shows.
    // The car therefore runs out of track on the piece, and the netname uses it.
    Tracks(map, {{"target", "east"}, {"netname", "turn"}});
    Node(map, "east", Vector(200, 0, 8));
    Piece(map, "func_trackautochange", {{"speed", "180"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* car = Named("car");
    edict_s* piece = Named("turn");
    // There is no driver and no use from the test. The two stretches of 200 units take 4 s at 100
    // and the quarter turn half a second at 180, so 12 leaves ample room.
    const float done = Until([&] { return Fired("done") > 0; }, 12);
    ASSERT_LT(done, 12.0f) << "round the corner to the end of the other track";
    EXPECT_NEAR(car->vars.origin.y, 200.0f, 1.0f);
    EXPECT_NEAR(car->vars.origin.x, 0.0f, 1.0f);
    EXPECT_NEAR(Yaw(piece), 0.0f, 0.5f);
}

TEST_F(TrackChangeTest, BadNamesAreReportedAndLeaveThePieceUsable) {
    // Each row spoils one of the three names. An entity of the wrong class gets the same report as
    // a name nobody has, and the report ends with the piece's own name.
    const struct {
        const char* top;
        const char* bottom;
        const char* train;
        const char* report;
    } cases[] = {
        {"missing", "bottom", "car", "Can't find top track for track change! turn\n"},
        {"plain", "bottom", "car", "Can't find top track for track change! turn\n"},  // not a node
        {"top", "", "car", "Can't find bottom track for track change! turn\n"},
        {"top", "bottom", "west", "Can't find train for track change! turn\n"},  // a node, not a train
        {"top", "bottom", "nobody", "Can't find train for track change! turn\n"},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Car(map, {{"target", "west"}});
        Tracks(map);
        map.PointEntity("path_corner", Vector(50, 50, 50), {{"targetname", "plain"}});
        Piece(map, "func_trackchange", {{"toptrack", c.top}, {"bottomtrack", c.bottom}, {"train", c.train}});
        ASSERT_TRUE(StartMap(map)) << c.report;
        RunFrames(250);
        bool reported = false;
        // Looks through all the error lines for an exact match, so other errors in the log do no
        // harm.
        for (const std::string& line : Alerts(at_error)) reported = reported || line == c.report;
        EXPECT_TRUE(reported) << c.report;
        Use("turn");
        RunFrames(150);
        // Comes before the yaw check, which needs the piece to be still there.
        ASSERT_TRUE(S().LevelActive());
        EXPECT_NEAR(Yaw(Named("turn")), 0.0f, 0.5f) << "with no train known it is safe to turn: " << c.report;
    }
}

// ---- gun targets ------------------------------------------------------------------

class GunTargetTest : public TrackChangeTest {
protected:
    static void Target(host::MapBuilder& map, const Keys& more = {}) {
        Keys keys = {{"targetname", "gt"}, {"target", "g1"}, {"health", "20"}, {"message", "hit"}, {"speed", "100"}};
        keys.insert(keys.end(), more.begin(), more.end());
        map.BrushEntity("func_guntarget", Vector(-8, -8, 100), Vector(8, 8, 116), keys);
    }
    static void Corners(host::MapBuilder& map) {
        map.PointEntity("path_corner", Vector(-150, 0, 150), {{"targetname", "g1"}, {"target", "g2"}});
        // The two corners name each other, so the target shuttles over 300 units. Only this one
        // has a message and a wait, which makes "turned" the sign of reaching the far end.
        map.PointEntity("path_corner", Vector(150, 0, 150),
                        {{"targetname", "g2"}, {"target", "g1"}, {"message", "turned"}, {"wait", "0.5"}});
    }
};

TEST_F(GunTargetTest, AGunTargetRunsItsCornersWhenUsedAndStopsAtTheSecondUse) {
    host::MapBuilder map = Room();
    Target(map);
    Corners(map);
    ASSERT_TRUE(StartMap(map));
    edict_s* gt = Named("gt");
    ASSERT_NE(gt, nullptr);
    RunFrames(5);
    // The box is centred on x 0 in the map, so bringing its centre to the corner at -150 makes
    // origin.x -150 too. The height would not match so simply, as the box is centred on z 108.
    EXPECT_NEAR(gt->vars.origin.x + 0.0f, -150.0f, 0.5f) << "placed with its centre on its first corner";
    EXPECT_EQ(gt->vars.takedamage, DAMAGE_NO);
    EXPECT_TRUE(gt->vars.flags & FL_MONSTER);
    Use("gt");
    // The damage setting follows the running state in these tests: DAMAGE_AIM while the target is
    // on, DAMAGE_NO once it is stopped.
    EXPECT_EQ(gt->vars.takedamage, DAMAGE_AIM);
    const float there = Until([&] { return Fired("turned") > 0; }, 5);
    EXPECT_NEAR(there, 3.0f, 0.2f) << "300 units at 100";
    // 20 frames stay inside the half-second wait; the 40 after them go past its end.
    RunFrames(20);
    EXPECT_TRUE(gt->vars.velocity.IsZero()) << "the corner's wait";
    RunFrames(40);
    EXPECT_LT(gt->vars.velocity.x, 0.0f) << "and back toward the first";
    Use("gt");
    RunFrames(20);
    EXPECT_TRUE(gt->vars.velocity.IsZero());
    EXPECT_EQ(gt->vars.takedamage, DAMAGE_NO);
    // Read only after the target has come to rest, so the comparison below can be exact.
    const float x = gt->vars.origin.x;
    RunFrames(100);
    EXPECT_EQ(gt->vars.origin.x, x) << "stopped";
}

TEST_F(GunTargetTest, AGunTargetShotDownFiresItsMessageOnceAndStops) {
    host::MapBuilder map = Room();
    Target(map, {{"spawnflags", "1"}});
    Corners(map);
    // Set 30 units along the target's path from the first corner, so the target is close by when
    // it goes off; the magnitude of 100 far exceeds its health of 20.
    map.PointEntity("env_explosion", Vector(-120, 0, 150),
                    {{"targetname", "boom"}, {"iMagnitude", "100"}, {"spawnflags", "62"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* gt = Named("gt");
    RunFrames(40);  // on by itself after 0.3 s
    ASSERT_EQ(gt->vars.takedamage, DAMAGE_AIM);
    // Makes sure the target was moving, or the zero velocity after the blast would prove nothing.
    ASSERT_FALSE(gt->vars.velocity.IsZero());
    Use("boom");
    RunFrames(2);
    // Exactly 0: the damage beyond the last of the health does not leave it negative.
    EXPECT_EQ(gt->vars.health, 0.0f);
    EXPECT_EQ(Fired("hit"), 1);
    EXPECT_TRUE(gt->vars.velocity.IsZero());
    EXPECT_EQ(gt->vars.takedamage, DAMAGE_NO);
    // A second blast at the stopped target must leave the count at 1, which is why firings are
    // counted here and not merely noticed.
    Use("boom");
    RunFrames(2);
    EXPECT_EQ(Fired("hit"), 1) << "once";
}

TEST_F(GunTargetTest, CornersThatLeadRoundWithoutTravelStopTheTarget) {
    host::MapBuilder map = Room();
    Target(map, {{"spawnflags", "1"}});
    // Both corners lie on the same point and name each other, so each leg is 0 units long and
    // takes no time. A target that simply went on to the next corner would never finish; it has to
    // notice this, report it and stop while the level runs on.
    map.PointEntity("path_corner", Vector(0, 0, 150), {{"targetname", "g1"}, {"target", "g2"}});
    map.PointEntity("path_corner", Vector(0, 0, 150), {{"targetname", "g2"}, {"target", "g1"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(100);
    ASSERT_TRUE(S().LevelActive());
    EXPECT_TRUE(Saw("GunTarget gt: its corners lead round without travel, stopped"));
    EXPECT_EQ(Named("gt")->vars.takedamage, DAMAGE_NO);
}

}  // namespace
}  // namespace host_test
