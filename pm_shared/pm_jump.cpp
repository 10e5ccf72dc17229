// The walking player's vertical abilities: the timed duck and standing up,
// the jump with its speed cut and the long jump, the jump out of water,
// and the landing with its sounds and view kick.
#include <cmath>

#include "pm_local.h"
#include "pm_math.h"

namespace {

constexpr const char* kWadeSounds[] = {
    "player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav",
};
constexpr const char* kJumpSoundAlternate = "player/plyrjmp8.wav";
constexpr const char* kFallPainSound = "player/pl_fallpain3.wav";
constexpr float kJumpSoundAlternateVolume = 0.5f;

pm_trace_s Trace(const Vector& start, const Vector& end) {
    return pmove->player_trace(start, end, PM_TRACE_NORMAL, -1);
}

// How far the origin moves when the hull changes on the ground: the feet stay put.
Vector DuckShift() { return pmove->hull_mins[1] - pmove->hull_mins[0]; }

}  // namespace

// Eases in and out: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with a flat slope at both ends. The
// input is not clamped, so value * scale should stay within 0 to 1.
float PM_SplineFraction(float value, float scale) {
    const float x = value * scale;
    const float x_squared = x * x;
    return 3.0f * x_squared - 2.0f * x_squared * x;
}

// Shifts the origin one unit at a time, up for 1 and down for -1, until it is free. After 36
// failed steps the old origin is put back.
void PM_FixPlayerCrouchStuck(int direction) {
    if (pmove->test_player_position(pmove->origin, nullptr) == -1) return;
    const Vector saved = pmove->origin;
    for (int i = 0; i < PM_CROUCH_STUCK_TRIES; i++) {
        pmove->origin.z += static_cast<float>(direction);
        if (pmove->test_player_position(pmove->origin, nullptr) == -1) return;
    }
    pmove->origin = saved;
}

void PM_UnDuck() {
    Vector new_origin = pmove->origin;
    // With hull minimums of -36 standing and -18 ducked, the origin rises by 18 on the ground. In
    // the air it stays.
    if (pmove->ground_entity != -1) new_origin += DuckShift();

    pm_trace_s trace = Trace(new_origin, new_origin);
    if (trace.start_solid) return;

    // The hull must be switched before the second trace, which checks the standing size. If that
    // does not fit, the ducked hull is restored and the player stays down.
    pmove->hull = 0;
    trace = Trace(new_origin, new_origin);
    if (trace.start_solid) {
        pmove->hull = 1;
        return;
    }

    pmove->flags &= ~FL_DUCKING;
    pmove->ducking = 0;
    pmove->view_ofs.z = PM_STANDING_VIEW_HEIGHT;
    pmove->duck_time = 0.0f;
    pmove->origin = new_origin;
    PM_CatagorizePosition();
}

void PM_Duck() {
    usercmd_s& cmd = pmove->cmd;
    const bool held = (cmd.button & IN_DUCK) != 0;
    // Read before old_buttons is updated below, or a new press could never be told from a held
    // key.
    const bool pressed = held && !(pmove->old_buttons & IN_DUCK);
    if (held)
        pmove->old_buttons |= IN_DUCK;
    else
        pmove->old_buttons &= ~IN_DUCK;

    if (pmove->user_int3 || pmove->dead) {
        if (pmove->flags & FL_DUCKING) PM_UnDuck();
        return;
    }

    // Only a completed duck slows the player: a forward speed of 300 becomes 99.9, while a duck in
    // progress keeps full speed.
    if (pmove->flags & FL_DUCKING) {
        cmd.forward_speed *= PM_DUCK_SPEED_FACTOR;
        cmd.side_speed *= PM_DUCK_SPEED_FACTOR;
        cmd.up_speed *= PM_DUCK_SPEED_FACTOR;
    }

    if (!held && !pmove->ducking && !(pmove->flags & FL_DUCKING)) return;

    // If there is no room to stand, FL_DUCKING stays set and the next command without the key
    // tries again.
    if (!held) {
        PM_UnDuck();
        return;
    }

    if (pressed && !(pmove->flags & FL_DUCKING)) {
        pmove->duck_time = PM_DUCK_TIME_MS;
        pmove->ducking = 1;
    }

    if (!pmove->ducking) return;

    const float left = pmove->duck_time / PM_DUCK_TIME_MS;
    // On the ground the view slides down first; in the air the duck completes at once.
    if (left > PM_DUCK_DONE_FRACTION && pmove->ground_entity != -1) {
        float t = 1.0f - left;
        if (t < 0.0f) t = 0.0f;
        const float f = PM_SplineFraction(t, PM_DUCK_SPLINE_SCALE);
        // At duck_time 800, t is 0.2 and f is 0.5, so the eye is at -3 + 14 = 11. It ends at -6,
        // which matches the finished duck: origin 18 lower with the eye at 12.
        pmove->view_ofs.z = PM_DUCK_VIEW_START * f + PM_STANDING_VIEW_HEIGHT * (1.0f - f);
        return;
    }

    pmove->flags |= FL_DUCKING;
    pmove->hull = 1;
    pmove->view_ofs.z = PM_DUCKED_VIEW_HEIGHT;
    pmove->ducking = 0;
    if (pmove->ground_entity != -1) {
        // Lowering the origin keeps the feet on the floor. The smaller hull may still overlap
        // something there, so it is nudged upwards.
        pmove->origin -= DuckShift();
        PM_FixPlayerCrouchStuck(1);
        PM_CatagorizePosition();
    }
}

