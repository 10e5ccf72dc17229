// env_sprite, env_glow and env_bubbles through the host: frames advanced in
// steps of 0.1 s and wrapped by real remainder, a play-once sprite turning
// itself off, switching by use, the yaw turned to roll, entities without a
// model left inert, and the bubble bursts with their rate and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/effects_host.h"

namespace host_test {
namespace {

// Builds a small room with sprite, glow or bubble entities, starts it as a map, and compares
// entity fields and effect messages after measured stretches of time. Frame, effects and nextthink
// show whether a sprite animates, is hidden or sleeps, while bubbles are judged by the fizz
// messages they send. Entities are fetched after the map starts, by name or through Only when the
// class occurs once. Messages are cleared after the start, where bursts are counted, so that map
// start-up does not add to them.
class SpritesTest : public EffectsTest {
protected:
    // Gives null for none and also for more than one, so a stray second entity fails the caller's
    // check instead of being picked by chance.
    edict_s* Only(const std::string& className) {
        auto found = S().FindByClass(className);
        return found.size() == 1 ? found[0] : nullptr;
    }
};

TEST_F(SpritesTest, AnAnimatedSpriteAdvancesByItsRateEveryTenthAndWrapsByRealRemainder) {
    host::MapBuilder map = Room();
    // glow01.spr has 10 frames: the last is 9. 95 frames a second add 9.5 a think.
    map.PointEntity("env_sprite", Vector(0, 0, 100), {{"model", "sprites/glow01.spr"}, {"framerate", "95"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* sprite = Only("env_sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->vars.effects, 0);
    EXPECT_EQ(sprite->vars.modelindex, ModelIndex("sprites/glow01.spr"));
    float last = sprite->vars.frame;
    int thinks = 0;
    for (int i = 0; i < 100; ++i) {
        RunFrames(1);
        // A think moves the frame by a net 0.5, so an unchanged value means that no think took
        // place in this server frame.
        if (sprite->vars.frame == last) continue;
        EXPECT_GE(sprite->vars.frame, 0.0f);
        EXPECT_LT(sprite->vars.frame, 9.0f);
        // After the first think every think adds 9.5: 0.5 past a whole turn of 9.
        if (thinks > 0) {
            // Adding a whole turn of 9 before the remainder keeps a wrap positive: from 8.6 to 0.1
            // the difference is -8.5, which becomes 0.5, the same as for a plain step from 3.0 to
            // 3.5.
            EXPECT_NEAR(std::fmod(sprite->vars.frame - last + 9.0f, 9.0f), 0.5f, 0.01f) << thinks;
        }
        last = sprite->vars.frame;
        ++thinks;
    }
    // A hundred server frames are one second, room for about ten thinks at 0.1 s; 8 leaves some
    // slack at the ends.
    EXPECT_GE(thinks, 8);
}

TEST_F(SpritesTest, APlayOnceSpriteTurnsItselfOffAfterItsFrameAndAStillOneNeverThinks) {
    host::MapBuilder map = Room();
    // Spawn flag 1 starts a named sprite on, and 2 makes it play once. The other sprite carries 1
    // alone and has no frame rate.
    map.PointEntity("env_sprite", Vector(0, 0, 100),
                    {{"targetname", "once"}, {"model", "sprites/glow04.spr"}, {"framerate", "10"}, {"spawnflags", "3"}});
    map.PointEntity("env_sprite", Vector(0, 0, 100), {{"targetname", "still"}, {"model", "sprites/glow01.spr"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* once = Named("once");
    edict_s* still = Named("still");
    ASSERT_NE(once, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(once->vars.effects, 0) << "started on";
    EXPECT_EQ(still->vars.effects, 0);
    EXPECT_EQ(still->vars.nextthink, 0) << "no rate: no think";
    // At 10 frames a second the single frame lasts 0.1 s, so a quarter of a second is more than
    // enough.
    S().RunSeconds(0.25f);
    EXPECT_EQ(once->vars.effects, EF_NODRAW) << "its one frame is over";
    S().RunSeconds(0.5f);
    EXPECT_EQ(once->vars.effects, EF_NODRAW) << "and it stays off";
    EXPECT_EQ(still->vars.frame, 0);
    EXPECT_EQ(still->vars.effects, 0);
}

TEST_F(SpritesTest, ANamedSpriteStartsOffUnlessFlaggedAndUsesSwitchIt) {
    host::MapBuilder map = Room();
    map.PointEntity("env_sprite", Vector(0, 0, 100), {{"targetname", "lamp"}, {"model", "sprites/glow01.spr"}, {"framerate", "10"}});
    // A direct use toggles the lamp, while the two relays ask for a fixed state: 1 for on and 0
    // for off.
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "on"}, {"target", "lamp"}, {"triggerstate", "1"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "off"}, {"target", "lamp"}, {"triggerstate", "0"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* lamp = Named("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->vars.effects, EF_NODRAW);
    const struct {
        const char* use;
        int effects;
    } steps[] = {{"lamp", 0}, {"lamp", EF_NODRAW}, {"off", EF_NODRAW}, {"on", 0}, {"on", 0}, {"off", EF_NODRAW}};
    for (const auto& step : steps) {
        Use(step.use);
        RunFrames(1);
        EXPECT_EQ(lamp->vars.effects, step.effects) << "after " << step.use;
    }
    // The last step left the lamp off, so this use turns it on. At 10 frames a second, 0.35 s is
    // time for about three steps, which takes the frame past 2.
    Use("lamp");
    S().RunSeconds(0.35f);
    EXPECT_GT(lamp->vars.frame, 2.0f) << "turned on again, it animates from frame 0";
}

TEST_F(SpritesTest, AYawTurnsIntoRollWhenTheRollIsZero) {
    // With roll zero the yaw of 45 moves into roll and leaves yaw at 0. A roll of 5 or 30 is kept,
    // and the yaw beside it stays as it was.
    const struct {
        const char* angles;
        Vector spawned;
    } cases[] = {
        {"0 45 0", Vector(0, 0, 45)},
        {"10 45 5", Vector(10, 45, 5)},
        {"0 0 30", Vector(0, 0, 30)},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.PointEntity("env_sprite", Vector(0, 0, 100), {{"model", "sprites/glow04.spr"}, {"angles", c.angles}});
        ASSERT_TRUE(StartMap(map));
        edict_s* sprite = Only("env_sprite");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->vars.angles, c.spawned) << c.angles;
    }
}

TEST_F(SpritesTest, WithoutAModelSpritesGlowsAndBubblesStayInertAndSayWhy) {
    host::MapBuilder map = Room();
    map.PointEntity("env_sprite", Vector(0, 0, 100), {{"targetname", "s"}, {"framerate", "10"}});
    map.PointEntity("env_glow", Vector(0, 0, 100), {{"targetname", "g"}, {"framerate", "10"}});
    map.PointEntity("env_bubbles", Vector(0, 0, 100), {{"targetname", "b"}, {"frequency", "25"}});
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    for (const char* name : {"s", "g", "b"}) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->vars.effects, EF_NODRAW) << name;
        EXPECT_EQ(e->vars.nextthink, 0) << name;
        // A use is the event that would normally switch these on, so it must not wake an entity
        // that has nothing to draw.
        Use(name);
        EXPECT_EQ(e->vars.effects, EF_NODRAW) << name << " stays dark when used";
    }
    // Longer than the 2 s before a working bubble entity's first burst, so silence here means that
    // none was scheduled.
    S().RunSeconds(3.0f);
    EXPECT_TRUE(EffectTypes().empty());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
    int reports = 0;
    // The comparison adds 1 for each matching line; three are expected, one per entity.
    for (const std::string& line : Alerts(at_aiconsole)) reports += line.find("has no model") != std::string::npos;
    EXPECT_EQ(reports, 3);
}

TEST_F(SpritesTest, AGlowLoopsOverItsFramesAndNeverStops) {
    host::MapBuilder map = Room();
    map.PointEntity("env_glow", Vector(0, 0, 100), {{"targetname", "g"}, {"model", "sprites/glow01.spr"}, {"framerate", "20"}});
    // This sprite has a single frame, so its glow should not schedule a think even with a frame
    // rate set.
    map.PointEntity("env_glow", Vector(0, 0, 100), {{"targetname", "one"}, {"model", "sprites/glow04.spr"}, {"framerate", "20"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* glow = Named("g");
    ASSERT_NE(glow, nullptr);
    float highest = 0;
    int wraps = 0;
    float last = glow->vars.frame;
    for (int i = 0; i < 200; ++i) {
        RunFrames(1);
        // A frame lower than the one before marks a wrap. Two seconds at 20 give 40 steps, a
        // little over four turns of 9, and 3 is asked for.
        if (glow->vars.frame < last) ++wraps;
        last = glow->vars.frame;
        if (last > highest) highest = last;
    }
    EXPECT_GE(wraps, 3) << "20 frames a second over 9 frames for 2 s";
    EXPECT_LT(highest, 9.0f);
    Use("g");
    EXPECT_GT(glow->vars.nextthink, 0) << "a use does not stop it";
    EXPECT_EQ(Named("one")->vars.nextthink, 0) << "one frame: nothing to loop";
}

TEST_F(SpritesTest, BubblesBurstAtTheirFrequencyWithTheirDensityAndTheCurrentInTheColour) {
    // The interval follows 2.5 less a tenth of the frequency, but not below 0.5: 10 gives 1.5, -5
    // gives 3.0 and 25 stops at 0.5. Density is held between 0 and 255. The colour carries the
    // current's size as high part and low byte, with 1 in the third place for a negative: 300 is 1
    // times 256 plus 44. The lowest int has no positive twin, so its size is held at 2147483647,
    // or 8388607 times 256 plus 255.
    const struct {
        const char* frequency;
        const char* density;
        const char* current;
        float interval;
        int densityByte;
        Vector colour;
    } cases[] = {
        {"25", "10", "-30", 0.5f, 10, Vector(0, 30, 1)},
        {"20", "0", "300", 0.5f, 0, Vector(1, 44, 0)},
        {"0", "300", "0", 2.5f, 255, Vector(0, 0, 0)},
        {"10", "-5", "65535", 1.5f, 0, Vector(255, 255, 0)},
        {"-5", "7", "-2147483648", 3.0f, 7, Vector(8388607, 255, 1)},
    };
    for (const auto& c : cases) {
        host::MapBuilder map = Room();
        map.BrushEntity("env_bubbles", Vector(-64, -64, 0), Vector(64, 64, 128),
                        {{"frequency", c.frequency}, {"density", c.density}, {"current", c.current}}, "!water");
        ASSERT_TRUE(StartMap(map));
        edict_s* bubbles = Only("env_bubbles");
        ASSERT_NE(bubbles, nullptr);
        EXPECT_EQ(bubbles->vars.rendercolor, c.colour) << c.current;
        EXPECT_EQ(bubbles->vars.rendermode, kRenderTransTexture);
        EXPECT_EQ(bubbles->vars.renderamt, 0);
        EXPECT_EQ(bubbles->vars.solid, SOLID_NOT);
        S().Msgs().Clear();
        S().RunSeconds(1.9f);
        EXPECT_TRUE(Effects(TE_FIZZ).empty()) << "the first burst comes 2 s in";
        // Runs from 1.9 s to just past the third burst: with an interval of 0.5 the bursts fall at
        // 2.0, 2.5 and 3.0, the run ends at 3.05, and a fourth would come at 3.5.
        S().RunSeconds(0.1f + 2.0f * c.interval + 0.05f);
        const auto bursts = Effects(TE_FIZZ);
        ASSERT_EQ(bursts.size(), 3u) << c.frequency;
        // 100 frames a second.
        EXPECT_NEAR((bursts[1]->frame - bursts[0]->frame) * 0.01f, c.interval, 0.015f) << c.frequency;
        EXPECT_NEAR((bursts[2]->frame - bursts[1]->frame) * 0.01f, c.interval, 0.015f) << c.frequency;
        EXPECT_EQ(bursts[0]->dest, MSG_PAS);
        // The box's lower corner, widened by 1 for the links, plus half its size.
        EXPECT_EQ(bursts[0]->origin, Vector(-1, -1, 63));
        // After the message type come the entity, the bubble sprite and the density; the rate is
        // not sent, as it shows in the timing.
        EXPECT_EQ(I(bursts[0], 1), Number(bubbles));
        EXPECT_EQ(I(bursts[0], 2), ModelIndex("sprites/bubble.spr"));
        EXPECT_EQ(I(bursts[0], 3), c.densityByte) << c.density;
        EXPECT_EQ(bursts[0]->writes.size(), 4u);
    }
}

TEST_F(SpritesTest, BubblesFlaggedOffStartWithAUseAndStopWithTheNext) {
    host::MapBuilder map = Room();
    map.BrushEntity("env_bubbles", Vector(-64, -64, 0), Vector(64, 64, 128),
                    {{"targetname", "fizz"}, {"frequency", "25"}, {"density", "3"}, {"spawnflags", "1"}}, "!water");
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    // Outlasts the 2 s start delay, so the silence is due to the flag.
    S().RunSeconds(3.0f);
    EXPECT_TRUE(Effects(TE_FIZZ).empty());
    Use("fizz");
    S().RunSeconds(0.15f);
    EXPECT_EQ(Effects(TE_FIZZ).size(), 1u) << "0.1 s after the use";
    S().RunSeconds(1.0f);
    // Frequency 25 means a burst each 0.5 s: 0.1, 0.6 and 1.1 s after the use, with 1.15 s gone by
    // now.
    EXPECT_EQ(Effects(TE_FIZZ).size(), 3u);
    Use("fizz");
    S().RunSeconds(2.0f);
    // The count stays at 3 because the second use ended the bursts, although two seconds had room
    // for four more.
    EXPECT_EQ(Effects(TE_FIZZ).size(), 3u);
}

}  // namespace
}  // namespace host_test
