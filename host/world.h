// The level's geometry: maps/NAME.map parsed and compiled into convex
// brushes, and the collision queries the engine answers from them.
//
// Map format: entity blocks of "key" "value" pairs and brushes of three-point
// planes "( x y z ) ( x y z ) ( x y z ) TEXTURE ..." (texture alignment, with
// or without [ axis ] groups, is read and ignored; "//" starts a comment).
// A texture name may be quoted to keep leading spaces.
//
// Plane convention: for the points p1 p2 p3 of a face, the outward normal is
// normalize((p3 - p1) x (p2 - p1)); seen from outside the brush the three
// points run clockwise. The brush is the space behind all its planes.
//
// Compiling: the worldspawn's brushes are model "*0"; each brush entity's
// brushes become "*N" in file order and its "model" key is set to "*N". A
// brush with an "origin" texture marks the entity's rotation centre: the
// "origin" key becomes that centre, the other brushes are stored relative to
// it, and the origin brush itself is dropped. An "angle" key becomes "angles"
// "0 v 0" (-1: "-90 0 0", up; -2: "90 0 0", down).
//
// Contents of a brush: the first face (in file order) whose texture names
// special contents decides: "sky", "clip", "origin", "translucent", or a
// liquid ("!" or "*" prefix: lava, slime, the six currents, else water). A
// brush with only ordinary textures is solid. Names compare case-blind.
//
// Collision: a point is inside a brush only strictly behind every plane, so
// boxes that only touch do not overlap. Solid, sky and translucent brushes
// stop every trace; clip brushes stop box traces only; liquids never stop.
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
    std::vector<MapKey> keys;  // file order; compiled keys (model, angles, origin) already applied
    int line = 0;              // where its block starts
    std::string Get(const std::string& key) const;  // "" when absent
    bool Has(const std::string& key) const;
};

struct Plane {
    Vector normal;  // outward
    float dist;     // normal . p = dist on the plane
    std::string texture;
};

struct Brush {
    std::vector<Plane> planes;
    int contents;  // CONTENTS_* from the textures; CONTENTS_CLIP for clip brushes
    bool clip;     // "clip": solid to hulls 1-3 only
    Vector mins, maxs;
    std::vector<Vector> vertices;  // corners, for the bounds of a rotated brush
    int line = 0;                  // where the brush starts in the map text
};

struct Submodel {
    std::vector<Brush> brushes;
    Vector mins, maxs;  // bounds of its brushes in its own frame (relative to origin)
    Vector origin;      // the "origin" brush centre, or zero
};

// What a trace asks of the entities of the level; the runtime answers it.
struct TraceEntity {
    edict_s* edict;
    int submodel;      // >= 0 for a brush model, else -1 (a box from origin+mins..maxs)
    int hitgroup = 0;  // reported when this entity is hit (a test may force one)
};

struct TraceRequest {
    Vector start, end;
    Vector mins, maxs;   // the box for hullNumber 0 (zero for a point)
    int hullNumber = 0;  // engine numbering: 0 point/own box, 1 standing, 2 large, 3 ducked
    int noMonsters = 0;  // 0, 1 ignore monsters, 2 missile; bit 0x100 ignore glass
    edict_s* ignore = nullptr;
    // SetTraceGroupMask: an entity with non-zero group_bits is skipped when
    // op 0 and bits & mask == 0, or op 1 and bits & mask != 0. Mask 0: off.
    int groupMask = 0;
    int groupOp = 0;
};

// Distance a trace stops short of the surface it hits.
constexpr float DIST_EPSILON = 0.03125f;

class World {
public:
    // Parses and compiles map text. On failure, error reads "FILE:LINE: reason"
    // and the world is left empty.
    bool Load(const std::string& text, const std::string& fileName, std::string& error);
    void Clear();

    const std::vector<MapEntity>& Entities() const { return entities_; }  // worldspawn first
    const std::vector<Submodel>& Submodels() const { return submodels_; }
    // "*N" → N, else -1.
    static int SubmodelNumber(const char* modelName);
    // The box of engine hull 0-3 (point, standing, large, ducked); false (and a zero box) for others.
    static bool HullBox(int hullNumber, Vector& mins, Vector& maxs);
    // CONTENTS_* for a texture name by the rules above (clip: CONTENTS_CLIP).
    static int TextureContents(const std::string& texture);

    // Contents of a point: world brushes, then brush entities whose skin is a
    // contents code (the runtime lists them). Currents answer -3; trueContents
    // gets -9..-14 for them (the same code otherwise). Clip brushes are empty.
    int PointContents(const Vector& p, int* trueContents = nullptr) const;
    // True when p is inside one of the submodel's brushes (clip brushes too),
    // the submodel moved to origin and turned by angles.
    bool PointInSubmodel(int submodel, const Vector& origin, const Vector& angles, const Vector& p) const;

    // Sweeps the box against the world and every listed entity. The edicts
    // list is the runtime's: solid ones in number order. Never hit: the world
    // edict in the list (the world is traced as geometry), free edicts, solid
    // 0 and 1, the ignored edict, what it owns and its owner. Entities with
    // FL_WORLDBRUSH pass the remaining filters: the group mask, ignore
    // monsters (boxes skipped), ignore glass (brush entities with a
    // rendermode skipped). Missiles see monster and player boxes 15 units
    // wider. A trace that starts in solid walks out of it (start_solid) and
    // stops at the next obstacle; one that never gets out is all_solid with
    // fraction 0. in_open / in_water: the centre line up to the stop.
    void Trace(const TraceRequest& request, const std::vector<TraceEntity>& entities, edict_s* worldEdict,
               TraceResult& result) const;
    // Sweeps against one entity only (TraceModel); no filtering.
    void TraceOne(const TraceRequest& request, const TraceEntity& entity, TraceResult& result) const;
    // The texture of the face a line hits on one entity (world when submodel 0); null when nothing.
    const char* TraceTexture(int submodel, const Vector& entityOrigin, const Vector& start, const Vector& end,
                             const Vector& entityAngles = Vector()) const;

    // Liquid contents for brush entities with a contents skin: the runtime sets these each query.
    struct ContentsBrushEntity {
        int submodel;
        Vector origin;
        int contents;
        Vector angles = Vector();
    };
    std::vector<ContentsBrushEntity> contentsEntities;

    // Hit groups of studio models: asked for a line trace that hits a box
    // entity whose TraceEntity gives no group. Unset: 0.
    std::function<int(const edict_s* hit, const Vector& start, const Vector& end)> hitGroupOf;

private:
    std::vector<MapEntity> entities_;
    std::vector<Submodel> submodels_;
};

}  // namespace host
