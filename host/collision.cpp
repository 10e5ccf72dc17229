// Collision against convex brushes and entity boxes.
//
// A box sweep is a point sweep against each brush grown by the box: every
// face plane moves out by the box's reach along its normal, and axial planes
// at the brush bounds ("bevels") keep the box from reaching into the corners
// past slanted faces. Each obstacle gives the stretch of the line spent
// inside it; the trace stops where it first enters an obstacle from open
// space, so a trace that starts inside solid walks out and stops at the next.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/const.h"
#include "geometry.h"
#include "world_internal.h"

namespace host {

namespace {

// Sweeps are worked out in doubles, although positions come in and go out as floats. An index
// other than 0 or 1 reads z.
struct D3 {
    double x = 0, y = 0, z = 0;
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

D3 ToD(const Vector& v) { return {v.x, v.y, v.z}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Where a sweep sits in world space: brush entities move and turn.
struct Placement {
    D3 origin;
    bool rotated = false;
    D3 col[3];  // local axes in world space: forward, left, up

    // With zero angles the axes in col stay unset, so the conversions below must test rotated
    // before they use them.
    static Placement At(const Vector& origin, const Vector& angles) {
        Placement p;
        p.origin = ToD(origin);
        if (angles.IsZero()) return p;
        p.rotated = true;
        const Axes<double> axes = AnglesToAxes<double>(angles);
        p.col[0] = {axes.forward[0], axes.forward[1], axes.forward[2]};
        // The local y axis points left while the angles yield a right vector, hence the change of
        // sign.
        p.col[1] = {-axes.right[0], -axes.right[1], -axes.right[2]};
        p.col[2] = {axes.up[0], axes.up[1], axes.up[2]};
        return p;
    }

    // Adds up the local axes, each scaled by its component. If col[0] is (0, 1, 0), the local
    // direction (1, 0, 0) becomes (0, 1, 0).
    D3 ToWorldDir(const Vector& v) const {
        if (!rotated) return ToD(v);
        return {col[0].x * v.x + col[1].x * v.y + col[2].x * v.z, col[0].y * v.x + col[1].y * v.y + col[2].y * v.z,
                col[0].z * v.x + col[1].z * v.y + col[2].z * v.z};
    }
    D3 ToWorldPoint(const Vector& v) const {
        const D3 d = ToWorldDir(v);
        return {d.x + origin.x, d.y + origin.y, d.z + origin.z};
    }
    // Undoes ToWorldPoint: the origin comes off first, then dot products with the axes turn the
    // point back, which works because the axes are perpendicular and of unit length.
    D3 ToLocalPoint(const D3& p) const {
        const D3 d = Sub(p, origin);
        if (!rotated) return d;
        return {Dot(d, col[0]), Dot(d, col[1]), Dot(d, col[2])};
    }
};

// The normal points out of the solid: a point p is behind the plane when Dot(normal, p) - dist is
// below 0, and inside a convex solid when that holds for all its planes.
struct WorldPlane {
    D3 normal;
    double dist;
    const std::string* texture;  // null for entity boxes
};

// start and end are the path of the box's origin; mins and maxs are its reach around that origin.
struct Sweep {
    D3 start, end;
    D3 mins, maxs;
    bool point;
    D3 lo, hi;  // bounds of the swept box
};

struct Obstacle {
    double enter;  // -1: the start is inside
    double leave;  // 2: the end is inside
    // Where the trace stops if this is the hit: a little before enter, DIST_EPSILON short of the
    // grown plane. Like enter and leave, it is a share of the line from 0 to 1.
    double fraction;
    D3 normal;
    double dist;  // the face's own plane, not the grown one
    const std::string* texture;
    edict_s* edict;
    int hitgroup;
    bool box;  // an entity box (not brushes)
};

// The stretch of the sweep inside one convex solid, or false.
bool ClipConvex(const WorldPlane* planes, std::size_t count, const Sweep& s, Obstacle& out) {
    // Both begin outside 0..1, so a value left untouched tells that the start or the end lies
    // inside.
    double enter = -1.0, leave = 2.0;
    const WorldPlane* lead = nullptr;
    double leadD1 = 0.0, leadD2 = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const WorldPlane& p = planes[i];
        // The box corner that meets this plane first.
        const D3 corner{p.normal.x < 0 ? s.maxs.x : s.mins.x, p.normal.y < 0 ? s.maxs.y : s.mins.y,
                        p.normal.z < 0 ? s.maxs.z : s.mins.z};
        // Grows the plane by the box. For normal (1, 0, 0), dist 64 and mins.x -16 the result is
        // 80: the box's origin is stopped 16 units before the face.
        const double dist = p.dist - Dot(p.normal, corner);
        const double d1 = Dot(p.normal, s.start) - dist;
        const double d2 = Dot(p.normal, s.end) - dist;
        if (d1 >= 0 && d2 >= 0) return false;  // wholly in front: touching is not overlapping
        // Behind this plane for the whole sweep, so it sets no limit; the other planes decide.
        if (d1 < 0 && d2 < 0) continue;
        // One of d1 and d2 is negative and the other is not, so the divisor cannot be 0.
        const double t = d1 / (d1 - d2);
        // The line goes from front to back here. It is inside the solid once it is behind the last
        // such plane, so the latest crossing wins and gives the face that is hit; on the way out
        // the earliest crossing wins.
        if (d1 >= 0) {
            if (t > enter) {
                enter = t;
                lead = &p;
                leadD1 = d1;
                leadD2 = d2;
            }
        } else if (t < leave) {
            leave = t;
        }
    }
    // The line left through one plane before it had got behind another, so it passes the solid by.
    if (lead && enter >= leave) return false;
    out.enter = lead ? enter : -1.0;
    out.leave = leave;
    if (lead) {
        // Backs off along the normal so that the box rests just off the face. With d1 = 20 and d2
        // = -80, enter is 0.2 and fraction is (20 - DIST_EPSILON) / 100. A start closer than
        // DIST_EPSILON is clamped to 0.
        out.fraction = std::clamp((leadD1 - DIST_EPSILON) / (leadD1 - leadD2), 0.0, 1.0);
        out.normal = lead->normal;
        out.dist = lead->dist;
        out.texture = lead->texture;
    } else {
        // No plane was crossed inwards, so the start is inside and there is no face to report.
        out.fraction = 0.0;
        out.normal = {};
        out.dist = 0.0;
        out.texture = nullptr;
    }
    return true;
}

// Scratch buffers: traces run every frame, so they reuse their storage.
thread_local std::vector<WorldPlane> tPlanes;
// Traces clear this before filling it. The hit and holding pointers from Resolve point into it, so
// they are good until the next trace on the same thread.
thread_local std::vector<Obstacle> tObstacles;
// LineMedia has a list of its own, so it leaves the trace's obstacles as they are.
thread_local std::vector<Obstacle> tMedia;

// Few obstacles per trace: an insertion sort keeps equal entries in the
// order found (the world before entities) and needs no buffer.
void SortByEntry(std::vector<Obstacle>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        Obstacle o = v[i];
        std::size_t j = i;
        for (; j > 0 && v[j - 1].enter > o.enter; --j) v[j] = v[j - 1];
        v[j] = o;
    }
}

// A brush's planes in world space, with bevels for box sweeps.
void PlaceBrush(const Brush& b, const Placement& at, bool bevels, std::vector<WorldPlane>& out, D3& lo, D3& hi) {
    // Starts out afresh, so planes of the brush placed before do not mix in. lo and hi receive the
    // world bounds whether or not bevels are wanted.
    out.clear();
    for (const Plane& p : b.planes) {
        const D3 n = at.ToWorldDir(p.normal);
        // Moving a plane by the origin shifts its distance by the origin's part along the normal:
        // dist 32 facing +x with origin x 100 becomes 132. The texture pointer refers to the
        // brush's own string.
        out.push_back({n, p.dist + Dot(n, at.origin), &p.texture});
    }
    if (!at.rotated) {
        lo = {b.mins.x + at.origin.x, b.mins.y + at.origin.y, b.mins.z + at.origin.z};
        hi = {b.maxs.x + at.origin.x, b.maxs.y + at.origin.y, b.maxs.z + at.origin.z};
    } else {
        // Turned bounds no longer line up with the world axes, so new ones are taken from the
        // placed vertices.
        bool first = true;
        for (const Vector& v : b.vertices) {
            const D3 w = at.ToWorldPoint(v);
            if (first) {
                lo = hi = w;
                first = false;
                continue;
            }
            lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
            hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        }
    }
    if (!bevels) return;
    // Fixed before the loop appends to out, so that an added bevel is not taken for a face of the
    // brush.
    const std::size_t faces = out.size();
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            bool have = false;
            const WorldPlane* nearest = nullptr;
            double best = -2.0;
            for (std::size_t i = 0; i < faces; ++i) {
                const double along = out[i].normal[axis] * sign;
                // A face already looks along this axis, within rounding, and does the bevel's
                // work.
                if (along >= 1.0 - 1e-9) have = true;
                if (along > best) {
                    best = along;
                    nearest = &out[i];
                }
            }
            if (have) continue;
            D3 n{};
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
            // Distances run along the normal, so the low side changes sign: lo.x = -10 gives
            // normal (-1, 0, 0) and dist 10.
            const double dist = sign > 0 ? hi[axis] : -lo[axis];
            // The bevel borrows the texture of the face that looks most nearly its way, so a trace
            // stopped by it can still name one.
            out.push_back({n, dist, nearest ? nearest->texture : nullptr});
        }
    }
}

