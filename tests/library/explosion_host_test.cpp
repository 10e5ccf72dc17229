// env_explosion through the host: the sprite scale by magnitude, the pull
// out of the floor, the blast damage, the smoke after 0.3 s, what each
// spawnflag leaves out, a repeatable explosion, and the spark showers it
// throws.
#include <gtest/gtest.h>

#include <string>

#include "library/effects_host.h"

namespace host_test {
namespace {

// Sets off env_explosion entities and compares the messages, positions and health that follow with
// worked values. Most tests start a map with one explosion through Place, clear the recorded
// messages so that only its own are counted, and call Use on it. The fireball goes out at once,
// the smoke and the removal only after frames have run. The spark tests first queue random
// numbers, in the order the explosion draws them. The spawnflags are bits: 1 no damage, 2
// repeatable, 4 no fireball, 8 no smoke, 16 no decal, 32 no sparks.
class ExplosionTest : public EffectsTest {
protected:
    // An explosion named "boom" at a height above the room's floor (z 0).
    bool Place(const std::string& magnitude, float height, int spawnflags = 0) {
        host::MapBuilder map = Room();
        map.PointEntity("env_explosion", Vector(0, 0, height),
                        {{"targetname", "boom"}, {"iMagnitude", magnitude}, {"spawnflags", std::to_string(spawnflags)}});
        return StartMap(map);
    }
};

TEST_F(ExplosionTest, TheSpritesScaleWithTheMagnitudeAndTheSmokeFollowsAfterAThirdOfASecond) {
    // The scale is (magnitude - 50) x 0.6, held between 10 and 255: 100 gives 30, 200 gives 90,
    // and 66 gives 9.6 and so 10. Negative and huge magnitudes must end at the limits too.
    const struct {
        const char* magnitude;
        int scale;
    } cases[] = {
        {"0", 10}, {"50", 10}, {"66", 10}, {"100", 30}, {"200", 90}, {"-400", 10},
        {"475", 255},   // 255 exactly
        {"1000", 255},  // 570 does not fit the byte: held at 255
        {"2147483647", 255},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Place(c.magnitude, 100, 16 | 32));
        S().Msgs().Clear();
        Use("boom");
        const auto blasts = Effects(TE_EXPLOSION);
        ASSERT_EQ(blasts.size(), 1u) << c.magnitude;
        EXPECT_EQ(blasts[0]->dest, MSG_PAS);
        EXPECT_TRUE(blasts[0]->hasOrigin);
        EXPECT_EQ(At(blasts[0], 1), Vector(0, 0, 100)) << "the trace misses the floor 100 below";
        // After the type, writes 1 to 3 are the position, 4 the sprite, 5 the scale, 6 the frame
        // rate and 7 the flags.
        EXPECT_EQ(I(blasts[0], 4), ModelIndex("sprites/zerogxplode.spr"));
        EXPECT_EQ(I(blasts[0], 5), c.scale) << c.magnitude;
        ASSERT_NE(host::Messages::Field(*blasts[0], "scale"), nullptr) << "the host names the explosion's fields";
        EXPECT_EQ(host::Messages::Field(*blasts[0], "scale")->ivalue, c.scale);
        EXPECT_EQ(I(blasts[0], 6), 15);
        EXPECT_EQ(I(blasts[0], 7), 0);
        EXPECT_EQ(blasts[0]->writes.size(), 8u);
        EXPECT_FALSE(blasts[0]->writes[5].outOfRange);
        EXPECT_TRUE(Effects(TE_SMOKE).empty());

        RunFrames(1);
        // The loop below stops after 1 s, so a missing smoke fails the test and does not hang it.
        const float used = Now();
        while (Effects(TE_SMOKE).empty() && Now() < used + 1) RunFrames(1);
        const auto smoke = Effects(TE_SMOKE);
        ASSERT_EQ(smoke.size(), 1u) << c.magnitude;
        EXPECT_NEAR(Now() - used, 0.3f, 0.06f);
        EXPECT_EQ(smoke[0]->dest, MSG_PAS);
        EXPECT_EQ(I(smoke[0], 4), ModelIndex("sprites/steam1.spr"));
        EXPECT_EQ(I(smoke[0], 5), c.scale);
        EXPECT_EQ(I(smoke[0], 6), 12);
        RunFrames(2);
        EXPECT_EQ(Named("boom"), nullptr) << "gone after its smoke";
    }
}

TEST_F(ExplosionTest, NearTheFloorItMovesOutOfItByItsMagnitude) {
    // A trace runs from 8 above the entity to 32 below it. From 31 it ends at -1 and meets the
    // floor; from 40 it ends at 8 and misses. On a hit the new height is floor + (magnitude - 24)
    // x 0.6: for 200, 176 x 0.6 = 105.6.
    const struct {
        float height;
        const char* magnitude;
        float z;
    } cases[] = {
        {20, "100", 45.6f},  // floor + (100 - 24) x 0.6
        {20, "24", 0.0f},
        {31, "200", 105.6f},
        {0, "100", 45.6f},
        {40, "100", 40.0f},  // the trace down 32 from 8 above misses the floor
        {20, "0", -14.4f},   // a small magnitude pulls it into the floor
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Place(c.magnitude, c.height, 32));
        S().Msgs().Clear();
        Use("boom");
        const auto blasts = Effects(TE_EXPLOSION);
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_NEAR(F(blasts[0], 3), c.z, 0.05f) << c.height << " " << c.magnitude;
        // The entity still exists here because it waits for its smoke, so its own origin can be
        // compared with the one sent.
        EXPECT_NEAR(Named("boom")->vars.origin.z, c.z, 0.05f);
        EXPECT_NEAR(blasts[0]->origin.z, c.z, 0.05f) << "sent to those who hear the new origin";
    }
}

