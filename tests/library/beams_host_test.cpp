// Beams through the host: the persistent env_beam bound to its ends at
// level activation (its type by which ends are bare points), switching and
// damage per second; strikes with their temporary effects, rings, strikes
// around one entity or between nearby surfaces, damage per strike, unknown
// names, clamped bytes; env_laser aiming, damaging, its end sprite and a
// damage that would heal.
#include <gtest/gtest.h>

#include <string>

#include "library/effects_host.h"

namespace host_test {
namespace {

// Ends and BeamKeys belong together: Ends places the two entities called "a" and "b", and BeamKeys
// points the beam at those names. A map that uses BeamKeys without Ends has to supply the ends
// itself or wants them missing.
class BeamsTest : public EffectsTest {
protected:
    // Two ends 200 apart across the room's middle at eye height: bare
    // points ("info_target") or sprites (entities with a model).
    static void Ends(host::MapBuilder& map, bool startIsPoint, bool endIsPoint) {
        // Later tests compare against these coordinates as literals, so moving an end means
        // changing the expected origins, boxes and damage as well. The line at height 60 crosses a
        // player standing at (0, 0, 36).
        const Vector a(-100, 0, 60), b(100, 0, 60);
        if (startIsPoint)
            map.PointEntity("info_target", a, {{"targetname", "a"}});
        else
            map.PointEntity("env_sprite", a, {{"targetname", "a"}, {"model", "sprites/glow04.spr"}});
        if (endIsPoint)
            map.PointEntity("info_target", b, {{"targetname", "b"}});
        else
            map.PointEntity("env_sprite", b, {{"targetname", "b"}, {"model", "sprites/glow04.spr"}});
    }
    // The extra keys go after the defaults, so a test can give LightningEnd a second time and have
    // the later value count, as the test with the end "nowhere" does.
    static Keys BeamKeys(const Keys& more) {
        Keys keys = {{"texture", "sprites/laserbeam.spr"}, {"LightningStart", "a"}, {"LightningEnd", "b"}};
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    }
    // Gives null for no beam and also for more than one, so a caller's null check proves there is
    // exactly one. Tests with several beams look them up by name instead.
    edict_s* Beam() {
        auto found = S().FindByClass("env_beam");
        return found.size() == 1 ? found[0] : nullptr;
    }
};

// Each row starts a fresh map with one combination of ends and reads the beam's entity fields
// directly, since a persistent beam sends no messages. No life key is given, which is what makes
// the beam persistent.
TEST_F(BeamsTest, APersistentBeamIsBoundToItsEndsAtActivationByWhichOfThemAreBarePoints) {
    const struct {
        bool startPoint, endPoint;
        // The value expected in the low four bits of rendermode: 0 for two points, 1 for a point
        // and an entity, 2 for two entities.
        int type;
        const char* originFrom;   // the end whose origin is the start point, or null
        const char* endEntity;    // the end named in skin, or null
        const char* startEntity;  // the end named in sequence, or null
    } cases[] = {
        {true, true, 0, "a", nullptr, nullptr},
        {true, false, 1, "a", "b", nullptr},
        {false, true, 1, "b", "a", nullptr},  // the point end becomes the start
        {false, false, 2, nullptr, "b", "a"},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Ends(map, c.startPoint, c.endPoint);
        map.PointEntity("env_beam", Vector(0, 0, 200),
                        BeamKeys({{"BoltWidth", "12"}, {"NoiseAmplitude", "3"}, {"TextureScroll", "35"},
                                  {"framestart", "2"}, {"rendercolor", "255 0 0"}, {"renderamt", "200"}}));
        ASSERT_TRUE(StartMap(map));
        // Drops whatever was sent during map start, so the check for no strikes at the end of the
        // loop covers only the second that follows.
        S().Msgs().Clear();
        S().RunSeconds(1.0f);
        edict_s* beam = Beam();
        ASSERT_NE(beam, nullptr);
        const entvars_s& v = beam->vars;
        // rendermode carries two things: the type in its low four bits and the drawing flags in
        // its high four. They are masked apart so that a stray flag is not mistaken for a wrong
        // type.
        EXPECT_EQ(v.rendermode & 0x0F, c.type) << c.startPoint << c.endPoint;
        EXPECT_EQ(v.rendermode & 0xF0, 0);
        EXPECT_TRUE(v.flags & FL_CUSTOMENTITY);
        EXPECT_STREQ(Str(v.model), "sprites/laserbeam.spr");
        EXPECT_EQ(v.modelindex, ModelIndex("sprites/laserbeam.spr"));
        // The beam's keys travel in fields that mean something else on ordinary entities:
        // BoltWidth 12 in scale, NoiseAmplitude 3 in body, TextureScroll 35 in animtime.
        EXPECT_EQ(v.scale, 12);
        EXPECT_EQ(v.body, 3);
        EXPECT_EQ(v.animtime, 35);
        EXPECT_EQ(v.frame, 2);
        EXPECT_EQ(v.rendercolor, Vector(255, 0, 0));
        EXPECT_EQ(v.renderamt, 200);
        EXPECT_EQ(v.effects, 0);
        if (c.originFrom) {
            EXPECT_EQ(v.origin, Named(c.originFrom)->vars.origin);
        }
        // With two points there is no entity to follow, so angles holds the position of the far
        // end, not a direction.
        if (c.type == 0) {
            EXPECT_EQ(v.angles, Named("b")->vars.origin);
        }
        // The end entity appears twice, as a number in skin and as a pointer in aiment, and both
        // must agree. In the third row this is "a", although the map names it as the start,
        // because the ends were swapped.
        if (c.endEntity) {
            EXPECT_EQ(v.skin, Number(Named(c.endEntity)));
            EXPECT_EQ(v.aiment, Named(c.endEntity));
        }
        if (c.startEntity) {
            EXPECT_EQ(v.sequence, Number(Named(c.startEntity)));
            EXPECT_EQ(v.owner, Named(c.startEntity));
        }
        // The box spans both ends.
        EXPECT_NEAR(v.absmin.x, -101, 0.01f);
        // The ends lie at -100 and 100, and the linked box reaches one unit further on each side,
        // hence -101 and 101.
        EXPECT_NEAR(v.absmax.x, 101, 0.01f);
        EXPECT_TRUE(EffectTypes().empty()) << "the engine draws it: no strikes";
    }
}

TEST_F(BeamsTest, ItsShadingFlagsBecomeDrawingFlagsAndAMissingEndStandsForTheWorld) {
    const struct {
        const char* spawnflags;
        // 128 gives 0x40 and 256 gives 0x80. 384 is both at once, and only 0x40 comes out: the
        // flags are alternatives and the first one wins.
        int flags;
    } cases[] = {{"128", 0x40}, {"256", 0x80}, {"384", 0x40}};
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.PointEntity("info_target", Vector(-100, 0, 60), {{"targetname", "a"}});
        // Only "a" exists in this map, and "nowhere" replaces the default end "b", so the end
        // cannot be found.
        map.PointEntity("env_beam", Vector(0, 0, 200),
                        BeamKeys({{"spawnflags", c.spawnflags}, {"LightningEnd", "nowhere"}}));
        ASSERT_TRUE(StartMap(map));
        RunFrames(2);
        edict_s* beam = Beam();
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->vars.rendermode & 0xF0, c.flags) << c.spawnflags;
        EXPECT_EQ(beam->vars.rendermode & 0x0F, 1) << "from the point to the world";
        // Entity number 0 is the world, so a missing end yields a beam of type 1 attached to it
        // instead of no beam.
        EXPECT_EQ(beam->vars.skin, 0);
        EXPECT_EQ(beam->vars.origin, Vector(-100, 0, 60));
    }
}

