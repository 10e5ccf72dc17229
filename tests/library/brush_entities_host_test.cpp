// The plain brush entities through the host: walls that swap their frame or
// switch off, conveyors that carry a player, brushes without collision,
// monster clips, fans that spin up and down with their sound, rotating
// brushes that hurt, and pendulums.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Shared helpers for the brush entity tests. A test builds a map, starts it, looks its entities up
// by targetname and then drives them through uses, client input and simulated time, reading the
// results from the entity variables and the server's sound records. Tests that loop over cases
// start a new map for each case, so they fetch their entity pointers again after each StartMap.
class BrushEntitiesTest : public WithGameDir<HostTest> {
protected:
    // Returns the first match when several entities share the name, and null when there is none.
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // The name must exist in the running map, because Named's result goes on unchecked.
    void Use(const std::string& name) { S().Entries().DispatchUse(Named(name), nullptr); }
    // Relays that use the target with each use type: "<target>_off",
    // "<target>_on", "<target>_toggle".
    static void UseRelays(host::MapBuilder& map, const std::string& target) {
        // The order matters: the index is written out as the triggerstate value, so 0 is off, 1 is
        // on and 2 is toggle. For target "wall", index 2 makes a relay named "wall_toggle" with
        // triggerstate "2".
        const char* const kinds[] = {"off", "on", "toggle"};
        for (int state = 0; state < 3; ++state)
            map.PointEntity("trigger_relay", Vector(0, 0, 100),
                            {{"targetname", target + "_" + kinds[state]}, {"target", target}, {"triggerstate", std::to_string(state)}});
    }
    // Adds a client and runs three frames before its edict is looked up. The returned slot is what
    // V, SetPos, SetInput and DropClient take.
    int Join(const std::string& name = "walker") {
        const int slot = S().AddClient(name);
        RunFrames(3);
        EXPECT_NE(S().ClientEdict(slot), nullptr);
        return slot;
    }
    // Looks the edict up on each call and dereferences it, so the slot must hold a client.
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Sounds an entity played on a channel, in order.
    std::vector<host::SoundRecord> SoundsOf(const edict_s* e, int channel) const {
        // The records are copied, so a result keeps its contents after ClearSounds but does not
        // grow; call again to see later sounds. Both the entity number and the channel must match,
        // which keeps other entities' sounds out of the counts.
        std::vector<host::SoundRecord> out;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.entity == server_->EdictNumber(e) && s.channel == channel) out.push_back(s);
        return out;
    }
};

TEST_F(BrushEntitiesTest, AWallSwapsItsFrameOnlyWhenTheUseTypeAsksForTheOtherOne) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_wall", Vector(100, -32, 0), Vector(116, 32, 64), {{"targetname", "wall"}});
    UseRelays(map, "wall");
    ASSERT_TRUE(StartMap(map));
    edict_s* wall = Named("wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->vars.solid, SOLID_BSP);
    EXPECT_EQ(wall->vars.movetype, MOVETYPE_PUSH);
    EXPECT_TRUE(wall->vars.flags & FL_WORLDBRUSH);
    // All steps act on the same wall, so each starts from the frame the last one left. The first
    // asks for off at frame 0 and the third for on at frame 1; a wall that swapped on every use
    // would fail at the first step. The two toggles then go 1 to 0 and back to 1.
    const struct {
        const char* relay;
        float frame;
    } steps[] = {{"wall_off", 0}, {"wall_on", 1}, {"wall_on", 1}, {"wall_toggle", 0}, {"wall_toggle", 1}, {"wall_off", 0}};
    for (const auto& step : steps) {
        Use(step.relay);
        EXPECT_EQ(wall->vars.frame, step.frame) << "after " << step.relay;
    }
}

