// Inside the movement code: the shared state, the tuning numbers and every
// step function. All of it works on the record of the command being run,
// through the module-wide pointer pmove. Nothing here is re-entrant: one
// command runs at a time on the engine's thread.
#pragma once

#include "common/const.h"
#include "common/pmove.h"

// --- Tuning -----------------------------------------------------------------
constexpr float PM_STANDING_VIEW_HEIGHT = 28.0f;
constexpr float PM_DUCKED_VIEW_HEIGHT = 12.0f;
constexpr float PM_DEAD_VIEW_HEIGHT = -8.0f;
constexpr float PM_DUCK_TIME_MS = 1000.0f;        // start value of the duck timer
constexpr float PM_DUCK_DONE_FRACTION = 0.6f;     // timer share left when the duck completes (400 ms)
constexpr float PM_DUCK_SPLINE_SCALE = 2.5f;      // 1 / 0.4 s
constexpr float PM_DUCK_VIEW_START = -6.0f;       // ducked eye height less the 18-unit hull drop
constexpr float PM_DUCK_SPEED_FACTOR = 0.333f;
constexpr int PM_CROUCH_STUCK_TRIES = 36;

constexpr float PM_JUMP_SPEED = 268.32816f;       // sqrt(2 * 800 * 45)
constexpr float PM_LONG_JUMP_SPEED_Z = 299.33258f;  // sqrt(2 * 800 * 56)
constexpr float PM_LONG_JUMP_SPEED = 350.0f * 1.6f;
constexpr float PM_LONG_JUMP_PUNCH = -5.0f;
constexpr float PM_LONG_JUMP_MIN_SPEED = 50.0f;
constexpr float PM_BUNNY_JUMP_FACTOR = 1.7f;
constexpr float PM_BUNNY_JUMP_KEEP = 0.65f;
constexpr int PM_DEADFLAG_NO_JUMP = 5;            // with "vrx" 1

constexpr float PM_SWIM_SPEED_WATER = 100.0f;
constexpr float PM_SWIM_SPEED_SLIME = 80.0f;
constexpr float PM_SWIM_SPEED_OTHER = 50.0f;
constexpr float PM_SWIM_SOUND_MS = 1000.0f;
constexpr float PM_SINK_SPEED = 60.0f;
constexpr float PM_SWIM_WISH_FACTOR = 0.8f;
constexpr float PM_CURRENT_SPEED = 50.0f;         // per water level

constexpr float PM_WATER_JUMP_HEIGHT = 8.0f;
constexpr float PM_WATER_JUMP_REACH = 24.0f;
constexpr float PM_WATER_JUMP_PUSH = -50.0f;
constexpr float PM_WATER_JUMP_SPEED_Z = 225.0f;
constexpr float PM_WATER_JUMP_TIME_MS = 2000.0f;
constexpr float PM_WATER_JUMP_MAX_MS = 10000.0f;
constexpr float PM_WATER_JUMP_MIN_VZ = -180.0f;

constexpr float PM_LADDER_CLIMB_SPEED = 200.0f;
constexpr float PM_LADDER_JUMP_OFF_SPEED = 270.0f;

constexpr float PM_FALL_PUNCH_SPEED = 350.0f;
constexpr float PM_MAX_SAFE_FALL_SPEED = 580.0f;
constexpr float PM_FALL_PUNCH_ROLL = 0.013f;
constexpr float PM_FALL_PUNCH_MAX_PITCH = 8.0f;

constexpr float PM_AIRBORNE_RISE_SPEED = 180.0f;  // rising faster than this leaves the ground
constexpr float PM_GROUND_PROBE = 2.0f;
constexpr float PM_MIN_FLOOR_NORMAL_Z = 0.7f;
constexpr float PM_EDGE_PROBE_AHEAD = 16.0f;
constexpr float PM_EDGE_PROBE_DOWN = 34.0f;
constexpr float PM_AIR_WISH_CAP = 30.0f;
constexpr float PM_USE_SLOWDOWN = 0.3f;
constexpr float PM_STOP_EPSILON = 0.1f;
constexpr int PM_MAX_BUMPS = 4;
constexpr int PM_MAX_CLIP_PLANES = 5;
constexpr int PM_BLOCKED_FLOOR = 1;
constexpr int PM_BLOCKED_STEP = 2;
constexpr int PM_BLOCKED_TRAPPED = 4;

