// The bundled map logic course (game/maps/sorrel_works.map) through the
// host: its relay chain, a door that opens on touch, a locked door and the
// button that unlocks it, the rotating door, the conveyor, the pendulum,
// the hurt volume, the teleporter and the ladder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Origin height of a player standing on a floor at z 0. Tests add to it where he starts higher,
// such as the 8 extra units over the conveyor.
constexpr float kStand = 36.f;

class WorksMapTest : public HostTest {
protected:
    // Equipment is switched off before the map starts, so the walker spawns without it. A failed
    // ASSERT here keeps the test body from running, which is why V() can use the client's edict
    // without checking it again.
    void SetUp() override {
        HostTest::SetUp();
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
        ASSERT_TRUE(S().StartMap("sorrel_works"));
        slot_ = S().AddClient("walker");
        RunFrames(3);
        ASSERT_NE(S().ClientEdict(slot_), nullptr);
    }
    entvars_s& V() { return S().ClientEdict(slot_)->vars; }
    // Also zeroes his velocity and releases all input. Input set by Walk() stays in force frame
    // after frame, so without this he would walk on from the new spot.
    void Place(const Vector& at, float yaw = 0) {
        S().SetPos(slot_, at, Vector(0, yaw, 0));
        V().velocity = Vector();
        S().SetInput(slot_, 0, 0, 0, 0, Vector(0, yaw, 0));
    }
    // Only sets the input; he moves when frames are run afterwards. Yaw 0 faces east, towards
    // growing x.
    void Walk(float yaw = 0, int buttons = IN_FORWARD) { S().SetInput(slot_, 320, 0, 0, buttons, Vector(0, yaw, 0)); }
    // Counts whole console lines since the start, so a result of 1 means the target was fired
    // exactly once, not merely at least once.
    int Fired(const std::string& name) const {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (" + name + ")\n") ++n;
        return n;
    }
    // Null once the entity is gone, which the relay chain test uses to see its kill target
    // removed.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // The door of wall 1 (x -400..-384) and the locked one (x 0..16).
    edict_s* DoorAt(float x) {
        // Strictly between the bounds, so callers pass the middle of a door: -392 for -400..-384,
        // 8 for 0..16. Only x is compared, as the two doors stand at different x.
        for (edict_s* e : S().FindByClass("func_door"))
            if (e->vars.absmin.x < x && e->vars.absmax.x > x) return e;
        return nullptr;
    }
    int slot_ = -1;
};

TEST_F(WorksMapTest, EveryEntityOfTheCourseIsThere) {
    // Exact counts, so an entity that was dropped or doubled at spawn fails the test, and the
    // message names its class.
    const std::pair<const char*, std::size_t> classes[] = {
        {"func_conveyor", 1}, {"trigger_once", 1}, {"trigger_relay", 3}, {"multi_manager", 1}, {"func_door", 2},
        {"trigger_hurt", 1}, {"func_button", 1}, {"multisource", 1}, {"func_pendulum", 1}, {"trigger_teleport", 1},
        {"info_teleport_destination", 1}, {"func_door_rotating", 1}, {"func_ladder", 1}, {"func_wall", 1},
    };
    for (const auto& c : classes) EXPECT_EQ(S().FindByClass(c.first).size(), c.second) << c.first;
}

TEST_F(WorksMapTest, WalkingEastFiresTheRelayChainAndOpensTheFirstDoor) {
    edict_s* door = DoorAt(-392);
    ASSERT_NE(door, nullptr);
    Place(Vector(-490, 0, kStand));  // past the conveyor, which would carry him off his line
    Walk();
    // Stops in the frame that fires chain1, so the delays below are measured from that moment.
    for (int i = 0; i < 300 && Fired("chain1") == 0; ++i) RunFrames(1);
    ASSERT_EQ(Fired("chain1"), 1);
    EXPECT_EQ(Fired("chain2"), 1);
    ASSERT_NE(Named("marker"), nullptr);
    // Checked at 0.55 s and again at about 1.05 s: chain3 must fall in the first span and chain4
    // in the second. He keeps walking meanwhile.
    S().RunSeconds(0.55f);
    EXPECT_EQ(Fired("chain3"), 1);
    EXPECT_EQ(Fired("chain4"), 0);
    S().RunSeconds(0.5f);
    EXPECT_EQ(Fired("chain4"), 1);
    EXPECT_EQ(Named("marker"), nullptr) << "the chain's kill target";
    // -370 lies 14 units past the door's east face at -384, so his origin gets there only through
    // the opening.
    for (int i = 0; i < 300 && V().origin.x < -370.f; ++i) RunFrames(1);
    EXPECT_GT(door->vars.origin.z, 100.f) << "the door rose when touched";
    EXPECT_GE(V().origin.x, -370.f) << "and he walked through";
}

