/*
 * Gives PM_Move a small world to run in, by filling a pmove_s record with settings, entities and
 * function pointers and answering those callbacks from stored brushes, water and ladders. The
 * pointers carry no world argument, so the callbacks that need world state reach it through
 * g_current, which the constructor and Move set. Geometry added through the Add methods is tested
 * by two routines: Inside for overlap and ClipToBrush for sweeps, both of which grow planes by the
 * moving box. What the movement code reports is appended to lists on the World for a test to read
 * afterwards. The materials text is shared by all worlds rather than held by one.
 */
#include "pm_world.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/const.h"
#include "pm_shared/pm_shared.h"

namespace pmtest {

const Vector kHullMins[4] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}, {-32, -32, -32}};
const Vector kHullMaxs[4] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}, {32, 32, 32}};

namespace {

// How far a sweep stops before the surface it hits.
constexpr float kStopDistance = 0.03125f;

// The callbacks use this without a null check, so a World must be alive whenever a record's
// functions are called.
World* g_current = nullptr;
// Neither the constructor nor the destructor touches this text, so what one test sets stays in
// force until SetMaterialsFile replaces it.
std::string g_materials;
// A marker address that only has to be non-null and differ from every Ladder address. Nothing here
// reads through it, and it must stay that way.
model_s* const kBrushModel = reinterpret_cast<model_s*>(static_cast<std::uintptr_t>(0x1000));

float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The plane moved out by the box, so the box's origin can be traced as a point.
float ExpandedDist(const Plane& plane, const Vector& mins, const Vector& maxs) {
    // Picks the box corner that reaches furthest against the normal, since that corner touches the
    // plane first. For a face at x = 100 with normal +x and a box from -16 to 16, the corner is
    // -16 and the result is 100 + 16 = 116, the origin's x at contact.
    Vector corner;
    for (int i = 0; i < 3; i++) corner[i] = plane.normal[i] < 0.0f ? maxs[i] : mins[i];
    return plane.dist - Dot(plane.normal, corner);
}

std::vector<Plane> BoxPlanes(const Vector& mins, const Vector& maxs) {
    // Each plane satisfies normal . p = dist, so the faces on the low side negate the coordinate:
    // a face at x = -50 has normal -x and dist 50.
    return {
        {{1, 0, 0}, maxs.x},  {{-1, 0, 0}, -mins.x}, {{0, 1, 0}, maxs.y},
        {{0, -1, 0}, -mins.y}, {{0, 0, 1}, maxs.z},  {{0, 0, -1}, -mins.z},
    };
}

bool Inside(const std::vector<Plane>& planes, const Vector& p, const Vector& mins, const Vector& maxs) {
    // One plane with the box on or in front of it is enough to be outside. With a floor top at z =
    // 0 the standing hull at z = 36 gives 36 - 36 = 0, which is not below 0, so standing on the
    // floor is no overlap.
    for (const Plane& plane : planes)
        if (!(Dot(plane.normal, p) - ExpandedDist(plane, mins, maxs) < 0.0f)) return false;
    return true;
}

// One brush against a swept box; narrows best when it is hit sooner.
void ClipToBrush(const Brush& brush, const Vector& start, const Vector& end, const Vector& mins,
                 const Vector& maxs, pm_trace_s& best) {
    // The sweep is inside the brush between the last plane it enters and the first plane it
    // leaves, as fractions of the move. The start values lie at or beyond the ends of the move, so
    // a real crossing replaces them.
    float enter = -1.0f;
    float leave = 1.0f;
    const Plane* hitPlane = nullptr;
    bool startOut = false;
    bool endOut = false;

    for (const Plane& plane : brush.planes) {
        const float dist = ExpandedDist(plane, mins, maxs);
        const float d1 = Dot(plane.normal, start) - dist;
        const float d2 = Dot(plane.normal, end) - dist;
        if (d1 >= 0.0f) startOut = true;
        if (d2 >= 0.0f) endOut = true;
        if (d1 >= 0.0f && d2 >= 0.0f) return;  // wholly in front of this plane: misses the brush
        // Behind this plane all the way, so the plane limits neither the entry nor the exit.
        if (d1 < 0.0f && d2 < 0.0f) continue;
        if (d1 > d2) {
            // Falling from z = 100 to 0 onto a floor at 0 with the standing hull gives d1 = 64 and
            // d2 = -36, so f = (64 - 0.03125) / 100 = 0.6396875 and the origin stops at z =
            // 36.03125.
            const float f = (d1 - kStopDistance) / (d1 - d2);
            if (f > enter) {
                enter = f;
                hitPlane = &plane;
            }
        } else {
            // Leaving through a plane: d1 is negative and so is the divisor, and the stop distance
            // makes the exit come slightly early.
            const float f = (d1 + kStopDistance) / (d1 - d2);
            if (f < leave) leave = f;
        }
    }

    // Starting inside never counts as hitting a face. If the end is outside, only start_solid is
    // set and the fraction stays, so the box can move out; if the end is inside too, the move is
    // blocked at fraction 0.
    if (!startOut) {
        best.start_solid = 1;
        if (!endOut) {
            best.all_solid = 1;
            best.fraction = 0.0f;
            best.entity = brush.entity;
        }
        return;
    }
    // The entry must come before the exit, or the path passes the brush by a corner. The strict
    // comparison with best.fraction keeps the earlier brush when two are hit equally soon.
    if (hitPlane && enter < leave && enter > -1.0f && enter < best.fraction) {
        // A start closer than the stop distance gives a negative entry, which becomes 0 so that
        // the box is never moved backwards.
        best.fraction = enter < 0.0f ? 0.0f : enter;
        best.plane_normal = hitPlane->normal;
        // This is the distance of the real face, not the one grown by the box.
        best.plane_dist = hitPlane->dist;
        best.entity = brush.entity;
    }
}

// --- Callbacks ---------------------------------------------------------------

const char* InfoValueForKey(const char* info, const char* key) {
    // Shared by all calls, so a caller must use or copy the answer before asking for another key.
    // A missing key gives an empty string, not null.
    static char value[256];
    value[0] = '\0';
    const size_t keyLength = std::strlen(key);
    const char* p = info;
    // Walks pairs of the form \key\value. Looking for b in \a\1\b\22 first reads a, moves p to the
    // backslash before b, then finds 22, whose length comes from strlen because no backslash
    // follows.
    while (*p == '\\') {
        const char* k = p + 1;
        const char* kEnd = std::strchr(k, '\\');
        if (!kEnd) break;
        const char* v = kEnd + 1;
        const char* vEnd = std::strchr(v, '\\');
        const size_t vLength = vEnd ? static_cast<size_t>(vEnd - v) : std::strlen(v);
        // Lengths are compared first so that a key does not match a longer one that begins with
        // it. The first matching pair wins.
        if (static_cast<size_t>(kEnd - k) == keyLength && std::strncmp(k, key, keyLength) == 0) {
            std::snprintf(value, sizeof value, "%.*s", static_cast<int>(vLength), v);
            return value;
        }
        if (!vEnd) break;
        p = vEnd;
    }
    return value;
}

void ParticleCallback(const float* point, int colour, float duration, int zPosition, int zVelocity) {
    g_current->particles.push_back({Vector(point), colour, duration, zPosition, zVelocity});
}

int TestPlayerPosition(const float* point, pm_trace_s* trace) { return g_current->TestPosition(Vector(point), trace); }

// Formats at once, because the arguments are gone after the caller's va_end. Text beyond 1023
// characters is cut off.
void Record(int level, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    g_current->prints.push_back({level, text});
}

// The first argument is ignored, and the text is recorded at the same level as ConsolePrint.
void PrintN(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(1, format, args);
    va_end(args);
}

void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(2, format, args);
    va_end(args);
}

void ConsolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(1, format, args);
    va_end(args);
}

double FloatTime() { return g_current->now; }

// Stores a copy of the trace, so the record stays as it was at the touch even if the caller reuses
// its trace.
void StuckTouchCallback(int hit, pm_trace_s* trace) { g_current->stuckTouches.push_back({hit, *trace}); }

int PointContentsCallback(const float* point, int* trueContents) {
    return g_current->PointContents(Vector(point), trueContents);
}

// Takes the out-parameter and drops the return value, because PointContents turns currents into
// plain water only in what it returns.
int TruePointContents(const float* point) {
    int contents = CONTENTS_EMPTY;
    g_current->PointContents(Vector(point), &contents);
    return contents;
}

int HullPointContents(pm_hull_s* hull, int, const float* point) {
    return g_current->LadderContents(hull, Vector(point));
}

// Reads the hull index on each call, so a change of hull in the middle of a move applies to the
// next trace. The two integer arguments have no effect here.
pm_trace_s PlayerTrace(const float* start, const float* end, int, int) {
    const pmove_s& record = g_current->Record();
    return g_current->SweepHull(Vector(start), Vector(end), record.hull_mins[record.hull], record.hull_maxs[record.hull]);
}

pm_trace_s* TraceLine(const float*, const float*, int, int, int) { return nullptr; }