// Follows one named beam through off, on and off again, measuring the player's health in each
// state. Spawnflag 16 asks for the sparks at the start and does not switch the beam on.
TEST_F(BeamsTest, ANamedPersistentBeamSwitchesAndHurtsTenPerTenthForADamageOfAHundred) {
    host::MapBuilder map = Room();
    Ends(map, true, true);
    map.PointEntity("env_beam", Vector(0, 0, 200), BeamKeys({{"targetname", "ray"}, {"damage", "100"}, {"spawnflags", "16"}}));
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice", Vector(0, 0, 36));
    edict_s* beam = Named("ray");
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->vars.effects, EF_NODRAW) << "named and not flagged on: off";
    S().RunSeconds(0.5f);
    EXPECT_EQ(Health(alice), 100);

    // Cleared just before the use, so that the single spark effect counted below can only come
    // from switching on.
    S().Msgs().Clear();
    Use("ray");
    EXPECT_EQ(beam->vars.effects, 0);
    ASSERT_EQ(Effects(TE_SPARKS).size(), 1u) << "sparks at its start when switched on";
    EXPECT_EQ(At(Effects(TE_SPARKS)[0], 1), Vector(-100, 0, 60));
    // Moves the start of the measurement away from the moment of switching, so that its edges fall
    // between thinks. The 0.3 s that follow then hold three thinks of 10 damage each, 30 in all.
    S().RunSeconds(0.05f);
    const float before = Health(alice);
    S().RunSeconds(0.3f);
    EXPECT_NEAR(before - Health(alice), 30.0f, 0.5f) << "three thinks of 0.1 s at 100 a second";
    Use("ray");
    EXPECT_EQ(beam->vars.effects, EF_NODRAW);
    const float off = Health(alice);
    S().RunSeconds(0.5f);
    EXPECT_EQ(Health(alice), off);
}

