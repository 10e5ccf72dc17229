// Geometry operations: vectors, entity searches, traces, contents, dropping
// to the floor, light styles and decals.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/const.h"
#include "engine_ops_internal.h"
#include "geometry.h"

namespace host {

namespace {

// Does the module's geometry: turns angles into vectors and back, searches the edicts, runs traces
// and moves entities to where a trace ends. Line, hull, floor and step traces go through
// Runtime::Trace, which gathers the solid edicts, has the world trace them and copies the result
// into the globals; TraceModel tests one entity and does the same copy itself. Searches answer
// with the world edict, not null, when nothing is found. The two FindEntity searches resume after
// the start they are given, so a caller loops until the world comes back.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadToDeg = 180.f / kPi;
constexpr float kDropDistance = 256.f;

// Any of the outputs may be null, but angles may not, so callers check it. The axes are complete
// before the first write, so an output may share storage with angles.
void AngleVectors(const float* angles, float* forward, float* right, float* up) {
    const Axes<float> axes = AnglesToAxes<float>(Vector(angles));
    for (int i = 0; i < 3; ++i) {
        if (forward) forward[i] = axes.forward[i];
        if (right) right[i] = axes.right[i];
        if (up) up[i] = axes.up[i];
    }
}

// Moves atan2's range of -180 to 180 into 0 to 360: -90 becomes 270. It adds one turn at most, so
// it suits only values above -360.
float WrapDegrees(float a) { return a < 0.f ? a + 360.f : a; }

// The answer goes into the globals, where it replaces the vectors of the previous call.
void MakeVectors(const float* angles) {
    if (!angles) return;
    globalvars_t& g = R().globals;
    AngleVectors(angles, g.forward, g.right, g.up);
}

void AnglesToVectors(const float* angles, float* forward, float* right, float* up) {
    if (angles) AngleVectors(angles, forward, right, up);
}

float VectorToYaw(const float* v) {
    // A vector without a horizontal part has no yaw and answers 0. For others, (0, -1) gives -90
    // and so 270.
    if (!v || (v[0] == 0.f && v[1] == 0.f)) return 0.f;
    return WrapDegrees(std::atan2(v[1], v[0]) * kRadToDeg);
}

void VectorToAngles(const float* v, float* out) {
    if (!v || !out) return;
    float yaw, pitch;
    if (v[0] == 0.f && v[1] == 0.f) {
        yaw = 0.f;
        // Straight up is 90 and straight down 270. The zero vector also lands here and gets 270,
        // since its z is not above 0.
        pitch = v[2] > 0.f ? 90.f : 270.f;
    } else {
        yaw = WrapDegrees(std::atan2(v[1], v[0]) * kRadToDeg);
        // The pitch is measured against the horizontal length and grows upward: (1, 0, 1) gives
        // 45, and (1, 0, -1) gives -45, wrapped to 315.
        pitch = WrapDegrees(std::atan2(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1])) * kRadToDeg);
    }
    // Written only after the last read of v, so out may be the same array.
    out[0] = pitch;
    out[1] = yaw;
    out[2] = 0.f;
}

// The string fields a search may name.
struct SearchField {
    const char* name;
    std::size_t offset;
};
constexpr SearchField kSearchFields[] = {
    {"classname", offsetof(entvars_s, classname)}, {"targetname", offsetof(entvars_s, targetname)},
    {"target", offsetof(entvars_s, target)},       {"globalname", offsetof(entvars_s, globalname)},
    {"netname", offsetof(entvars_s, netname)},
};

// Where a search after start begins: null or the world start from the top.
int SearchBegin(Runtime& r, const edict_s* start) {
    const int number = r.edicts.NumberOf(start);
    // The world and a pointer outside the array both start at 1, so the world itself is never a
    // match; start 5 goes on at 6.
    return number <= 0 ? 1 : number + 1;
}

edict_s* FindEntityByString(edict_s* start, const char* field, const char* value) {
    Runtime& r = R();
    edict_s* none = r.edicts.At(0);
    // An empty value finds nothing, so a caller cannot use it to look for entities whose field is
    // unset.
    if (!field || !value || !*value) return none;
    const SearchField* which = nullptr;
    for (const SearchField& f : kSearchFields)
        if (std::strcmp(f.name, field) == 0) which = &f;
    if (!which) {
        r.EngineError(std::string("FindEntityByString: unknown field \"") + field + "\"");
        return none;
    }
    const int highest = r.edicts.HighestUsed();  // a search makes no entities
    for (int i = SearchBegin(r, start); i <= highest; ++i) {
        edict_s* e = r.edicts.Used(i);
        if (!e) continue;
        string_t handle;
        // Copied byte for byte from the offset, which avoids reading the member through a pointer
        // of another type.
        std::memcpy(&handle, reinterpret_cast<const char*>(&e->vars) + which->offset, sizeof(handle));
        // Handle 0 is an unset field and is skipped before its text is asked for. The comparison
        // is exact, upper and lower case included.
        if (handle != 0 && std::strcmp(r.strings.Text(handle), value) == 0) return e;
    }
    return none;
}

