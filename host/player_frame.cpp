// Player frames: each client's user command runs through the module's
// movement code on a movement record the host fills from the player's
// entity and the world around it, and the result is copied back. The 27
// movement callbacks answer from the host's world.
//
// Brush models are placed at their origin and turned by their angles about
// it in the hull-point and model traces, as the traces of the world place
// them (a turned ladder or water brush is where it is drawn).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clients.h"
#include "common/const.h"
#include "common/pmove.h"
#include "geometry.h"
#include "info_buffer.h"
#include "runtime.h"

namespace host {

namespace {

// The record lives as long as the process: the movement code keeps the
// pointer it was initialised with.
pmove_s g_pmove;
// The record's settings pointer aims here. FillSettings rewrites it before each move, so a changed
// console variable takes effect with the next command.
move_settings_s g_settings;
// Set just before the single PM_Init call and not cleared again, so a level change does not
// initialise the movement code a second time.
bool g_pmInitialised = false;

// Set only around PM_Move. Sweeps ignore this entity and PlaySound emits from it; while it is
// null, PlaySound does nothing.
edict_s* g_mover = nullptr;  // the player whose command runs
// Rebuilt for each command along with the physics list. It turns an entity the world trace hit, or
// the one the player stands on, back into the index the movement code works with.
std::vector<int> g_physIndex;  // edict number -> phys_entities index, -1 none
// Scratch list of SweepPlayer, kept between calls so that its storage is reused.
std::vector<TraceEntity> g_traceList;

// What a brush model pointer of the record stands for.
struct BrushModel {
    int submodel;
};
// Element i holds submodel i. Addresses of the elements are handed out as model_s pointers, so a
// resize makes the old ones stale; MovePlayer resizes before it fills the entity lists.
std::vector<BrushModel> g_models;

// The pointer is only a token: it really addresses a BrushModel, so the movement code can pass it
// around and compare it with null but must not read a model through it. Out of range gives null,
// which elsewhere means "no brush model, use the box".
model_s* ModelFor(int submodel) {
    if (submodel < 0 || submodel >= static_cast<int>(g_models.size())) return nullptr;
    return reinterpret_cast<model_s*>(&g_models[static_cast<std::size_t>(submodel)]);
}

// The way back from ModelFor. The number is checked against the world's present submodels, and
// null comes back for a null token or a number out of range, so callers test the result and not
// the token.
const Submodel* SubmodelOf(model_s* model) {
    if (!model) return nullptr;
    const int n = reinterpret_cast<BrushModel*>(model)->submodel;
    const auto& models = Runtime::Instance()->world.Submodels();
    return n >= 0 && n < static_cast<int>(models.size()) ? &models[static_cast<std::size_t>(n)] : nullptr;
}

Runtime& R() { return *Runtime::Instance(); }


// The movement code may write any number into hull. One outside the table falls back to hull 0, so
// the result can index hull_mins and hull_maxs directly.
int CurrentHull() {
    const int h = g_pmove.hull;
    return h < 0 || h >= PM_HULL_COUNT ? 0 : h;
}

// Translates a world trace into the movement code's form. The hit entity becomes its index in
// phys_entities: if edict 37 was entered fifth after the world, entity is 5. An entity that is not
// in the list, or no hit, gives -1.
pm_trace_s ToPm(const TraceResult& tr) {
    pm_trace_s t{};
    t.all_solid = tr.all_solid;
    t.start_solid = tr.start_solid;
    t.in_open = tr.in_open;
    t.in_water = tr.in_water;
    t.fraction = tr.fraction;
    t.end_pos = tr.end_pos;
    t.plane_normal = tr.plane_normal;
    t.plane_dist = tr.plane_dist;
    t.entity = -1;
    const int number = tr.hit ? R().edicts.NumberOf(tr.hit) : -1;
    if (number >= 0 && number < static_cast<int>(g_physIndex.size())) t.entity = g_physIndex[static_cast<std::size_t>(number)];
    t.hit_group = tr.hitgroup;
    return t;
}

// Sweeps the current hull's box against the physics entities.
pm_trace_s SweepPlayer(const Vector& start, const Vector& end, int ignored) {
    // The world treats a point that is not a number as lying in nothing.
    Runtime& r = R();
    g_traceList.clear();
    // Slot 0 is the world, which goes to Trace as its own argument below, so the list starts at 1.
    // An ignored index of -1 leaves nothing out.
    for (int i = 1; i < g_pmove.phys_entity_count; ++i) {
        if (i == ignored) continue;
        edict_s* e = r.edicts.At(g_pmove.phys_entities[i].entity_index);
        if (!e || e->free) continue;
        // With a brush model the entity is traced by its submodel; -1 stands for an entity without
        // one.
        const Submodel* brush = SubmodelOf(g_pmove.phys_entities[i].model);
        g_traceList.push_back(
            TraceEntity{e, brush ? reinterpret_cast<BrushModel*>(g_pmove.phys_entities[i].model)->submodel : -1, 0});
    }
    TraceRequest request;
    request.start = start;
    request.end = end;
    request.mins = g_pmove.hull_mins[CurrentHull()];
    request.maxs = g_pmove.hull_maxs[CurrentHull()];
    request.hullNumber = point_hull;  // the box given
    request.ignore = g_mover;
    TraceResult tr;
    r.world.Trace(request, g_traceList, r.edicts.At(0), tr);
    return ToPm(tr);
}

// Where a brush model stands: its origin, and its local axes in world
// space (forward, left, up) when it is turned.
struct Placement {
    Vector origin;
    bool turned = false;
    Vector col[3];