constexpr float PM_PUNCH_DECAY = 10.0f;
constexpr float PM_PUNCH_DECAY_SHARE = 0.5f;
constexpr float PM_ROLL_FACTOR = 4.0f;

constexpr float PM_SPECTATOR_FRICTION = 1.5f;
constexpr float PM_TOSS_STOP_SPEED_SQ = 900.0f;   // 30 units per second
constexpr float PM_TOSS_REPUSH = 0.9f;

constexpr int PM_MAX_PLAYERS = 32;
constexpr int PM_STUCK_TABLE_SIZE = 54;
constexpr int PM_STUCK_BIG_MOVES = 27;            // table positions from here move the player
constexpr double PM_STUCK_CHECK_INTERVAL = 0.05;

// Observer modes in user_int1.
constexpr int PM_OBS_ROAMING = 3;

// --- Shared state -------------------------------------------------------------
extern pmove_s* pmove;
extern int pm_shared_initialized;
extern int g_onladder;

// Always-on contract check: prints the failed expression and stops the process.
[[noreturn]] void PM_AssertFailed(const char* expression, const char* function, int line);
#define PM_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : PM_AssertFailed(#expression, __func__, __LINE__))

// Reads a movement information key of physics_info as a decimal integer.
int PM_InfoKeyInt(const char* key);

// --- Driver (pm_shared.cpp) ---------------------------------------------------
void PM_PlayerMove(int server);
void PM_CheckParamters();
void PM_ReduceTimers();
float PM_CalcRoll(const Vector& angles, const Vector& velocity, float roll_angle, float roll_speed);
int PM_GetPhysEntInfo(int index);
int PM_GetVisEntInfo(int index);

// --- Ground, air and water (pm_movement.cpp) ----------------------------------
void PM_CatagorizePosition();
int PM_CheckWater();
int PM_InWater();
void PM_Friction();
void PM_Accelerate(const Vector& wishdir, float wishspeed, float accel);
void PM_AirAccelerate(const Vector& wishdir, float wishspeed, float accel);
void PM_WalkMove();
void PM_AirMove();
void PM_WaterMove();
int PM_FlyMove();
int PM_ClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce);
void PM_AddCorrectGravity();
void PM_FixupGravityVelocity();
void PM_CheckVelocity();

// --- Duck, jump, falls, punch (pm_jump.cpp) -----------------------------------
void PM_Duck();
void PM_UnDuck();
void PM_FixPlayerCrouchStuck(int direction);
float PM_SplineFraction(float value, float scale);
void PM_Jump();
void PM_PreventMegaBunnyJumping();
void PM_CheckWaterJump();
void PM_WaterJump();
void PM_CheckFalling();
void PM_DropPunchAngle(Vector& punch);

// --- Ladders (pm_ladder.cpp) --------------------------------------------------
pm_entity_s* PM_Ladder();
void PM_LadderMove(pm_entity_s* ladder);

// --- Contact: stuck, touch list, spectator, noclip, toss (pm_contact.cpp) -----
void PM_CreateStuckTable();
int PM_GetRandomStuckOffsets(int player, int side, Vector& offset);
void PM_ResetStuckOffsets(int player, int side);
int PM_CheckStuck();
int PM_AddToTouched(pm_trace_s trace, const Vector& impact_velocity);
void PM_SpectatorMove();
void PM_NoClip();
void PM_Physics_Toss();
void PM_AddGravity();
pm_trace_s PM_PushEntity(const Vector& push);

// --- Materials and footsteps (pm_materials.cpp) -------------------------------
constexpr int STEP_CONCRETE = 0;
constexpr int STEP_METAL = 1;
constexpr int STEP_DIRT = 2;
constexpr int STEP_VENT = 3;
constexpr int STEP_GRATE = 4;
constexpr int STEP_TILE = 5;
constexpr int STEP_SLOSH = 6;
constexpr int STEP_WADE = 7;
constexpr int STEP_LADDER = 8;

void PM_InitTextureTypes();
void PM_SortTextures();
void PM_SwapTextures(int i, int j);
void PM_CatagorizeTextureType();
int PM_MapTextureTypeStepType(char letter);
void PM_UpdateStepSound();
void PM_PlayStepSound(int step, float volume);
void PM_PlayWaterSounds();
