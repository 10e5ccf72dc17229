// Ladders: a non-solid brush model whose skin is the ladder contents code.
#include "pm_local.h"
#include "pm_math.h"

// Returns the first ladder whose hull holds the player's origin, or null. The origin is moved into
// the model's own space by taking off the offset before the test.
pm_entity_s* PM_Ladder() {
    for (int i = 0; i < pmove->move_entity_count; i++) {
        pm_entity_s* pe = &pmove->move_entities[i];
        if (!pe->model || pmove->model_type(pe->model) != 0 || pe->skin != CONTENTS_LADDER) continue;

        Vector offset;
        pm_hull_s* hull = pmove->hull_for_bsp(pe, offset);
        if (!hull) continue;
        const Vector test = pmove->origin - offset;
        if (pmove->hull_point_contents(hull, hull->first_clip_node, test) != CONTENTS_EMPTY) return pe;
    }
    return nullptr;
}

void PM_LadderMove(pm_entity_s* ladder) {
    if (pmove->movetype == MOVETYPE_NOCLIP) return;

    Vector mins, maxs;
    pmove->model_bounds(ladder->model, mins, maxs);
    const Vector centre = (mins + maxs) * 0.5f;
    pmove->movetype = MOVETYPE_FLY;

    // One unit under the feet of the current hull, to tell whether the player stands on solid
    // floor.
    const Vector below_feet = pmove->origin + Vector(0.0f, 0.0f, pmove->hull_mins[pmove->hull].z - 1.0f);
    const bool on_floor = pmove->point_contents(below_feet, nullptr) == CONTENTS_SOLID;

    pmove->gravity = 0.0f;
    pm_trace_s trace{};
    // The trace towards the ladder's centre supplies the face normal that all the movement below
    // is built on.
    pmove->trace_model(ladder, pmove->origin, centre, &trace);
    if (trace.fraction == 1.0f) return;

    Vector forward, right;
    AngleVectors(pmove->angles, forward, right, nullptr);

    const int buttons = pmove->cmd.button;
    float forward_speed = 0.0f;
    float side_speed = 0.0f;
    // Opposite keys cancel out, and a sum of zero holds the player still.
    if (buttons & IN_BACK) forward_speed -= PM_LADDER_CLIMB_SPEED;
    if (buttons & IN_FORWARD) forward_speed += PM_LADDER_CLIMB_SPEED;
    if (buttons & IN_MOVELEFT) side_speed -= PM_LADDER_CLIMB_SPEED;
    if (buttons & IN_MOVERIGHT) side_speed += PM_LADDER_CLIMB_SPEED;

    const Vector& normal = trace.plane_normal;
    if (buttons & IN_JUMP) {
        pmove->movetype = MOVETYPE_WALK;
        pmove->velocity = normal * PM_LADDER_JUMP_OFF_SPEED;
        return;
    }
    if (forward_speed == 0.0f && side_speed == 0.0f) {
        pmove->velocity = Vector();
        return;
    }

    // Pushing into the ladder climbs it; pushing along it moves sideways.
    const Vector wish = forward * forward_speed + right * side_speed;
    Vector perp;
    const Vector z_axis(0.0f, 0.0f, 1.0f);
    CrossProduct(z_axis, normal, perp);
    VectorNormalize(perp);

    const float into = DotProduct(wish, normal);
    const Vector lateral = wish - normal * into;
    Vector along;
    CrossProduct(normal, perp, along);
    // For normal (1, 0, 0), perp is (0, 1, 0) and along is (0, 0, 1). Pushing in at 200 makes into
    // -200, so the velocity is 200 straight up.
    pmove->velocity = lateral - along * into;
    // Backing away on the floor would only press downwards, so a push along the normal lets the
    // player step off.
    if (on_floor && into > 0.0f) pmove->velocity += normal * PM_LADDER_CLIMB_SPEED;
}
