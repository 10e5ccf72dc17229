// Ground, air and water movement of a walking player: categorisation,
// friction, acceleration, the stepping walk move, the clipping slide move,
// gravity split over the command, and the velocity check.
#include <cstdint>
#include <cstring>

#include "pm_local.h"
#include "pm_math.h"

namespace {

pm_trace_s Trace(const Vector& start, const Vector& end) {
    return pmove->player_trace(start, end, PM_TRACE_NORMAL, -1);
}

bool IsWaterContents(int contents) { return contents <= CONTENTS_WATER && contents >= CONTENTS_CURRENT_DOWN; }

// Push directions of the currents -9 .. -14.
constexpr Vector kCurrentDirections[] = {
    {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
};

// Not a number or infinite: every exponent bit set.
bool IsBadFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u;
}

float GravityFactor() { return pmove->gravity != 0.0f ? pmove->gravity : 1.0f; }

// Wish velocity from the flattened view vectors, capped at max_speed.
void FlatWish(Vector& wishdir, float& wishspeed) {
    const float fmove = pmove->cmd.forward_speed;
    const float smove = pmove->cmd.side_speed;
    pmove->forward.z = 0.0f;
    pmove->right.z = 0.0f;
    VectorNormalize(pmove->forward);
    VectorNormalize(pmove->right);

    Vector wishvel(pmove->forward.x * fmove + pmove->right.x * smove,
                   pmove->forward.y * fmove + pmove->right.y * smove, 0.0f);
    wishdir = wishvel;
    wishspeed = VectorNormalize(wishdir);
    if (wishspeed > pmove->max_speed) wishspeed = pmove->max_speed;
}

float HorizontalDistanceSq(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

void PM_CatagorizePosition() {
    PM_CheckWater();

    if (pmove->velocity.z > PM_AIRBORNE_RISE_SPEED) {
        pmove->ground_entity = -1;
        return;
    }

    const Vector point = pmove->origin - Vector(0.0f, 0.0f, PM_GROUND_PROBE);
    const pm_trace_s trace = Trace(pmove->origin, point);
    if (trace.plane_normal.z < PM_MIN_FLOOR_NORMAL_Z)
        pmove->ground_entity = -1;
    else
        pmove->ground_entity = trace.entity;

    if (pmove->ground_entity != -1) {
        pmove->water_jump_time = 0.0f;
        if (pmove->waterlevel < 2 && !trace.start_solid && !trace.all_solid) pmove->origin = trace.end_pos;
    }

    if (trace.entity > 0) PM_AddToTouched(trace, pmove->velocity);
}

int PM_CheckWater() {
    const int h = pmove->hull;
    const Vector& mins = pmove->hull_mins[h];
    const Vector& maxs = pmove->hull_maxs[h];

    Vector point(pmove->origin.x + (mins.x + maxs.x) * 0.5f, pmove->origin.y + (mins.y + maxs.y) * 0.5f,
                 pmove->origin.z + mins.z + 1.0f);

    pmove->waterlevel = 0;
    pmove->watertype = CONTENTS_EMPTY;

    int true_contents = CONTENTS_EMPTY;
    int contents = pmove->point_contents(point, &true_contents);
    if (IsWaterContents(contents)) {
        pmove->watertype = contents;
        pmove->waterlevel = 1;

        point.z = pmove->origin.z + (mins.z + maxs.z) * 0.5f;
        contents = pmove->point_contents(point, nullptr);
        if (IsWaterContents(contents)) {
            pmove->waterlevel = 2;
            point.z = pmove->origin.z + pmove->view_ofs.z;
            contents = pmove->point_contents(point, nullptr);
            if (IsWaterContents(contents)) pmove->waterlevel = 3;
        }

        if (true_contents <= CONTENTS_CURRENT_0 && true_contents >= CONTENTS_CURRENT_DOWN) {
            const Vector& direction = kCurrentDirections[CONTENTS_CURRENT_0 - true_contents];
            pmove->basevelocity += direction * (PM_CURRENT_SPEED * static_cast<float>(pmove->waterlevel));
        }
    }
    return pmove->waterlevel > 1;
}

int PM_InWater() { return pmove->waterlevel > 1; }

void PM_Friction() {
    if (pmove->water_jump_time != 0.0f) return;

    Vector& vel = pmove->velocity;
    const float speed = vel.Length();
    if (speed < 0.1f) return;

    float drop = 0.0f;
    if (pmove->ground_entity != -1) {
        Vector start(pmove->origin.x + vel.x / speed * PM_EDGE_PROBE_AHEAD,
                     pmove->origin.y + vel.y / speed * PM_EDGE_PROBE_AHEAD,
                     pmove->origin.z + pmove->hull_mins[pmove->hull].z);
        const Vector stop = start - Vector(0.0f, 0.0f, PM_EDGE_PROBE_DOWN);
        const pm_trace_s trace = Trace(start, stop);

        float friction = pmove->settings->friction;
        if (trace.fraction == 1.0f) friction *= pmove->settings->edge_friction;
        friction *= pmove->friction;

        const float control = speed < pmove->settings->stop_speed ? pmove->settings->stop_speed : speed;
        drop += control * friction * pmove->frame_time;
    }

    float newspeed = speed - drop;
    if (newspeed < 0.0f) newspeed = 0.0f;
    vel *= newspeed / speed;
}

void PM_Accelerate(const Vector& wishdir, float wishspeed, float accel) {
    if (pmove->dead || pmove->water_jump_time != 0.0f) return;

    const float addspeed = wishspeed - DotProduct(pmove->velocity, wishdir);
    if (addspeed <= 0.0f) return;

    float accelspeed = accel * pmove->frame_time * wishspeed * pmove->friction;
    if (accelspeed > addspeed) accelspeed = addspeed;
    pmove->velocity += wishdir * accelspeed;
}

void PM_AirAccelerate(const Vector& wishdir, float wishspeed, float accel) {
    if (pmove->dead || pmove->water_jump_time != 0.0f) return;

    const float capped = wishspeed > PM_AIR_WISH_CAP ? PM_AIR_WISH_CAP : wishspeed;
    const float addspeed = capped - DotProduct(pmove->velocity, wishdir);
    if (addspeed <= 0.0f) return;

    float accelspeed = accel * wishspeed * pmove->frame_time * pmove->friction;
    if (accelspeed > addspeed) accelspeed = addspeed;
    pmove->velocity += wishdir * accelspeed;
}

void PM_WalkMove() {
    Vector wishdir;
    float wishspeed;
    FlatWish(wishdir, wishspeed);

    pmove->velocity.z = 0.0f;
    PM_Accelerate(wishdir, wishspeed, pmove->settings->accelerate);
    pmove->velocity.z = 0.0f;

    pmove->velocity += pmove->basevelocity;
    if (pmove->velocity.Length() < 1.0f) {
        pmove->velocity = Vector();
        return;
    }

    const int was_on_ground = pmove->ground_entity;
    Vector dest(pmove->origin.x + pmove->velocity.x * pmove->frame_time,
                pmove->origin.y + pmove->velocity.y * pmove->frame_time, pmove->origin.z);
    pm_trace_s trace = Trace(pmove->origin, dest);
    if (trace.fraction == 1.0f) {
        pmove->origin = trace.end_pos;
        return;
    }

    if (was_on_ground == -1 && pmove->waterlevel == 0) return;
    if (pmove->water_jump_time != 0.0f) return;

    // Two tries: slide along the floor, or step up first and slide there.
    const Vector original = pmove->origin;
    const Vector original_velocity = pmove->velocity;

    PM_FlyMove();
    const Vector down = pmove->origin;
    const Vector down_velocity = pmove->velocity;

    pmove->origin = original;
    pmove->velocity = original_velocity;

    dest = pmove->origin + Vector(0.0f, 0.0f, pmove->settings->step_size);
    trace = Trace(pmove->origin, dest);
    if (!trace.start_solid && !trace.all_solid) pmove->origin = trace.end_pos;

    PM_FlyMove();

    dest = pmove->origin - Vector(0.0f, 0.0f, pmove->settings->step_size);
    trace = Trace(pmove->origin, dest);
    if (trace.plane_normal.z < PM_MIN_FLOOR_NORMAL_Z) {
        pmove->origin = down;
        pmove->velocity = down_velocity;
        return;
    }

    if (!trace.start_solid && !trace.all_solid) pmove->origin = trace.end_pos;
    pmove->up = pmove->origin;

    if (HorizontalDistanceSq(down, original) > HorizontalDistanceSq(pmove->up, original)) {
        pmove->origin = down;
        pmove->velocity = down_velocity;
    } else {
        pmove->velocity.z = down_velocity.z;
    }
}

void PM_AirMove() {
    Vector wishdir;
    float wishspeed;
    FlatWish(wishdir, wishspeed);

    PM_AirAccelerate(wishdir, wishspeed, pmove->settings->air_accelerate);
    pmove->velocity += pmove->basevelocity;
    PM_FlyMove();
}

void PM_WaterMove() {
    const usercmd_s& cmd = pmove->cmd;
    Vector wishvel = pmove->forward * cmd.forward_speed + pmove->right * cmd.side_speed;
    if (cmd.forward_speed == 0.0f && cmd.side_speed == 0.0f && cmd.up_speed == 0.0f)
        wishvel.z -= PM_SINK_SPEED;
    else
        wishvel.z += cmd.up_speed;

    Vector wishdir = wishvel;
    float wishspeed = VectorNormalize(wishdir);
    if (wishspeed > pmove->max_speed) {
        wishvel *= pmove->max_speed / wishspeed;
        wishspeed = pmove->max_speed;
    }
    wishspeed *= PM_SWIM_WISH_FACTOR;

    pmove->velocity += pmove->basevelocity;

    float newspeed = 0.0f;
    const float speed = pmove->velocity.Length();
    if (speed != 0.0f) {
        newspeed = speed - pmove->frame_time * speed * pmove->settings->friction * pmove->friction;
        if (newspeed < 0.0f) newspeed = 0.0f;
        pmove->velocity *= newspeed / speed;
    }

    if (wishspeed < 0.1f) return;

    const float addspeed = wishspeed - newspeed;
    if (addspeed > 0.0f) {
        VectorNormalize(wishvel);
        float accelspeed = pmove->settings->accelerate * wishspeed * pmove->frame_time * pmove->friction;
        if (accelspeed > addspeed) accelspeed = addspeed;
        pmove->velocity += wishvel * accelspeed;
    }

    // Swimming onto a ledge: come down from a step above the destination.
    const Vector dest = pmove->origin + pmove->velocity * pmove->frame_time;
    const Vector start = dest + Vector(0.0f, 0.0f, pmove->settings->step_size + 1.0f);
    const pm_trace_s trace = Trace(start, dest);
    if (!trace.start_solid && !trace.all_solid) {
        pmove->origin = trace.end_pos;
        return;
    }
    PM_FlyMove();
}

int PM_FlyMove() {
    Vector planes[PM_MAX_CLIP_PLANES];
    int numplanes = 0;
    int blocked = 0;
    Vector original_velocity = pmove->velocity;
    const Vector primal_velocity = pmove->velocity;
    Vector new_velocity;
    float all_fraction = 0.0f;
    float time_left = pmove->frame_time;

    for (int bump = 0; bump < PM_MAX_BUMPS; bump++) {
        if (pmove->velocity.IsZero()) break;

        const Vector end = pmove->origin + pmove->velocity * time_left;
        const pm_trace_s trace = Trace(pmove->origin, end);
        all_fraction += trace.fraction;

        if (trace.all_solid) {
            pmove->velocity = Vector();
            return PM_BLOCKED_TRAPPED;
        }
        if (trace.fraction > 0.0f) {
            pmove->origin = trace.end_pos;
            original_velocity = pmove->velocity;
            numplanes = 0;
        }
        if (trace.fraction == 1.0f) break;

        PM_AddToTouched(trace, pmove->velocity);
        if (trace.plane_normal.z > PM_MIN_FLOOR_NORMAL_Z) blocked |= PM_BLOCKED_FLOOR;
        if (trace.plane_normal.z == 0.0f) blocked |= PM_BLOCKED_STEP;

        time_left -= time_left * trace.fraction;

        if (numplanes >= PM_MAX_CLIP_PLANES) {
            pmove->velocity = Vector();
            break;
        }
        planes[numplanes++] = trace.plane_normal;

        if (pmove->movetype == MOVETYPE_WALK && (pmove->ground_entity == -1 || pmove->friction != 1.0f)) {
            // Airborne or on a slippery surface: bounce off every plane.
            for (int i = 0; i < numplanes; i++) {
                if (planes[i].z > PM_MIN_FLOOR_NORMAL_Z) {
                    PM_ClipVelocity(original_velocity, planes[i], new_velocity, 1.0f);
                    original_velocity = new_velocity;
                } else {
                    PM_ClipVelocity(original_velocity, planes[i], new_velocity,
                                    1.0f + pmove->settings->bounce * (1.0f - pmove->friction));
                }
            }
            pmove->velocity = new_velocity;
            original_velocity = new_velocity;
        } else {
            int i;
            for (i = 0; i < numplanes; i++) {
                PM_ClipVelocity(original_velocity, planes[i], pmove->velocity, 1.0f);
                int j;
                for (j = 0; j < numplanes; j++) {
                    if (j != i && DotProduct(pmove->velocity, planes[j]) < 0.0f) break;
                }
                if (j == numplanes) break;
            }
            if (i == numplanes) {
                if (numplanes != 2) {
                    pmove->velocity = Vector();
                    break;
                }
                Vector crease;
                CrossProduct(planes[0], planes[1], crease);
                pmove->velocity = crease * DotProduct(crease, pmove->velocity);
            }
            if (DotProduct(pmove->velocity, primal_velocity) <= 0.0f) {
                pmove->velocity = Vector();
                break;
            }
        }
    }

    if (all_fraction == 0.0f) pmove->velocity = Vector();
    return blocked;
}

int PM_ClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce) {
    int blocked = 0;
    if (normal.z > 0.0f) blocked |= PM_BLOCKED_FLOOR;
    if (normal.z == 0.0f) blocked |= PM_BLOCKED_STEP;

    const float backoff = DotProduct(in, normal) * overbounce;
    for (int i = 0; i < 3; i++) {
        const float value = in[i] - normal[i] * backoff;
        out[i] = (value > -PM_STOP_EPSILON && value < PM_STOP_EPSILON) ? 0.0f : value;
    }
    return blocked;
}

void PM_AddCorrectGravity() {
    if (pmove->water_jump_time != 0.0f) return;
    pmove->velocity.z -= GravityFactor() * pmove->settings->gravity * 0.5f * pmove->frame_time;
    pmove->velocity.z += pmove->basevelocity.z * pmove->frame_time;
    pmove->basevelocity.z = 0.0f;
    PM_CheckVelocity();
}

void PM_FixupGravityVelocity() {
    if (pmove->water_jump_time != 0.0f) return;
    pmove->velocity.z -= GravityFactor() * pmove->settings->gravity * pmove->frame_time * 0.5f;
    PM_CheckVelocity();
}

void PM_CheckVelocity() {
    const float limit = pmove->settings->max_velocity;
    for (int i = 0; i < 3; i++) {
        if (IsBadFloat(pmove->velocity[i])) {
            pmove->print("PM  Got a NaN velocity %i\n", i);
            pmove->velocity[i] = 0.0f;
        }
        if (IsBadFloat(pmove->origin[i])) {
            pmove->print("PM  Got a NaN origin on %i\n", i);
            pmove->origin[i] = 0.0f;
        }
        if (pmove->velocity[i] > limit) {
            pmove->debug_print("PM  Got a velocity too high on %i\n", i);
            pmove->velocity[i] = limit;
        } else if (pmove->velocity[i] < -limit) {
            pmove->debug_print("PM  Got a velocity too low on %i\n", i);
            pmove->velocity[i] = -limit;
        }
    }
}