// A cheap first test. The margin of one unit may let a near miss through, which ClipConvex then
// sorts out; without it, rounding could drop a solid that is just touched.
bool Overlaps(const Sweep& s, const D3& lo, const D3& hi) {
    constexpr double kMargin = 1.0;
    return !(s.hi.x < lo.x - kMargin || s.hi.y < lo.y - kMargin || s.hi.z < lo.z - kMargin ||
             s.lo.x > hi.x + kMargin || s.lo.y > hi.y + kMargin || s.lo.z > hi.z + kMargin);
}

bool StopsTrace(const Brush& b, bool point) {
    switch (b.contents) {
        case CONTENTS_SOLID:
        case CONTENTS_SKY:
        case CONTENTS_TRANSLUCENT:
            return true;
        case CONTENTS_CLIP:
            // Clip brushes stop boxes but let point traces through.
            return !point;
        default:
            return false;  // liquids
    }
}

// The contents numbers fall from water to lava and from the first current to the last, so each
// range is tested from its upper end downwards.
bool IsLiquid(int contents) {
    return (contents <= CONTENTS_WATER && contents >= CONTENTS_LAVA) ||
           (contents <= CONTENTS_CURRENT_0 && contents >= CONTENTS_CURRENT_DOWN);
}

Sweep MakeSweep(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs) {
    Sweep s;
    s.start = ToD(start);
    s.end = ToD(end);
    s.mins = ToD(mins);
    s.maxs = ToD(maxs);
    s.point = mins.IsZero() && maxs.IsZero();
    // Covers the box along its whole path: from x 0 to 100 with a reach of -16..16, lo.x is -16
    // and hi.x is 116.
    s.lo = {std::min(s.start.x, s.end.x) + s.mins.x, std::min(s.start.y, s.end.y) + s.mins.y,
            std::min(s.start.z, s.end.z) + s.mins.z};
    s.hi = {std::max(s.start.x, s.end.x) + s.maxs.x, std::max(s.start.y, s.end.y) + s.maxs.y,
            std::max(s.start.z, s.end.z) + s.maxs.z};
    return s;
}