// Takes queued values in order and clamps them to the range: a queued 9 asked for within 0 to 3
// answers 3. The clamped value is still used up.
int RandomLong(int low, int high) {
    auto& queue = g_current->randoms;
    if (queue.empty()) return low;
    const int value = queue.front();
    queue.pop_front();
    return value < low ? low : value > high ? high : value;
}

// Does not draw from the randoms queue, so float requests cannot shift the order of the integer
// answers.
float RandomFloat(float low, float) { return low; }

int ModelType(model_s*) { return 0; }

void ModelBounds(model_s* model, float* mins, float* maxs) { g_current->LadderBounds(model, mins, maxs); }

// The offset is zero because ladder bounds are already in world coordinates. An entity that is not
// one of this world's ladders gets null.
pm_hull_s* HullForBsp(pm_entity_s* entity, float* offset) {
    offset[0] = offset[1] = offset[2] = 0.0f;
    return const_cast<pm_hull_s*>(g_current->LadderHull(entity));
}

void TraceModel(pm_entity_s* entity, const float* start, const float* end, pm_trace_s* trace) {
    g_current->TraceLadder(entity, Vector(start), Vector(end), trace);
}

int FileSize(const char* name) {
    if (g_materials.empty() || std::strcmp(name, "sound/materials.txt") != 0) return -1;
    return static_cast<int>(g_materials.size());
}

// Allocates with malloc because FreeFile releases with free. The extra byte holds a terminator and
// is not counted in length, which is left untouched when there is no file.
unsigned char* LoadFile(const char* name, int, int* length) {
    const int size = FileSize(name);
    if (size < 0) return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + 1));
    std::memcpy(buffer, g_materials.data(), static_cast<size_t>(size));
    buffer[size] = '\0';
    if (length) *length = size;
    return buffer;
}

void FreeFile(void* buffer) { std::free(buffer); }

char* ReadLine(unsigned char* buffer, int size, int* position, char* line, int lineSize) {
    if (!buffer || !line || lineSize <= 0 || *position >= size) return nullptr;
    int last = size;
    // Leaves room for the terminator, so a long line is handed out in pieces: with lineSize 4,
    // abcdef comes back as abc and then def.
    if (last - *position > lineSize - 1) last = *position + lineSize - 1;
    int i = *position;
    bool stop = false;
    while (i < last && !stop) {
        // The newline is copied as part of the line. A last line without one ends at size instead.
        if (buffer[i] == '\n') stop = true;
        i++;
    }
    // Reached when lineSize is 1, which leaves no room for a character; returning a line here
    // would never advance the position.
    if (i == *position) return nullptr;
    const int length = i - *position;
    std::memcpy(line, buffer + *position, static_cast<size_t>(length));
    line[length] = '\0';
    *position = i;
    return line;
}

void PlaySound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
    g_current->sounds.push_back({channel, sample, volume, attenuation, flags, pitch});
}

