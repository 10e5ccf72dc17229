// The level's geometry: maps/NAME.map parsed and compiled into convex
// brushes, and the collision queries the engine answers from them.
//
// Map format: entity blocks of "key" "value" pairs and brushes of three-point
// planes "( x y z ) ( x y z ) ( x y z ) TEXTURE ..." (texture alignment, with
// or without axes, is read and ignored). World brushes are model "*0"; each
// brush entity's brushes become "*N" in order and its "model" key is set to
// "*N". An "angle" key becomes "angles" "0 v 0".
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/edict.h"

namespace host {

struct MapKey {
    std::string key, value;
};

struct MapEntity {
    std::vector<MapKey> keys;  // file order; compiled keys (model, angles) already applied
    int line = 0;              // where its block starts
    std::string Get(const std::string& key) const;
};

struct Plane {
    Vector normal;  // outward
    float dist;     // normal . p = dist on the plane
    std::string texture;
};

struct Brush {
    std::vector<Plane> planes;
    int contents;  // CONTENTS_* from the textures (H9)
    bool clip;     // "clip": solid to hulls 1-3 only
    Vector mins, maxs;
};

struct Submodel {
    std::vector<Brush> brushes;
    Vector mins, maxs;    // bounds of its brushes (relative to the map origin)
    Vector origin;        // the "origin" brush centre, or zero
};

// What a trace asks of the entities of the level; the runtime answers it.
struct TraceEntity {
    edict_s* edict;
    int submodel;  // >= 0 for a brush model, else -1 (a box from origin+mins..maxs)
};

struct TraceRequest {
    Vector start, end;
    Vector mins, maxs;  // the hull box (zero for a point)
    int hullNumber = 0;  // engine numbering: 0 point, 1 standing, 2 large, 3 ducked
    int noMonsters = 0;  // 0, 1 ignore monsters, 2 missile; bit 0x100 ignore glass
    edict_s* ignore = nullptr;
};

class World {
public:
    // Parses and compiles map text. On failure, error reads "FILE:LINE: reason"
    // and the world is left empty.
    bool Load(const std::string& text, const std::string& fileName, std::string& error);
    void Clear();

    const std::vector<MapEntity>& Entities() const { return entities_; }
    const std::vector<Submodel>& Submodels() const { return submodels_; }
    // "*N" → N, else -1.
    static int SubmodelNumber(const char* modelName);

    // Contents of a point: world brushes, then brush entities whose skin is a
    // contents code (the runtime lists them). trueContents gives currents -9..-14.
    int PointContents(const Vector& p, int* trueContents = nullptr) const;

    // Sweeps the box against the world and every listed entity. The edicts
    // list is the runtime's: solid ones in number order.
    void Trace(const TraceRequest& request, const std::vector<TraceEntity>& entities, edict_s* worldEdict,
               TraceResult& result) const;
    // Sweeps against one entity only (TraceModel).
    void TraceOne(const TraceRequest& request, const TraceEntity& entity, TraceResult& result) const;
    // The texture of the face a line hits on one entity (world when submodel 0); null when nothing.
    const char* TraceTexture(int submodel, const Vector& entityOrigin, const Vector& start, const Vector& end) const;

    // Liquid contents for brush entities with a contents skin: the runtime sets these each query.
    struct ContentsBrushEntity {
        int submodel;
        Vector origin;
        int contents;
    };
    std::vector<ContentsBrushEntity> contentsEntities;

private:
    std::vector<MapEntity> entities_;
    std::vector<Submodel> submodels_;
};

}  // namespace host
