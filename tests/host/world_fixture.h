// A world, a world edict and hand-made entity records for collision tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/map_builder.h"
#include "host/world.h"

// Readable vectors in failure messages.
inline void PrintTo(const Vector& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace worldtest {

struct Scene {
    host::World world;
    edict_s worldEdict{};
    std::deque<edict_s> edicts;  // stable addresses
    std::vector<host::TraceEntity> list;

    void Load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(world.Load(text, "maps/test.map", error)) << error;
    }

    // A zeroed record with a box; solid 3 unless changed.
    edict_s* AddBox(const Vector& origin, const Vector& mins, const Vector& maxs, int flags = 0) {
        edicts.emplace_back();
        edict_s* e = &edicts.back();
        e->vars.origin = origin;
        e->vars.mins = mins;
        e->vars.maxs = maxs;
        e->vars.solid = SOLID_SLIDEBOX;
        e->vars.flags = flags;
        list.push_back({e, -1});
        return e;
    }

    // A brush entity for submodel "*N" of the loaded map.
    edict_s* AddBrush(int submodel, const Vector& origin = Vector(), const Vector& angles = Vector()) {
        edicts.emplace_back();
        edict_s* e = &edicts.back();
        e->vars.origin = origin;
        e->vars.angles = angles;
        e->vars.solid = SOLID_BSP;
        list.push_back({e, submodel});
        return e;
    }

    TraceResult Line(const Vector& start, const Vector& end, int noMonsters = 0, edict_s* ignore = nullptr,
                     int groupMask = 0, int groupOp = 0) const {
        host::TraceRequest r;
        r.start = start;
        r.end = end;
        r.noMonsters = noMonsters;
        r.ignore = ignore;
        r.groupMask = groupMask;
        r.groupOp = groupOp;
        return Traced(r);
    }

    TraceResult Hull(const Vector& start, const Vector& end, int hull, edict_s* ignore = nullptr) const {
        host::TraceRequest r;
        r.start = start;
        r.end = end;
        r.hullNumber = hull;
        r.ignore = ignore;
        return Traced(r);
    }

    // The request against the scene's entities, the world edict standing in for the world.
    TraceResult Traced(const host::TraceRequest& r) const {
        TraceResult tr;
        world.Trace(r, list, const_cast<edict_s*>(&worldEdict), tr);
        return tr;
    }
};

// A closed room to trace in: inside -512..512 on x and y, floor z 0, top z 256.
inline host::MapBuilder Room() {
    host::MapBuilder b;
    b.Room({-512, -512, 0}, {512, 512, 256});
    return b;
}

}  // namespace worldtest