TEST_F(BrushEntitiesTest, AToggleWallBlocksAPlayerOnlyWhileItIsOn) {
    host::MapBuilder map = Room();
    map.BrushEntity("func_wall_toggle", Vector(96, -256, 0), Vector(112, 256, 256),
                    {{"targetname", "gate"}, {"spawnflags", "1"}});
    UseRelays(map, "gate");
    ASSERT_TRUE(StartMap(map));
    edict_s* gate = Named("gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->vars.solid, SOLID_NOT) << "flag 1 starts it off";
    EXPECT_TRUE(gate->vars.effects & EF_NODRAW);

    const int slot = Join();
    // The player starts 96 units short of the near face and walks along +x. Passing 150 proves he
    // went through: the far face is at 112, and with half his width of 16 he is clear of it from
    // 128.
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 320, 0, 0, 0, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_GT(V(slot).origin.x, 150.f) << "walks through while it is off";

    Use("gate_on");
    EXPECT_EQ(gate->vars.solid, SOLID_BSP);
    EXPECT_FALSE(gate->vars.effects & EF_NODRAW);
    Use("gate_on");
    EXPECT_EQ(gate->vars.solid, SOLID_BSP) << "on while on stays on";
    // Puts the player back in front of the wall, since the first walk left him behind it.
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 320, 0, 0, 0, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    // The near face is at 96 and the player's box reaches 16 units from its centre, so his origin
    // can get no further than 80; the 0.1 is tolerance for the collision trace.
    EXPECT_LE(V(slot).origin.x, 96.f - 16.f + 0.1f) << "stopped by the wall";

    // Toggle turns the wall off, so the off that follows meets a wall already off and must leave
    // it so.
    Use("gate_toggle");
    EXPECT_EQ(gate->vars.solid, SOLID_NOT);
    Use("gate_off");
    EXPECT_EQ(gate->vars.solid, SOLID_NOT);
}

TEST_F(BrushEntitiesTest, AConveyorSendsItsSpeedAsRenderColourAndReversesWhenUsed) {
    // The colour holds the sign in x and sixteen times the absolute speed in y and z, as quotient
    // and remainder by 256. For -37.5 that is 600 = 2 * 256 + 88, with x 1 for negative. A missing
    // or zero speed gives 1600 = 6 * 256 + 64, which is speed 100. For 5000 it is 80000 = 312 *
    // 256 + 128, so y may exceed 255 and must not be clipped.
    const struct {
        const char* speed;  // empty: no key
        Vector colour;
    } cases[] = {{"-37.5", Vector(1, 2, 88)}, {"", Vector(0, 6, 64)}, {"0", Vector(0, 6, 64)}, {"5000", Vector(0, 312, 128)}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "belt"}};
        // An empty case leaves the key out altogether, which is a different input from a speed of
        // "0", though both must end at the same default.
        if (*c.speed) keys.push_back({"speed", c.speed});
        map.BrushEntity("func_conveyor", Vector(-64, -64, 0), Vector(64, 64, 8), keys);
        ASSERT_TRUE(StartMap(map));
        edict_s* belt = Named("belt");
        ASSERT_NE(belt, nullptr);
        EXPECT_EQ(belt->vars.rendercolor, c.colour) << "speed '" << c.speed << "'";
        // Read from the entity and not from the case, because a missing or zero key is replaced by
        // the default. A use flips the sign, so the x part of the colour must become 0 for a belt
        // that started negative and 1 for the others.
        const float speed = belt->vars.speed;
        Use("belt");
        EXPECT_EQ(belt->vars.speed, -speed);
        EXPECT_EQ(belt->vars.rendercolor.x, speed < 0 ? 0.f : 1.f);
        Use("belt");
        EXPECT_EQ(belt->vars.speed, speed) << "two uses restore the first direction";
        EXPECT_EQ(belt->vars.rendercolor, c.colour);
    }
}