Sweep RequestSweep(const TraceRequest& r) {
    Vector mins = r.mins, maxs = r.maxs;
    // Hull numbers 1 to 3 replace the request's box with the hull's; other numbers keep the box as
    // given.
    if (r.hullNumber >= 1 && r.hullNumber <= 3) World::HullBox(r.hullNumber, mins, maxs);
    return MakeSweep(r.start, r.end, mins, maxs);
}

// Every brush of a submodel that stops this sweep.
void ClipSubmodel(const Submodel& model, const Placement& at, const Sweep& s, edict_s* edict, int hitgroup,
                  bool (*stops)(const Brush&, bool), std::vector<Obstacle>& out) {
    for (const Brush& b : model.brushes) {
        if (!stops(b, s.point)) continue;
        // Without rotation the bounds are known from the brush alone, so distant brushes are
        // dropped before their planes are placed. A turned brush has to be placed first to get its
        // bounds.
        if (!at.rotated) {
            const D3 lo{b.mins.x + at.origin.x, b.mins.y + at.origin.y, b.mins.z + at.origin.z};
            const D3 hi{b.maxs.x + at.origin.x, b.maxs.y + at.origin.y, b.maxs.z + at.origin.z};
            if (!Overlaps(s, lo, hi)) continue;
        }
        D3 lo, hi;
        // A point has no corners that could reach past a slanted face, so it needs no bevels.
        PlaceBrush(b, at, !s.point, tPlanes, lo, hi);
        if (at.rotated && !Overlaps(s, lo, hi)) continue;
        Obstacle o{};
        if (!ClipConvex(tPlanes.data(), tPlanes.size(), s, o)) continue;
        o.edict = edict;
        o.hitgroup = hitgroup;
        o.box = false;
        out.push_back(o);
    }
}

