// The per-command driver: entry points, parameter check with view roll,
// timers, and the dispatch on the move type.
#include "pm_shared.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pm_local.h"
#include "pm_math.h"

// Runs one player command against a shared movement record. PM_Init must run once first; after
// that, PM_Move points the global pmove at its record, bounds the counts in it and hands over to
// PM_PlayerMove. That function settles speeds, angles and timers, finds ground, water and ladder,
// and picks a move by movetype, with walking handled by WalkSequence. The helpers read from pmove
// and write their results back to it, so it must be set before they run, and two records cannot be
// moved at the same time.
pmove_s* pmove = nullptr;
int pm_shared_initialized = 0;
// Set anew by a command that reaches the ladder search; a spectator or stuck command returns
// earlier and leaves the old value.
int g_onladder = 0;

namespace {

// The engine's counts and hull number are trusted nowhere: a list or the
// hull boxes are never read past their arrays.
int ClampCount(int count, int limit) {
    if (count < 0) return 0;
    return count > limit ? limit : count;
}

// Must run before a list is walked: PM_GetPhysEntInfo and PM_GetVisEntInfo test an index only
// against the count, so the count itself has to fit the array. An invalid hull falls back to 0.
void ClampRecordCounts() {
    pmove->phys_entity_count = ClampCount(pmove->phys_entity_count, PM_MAX_PHYS_ENTITIES);
    pmove->move_entity_count = ClampCount(pmove->move_entity_count, PM_MAX_MOVE_ENTITIES);
    pmove->vis_entity_count = ClampCount(pmove->vis_entity_count, PM_MAX_VIS_ENTITIES);
    pmove->touch_count = ClampCount(pmove->touch_count, PM_MAX_TOUCHES);
    if (pmove->hull < 0 || pmove->hull >= PM_HULL_COUNT) pmove->hull = 0;
}

// Velocity and origin as a velocity check left them, bit for bit. A check
// with a limit of zero or more finds nothing to do in values it left.
struct CheckedState {
    bool settles;
    // Velocity in 0 to 2, origin in 3 to 5. Comparing bits instead of floats tells -0.0 from 0.0
    // and lets an unchanged NaN count as equal.
    std::uint32_t bits[6];
};

CheckedState CheckedNow() {
    CheckedState state;
    state.settles = !(pmove->settings->max_velocity < 0.0f);
    std::memcpy(&state.bits[0], &pmove->velocity, sizeof(float) * 3);
    std::memcpy(&state.bits[3], &pmove->origin, sizeof(float) * 3);
    return state;
}

bool StillChecked(const CheckedState& state) {
    if (!state.settles) return false;
    std::uint32_t bits[6];
    std::memcpy(&bits[0], &pmove->velocity, sizeof(float) * 3);
    std::memcpy(&bits[3], &pmove->origin, sizeof(float) * 3);
    return std::memcmp(bits, state.bits, sizeof(bits)) == 0;
}

void WalkSequence(const pm_entity_s* ladder) {
    if (!PM_InWater()) PM_AddCorrectGravity();

    // A water jump under way takes the whole command: no friction, jump, falling check or water
    // sounds follow.
    if (pmove->water_jump_time != 0.0f) {
        PM_WaterJump();
        PM_FlyMove();
        PM_CheckWater();
        return;
    }

    if (pmove->waterlevel >= 2) {
        if (pmove->waterlevel == 2) PM_CheckWaterJump();
        // A non-zero time here can only come from PM_CheckWaterJump just above, as an older one
        // has returned already. Sinking cancels it.
        if (pmove->velocity.z < 0.0f && pmove->water_jump_time != 0.0f) pmove->water_jump_time = 0.0f;
        if (pmove->cmd.button & IN_JUMP)
            PM_Jump();
        else
            pmove->old_buttons &= ~IN_JUMP;
        PM_WaterMove();
        pmove->velocity -= pmove->basevelocity;
        PM_CatagorizePosition();
    } else {
        // The gravity step has just checked velocity and origin: unless the
        // jump or the friction changes them, the check before the move would
        // find nothing to do.
        const CheckedState checked = CheckedNow();
        if (pmove->cmd.button & IN_JUMP) {
            if (!ladder) PM_Jump();
        } else {
            pmove->old_buttons &= ~IN_JUMP;
        }
        if (pmove->ground_entity != -1) {
            pmove->velocity.z = 0.0f;
            PM_Friction();
        }
        if (!StillChecked(checked)) PM_CheckVelocity();
        if (pmove->ground_entity != -1)
            PM_WalkMove();
        else
            PM_AirMove();
        PM_CatagorizePosition();
        pmove->velocity -= pmove->basevelocity;
        PM_CheckVelocity();
        if (!PM_InWater()) PM_FixupGravityVelocity();
        if (pmove->ground_entity != -1) pmove->velocity.z = 0.0f;
        PM_CheckFalling();
    }
    PM_PlayWaterSounds();
}

}  // namespace