edict_s* FindEntityInSphere(edict_s* start, const float* centre, float radius) {
    Runtime& r = R();
    edict_s* none = r.edicts.At(0);
    if (!centre) return none;
    // Distances are compared squared, which spares a square root for each entity.
    const float limit = radius * radius;
    const int highest = r.edicts.HighestUsed();
    for (int i = SearchBegin(r, start); i <= highest; ++i) {
        edict_s* e = r.edicts.Used(i);
        if (!e) continue;
        // The nearest point of the absolute box to the centre.
        float distance = 0.f;
        // Adds up the squared gap on each axis; an axis on which the centre lies within the box
        // adds nothing. With a box from 10 to 20 and the centre at 25 on x alone, the gap is 5 and
        // the sum 25, which a radius of 5 still reaches.
        for (int axis = 0; axis < 3; ++axis) {
            float d = 0.f;
            if (centre[axis] < e->vars.absmin[axis]) d = e->vars.absmin[axis] - centre[axis];
            else if (centre[axis] > e->vars.absmax[axis]) d = centre[axis] - e->vars.absmax[axis];
            distance += d * d;
        }
        if (distance <= limit) return e;
    }
    return none;
}

// The lowest-slot spawned client in the one visible set, when the asker is in it too.
edict_s* FindClientInVisibleSet(edict_s* e) {
    Runtime& r = R();
    const int asker = r.edicts.NumberOf(e);
    // An asker outside the array, null included, is not held to the set and the search goes on. A
    // known edict outside the set gets the world.
    if (asker >= 0 && !r.InVisibleSet(asker)) return r.edicts.At(0);
    for (int i = 1; i <= r.edicts.MaxClients(); ++i) {
        edict_s* client = r.edicts.Used(i);
        // A client's slot can be in use without the client flag, so the flag is tested as well.
        if (client && (client->vars.flags & FL_CLIENT) && r.InVisibleSet(i)) return client;
    }
    return r.edicts.At(0);
}

// Every used entity of the visible set, in number order, through chain.
edict_s* EntitiesInVisibleSet(edict_s* e) {
    Runtime& r = R();
    const int asker = r.edicts.NumberOf(e);
    if (asker >= 0 && !r.InVisibleSet(asker)) return r.edicts.At(0);
    edict_s* head = nullptr;
    // Runs from the top down because each find is put in front of the list: with 2, 5 and 9 found,
    // the head is 2, then 5, then 9, whose chain is null.
    for (int i = r.edicts.HighestUsed(); i >= 1; --i) {
        edict_s* found = r.edicts.Used(i);
        if (!found || !r.InVisibleSet(i)) continue;
        // The links live in the edicts themselves, so a second call overwrites the list of the
        // first. A caller has to finish walking one before asking for another.
        found->vars.chain = head;
        head = found;
    }
    return head ? head : r.edicts.At(0);
}

// A trace with a zero box. With a null start, end or result nothing happens, and the globals keep
// the previous trace.
void TraceLine(const float* start, const float* end, int noMonsters, edict_s* ignore, TraceResult* tr) {
    if (!start || !end || !tr) return;
    R().Trace(Vector(start), Vector(end), Vector(), Vector(), point_hull, noMonsters, ignore, *tr);
    R().RecordTrace("line", point_hull, Vector(start), Vector(end), *tr);
}

void TraceHull(const float* start, const float* end, int noMonsters, int hull, edict_s* ignore, TraceResult* tr) {
    if (!start || !end || !tr) return;
    Vector mins, maxs;
    // The hull number chooses the box. One without a box is reported, and the trace goes on as a
    // point hull.
    if (!World::HullBox(hull, mins, maxs)) {
        R().EngineError("TraceHull: bad hull number");
        hull = point_hull;
    }
    R().Trace(Vector(start), Vector(end), mins, maxs, hull, noMonsters, ignore, *tr);
    R().RecordTrace("hull", hull, Vector(start), Vector(end), *tr);
}