    // Zero angles leave turned false, so Normal returns the local normal untouched. Angles that
    // are not finite are treated the same way, which keeps them out of every plane computed later.
    static Placement At(const Vector& origin, const Vector& angles) {
        Placement p;
        p.origin = origin;
        if (angles.IsZero() || !Finite(angles)) return p;
        const Axes<float> axes = AnglesToAxes<float>(angles);
        p.turned = true;
        p.col[0] = Vector(axes.forward[0], axes.forward[1], axes.forward[2]);
        // The model's y axis points left while the axes give right, hence the sign.
        p.col[1] = -Vector(axes.right[0], axes.right[1], axes.right[2]);
        p.col[2] = Vector(axes.up[0], axes.up[1], axes.up[2]);
        return p;
    }
    // Takes a direction from model space to world space. The origin plays no part here; Grow adds
    // it to the plane's distance.
    Vector Normal(const Vector& local) const {
        return turned ? col[0] * local.x + col[1] * local.y + col[2] * local.z : local;
    }
};

// A plane of the model as it stands in the world, grown by a box: the box
// centred at p overlaps the brush when p is behind every grown plane.
struct GrownPlane {
    Vector normal;
    float dist;
};

// Moves the plane to where the model stands and pushes it out by the box, so that a box test
// becomes a point test. Example: normal (1,0,0), dist 64, origin x 100 and mins.x -16 give low =
// -16 and dist = 64 + 100 + 16 = 180. A box centred at x 180 has its near side at 164, exactly on
// the face.
GrownPlane Grow(const Plane& plane, const Placement& at, const Vector& mins, const Vector& maxs) {
    GrownPlane g;
    g.normal = at.Normal(plane.normal);
    float low = 0.f;  // the lowest n.b over the box's corners
    // For each axis the corner that lies deepest against the normal: mins where the normal is
    // positive, maxs otherwise.
    for (int i = 0; i < 3; ++i) low += g.normal[i] * (g.normal[i] > 0.f ? mins[i] : maxs[i]);
    g.dist = plane.dist + DotProduct(g.normal, at.origin) - low;
    return g;
}

// True when the box centred at p overlaps at least one brush. A box that just touches a plane
// counts as behind it, since only a distance above zero puts it outside.
bool InsideGrown(const Submodel& model, const Placement& at, const Vector& mins, const Vector& maxs, const Vector& p) {
    for (const Brush& b : model.brushes) {
        bool inside = true;
        for (const Plane& pl : b.planes) {
            const GrownPlane g = Grow(pl, at, mins, maxs);
            if (DotProduct(g.normal, p) - g.dist > 0.f) {
                inside = false;
                break;
            }
        }
        if (inside) return true;
    }
    return false;
}

// Every brush of the model counts, liquids and ladders too (their textures
// need not be solid).
void SweepModel(const Submodel& model, const Placement& at, const Vector& start, const Vector& end,
                const Vector& mins, const Vector& maxs, pm_trace_s& out) {
    // Everything in out is reset first, so a caller may sweep twice into the same trace and keep
    // only the second answer.
    out = pm_trace_s{};
    out.fraction = 1.f;
    out.entity = -1;
    for (const Brush& b : model.brushes) {
        // The part of the move inside the brush runs from enter to leave, as fractions of the way.
        // Enter starts at -1 so that a brush whose planes are not crossed inwards can be told
        // apart below.
        float enter = -1.f, leave = 1.f;
        bool startOut = false, endOut = false, miss = false;
        Vector normal;
        float dist = 0.f;
        for (const Plane& pl : b.planes) {
            const GrownPlane g = Grow(pl, at, mins, maxs);
            const float d = g.dist;
            const float d1 = DotProduct(g.normal, start) - d;
            const float d2 = DotProduct(g.normal, end) - d;
            if (d1 > 0.f) startOut = true;
            if (d2 > 0.f) endOut = true;
            // Starts in front of this plane and gets no nearer: the move cannot reach the brush,
            // whatever its other planes say.
            if (d1 > 0.f && d2 >= d1) {
                miss = true;
                break;
            }
            // Behind the plane all the way, so it limits nothing. With this case and the miss
            // above gone, d1 and d2 differ and the divisions below cannot be by zero.
            if (d1 <= 0.f && d2 <= 0.f) continue;
            if (d1 > d2) {
                // Crossing inwards; the latest such crossing is where the brush is entered. The
                // epsilon stops the move just short of the face: d1 = 10 and d2 = -10 give
                // slightly less than 0.5. If d2 is still well in front, as with d1 = 10 and d2 =
                // 5, f comes out near 2, beyond leave, and the brush is not hit.
                const float f = (d1 - DIST_EPSILON) / (d1 - d2);
                if (f > enter) {
                    enter = f;
                    normal = g.normal;
                    dist = d;
                }
            } else {
                // Crossing outwards; the earliest such crossing is where the brush is left.
                const float f = (d1 + DIST_EPSILON) / (d1 - d2);
                if (f < leave) leave = f;
            }
        }
        if (miss) continue;
        // Behind every plane at the start means the move begins inside this brush. It is only
        // marked; the other brushes can still shorten the move.
        if (!startOut) {
            out.start_solid = 1;
            if (!endOut) out.all_solid = 1;
            continue;
        }
        // Keeps the nearest hit over all brushes. A start closer to the face than the epsilon
        // gives a negative enter, which becomes 0 so that the move does not go backwards.
        if (enter < leave && enter > -1.f && enter < out.fraction) {
            out.fraction = enter < 0.f ? 0.f : enter;
            out.plane_normal = normal;
            out.plane_dist = dist;
        }
    }
    // Caught inside one brush from start to end: no movement, whatever the other brushes gave, and
    // end_pos below is then the start.
    if (out.all_solid) out.fraction = 0.f;
    out.end_pos = start + (end - start) * out.fraction;
}

// --- the callbacks ----------------------------------------------------------

const char* InfoValueForKey(const char* info, const char* key) { return InfoValueAnswer(info, key); }

void Particle(const float* point, int colour, float duration, int, int) {
    if (!point) return;
    R().Record("PM_Particle", {point[0], point[1], point[2], static_cast<float>(colour), duration});
}

// A sweep of no length: the box is tested where it stands. Returns -1 when the place is free (or
// point is null), otherwise the physics index of what holds it. When solid is found without a
// listed entity the world's index, 0, is given, so that the result does not read as free.
int TestPlayerPosition(const float* point, pm_trace_s* trace) {
    if (!point) return -1;
    const pm_trace_s t = SweepPlayer(Vector(point), Vector(point), -1);
    if (trace) *trace = t;
    if (!t.start_solid && !t.all_solid) return -1;
    return t.entity >= 0 ? t.entity : 0;
}

void PrintNothing(int, const char*, ...) {}

// The movement code's two prints: formatted with a bound, recorded at their level.
void PrintAtLevel(int level, const char* format, va_list args) {
    // Longer text is cut to 1023 characters and the terminator.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    R().log.ConsoleMessage(level, text);
}

void DebugPrint(const char* format, ...) SORREL_PRINTF(1, 2);
void DebugPrint(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    PrintAtLevel(at_aiconsole, format, args);
    va_end(args);
}

void Print(const char* format, ...) SORREL_PRINTF(1, 2);
void Print(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    PrintAtLevel(at_console, format, args);
    va_end(args);
}

// In seconds, unlike the record's own time field, which MovePlayer fills in milliseconds.
double FloatTime() { return static_cast<double>(R().globals.time); }

// A stuck player touches what holds it, with the rest of the touch list.
void StuckTouch(int hit, pm_trace_s* trace) {
    // Touches beyond the list's capacity are dropped.
    if (!trace || g_pmove.touch_count >= PM_MAX_TOUCHES) return;
    // One entry per entity: a second contact with the same one would make MovePlayer dispatch its
    // touch twice.
    for (int i = 0; i < g_pmove.touch_count; ++i)
        if (g_pmove.touch_list[i].entity == hit) return;
    pm_trace_s entry = *trace;
    entry.entity = hit;
    // The velocity at the moment of contact. MovePlayer puts it on the player while the touch
    // functions for this entry run.
    entry.delta_velocity = g_pmove.velocity;
    g_pmove.touch_list[g_pmove.touch_count++] = entry;
}

// A point that is not a number lies in nothing (the world answers so), and the
// movement code's own velocity check repairs such an origin.
int PointContentsCb(const float* point, int* trueContents) {
    // The second result is written even without a point, so the caller does not read an unset
    // value.
    if (!point) {
        if (trueContents) *trueContents = CONTENTS_EMPTY;
        return CONTENTS_EMPTY;
    }
    return R().PointContents(Vector(point), trueContents);
}

int TruePointContents(const float* point) {
    int contents = CONTENTS_EMPTY;
    if (point) R().PointContents(Vector(point), &contents);
    return contents;
}

// The hull of a brush entity as hull_for_bsp hands it out.
struct HullRef {
    int entity = -1;
    int contents = CONTENTS_SOLID;
};
// There is a single reference and a single hull: each successful HullForBsp call overwrites the
// last, and a hull pointer kept from an earlier call then answers for the newer entity.
HullRef g_hullRef;
pm_hull_s g_hull;

// Gives the movement code a handle and not a real clip hull: the box of the current hull plus
// engine_data, by which HullPointContents recognises it. Null for an entity without a brush model.
// offset receives the origin, which the caller must take off a point before asking about it.
pm_hull_s* HullForBsp(pm_entity_s* entity, float* offset) {
    if (!entity || !SubmodelOf(entity->model)) return nullptr;
    g_hullRef.entity = entity->entity_index;
    // A skin below CONTENTS_EMPTY names the contents of the brush, as for water and ladders; any
    // other skin means solid.
    g_hullRef.contents = entity->skin < CONTENTS_EMPTY ? entity->skin : CONTENTS_SOLID;
    g_hull = pm_hull_s{};
    g_hull.first_clip_node = 0;
    g_hull.clip_mins = g_pmove.hull_mins[CurrentHull()];
    g_hull.clip_maxs = g_pmove.hull_maxs[CurrentHull()];
    g_hull.engine_data = &g_hullRef;
    if (offset) {
        offset[0] = entity->origin.x;
        offset[1] = entity->origin.y;
        offset[2] = entity->origin.z;
    }
    return &g_hull;
}

// point is relative to the entity (the offset taken off).
int HullPointContents(pm_hull_s* hull, int, const float* point) {
    // Only the hull handed out by HullForBsp is answered for; its engine_data identifies it.
    // Everything else reads as empty.
    if (!hull || !point || hull->engine_data != &g_hullRef || !Finite(Vector(point))) return CONTENTS_EMPTY;
    // Model and angles are read from the edict now and not from the record, so an entity that has
    // gone or lost its model since HullForBsp gives empty.
    edict_s* e = R().edicts.Used(g_hullRef.entity);
    if (!e || !e->vars.model) return CONTENTS_EMPTY;
    const int n = World::SubmodelNumber(R().strings.Text(e->vars.model));
    const auto& models = R().world.Submodels();
    if (n < 0 || n >= static_cast<int>(models.size())) return CONTENTS_EMPTY;
    // The point is relative to the entity's origin: the model turns about it.
    return InsideGrown(models[static_cast<std::size_t>(n)], Placement::At(Vector(), e->vars.angles), hull->clip_mins,
                       hull->clip_maxs, Vector(point))
               ? g_hullRef.contents
               : CONTENTS_EMPTY;
}

// The third argument has no effect: the box swept is that of the current hull. Without both points
// the answer is an unobstructed trace.
pm_trace_s PlayerTrace(const float* start, const float* end, int, int ignored) {
    if (!start || !end) {
        pm_trace_s none{};
        none.fraction = 1.f;
        none.entity = -1;
        return none;
    }
    return SweepPlayer(Vector(start), Vector(end), ignored);
}

// Traces nothing and reports a clear way to end. The result is static, so it holds only until the
// next call.
pm_trace_s* TraceLineStub(const float* start, const float* end, int, int, int) {
    static pm_trace_s t;
    t = pm_trace_s{};
    t.fraction = 1.f;
    t.entity = -1;
    if (end) t.end_pos = Vector(end);
    else if (start) t.end_pos = Vector(start);
    return &t;
}

int RandomLong(int low, int high) { return R().random.Int(low, high); }
float RandomFloatCb(float low, float high) { return R().random.Float(low, high); }
// 0 for a pointer that leads to a submodel, 3 for all others, null included.
int ModelType(model_s* model) { return SubmodelOf(model) ? 0 : 3; }

// A model that is not a submodel gets zero bounds; either output may be null.
void ModelBounds(model_s* model, float* mins, float* maxs) {
    const Submodel* m = SubmodelOf(model);
    const Vector lo = m ? m->mins : Vector(), hi = m ? m->maxs : Vector();
    for (int i = 0; i < 3; ++i) {
        if (mins) mins[i] = lo[i];
        if (maxs) maxs[i] = hi[i];
    }
}

// The current hull against one entity; a hull that already overlaps the
// entity (a ladder the player stands in) traces the line instead, so the
// face the player faces answers.
void TraceModelCb(pm_entity_s* entity, const float* start, const float* end, pm_trace_s* trace) {
    if (!trace) return;
    *trace = pm_trace_s{};
    trace->fraction = 1.f;
    trace->entity = -1;
    if (!entity || !start || !end) return;
    const Submodel* m = SubmodelOf(entity->model);
    const Vector s(start), e(end);
    if (!m || !Finite(s) || !Finite(e)) {
        // A path that cannot be traced counts as unobstructed: fraction stays 1 and entity -1.
        trace->end_pos = e;
        return;
    }
    const Placement at = Placement::At(entity->origin, entity->angles);
    SweepModel(*m, at, s, e, g_pmove.hull_mins[CurrentHull()], g_pmove.hull_maxs[CurrentHull()], *trace);
    // The second sweep, with a box of no size, replaces the first result whole. start_solid then
    // says whether the point itself began inside the model, no longer whether the box did.
    if (trace->start_solid) SweepModel(*m, at, s, e, Vector(), Vector(), *trace);
}

// Loads the whole file just to learn its length and frees it again. -1 means it could not be
// loaded, which differs from an empty length of 0.
int FileSize(const char* name) {
    int length = 0;
    unsigned char* data = name ? R().files.LoadFile(name, &length) : nullptr;
    if (!data) return -1;
    Files::FreeFile(data);
    return length;
}

// The buffer passes to the caller, who gives it back through free_file. length is zeroed first, so
// it is defined even without a name.
unsigned char* LoadFileCb(const char* name, int, int* length) {
    if (length) *length = 0;
    return name ? R().files.LoadFile(name, length) : nullptr;
}

void FreeFileCb(void* buffer) { Files::FreeFile(buffer); }

// Copies the next line, newline included, and moves position past it. With "ab\ncd", size 5 and
// position 0, the first call gives "ab\n" and position 3, the second "cd" and position 5, the
// third null. A line too long for the buffer is handed out in pieces over several calls.
char* ReadLine(unsigned char* buffer, int size, int* position, char* line, int lineSize) {
    if (!buffer || !position || !line || lineSize <= 0 || *position < 0 || *position >= size) return nullptr;
    int i = *position;
    // One byte stays free for the terminator. The remaining size is compared, and not position +
    // lineSize with size, so that a huge lineSize cannot overflow the sum.
    const int last = size - *position > lineSize - 1 ? *position + lineSize - 1 : size;
    while (i < last) {
        if (buffer[i++] == '\n') break;
    }
    const int length = i - *position;
    // Reached with a lineSize of 1, which has room for the terminator only; position stays where
    // it was.
    if (length <= 0) return nullptr;
    std::memcpy(line, buffer + *position, static_cast<std::size_t>(length));
    line[length] = '\0';
    *position = i;
    return line;
}

void PlaySound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
    if (g_mover && R().engine.EmitSound) R().engine.EmitSound(g_mover, channel, sample, volume, attenuation, flags, pitch);
}

// ground is an index into phys_entities and not an edict number. An index out of range, a point
// that is not finite or an entity no longer in use gives null.
const char* TraceTextureCb(int ground, const float* start, const float* end) {
    if (ground < 0 || ground >= g_pmove.phys_entity_count || !start || !end) return nullptr;
    if (!Finite(Vector(start)) || !Finite(Vector(end))) return nullptr;
    edict_s* e = R().edicts.Used(g_pmove.phys_entities[ground].entity_index);
    if (!e || !R().engine.TraceTexture) return nullptr;
    return R().engine.TraceTexture(e, start, end);
}

void PlaybackEventStub(int, int, unsigned short, float, float*, float*, float, float, int, int, int, int) {}

// Run before PM_Init and again before each command, so a pointer the movement code overwrote in
// the record is put back.
void SetCallbacks(pmove_s& pm) {
    pm.info_value_for_key = InfoValueForKey;
    pm.particle = Particle;
    pm.test_player_position = TestPlayerPosition;
    pm.print_n = PrintNothing;
    pm.debug_print = DebugPrint;
    pm.print = Print;
    pm.float_time = FloatTime;
    pm.stuck_touch = StuckTouch;
    pm.point_contents = PointContentsCb;
    pm.true_point_contents = TruePointContents;
    pm.hull_point_contents = HullPointContents;
    pm.player_trace = PlayerTrace;
    pm.trace_line = TraceLineStub;
    pm.random_long = RandomLong;
    pm.random_float = RandomFloatCb;
    pm.model_type = ModelType;
    pm.model_bounds = ModelBounds;
    pm.hull_for_bsp = HullForBsp;
    pm.trace_model = TraceModelCb;
    pm.file_size = FileSize;
    pm.load_file = LoadFileCb;
    pm.free_file = FreeFileCb;
    pm.read_line = ReadLine;
    pm.run_functions = 1;
    pm.play_sound = PlaySound;
    pm.trace_texture = TraceTextureCb;
    pm.playback_event = PlaybackEventStub;
}

// One entity of the record, from its edict.
void FillEntity(pm_entity_s& pe, const edict_s* e, int number, int maxClients, model_s* model) {
    // The slot is reused from command to command; clearing it keeps nothing of its former entity.
    pe = pm_entity_s{};
    const entvars_s& v = e->vars;
    // Edicts 1 to maxClients belong to the players, 0 is the world.
    pe.is_player = number >= 1 && number <= maxClients ? 1 : 0;
    pe.origin = v.origin;
    pe.model = model;
    pe.mins = v.mins;
    pe.maxs = v.maxs;
    pe.entity_index = number;
    pe.angles = v.angles;
    pe.solid = v.solid;
    pe.skin = v.skin;
    pe.rendermode = v.rendermode;
    pe.frame = v.frame;
    pe.sequence = v.sequence;
    std::memcpy(pe.controller, v.controller, sizeof(pe.controller));
    std::memcpy(pe.blending, v.blending, sizeof(pe.blending));
    pe.movetype = v.movetype;
    pe.takedamage = ToInt(v.takedamage);
    pe.team = v.team;
    pe.class_number = v.player_class;
    pe.user_int1 = v.user_int1;
    pe.user_int2 = v.user_int2;
    pe.user_int3 = v.user_int3;
    pe.user_int4 = v.user_int4;
    pe.user_float1 = v.user_float1;
    pe.user_float2 = v.user_float2;
    pe.user_float3 = v.user_float3;
    pe.user_float4 = v.user_float4;
    pe.user_vec1 = v.user_vec1;
    pe.user_vec2 = v.user_vec2;
    pe.user_vec3 = v.user_vec3;
    pe.user_vec4 = v.user_vec4;
}

void FillSettings(Runtime& r) {
    Console& c = r.console;
    move_settings_s& s = g_settings;
    s.gravity = c.GetFloat("sv_gravity");
    s.stop_speed = c.GetFloat("sv_stopspeed");
    s.max_speed = c.GetFloat("sv_maxspeed");
    s.spectator_max_speed = c.GetFloat("sv_spectatormaxspeed");
    s.accelerate = c.GetFloat("sv_accelerate");
    s.air_accelerate = c.GetFloat("sv_airaccelerate");
    s.water_accelerate = c.GetFloat("sv_wateraccelerate");
    s.friction = c.GetFloat("sv_friction");
    s.edge_friction = c.GetFloat("edgefriction");
    s.water_friction = c.GetFloat("sv_waterfriction");
    // Not a console variable. The player's own gravity goes through pm.gravity.
    s.ent_gravity = 1.f;
    s.bounce = c.GetFloat("sv_bounce");
    s.step_size = c.GetFloat("sv_stepsize");
    s.max_velocity = c.GetFloat("sv_maxvelocity");
    s.z_max = c.GetFloat("sv_zmax");
    s.wave_height = c.GetFloat("sv_wateramp");
    s.footsteps = ToInt(c.GetFloat("mp_footsteps"));
    std::snprintf(s.sky_name, sizeof(s.sky_name), "%s", c.GetString("sv_skyname"));
    s.roll_angle = c.GetFloat("sv_rollangle");
    s.roll_speed = c.GetFloat("sv_rollspeed");
    s.sky_color[0] = c.GetFloat("sv_skycolor_r");
    s.sky_color[1] = c.GetFloat("sv_skycolor_g");
    s.sky_color[2] = c.GetFloat("sv_skycolor_b");
    s.sky_vec[0] = c.GetFloat("sv_skyvec_x");
    s.sky_vec[1] = c.GetFloat("sv_skyvec_y");
    s.sky_vec[2] = c.GetFloat("sv_skyvec_z");
}

// Hulls in the movement code's numbering from the module; the large box last.
void FillHulls(Runtime& r, pmove_s& pm) {
    // Used where the module gives no bounds: standing, ducked, a point, and the large box.
    static const Vector kDefaults[PM_HULL_COUNT][2] = {
        {{-16, -16, -36}, {16, 16, 36}}, {{-16, -16, -18}, {16, 16, 18}}, {{0, 0, 0}, {0, 0, 0}}, {{-32, -32, -32}, {32, 32, 32}}};
    for (int h = 0; h < PM_HULL_COUNT; ++h) {
        float mins[3], maxs[3];
        // The module is asked about the first three hulls only; the fourth keeps its default. An
        // answer of false also falls back to the default, so mins and maxs are not read unset.
        if (h < 3 && r.entries.GetHullBounds && r.entries.GetHullBounds(h, mins, maxs)) {
            pm.hull_mins[h] = Vector(mins);
            pm.hull_maxs[h] = Vector(maxs);
        } else {
            pm.hull_mins[h] = kDefaults[h][0];
            pm.hull_maxs[h] = kDefaults[h][1];
        }
    }
}

// The callbacks and hulls must be in place before PM_Init, because the movement code receives the
// record there and may use them at once. Without a PM_Init the flag stays clear and later calls
// look again.
void EnsureInit(Runtime& r) {
    if (g_pmInitialised || !r.entries.PM_Init) return;
    g_pmInitialised = true;
    SetCallbacks(g_pmove);
    FillHulls(r, g_pmove);
    r.entries.PM_Init(&g_pmove);
}

}  // namespace