// A life key turns the beam into a striking one, which sends a temporary effect for each strike.
// The rows cover each pairing of ends, then the ring flag 8 with and without two entities.
TEST_F(BeamsTest, StrikesSendTheirEffectByTheKindsOfEnds) {
    const struct {
        bool startPoint, endPoint;
        const char* spawnflags;
        int type;           // -1: nothing drawn
        bool startFirst;    // the sprite named first is "a"
    } cases[] = {
        {true, true, "0", TE_BEAMPOINTS, true},
        {true, false, "0", TE_BEAMENTPOINT, false},  // the entity end goes first
        {false, true, "0", TE_BEAMENTPOINT, true},
        {false, false, "0", TE_BEAMENTS, true},
        {false, false, "8", TE_BEAMRING, true},
        {true, false, "8", -1, true},  // a ring needs two entities
        {true, true, "8", -1, true},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Ends(map, c.startPoint, c.endPoint);
        map.PointEntity("env_beam", Vector(0, 0, 200),
                        BeamKeys({{"life", "0.5"}, {"StrikeTime", "1"}, {"BoltWidth", "20"}, {"NoiseAmplitude", "7"},
                                  {"TextureScroll", "9"}, {"framestart", "1"}, {"framerate", "4"},
                                  {"rendercolor", "10 20 30"}, {"renderamt", "150"}, {"spawnflags", c.spawnflags}}));
        ASSERT_TRUE(StartMap(map));
        S().Msgs().Clear();
        // Stops 0.1 s short of the first strike; the next run goes 0.1 s past it. Together they
        // pin the strike to about 1 s without depending on the exact frame.
        S().RunSeconds(0.9f);
        EXPECT_TRUE(EffectTypes().empty()) << "the first strike 1 s after the spawn";
        S().RunSeconds(0.2f);
        const std::vector<int> types = EffectTypes();
        if (c.type < 0) {
            EXPECT_TRUE(types.empty()) << c.spawnflags;
            // Nothing was sent, so there is no message to take apart and no next strike to wait
            // for.
            continue;
        }
        ASSERT_EQ(types.size(), 1u) << c.startPoint << c.endPoint << c.spawnflags;
        const auto strike = Effects(c.type);
        ASSERT_EQ(strike.size(), 1u) << c.type;
        const host::RecordedMessage* m = strike[0];
        EXPECT_EQ(m->dest, MSG_BROADCAST);
        // Index of the first write that all the effect types share. Write 0 is the type, a point
        // takes three writes and an entity one: 1+3+3 = 7 for two points, 1+1+3 = 5 for an entity
        // and a point, 1+1+1 = 3 for two entities.
        std::size_t tail = 0;
        const int a = Number(Named("a")), b = Number(Named("b"));
        if (c.type == TE_BEAMPOINTS) {
            EXPECT_EQ(At(m, 1), Vector(-100, 0, 60));
            EXPECT_EQ(At(m, 4), Vector(100, 0, 60));
            tail = 7;
        } else if (c.type == TE_BEAMENTPOINT) {
            EXPECT_EQ(I(m, 1), c.startFirst ? a : b);
            EXPECT_EQ(At(m, 2), c.startFirst ? Vector(100, 0, 60) : Vector(-100, 0, 60));
            tail = 5;
        } else {
            EXPECT_EQ(I(m, 1), a);
            EXPECT_EQ(I(m, 2), b);
            tail = 3;
        }
        // In order: model, start frame 1, frame rate 4, life, width 20, noise 7, the three
        // colours, brightness 150 and scroll 9. Life is sent in tenths of a second, so 0.5 becomes
        // 5.
        const int expected[] = {ModelIndex("sprites/laserbeam.spr"), 1, 4, 5, 20, 7, 10, 20, 30, 150, 9};
        // An exact count, so that a write added after the scroll speed fails too, and the indexing
        // below stays in range.
        ASSERT_EQ(m->writes.size(), tail + 11);
        for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(I(m, tail + i), expected[i]) << "tail write " << i;

        S().Msgs().Clear();
        // Brings the clock to about 2.55 s. The second strike is due at 1 + 1.5 = 2.5 s and the
        // third not before 4 s, so exactly one falls in this window.
        S().RunSeconds(1.45f);
        EXPECT_EQ(EffectTypes().size(), 1u) << "the next strike 0.5 + 1 s later";
    }
}