void ClipBox(const Vector& boxMins, const Vector& boxMaxs, const Sweep& s, edict_s* edict, int hitgroup,
             std::vector<Obstacle>& out) {
    const D3 lo = ToD(boxMins), hi = ToD(boxMaxs);
    if (!Overlaps(s, lo, hi)) return;
    // The box stays aligned with the world axes, so its six faces already do what bevels would.
    // They carry no texture.
    const WorldPlane planes[6] = {
        {{1, 0, 0}, hi.x, nullptr},  {{-1, 0, 0}, -lo.x, nullptr}, {{0, 1, 0}, hi.y, nullptr},
        {{0, -1, 0}, -lo.y, nullptr}, {{0, 0, 1}, hi.z, nullptr},  {{0, 0, -1}, -lo.z, nullptr},
    };
    Obstacle o{};
    if (!ClipConvex(planes, 6, s, o)) return;
    o.edict = edict;
    o.hitgroup = hitgroup;
    o.box = true;
    out.push_back(o);
}

// For entities whose contents are given by the entity, so the brushes' own contents do not matter.
bool AllBrushes(const Brush&, bool) { return true; }

bool LiquidBrush(const Brush& b, bool) { return IsLiquid(b.contents); }

bool PointBlocker(const Brush& b, bool) { return StopsTrace(b, true); }

// Walks the obstacles in order of entry: the ones holding the start (and
// any that continue them) are the solid it starts in; the next is the hit.
// Answers the hit (or null) and sets the start_solid/all_solid flags.
const Obstacle* Resolve(std::vector<Obstacle>& obstacles, const Sweep& s, TraceResult& result,
                        const Obstacle** holding) {
    SortByEntry(obstacles);
    const double length = std::sqrt(Dot(Sub(s.end, s.start), Sub(s.end, s.start)));
    // Turns 0.001 units into a share of the line, 0.00001 for 100 units. Solids that meet within
    // that gap count as one, so a trace leaving the first does not report a hit at the seam.
    const double joinTolerance = length > 0 ? 0.001 / length : 0.0;
    bool started = false;
    double solidUntil = 0.0;
    *holding = nullptr;
    for (const Obstacle& o : obstacles) {
        // Entries of -1 sort first, so the stretch holding the start is known before later
        // obstacles are judged. Stretches -1..0.3, 0.3..0.6 and 0.8..2 give a solid start up to
        // 0.6 and a hit at 0.8.
        if (o.enter < 0) {
            // Keeps the first one found; the world is clipped before the entities, so it wins over
            // them.
            if (!started) *holding = &o;
            started = true;
            solidUntil = std::max(solidUntil, o.leave);
        } else if (started && o.enter <= solidUntil + joinTolerance) {
            solidUntil = std::max(solidUntil, o.leave);
        } else {
            result.start_solid = started ? 1 : 0;
            return &o;
        }
    }
    result.start_solid = started ? 1 : 0;
    // Reaching 1.0 means the joined solids cover the line to its end, with no open space in which
    // a hit could begin.
    result.all_solid = started && solidUntil >= 1.0 ? 1 : 0;
    return nullptr;
}

// Sets up the answer of a trace that meets nothing; Finish leaves it so when there is no hit.
void ResetResult(TraceResult& r, const Vector& end) {
    r = TraceResult{};
    r.fraction = 1.0f;
    r.end_pos = end;
}

// A point that is not a number lies in nothing (every plane test would call
// it inside), so a trace from or to one meets nothing and its contents are empty.