// Runs one command in four steps: build the entity lists, copy the player into the record, let
// PM_Move work on it, then copy the result back and dispatch the touches collected. Module code
// runs in the last two steps and can remove the player, so the edict is checked after each such
// call before it is written again.
void Clients::MovePlayer(int slot, edict_s* e, const usercmd_s& cmd) {
    Runtime& r = r_;
    EnsureInit(r);
    if (!r.entries.PM_Move) return;
    pmove_s& pm = g_pmove;
    entvars_s& v = e->vars;
    SetCallbacks(pm);
    FillHulls(r, pm);
    FillSettings(r);

    const std::size_t models = r.world.Submodels().size();
    // A different number of submodels means a different level. The numbers are written afresh, as
    // element i must stand for submodel i.
    if (g_models.size() != models) {
        g_models.resize(models);
        for (std::size_t i = 0; i < models; ++i) g_models[i].submodel = static_cast<int>(i);
    }
    if (g_physIndex.size() != static_cast<std::size_t>(r.edicts.Max()))
        g_physIndex.assign(static_cast<std::size_t>(r.edicts.Max()), -1);
    else
        std::fill(g_physIndex.begin(), g_physIndex.end(), -1);

    // The world first, then every solid entity but the player and what he owns.
    pm.phys_entity_count = 0;
    pm.move_entity_count = 0;
    FillEntity(pm.phys_entities[pm.phys_entity_count], r.edicts.At(0), 0, r.edicts.MaxClients(), ModelFor(0));
    // The world must take index 0: SweepPlayer skips that slot, the touch loop ignores it and
    // TestPlayerPosition returns it for an unlisted hit.
    g_physIndex[0] = pm.phys_entity_count++;
    const int highest = r.edicts.HighestUsed();
    for (int i = 1; i <= highest; ++i) {
        const edict_s* other = r.edicts.Used(i);
        if (!other || other == e || other->vars.owner == e) continue;
        const entvars_s& ov = other->vars;
        // Submodel 0 is the world's own: no other entity stands for it.
        const auto movable = [&](int submodel) { return submodel > 0 && submodel < static_cast<int>(models); };
        if (ov.solid == SOLID_NOT || ov.solid == SOLID_TRIGGER) {
            // Ladders and water brushes.
            const int submodel = r.BrushModelOf(other);
            // Non-solid entities do not block, so they go to the separate move list, and only when
            // they are brushes whose skin names their contents.
            if (movable(submodel) && ov.skin < CONTENTS_EMPTY && pm.move_entity_count < PM_MAX_MOVE_ENTITIES)
                FillEntity(pm.move_entities[pm.move_entity_count++], other, i, r.edicts.MaxClients(), ModelFor(submodel));
            continue;
        }
        // Goes on instead of ending the loop: with the physics list full, later ladders and water
        // brushes must still be found.
        if (pm.phys_entity_count >= PM_MAX_PHYS_ENTITIES) continue;
        // An entity without a usable submodel gets a null model and is met by its box.
        const int submodel = r.CollisionModelOf(other);
        FillEntity(pm.phys_entities[pm.phys_entity_count], other, i, r.edicts.MaxClients(),
                   movable(submodel) ? ModelFor(submodel) : nullptr);
        g_physIndex[static_cast<std::size_t>(i)] = pm.phys_entity_count++;
    }
    // The visible list is the same as the physics list, including its indices.
    pm.vis_entity_count = pm.phys_entity_count;
    std::memcpy(static_cast<void*>(pm.vis_entities), pm.phys_entities,
                sizeof(pm_entity_s) * static_cast<std::size_t>(pm.phys_entity_count));

    // The record counts players from 0, slots from 1.
    pm.player_index = slot - 1;
    pm.is_multiplayer = r.edicts.MaxClients() > 1 ? 1 : 0;
    // The record's time is in milliseconds, its frame time in seconds: a level time of 12.5 gives
    // 12500, a command of 10 ms gives 0.01.
    pm.time = static_cast<float>(r.globals.time * 1000.0);
    pm.frame_time = static_cast<float>(cmd.duration) / 1000.f;
    pm.origin = v.origin;
    pm.angles = v.v_angle;
    pm.old_angles = v.v_angle;
    pm.velocity = v.velocity;
    pm.basevelocity = v.basevelocity;
    pm.view_ofs = v.view_ofs;
    pm.duck_time = v.duck_time;
    pm.ducking = v.ducking;
    pm.step_sound_time = v.step_sound_time;
    pm.step_left = v.step_left;
    pm.fall_velocity = v.fall_velocity;
    pm.punchangle = v.punchangle;
    pm.swim_time = v.swim_time;
    pm.effects = v.effects;
    pm.flags = v.flags;
    pm.hull = (v.flags & FL_DUCKING) ? 1 : 0;
    pm.gravity = v.gravity;
    pm.friction = v.friction;
    pm.old_buttons = v.old_buttons;
    pm.water_jump_time = v.teleport_time;
    pm.dead = v.health <= 0.f ? 1 : 0;
    pm.deadflag = ToInt(v.deadflag);
    pm.is_spectator = (v.flags & FL_SPECTATOR) ? 1 : 0;
    pm.movetype = v.movetype;
    const int ground = v.groundentity ? r.edicts.NumberOf(v.groundentity) : -1;
    // A ground entity that is not in this command's physics list gives -1, the same as standing on
    // nothing.
    pm.ground_entity = ground >= 0 ? g_physIndex[static_cast<std::size_t>(ground)] : -1;
    pm.waterlevel = v.waterlevel;
    pm.watertype = v.watertype;
    pm.old_waterlevel = v.waterlevel;
    // The server's limit; the player's own limit follows in client_max_speed.
    pm.max_speed = r.console.GetFloat("sv_maxspeed");
    pm.client_max_speed = v.max_speed;
    pm.user_int1 = v.user_int1;
    pm.user_int2 = v.user_int2;
    pm.user_int3 = v.user_int3;
    pm.user_int4 = v.user_int4;
    pm.user_float1 = v.user_float1;
    pm.user_float2 = v.user_float2;
    pm.user_float3 = v.user_float3;
    pm.user_float4 = v.user_float4;
    pm.user_vec1 = v.user_vec1;
    pm.user_vec2 = v.user_vec2;
    pm.user_vec3 = v.user_vec3;
    pm.user_vec4 = v.user_vec4;
    pm.cmd = cmd;
    pm.touch_count = 0;
    std::snprintf(pm.physics_info, sizeof(pm.physics_info), "%s", MovementInfo(slot));
    pm.settings = &g_settings;

    // Called with the record complete, so that what it reads or changes is what PM_Move will get.
    if (beforeMove) beforeMove(pm);
    g_mover = e;
    // An edict can be freed and given to another entity while module code runs. The serial number
    // tells that apart from the same player still being there.
    const int serial = e->serial_number;
    const std::uint64_t callsBefore = r.operationCallTotal;
    r.entries.PM_Move(&pm, 1);
    operationCallsInMove += r.operationCallTotal - callsBefore;
    g_mover = nullptr;
    if (e->free || e->serial_number != serial) return;

    // Only these bits are taken from the record. All other flags keep the edict's value, so one
    // that module code changed on the edict during the move is not overwritten.
    constexpr int kMovementFlags = FL_ONGROUND | FL_DUCKING | FL_WATERJUMP;
    v.origin = pm.origin;
    v.velocity = pm.velocity;
    v.basevelocity = pm.basevelocity;
    v.v_angle = pm.angles;
    // The body tilts by a third of the view pitch, the other way: a pitch of 30 gives -10. While
    // fixangle is set, angles holds the direction the module demands, which RunCommand has yet to
    // read, so it must not be overwritten.
    if (!v.fixangle) v.angles = Vector(-pm.angles.x / 3.f, pm.angles.y, pm.angles.z);
    v.view_ofs = pm.view_ofs;
    v.flags = (v.flags & ~kMovementFlags) | (pm.flags & kMovementFlags);
    v.duck_time = pm.duck_time;
    v.ducking = pm.ducking;
    v.step_sound_time = pm.step_sound_time;
    v.step_left = pm.step_left;
    v.swim_time = pm.swim_time;
    v.fall_velocity = pm.fall_velocity;
    v.punchangle = pm.punchangle;
    v.gravity = pm.gravity;
    v.friction = pm.friction;
    v.old_buttons = pm.old_buttons;
    v.teleport_time = pm.water_jump_time;
    v.movetype = pm.movetype;
    v.waterlevel = pm.waterlevel;
    v.watertype = pm.watertype;
    // Cleared first, so an index of -1 or one outside the list leaves the player without ground.
    v.groundentity = nullptr;
    if (pm.ground_entity >= 0 && pm.ground_entity < pm.phys_entity_count)
        v.groundentity = r.edicts.At(pm.phys_entities[pm.ground_entity].entity_index);
    // The player's box is the hull the movement code used for this command
    // (standing or ducked), so traces, touches and other players meet that.
    const int hull = CurrentHull();
    v.mins = pm.hull_mins[hull];
    v.maxs = pm.hull_maxs[hull];
    v.size = v.maxs - v.mins;
    r.Relink(e);
    if (e->free || e->serial_number != serial) return;

    // Touches both ways, with the velocity the player had at each contact.
    const Vector velocity = v.velocity;
    // The count comes back from the movement code, so it is limited to the size of the list.
    const int touches = pm.touch_count < PM_MAX_TOUCHES ? pm.touch_count : PM_MAX_TOUCHES;
    for (int i = 0; i < touches; ++i) {
        const pm_trace_s t = pm.touch_list[i];
        // Contacts with the world (0) and with nothing listed (-1) dispatch no touch.
        if (t.entity <= 0 || t.entity >= pm.phys_entity_count) continue;
        // An earlier touch in this loop may have removed the entity.
        edict_s* other = r.edicts.Used(pm.phys_entities[t.entity].entity_index);
        if (!other) continue;
        TraceResult tr{};
        tr.all_solid = t.all_solid;
        tr.start_solid = t.start_solid;
        tr.fraction = t.fraction;
        tr.end_pos = t.end_pos;
        tr.plane_normal = t.plane_normal;
        tr.plane_dist = t.plane_dist;
        tr.hit = other;
        v.velocity = t.delta_velocity;
        // Set before both calls, so that the touch functions find the trace of this contact in the
        // globals.
        r.SetGlobalTrace(tr);
        if (other->vars.solid != SOLID_NOT && r.entries.DispatchTouch) r.entries.DispatchTouch(other, e);
        if (e->free || e->serial_number != serial) return;
        // The other entity's touch came first and may have freed it or made the player non-solid,
        // so both are looked at again.
        if (!other->free && v.solid != SOLID_NOT && r.entries.DispatchTouch) r.entries.DispatchTouch(e, other);
        if (e->free || e->serial_number != serial) return;
    }
    // Back from the velocity of the last contact to the one the move ended with.
    v.velocity = velocity;
}

