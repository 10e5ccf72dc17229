// The material table read from the materials file, and footsteps by surface.
#include <string>

#include "pm_test.h"

namespace pmtest {
namespace {

using MaterialsTest = MovementTest;

TEST_F(MaterialsTest, LooksUpTheLoadedTable) {
    struct Case {
        const char* name;
        char letter;
    };
    // C is also the answer for a name that is not found, so a rejected line shows up as C instead
    // of its own letter; lastline would give L if it were stored. The name longtexture has 11
    // characters and must not match the stored 12, so a shared beginning is not enough.
    const Case cases[] = {
        {"concrete", 'C'}, {"METAL1", 'M'}, {"Dirt1", 'D'}, {"vent1", 'V'}, {"grate1", 'G'},
        {"tile1", 'T'}, {"slosh1", 'S'},
        {"wood", 'W'},                          // a lower-case letter is stored upper-cased
        {"mixedcase", 'M'},                     // names compare case-blind
        {"spaced", 'D'},                        // white space around the fields
        {"longtexturen", 'Z'},                  // stored cut to 12 characters
        {"longtexturename_is_cut_more", 'Z'},   // a longer name matches its first 12
        {"longtexture", 'C'},
        {"X", 'C'},                             // a line with only a letter adds nothing
        {"digitstart", 'C'},                    // not a letter: a comment
        {"slashstart", 'C'},
        {"lastline", 'C'},                      // no line ending after the name
        {"", 'C'},
        {nullptr, 'C'},
    };
    for (const Case& c : cases) EXPECT_EQ(PM_FindTextureType(c.name), c.letter) << (c.name ? c.name : "(null)");
}

// The sample points into a buffer that the next StepOn call overwrites, so check one result before
// asking for another. It is empty when the command made no sound or more than one.
struct Step {
    const char* sample;
    float volume;
    int interval;
};

// One command on a floor of the given texture at the given speed, in single player.
Step StepOn(const char* texture, float speed, std::initializer_list<int> randoms = {}) {
    World w;
    w.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, texture);
    pmove_s& rec = w.Record();
    rec.is_multiplayer = 0;
    rec.origin = {0, 0, 36};
    rec.velocity = {speed, 0, 0};
    // Queued numbers are handed out in order to the random draws of the movement code, which makes
    // the choice of sample predictable.
    w.randoms.assign(randoms.begin(), randoms.end());
    w.Move();
    // Static because the returned pointer must outlive both this call and the world whose sound
    // list it was copied from.
    static std::string sample;
    if (w.sounds.size() != 1) return {"", 0.0f, rec.step_sound_time};
    sample = w.sounds[0].sample;
    EXPECT_EQ(w.sounds[0].channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(w.sounds[0].attenuation, ATTN_NORM);
    return {sample.c_str(), w.sounds[0].volume, rec.step_sound_time};
}

TEST_F(MaterialsTest, FootstepBySurfaceAndSpeed) {
    struct Case {
        const char* texture;
        const char* sample;  // left foot first, foot variant 0
        float walk, run;
    };
    // Speed 150 counts as walking and 300 as running, which adds 0.3 to the volume and shortens
    // the interval from 400 to 300. Wood has its own letter in the table but sounds like concrete,
    // as does a texture that is not listed.
    const Case cases[] = {
        {"concrete", "player/pl_step2.wav", 0.2f, 0.5f},  {"metal1", "player/pl_metal2.wav", 0.2f, 0.5f},
        {"dirt1", "player/pl_dirt2.wav", 0.25f, 0.55f},   {"vent1", "player/pl_duct2.wav", 0.4f, 0.7f},
        {"grate1", "player/pl_grate2.wav", 0.2f, 0.5f},   {"slosh1", "player/pl_slosh2.wav", 0.2f, 0.5f},
        {"wood", "player/pl_step2.wav", 0.2f, 0.5f},      {"unlisted", "player/pl_step2.wav", 0.2f, 0.5f},
    };
    for (const Case& c : cases) {
        const Step walking = StepOn(c.texture, 150);
        EXPECT_STREQ(walking.sample, c.sample) << c.texture;
        EXPECT_FLOAT_EQ(walking.volume, c.walk) << c.texture;
        EXPECT_EQ(walking.interval, 400);
        const Step running = StepOn(c.texture, 300);
        EXPECT_STREQ(running.sample, c.sample) << c.texture;
        EXPECT_FLOAT_EQ(running.volume, c.run) << c.texture;
        EXPECT_EQ(running.interval, 300);
    }
    EXPECT_STREQ(StepOn("concrete", 150, {1}).sample, "player/pl_step4.wav");
    // A tile step uses two draws, so both are queued: 0 then 3 gives tile2, while 1 then 0 gives
    // tile5.
    EXPECT_STREQ(StepOn("tile1", 150, {0, 3}).sample, "player/pl_tile2.wav");
    EXPECT_STREQ(StepOn("tile1", 150, {1, 0}).sample, "player/pl_tile5.wav");
    EXPECT_STREQ(StepOn("concrete", 0).sample, "") << "standing still makes no step";
}

TEST_F(MaterialsTest, TexturePrefixesAreStripped) {
    struct Case {
        const char* texture;
        const char* name;
        char letter;
    };
    // A leading - or + goes together with the character after it, then one of {, !, ~ or a space
    // is dropped: -0!grate1 loses -0 and then the !. A lone - has no second character and must end
    // as an empty name, which reads as C. What remains is cut to 12 characters before the lookup.
    const Case cases[] = {
        {"-0metal1", "metal1", 'M'},  {"+1dirt1", "dirt1", 'D'},     {"{vent1", "vent1", 'V'},
        {"-0!grate1", "grate1", 'G'}, {"+a~slosh1", "slosh1", 'S'},  {" tile1", "tile1", 'T'},
        {"-", "", 'C'},               {"longtexturename_is_cut", "longtexturen", 'Z'},
    };
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, c.texture);
        w.Record().origin = {0, 0, 36};
        w.Move();
        EXPECT_STREQ(w.Record().texture_name, c.name) << c.texture;
        EXPECT_EQ(w.Record().texture_type, c.letter) << c.texture;
    }
}