void Finish(const Obstacle* hit, const Obstacle* holding, const TraceRequest& req, TraceResult& r) {
    // The trace cannot move, so it stays at its start and names the solid that holds it; no plane
    // is given.
    if (r.all_solid) {
        r.fraction = 0.0f;
        r.end_pos = req.start;
        r.hit = holding ? holding->edict : nullptr;
        return;
    }
    // Also the case of a start in solid that walks out and meets nothing more: the trace runs to
    // its end with start_solid set.
    if (!hit) return;
    r.fraction = static_cast<float>(hit->fraction);
    const Vector delta = req.end - req.start;
    r.end_pos = Vector(static_cast<float>(req.start.x + hit->fraction * delta.x),
                       static_cast<float>(req.start.y + hit->fraction * delta.y),
                       static_cast<float>(req.start.z + hit->fraction * delta.z));
    r.plane_normal = Vector(static_cast<float>(hit->normal.x), static_cast<float>(hit->normal.y),
                            static_cast<float>(hit->normal.z));
    // This is the plane of the face itself, so for a box it does not pass through end_pos, which
    // is where the box's origin stopped.
    r.plane_dist = static_cast<float>(hit->dist);
    r.hit = hit->edict;
    r.hitgroup = hit->hitgroup;
}

}  // namespace

bool World::PointInSubmodel(int submodel, const Vector& origin, const Vector& angles, const Vector& p) const {
    if (submodel < 0 || submodel >= static_cast<int>(submodels_.size())) return false;
    const Placement at = Placement::At(origin, angles);
    // Taking the one point into local space saves placing the planes of every brush in the world.
    const D3 local = at.ToLocalPoint(ToD(p));
    for (const Brush& b : submodels_[submodel].brushes) {
        bool inside = true;
        for (const Plane& pl : b.planes) {
            // A point exactly on a face counts as outside, as it does in ClipConvex.
            if (Dot(ToD(pl.normal), local) - pl.dist >= 0) {
                inside = false;
                break;
            }
        }
        if (inside) return true;
    }
    return false;
}

int World::PointContents(const Vector& p, int* trueContents) const {
    // When brushes overlap, the stronger contents win.
    static const int kStrength[] = {CONTENTS_SOLID,         CONTENTS_SKY,          CONTENTS_TRANSLUCENT,
                                    CONTENTS_LAVA,          CONTENTS_SLIME,        CONTENTS_WATER,
                                    CONTENTS_CURRENT_0,     CONTENTS_CURRENT_90,   CONTENTS_CURRENT_180,
                                    CONTENTS_CURRENT_270,   CONTENTS_CURRENT_UP,   CONTENTS_CURRENT_DOWN};
    // The place in the list is the rank, and lower is stronger; contents not listed rank below the
    // listed ones.
    auto strength = [](int c) {
        int i = 0;
        for (int s : kStrength) {
            if (s == c) return i;
            ++i;
        }
        return i;
    };
    int found = CONTENTS_EMPTY;
    if (!Finite(p)) {
        if (trueContents) *trueContents = CONTENTS_EMPTY;
        return CONTENTS_EMPTY;
    }
    if (!submodels_.empty()) {
        const D3 q = ToD(p);
        for (const Brush& b : submodels_[0].brushes) {
            // Neither kind fills space for a point, so it must not hide what lies beneath.
            if (b.contents == CONTENTS_CLIP || b.contents == CONTENTS_ORIGIN) continue;
            // The bounds rule out most far brushes before their planes are tested; a point on the
            // boundary is outside here as well.
            if (p.x <= b.mins.x || p.y <= b.mins.y || p.z <= b.mins.z || p.x >= b.maxs.x || p.y >= b.maxs.y ||
                p.z >= b.maxs.z)
                continue;
            bool inside = true;
            for (const Plane& pl : b.planes) {
                if (Dot(ToD(pl.normal), q) - pl.dist >= 0) {
                    inside = false;
                    break;
                }
            }
            // Where water (rank 5) and solid (rank 0) overlap, solid is reported whichever brush
            // comes first.
            if (inside && (found == CONTENTS_EMPTY || strength(b.contents) < strength(found))) found = b.contents;
        }
    }
    // Brush entities count where the world itself is empty, and the first one in the list that
    // holds the point decides.
    if (found == CONTENTS_EMPTY) {
        for (const ContentsBrushEntity& ce : contentsEntities) {
            if (PointInSubmodel(ce.submodel, ce.origin, ce.angles, p)) {
                found = ce.contents;
                break;
            }
        }
    }
    if (trueContents) *trueContents = found;
    // Callers see currents as plain water; trueContents keeps which current it was.
    if (found <= CONTENTS_CURRENT_0 && found >= CONTENTS_CURRENT_DOWN) return CONTENTS_WATER;
    return found;
}

