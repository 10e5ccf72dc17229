// Entity physics by move type. Movers sweep their box along velocity plus
// base velocity; every impact copies its trace into the globals, touches
// both ways and only then clips the velocity, so a touch sees the velocity
// from before the impact. Every dispatch may free or kill-flag the mover:
// it is checked again after each one and left alone once gone.
#include "physics.h"

#include <cmath>
#include <vector>

#include "common/const.h"
#include "geometry.h"
#include "runtime.h"

namespace host {
namespace physics {

namespace {

constexpr int kMaxBumps = 4;
constexpr float kFloorNormal = 0.7f;   // steeper faces are walls
constexpr float kRestSpeed = 60.f;     // below this a mover on a floor settles
constexpr float kStopEpsilon = 0.1f;   // clipped velocity components this small are zero
constexpr float kGroundProbe = 1.f;    // how far below a mover its ground may lie
// Push-step floating: upward acceleration per unit of skin per water level,
// and the water's damping per second. A skin of 40 floats half submerged
// at the default gravity.
constexpr float kBuoyancy = 10.f;
constexpr float kWaterDrag = 2.f;

struct Settings {
    float gravity;
    float maxVelocity;
    float friction;
    float stopSpeed;
};

Settings Read(const Runtime& r) {
    return Settings{r.console.GetFloat("sv_gravity"), r.console.GetFloat("sv_maxvelocity"),
                    r.console.GetFloat("sv_friction"), r.console.GetFloat("sv_stopspeed")};
}

// How a move meets what it hits.
struct MoveSpec {
    float overbounce = 1.f;
    bool rests = false;   // toss and bounce: settle on a floor at low vertical speed
    bool slides = false;  // bounce: a fast mover slides along the floor before it settles
    bool lands = false;   // step and push-step: a floor becomes the ground
    int traceMode = dont_ignore_monsters;
};

bool Gone(const edict_s* e, int serial) {
    return e->free || e->serial_number != serial || (e->vars.flags & FL_KILLME);
}

bool IsLiquid(int contents) { return contents <= CONTENTS_WATER && contents >= CONTENTS_LAVA; }

float EntityGravity(const entvars_s& v, const Settings& s) { return s.gravity * (v.gravity != 0.f ? v.gravity : 1.f); }

void ClampVelocity(entvars_s& v, const Settings& s) {
    const float limit = s.maxVelocity;
    if (limit <= 0.f) return;
    for (int axis = 0; axis < 3; ++axis) {
        if (v.velocity[axis] > limit) v.velocity[axis] = limit;
        else if (v.velocity[axis] < -limit) v.velocity[axis] = -limit;
    }
}

void ClearGround(entvars_s& v) {
    v.flags &= ~FL_ONGROUND;
    v.groundentity = nullptr;
}

// Ground friction on the horizontal velocity; the entity's friction scales
// it (0 reads as 1).
void GroundFriction(entvars_s& v, const Settings& s, float dt) {
    const float speed = v.velocity.Length2D();
    if (speed < kStopEpsilon) {
        v.velocity.x = v.velocity.y = 0.f;
        return;
    }
    const float factor = v.friction > 0.f ? v.friction : 1.f;
    const float control = speed < s.stopSpeed ? s.stopSpeed : speed;
    float next = speed - dt * control * s.friction * factor;
    if (next < 0.f) next = 0.f;
    v.velocity.x *= next / speed;
    v.velocity.y *= next / speed;
}

Vector ClipVelocity(const Vector& in, const Vector& normal, float overbounce) {
    Vector out = in - normal * (DotProduct(in, normal) * overbounce);
    for (int axis = 0; axis < 3; ++axis)
        if (out[axis] > -kStopEpsilon && out[axis] < kStopEpsilon) out[axis] = 0.f;
    return out;
}

int TraceModeOf(const entvars_s& v) {
    if (v.solid == SOLID_NOT) return ignore_monsters;  // the level's geometry only, and no touches
    if (v.movetype == MOVETYPE_FLYMISSILE || v.movetype == MOVETYPE_BOUNCEMISSILE) return missile;
    return dont_ignore_monsters;
}

// The two touches of an impact, each with the impact trace in the globals.
// False when the mover is gone.
bool Impact(Runtime& r, edict_s* mover, int serial, const TraceResult& tr) {
    if (mover->vars.solid == SOLID_NOT || !r.entries.DispatchTouch) return true;
    edict_s* other = tr.hit ? tr.hit : r.edicts.At(0);
    const int otherSerial = other->serial_number;
    r.SetGlobalTrace(tr);
    r.entries.DispatchTouch(mover, other);
    if (Gone(mover, serial)) return false;
    if (!Gone(other, otherSerial) && other->vars.solid != SOLID_NOT) {
        r.SetGlobalTrace(tr);
        r.entries.DispatchTouch(other, mover);
    }
    return !Gone(mover, serial);
}

// Velocity after a slide along the newest plane that must not run back
// into the earlier planes of the same move: along their crease, or stop.
Vector SlideVelocity(const Vector& velocity, const Vector* planes, int count) {
    const Vector clipped = ClipVelocity(velocity, planes[count - 1], 1.f);
    for (int i = 0; i < count - 1; ++i) {
        if (DotProduct(clipped, planes[i]) >= 0.f) continue;
        if (count != 2) return Vector();
        const Vector crease = CrossProduct(planes[0], planes[1]);
        const float length = crease.Length();
        if (length == 0.f) return Vector();
        const Vector dir = crease / length;
        return dir * DotProduct(dir, velocity);
    }
    return clipped;
}

// Sweeps e along velocity + basevelocity for `time`, up to kMaxBumps
// impacts. floorHit tells whether a floor was met. False when e is gone.
bool FlyMove(Runtime& r, edict_s* e, int serial, float time, const MoveSpec& rule, bool* floorHit) {
    entvars_s& v = e->vars;
    const int movetype = v.movetype;
    Vector planes[kMaxBumps];
    int planeCount = 0;
    float left = time;
    for (int bump = 0; bump < kMaxBumps && left > 0.f; ++bump) {
        const Vector step = (v.velocity + v.basevelocity) * left;
        if (step.IsZero()) break;
        TraceResult tr;
        r.Trace(v.origin, v.origin + step, v.mins, v.maxs, point_hull, rule.traceMode, e, tr);
        if (tr.all_solid) {
            // Stuck inside something: it stays put until freed.
            v.velocity = Vector();
            return true;
        }
        if (tr.fraction > 0.f) v.origin = tr.end_pos;
        if (tr.fraction >= 1.f) break;
        left -= left * tr.fraction;
        const Vector normal = tr.plane_normal;
        edict_s* hit = tr.hit ? tr.hit : r.edicts.At(0);
        if (!Impact(r, e, serial, tr)) return false;
        if (v.movetype != movetype) return true;  // the touch changed how it moves

        if (rule.overbounce > 1.f || planeCount == kMaxBumps) {
            v.velocity = ClipVelocity(v.velocity, normal, rule.overbounce);
        } else {
            planes[planeCount++] = normal;
            v.velocity = SlideVelocity(v.velocity, planes, planeCount);
        }
        if (normal.z <= kFloorNormal) continue;
        if (floorHit) *floorHit = true;
        if (rule.lands) {
            v.flags |= FL_ONGROUND;
            v.groundentity = hit;
        } else if (rule.rests) {
            if (v.velocity.z >= kRestSpeed) {
                ClearGround(v);  // bounces up
                continue;
            }
            v.flags |= FL_ONGROUND;
            v.groundentity = hit;
            v.velocity.z = 0.f;
            if (!rule.slides || v.velocity.Length2D() < kRestSpeed) {
                v.velocity = Vector();
                if (v.basevelocity.IsZero()) break;  // a conveyor still carries it on
            }
        }
    }
    return true;
}

// The ground a mover stood on is gone: freed, no longer solid, or (for an
// entity, which may move away) no longer under it.
bool LostGround(Runtime& r, edict_s* e, int traceMode) {
    const entvars_s& v = e->vars;
    const edict_s* ground = v.groundentity;
    if (!ground || ground->free || ground->vars.solid == SOLID_NOT || ground->vars.solid == SOLID_TRIGGER) return true;
    if (r.edicts.NumberOf(ground) == 0) return false;  // the world does not move
    TraceResult tr;
    r.Trace(v.origin, v.origin - Vector(0.f, 0.f, kGroundProbe), v.mins, v.maxs, point_hull, traceMode, e, tr);
    return tr.fraction >= 1.f || tr.hit != ground;
}

// After a walk on the ground without touching a floor: is there ground
// within the probe's reach?
void CheckGround(Runtime& r, edict_s* e, int traceMode) {
    entvars_s& v = e->vars;
    TraceResult tr;
    r.Trace(v.origin, v.origin - Vector(0.f, 0.f, kGroundProbe), v.mins, v.maxs, point_hull, traceMode, e, tr);
    if (tr.fraction < 1.f && !tr.all_solid && tr.plane_normal.z > kFloorNormal) {
        v.flags |= FL_ONGROUND;
        v.groundentity = tr.hit ? tr.hit : r.edicts.At(0);
    } else {
        ClearGround(v);
    }
}

// Water level of a mover with a box: 1 feet (absmin.z + 1), 2 centre, 3 eyes
// (origin + view_ofs, or absmax.z - 1 without one). Point entities keep
// what the module wrote.
void CheckWater(Runtime& r, edict_s* e) {
    entvars_s& v = e->vars;
    if (v.mins.IsZero() && v.maxs.IsZero()) return;
    Vector p((v.absmin.x + v.absmax.x) * 0.5f, (v.absmin.y + v.absmax.y) * 0.5f, v.absmin.z + 1.f);
    const int feet = r.PointContents(p);
    v.waterlevel = 0;
    v.watertype = CONTENTS_EMPTY;
    if (!IsLiquid(feet)) return;
    v.watertype = feet;
    v.waterlevel = 1;
    p.z = (v.absmin.z + v.absmax.z) * 0.5f;
    if (!IsLiquid(r.PointContents(p))) return;
    v.waterlevel = 2;
    const Vector eyes = v.view_ofs.IsZero() ? Vector(p.x, p.y, v.absmax.z - 1.f) : v.origin + v.view_ofs;
    if (IsLiquid(r.PointContents(eyes))) v.waterlevel = 3;
}

// Relinks after a move (trigger touches included) and takes the water
// level. False when the mover is gone.
bool Settle(Runtime& r, edict_s* e, int serial) {
    r.Relink(e);
    if (Gone(e, serial)) return false;
    CheckWater(r, e);
    return true;
}

// 6 toss, 10 bounce, 11 bounce missile: fall (not 11), bounce off what they
// hit and settle on floors.
void Toss(Runtime& r, edict_s* e, float dt) {
    entvars_s& v = e->vars;
    const int serial = e->serial_number;
    const Settings s = Read(r);
    MoveSpec rule;
    rule.traceMode = TraceModeOf(v);
    rule.rests = true;
    rule.slides = v.movetype != MOVETYPE_TOSS;
    rule.overbounce = v.movetype == MOVETYPE_TOSS ? 1.f : (v.movetype == MOVETYPE_BOUNCE ? 1.5f : 2.f);

    if ((v.flags & FL_ONGROUND) && (v.velocity.z > 0.f || LostGround(r, e, rule.traceMode))) ClearGround(v);
    const bool onGround = (v.flags & FL_ONGROUND) != 0;
    if (onGround && v.velocity.IsZero() && v.basevelocity.IsZero()) {
        CheckWater(r, e);  // at rest
        return;
    }
    if (onGround && rule.slides) GroundFriction(v, s, dt);
    if (v.movetype != MOVETYPE_BOUNCEMISSILE) v.velocity.z -= EntityGravity(v, s) * dt;
    ClampVelocity(v, s);
    v.angles += v.avelocity * dt;
    bool floorHit = false;
    if (!FlyMove(r, e, serial, dt, rule, &floorHit)) return;
    if (!floorHit) ClearGround(v);  // slid off an edge or still in the air
    Settle(r, e, serial);
}

// 5 fly, 9 fly missile: straight on without gravity; on impact they touch,
// then slide along or stop.
void Fly(Runtime& r, edict_s* e, float dt) {
    entvars_s& v = e->vars;
    const int serial = e->serial_number;
    const Settings s = Read(r);
    MoveSpec rule;
    rule.traceMode = TraceModeOf(v);
    ClampVelocity(v, s);
    v.angles += v.avelocity * dt;
    if (!FlyMove(r, e, serial, dt, rule, nullptr)) return;
    Settle(r, e, serial);
}

// 4 step (monsters): they fall to the floor and land; a velocity on the
// ground (a blow) slides out with friction.
void Step(Runtime& r, edict_s* e, float dt) {
    entvars_s& v = e->vars;
    const int serial = e->serial_number;
    const Settings s = Read(r);
    MoveSpec rule;
    rule.traceMode = TraceModeOf(v);
    rule.lands = true;

    if ((v.flags & FL_ONGROUND) && (v.velocity.z > 0.f || LostGround(r, e, rule.traceMode))) ClearGround(v);
    const bool onGround = (v.flags & FL_ONGROUND) != 0;
    if (onGround && v.velocity.IsZero() && v.basevelocity.IsZero()) {
        CheckWater(r, e);
        return;
    }
    if (onGround) GroundFriction(v, s, dt);
    else v.velocity.z -= EntityGravity(v, s) * dt;
    ClampVelocity(v, s);
    v.angles += v.avelocity * dt;
    bool floorHit = false;
    if (!FlyMove(r, e, serial, dt, rule, &floorHit)) return;
    if (onGround && !floorHit) CheckGround(r, e, rule.traceMode);
    Settle(r, e, serial);
}

// 8 noclip: velocities applied as they are; no collision, no touches.
void Noclip(Runtime& r, edict_s* e, float dt) {
    entvars_s& v = e->vars;
    v.origin += v.velocity * dt;
    v.angles += v.avelocity * dt;
    r.Relink(e, false);
}

// 12 follow: sits where its aiment is, turned as it is.
void Follow(Runtime& r, edict_s* e) {
    entvars_s& v = e->vars;
    edict_s* leader = v.aiment;
    if (!leader || r.edicts.NumberOf(leader) < 0 || leader->free) return;
    v.origin = leader->vars.origin;
    v.angles = leader->vars.angles;
    r.Relink(e);
}

// --- pushers ----------------------------------------------------------------

// A turn as a basis (local axes forward, left, up in world space), as the
// collision code places brush models.
struct Basis {
    Vector col[3];