// With max_speed 320 the limit is 544; a speed of 600 is cut to 0.65 * 544 = 353.6, well below the
// limit. The direction is kept, and a limit of 0 or less turns the cut off.
void PM_PreventMegaBunnyJumping() {
    const float limit = PM_BUNNY_JUMP_FACTOR * pmove->max_speed;
    if (limit <= 0.0f) return;
    const float speed = pmove->velocity.Length();
    if (speed <= limit) return;
    pmove->velocity *= (limit / speed) * PM_BUNNY_JUMP_KEEP;
}

void PM_Jump() {
    if (pmove->dead) {
        pmove->old_buttons |= IN_JUMP;
        return;
    }

    const bool alternate = PM_InfoKeyInt("vrx") == 1;
    if (alternate && pmove->deadflag == PM_DEADFLAG_NO_JUMP) return;

    // A running water jump blocks a new jump. This method and PM_WaterJump both take the command's
    // duration off the same timer.
    if (pmove->water_jump_time != 0.0f) {
        pmove->water_jump_time -= static_cast<float>(pmove->cmd.duration);
        if (pmove->water_jump_time < 0.0f) pmove->water_jump_time = 0.0f;
        return;
    }

    // Swimming up does not mark IN_JUMP as used here, so holding the key keeps lifting the player.
    if (pmove->waterlevel >= 2) {
        pmove->ground_entity = -1;
        if (pmove->watertype == CONTENTS_WATER)
            pmove->velocity.z = PM_SWIM_SPEED_WATER;
        else if (pmove->watertype == CONTENTS_SLIME)
            pmove->velocity.z = PM_SWIM_SPEED_SLIME;
        else
            pmove->velocity.z = PM_SWIM_SPEED_OTHER;

        if (pmove->swim_time <= 0.0f) {
            pmove->swim_time = PM_SWIM_SOUND_MS;
            const int pick = pmove->random_long(0, 3);
            if (pick >= 0 && pick <= 3)
                pmove->play_sound(CHAN_BODY, kWadeSounds[pick], 1.0f, ATTN_NORM, 0, PITCH_NORM);
        }
        return;
    }

    // Marking the key in the air means a jump held through the landing does not fire until it is
    // released.
    if (pmove->ground_entity == -1) {
        pmove->old_buttons |= IN_JUMP;
        return;
    }
    if (pmove->old_buttons & IN_JUMP) return;

    pmove->ground_entity = -1;
    // Runs before the upward speed is set, so the cut cannot weaken the jump itself.
    PM_PreventMegaBunnyJumping();

    if (alternate)
        pmove->play_sound(CHAN_BODY, kJumpSoundAlternate, kJumpSoundAlternateVolume, ATTN_NORM, 0, PITCH_NORM);
    else
        PM_PlayStepSound(PM_MapTextureTypeStepType(pmove->texture_type), 1.0f);

    const bool can_long_jump = PM_InfoKeyInt("slj") == 1;
    if (pmove->ducking || (pmove->flags & FL_DUCKING)) {
        // The long jump needs duck held with its timer still running and a speed above 50. It
        // replaces the horizontal velocity: forward (0.6, 0.8) gives 336 and 448.
        if (can_long_jump && (pmove->cmd.button & IN_DUCK) && pmove->duck_time > 0.0f &&
            pmove->velocity.Length() > PM_LONG_JUMP_MIN_SPEED) {
            pmove->punchangle.x = PM_LONG_JUMP_PUNCH;
            pmove->velocity.x = pmove->forward.x * PM_LONG_JUMP_SPEED;
            pmove->velocity.y = pmove->forward.y * PM_LONG_JUMP_SPEED;
            pmove->velocity.z = PM_LONG_JUMP_SPEED_Z;
        } else {
            pmove->velocity.z = PM_JUMP_SPEED;
        }
    } else {
        pmove->velocity.z = PM_JUMP_SPEED;
    }

    PM_FixupGravityVelocity();
    pmove->old_buttons |= IN_JUMP;
}