void TraceModel(const float* start, const float* end, int hull, edict_s* e, TraceResult* tr) {
    if (!start || !end || !tr) return;
    Runtime& r = R();
    *tr = TraceResult{};
    // Fraction 1 at the wanted end means nothing was hit, which is the whole answer when the
    // entity is unusable.
    tr->fraction = 1.f;
    tr->end_pos = Vector(end);
    if (!e || r.edicts.NumberOf(e) < 0 || e->free) {
        // Copied even without a trace, so that the globals do not still show an earlier hit.
        r.SetGlobalTrace(*tr);
        r.RecordTrace("model", hull, Vector(start), Vector(end), *tr);
        return;
    }
    TraceRequest request;
    request.start = Vector(start);
    request.end = Vector(end);
    request.hullNumber = hull;
    Vector mins, maxs;
    // A bad hull number falls back to the point hull without an error, while the trace record
    // below keeps the number that was asked for.
    if (!World::HullBox(hull, mins, maxs)) request.hullNumber = point_hull;
    // A brush model is traced by its brushes whatever the entity's solid
    // type (a trigger's or a non-solid door's too); anything else by its box.
    const int forced = r.forcedHitGroups[static_cast<std::size_t>(r.edicts.NumberOf(e))];
    r.world.TraceOne(request, TraceEntity{e, r.BrushModelOf(e), forced}, *tr);
    r.SetGlobalTrace(*tr);
    r.RecordTrace("model", hull, Vector(start), Vector(end), *tr);
}

const char* TraceTexture(edict_s* e, const float* start, const float* end) {
    if (!start || !end) return nullptr;
    Runtime& r = R();
    // Null and the world both mean submodel 0, untouched by origin or angles. Any other entity
    // needs a brush model or the answer is null.
    if (!e || r.edicts.NumberOf(e) == 0) return r.world.TraceTexture(0, Vector(), Vector(start), Vector(end));
    const int submodel = r.BrushModelOf(e);
    if (submodel < 0 || e->free) return nullptr;
    return r.world.TraceTexture(submodel, e->vars.origin, Vector(start), Vector(end), e->vars.angles);
}

int PointContents(const float* point) { return point ? R().PointContents(Vector(point)) : CONTENTS_EMPTY; }

// Answers 1 when the entity was put on a floor, 0 when there is none within kDropDistance, and -1
// for a bad edict or one that starts in solid. A floor 64 units below gives fraction 0.25 and
// lowers the origin by 64.
int DropToFloor(edict_s* e) {
    Runtime& r = R();
    if (!e || r.edicts.NumberOf(e) < 0 || e->free) return -1;
    const Vector end = e->vars.origin - Vector(0.f, 0.f, kDropDistance);
    TraceResult tr;
    r.Trace(e->vars.origin, end, e->vars.mins, e->vars.maxs, point_hull, dont_ignore_monsters, e, tr);
    // Tested before the fraction, so that an entity stuck in solid is reported as -1 and never
    // counted as falling free or landed.
    if (tr.all_solid || tr.start_solid) return -1;
    if (tr.fraction >= 1.f) return 0;
    e->vars.origin = tr.end_pos;
    e->vars.flags |= FL_ONGROUND;
    // What the trace hit becomes the ground, set together with the flag so that the two agree.
    e->vars.groundentity = tr.hit;
    r.Relink(e);
    return 1;
}

// A step move toward the goal along the ground plane; the full walk move
// (steps, ledges) comes with the step physics.
void MoveToOrigin(edict_s* e, const float* goal, float distance, int) {
    Runtime& r = R();
    if (!e || !goal || r.edicts.NumberOf(e) < 0 || e->free || distance <= 0.f) return;
    Vector delta = Vector(goal) - e->vars.origin;
    // Height is left out, so a goal straight above or below gives length 0 and no move.
    delta.z = 0.f;
    const float length = delta.Length();
    if (length <= 0.f) return;
    // Never goes past the goal: with the goal 30 away, a distance of 10 covers a third of delta
    // and 100 covers just the 30. The check above keeps the division from meeting a zero length.
    const Vector end = e->vars.origin + delta * ((distance < length ? distance : length) / length);
    TraceResult tr;
    r.Trace(e->vars.origin, end, e->vars.mins, e->vars.maxs, point_hull, dont_ignore_monsters, e, tr);
    if (tr.start_solid || tr.all_solid) return;
    // A blocked move still counts: the entity stops where the trace did.
    e->vars.origin = tr.end_pos;
    r.Relink(e);
}