const char* TraceTextureCallback(int ground, const float* start, const float* end) {
    return g_current->TraceTexture(ground, Vector(start), Vector(end));
}

void PlaybackEvent(int, int, unsigned short, float, float*, float*, float, float, int, int, int, int) {}

}  // namespace

World* Current() { return g_current; }

World::World() : record_(new pmove_s()) {
    g_current = this;

    settings_.gravity = 800.0f;
    settings_.stop_speed = 100.0f;
    settings_.max_speed = 320.0f;
    settings_.spectator_max_speed = 500.0f;
    settings_.accelerate = 10.0f;
    settings_.air_accelerate = 10.0f;
    settings_.water_accelerate = 10.0f;
    settings_.friction = 4.0f;
    settings_.edge_friction = 2.0f;
    settings_.water_friction = 1.0f;
    settings_.ent_gravity = 1.0f;
    settings_.bounce = 1.0f;
    settings_.step_size = 18.0f;
    settings_.max_velocity = 2000.0f;
    settings_.footsteps = 1;
    settings_.roll_angle = 0.0f;
    settings_.roll_speed = 200.0f;

    pmove_s& r = *record_;
    r.player_index = 0;
    r.is_multiplayer = 1;
    r.view_ofs = Vector(0, 0, 28);
    r.gravity = 1.0f;
    r.friction = 1.0f;
    r.movetype = MOVETYPE_WALK;
    // -1 stands for no entity, as in the traces, because index 0 is the world itself.
    r.ground_entity = -1;
    r.watertype = CONTENTS_EMPTY;
    r.max_speed = 320.0f;
    r.frame_time = 0.01f;
    input.duration = 10;
    // The record points into this object, which is one reason a World cannot be copied.
    r.settings = &settings_;
    for (int i = 0; i < 4; i++) {
        r.hull_mins[i] = kHullMins[i];
        r.hull_maxs[i] = kHullMaxs[i];
    }

    // Slot 0 is taken by the world, so the first AddEntity call answers 1, and brushes added with
    // the default entity belong to the world.
    r.phys_entity_count = 1;
    r.phys_entities[0].model = kBrushModel;
    r.phys_entities[0].solid = SOLID_BSP;

    r.info_value_for_key = InfoValueForKey;
    r.particle = ParticleCallback;
    r.test_player_position = TestPlayerPosition;
    r.print_n = PrintN;
    r.debug_print = DebugPrint;
    r.print = ConsolePrint;
    r.float_time = FloatTime;
    r.stuck_touch = StuckTouchCallback;
    r.point_contents = PointContentsCallback;
    r.true_point_contents = TruePointContents;
    r.hull_point_contents = HullPointContents;
    r.player_trace = PlayerTrace;
    r.trace_line = TraceLine;
    r.random_long = RandomLong;
    r.random_float = RandomFloat;
    r.model_type = ModelType;
    r.model_bounds = ModelBounds;
    r.hull_for_bsp = HullForBsp;
    r.trace_model = TraceModel;
    r.file_size = FileSize;
    r.load_file = LoadFile;
    r.free_file = FreeFile;
    r.read_line = ReadLine;
    r.run_functions = 1;
    r.play_sound = PlaySound;
    r.trace_texture = TraceTextureCallback;
    r.playback_event = PlaybackEvent;
}

World::~World() {
    // With two worlds alive, destroying the older one must not clear the pointer that the newer
    // one has set.
    if (g_current == this) g_current = nullptr;
}

void World::SetMaterialsFile(const std::string& text) { g_materials = text; }

// Only the entity record is made here. Its shape comes from AddBox with the returned index, and an
// entityIndex of 0 means that index is used for entity_index as well.
int World::AddEntity(bool brushModel, bool isPlayer, int entityIndex) {
    pmove_s& r = *record_;
    const int index = r.phys_entity_count++;
    pm_entity_s& pe = r.phys_entities[index];
    pe.model = brushModel ? kBrushModel : nullptr;
    pe.is_player = isPlayer ? 1 : 0;
    pe.entity_index = entityIndex ? entityIndex : index;
    pe.solid = brushModel ? SOLID_BSP : SOLID_BBOX;
    return index;
}

