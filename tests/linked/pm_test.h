// The fixture of the movement tests: a fresh callback world with the
// server's default movement settings, and the movement code initialised
// once for the process (each test normally runs in a process of its own).
#pragma once

#include <gtest/gtest.h>

#include "common/const.h"
#include "pm_shared/pm_local.h"
#include "pm_shared/pm_shared.h"
#include "pm_world.h"

namespace pmtest {

// One materials file for every test: good lines and every kind of bad one.
inline const char* const kMaterials =
    "// materials of the movement tests\n"
    "C concrete\n"
    "M metal1\n"
    "D dirt1\n"
    "V vent1\n"
    "G grate1\n"
    "T tile1\n"
    "S slosh1\n"
    "w wood\n"
    "m MixedCase\n"
    "   D   spaced\t\n"
    "\n"
    "X\n"
    "Z longtexturename_is_cut\n"
    "1 digitstart\n"
    "/ slashstart\n"
    "L lastline";

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::SetMaterialsFile(kMaterials);
        if (!pm_shared_initialized) PM_Init(&world.Record());
    }

    pmove_s& r() { return world.Record(); }

    // A big floor whose top is at z = 0 (texture given), the player standing on it.
    void StandOnFloor(const char* texture = "concrete") {
        world.AddBox({-4096, -4096, -64}, {4096, 4096, 0}, texture);
        r().origin = {0, 0, 36};
        r().ground_entity = 0;
        r().flags |= FL_ONGROUND;
    }

    // Holds the given command inputs (view straight along +x).
    void Input(float forward, float side = 0.0f, int buttons = 0, float up = 0.0f) {
        world.input.forward_speed = forward;
        world.input.side_speed = side;
        world.input.up_speed = up;
        world.input.button = static_cast<unsigned short>(buttons);
    }

    float HorizontalSpeed() { return r().velocity.Length2D(); }

    World world;
};

}  // namespace pmtest