// One player's frame: queued text commands, the bot's steering, then the user command built from
// the input and run between PlayerPreThink and PlayerPostThink. Each step can call into the module
// and make the player leave, so gone() is asked after each one and ends the frame.
void Clients::RunCommand(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    edict_s* e = r_.edicts.At(slot);
    const int serial = e->serial_number;
    // The serial number also catches a slot that was left and taken again within the same call.
    auto gone = [&] { return !InServer(slot) || e->serial_number != serial; };

    std::vector<std::string> queued;
    // Swapped out before running: a command queued by one of these goes into the slot's own list
    // for the next frame and does not disturb the loop.
    queued.swap(s.queued);
    for (const std::string& text : queued) {
        Command(slot, text);
        if (gone()) return;
    }
    if (s.bot) SteerBot(slot);
    if (gone()) return;

    entvars_s& v = e->vars;
    // The module has forced a direction. It replaces the input's view angles once, and clearing
    // fixangle lets the input steer again.
    if (v.fixangle != 0.f) {
        s.input.viewAngles = v.angles;
        v.fixangle = 0.f;
    }
    usercmd_s cmd{};
    const int frameMs = static_cast<int>(std::lround(static_cast<double>(r_.FrameTime()) * 1000.0));
    const int msec = s.input.msec > 0 ? s.input.msec : frameMs;
    // The duration is one byte. Without a time from the input the frame's is used, so 0.01 s gives
    // 10. The limits matter at both ends: 300 becomes 255, where the bare cast would wrap to 44,
    // and 0 becomes 1 so that time passes.
    cmd.duration = static_cast<unsigned char>(msec < 1 ? 1 : msec > 255 ? 255 : msec);
    cmd.view_angles = s.input.viewAngles;
    cmd.forward_speed = s.input.forward;
    cmd.side_speed = s.input.side;
    cmd.up_speed = s.input.up;
    cmd.button = static_cast<unsigned short>(s.input.buttons);
    // An impulse is sent with one command only; the pending flag is cleared whether or not it was
    // set.
    cmd.impulse = static_cast<unsigned char>(s.impulsePending ? s.input.impulse : 0);
    s.impulsePending = false;

    v.button = cmd.button;
    // A command without an impulse leaves the one already on the player alone.
    if (cmd.impulse) v.impulse = cmd.impulse;
    // MovePlayer takes its angles from v_angle and not from the command, so this must come before
    // it.
    v.v_angle = cmd.view_angles;

    if (r_.entries.PlayerPreThink) r_.entries.PlayerPreThink(e);
    if (gone()) return;
    // A seed per command that a rerun with the same seed repeats.
    s.lastSeed = static_cast<unsigned>(r_.Frame()) * 2654435761u + static_cast<unsigned>(slot);
    // Receives the command by pointer, so a change made here reaches MovePlayer.
    if (r_.entries.CmdStart) r_.entries.CmdStart(e, &cmd, s.lastSeed);
    if (gone()) return;
    MovePlayer(slot, e, cmd);
    if (gone()) return;
    if (r_.entries.CmdEnd) r_.entries.CmdEnd(e);
    if (gone()) return;
    if (r_.entries.PlayerPostThink) r_.entries.PlayerPostThink(e);
    if (gone()) return;
    // Without the movement code the player still touches the triggers he is in.
    if (!r_.entries.PM_Move) r_.Relink(e);
}

// Clients waiting to join are put in before any command runs, so they already move in this frame.
// Slots count from 1, since edict 0 is the world.
void Clients::RunPlayers() {
    if (!r_.LevelActive()) return;
    EnsureInit(r_);
    ScanScores();
    ScanClientTexts();
    // Put in during a frame past the level's first, so the spawn sees time > 1.
    if (r_.globals.time > 1.0f) {
        for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
            if (Connected(i) && !InServer(i)) PutIn(i);
    }
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i) {
        // Asked as each slot's turn comes, because an earlier player's command may have removed
        // this one.
        if (!InServer(i)) continue;
        // Set again for each player: module code run for the previous one may have changed the
        // globals.
        r_.globals.time = static_cast<float>(r_.LevelTime());
        r_.globals.frame_time = r_.FrameTime();
        RunCommand(i);
    }
    r_.globals.time = static_cast<float>(r_.LevelTime());
}

}  // namespace host