void World::AddBox(const Vector& mins, const Vector& maxs, const std::string& texture, int entity) {
    brushes_.push_back({BoxPlanes(mins, maxs), texture, entity});
}

void World::AddSlope(const Vector& mins, const Vector& maxs, float degrees, const std::string& texture) {
    // The extra plane cuts the box along a line through its lower edge at mins.x. At 45 degrees
    // the normal is about (-0.707, 0, 0.707), so 64 units along x the surface is 64 units up; the
    // box's own top still caps it.
    const float radians = degrees * 3.14159265358979f / 180.0f;
    Brush brush{BoxPlanes(mins, maxs), texture, 0};
    const Vector normal(-std::sin(radians), 0.0f, std::cos(radians));
    brush.planes.push_back({normal, Dot(normal, Vector(mins.x, 0.0f, mins.z))});
    brushes_.push_back(brush);
}

void World::AddWater(const Vector& mins, const Vector& maxs, int contents) {
    water_.push_back({mins, maxs, contents});
}

void World::AddLadder(const Vector& mins, const Vector& maxs) {
    ladders_.push_back({mins, maxs, pm_hull_s{}});
    // The ladder is stored first and its address taken afterwards, since the hull and the entity's
    // model pointer both lead back to the stored element. It is not added to brushes_, so ladders
    // never block a sweep.
    Ladder& ladder = ladders_.back();
    ladder.hull.engine_data = &ladder;
    pmove_s& r = *record_;
    pm_entity_s& pe = r.move_entities[r.move_entity_count++];
    pe.model = reinterpret_cast<model_s*>(&ladder);
    pe.skin = CONTENTS_LADDER;
    pe.solid = SOLID_NOT;
}

int World::AddPlayerBox(const Vector& origin, int entityIndex) {
    const int index = AddEntity(false, true, entityIndex);
    pm_entity_s& pe = record_->phys_entities[index];
    pe.origin = origin;
    pe.mins = kHullMins[0];
    pe.maxs = kHullMaxs[0];
    // The brush is fixed at the starting position in world coordinates; changing the entity's
    // origin later does not move it.
    AddBox(origin + kHullMins[0], origin + kHullMaxs[0], "", index);
    return index;
}

void World::Move(int server) {
    // Makes this world current again, so that tests can take turns between several worlds.
    g_current = this;
    record_->cmd = input;
    PM_Move(record_.get(), server);
}

void World::MoveFor(int count, int server) {
    for (int i = 0; i < count; i++) Move(server);
}

bool World::HasPrint(const std::string& text) const {
    for (const Print& print : prints)
        if (print.text == text) return true;
    return false;
}

// Tries each brush and keeps the nearest hit. With no hit the fraction stays 1, the entity -1 and
// the end position equals end.
pm_trace_s World::SweepHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs) const {
    pm_trace_s best{};
    best.fraction = 1.0f;
    best.entity = -1;
    for (const Brush& brush : brushes_) ClipToBrush(brush, start, end, mins, maxs, best);
    best.end_pos = start + (end - start) * best.fraction;
    return best;
}

// Answers the owner of the first overlapping brush in the order they were added, or -1. The trace
// is written only on an overlap.
int World::TestPosition(const Vector& point, pm_trace_s* trace) const {
    const pmove_s& r = *record_;
    for (const Brush& brush : brushes_) {
        if (!Inside(brush.planes, point, r.hull_mins[r.hull], r.hull_maxs[r.hull])) continue;
        if (trace) {
            *trace = pm_trace_s{};
            trace->all_solid = trace->start_solid = 1;
            trace->end_pos = point;
            trace->entity = brush.entity;
        }
        return brush.entity;
    }
    return -1;
}

