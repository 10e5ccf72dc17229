// Lifts through the host: a platform that carries a player up, waits while
// he stands on it and comes back down with its sounds; its trigger volume;
// named and toggle platforms; blocking; the turning platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Puts lifts into a bare room and watches them through the host: their origin and velocity, the
// sounds recorded for them and the trigger volumes they create. A lift is built in its upper
// position, so an origin of z 0 is the top and a negative z is how far it has gone down.
class PlatsTest : public HostTest {
protected:
    // The room with its start in a corner, clear of the lifts.
    static host::MapBuilder Room() {
        host::MapBuilder map;
        map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
        map.PointEntity("info_player_deathmatch", Vector(-200, -200, 36));
        return map;
    }
    // Gives the first entity of that name, or null when the map has none.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // The use comes with no activator, so the platforms are tested as if nobody in particular had
    // sent it. The name must belong to an entity of the running map.
    void Use(const std::string& name) { S().Entries().DispatchUse(Named(name), nullptr); }
    int Join() {
        const int slot = S().AddClient("rider");
        RunFrames(3);
        EXPECT_NE(S().ClientEdict(slot), nullptr);
        return slot;
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Keeps the order in which the sounds were recorded, so the last element is the latest. Stops
    // are records too and can be told by their flags.
    std::vector<host::SoundRecord> SoundsOf(const edict_s* e, int channel) const {
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel) out.push_back(s);
        return out;
    }
    // The trigger volumes (solid trigger, no class name) the platforms made.
    std::vector<edict_s*> Volumes() {
        std::vector<edict_s*> out;
        // The scan starts at 1 because edict 0 is the world.
        for (int i = 1; i <= S().HighestEdict(); ++i) {
            edict_s* e = S().Edict(i);
            if (e && !e->free && e->vars.solid == SOLID_TRIGGER && !e->vars.classname) out.push_back(e);
        }
        return out;
    }
    // A lift 128 x 128, its top at z 128 and 112 of travel: it rests with its top at z 16.
    static void Lift(host::MapBuilder& map, const Keys& keys, const char* className = "func_plat") {
        map.BrushEntity(className, Vector(-64, -64, 112), Vector(64, 64, 128), keys);
    }
};

