// Contact: recovering a player who starts a command inside something, the
// list of what he touched, and the modes that do not walk (spectator,
// noclip, toss and bounce).
#include "pm_local.h"
#include "pm_math.h"

namespace {

// Offsets tried in order around a stuck origin, all zero until PM_CreateStuckTable runs. Positions
// 0 to 16 shift each axis by at most an eighth of a unit, 17 to 52 reach 2 units sideways and 6
// up, and 53 is zero.
Vector rgv3tStuckTable[PM_STUCK_TABLE_SIZE];
// Per player and side (client 0, server 1). The last row takes any player
// number the engine gets wrong, so a bad number never reaches past the tables.
int rgStuckLast[PM_MAX_PLAYERS + 1][2];
// Time of the last throttled attempt in PM_CheckStuck, kept per player and side so that a client
// and a server in one process do not delay each other.
float rgStuckCheckTime[PM_MAX_PLAYERS + 1][2];

int PlayerSlot(int player) { return (player >= 0 && player < PM_MAX_PLAYERS) ? player : PM_MAX_PLAYERS; }
int SideSlot(int side) { return side ? 1 : 0; }

// Null covers both the free result -1 and an index past the list, so callers test the pointer
// before they read through it.
const pm_entity_s* PhysEntity(int index) {
    if (index < 0 || index >= pmove->phys_entity_count) return nullptr;
    return &pmove->phys_entities[index];
}

// Frees a player stuck in another player: up to 72 units up, 8 to the sides.
bool ForceUnstick(const Vector& base) {
    constexpr float kStepXY = 8.0f;
    constexpr float kStepZ = 18.0f;
    constexpr float kMaxZ = 4.0f * kStepZ;
    // Height is the outer loop, so the lowest free spot wins: nine places at each of 0, 18, 36, 54
    // and 72 units, 45 tests at most. The origin changes only on success.
    for (float z = 0.0f; z <= kMaxZ; z += kStepZ) {
        for (float x = -kStepXY; x <= kStepXY; x += kStepXY) {
            for (float y = -kStepXY; y <= kStepXY; y += kStepXY) {
                const Vector test = base + Vector(x, y, z);
                if (pmove->test_player_position(test, nullptr) == -1) {
                    pmove->origin = test;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

void PM_CreateStuckTable() {
    constexpr float kSmall[] = {-0.125f, 0.0f, 0.125f};
    constexpr float kSmallCorner[] = {-0.125f, 0.125f};
    constexpr float kBigZ[] = {0.0f, 1.0f, 6.0f};
    constexpr float kBig[] = {-2.0f, 0.0f, 2.0f};

    // The groups add up to 3+3+3+8 = 17 small and 3+3+3+27 = 36 large offsets, so idx ends at 53,
    // the last valid index. A value added to one of the lists needs a larger PM_STUCK_TABLE_SIZE,
    // or the writes run past the array.
    int idx = 0;
    for (float z : kSmall) rgv3tStuckTable[idx++] = Vector(0.0f, 0.0f, z);
    for (float y : kSmall) rgv3tStuckTable[idx++] = Vector(0.0f, y, 0.0f);
    for (float x : kSmall) rgv3tStuckTable[idx++] = Vector(x, 0.0f, 0.0f);
    for (float x : kSmallCorner)
        for (float y : kSmallCorner)
            for (float z : kSmallCorner) rgv3tStuckTable[idx++] = Vector(x, y, z);

    for (float z : kBigZ) rgv3tStuckTable[idx++] = Vector(0.0f, 0.0f, z);
    for (float y : kBig) rgv3tStuckTable[idx++] = Vector(0.0f, y, 0.0f);
    for (float x : kBig) rgv3tStuckTable[idx++] = Vector(x, 0.0f, 0.0f);
    for (float z : kBigZ)
        for (float x : kBig)
            for (float y : kBig) rgv3tStuckTable[idx++] = Vector(x, y, z);

    rgv3tStuckTable[idx] = Vector();  // the last entry is never filled
}

// The order is fixed, not random. The counter holds the next position: after position 53 it is 54,
// which wraps to 0 on the next call. The position is returned because PM_CheckStuck decides by it
// whether to move the player.
int PM_GetRandomStuckOffsets(int player, int side, Vector& offset) {
    int& counter = rgStuckLast[PlayerSlot(player)][SideSlot(side)];
    if (counter < 0) counter = 0;
    const int position = counter % PM_STUCK_TABLE_SIZE;
    counter = position + 1;  // same order as counting up, without ever overflowing
    offset = rgv3tStuckTable[position];
    return position;
}

void PM_ResetStuckOffsets(int player, int side) { rgStuckLast[PlayerSlot(player)][SideSlot(side)] = 0; }

// Returns 0 when the player may go on and 1 while he is still stuck. Prediction may try the whole
// table in one call; otherwise each call tries at most one offset, and no more often than the
// check interval allows.
int PM_CheckStuck() {
    const int player = pmove->player_index;
    const int side = pmove->is_server;
    pm_trace_s trace{};

    int hit = pmove->test_player_position(pmove->origin, &trace);
    if (hit == -1) {
        PM_ResetStuckOffsets(player, side);
        return 0;
    }

    const Vector base = pmove->origin;
    Vector offset;

    // Prediction frees a player stuck in the world or a brush at once.
    if (!pmove->is_server) {
        const pm_entity_s* blocker = PhysEntity(hit);
        if (hit == 0 || (blocker && blocker->model)) {
            // Starting from 0 makes the loop visit each table entry exactly once. If none is free,
            // the counter has wrapped and the throttled path below takes over from the first
            // entry.
            PM_ResetStuckOffsets(player, side);
            for (int rep = 0; rep < PM_STUCK_TABLE_SIZE; rep++) {
                PM_GetRandomStuckOffsets(player, side, offset);
                const Vector test = base + offset;
                if (pmove->test_player_position(test, &trace) == -1) {
                    PM_ResetStuckOffsets(player, side);
                    pmove->origin = test;
                    return 0;
                }
            }
        }
    }

    float& last_check = rgStuckCheckTime[PlayerSlot(player)][SideSlot(side)];
    const float now = static_cast<float>(pmove->float_time());
    // With the clock at 10.00 s, a last attempt at 9.96 is too recent (the limit is 9.95) and the
    // player stays stuck for this command.
    if (last_check >= now - PM_STUCK_CHECK_INTERVAL) return 1;
    last_check = now;

    pmove->stuck_touch(hit, &trace);

    // One offset per attempt: the counter carries the search on through the table over later
    // commands.
    const int position = PM_GetRandomStuckOffsets(player, side, offset);
    const Vector test = base + offset;
    hit = pmove->test_player_position(test, nullptr);
    if (hit == -1) {
        PM_ResetStuckOffsets(player, side);
        // A free spot at position 27 or later becomes the new origin; at an earlier position the
        // origin is left as it was.
        if (position >= PM_STUCK_BIG_MOVES) pmove->origin = test;
        return 0;
    }

    const pm_entity_s* blocker = PhysEntity(hit);
    // The wide search is a last resort, used only against another player and only while jump, duck
    // or attack is held.
    if ((pmove->cmd.button & (IN_JUMP | IN_DUCK | IN_ATTACK)) && blocker && blocker->is_player) {
        if (ForceUnstick(base)) return 0;
    }
    return 1;
}

// Keeps one entry per entity, so the first contact and its velocity win. The trace is taken by
// value, which lets delta_velocity be filled in without changing the caller's copy. Returns 1 only
// if an entry was added.
int PM_AddToTouched(pm_trace_s trace, const Vector& impact_velocity) {
    for (int i = 0; i < pmove->touch_count; i++) {
        if (pmove->touch_list[i].entity == trace.entity) return 0;
    }
    trace.delta_velocity = impact_velocity;
    if (pmove->touch_count >= PM_MAX_TOUCHES) {
        pmove->debug_print("Too many entities were touched!\n");
        return 0;
    }
    pmove->touch_list[pmove->touch_count++] = trace;
    return 1;
}

void PM_SpectatorMove() {
    if (pmove->user_int1 == PM_OBS_ROAMING) {
        const move_settings_s& settings = *pmove->settings;
        const float speed = pmove->velocity.Length();
        if (speed < 1.0f) {
            pmove->velocity = Vector();
        } else {
            // Below stop_speed the friction acts as if at stop_speed, so slow drifting ends
            // instead of fading forever. With stop_speed 100, friction 4 and a 0.01 s frame, a
            // speed of 50 loses 100 * 4 * 1.5 * 0.01 = 6.
            const float control = speed < settings.stop_speed ? settings.stop_speed : speed;
            const float drop = control * settings.friction * PM_SPECTATOR_FRICTION * pmove->frame_time;
            float newspeed = speed - drop;
            if (newspeed < 0.0f) newspeed = 0.0f;
            // The division is sound because speeds under 1 were handled above.
            pmove->velocity *= newspeed / speed;
        }

        VectorNormalize(pmove->forward);
        VectorNormalize(pmove->right);
        Vector wishvel = pmove->forward * pmove->cmd.forward_speed + pmove->right * pmove->cmd.side_speed;
        wishvel.z += pmove->cmd.up_speed;

        Vector wishdir = wishvel;
        float wishspeed = VectorNormalize(wishdir);
        if (wishspeed > settings.spectator_max_speed) {
            wishvel *= settings.spectator_max_speed / wishspeed;
            wishspeed = settings.spectator_max_speed;
        }

        // Only the speed still missing along the wished direction is added, so holding a key
        // cannot push past wishspeed.
        const float addspeed = wishspeed - DotProduct(pmove->velocity, wishdir);
        if (addspeed <= 0.0f) return;

        float accelspeed = settings.accelerate * pmove->frame_time * wishspeed;
        if (accelspeed > addspeed) accelspeed = addspeed;
        pmove->velocity += wishdir * accelspeed;
        pmove->origin += pmove->velocity * pmove->frame_time;
        return;
    }

    // Chase modes ride the observed player.
    if (pmove->user_int2 <= 0) return;
    // The target is matched by entity_index, not by its place in the list. If it is absent,
    // position and angles stay as they are.
    for (int i = 0; i < pmove->phys_entity_count; i++) {
        const pm_entity_s& pe = pmove->phys_entities[i];
        if (pe.entity_index != pmove->user_int2) continue;
        pmove->angles = pe.angles;
        pmove->origin = pe.origin;
        pmove->velocity = Vector();
        return;
    }
}

// Moves the origin directly with no trace, so nothing blocks it. Velocity is zeroed so that no
// speed is carried into the next move type.
void PM_NoClip() {
    VectorNormalize(pmove->forward);
    VectorNormalize(pmove->right);
    Vector wishvel = pmove->forward * pmove->cmd.forward_speed + pmove->right * pmove->cmd.side_speed;
    wishvel.z += pmove->cmd.up_speed;
    pmove->origin += wishvel * pmove->frame_time;
    pmove->velocity = Vector();
}

void PM_AddGravity() {
    // A gravity of 0 counts as unset and means full gravity. At factor 0.5, world gravity 800 and
    // a 0.01 s frame, 4 units per second are taken off.
    const float factor = pmove->gravity != 0.0f ? pmove->gravity : 1.0f;
    pmove->velocity.z -= factor * pmove->settings->gravity * pmove->frame_time;
    pmove->velocity.z += pmove->basevelocity.z * pmove->frame_time;
    // The vertical base velocity is used up here as an acceleration; PM_Physics_Toss adds
    // basevelocity afterwards and would otherwise count it twice.
    pmove->basevelocity.z = 0.0f;
    PM_CheckVelocity();
}

// Moves as far as the trace allows and records what was hit with the velocity before any clipping.
// The trace goes back to the caller, who must do the bounce or stop himself.
pm_trace_s PM_PushEntity(const Vector& push) {
    const Vector end = pmove->origin + push;
    const pm_trace_s trace = pmove->player_trace(pmove->origin, end, PM_TRACE_NORMAL, -1);
    pmove->origin = trace.end_pos;
    if (trace.fraction < 1.0f && !trace.all_solid) PM_AddToTouched(trace, pmove->velocity);
    return trace;
}

void PM_Physics_Toss() {
    PM_CheckWater();
    if (pmove->velocity.z > 0.0f) pmove->ground_entity = -1;

    // A body at rest on the ground skips gravity and the trace altogether.
    if (pmove->ground_entity != -1 && pmove->basevelocity.IsZero() && pmove->velocity.IsZero()) return;

    PM_CheckVelocity();
    PM_AddGravity();

    // The base velocity carries the body for this move only; it is taken off again before the clip
    // below.
    pmove->velocity += pmove->basevelocity;
    PM_CheckVelocity();
    const Vector move = pmove->velocity * pmove->frame_time;
    pmove->velocity -= pmove->basevelocity;

    pm_trace_s trace = PM_PushEntity(move);
    PM_CheckVelocity();

    if (trace.all_solid) {
        pmove->ground_entity = trace.entity;
        pmove->velocity = Vector();
        return;
    }
    if (trace.fraction == 1.0f) {
        PM_CheckWater();
        return;
    }

    // A bouncing body with friction 0.5 clips with 1.5; other move types clip with exactly 1.
    const float overbounce = pmove->movetype == MOVETYPE_BOUNCE ? 2.0f - pmove->friction : 1.0f;
    PM_ClipVelocity(pmove->velocity, trace.plane_normal, pmove->velocity, overbounce);

    if (trace.plane_normal.z > PM_MIN_FLOOR_NORMAL_Z) {
        // A rise smaller than one frame of gravity, 8 at gravity 800 and 0.01 s, counts as landed.
        if (pmove->velocity.z < pmove->settings->gravity * pmove->frame_time) {
            pmove->ground_entity = trace.entity;
            pmove->velocity.z = 0.0f;
        }
        // Anything but a bouncer stops dead on its first floor contact; a bouncer stops below 30
        // units per second, compared as squares.
        if (DotProduct(pmove->velocity, pmove->velocity) < PM_TOSS_STOP_SPEED_SQ ||
            pmove->movetype != MOVETYPE_BOUNCE) {
            pmove->ground_entity = trace.entity;
            pmove->velocity = Vector();
        } else {
            // Spends 0.9 of the time left after the hit: at fraction 0.25 of a 0.01 s frame, 0.75
            // * 0.01 * 0.9 = 0.00675 s.
            trace = PM_PushEntity(pmove->velocity * ((1.0f - trace.fraction) * pmove->frame_time * PM_TOSS_REPUSH));
        }
    }
    PM_CheckWater();
}