// A strike deals the whole damage value whatever its life: 30 here, not the 6 that 0.2 s at 30 a
// second would give.
TEST_F(BeamsTest, AStrikeDealsOneSecondsDamageToWhatStandsBetweenItsEnds) {
    host::MapBuilder map = Room();
    Ends(map, true, true);
    map.PointEntity("env_beam", Vector(0, 0, 200), BeamKeys({{"life", "0.2"}, {"StrikeTime", "10"}, {"damage", "30"}}));
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice", Vector(0, 0, 36));
    S().RunSeconds(1.0f);
    EXPECT_EQ(Health(alice), 70);
    // With a life of 0.2 s and a StrikeTime of 10 s the next strike is more than ten seconds away,
    // so health has to stay at 70.
    S().RunSeconds(1.0f);
    EXPECT_EQ(Health(alice), 70) << "no more until the next strike";
}

TEST_F(BeamsTest, AStrikeAroundAnUnknownEntityReportsItAndDrawsNothing) {
    host::MapBuilder map = Room();
    // A start without a LightningEnd selects the strike around one entity. Here its name matches
    // nothing in the map.
    map.PointEntity("env_beam", Vector(0, 0, 200),
                    {{"texture", "sprites/laserbeam.spr"}, {"LightningStart", "nothing"}, {"life", "0.5"}, {"Radius", "400"}});
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    // The name is looked up when the beam strikes, so the run has to pass the first strike at
    // about 1 s for the report to appear.
    S().RunSeconds(1.1f);
    EXPECT_TRUE(EffectTypes().empty());
    EXPECT_TRUE(Saw("env_beam: unknown entity \"nothing\"\n"));
}

TEST_F(BeamsTest, AStrikeAroundOneEntityReachesASurfaceAndOneWithoutNamesJoinsTwoSurfaces) {
    for (bool named : {true, false}) {
        host::MapBuilder map = Room();
        map.PointEntity("info_target", Vector(0, 0, 128), {{"targetname", "a"}});
        // The reach of 600 is more than enough to hit the room's surfaces from its middle.
        // Spawnflags 48 is 16 + 32, sparks at the start and at the end.
        Keys keys = {{"texture", "sprites/laserbeam.spr"}, {"life", "0.1"}, {"StrikeTime", "0.1"}, {"Radius", "600"},
                     {"spawnflags", "48"}};
        if (named) keys.push_back({"LightningStart", "a"});
        map.PointEntity("env_beam", Vector(0, 0, 128), keys);
        ASSERT_TRUE(StartMap(map));
        S().Msgs().Clear();
        S().RunSeconds(3.0f);
        const auto strikes = Effects(TE_BEAMPOINTS);
        // Strikes can come every 0.2 s, but their directions vary, so the count is only a loose
        // lower bound. It also keeps the loop below from passing on an empty list.
        ASSERT_GE(strikes.size(), 3u) << named;
        for (const host::RecordedMessage* m : strikes) {
            const Vector start = At(m, 1), end = At(m, 4);
            if (named) {
                EXPECT_EQ(start, Vector(0, 0, 128)) << "from the named entity";
            }
            // Each end lies on a wall, the floor or the ceiling of the room (+-256, 0..256).
            for (const Vector& p : named ? std::vector<Vector>{end} : std::vector<Vector>{start, end}) {
                // Folding x and y with fabs covers both opposite walls at once. The floor at 0 and
                // the ceiling at 256 are not symmetric about zero and need a check each.
                const bool onSurface = std::fabs(std::fabs(p.x) - 256) < 0.5f || std::fabs(std::fabs(p.y) - 256) < 0.5f ||
                                       std::fabs(p.z) < 0.5f || std::fabs(p.z - 256) < 0.5f;
                EXPECT_TRUE(onSurface) << p.x << " " << p.y << " " << p.z;
            }
            // The reach is 600, so a tenth of it is 60.
            EXPECT_GE((end - start).Length(), 60.0f) << "never shorter than a tenth of the reach";
        }
        EXPECT_EQ(Effects(TE_SPARKS).size(), 2 * strikes.size()) << "sparks at both ends of every strike";
    }
}