void PM_CheckWaterJump() {
    if (pmove->water_jump_time != 0.0f) return;
    if (pmove->velocity.z < PM_WATER_JUMP_MIN_VZ) return;

    Vector flat_velocity(pmove->velocity.x, pmove->velocity.y, 0.0f);
    const float speed = VectorNormalize(flat_velocity);
    Vector flat_forward(pmove->forward.x, pmove->forward.y, 0.0f);
    VectorNormalize(flat_forward);
    // Moving away from the view direction rules out the climb; standing still does not.
    if (speed != 0.0f && DotProduct(flat_velocity, flat_forward) < 0.0f) return;

    Vector start = pmove->origin + Vector(0.0f, 0.0f, PM_WATER_JUMP_HEIGHT);
    Vector end = start + flat_forward * PM_WATER_JUMP_REACH;

    const int saved_hull = pmove->hull;
    // The probes use hull 2, so the player's own hull number is saved and put back whatever they
    // find.
    pmove->hull = 2;
    pm_trace_s trace = Trace(start, end);
    // First a nearly upright wall must be found within 24 units, then the same reach must be clear
    // at the height of the player's top.
    if (trace.fraction < 1.0f && std::fabs(trace.plane_normal.z) < 0.1f) {
        // With a hull top of 36, start moves from 8 to 36 above the origin.
        start.z += pmove->hull_maxs[saved_hull].z - PM_WATER_JUMP_HEIGHT;
        end = start + flat_forward * PM_WATER_JUMP_REACH;
        // The negative push points into the wall: normal (-1, 0, 0) gives (50, 0, 0), which
        // PM_WaterJump reapplies on each command.
        pmove->move_dir = trace.plane_normal * PM_WATER_JUMP_PUSH;
        trace = Trace(start, end);
        if (trace.fraction == 1.0f) {
            pmove->water_jump_time = PM_WATER_JUMP_TIME_MS;
            pmove->velocity.z = PM_WATER_JUMP_SPEED_Z;
            pmove->old_buttons |= IN_JUMP;
            pmove->flags |= FL_WATERJUMP;
        }
    }
    pmove->hull = saved_hull;
}

void PM_WaterJump() {
    if (pmove->water_jump_time > PM_WATER_JUMP_MAX_MS) pmove->water_jump_time = PM_WATER_JUMP_MAX_MS;
    if (pmove->water_jump_time == 0.0f) return;

    pmove->water_jump_time -= static_cast<float>(pmove->cmd.duration);
    if (pmove->water_jump_time < 0.0f || pmove->waterlevel == 0) {
        pmove->water_jump_time = 0.0f;
        pmove->flags &= ~FL_WATERJUMP;
    }
    // Set even on the command that ends the jump, so the player still gets the push as he leaves
    // the water.
    pmove->velocity.x = pmove->move_dir.x;
    pmove->velocity.y = pmove->move_dir.y;
}

void PM_CheckFalling() {
    if (pmove->ground_entity != -1 && !pmove->dead && pmove->fall_velocity >= PM_FALL_PUNCH_SPEED) {
        float volume = 0.5f;
        if (pmove->waterlevel > 0) {
            // water breaks the fall: a soft footstep
        } else if (pmove->fall_velocity > PM_MAX_SAFE_FALL_SPEED) {
            pmove->play_sound(CHAN_VOICE, kFallPainSound, 1.0f, ATTN_NORM, 0, PITCH_NORM);
            volume = 1.0f;
        } else if (pmove->fall_velocity > PM_MAX_SAFE_FALL_SPEED / 2.0f) {
            if (PM_InfoKeyInt("vrx") == 1)
                pmove->play_sound(CHAN_VOICE, kFallPainSound, 1.0f, ATTN_NORM, 0, PITCH_NORM);
            volume = 0.85f;
        }

        pmove->step_sound_time = 0;
        PM_UpdateStepSound();
        PM_PlayStepSound(PM_MapTextureTypeStepType(pmove->texture_type), volume);
        // A fall at 600 rolls the view by 7.8.
        pmove->punchangle.z = pmove->fall_velocity * PM_FALL_PUNCH_ROLL;
        if (pmove->punchangle.x > PM_FALL_PUNCH_MAX_PITCH) pmove->punchangle.x = PM_FALL_PUNCH_MAX_PITCH;
    }

    // Cleared on any ground contact, after its use above, so one fall is not counted twice.
    if (pmove->ground_entity != -1) pmove->fall_velocity = 0.0f;
}