// Speed 200 is too slow to be heard and 300 is muted by the footsteps setting, yet in all three
// cases the timer is set and step_left ends as 1. Muting therefore changes only the sound, not the
// rhythm of the steps.
TEST_F(MaterialsTest, MultiplayerHearsOnlyFastOrClimbingSteps) {
    struct Case {
        float speed;
        int footsteps;
        bool heard;
    };
    const Case cases[] = {{200, 1, false}, {250, 1, true}, {300, 0, false}};
    for (const Case& c : cases) {
        World w;
        w.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, "metal1");
        w.Settings().footsteps = c.footsteps;
        w.Record().origin = {0, 0, 36};
        w.Record().velocity = {c.speed, 0, 0};
        w.Move();
        EXPECT_EQ(w.sounds.size(), c.heard ? 1u : 0u) << "speed " << c.speed;
        EXPECT_EQ(w.Record().step_sound_time, c.speed < 210 ? 400 : 300) << "the timer runs either way";
        EXPECT_EQ(w.Record().step_left, 1);
    }
}

TEST_F(MaterialsTest, DuckedStepsAreSlowerAndQuieter) {
    StandOnFloor();
    r().is_multiplayer = 0;
    // Flag, hull, eye height and origin together describe a finished duck: the origin is 18 above
    // the floor instead of 36. The duck button is held below so that the player does not stand up
    // during the command.
    r().flags |= FL_DUCKING;
    r().hull = 1;
    r().view_ofs.z = 12;
    r().origin.z = 18;
    r().velocity = {70, 0, 0};
    Input(0, 0, IN_DUCK);
    world.Move();
    ASSERT_EQ(world.sounds.size(), 1u);
    // The walking volume 0.2 is scaled by 0.35, which gives 0.07.
    EXPECT_FLOAT_EQ(world.sounds[0].volume, 0.2f * 0.35f);
    EXPECT_EQ(r().step_sound_time, 500);  // 400 + 100
}

TEST_F(MaterialsTest, WadingSkipsOneStepInFour) {
    StandOnFloor();
    world.AddWater({-4096, -4096, -64}, {4096, 4096, 20});  // above the knees, below the waist
    r().is_multiplayer = 0;
    r().velocity = {150, 0, 0};
    Input(150);
    // 480 commands of 10 ms make 4800 ms, or eight steps at 600 ms. Two of them are skipped, which
    // leaves the six counted below. The input equals the starting speed, so the pace stays at a
    // walk.
    world.MoveFor(480);  // eight steps, 600 ms apart
    ASSERT_EQ(r().waterlevel, 1);
    int wades = 0;
    for (const Sound& s : world.sounds) {
        ASSERT_EQ(s.sample.rfind("player/pl_wade", 0), 0u) << s.sample;
        EXPECT_FLOAT_EQ(s.volume, 0.65f);
        wades++;
    }
    EXPECT_EQ(wades, 6);
}

}  // namespace
}  // namespace pmtest