void GetAimVector(edict_s* e, float, float* out) {
    if (!out) return;
    Runtime& r = R();
    if (!e || r.edicts.NumberOf(e) < 0) {
        // Without an edict to ask, the answer is the x axis, so out always holds a unit vector.
        out[0] = 1.f;
        out[1] = out[2] = 0.f;
        return;
    }
    // An override stored under the edict's number wins over its view angles.
    const auto set = r.aimOverrides.find(r.edicts.NumberOf(e));
    if (set != r.aimOverrides.end()) {
        for (int i = 0; i < 3; ++i) out[i] = set->second[i];
        return;
    }
    AngleVectors(e->vars.v_angle, out, nullptr, nullptr);
}

void ParticleEffect(const float* origin, const float* direction, float colour, float count) {
    ParticleRecord p;
    if (origin) p.origin = Vector(origin);
    if (direction) p.direction = Vector(direction);
    p.colour = colour;
    p.count = count;
    R().particles.push_back(p);
}

// The style indexes lightStyles directly, so the range is checked first. A null value is stored as
// an empty pattern.
void SetLightStyle(int style, const char* value) {
    Runtime& r = R();
    if (style < 0 || style >= static_cast<int>(r.lightStyles.size())) {
        char text[64];
        std::snprintf(text, sizeof(text), "SetLightStyle: style %d out of range", style);
        r.EngineError(text);
        return;
    }
    r.lightStyles[static_cast<std::size_t>(style)] = value ? value : "";
    r.Record("SetLightStyle", {static_cast<float>(style)}, value ? value : "");
}

// The decals the host knows; the index is the row.
constexpr const char* kDecals[] = {
    "{shot1",     "{shot2",     "{shot3",     "{shot4",     "{shot5",     "{bigshot1",  "{bigshot2",
    "{bigshot3",  "{bigshot4",  "{bigshot5",  "{scorch1",   "{scorch2",   "{scorch3",   "{blood1",
    "{blood2",    "{blood3",    "{blood4",    "{blood5",    "{blood6",    "{blood7",    "{blood8",
    "{yblood1",   "{yblood2",   "{yblood3",   "{yblood4",   "{yblood5",   "{yblood6",   "{break1",
    "{break2",    "{break3",    "{bproof1",   "{lambda01",  "{lambda02",  "{lambda03",  "{lambda04",
    "{lambda05",  "{lambda06",  "{spit1",     "{spit2",     "{gaussshot1", "{smscorch1", "{smscorch2",
    "{smscorch3", "{mommablob", "{mommaspit", "{crack1",    "{crack2",    "{crack3",    "{crack4",
    "{crack5",    "{crack6",    "{bigblood1", "{bigblood2", "{gargstomp", "{ofscorch1", "{ofscorch2",
    "{ofscorch3", "{ofscorch4", "{ofscorch5", "{ofscorch6", "{hbullet1",  "{hbullet2",  "{hbullet3",
    "{hbullet4",  "{hbullet5",
};

int DecalIndex(const char* name) {
    if (!name) return -1;
    Runtime& r = R();
    // Extra decals are looked up first, so one with the same name as a row below hides that row.
    const auto set = r.extraDecals.find(name);
    if (set != r.extraDecals.end()) return set->second;
    // The row number is the answer, so "{shot3" gives 2. Inserting a name in the middle would
    // shift the index of every decal after it.
    for (std::size_t i = 0; i < sizeof(kDecals) / sizeof(kDecals[0]); ++i)
        if (std::strcmp(kDecals[i], name) == 0) return static_cast<int>(i);
    return -1;
}

void PlaceStaticDecal(const float* origin, int decal, int entity, int modelIndex) {
    StaticDecalRecord d;
    if (origin) d.origin = Vector(origin);
    d.decal = decal;
    d.entity = entity;
    d.modelIndex = modelIndex;
    R().staticDecals.push_back(d);
}

void SetTraceGroupMask(int mask, int op) {
    R().SetTraceGroupMask(mask, op);
    R().Record("SetTraceGroupMask", {static_cast<float>(mask), static_cast<float>(op)});
}

}  // namespace

// Mirrors a trace result into the globals, with the booleans as 1 or 0 in float fields. Trace and
// TraceModel both end here, so the module can read the latest result from either place.
void Runtime::SetGlobalTrace(const TraceResult& tr) {
    globals.trace_all_solid = tr.all_solid ? 1.f : 0.f;
    globals.trace_start_solid = tr.start_solid ? 1.f : 0.f;
    globals.trace_fraction = tr.fraction;
    globals.trace_end_pos = tr.end_pos;
    globals.trace_plane_normal = tr.plane_normal;
    globals.trace_plane_dist = tr.plane_dist;
    globals.trace_hit = tr.hit;
    globals.trace_in_open = tr.in_open ? 1.f : 0.f;
    globals.trace_in_water = tr.in_water ? 1.f : 0.f;
    globals.trace_hitgroup = tr.hitgroup;
}

