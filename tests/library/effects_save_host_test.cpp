// Effect entities across a saved game, through the host: a laser keeps its
// end sprite (one, and still its own) and a persistent beam its ends.
#include <gtest/gtest.h>

#include <string>

#include "library/effects_host.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Checks that the links between effect entities hold after a save and a load. The one test builds
// a laser with an end sprite and a beam between two named entities, lets them run, saves and
// loads. It then looks everything up again by class or name and compares fields, and uses the
// laser to see that it still controls its sprite.
class EffectsSaveTest : public WithGameDir<EffectsTest> {};

TEST_F(EffectsSaveTest, ALaserKeepsItsOwnEndSpriteAndABeamItsEndsAcrossASave) {
    host::MapBuilder map = Room();
    map.PointEntity("info_target", Vector(200, 0, 60), {{"targetname", "aim"}});
    map.PointEntity("env_laser", Vector(-200, 0, 60),
                    {{"targetname", "laser"}, {"texture", "sprites/laserbeam.spr"}, {"LaserTarget", "aim"},
                     {"EndSprite", "sprites/glow01.spr"}, {"spawnflags", "1"}});
    map.PointEntity("info_target", Vector(-100, 100, 60), {{"targetname", "a"}});
    map.PointEntity("env_sprite", Vector(100, 100, 60), {{"targetname", "b"}, {"model", "sprites/glow04.spr"}});
    map.PointEntity("env_beam", Vector(0, 100, 200),
                    {{"targetname", "ray"}, {"texture", "sprites/laserbeam.spr"}, {"LightningStart", "a"},
                     {"LightningEnd", "b"}, {"spawnflags", "1"}});
    ASSERT_TRUE(StartMap(map));
    S().RunSeconds(0.3f);
    ASSERT_TRUE(S().Save("effects"));
    ASSERT_TRUE(S().Load("effects"));
    S().RunSeconds(0.3f);

    // A laser that made a second end sprite on restoring would raise the count to 3.
    const auto sprites = S().FindByClass("env_sprite");
    ASSERT_EQ(sprites.size(), 2u) << "the laser's sprite and the beam's end, no more";
    edict_s* laser = Named("laser");
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->vars.angles, Vector(200, 0, 60));
    // The sprite that is not "b" is the laser's, whichever order the search returns them in.
    edict_s* end = sprites[0] == Named("b") ? sprites[1] : sprites[0];
    EXPECT_EQ(end->vars.origin, Vector(200, 0, 60));
    EXPECT_EQ(end->vars.effects, 0);
    Use("laser");
    EXPECT_EQ(laser->vars.effects, EF_NODRAW);
    EXPECT_EQ(end->vars.effects, EF_NODRAW) << "the restored laser still switches its own sprite";

    edict_s* beam = Named("ray");
    ASSERT_NE(beam, nullptr);
    // The low 4 bits of rendermode hold the beam's type; 1 is a point at one end and an entity at
    // the other.
    EXPECT_EQ(beam->vars.rendermode & 0x0F, 1);
    EXPECT_EQ(beam->vars.origin, Vector(-100, 100, 60));
    // The low 12 bits of skin hold the end entity's index, which must match the one "b" has after
    // the load.
    EXPECT_EQ(beam->vars.skin & 0x0FFF, Number(Named("b")));
    EXPECT_EQ(beam->vars.aiment, Named("b"));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