TEST_F(BrushEntitiesTest, AConveyorCarriesAPlayerStandingOnItUnlessItOnlyShows) {
    // The belt runs along its angle (yaw 90: +y) at 200 units a second.
    const struct {
        // Flag 1 takes away FL_CONVEYOR, and with it the carrying, but the belt stays solid and
        // keeps its move direction.
        const char* flags;
        bool carries;
        bool solid;
    } cases[] = {{"0", true, true}, {"1", false, true}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntity("func_conveyor", Vector(-128, -200, 0), Vector(128, 200, 8),
                        {{"targetname", "belt"}, {"speed", "200"}, {"angle", "90"}, {"spawnflags", c.flags}});
        ASSERT_TRUE(StartMap(map));
        edict_s* belt = Named("belt");
        ASSERT_NE(belt, nullptr);
        EXPECT_EQ((belt->vars.flags & FL_CONVEYOR) != 0, c.carries) << "flags " << c.flags;
        EXPECT_EQ(belt->vars.solid == SOLID_BSP, c.solid);
        EXPECT_NEAR(belt->vars.movedir.y, 1.f, 1e-4f);
        const int slot = Join();
        // The belt's top is at 8, and 37 is one more than the height used on the bare floor in the
        // other tests, so the player starts just clear of the brush. Starting at y -150 leaves 350
        // units of belt ahead of him.
        S().SetPos(slot, Vector(0, -150, 8 + 37), Vector(0, 0, 0));
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        // Lets the player settle on the belt before the start position is taken. In the half
        // second after that, 200 units a second would give 100 units; the limit of 60 leaves room
        // for friction.
        RunFrames(20);
        const float y0 = V(slot).origin.y;
        S().RunSeconds(0.5f);
        const float moved = V(slot).origin.y - y0;
        if (c.carries) EXPECT_GT(moved, 60.f) << "carried along +y";
        else EXPECT_NEAR(moved, 0.f, 1.f) << "a belt that only shows carries nothing";
        // Each case joins its own client, so this one leaves before the next map starts.
        S().DropClient(slot);
        RunFrames(2);
    }
}

TEST_F(BrushEntitiesTest, IllusionariesAndMonsterClipsHaveTheirOwnCollisionAndLooks) {
    host::MapBuilder map = Room();
    // The angle key is set to show that it does not turn the brush: its angles must come out zero.
    // The skin of -1 must survive as a negative number.
    map.BrushEntity("func_illusionary", Vector(96, -256, 0), Vector(112, 256, 256),
                    {{"targetname", "fake"}, {"skin", "-1"}, {"angle", "45"}});
    // The clip stands on the -x side, out of the way of the walk below, which goes along +x
    // through the illusionary alone.
    map.BrushEntity("func_monsterclip", Vector(-112, -256, 0), Vector(-96, 256, 256), {{"targetname", "clip"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* fake = Named("fake");
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->vars.solid, SOLID_NOT);
    EXPECT_EQ(fake->vars.movetype, MOVETYPE_NONE);
    EXPECT_EQ(fake->vars.skin, -1);
    EXPECT_EQ(fake->vars.angles, Vector(0, 0, 0));
    edict_s* clip = Named("clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->vars.flags & FL_MONSTERCLIP);
    EXPECT_EQ(clip->vars.effects, EF_NODRAW) << "hidden while showtriggers is 0";

    const int slot = Join();
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 320, 0, 0, 0, Vector(0, 0, 0));
    S().RunSeconds(1.f);
    EXPECT_GT(V(slot).origin.x, 150.f) << "walks through the illusionary";

    // The setting is read when the clip spawns, so it is changed before a second map is started.
    // Both checks compare the whole effects field, so no other effect may be set either.
    S().Command("showtriggers 1");
    host::MapBuilder shown = Room();
    shown.BrushEntity("func_monsterclip", Vector(-112, -256, 0), Vector(-96, 256, 256), {{"targetname", "clip"}});
    ASSERT_TRUE(StartMap(shown));
    ASSERT_NE(Named("clip"), nullptr);
    EXPECT_EQ(Named("clip")->vars.effects, 0) << "drawn while showtriggers is on at spawn";
}

TEST_F(BrushEntitiesTest, ARotatingTurnsAboutTheAxisItsFlagsChoose) {
    // Angular velocity is in pitch, yaw, roll order. No axis flag turns the brush in yaw, 4 in
    // roll and 8 in pitch; with both, as in 12, the 4 wins. Flag 2 reverses the direction and 64
    // removes the collision, so 70 = 64 + 4 + 2 is a non-solid brush turning backwards in roll.
    const struct {
        const char* flags;
        Vector velocity;  // at speed 90
        int solid;
    } cases[] = {{"0", Vector(0, 90, 0), SOLID_BSP},  {"4", Vector(0, 0, 90), SOLID_BSP},
                 {"8", Vector(90, 0, 0), SOLID_BSP},  {"12", Vector(0, 0, 90), SOLID_BSP},
                 {"2", Vector(0, -90, 0), SOLID_BSP}, {"70", Vector(0, 0, -90), SOLID_NOT}};
    for (const auto& c : cases) {
        // Records of the case before would spoil the count of exactly one sound below.
        S().ClearSounds();
        host::MapBuilder map = Room();
        map.BrushEntityAbout("func_rotating", Vector(-32, -32, 100), Vector(32, 32, 116), Vector(0, 0, 108),
                        {{"targetname", "fan"}, {"speed", "90"}, {"spawnflags", c.flags}, {"sounds", "2"}, {"Volume", "5"}});
        ASSERT_TRUE(StartMap(map));
        edict_s* fan = Named("fan");
        ASSERT_NE(fan, nullptr);
        EXPECT_EQ(fan->vars.solid, c.solid) << "flags " << c.flags;
        EXPECT_TRUE(fan->vars.avelocity.IsZero()) << "starts still";
        Use("fan");
        // Without flag 16 there is no spin-up: full speed and the final volume and pitch are there
        // as soon as it is used. The Volume key counts in tenths, so "5" gives 0.5.
        EXPECT_EQ(fan->vars.avelocity, c.velocity) << "flags " << c.flags;
        auto sounds = SoundsOf(fan, CHAN_STATIC);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].sample, "fans/fan2.wav");
        EXPECT_FLOAT_EQ(sounds[0].volume, 0.5f);
        EXPECT_EQ(sounds[0].pitch, PITCH_NORM);
        const Vector before = fan->vars.angles;
        S().RunSeconds(0.5f);
        // 90 degrees a second for half a second is 45. The turn is about a single axis, so the
        // length of the difference is the angle turned; the tolerance covers about one frame's
        // step.
        EXPECT_NEAR((fan->vars.angles - before).Length(), 45.f, 1.5f) << "the engine turns it";
    }
}

