// Mounted guns through the host: a player takes a gun at its controls, turns
// it within its limits by looking, fires one round per 1/rate seconds with
// the gun's damage, and lets go by stepping away; a controller who dies, walks off or leaves
// frees the gun for the next player; bad limits keep the gun finite; an
// automatic gun fires at the player it sees and on for its persistence; a
// laser gun without its laser goes; a rocket gun launches rockets; a mortar
// blasts; a gun behind a master waits for it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr int kWeaponsHidden = 1;  // the "HideWeapon" bit of the weapons
const Vector kSeat(-110, 0, 37);    // where the controller stands, the controls 30 units ahead
const Vector kTarget(150, 0, 37);   // a player in the gun's line of fire at yaw 0

// The signed difference of two angles, in -180..180.
float Turned(float a, float b) {
    float d = std::fmod(a - b, 360.f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

class TankTest : public HostTest {
protected:
    // A gun at (0, 0, 36) facing +x with its control volume in front of the seat.
    static host::MapBuilder GunRoom(const Keys& extra, const char* className = "func_tank") {
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "gun"}, {"spawnflags", "32"}, {"firerate", "2"},   {"bullet", "1"},
                     {"bullet_damage", "7"}, {"yawrange", "30"}, {"yawrate", "1000"}, {"pitchrange", "10"},
                     {"pitchrate", "1000"},  {"barrel", "16"}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        map.BrushEntityAbout(className, Vector(-8, -8, 28), Vector(8, 8, 44), Vector(0, 0, 36), keys);
        map.BrushEntity("func_tankcontrols", Vector(-90, -16, 0), Vector(-70, 16, 80), {{"target", "gun"}});
        return map;
    }
    edict_s* Gun() { return S().FindByClass("func_tank")[0]; }
    int Joined(const std::string& name, const Vector& at) {
        const int slot = S().AddClient(name);
        RunFrames(3);
        S().SetPos(slot, at, Vector(0, 0, 0));
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(3);
        return slot;
    }
    void Press(int slot, int button, const Vector& view = Vector(0, 0, 0)) {
        S().SetInput(slot, 0, 0, 0, button, view);
        RunFrames(1);
        S().SetInput(slot, 0, 0, 0, 0, view);
        RunFrames(2);
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : Alerts(at_console))
            if (line == text) ++n;
        return n;
    }
    // The last "HideWeapon" bits the client received, -1 for none.
    int HiddenBits(int slot) {
        int bits = -1;
        for (const host::RecordedMessage* m : S().ClientMessages(slot))
            if (m->name == "HideWeapon" && !m->bytes.empty()) bits = m->bytes[0];
        return bits;
    }
    float Health(int slot) { return S().ClientEdict(slot)->vars.health; }
};

