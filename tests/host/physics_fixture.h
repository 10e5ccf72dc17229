// Movers for the physics tests: probe entities with a box, a move type and a
// velocity, in the probe fixture's rooms.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {

inline std::string VectorText(const Vector& v) {
    char text[96];
    std::snprintf(text, sizeof(text), "%g %g %g", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

class PhysicsTest : public ProbeTest {
protected:
    // A probe with a cube box of the given half size.
    edict_s* Mover(int movetype, const Vector& origin, const Vector& velocity = Vector(), int solid = SOLID_BBOX,
                   float half = 8.f, const Keys& extra = {}) {
        Keys keys = {{"movetype", std::to_string(movetype)},
                     {"solid", std::to_string(solid)},
                     {"origin", VectorText(origin)},
                     {"mins", VectorText(Vector(-half, -half, -half))},
                     {"maxs", VectorText(Vector(half, half, half))}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        edict_s* e = Spawn("probe", keys);
        if (e) e->vars.velocity = velocity;
        return e;
    }

    // Runs frames until done() holds; the number of frames run, or -1.
    int RunUntil(const std::function<bool()>& done, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            RunFrames(1);
            if (done()) return frame;
        }
        return -1;
    }

    static bool AtRest(const edict_s* e) {
        return (e->vars.flags & FL_ONGROUND) && e->vars.velocity == Vector();
    }

    edict_s* World() { return S().Edict(0); }
};

}  // namespace host_test