TEST_F(ExplosionTest, TheBlastHurtsByDistanceUnlessItsFlagSaysNoDamage) {
    host::MapBuilder map = Room();
    const Vector at(0, 0, 20);
    // 33 is 1 + 32, no damage and no sparks; "zero" lacks the 1 and must be harmless by its
    // magnitude alone.
    map.PointEntity("env_explosion", at, {{"targetname", "harmless"}, {"iMagnitude", "100"}, {"spawnflags", "33"}});
    map.PointEntity("env_explosion", at, {{"targetname", "zero"}, {"iMagnitude", "0"}, {"spawnflags", "32"}});
    map.PointEntity("env_explosion", at, {{"targetname", "boom"}, {"iMagnitude", "100"}, {"spawnflags", "32"}});
    for (const Vector& start : {Vector(80, 0, 36), Vector(0, 150, 36), Vector(-200, -200, 36)})
        map.PointEntity("info_player_deathmatch", start);
    ASSERT_TRUE(StartMap(map));
    const int nearer = Join("nearer", Vector(80, 0, 36));
    const int near = Join("near", Vector(0, 150, 36));
    // 200 along both axes is about 283 units away, past the radius of 250; the other two stand
    // about 80 and 150 away.
    const int far = Join("far", Vector(-200, -200, 36));
    for (const char* quiet : {"harmless", "zero"}) {
        Use(quiet);
        RunFrames(1);
        for (int slot : {nearer, near, far}) EXPECT_EQ(Health(slot), 100) << quiet;
    }
    Use("boom");
    RunFrames(1);
    EXPECT_LT(Health(nearer), Health(near)) << "less left the nearer it stood";
    EXPECT_LT(Health(near), 100);
    EXPECT_EQ(Health(far), 100) << "beyond 2.5 x 100";
}

TEST_F(ExplosionTest, EachFlagLeavesOutItsPart) {
    // Without the fireball the message is still sent, with scale 0, so one blast is expected in
    // every row.
    const struct {
        int spawnflags;
        int fireballScale;
        bool smoke;
        bool decal;
        bool removed;
    } cases[] = {
        {0, 30, true, true, true},    {4, 0, true, true, true},    {8, 30, false, true, true},
        {16, 30, true, false, true},  {2, 30, true, true, false},  {2 | 4 | 8 | 16, 0, false, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Place("100", 20, c.spawnflags | 32));
        S().Msgs().Clear();
        Use("boom");
        S().RunSeconds(0.5f);
        const auto blasts = Effects(TE_EXPLOSION);
        ASSERT_EQ(blasts.size(), 1u) << c.spawnflags;
        EXPECT_EQ(I(blasts[0], 5), c.fireballScale) << c.spawnflags;
        EXPECT_EQ(Effects(TE_SMOKE).size(), c.smoke ? 1u : 0u) << c.spawnflags;
        EXPECT_EQ(Effects(TE_WORLDDECAL).size(), c.decal ? 1u : 0u) << c.spawnflags;
        EXPECT_EQ(Named("boom") == nullptr, c.removed) << c.spawnflags;
    }
}