// Goes by the model's name alone and ignores how solid the entity is; -1 means no model was set.
int Runtime::BrushModelOf(const edict_s* e) const {
    if (!e || e->vars.model == 0) return -1;
    return World::SubmodelNumber(strings.Text(e->vars.model));
}

// Only SOLID_BSP entities collide by their brushes. The others get -1 here even when their model
// is a submodel.
int Runtime::CollisionModelOf(const edict_s* e) const {
    if (!e || e->vars.solid != SOLID_BSP) return -1;
    return BrushModelOf(e);
}

void Runtime::Trace(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, int hullNumber,
                    int noMonsters, edict_s* ignore, TraceResult& tr) {
    // Filled in as a miss first, which stays the answer when no level is in place. Since tr is
    // reset before start and end are used, neither may refer into it.
    tr = TraceResult{};
    tr.fraction = 1.f;
    tr.end_pos = end;
    // The world is in place before the map's entities spawn: they may trace (drop to the floor).
    if (levelActive_ || inLevelStart_) {
        // The list is rebuilt for each trace, because entities move and change between calls.
        // Being a member, it can keep its storage.
        traceList_.clear();
        const int highest = edicts.HighestUsed();
        // Starts at 1 because the world is handed over on its own as edict 0. The ignored entity
        // is not left out here; it travels in the request.
        for (int i = 1; i <= highest; ++i) {
            edict_s* e = edicts.At(i);
            if (e->free || e->vars.solid == SOLID_NOT || e->vars.solid == SOLID_TRIGGER) continue;
            traceList_.push_back(TraceEntity{e, CollisionModelOf(e), forcedHitGroups[static_cast<std::size_t>(i)]});
        }
        TraceRequest request;
        request.start = start;
        request.end = end;
        request.mins = mins;
        request.maxs = maxs;
        request.hullNumber = hullNumber;
        request.noMonsters = noMonsters;
        request.ignore = ignore;
        // The group mask and its operation apply to traces made here; TraceModel does not put them
        // in its request.
        request.groupMask = groupMask_;
        request.groupOp = groupOp_;
        world.Trace(request, traceList_, edicts.At(0), tr);
    }
    SetGlobalTrace(tr);
}

int Runtime::PointContents(const Vector& p, int* trueContents) {
    world.contentsEntities.clear();
    const int highest = edicts.HighestUsed();
    for (int i = 1; i <= highest; ++i) {
        const edict_s* e = edicts.At(i);
        // The skin is read as a contents value: only entities with one below CONTENTS_EMPTY lend
        // their contents to the space they fill.
        if (e->free || e->vars.skin >= CONTENTS_EMPTY) continue;
        // BrushModelOf is used and not CollisionModelOf, so the entity counts whatever its solid
        // type. One without a brush model has no volume to test and is skipped.
        const int submodel = BrushModelOf(e);
        if (submodel < 0) continue;
        world.contentsEntities.push_back(World::ContentsBrushEntity{submodel, e->vars.origin, e->vars.skin,
                                                                    e->vars.angles});
    }
    return world.PointContents(p, trueContents);
}

// Binds only what the module may call; helpers such as AngleVectors, WrapDegrees and SearchBegin
// have no slot.
void FillWorldOperations(enginefuncs_s& t) {
    t.VectorToYaw = VectorToYaw;
    t.VectorToAngles = VectorToAngles;
    t.MoveToOrigin = MoveToOrigin;
    t.FindEntityByString = FindEntityByString;
    t.FindEntityInSphere = FindEntityInSphere;
    t.FindClientInVisibleSet = FindClientInVisibleSet;
    t.EntitiesInVisibleSet = EntitiesInVisibleSet;
    t.MakeVectors = MakeVectors;
    t.AnglesToVectors = AnglesToVectors;
    t.DropToFloor = DropToFloor;
    t.TraceLine = TraceLine;
    t.TraceHull = TraceHull;
    t.TraceModel = TraceModel;
    t.TraceTexture = TraceTexture;
    t.GetAimVector = GetAimVector;
    t.ParticleEffect = ParticleEffect;
    t.SetLightStyle = SetLightStyle;
    t.DecalIndex = DecalIndex;
    t.PointContents = PointContents;
    t.PlaceStaticDecal = PlaceStaticDecal;
    t.SetTraceGroupMask = SetTraceGroupMask;
}

}  // namespace host