TEST_F(TankTest, AControllerTurnsTheGunWithinItsLimitsFiresAtItsRateAndLetsGo) {
    ASSERT_TRUE(StartMap(GunRoom({})));
    S().RunSeconds(1.f);  // the controls find their gun
    const int target = Joined("target", kTarget);
    const int gunner = Joined("gunner", kSeat);
    Press(gunner, IN_USE);
    EXPECT_EQ(Count("using TANK!\n"), 1);
    RunFrames(2);
    EXPECT_EQ(HiddenBits(gunner) & kWeaponsHidden, kWeaponsHidden) << "weapons hidden at the gun";

    // Looking far to the left and down, the gun stops at its limits; within them it follows.
    const struct {
        Vector view;
        float yaw, pitch;
    } turns[] = {{Vector(0, 90, 0), 30, 0}, {Vector(40, -10, 0), -10, 10}, {Vector(-5, 20, 0), 20, -5}};
    for (const auto& t : turns) {
        S().SetInput(gunner, 0, 0, 0, 0, t.view);
        S().RunSeconds(1.f);
        EXPECT_NEAR(Turned(Gun()->vars.angles.y, t.yaw), 0.f, 0.5f) << t.view.y;
        EXPECT_NEAR(Gun()->vars.angles.x, t.pitch, 0.5f) << t.view.x;
    }

    // Aimed at the target: one round of 7 each half second while the button is held.
    S().SetInput(gunner, 0, 0, 0, 0, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    const float start = Health(target);
    ASSERT_FLOAT_EQ(start, 100.f);
    S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    std::vector<float> hits;
    float last = start;
    for (int i = 0; i < 400 && S().Globals().time < 1000; ++i) {
        RunFrames(1);
        const float now = Health(target);
        if (now != last) {
            EXPECT_FLOAT_EQ(last - now, 7.f) << "one round each time";
            hits.push_back(S().Globals().time);
            last = now;
        }
        if (hits.size() == 5) break;
    }
    ASSERT_EQ(hits.size(), 5u);
    for (size_t i = 1; i < hits.size(); ++i) {
        EXPECT_GE(hits[i] - hits[i - 1], 0.5f - 1e-3f) << "no faster than the rate";
        EXPECT_LE(hits[i] - hits[i - 1], 0.55f);
    }

    // Let go by stepping away: the weapons come back and the button no longer fires the gun.
    S().SetInput(gunner, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    S().SetPos(gunner, kSeat + Vector(-30, 0, 0), Vector(0, 0, 0));
    RunFrames(2);
    EXPECT_EQ(Count("stopped using TANK\n"), 1);
    RunFrames(2);
    EXPECT_EQ(HiddenBits(gunner) & kWeaponsHidden, 0);
    const float after = Health(target);
    S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(2.f);
    EXPECT_FLOAT_EQ(Health(target), after);
}

TEST_F(TankTest, AControllerWhoDiesWalksOffOrLeavesFreesTheGunForTheNext) {
    enum class Gone { Dies, StepsAside, Leaves };
    for (Gone how : {Gone::Dies, Gone::StepsAside, Gone::Leaves}) {
        ASSERT_TRUE(StartMap(GunRoom({})));
        S().RunSeconds(1.f);  // the controls find their gun
        const int took = Count("using TANK!\n");
        const int stopped = Count("stopped using TANK\n");
        const int target = Joined("target", kTarget);
        const int first = Joined("first", kSeat);
        Press(first, IN_USE);
        ASSERT_EQ(Count("using TANK!\n"), took + 1);
        S().SetInput(first, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(5);
        if (how == Gone::Dies) {
            S().ClientCommand(first, "kill");
        } else if (how == Gone::StepsAside) {
            S().SetPos(first, kSeat + Vector(0, 40, 0), Vector(0, 0, 0));
            S().SetInput(first, 0, 0, 0, 0, Vector(0, 0, 0));
        } else {
            S().DropClient(first);
        }
        S().RunSeconds(1.f);
        if (how != Gone::Leaves) {
            EXPECT_EQ(Count("stopped using TANK\n"), stopped + 1) << static_cast<int>(how);
        }
        const float before = Health(target);
        S().RunSeconds(1.f);
        EXPECT_FLOAT_EQ(Health(target), before) << "nobody fires the gun";

        const int second = Joined("second", kSeat);
        Press(second, IN_USE);
        EXPECT_EQ(Count("using TANK!\n"), took + 2) << "the gun is free again, case " << static_cast<int>(how);
        S().SetInput(second, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        S().RunSeconds(1.f);
        EXPECT_LT(Health(target), before) << "and fires for the new controller";
        EXPECT_TRUE(S().LevelActive());
        for (int slot : {target, first, second}) S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(TankTest, LimitsGivenNegativeOrNotANumberKeepTheGunFiniteAndFiring) {
    const struct {
        Keys keys;
        float yaw;  // where the gun ends looking 90 to the left; NaN: only finite
    } cases[] = {
        {{{"yawrange", "-30"}, {"pitchrange", "-10"}}, 30},
        {{{"yawrange", "nan"}, {"pitchrange", "nan"}, {"yawrate", "nan"}, {"firerate", "nan"}}, NAN},
        {{{"minRange", "500"}, {"maxRange", "100"}, {"yawtolerance", "inf"}}, 30},
        {{{"firerate", "-3"}, {"firespread", "9"}}, 30},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StartMap(GunRoom(c.keys)));
        S().RunSeconds(1.f);  // the controls find their gun
        const int target = Joined("target", kTarget);
        const int gunner = Joined("gunner", kSeat);
        Press(gunner, IN_USE);
        S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 90, 0));
        S().RunSeconds(2.f);
        const Vector angles = Gun()->vars.angles;
        EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
        if (!std::isnan(c.yaw)) {
            EXPECT_NEAR(Turned(angles.y, c.yaw), 0.f, 0.5f);
        }
        S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        S().RunSeconds(2.f);
        EXPECT_LT(Health(target), 100.f) << "a bad rate reads one shot a second";
        EXPECT_TRUE(S().LevelActive());
        S().DropClient(target);
        S().DropClient(gunner);
        RunFrames(2);
    }
}

TEST_F(TankTest, AnAutomaticGunFiresAtThePlayerItSeesAndKeepsOnForItsPersistenceAfterHeIsOutOfReach) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_tank", Vector(-8, -8, 28), Vector(8, 8, 44), Vector(0, 0, 36),
                         {{"spawnflags", "1"}, {"firerate", "5"}, {"persistence", "2"}, {"bullet", "1"},
                          {"bullet_damage", "3"}, {"yawrange", "45"}, {"yawrate", "500"}, {"yawtolerance", "10"},
                          {"pitchrange", "30"}, {"pitchrate", "500"}, {"pitchtolerance", "10"}, {"target", "shot"}});
    ASSERT_TRUE(StartMap(map));
    const int target = Joined("target", kTarget);
    S().RunSeconds(2.f);  // found, turned on, firing
    const float before = Health(target);
    ASSERT_LT(before, 100.f) << "the gun shot at him";
    S().RunSeconds(2.f);
    const float lost = before - Health(target);
    EXPECT_EQ(static_cast<int>(lost) % 3, 0) << "whole rounds of 3";
    EXPECT_GE(lost, 3.f * 8) << "about 5 rounds a second";
    EXPECT_LE(lost, 3.f * 11);

    // Off to the side, beyond its yaw range: it turns to its limit and fires on there until two
    // seconds after it last saw him (the turn and the rate take a little of that).
    S().SetPos(target, Vector(0, 150, 37), Vector(0, 0, 0));
    const float moved = S().Globals().time;
    float lastShot = 0;
    int shots = Count("Firing: (shot)\n");
    for (int i = 0; i < 400; ++i) {
        RunFrames(1);
        int now = 0;
        for (const std::string& line : Alerts(at_aiconsole))
            if (line == "Firing: (shot)\n") ++now;
        if (now != shots) lastShot = S().Globals().time;
        shots = now;
    }
    EXPECT_GT(lastShot - moved, 1.4f) << "it kept firing for its persistence";
    EXPECT_LT(lastShot - moved, 2.1f) << "and then stopped";
    EXPECT_GT(S().Globals().time - moved, 3.f);
}

TEST_F(TankTest, AnAutomaticGunWithItsRangeLimitsInTheWrongOrderOrNotANumberStaysSound) {
    // The target stands about 130 units from the barrel's end.
    const struct {
        const char* minRange;
        const char* maxRange;
        bool fires;
    } cases[] = {
        {"0", "0", true},       // unlimited
        {"500", "100", false},  // the wrong order: no range is in both
        {"nan", "nan", true},   // read as 0: unlimited
        {"200", "0", false},    // too near
        {"100", "inf", true},   // inf reads 0: no upper limit
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntityAbout("func_tank", Vector(-8, -8, 28), Vector(8, 8, 44), Vector(0, 0, 36),
                             {{"spawnflags", "1"}, {"firerate", "5"}, {"bullet", "1"}, {"bullet_damage", "3"},
                              {"yawrange", "45"}, {"yawrate", "500"}, {"pitchrange", "30"}, {"pitchrate", "500"},
                              {"yawtolerance", "10"}, {"pitchtolerance", "10"}, {"persistence", "2"},
                              {"minRange", c.minRange}, {"maxRange", c.maxRange}});
        ASSERT_TRUE(StartMap(map));
        const int target = Joined("target", kTarget);
        S().RunSeconds(3.f);
        const float angle = Gun()->vars.angles.y;
        EXPECT_TRUE(std::isfinite(angle)) << c.minRange << " " << c.maxRange;
        EXPECT_EQ(Health(target) < 100.f, c.fires) << c.minRange << " " << c.maxRange;
        EXPECT_TRUE(S().LevelActive());
        S().DropClient(target);
        RunFrames(2);
    }
}

TEST_F(TankTest, ALaserGunWithoutItsLaserRemovesItselfAndARocketGunLaunchesRockets) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_tanklaser", Vector(-8, -8, 28), Vector(8, 8, 44), Vector(0, 0, 36),
                         {{"laserentity", "nothing"}, {"spawnflags", "1"}});
    map.BrushEntityAbout("func_tankrocket", Vector(-8, -8, 100), Vector(8, 8, 116), Vector(0, 0, 108),
                         {{"spawnflags", "1"}, {"firerate", "1"}, {"persistence", "1"}, {"yawrange", "180"},
                          {"yawrate", "500"}, {"yawtolerance", "10"}, {"pitchrange", "60"}, {"pitchrate", "500"},
                          {"pitchtolerance", "10"}, {"barrel", "24"}});
    ASSERT_TRUE(StartMap(map));
    EXPECT_TRUE(Saw("Laser tank with no env_laser!\n"));
    RunFrames(2);
    EXPECT_TRUE(S().FindByClass("func_tanklaser").empty());
    Joined("target", kTarget);
    edict_s* gun = S().FindByClass("func_tankrocket")[0];
    bool launched = false;
    for (int i = 0; i < 400 && !launched; ++i) {
        RunFrames(1);
        for (edict_s* rocket : S().FindByClass("rpg_rocket"))
            if (rocket->vars.owner == gun) launched = true;
    }
    EXPECT_TRUE(launched) << "a rocket owned by the gun";
    EXPECT_TRUE(S().LevelActive());
}