void PM_AssertFailed(const char* expression, const char* function, int line) {
    std::fprintf(stderr, "../pm_shared/pm_shared:%d: %s: Assertion `%s' failed.\n", line, function, expression);
    std::fflush(stderr);
    std::abort();
}

// Reads a decimal number from the physics info text. Missing text or text without leading digits
// gives 0, and "12abc" gives 12. Where long is wider than int, 3000000000 is cut to INT_MAX
// instead of wrapping.
int PM_InfoKeyInt(const char* key) {
    const char* text = pmove->info_value_for_key(pmove->physics_info, key);
    if (!text) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void PM_Init(pmove_s* record) {
    PM_ASSERT(!pm_shared_initialized);
    pmove = record;
    PM_CreateStuckTable();
    PM_InitTextureTypes();
    pm_shared_initialized = 1;
}

void PM_Move(pmove_s* record, int server) {
    PM_ASSERT(pm_shared_initialized);
    pmove = record;
    ClampRecordCounts();
    PM_PlayerMove(server != 0 ? 1 : 0);

    // Also reached when PM_PlayerMove returns early, so the flag still follows ground_entity.
    if (pmove->ground_entity != -1)
        pmove->flags |= FL_ONGROUND;
    else
        pmove->flags &= ~FL_ONGROUND;

    // Single player: a map entity's friction lasts only one command.
    if (!pmove->is_multiplayer && pmove->movetype == MOVETYPE_WALK) pmove->friction = 1.0f;
}

int PM_GetPhysEntInfo(int index) {
    if (index < 0 || index >= pmove->phys_entity_count) return -1;
    return pmove->phys_entities[index].entity_index;
}

int PM_GetVisEntInfo(int index) {
    if (index < 0 || index >= pmove->vis_entity_count) return -1;
    return pmove->vis_entities[index].entity_index;
}

// Roll grows in step with sideways speed and stops at roll_angle. With roll_angle 2 and roll_speed
// 200, a side speed of 100 gives 1 and one of 300 gives 2, negative when moving left. A roll_speed
// of zero does not reach the division, since side is not below it.
float PM_CalcRoll(const Vector& angles, const Vector& velocity, float roll_angle, float roll_speed) {
    // Only the right vector counts here.
    Vector right;
    AngleVectors(angles, nullptr, right, nullptr);
    float side = DotProduct(velocity, right);
    const float sign = side < 0.0f ? -1.0f : 1.0f;
    side = std::fabs(side);
    if (side < roll_speed)
        side = side * roll_angle / roll_speed;
    else
        side = roll_angle;
    return side * sign;
}

// Splits the punch into direction and length, shortens the length and joins them again. The
// constant part of the decay brings a small punch to zero in finite time, where a purely
// proportional one would only approach it.
void PM_DropPunchAngle(Vector& punch) {
    // A zero punch (the usual one) has length zero and normalising leaves it as it is.
    float length = punch.IsZero() ? 0.0f : VectorNormalize(punch);
    length -= (PM_PUNCH_DECAY + length * PM_PUNCH_DECAY_SHARE) * pmove->frame_time;
    if (length < 0.0f) length = 0.0f;
    VectorScale(punch, length, punch);
}

void PM_CheckParamters() {
    usercmd_s& cmd = pmove->cmd;
    const float speed =
        std::sqrt(cmd.forward_speed * cmd.forward_speed + cmd.side_speed * cmd.side_speed + cmd.up_speed * cmd.up_speed);

    // Zero means the client has no limit of its own; otherwise it can only lower max_speed.
    if (pmove->client_max_speed != 0.0f && pmove->client_max_speed < pmove->max_speed)
        pmove->max_speed = pmove->client_max_speed;

    if (speed != 0.0f && speed > pmove->max_speed) {
        // One ratio for all three keeps the direction: forward 400 and side 300 make 500, so a
        // limit of 250 halves them to 200 and 150.
        const float ratio = pmove->max_speed / speed;
        cmd.forward_speed *= ratio;
        cmd.side_speed *= ratio;
        cmd.up_speed *= ratio;
    }

    if ((pmove->flags & FL_FROZEN) || (pmove->flags & FL_ONTRAIN) || pmove->dead) {
        cmd.forward_speed = 0.0f;
        cmd.side_speed = 0.0f;
        cmd.up_speed = 0.0f;
    }

    PM_DropPunchAngle(pmove->punchangle);

    if (!pmove->dead) {
        const Vector view = cmd.view_angles + pmove->punchangle;
        pmove->angles.z =
            PM_CalcRoll(view, pmove->velocity, pmove->settings->roll_angle, pmove->settings->roll_speed) *
            PM_ROLL_FACTOR;
        pmove->angles.x = view.x;
        pmove->angles.y = view.y;
    } else {
        pmove->angles = pmove->old_angles;
    }

    if (pmove->dead) pmove->view_ofs.z = PM_DEAD_VIEW_HEIGHT;

    // Brings yaw back by one turn: 270 becomes -90.
    if (pmove->angles.y > 180.0f) pmove->angles.y -= 360.0f;
}

// Counts the millisecond timers down by the command's duration and stops at zero: 10 left and a
// command of 16 give 0, not -6.
void PM_ReduceTimers() {
    const int ms = pmove->cmd.duration;
    if (pmove->step_sound_time > 0) {
        pmove->step_sound_time -= ms;
        if (pmove->step_sound_time < 0) pmove->step_sound_time = 0;
    }
    if (pmove->duck_time > 0.0f) {
        pmove->duck_time -= static_cast<float>(ms);
        if (pmove->duck_time < 0.0f) pmove->duck_time = 0.0f;
    }
    if (pmove->swim_time > 0.0f) {
        pmove->swim_time -= static_cast<float>(ms);
        if (pmove->swim_time < 0.0f) pmove->swim_time = 0.0f;
    }
}

void PM_PlayerMove(int server) {
    pmove->is_server = server;
    PM_CheckParamters();
    pmove->touch_count = 0;
    pmove->frame_time = pmove->cmd.duration * 0.001f;
    PM_ReduceTimers();
    AngleVectors(pmove->angles, pmove->forward, pmove->right, pmove->up);

    if (pmove->is_spectator || pmove->user_int1 > 0) {
        PM_SpectatorMove();
        PM_CatagorizePosition();
        return;
    }

    if (pmove->movetype != MOVETYPE_NOCLIP && pmove->movetype != MOVETYPE_NONE) {
        if (PM_CheckStuck()) return;
    }

    PM_CatagorizePosition();
    pmove->old_waterlevel = pmove->waterlevel;
    // Positive for a fall: a velocity.z of -300 is stored as 300. On the ground the stored value
    // is left alone here.
    if (pmove->ground_entity == -1) pmove->fall_velocity = -pmove->velocity.z;

    g_onladder = 0;
    pm_entity_s* ladder = nullptr;
    const bool can_climb = !pmove->dead && !(pmove->flags & FL_ONTRAIN);
    if (can_climb) {
        ladder = PM_Ladder();
        if (ladder) g_onladder = 1;
    }

    PM_UpdateStepSound();
    PM_Duck();

    if (can_climb) {
        // Off the ladder, a living player not on a train goes back to walking from fly, toss,
        // bounce or none. Those cases below therefore serve players on a ladder, on a train or
        // dead.
        if (ladder)
            PM_LadderMove(ladder);
        else if (pmove->movetype != MOVETYPE_WALK && pmove->movetype != MOVETYPE_NOCLIP)
            pmove->movetype = MOVETYPE_WALK;
    }

    if (pmove->ground_entity != -1 && (pmove->cmd.button & IN_USE)) pmove->velocity *= PM_USE_SLOWDOWN;

    switch (pmove->movetype) {
        case MOVETYPE_NONE:
            break;
        case MOVETYPE_NOCLIP:
            PM_NoClip();
            break;
        case MOVETYPE_TOSS:
        case MOVETYPE_BOUNCE:
            PM_Physics_Toss();
            break;
        case MOVETYPE_FLY:
            PM_CheckWater();
            if (pmove->cmd.button & IN_JUMP) {
                if (!ladder) PM_Jump();
            } else {
                pmove->old_buttons &= ~IN_JUMP;
            }
            // Added only for the length of the move, so the push does not build up in the player's
            // own velocity.
            pmove->velocity += pmove->basevelocity;
            PM_FlyMove();
            pmove->velocity -= pmove->basevelocity;
            break;
        case MOVETYPE_WALK:
            WalkSequence(ladder);
            break;
        default:
            pmove->debug_print("Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n", pmove->movetype,
                               pmove->is_server);
            break;
    }
}