TEST_F(PlatsTest, ALiftCarriesAPlayerUpWaitsWhileHeStandsOnItAndComesDown) {
    host::MapBuilder map = Room();
    Lift(map, {{"height", "112"}, {"movesnd", "1"}, {"stopsnd", "1"}, {"speed", "100"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* lift = S().FindByClass("func_plat")[0];
    EXPECT_FLOAT_EQ(lift->vars.origin.z, -112.f) << "rests at the bottom";
    const int slot = Join();
    S().ClearSounds();
    // 16 is the lift's top at rest and 36 is half the height of the player's hull, so his feet are
    // set exactly on the platform.
    S().SetPos(slot, Vector(0, 0, 16 + 36), Vector(0, 0, 0));
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(5);
    EXPECT_GT(lift->vars.velocity.z, 0.f) << "the player in its volume sends it up";
    auto moving = SoundsOf(lift, CHAN_STATIC);
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(moving[0].sample, "plats/bigmove1.wav");
    EXPECT_FLOAT_EQ(moving[0].volume, 0.85f);
    // 112 units at 100 a second take 1.12 s, so after 1.3 s the lift has arrived and its stop
    // sound has been played.
    S().RunSeconds(1.3f);
    EXPECT_FLOAT_EQ(lift->vars.origin.z, 0.f) << "at the top";
    EXPECT_NEAR(V(slot).origin.z, 128 + 36, 1.f) << "carried up";
    auto stop = SoundsOf(lift, CHAN_WEAPON);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].sample, "plats/bigstop1.wav");
    // The moving sound has to be ended by a stop on its own channel, since the arrival sound plays
    // on another one.
    EXPECT_EQ(SoundsOf(lift, CHAN_STATIC).back().flags, SND_STOP);
    S().RunSeconds(5.f);
    EXPECT_FLOAT_EQ(lift->vars.origin.z, 0.f) << "held at the top while he stands on it";
    S().SetPos(slot, Vector(-200, -200, 36), Vector(0, 0, 0));
    // Each touch held the return off for 1 s more than the last.
    S().RunSeconds(0.8f);
    EXPECT_FLOAT_EQ(lift->vars.origin.z, 0.f) << "waits a second after he left";
    // 2.5 s have now passed since he left: about 1 s of waiting and 1.12 s of travel fit into
    // that.
    S().RunSeconds(1.7f);
    EXPECT_FLOAT_EQ(lift->vars.origin.z, -112.f) << "then comes down";
}

TEST_F(PlatsTest, TheTriggerVolumeIsShiftedAndNarrowPlatformsGetAOneUnitStrip) {
    // The volume is the platform's box moved by 25 in x and y: -64 and 64 become -39 and 89. In z
    // it reaches from the lowered top, 128 - 112 = 16, to 8 above the raised one, 136. The second
    // platform is 40 wide in x, and there the volume shrinks to one unit from the middle, 0 to 1,
    // while y is unchanged.
    const struct {
        Vector mins, maxs;
        Vector low, high;  // the volume's absolute box less the engine's 1-unit margin
    } cases[] = {
        {Vector(-64, -64, 112), Vector(64, 64, 128), Vector(-39, -39, 16), Vector(89, 89, 136)},
        {Vector(-20, -64, 112), Vector(20, 64, 128), Vector(0, -39, 16), Vector(1, 89, 136)},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntity("func_plat", c.mins, c.maxs, {{"height", "112"}});
        ASSERT_TRUE(StartMap(map));
        auto volumes = Volumes();
        ASSERT_EQ(volumes.size(), 1u);
        // The margin is taken off again on both sides, so the table can hold the sizes that the
        // platform itself asked for.
        EXPECT_EQ(volumes[0]->vars.absmin + Vector(1, 1, 1), c.low);
        EXPECT_EQ(volumes[0]->vars.absmax - Vector(1, 1, 1), c.high);
    }
    host::MapBuilder toggle = Room();
    toggle.BrushEntity("func_plat", Vector(-64, -64, 112), Vector(64, 64, 128), {{"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(toggle));
    EXPECT_TRUE(Volumes().empty()) << "a toggle platform has none";
}

TEST_F(PlatsTest, PlatformsWithoutHeightTravelTheirOwnLessEightAndOddSoundNumbersAreSilent) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_plat", Vector(-64, -64, 64), Vector(64, 64, 128), {{"movesnd", "14"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* lift = S().FindByClass("func_plat")[0];
    // The brush is 64 high and no height is given, so it travels 64 - 8 = 56.
    EXPECT_FLOAT_EQ(lift->vars.origin.z, -56.f);
    EXPECT_STREQ(Str(lift->vars.noise), "common/null.wav");
    // No stop sound was set at all, and it ends as the same silent sample as the odd number.
    EXPECT_STREQ(Str(lift->vars.noise1), "common/null.wav");
}

TEST_F(PlatsTest, ANamedPlatformStartsAtTheTopAndAnswersOneUseAToggleOneEveryUse) {
    host::MapBuilder map = Room();
    Lift(map, {{"targetname", "once"}, {"height", "112"}, {"speed", "200"}});
    // It stands clear of the first lift, so both can move in one map without touching.
    map.BrushEntity("func_plat", Vector(100, 100, 112), Vector(200, 200, 128),
                    {{"targetname", "both"}, {"height", "112"}, {"speed", "200"}, {"spawnflags", "1"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "both_on"}, {"target", "both"}, {"triggerstate", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* once = Named("once");
    edict_s* both = Named("both");
    EXPECT_FLOAT_EQ(once->vars.origin.z, 0.f);
    EXPECT_FLOAT_EQ(both->vars.origin.z, 0.f);
    Use("once");
    // 112 units at 200 a second take 0.56 s, so one second is enough for each trip in this test.
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(once->vars.origin.z, -112.f) << "sent down";
    S().RunSeconds(5.f);
    EXPECT_FLOAT_EQ(once->vars.origin.z, -112.f) << "it has no volume to send it up";
    Use("once");
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(once->vars.origin.z, -112.f) << "one use only";

    Use("both");
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(both->vars.origin.z, -112.f);
    S().RunSeconds(5.f);
    EXPECT_FLOAT_EQ(both->vars.origin.z, -112.f) << "a toggle platform never returns by itself";
    // The relay sends a definite "on" where Use sends a toggle. That is how a request for the
    // state the platform is already in gets tested.
    Use("both_on");
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(both->vars.origin.z, -112.f) << "\"on\" is at the bottom: on there changes nothing";
    Use("both");
    S().RunSeconds(1.f);
    EXPECT_FLOAT_EQ(both->vars.origin.z, 0.f) << "and up again";
}

TEST_F(PlatsTest, ABlockedPlatformDealsOnePointAndTurnsBack) {
    host::MapBuilder map = Room();
    Lift(map, {{"targetname", "drop"}, {"height", "112"}, {"speed", "200"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* lift = Named("drop");
    const int slot = Join();
    // He stands on the floor under the raised platform. Its underside is at 112 and his head at
    // 72, so it meets him after 40 units, about 0.2 s.
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(5);
    V(slot).health = 100;
    Use("drop");
    // Stops at the first frame that hurts him, so the health and the velocity are read right after
    // the block and before a second one can change them. The limit keeps a platform that misses
    // him from looping forever.
    for (int i = 0; i < 100 && V(slot).health >= 100; ++i) RunFrames(1);
    EXPECT_FLOAT_EQ(V(slot).health, 99.f);
    EXPECT_GT(lift->vars.velocity.z, 0.f) << "back up";
    EXPECT_TRUE(Saw("func_plat Blocked by player"));
}

TEST_F(PlatsTest, ATurningPlatformTurnsAsItTravelsAndOneWithoutRotationDoesNot) {
    const std::pair<const char*, float> cases[] = {{"90", 90.f}, {"", 0.f}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        // Speed and height are equal, so the trip lasts one second and half a second is half the
        // way.
        Keys keys = {{"targetname", "spin"}, {"height", "112"}, {"speed", "112"}};
        // The platform without rotation gets no such key at all, rather than an empty one.
        if (*c.first) keys.push_back({"rotation", c.first});
        map.BrushEntityAbout("func_platrot", Vector(-64, -64, 112), Vector(64, 64, 128), Vector(0, 0, 120), keys);
        ASSERT_TRUE(StartMap(map));
        edict_s* spin = Named("spin");
        EXPECT_FLOAT_EQ(spin->vars.angles.y, c.second) << "starts at the top, turned";
        Use("spin");
        S().RunSeconds(0.5f);
        EXPECT_NEAR(spin->vars.angles.y, c.second / 2, 1.f) << "halfway down, half turned back";
        S().RunSeconds(1.f);
        EXPECT_FLOAT_EQ(spin->vars.angles.y, 0.f);
        // The turn has to end together with the travel. A spin left over would carry the angle
        // past 0 later on.
        EXPECT_TRUE(spin->vars.avelocity.IsZero());
    }
}

}  // namespace
}  // namespace host_test