namespace {

// in_open / in_water: what the centre line passes through up to where the
// trace stopped.
void LineMedia(const World& world, const std::vector<Submodel>& models, const Vector& start, const Vector& end,
               float fraction, TraceResult& r) {
    // The line has no length here, so the contents at the start answer for it.
    if (fraction <= 0.0f) {
        const int c = world.PointContents(start);
        r.in_open = c == CONTENTS_EMPTY ? 1 : 0;
        r.in_water = IsLiquid(c) ? 1 : 0;
        return;
    }
    const Vector stop = start + (end - start) * fraction;
    const Sweep line = MakeSweep(start, stop, Vector(), Vector());
    std::vector<Obstacle>& media = tMedia;
    media.clear();
    if (!models.empty()) {
        ClipSubmodel(models[0], Placement(), line, nullptr, 0, LiquidBrush, media);
        // Counted before the solids join the list: both kinds fill the line, but the liquids alone
        // set in_water, even if they cover just part of it.
        const std::size_t liquids = media.size();
        ClipSubmodel(models[0], Placement(), line, nullptr, 0, PointBlocker, media);
        r.in_water = liquids > 0 ? 1 : 0;
    }
    for (const World::ContentsBrushEntity& ce : world.contentsEntities) {
        if (!IsLiquid(ce.contents) || ce.submodel < 0 || ce.submodel >= static_cast<int>(models.size())) continue;
        const std::size_t before = media.size();
        ClipSubmodel(models[ce.submodel], Placement::At(ce.origin, ce.angles), line, nullptr, 0, AllBrushes, media);
        if (media.size() > before) r.in_water = 1;
    }
    // Open unless the filled stretches cover the whole line.
    SortByEntry(media);
    double covered = 0.0;
    r.in_open = 1;
    for (const Obstacle& o : media) {
        // The list is sorted, so an entry beyond the covered stretch proves a gap. Stretches
        // -1..0.4 and 0.6..2 leave in_open at 1, while -1..0.5 and 0.5..2 cover the line and clear
        // it.
        if (std::max(o.enter, 0.0) > covered + 1e-9) break;
        covered = std::max(covered, o.leave);
    }
    if (covered >= 1.0) r.in_open = 0;
}

}  // namespace