TEST_F(ExplosionTest, ARepeatableExplosionPullsOutAgainFromWhereItStands) {
    ASSERT_TRUE(Place("60", 20, 2 | 32));
    S().Msgs().Clear();
    Use("boom");
    S().RunSeconds(0.5f);
    Use("boom");
    S().RunSeconds(0.5f);
    const auto blasts = Effects(TE_EXPLOSION);
    ASSERT_EQ(blasts.size(), 2u);
    // First: floor + 36 x 0.6 = 21.6; the second trace from 29.6 down to
    // -10.4 meets the floor again.
    EXPECT_NEAR(F(blasts[0], 3), 21.6f, 0.05f);
    // The pull is measured from the floor the trace hits, not from the entity, so a second use
    // does not raise it to 43.2.
    EXPECT_NEAR(F(blasts[1], 3), 21.6f, 0.05f);
    EXPECT_EQ(Effects(TE_SMOKE).size(), 2u);
    ASSERT_NE(Named("boom"), nullptr);
}

TEST_F(ExplosionTest, ItThrowsSparkShowersAlongTheFloorsNormalThatSparkUntilTheirTimeRunsOut) {
    // Flag 16 drops the decal, which would otherwise draw the first queued number in place of the
    // shower count.
    ASSERT_TRUE(Place("100", 20, 16));
    S().Msgs().Clear();
    // Three showers; each: speed factor 250, no horizontal push, 0.55 s of sparks.
    S().Rng().Queue(3);
    for (int i = 0; i < 3; ++i)
        for (double v : {250.0, 0.0, 0.0, 0.55}) S().Rng().Queue(v);
    Use("boom");
    const auto showers = S().FindByClass("spark_shower");
    ASSERT_EQ(showers.size(), 3u);
    for (edict_s* e : showers) {
        EXPECT_EQ(e->vars.velocity, Vector(0, 0, 450)) << "250 along the normal, 200 more upward";
        EXPECT_EQ(e->vars.movetype, MOVETYPE_BOUNCE);
        EXPECT_EQ(e->vars.effects & EF_NODRAW, EF_NODRAW);
        EXPECT_EQ(e->vars.angles, Vector(0, 0, 0));
        EXPECT_NEAR(e->vars.origin.z, 45.6f, 0.05f);
    }
    RunFrames(70);
    // Thinks at 0.1 .. 0.6 s: 0.45, 0.35, 0.25, 0.15, 0.05 left, then gone.
    EXPECT_EQ(Effects(TE_SPARKS).size(), 3u * 6u);
    EXPECT_TRUE(S().FindByClass("spark_shower").empty());
}

// Not solid, a shower is never touched by what it bounces on: it sparks
// for all of its time.
TEST_F(ExplosionTest, AShowerFromAnExplosionInTheAirHasNoDirectionAndBouncesUntilItsTimeRunsOut) {
    // From 40 the trace misses the floor, so there is no normal and the 250 multiplies zero. The
    // push of 30 and -40 and the 200 upward remain.
    ASSERT_TRUE(Place("100", 40, 16));
    S().Msgs().Clear();
    S().Rng().Queue(1);
    for (double v : {250.0, 30.0, -40.0, 1.45}) S().Rng().Queue(v);
    Use("boom");
    const auto showers = S().FindByClass("spark_shower");
    ASSERT_EQ(showers.size(), 1u);
    EXPECT_EQ(showers[0]->vars.velocity, Vector(30, -40, 200)) << "only the random push";
    S().RunSeconds(1.2f);
    ASSERT_EQ(S().FindByClass("spark_shower").size(), 1u) << "still going after landing";
    S().RunSeconds(0.5f);
    EXPECT_TRUE(S().FindByClass("spark_shower").empty());
    // Thinks run at 0.1 to 1.5 s: the 14th leaves 0.05 s and the 15th is the last.
    EXPECT_EQ(Effects(TE_SPARKS).size(), 15u) << "1.45 s of sparks every 0.1 s";
}

TEST_F(ExplosionTest, NoSparksFlagThrowsNone) {
    ASSERT_TRUE(Place("100", 20, 32));
    // With the decal left on, 0.2 is drawn first, so the 3 stands ready as the shower count and
    // only the flag keeps showers from appearing.
    S().Rng().Queue(0.2);  // the scorch decal
    S().Rng().Queue(3);    // would be three showers
    Use("boom");
    EXPECT_TRUE(S().FindByClass("spark_shower").empty());
}

}  // namespace
}  // namespace host_test