TEST_F(BrushEntitiesTest, AFanVolumeComesFromItsKeyAndZeroOrNoneIsFull) {
    // The key counts in tenths and the result is capped at 1: "4" gives 0.4, while "25" would be
    // 2.5 and becomes 1. Zero, negative and missing values also mean full volume.
    const std::pair<const char*, float> cases[] = {{"25", 1.f}, {"0", 1.f}, {"-3", 1.f}, {"", 1.f}, {"4", 0.4f}};
    for (const auto& c : cases) {
        S().ClearSounds();
        host::MapBuilder map = Room();
        Keys keys = {{"targetname", "fan"}, {"speed", "90"}, {"sounds", "1"}};
        if (*c.first) keys.push_back({"Volume", c.first});
        map.BrushEntityAbout("func_rotating", Vector(-32, -32, 100), Vector(32, 32, 116), Vector(0, 0, 108), keys);
        ASSERT_TRUE(StartMap(map));
        Use("fan");
        auto sounds = SoundsOf(Named("fan"), CHAN_STATIC);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_NEAR(sounds[0].volume, c.second, 1e-6f) << "Volume '" << c.first << "'";
        EXPECT_NEAR(sounds[0].attenuation, ATTN_NORM, 1e-6f);
    }
}

TEST_F(BrushEntitiesTest, AFanSpinsUpRampingItsSoundAndCoastsDownToAStop) {
    host::MapBuilder map = Room();
    // Friction 20: a fifth of full speed gained or lost every tenth of a second.
    map.BrushEntityAbout("func_rotating", Vector(-32, -32, 100), Vector(32, 32, 116), Vector(0, 0, 108),
                    {{"targetname", "fan"}, {"speed", "100"}, {"spawnflags", "16"}, {"fanfriction", "20"}, {"sounds", "3"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* fan = Named("fan");
    ASSERT_NE(fan, nullptr);
    Use("fan");
    auto sounds = SoundsOf(fan, CHAN_STATIC);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.01f);
    EXPECT_EQ(sounds[0].pitch, 30);
    // Five steps of a fifth take half a second, so one second leaves room to reach full speed and
    // send the last sound update.
    S().RunSeconds(1.f);
    EXPECT_EQ(fan->vars.avelocity, Vector(0, 100, 0)) << "at full speed";
    sounds = SoundsOf(fan, CHAN_STATIC);
    ASSERT_GE(sounds.size(), 4u);
    // Skips the first record, which started the sound and has nothing before it to compare with,
    // and the last, which is the one allowed to reach normal pitch.
    for (std::size_t i = 1; i + 1 < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].flags, SND_CHANGE_PITCH | SND_CHANGE_VOL);
        EXPECT_LT(sounds[i].pitch, PITCH_NORM) << "never 100 while ramping";
        EXPECT_GT(sounds[i].pitch, sounds[i - 1].pitch) << "rising";
    }
    EXPECT_EQ(sounds.back().pitch, PITCH_NORM) << "full speed";
    EXPECT_EQ(sounds.back().flags, SND_CHANGE_PITCH | SND_CHANGE_VOL);
    EXPECT_FLOAT_EQ(sounds.back().volume, 1.f);

    // Leaves just the records of the spin-down, so the last one must be the stop.
    S().ClearSounds();
    Use("fan");
    S().RunSeconds(1.f);
    EXPECT_TRUE(fan->vars.avelocity.IsZero()) << "coasted to a stop";
    sounds = SoundsOf(fan, CHAN_STATIC);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().flags, SND_STOP);
    // Even the stop is sent one below normal pitch, so no record of the whole spin-down carries
    // PITCH_NORM.
    EXPECT_EQ(sounds.back().pitch, PITCH_NORM - 1);
    for (std::size_t i = 0; i + 1 < sounds.size(); ++i) EXPECT_LT(sounds[i].pitch, PITCH_NORM);
}