void World::Trace(const TraceRequest& req, const std::vector<TraceEntity>& entities, edict_s* worldEdict,
                  TraceResult& result) const {
    // Done before the early return, so a start or end that is not finite still yields a complete
    // answer: no hit, fraction 1.
    ResetResult(result, req.end);
    if (!Finite(req.start) || !Finite(req.end)) return;
    const Sweep s = RequestSweep(req);
    std::vector<Obstacle>& obstacles = tObstacles;
    obstacles.clear();
    // The world goes in first because the stable sort lets it win when an entity is entered at the
    // same point.
    if (!submodels_.empty()) ClipSubmodel(submodels_[0], Placement(), s, worldEdict, 0, StopsTrace, obstacles);

    // ignore_glass is a flag added to the mode; it is taken off so that mode can be compared with
    // the plain values.
    const int mode = req.noMonsters & ~ignore_glass;
    for (const TraceEntity& te : entities) {
        edict_s* e = te.edict;
        if (!e || e == worldEdict || e->free || e == req.ignore) continue;
        const entvars_s& v = e->vars;
        if (v.solid == SOLID_NOT || v.solid == SOLID_TRIGGER) continue;
        // Works both ways: a missile passes its owner, and the owner's own trace passes the
        // missile.
        if (req.ignore && (v.owner == req.ignore || req.ignore->vars.owner == e)) continue;
        const bool brushModel = te.submodel >= 0;
        // A SOLID_BSP entity without a submodel is filtered like a brush entity but clipped as a
        // box further down.
        const bool brushEntity = brushModel || v.solid == SOLID_BSP;
        // World brushes skip the group, monster and glass filters.
        if (!(v.flags & FL_WORLDBRUSH)) {
            // A zero on either side turns the group test off. With mask 1 and bits 3 a bit is
            // shared, so groupOp 0 keeps the entity and groupOp 1 skips it.
            if (req.groupMask != 0 && v.group_bits != 0) {
                const bool shared = (v.group_bits & req.groupMask) != 0;
                if ((req.groupOp == 0 && !shared) || (req.groupOp == 1 && shared)) continue;
            }
            if (mode == ignore_monsters && !brushEntity) continue;
            if ((req.noMonsters & ignore_glass) && brushEntity && v.rendermode != kRenderNormal) continue;
        }
        if (brushModel) {
            if (te.submodel >= static_cast<int>(submodels_.size())) continue;
            ClipSubmodel(submodels_[te.submodel], Placement::At(v.origin, v.angles), s, e, te.hitgroup, StopsTrace,
                         obstacles);
            continue;
        }
        // Missiles get a wider target on creatures.
        const float grow = mode == missile && (v.flags & (FL_MONSTER | FL_CLIENT)) ? 15.0f : 0.0f;
        const Vector g(grow, grow, grow);
        ClipBox(v.origin + v.mins - g, v.origin + v.maxs + g, s, e, te.hitgroup, obstacles);
    }

    const Obstacle* holding = nullptr;
    const Obstacle* hit = Resolve(obstacles, s, result, &holding);
    Finish(hit, holding, req, result);
    // A box says nothing about which part was struck, so a point trace asks the callback, if one
    // is set. It needs result.hit, so it must follow Finish.
    if (hit && hit->box && hit->hitgroup == 0 && s.point && hitGroupOf)
        result.hitgroup = hitGroupOf(result.hit, req.start, req.end);
    // Must follow Finish too, since it looks at the line up to the final fraction.
    LineMedia(*this, submodels_, req.start, req.end, result.fraction, result);
}

// Tests the one entity without Trace's filters for solidity, owner, groups and monsters, and
// without the world as an obstacle. A submodel number past the end gives no obstacle, hence a
// miss.
void World::TraceOne(const TraceRequest& req, const TraceEntity& entity, TraceResult& result) const {
    ResetResult(result, req.end);
    edict_s* e = entity.edict;
    if (!e || !Finite(req.start) || !Finite(req.end)) return;
    const Sweep s = RequestSweep(req);
    std::vector<Obstacle>& obstacles = tObstacles;
    obstacles.clear();
    if (entity.submodel >= 0) {
        if (entity.submodel < static_cast<int>(submodels_.size()))
            ClipSubmodel(submodels_[entity.submodel], Placement::At(e->vars.origin, e->vars.angles), s, e,
                         entity.hitgroup, StopsTrace, obstacles);
    } else {
        ClipBox(e->vars.origin + e->vars.mins, e->vars.origin + e->vars.maxs, s, e, entity.hitgroup, obstacles);
    }
    const Obstacle* holding = nullptr;
    const Obstacle* hit = Resolve(obstacles, s, result, &holding);
    Finish(hit, holding, req, result);
    // The media still come from the world and the contents entities, not from the entity traced.
    LineMedia(*this, submodels_, req.start, req.end, result.fraction, result);
}

const char* World::TraceTexture(int submodel, const Vector& entityOrigin, const Vector& start, const Vector& end,
                                const Vector& entityAngles) const {
    if (submodel < 0 || submodel >= static_cast<int>(submodels_.size())) return nullptr;
    const Sweep s = MakeSweep(start, end, Vector(), Vector());
    std::vector<Obstacle>& obstacles = tObstacles;
    obstacles.clear();
    // Clip brushes are left out, so the texture found belongs to a surface that a point can
    // strike.
    ClipSubmodel(submodels_[submodel], Placement::At(entityOrigin, entityAngles), s, nullptr, 0, PointBlocker,
                 obstacles);
    TraceResult scratch{};
    const Obstacle* holding = nullptr;
    const Obstacle* hit = Resolve(obstacles, s, scratch, &holding);
    // Null when nothing is hit, which includes a line that stays in solid throughout. The text
    // belongs to the submodel's plane, so it is valid as long as that plane is.
    return hit && hit->texture ? hit->texture->c_str() : nullptr;
}

}  // namespace host