    static Basis Of(const Vector& angles) {
        const Axes<float> axes = AnglesToAxes<float>(angles);
        Basis b;
        b.col[0] = Vector(axes.forward[0], axes.forward[1], axes.forward[2]);
        b.col[1] = -Vector(axes.right[0], axes.right[1], axes.right[2]);
        b.col[2] = Vector(axes.up[0], axes.up[1], axes.up[2]);
        return b;
    }
    Vector ToWorld(const Vector& local) const { return col[0] * local.x + col[1] * local.y + col[2] * local.z; }
    Vector ToLocal(const Vector& world) const {
        return Vector(DotProduct(world, col[0]), DotProduct(world, col[1]), DotProduct(world, col[2]));
    }
};

// Does the box of c, placed at `at`, overlap the pusher where it stands now?
bool OverlapsPusher(Runtime& r, edict_s* pusher, const edict_s* c, const Vector& at) {
    TraceRequest q;
    q.start = q.end = at;
    q.mins = c->vars.mins;
    q.maxs = c->vars.maxs;
    TraceResult tr;
    r.world.TraceOne(q, TraceEntity{pusher, r.CollisionModelOf(pusher), 0}, tr);
    return tr.start_solid || tr.all_solid;
}

// Is c stuck where it stands (the pusher left out)?
bool Stuck(Runtime& r, edict_s* c) {
    TraceResult tr;
    r.Trace(c->vars.origin, c->vars.origin, c->vars.mins, c->vars.maxs, point_hull, dont_ignore_monsters, c, tr);
    return tr.start_solid || tr.all_solid;
}

// The box the pusher may reach anything in: its own, or for a turned one
// the cube around its origin that holds it at any turn.
void PusherBounds(const entvars_s& v, Vector& lo, Vector& hi) {
    if (v.angles.IsZero()) {
        lo = v.origin + v.mins;
        hi = v.origin + v.maxs;
    } else {
        Vector reach;
        for (int axis = 0; axis < 3; ++axis)
            reach[axis] = std::fabs(v.mins[axis]) > std::fabs(v.maxs[axis]) ? std::fabs(v.mins[axis]) : std::fabs(v.maxs[axis]);
        const float radius = reach.Length();
        lo = v.origin - Vector(radius, radius, radius);
        hi = v.origin + Vector(radius, radius, radius);
    }
    lo -= Vector(1.f, 1.f, 1.f);
    hi += Vector(1.f, 1.f, 1.f);
}

bool BoxesMeet(const entvars_s& v, const Vector& lo, const Vector& hi) {
    return v.absmin.x <= hi.x && v.absmin.y <= hi.y && v.absmin.z <= hi.z && lo.x <= v.absmax.x &&
           lo.y <= v.absmax.y && lo.z <= v.absmax.z;
}

bool Pushable(const entvars_s& v) {
    switch (v.movetype) {
        case MOVETYPE_NONE:
        case MOVETYPE_PUSH:
        case MOVETYPE_NOCLIP:
        case MOVETYPE_FOLLOW:
            return false;
        default:
            return true;
    }
}

struct Moved {
    edict_s* e;
    int serial;
    Vector origin, angles;
};

// Reused every push: pushes run every frame.
thread_local std::vector<Moved> tMoved;

void Restore(Runtime& r, const Moved& m) {
    m.e->vars.origin = m.origin;
    m.e->vars.angles = m.angles;
    r.Relink(m.e, false);
}

// Moves and turns the pusher, carrying its riders and pushing what its new
// place overlaps.
bool PushBy(Runtime& r, edict_s* pusher, int serial, const Vector& move, const Vector& amove) {
    if (move.IsZero() && amove.IsZero()) return true;
    entvars_s& pv = pusher->vars;
    const Vector oldOrigin = pv.origin, oldAngles = pv.angles;
    pv.origin += move;
    pv.angles += amove;
    r.Relink(pusher, false);
    if (Gone(pusher, serial)) return false;

    std::vector<Moved>& moved = tMoved;
    moved.clear();
    if (pv.solid != SOLID_NOT && pv.solid != SOLID_TRIGGER) {
        const bool turned = !amove.IsZero();
        const Basis before = Basis::Of(oldAngles), after = Basis::Of(pv.angles);
        Vector lo, hi;
        PusherBounds(pv, lo, hi);
        const int highest = r.edicts.HighestUsed();
        for (int i = 1; i <= highest; ++i) {
            edict_s* c = r.edicts.At(i);
            if (c == pusher || c->free || (c->vars.flags & FL_KILLME) || !Pushable(c->vars)) continue;
            entvars_s& cv = c->vars;
            const bool solid = cv.solid != SOLID_NOT && cv.solid != SOLID_TRIGGER;
            const bool rider = (cv.flags & FL_ONGROUND) && cv.groundentity == pusher;
            if (!rider && (!solid || !BoxesMeet(cv, lo, hi) || !OverlapsPusher(r, pusher, c, cv.origin))) continue;

            const Moved saved{c, c->serial_number, cv.origin, cv.angles};
            Vector delta = move;
            if (turned) delta = pv.origin + after.ToWorld(before.ToLocal(cv.origin - oldOrigin)) - cv.origin;
            cv.origin += delta;
            if (rider) cv.angles.y += amove.y;

            const int pusherSolid = pv.solid;
            pv.solid = SOLID_NOT;
            const bool stuck = solid && Stuck(r, c);
            pv.solid = pusherSolid;
            if (!stuck) {
                r.Relink(c, false);
                moved.push_back(saved);
                continue;
            }
            // It cannot go along. It may stay where it was unless the
            // pusher now takes that place: then the push is blocked.
            cv.origin = saved.origin;
            cv.angles = saved.angles;
            const bool point = cv.mins.IsZero() && cv.maxs.IsZero();
            if (point || !OverlapsPusher(r, pusher, c, cv.origin)) continue;

            for (auto m = moved.rbegin(); m != moved.rend(); ++m) Restore(r, *m);
            moved.clear();
            pv.origin = oldOrigin;
            pv.angles = oldAngles;
            r.Relink(pusher, false);
            if (r.entries.DispatchBlocked) r.entries.DispatchBlocked(pusher, c);
            return false;
        }
    }

    // Done: now the triggers of everything that moved.
    r.Relink(pusher);
    for (const Moved& m : moved)
        if (!Gone(m.e, m.serial)) r.Relink(m.e);
    moved.clear();
    return !Gone(pusher, serial);
}

// 13 push-step: a pusher that falls, lands, floats and slides against the
// level's geometry, and pushes the boxes in its way.
bool PushStep(Runtime& r, edict_s* e, float dt) {
    entvars_s& v = e->vars;
    const int serial = e->serial_number;
    const Settings s = Read(r);
    MoveSpec rule;
    rule.traceMode = ignore_monsters;  // boxes in the way are pushed, not hit
    rule.lands = true;

    if ((v.flags & FL_ONGROUND) && (v.velocity.z > 0.f || LostGround(r, e, rule.traceMode))) ClearGround(v);
    const bool onGround = (v.flags & FL_ONGROUND) != 0;
    const bool floating = (v.flags & FL_FLOAT) && v.waterlevel > 0;
    if (!onGround) v.velocity.z -= EntityGravity(v, s) * dt;
    if (floating) {
        v.velocity.z += static_cast<float>(v.skin) * static_cast<float>(v.waterlevel) * kBuoyancy * dt;
        const float keep = 1.f - kWaterDrag * dt;
        v.velocity *= keep > 0.f ? keep : 0.f;
    }
    if (onGround) GroundFriction(v, s, dt);
    ClampVelocity(v, s);

    const Vector start = v.origin;
    bool floorHit = false;
    if (!(v.velocity + v.basevelocity).IsZero()) {
        if (!FlyMove(r, e, serial, dt, rule, &floorHit)) return false;
    }
    // The sweep found where it may go; the push takes it there.
    const Vector move = v.origin - start;
    v.origin = start;
    if (!PushBy(r, e, serial, move, v.avelocity * dt)) return false;
    if (onGround && !floorHit) CheckGround(r, e, rule.traceMode);
    CheckWater(r, e);
    return true;
}

}  // namespace

void BeginFrame(Runtime& r) {
    const int highest = r.edicts.HighestUsed();
    for (int i = 0; i <= highest; ++i) {
        edict_s* e = r.edicts.At(i);
        if (e->free) continue;
        entvars_s& v = e->vars;
        if (!(v.flags & FL_BASEVELOCITY)) v.basevelocity = Vector();
        v.flags &= ~FL_BASEVELOCITY;
        const edict_s* ground = v.groundentity;
        if ((v.flags & FL_ONGROUND) && ground && r.edicts.NumberOf(ground) >= 0 && !ground->free &&
            (ground->vars.flags & FL_CONVEYOR))
            v.basevelocity += ground->vars.movedir * ground->vars.speed;
    }
}

void Run(Runtime& r, edict_s* e) {
    if (!e || e->free || (e->vars.flags & FL_KILLME)) return;
    const float dt = r.FrameTime();
    switch (e->vars.movetype) {
        case MOVETYPE_STEP: Step(r, e, dt); break;
        case MOVETYPE_FLY:
        case MOVETYPE_FLYMISSILE: Fly(r, e, dt); break;
        case MOVETYPE_TOSS:
        case MOVETYPE_BOUNCE:
        case MOVETYPE_BOUNCEMISSILE: Toss(r, e, dt); break;
        case MOVETYPE_NOCLIP: Noclip(r, e, dt); break;
        case MOVETYPE_FOLLOW: Follow(r, e); break;
        default: break;  // none thinks only; walk is the players'; pushers run on their own time
    }
}

bool Push(Runtime& r, edict_s* pusher, float moveTime) {
    if (!pusher || pusher->free || (pusher->vars.flags & FL_KILLME)) return false;
    if (pusher->vars.movetype == MOVETYPE_PUSHSTEP) return PushStep(r, pusher, moveTime);
    return PushBy(r, pusher, pusher->serial_number, pusher->vars.velocity * moveTime,
                  pusher->vars.avelocity * moveTime);
}

}  // namespace physics
}  // namespace host
