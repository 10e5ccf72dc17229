// Alien-world scenery through the host: the tree's strike and what it
// ignores, the light plant that darkens while touched, hair in step, and
// the large spore's hulls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Places alien plants in a generated room, runs the server frame by frame and reads the outcome
// from entity fields, the recorded sounds and the console alerts. A test builds its map first,
// starts it, lets a few frames settle where timing matters, then moves a player or monster into
// reach. Sound counts cover what was recorded since the last clearing, so the tree tests clear the
// record just before the action they measure.
class Xen : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Sent before a test starts its map, so the setting is in place when the level and its
        // first player come up.
        S().Command("sr_spawnkilltime 0");
    }
    edict_s* Named(const std::string& name) {
        // When several entities share the name the first one found is returned; nullptr means
        // none.
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    int Played(const std::string& prefix) const {
        int n = 0;
        // The comparison covers just the first prefix.size() characters, so numbered variants of a
        // sample count together; a shorter sample name does not match.
        for (const host::SoundRecord& s : server_->Sounds()) n += s.sample.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

TEST_F(Xen, TheTreeStrikesAPlayerInFrontOfItAndPushesHimAlongItsFacing) {
    host::MapBuilder map = Room();
    map.PointEntity("xen_tree", Vector(-200, 0, 0), {{"targetname", "tree"}, {"angles", "0 0 0"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("walker");
    RunFrames(3);
    entvars_s& v = S().ClientEdict(slot)->vars;
    v.health = 100;
    // Drops whatever was recorded during the settling frames, so the counts below belong to the
    // strike.
    S().ClearSounds();
    // The trigger stands 64 ahead of the tree, at x -136.
    S().SetPos(slot, Vector(-136, 0, 36));
    // With no movement input, any speed along +x has to come from the blow.
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    bool pushed = false;
    // Stops in the first frame that costs health, or after 200 frames. The push is remembered
    // across frames because the speed may be gone again by the end.
    for (int i = 0; i < 200 && v.health == 100; ++i) {
        RunFrames(1);
        pushed = pushed || v.velocity.x > 50;
    }
    // One blow takes 25: 100 - 25 = 75. A second blow would leave 50.
    EXPECT_FLOAT_EQ(v.health, 75.f);
    EXPECT_GE(Played("zombie/claw_miss"), 1) << "the swing";
    EXPECT_EQ(Played("zombie/claw_strike"), 1) << "and the hit";
    RunFrames(1);
    // The push may show as speed during the loop, as speed one frame later, or as distance: from x
    // -136, passing -130 means more than 6 units covered.
    EXPECT_TRUE(pushed || v.velocity.x > 50 || v.origin.x > -130) << "pushed along +x, the tree's facing";
    EXPECT_FALSE(S().FindByClass("xen_ttrigger").empty());
}

TEST_F(Xen, AStrikeThatHitsNobodyPlaysNoHitSound) {
    host::MapBuilder map = Room();
    map.PointEntity("xen_tree", Vector(-100, 0, 0), {{"targetname", "tree"}});
    // The blast goes off 60 units to the tree's side. No player joins this test, so the swing has
    // to come from the damage and not from someone in the trigger.
    map.PointEntity("env_explosion", Vector(-100, 60, 40), {{"iMagnitude", "50"}, {"targetname", "boom"}, {"spawnflags", "16"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(5);
    S().ClearSounds();
    S().Entries().DispatchUse(Named("boom"), nullptr);
    S().RunSeconds(2.f);
    EXPECT_EQ(Played("zombie/claw_miss"), 1) << "a hit makes it swing";
    EXPECT_EQ(Played("zombie/claw_strike"), 0);
}

TEST_F(Xen, TheTreeIgnoresTheBigMotherButNotAnotherMonster) {
    // Both rounds start a fresh level, so the second tree has no memory of the first monster.
    for (const char* className : {"monster_bigmomma", "monster_other"}) {
        host::MapBuilder map = Room();
        map.PointEntity("xen_tree", Vector(-100, 0, 0));
        // The same cycler serves in both rounds and starts 200 units ahead of the tree, clear of
        // its trigger. Changing just its class name afterwards shows that the tree decides by that
        // name.
        map.PointEntity("cycler", Vector(100, 0, 0), {{"model", "models/test3.mdl"}, {"targetname", "walker"}});
        ASSERT_TRUE(StartMap(map));
        RunFrames(5);
        edict_s* monster = Named("walker");
        ASSERT_NE(monster, nullptr);
        monster->vars.classname = S().AllocString(className);
        S().ClearSounds();
        // The trigger lies 64 ahead of the tree: -100 + 64 = -36. Relinking is needed because
        // writing the origin alone does not tell the engine where to look for touches.
        monster->vars.origin = Vector(-36, 0, 0);
        S().Relink(monster);
        RunFrames(100);
        EXPECT_EQ(Played("zombie/claw_miss"), std::string(className) == "monster_bigmomma" ? 0 : 1) << className;
    }
}

TEST_F(Xen, ALightPlantDarkensWhileTouchedAndRisesFiveSecondsAfter) {
    host::MapBuilder map = Room();
    map.PointEntity("xen_plantlight", Vector(100, 0, 0), {{"target", "lamp"}, {"targetname", "plant"}});
    map.PointEntity("trigger_relay", Vector(0, 0, 100), {{"targetname", "lamp"}});
    ASSERT_TRUE(StartMap(map));
    const int slot = S().AddClient("walker");
    RunFrames(3);
    S().SetPos(slot, Vector(100, 0, 36));
    S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
    // Counts over the whole alert log, so the number grows from 1 when the plant goes dark to 2
    // when it lights again.
    const auto fired = [&] {
        int n = 0;
        for (const std::string& line : Alerts(at_aiconsole)) n += line == "Firing: (lamp)\n";
        return n;
    };
    const std::vector<edict_s*> glows = S().FindByClass("env_sprite");
    // The test places no sprite itself; the one found is the plant's glow.
    ASSERT_EQ(glows.size(), 1u);
    S().RunSeconds(2.f);
    EXPECT_EQ(fired(), 1) << "off once";
    EXPECT_TRUE(glows[0]->vars.effects & EF_NODRAW);
    // Five seconds in contact would be enough to relight the plant if the delay ran from the first
    // touch; it has to run from the last one.
    S().RunSeconds(5.f);
    EXPECT_EQ(fired(), 1) << "dark while touched";
    S().SetPos(slot, Vector(-200, 0, 36));
    // 4.5 s after leaving is still inside the delay; the further second below makes 5.5 s, just
    // past it.
    S().RunSeconds(4.5f);
    EXPECT_EQ(fired(), 1) << "and for 5 s after";
    S().RunSeconds(1.f);
    EXPECT_EQ(fired(), 2) << "then on";
    EXPECT_FALSE(glows[0]->vars.effects & EF_NODRAW);
}

TEST_F(Xen, HairInStepStartsAtFrameZero) {
    host::MapBuilder map = Room();
    for (int i = 0; i < 4; ++i) {
        map.PointEntity("xen_hair", Vector(-100 + 50 * i, 50, 0), {{"spawnflags", "1"}});
        map.PointEntity("xen_hair", Vector(-100 + 50 * i, -50, 0));
    }
    ASSERT_TRUE(StartMap(map));
    int synced = 0, random = 0;
    for (edict_s* hair : S().FindByClass("xen_hair")) {
        if (hair->vars.spawnflags & 1) {
            EXPECT_FLOAT_EQ(hair->vars.frame, 0.f);
            ++synced;
        } else {
            random += hair->vars.frame != 0.f;
        }
    }
    EXPECT_EQ(synced, 4);
    // A random start can land on frame 0 by chance, so one of the four loose hairs may do so.
    EXPECT_GE(random, 3);
}

TEST_F(Xen, ALargeSporeStandsOnFiveInvisibleHulls) {
    host::MapBuilder map = Room();
    map.PointEntity("xen_spore_large", Vector(0, 0, 0), {{"angles", "0 0 0"}});
    ASSERT_TRUE(StartMap(map));
    const std::vector<edict_s*> hulls = S().FindByClass("xen_hull");
    ASSERT_EQ(hulls.size(), 5u);
    // (forward, right) offsets; at yaw 0 right is -y.
    const Vector expected[5] = {{90, 25, 0}, {25, -75, 0}, {-15, 100, 0}, {-90, 35, 0}, {-90, -60, 0}};
    // Compared by index, so the order in which the hulls are found matters too. For example, {25,
    // -75} is 25 forward and 75 to the right.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(hulls[static_cast<std::size_t>(i)]->vars.origin.x, expected[i].x, 0.01f) << i;
        EXPECT_NEAR(hulls[static_cast<std::size_t>(i)]->vars.origin.y, expected[i].y, 0.01f) << i;
        EXPECT_EQ(hulls[static_cast<std::size_t>(i)]->vars.solid, SOLID_BBOX);
        EXPECT_FLOAT_EQ(hulls[static_cast<std::size_t>(i)]->vars.renderamt, 0.f);
    }
    const std::vector<edict_s*> spores = S().FindByClass("xen_spore_large");
    ASSERT_EQ(spores.size(), 1u);
    // The spore's own box begins 110 above its origin, which leaves the space below to the hulls.
    EXPECT_EQ(spores[0]->vars.mins, Vector(-48, -48, 110));
}

}  // namespace
}  // namespace host_test