// Flag 2 is the toggle flag. Both beams have a name and lack the flag that starts them on, so they
// stay silent until the first use.
TEST_F(BeamsTest, ANamedStrikingBeamWaitsForAUseAndWithoutTheToggleFlagCannotBeStopped) {
    for (const char* spawnflags : {"0", "2"}) {
        host::MapBuilder map = Room();
        Ends(map, true, true);
        map.PointEntity("env_beam", Vector(0, 0, 200),
                        BeamKeys({{"targetname", "zap"}, {"life", "0.1"}, {"StrikeTime", "0.2"}, {"spawnflags", spawnflags}}));
        ASSERT_TRUE(StartMap(map));
        S().Msgs().Clear();
        S().RunSeconds(2.0f);
        EXPECT_TRUE(EffectTypes().empty());
        Use("zap");
        S().RunSeconds(1.05f);
        // The messages are not cleared after this, so later counts include these strikes and are
        // compared with this number plus an allowance.
        const std::size_t struck = Effects(TE_BEAMPOINTS).size();
        EXPECT_GE(struck, 3u) << spawnflags;
        Use("zap");
        S().RunSeconds(1.0f);
        if (std::string(spawnflags) == "2") {
            // One more strike is allowed, for one that falls around the moment of the second use.
            EXPECT_LE(Effects(TE_BEAMPOINTS).size(), struck + 1) << "the toggle flag keeps the use: stopped";
        } else {
            EXPECT_GE(Effects(TE_BEAMPOINTS).size(), struck + 3) << "a one-shot use: the second one does nothing";
        }
    }
}