TEST_F(BrushEntitiesTest, AStartOnRotatingTurnsByItselfAfterASecondAndAHalf) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_rotating", Vector(-32, -32, 100), Vector(32, 32, 116), Vector(0, 0, 108),
                    {{"targetname", "fan"}, {"speed", "60"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* fan = Named("fan");
    // The two checks bracket the start: still at 1.4 seconds and at full speed by 1.6.
    S().RunSeconds(1.4f);
    EXPECT_TRUE(fan->vars.avelocity.IsZero());
    S().RunSeconds(0.2f);
    EXPECT_EQ(fan->vars.avelocity, Vector(0, 60, 0));
}

TEST_F(BrushEntitiesTest, AHurtingRotatingHurtsAndThrowsOffWhatTouchesIt) {
    host::MapBuilder map = Room();
    // A turning post east of the start, across the player's way.
    map.BrushEntityAbout("func_rotating", Vector(64, -32, 0), Vector(96, 32, 128), Vector(80, 0, 64),
                    {{"targetname", "post"}, {"speed", "300"}, {"spawnflags", "33"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = Join();
    // Flags 33 = 32 + 1: the 1 makes the post start by itself after a second and a half, which
    // this wait covers, and the 32 makes it hurt.
    S().RunSeconds(1.6f);
    ASSERT_EQ(Named("post")->vars.avelocity, Vector(0, 300, 0));
    V(slot).health = 100;
    S().SetPos(slot, Vector(0, 0, 36), Vector(0, 0, 0));
    S().SetInput(slot, 320, 0, 0, 0, Vector(0, 0, 0));
    // Stops at the first frame that costs health, so the result shows a single hit: 300 / 10 = 30,
    // leaving 70. If the player never reaches the post, the loop ends after 100 frames and the
    // check fails on a health of 100.
    for (int i = 0; i < 100 && V(slot).health >= 100; ++i) RunFrames(1);
    EXPECT_FLOAT_EQ(V(slot).health, 70.f) << "a tenth of its angular speed";
}

TEST_F(BrushEntitiesTest, APendulumWithoutDistanceNeverSwingsWhateverItsFlags) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_pendulum", Vector(-16, -16, 100), Vector(16, 16, 200), Vector(0, 0, 198),
                    {{"targetname", "bob"}, {"spawnflags", "17"}, {"speed", "50"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* bob = Named("bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->vars.solid, SOLID_BSP);
    EXPECT_FALSE(bob->vars.effects & EF_NODRAW);
    // Flag 1, part of the 17, starts a pendulum by itself in the tests below. Here neither that
    // nor a use may move it, because the distance is missing.
    Use("bob");
    S().RunSeconds(2.f);
    EXPECT_TRUE(bob->vars.angles.IsZero());
    EXPECT_TRUE(bob->vars.avelocity.IsZero());
}

TEST_F(BrushEntitiesTest, APendulumSwingsAboutItsCentreAndStopsWhenUsed) {
    host::MapBuilder map = Room();
    // 90 degrees at up to 100 a second about the y axis; it starts at one end.
    map.BrushEntityAbout("func_pendulum", Vector(-16, -16, 100), Vector(16, 16, 200), Vector(0, 0, 198),
                    {{"targetname", "bob"}, {"distance", "90"}, {"speed", "100"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* bob = Named("bob");
    ASSERT_NE(bob, nullptr);
    // Seeded beyond any real angle, so the first frame sets both. The swing should cover 0 to 90;
    // each end is allowed 10 degrees of slack either way, which proves a full swing without
    // demanding an exact turning point.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 600; ++i) {
        RunFrames(1);
        lowest = std::fmin(lowest, bob->vars.angles.y);
        highest = std::fmax(highest, bob->vars.angles.y);
    }
    EXPECT_GT(highest, 80.f) << "reaches round the far end";
    EXPECT_LT(highest, 100.f);
    EXPECT_GT(lowest, -10.f) << "and back to its start";
    EXPECT_LT(lowest, 10.f);
    Use("bob");
    // Taken after the use: the pendulum must hold the angle it was stopped at, wherever in the
    // swing that is, and not return to its start.
    const Vector stopped = bob->vars.angles;
    EXPECT_TRUE(bob->vars.avelocity.IsZero());
    S().RunSeconds(0.5f);
    EXPECT_EQ(bob->vars.angles, stopped);
}

TEST_F(BrushEntitiesTest, ADampedPendulumComesToRestExactlyAtItsCentre) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_pendulum", Vector(-16, -16, 100), Vector(16, 16, 200), Vector(0, 0, 198),
                    {{"targetname", "bob"}, {"distance", "60"}, {"speed", "120"}, {"damp", "500"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* bob = Named("bob");
    ASSERT_NE(bob, nullptr);
    S().RunSeconds(2.f);  // it starts on its own clock, a little after the level
    EXPECT_FALSE(bob->vars.avelocity.IsZero()) << "still swinging";
    S().RunSeconds(8.f);
    EXPECT_TRUE(bob->vars.avelocity.IsZero());
    // An exact comparison, so the pendulum has to be set onto its centre when the swing dies out;
    // coming to rest merely near 60 / 2 = 30 would fail.
    EXPECT_EQ(bob->vars.angles, Vector(0, 30, 0)) << "half its distance from the start";
}

TEST_F(BrushEntitiesTest, AFanSavedWhileTurningTurnsOnAfterTheLoadAndRestartsItsSound) {
    host::MapBuilder map = Room();
    map.BrushEntityAbout("func_rotating", Vector(-32, -32, 100), Vector(32, 32, 116), Vector(0, 0, 108),
                    {{"targetname", "fan"}, {"speed", "90"}, {"sounds", "4"}, {"Volume", "7"}, {"spawnflags", "128"}});
    ASSERT_TRUE(StartMap(map));
    Use("fan");
    S().RunSeconds(0.3f);
    ASSERT_TRUE(S().Save("fan"));
    ASSERT_TRUE(S().Load("fan"));
    // Drops what was played before the load, so a record found below was made by the restored fan.
    S().ClearSounds();
    // Looked up again after the load, like after a map start. The speed must be back at once,
    // before a frame is run.
    edict_s* fan = Named("fan");
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->vars.avelocity, Vector(0, 90, 0));
    // The sound may come back some time after the load, hence the wait and the use of the last
    // record. That record must carry the settings from the saved keys: volume 7 tenths, and the
    // attenuation of 2 that goes with flag 128.
    S().RunSeconds(1.7f);
    auto sounds = SoundsOf(fan, CHAN_STATIC);
    ASSERT_FALSE(sounds.empty()) << "the restored fan sounds again";
    EXPECT_EQ(sounds.back().sample, "fans/fan4.wav");
    EXPECT_FLOAT_EQ(sounds.back().volume, 0.7f);
    EXPECT_FLOAT_EQ(sounds.back().attenuation, 2.0f);
    EXPECT_EQ(sounds.back().pitch, PITCH_NORM);
}

}  // namespace
}  // namespace host_test