TEST_F(TankTest, AGunWithAMasterRefusesAPlayerUntilTheMasterIsTriggered) {
    host::MapBuilder map = GunRoom({{"master", "gate"}});
    map.PointEntity("multisource", Vector(0, 0, 100), {{"targetname", "gate"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "key"}, {"target", "gate"}});
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(1.f);
    const int target = Joined("target", kTarget);
    const int gunner = Joined("gunner", kSeat);
    Press(gunner, IN_USE);
    EXPECT_EQ(Count("using TANK!\n"), 0) << "locked";
    S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(Health(target), 100.f) << "the refused player does not fire it";
    S().SetInput(gunner, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    S().Entries().DispatchUse(S().FindByTargetname("key")[0], nullptr);
    RunFrames(3);
    Press(gunner, IN_USE);
    EXPECT_EQ(Count("using TANK!\n"), 1) << "unlocked";
    S().SetInput(gunner, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_LT(Health(target), 100.f);
}

TEST_F(TankTest, AMortarGunBlastsThePlayerItSeesWithItsMagnitude) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_tankmortar", Vector(-8, -8, 28), Vector(8, 8, 44), Vector(0, 0, 36),
                         {{"spawnflags", "1"}, {"firerate", "1"}, {"persistence", "1"}, {"yawrange", "180"},
                          {"yawrate", "500"}, {"yawtolerance", "10"}, {"pitchrange", "60"}, {"pitchrate", "500"},
                          {"pitchtolerance", "10"}, {"barrel", "16"}, {"iMagnitude", "40"}});
    ASSERT_TRUE(StartMap(map));
    const int target = Joined("target", kTarget);
    float health = 100.f;
    for (int i = 0; i < 400 && health == 100.f; ++i) {
        RunFrames(1);
        health = Health(target);
    }
    EXPECT_LT(health, 100.f) << "blasted";
    EXPECT_GT(health, 100.f - 40.f - 1e-3f) << "by no more than the magnitude";
}

}  // namespace
}  // namespace host_test