TEST_F(BeamsTest, BytesFromHugeNegativeOrNotANumberKeysAreClampedNeverWrapped) {
    const struct {
        const char* life;
        const char* width;
        const char* colour;
        // Wrapping would give other bytes: a width of 1000 would become 232, -5 would become 251,
        // 256 would become 0, and a red of 300 would become 44. A life of 25.5 s is 255 tenths,
        // the largest that fits.
        int lifeByte, widthByte, red;
    } cases[] = {
        {"100", "1000", "300 0 0", 255, 255, 255},
        {"0.2", "-5", "-1 0 0", 2, 0, 0},
        {"25.5", "256", "256 0 0", 255, 255, 255},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        Ends(map, true, true);
        map.PointEntity("env_beam", Vector(0, 0, 200),
                        BeamKeys({{"life", c.life}, {"BoltWidth", c.width}, {"rendercolor", c.colour}, {"StrikeTime", "0"}}));
        ASSERT_TRUE(StartMap(map));
        S().Msgs().Clear();
        // Just past the first strike at 1 s. StrikeTime is 0, so only the life delays the next
        // one: with the shortest life, 0.2 s, it comes at 1.2 s, outside this run.
        S().RunSeconds(1.1f);
        const auto strikes = Effects(TE_BEAMPOINTS);
        ASSERT_EQ(strikes.size(), 1u) << c.life;
        // The shared part begins at write 7 for two points, so life is write 10, width 11 and the
        // red byte 13.
        EXPECT_EQ(I(strikes[0], 10), c.lifeByte) << c.life;
        EXPECT_EQ(I(strikes[0], 11), c.widthByte) << c.width;
        EXPECT_EQ(I(strikes[0], 13), c.red) << c.colour;
        for (const host::MessageWrite& w : strikes[0]->writes) EXPECT_FALSE(w.outOfRange);
    }
    // Keys that are not numbers, or far too large, change nothing dangerous.
    host::MapBuilder map = Room();
    // "a" is a point and "b" an entity, so the ring flag on the first beam meets a pair that
    // cannot form a ring.
    Ends(map, true, false);
    map.PointEntity("env_beam", Vector(0, 0, 200),
                    BeamKeys({{"life", "nan"}, {"StrikeTime", "1e38"}, {"Radius", "-1e38"}, {"damage", "nan"},
                              {"BoltWidth", "99999999999"}, {"spawnflags", "8"}}));
    // Without either end this beam takes the path between two surfaces, here with a reach that is
    // not a number.
    map.PointEntity("env_beam", Vector(0, 0, 200),
                    {{"texture", "sprites/laserbeam.spr"}, {"life", "inf"}, {"Radius", "nan"}, {"StrikeTime", "-3"}});
    // Has no texture, and both of its ends are the same entity.
    map.PointEntity("env_beam", Vector(0, 0, 200), {{"LightningStart", "a"}, {"LightningEnd", "a"}});
    ASSERT_TRUE(StartMap(map));
    // Long enough to pass the usual first strike at 1 s, so the bad values are used in thinking
    // and not just parsed at spawn.
    S().RunSeconds(3.0f);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// Two beams name themselves as both ends: "loop" has a life and strikes, "still" has none and
// persists. Spawnflag 1 starts them on despite their names.
TEST_F(BeamsTest, ABeamWhoseEndsNameItselfDrawsFromItsOwnOriginWithoutHarm) {
    host::MapBuilder map = Room();
    map.PointEntity("env_beam", Vector(0, 0, 200),
                    {{"targetname", "loop"}, {"texture", "sprites/laserbeam.spr"}, {"LightningStart", "loop"},
                     {"LightningEnd", "loop"}, {"life", "0.2"}, {"StrikeTime", "0.3"}, {"spawnflags", "1"},
                     {"damage", "50"}});
    map.PointEntity("env_beam", Vector(50, 0, 100),
                    {{"targetname", "still"}, {"texture", "sprites/laserbeam.spr"}, {"LightningStart", "still"},
                     {"LightningEnd", "still"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    // Strikes are 0.2 + 0.3 = 0.5 s apart after the first, so 1.6 s holds at least two. The damage
    // of 50 makes each one also run its damage over a line of no length.
    S().RunSeconds(1.6f);
    const auto strikes = Effects(TE_BEAMPOINTS);
    ASSERT_GE(strikes.size(), 2u);
    for (const host::RecordedMessage* m : strikes) {
        EXPECT_EQ(At(m, 1), Vector(0, 0, 200)) << "a bare point: its own origin";
        EXPECT_EQ(At(m, 4), Vector(0, 0, 200));
    }
    edict_s* still = Named("still");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->vars.rendermode & 0x0F, 0);
    EXPECT_EQ(still->vars.origin, Vector(50, 0, 100));
    // The end point is kept in angles, so a beam that ends at itself has the same position in both
    // fields.
    EXPECT_EQ(still->vars.angles, Vector(50, 0, 100));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(BeamsTest, ALaserAimsAtItsTargetHurtsWhatStandsInTheWayAndCarriesItsSpriteToTheEnd) {
    host::MapBuilder map = Room();
    map.PointEntity("info_target", Vector(200, 0, 60), {{"targetname", "aim"}});
    map.PointEntity("env_laser", Vector(-200, 0, 60),
                    {{"targetname", "laser"}, {"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "aim"},
                     {"EndSprite", "sprites/glow01.spr"}, {"damage", "100"}, {"width", "7.9"}, {"NoiseAmplitude", "4"},
                     {"rendercolor", "0 255 0"}, {"renderamt", "180.6"}, {"renderfx", "2"}});
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map));
    edict_s* laser = Named("laser");
    ASSERT_NE(laser, nullptr);
    // The map places no env_sprite, so the one found here was made by the laser from its EndSprite
    // key.
    auto sprites = S().FindByClass("env_sprite");
    ASSERT_EQ(sprites.size(), 1u);
    edict_s* sprite = sprites[0];
    EXPECT_EQ(sprite->vars.rendermode, 3) << "a glow";
    EXPECT_EQ(sprite->vars.rendercolor, Vector(0, 255, 0));
    // Fractions are cut off, not rounded: 180.6 becomes 180, and the width of 7.9 below becomes 7.
    EXPECT_EQ(sprite->vars.renderamt, 180);
    EXPECT_EQ(sprite->vars.renderfx, 2);
    EXPECT_EQ(laser->vars.effects, EF_NODRAW) << "named: off until used";
    EXPECT_EQ(sprite->vars.effects, EF_NODRAW);
    EXPECT_EQ(laser->vars.scale, 7);
    EXPECT_EQ(laser->vars.body, 4);

    Use("laser");
    // The laser finds its end when it thinks, so time has to pass after the use before angles and
    // the sprite's origin can be checked.
    S().RunSeconds(0.2f);
    EXPECT_EQ(laser->vars.effects, 0);
    EXPECT_EQ(sprite->vars.effects, 0);
    EXPECT_EQ(laser->vars.angles, Vector(200, 0, 60)) << "nothing in the way: it ends at its target";
    EXPECT_EQ(sprite->vars.origin, Vector(200, 0, 60));

    // The player joins only now, because the check above needs a clear line from the laser to its
    // target.
    const int alice = Join("alice", Vector(0, 0, 36));
    S().RunSeconds(0.15f);
    const float before = Health(alice);
    // The beam comes from x = -200 and the player's box reaches 16 units to each side of x = 0, so
    // the near face is at -16.
    EXPECT_NEAR(laser->vars.angles.x, -16.0f, 0.1f) << "it ends on the player's box";
    EXPECT_EQ(sprite->vars.origin, laser->vars.angles);
    // Three thinks of 0.1 s at 10 damage each.
    S().RunSeconds(0.3f);
    EXPECT_NEAR(before - Health(alice), 30.0f, 0.5f) << "100 a second";

    Use("laser");
    EXPECT_EQ(laser->vars.effects, EF_NODRAW);
    EXPECT_EQ(sprite->vars.effects, EF_NODRAW);
    const float off = Health(alice);
    S().RunSeconds(0.5f);
    EXPECT_EQ(Health(alice), off);
}

TEST_F(BeamsTest, ALaserFlaggedForDecalsAndEndSparksMarksTheWallItBurnsEveryTenth) {
    host::MapBuilder map = Room();
    // The room's wall is at x = 256, so this target lies behind it and the beam has to stop short.
    map.PointEntity("info_target", Vector(400, 0, 60), {{"targetname", "beyond"}});
    // Without a targetname the laser is on from the start. Spawnflags 96 is 32 for sparks at the
    // end plus 64 for decals.
    map.PointEntity("env_laser", Vector(-200, 0, 60),
                    {{"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "beyond"}, {"spawnflags", "96"}});
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    S().RunSeconds(0.55f);
    const auto sparks = Effects(TE_SPARKS);
    const auto decals = Effects(TE_WORLDDECAL);
    // One think every 0.1 s makes about five in 0.55 s; the upper bound leaves room for thinks
    // around the edges of the run.
    EXPECT_GE(sparks.size(), 5u);
    EXPECT_LE(sparks.size(), 7u);
    EXPECT_EQ(decals.size(), sparks.size()) << "a mark with every think";
    for (const host::RecordedMessage* m : sparks) EXPECT_NEAR(F(m, 1), 256.0f, 0.1f) << "at the wall, not the target beyond";
}

TEST_F(BeamsTest, ALaserWithANegativeDamageNeverHealsAndOneWithoutATextureStaysInert) {
    host::MapBuilder map = Room();
    map.PointEntity("info_target", Vector(200, 0, 60), {{"targetname", "aim"}});
    map.PointEntity("env_laser", Vector(-200, 0, 60),
                    {{"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "aim"}, {"damage", "-500"}});
    map.PointEntity("env_laser", Vector(-200, 0, 100), {{"targetname", "bare"}, {"LaserTarget", "aim"}, {"damage", "100"}});
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice", Vector(0, 0, 36));
    // Below full health on purpose: at 100 a heal could be hidden by the health limit, while at 40
    // any gain shows.
    S().ClientEdict(alice)->vars.health = 40;
    Use("bare");
    S().RunSeconds(1.0f);
    EXPECT_EQ(Health(alice), 40);
    ASSERT_NE(Named("bare"), nullptr);
    // No think is scheduled even after the use, so the laser without a texture does nothing,
    // although the entity itself still exists.
    EXPECT_EQ(Named("bare")->vars.nextthink, 0);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