TEST_F(WorksMapTest, TheLockedDoorOpensOnlyAfterItsButtonIsPressed) {
    edict_s* vault = DoorAt(8);
    ASSERT_NE(vault, nullptr);
    Place(Vector(-60, 0, kStand));
    Walk();
    S().RunSeconds(1.f);
    // The door's origin starts at 0, so its z is the distance it has risen.
    EXPECT_FLOAT_EQ(vault->vars.origin.z, 0.f) << "locked";
    bool locked = false;
    // The entity number is compared too, so the same sample played by something else does not
    // count.
    for (const host::SoundRecord& s : S().Sounds())
        locked = locked || (s.entity == Number(vault) && s.sample == "buttons/button2.wav");
    EXPECT_TRUE(locked) << "its locked sound";

    Place(Vector(-50, 112, kStand));
    RunFrames(2);
    // One frame of use and then a release makes a single press; the 30 frames after it leave time
    // for the button to reach the multisource.
    S().SetInput(slot_, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    RunFrames(1);
    S().SetInput(slot_, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(30);
    EXPECT_TRUE(Saw("Multisource vaultkey enabled (1 inputs)"));

    // The same start and walk as in the locked attempt, so the pressed button is what makes the
    // difference.
    Place(Vector(-60, 0, kStand));
    Walk();
    for (int i = 0; i < 300 && V().origin.x < 40.f; ++i) RunFrames(1);
    EXPECT_GT(vault->vars.origin.z, 100.f) << "unlocked, it opens on touch";
    EXPECT_GE(V().origin.x, 40.f) << "and he walked into the next room";
}

TEST_F(WorksMapTest, TheRotatingDoorSwingsOpenAndThePendulumSwings) {
    edict_s* swing = S().FindByClass("func_door_rotating")[0];
    edict_s* bob = Named("bob");
    ASSERT_NE(bob, nullptr);
    // Starting values beyond any real angle, so the first sample replaces both extremes.
    float lowest = 1e9f, highest = -1e9f, widest = 0;
    Place(Vector(340, 0, kStand));
    Walk();
    // Runs all 300 frames without an early exit. The widest angle is kept, so the door may swing
    // either way, or close again, without spoiling the check.
    for (int i = 0; i < 300; ++i) {
        RunFrames(1);
        lowest = std::min(lowest, bob->vars.angles.z);
        highest = std::max(highest, bob->vars.angles.z);
        widest = std::max(widest, std::fabs(swing->vars.angles.y));
    }
    EXPECT_NEAR(widest, 90.f, 1e-3f) << "swung open";
    EXPECT_GT(V().origin.x, 420.f) << "and he walked through";
    EXPECT_GT(highest - lowest, 40.f) << "the pendulum swings";
}

TEST_F(WorksMapTest, TheConveyorCarriesTheHurtVolumeHurtsAndTheTeleporterSends) {
    // Place() leaves no movement input, so after ten frames to settle any drift north comes from
    // the conveyor: over 50 units in half a second.
    Place(Vector(-576, -150, 8 + kStand));
    RunFrames(10);
    const float y = V().origin.y;
    S().RunSeconds(0.5f);
    EXPECT_GT(V().origin.y, y + 50.f) << "carried north";

    // Starting from a known 100, the two bounds below mean hurt but still alive.
    V().health = 100;
    Place(Vector(-320, 192, kStand));
    S().RunSeconds(1.5f);
    EXPECT_LT(V().health, 100.f) << "hurt";
    EXPECT_GT(V().health, 0.f);

    Place(Vector(48, -224, kStand));
    RunFrames(5);
    EXPECT_NEAR(V().origin.x, 600.f, 1.f) << "at the destination";
    EXPECT_NEAR(V().origin.y, -150.f, 1.f);
}

TEST_F(WorksMapTest, TheLadderIsClimbed) {
    Place(Vector(700, 0, kStand + 1));
    Walk();
    RunFrames(150);
    // Climbing shows as the fly movetype; forward input alone must lift him over 100 units.
    EXPECT_EQ(V().movetype, MOVETYPE_FLY) << "on the ladder";
    EXPECT_GT(V().origin.z, kStand + 100.f) << "climbed";
}

}  // namespace
}  // namespace host_test