int World::PointContents(const Vector& point, int* trueContents) const {
    int contents = CONTENTS_EMPTY;
    bool solid = false;
    for (const Brush& brush : brushes_) {
        // Brushes of other entities are left out, so a point inside a player box or a brush entity
        // does not read as solid.
        if (brush.entity == 0 && Inside(brush.planes, point, Vector(), Vector())) solid = true;
    }
    if (solid) {
        contents = CONTENTS_SOLID;
    } else {
        // The first volume holding the point wins, and a point exactly on a boundary is outside.
        for (const WaterVolume& water : water_) {
            if (point.x > water.mins.x && point.x < water.maxs.x && point.y > water.mins.y &&
                point.y < water.maxs.y && point.z > water.mins.z && point.z < water.maxs.z) {
                contents = water.contents;
                break;
            }
        }
    }
    // Must come before the rewrite below, or the caller would lose the current: contents of -9 are
    // stored here as -9 but returned as water.
    if (trueContents) *trueContents = contents;
    // Currents read as plain water; the true contents name the current.
    if (contents <= CONTENTS_CURRENT_0 && contents >= CONTENTS_CURRENT_DOWN) contents = CONTENTS_WATER;
    return contents;
}

const char* World::TraceTexture(int ground, const Vector& start, const Vector& end) const {
    if (ground < 0) return nullptr;
    const char* texture = nullptr;
    pm_trace_s best{};
    best.fraction = 1.0f;
    for (const Brush& brush : brushes_) {
        if (brush.entity != ground) continue;
        const float before = best.fraction;
        ClipToBrush(brush, start, end, Vector(), Vector(), best);
        // A lower fraction means this brush was hit sooner than the earlier ones. The pointer
        // refers to text inside brushes_, so it does not outlast a change to the geometry.
        if (best.fraction < before) texture = brush.texture.c_str();
    }
    return texture;
}

int World::LadderContents(const pm_hull_s* hull, const Vector& point) const {
    // Goes from the hull back to its ladder through the pointer AddLadder stored. The player's
    // whole box is tested, so with a ladder face at x = 100 the standing hull is on it once the
    // origin passes x = 84.
    const auto* ladder = static_cast<const Ladder*>(hull->engine_data);
    const pmove_s& r = *record_;
    return Inside(BoxPlanes(ladder->mins, ladder->maxs), point, r.hull_mins[r.hull], r.hull_maxs[r.hull])
               ? CONTENTS_LADDER
               : CONTENTS_EMPTY;
}

void World::TraceLadder(const pm_entity_s* entity, const Vector& start, const Vector& end, pm_trace_s* trace) const {
    // A line into the ladder brush: its face normal, with a fraction below 1.
    const auto* ladder = reinterpret_cast<const Ladder*>(entity->model);
    Brush brush{BoxPlanes(ladder->mins, ladder->maxs), "", 0};
    pm_trace_s best{};
    best.fraction = 1.0f;
    best.entity = -1;
    ClipToBrush(brush, start, end, Vector(), Vector(), best);
    best.end_pos = start + (end - start) * best.fraction;
    *trace = best;
}

void World::LadderBounds(const model_s* model, float* mins, float* maxs) const {
    for (const Ladder& ladder : ladders_) {
        if (reinterpret_cast<const model_s*>(&ladder) != model) continue;
        for (int i = 0; i < 3; i++) {
            mins[i] = ladder.mins[i];
            maxs[i] = ladder.maxs[i];
        }
        return;
    }
    // Any other model, the brush marker included, gets empty bounds at the origin.
    for (int i = 0; i < 3; i++) mins[i] = maxs[i] = 0.0f;
}

const pm_hull_s* World::LadderHull(const pm_entity_s* entity) const {
    for (const Ladder& ladder : ladders_)
        if (reinterpret_cast<const model_s*>(&ladder) == entity->model) return &ladder.hull;
    return nullptr;
}

void SetInfoKey(pmove_s& record, const char* key, const char* value) {
    // The new text is built apart from the buffer because snprintf must not read from the array it
    // writes. The pair is appended after those already there, and text that does not fit is cut
    // off.
    const std::string text = std::string(record.physics_info) + "\\" + key + "\\" + value;
    std::snprintf(record.physics_info, sizeof record.physics_info, "%s", text.c_str());
}

}  // namespace pmtest
