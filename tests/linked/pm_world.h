// A tiny callback world for driving the movement code alone: convex brushes
// (axis-aligned boxes and sloped wedges) owned by physics entities, water
// volumes, ladder volumes, a materials file, and recorders for everything
// the movement code says (sounds, prints, stuck touches, particles).
//
// Collision follows the engine's rules: a box overlaps a brush only when it
// lies strictly behind every plane (touching is free), and a sweep stops a
// small distance before the surface it hits.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/pmove.h"

namespace pmtest {

struct Plane {
    Vector normal;  // outward, unit length
    float dist;     // normal . p = dist on the plane
};

struct Brush {
    std::vector<Plane> planes;
    std::string texture;
    int entity = 0;  // phys_entities index that owns it
};

struct Sound {
    int channel;
    std::string sample;
    float volume;
    float attenuation;
    int flags;
    int pitch;
};

struct Print {
    int level;  // 1 console print, 2 debug print
    std::string text;
};

struct StuckTouch {
    int hit;
    pm_trace_s trace;
};

struct Particle {
    Vector point;
    int colour;
    float duration;
    int z_position, z_velocity;
};

struct WaterVolume {
    Vector mins, maxs;
    int contents;  // -3 water, -4 slime, -5 lava, -9..-14 currents
};

// Hull boxes in the module's numbering: 0 standing, 1 ducked, 2 point, 3 large.
extern const Vector kHullMins[4];
extern const Vector kHullMaxs[4];

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    pmove_s& Record() { return *record_; }
    move_settings_s& Settings() { return settings_; }

    // Geometry. Entity 0 is the world; AddEntity makes a brush entity (with a
    // model) or a box entity (no model) and answers its phys_entities index.
    int AddEntity(bool brushModel, bool isPlayer = false, int entityIndex = 0);
    void AddBox(const Vector& mins, const Vector& maxs, const std::string& texture = "floor", int entity = 0);
    // A wedge over [mins, maxs] whose top rises along +x at the given angle
    // in degrees from the bottom edge at mins.x.
    void AddSlope(const Vector& mins, const Vector& maxs, float degrees, const std::string& texture = "floor");
    void AddWater(const Vector& mins, const Vector& maxs, int contents = -3);
    // A ladder brush in move_entities (skin -16).
    void AddLadder(const Vector& mins, const Vector& maxs);
    // A player box entity at origin with the standing hull.
    int AddPlayerBox(const Vector& origin, int entityIndex);

    // The materials file served by the file callbacks; empty = no file.
    static void SetMaterialsFile(const std::string& text);

    // The command sent every time, as a client sends one per frame; the
    // movement code rewrites the record's copy.
    usercmd_s input{};

    // Runs one command through PM_Move on the server (or the client side).
    void Move(int server = 1);
    // Runs count commands of the same duration.
    void MoveFor(int count, int server = 1);

    // The values the next random_long calls answer (else the low bound).
    std::deque<int> randoms;
    double now = 1.0;  // float_time answers this

    std::vector<Sound> sounds;
    std::vector<Print> prints;
    std::vector<StuckTouch> stuckTouches;
    std::vector<Particle> particles;
    bool HasPrint(const std::string& text) const;

    // Callback bodies (public so the plain function pointers can reach them).
    pm_trace_s SweepHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs) const;
    int TestPosition(const Vector& point, pm_trace_s* trace) const;
    int PointContents(const Vector& point, int* trueContents) const;
    const char* TraceTexture(int ground, const Vector& start, const Vector& end) const;
    int LadderContents(const pm_hull_s* hull, const Vector& point) const;
    void TraceLadder(const pm_entity_s* entity, const Vector& start, const Vector& end, pm_trace_s* trace) const;
    void LadderBounds(const model_s* model, float* mins, float* maxs) const;
    const pm_hull_s* LadderHull(const pm_entity_s* entity) const;

private:
    struct Ladder {
        Vector mins, maxs;
        pm_hull_s hull;
    };

    std::unique_ptr<pmove_s> record_;
    move_settings_s settings_{};
    std::vector<Brush> brushes_;
    std::vector<WaterVolume> water_;
    std::deque<Ladder> ladders_;  // stable addresses: the hull records point into it
};

// The world the callbacks answer from (one at a time).
World* Current();

// The text of a record's physics_info with one key set.
void SetInfoKey(pmove_s& record, const char* key, const char* value);

}  // namespace pmtest
