// Studio-model animation: the free routines that read the engine's model
// data (common/studio.h) for sequences, activities, events, bone
// controllers, blends, transitions and body groups.
//
// Every routine takes the model pointer that GetStudioHeader answered; a
// null model does nothing and answers the neutral value. Indices that come
// from entity variables, saved games or the model itself (sequence,
// controller, blender, body group, transition node) are checked at use: an
// index out of range takes the neutral answer, with a developer alert
// where the data itself is at fault.
#pragma once

#include "common/edict.h"
#include "common/studio.h"

// Activities: what a monster is doing, mapped to sequences by the model.
enum Activity {
    ACT_IDLE = 1,
    ACT_GUARD = 2,
    ACT_WALK = 3,
    ACT_RUN = 4,
    ACT_FLY = 5,
    ACT_SWIM = 6,
    ACT_HOP = 7,
    ACT_LEAP = 8,
    ACT_FALL = 9,
    ACT_LAND = 10,
    ACT_STRAFE_LEFT = 11,
    ACT_STRAFE_RIGHT = 12,
    ACT_ROLL_LEFT = 13,
    ACT_ROLL_RIGHT = 14,
    ACT_TURN_LEFT = 15,
    ACT_TURN_RIGHT = 16,
    ACT_CROUCH = 17,
    ACT_CROUCHIDLE = 18,
    ACT_STAND = 19,
    ACT_USE = 20,
    ACT_SIGNAL1 = 21,
    ACT_SIGNAL2 = 22,
    ACT_SIGNAL3 = 23,
    ACT_TWITCH = 24,
    ACT_COWER = 25,
    ACT_SMALL_FLINCH = 26,
    ACT_BIG_FLINCH = 27,
    ACT_RANGE_ATTACK1 = 28,
    ACT_RANGE_ATTACK2 = 29,
    ACT_MELEE_ATTACK1 = 30,
    ACT_MELEE_ATTACK2 = 31,
    ACT_RELOAD = 32,
    ACT_ARM = 33,
    ACT_DISARM = 34,
    ACT_EAT = 35,
    ACT_DIESIMPLE = 36,
    ACT_DIEBACKWARD = 37,
    ACT_DIEFORWARD = 38,
    ACT_DIEVIOLENT = 39,
    ACT_BARNACLE_HIT = 40,
    ACT_BARNACLE_PULL = 41,
    ACT_BARNACLE_CHOMP = 42,
    ACT_BARNACLE_CHEW = 43,
    ACT_SLEEP = 44,
    ACT_INSPECT_FLOOR = 45,
    ACT_INSPECT_WALL = 46,
    ACT_IDLE_ANGRY = 47,
    ACT_WALK_HURT = 48,
    ACT_RUN_HURT = 49,
    ACT_HOVER = 50,
    ACT_GLIDE = 51,
    ACT_FLY_LEFT = 52,
    ACT_FLY_RIGHT = 53,
    ACT_DETECT_SCENT = 54,
    ACT_SNIFF = 55,
    ACT_BITE = 56,
    ACT_THREAT_DISPLAY = 57,
    ACT_FEAR_DISPLAY = 58,
    ACT_EXCITED = 59,
    ACT_SPECIAL_ATTACK1 = 60,
    ACT_SPECIAL_ATTACK2 = 61,
    ACT_COMBAT_IDLE = 62,
    ACT_WALK_SCARED = 63,
    ACT_RUN_SCARED = 64,
    ACT_VICTORY_DANCE = 65,
    ACT_DIE_HEADSHOT = 66,
    ACT_DIE_CHESTSHOT = 67,
    ACT_DIE_GUTSHOT = 68,
    ACT_DIE_BACKSHOT = 69,
    ACT_FLINCH_HEAD = 70,
    ACT_FLINCH_CHEST = 71,
    ACT_FLINCH_STOMACH = 72,
    ACT_FLINCH_LEFTARM = 73,
    ACT_FLINCH_RIGHTARM = 74,
    ACT_FLINCH_LEFTLEG = 75,
    ACT_FLINCH_RIGHTLEG = 76,
};

// A lookup that finds no sequence.
constexpr int ACTIVITY_NOT_AVAILABLE = -1;

struct activity_map_t {
    int type;
    const char* name;
};
extern const activity_map_t activity_map[];
extern const int activity_map_count;

// An animation event handed to HandleAnimEvent. The options are copied out
// of the model and always terminated (a model may fill the field to the
// last byte); options_text points at that copy, so the record is not
// copied around.
struct MonsterEvent_t {
    int event_number = 0;
    const char* options_text = options_buffer;
    char options_buffer[STUDIO_OPTIONS_SIZE + 1] = {};

    MonsterEvent_t() = default;
    MonsterEvent_t(const MonsterEvent_t&) = delete;
    MonsterEvent_t& operator=(const MonsterEvent_t&) = delete;
};

// The first sequence whose label equals the text (any case); -1 none.
int LookupSequence(void* model, const char* label);
// A weighted random choice among the sequences of the activity; -1 none.
int LookupActivity(void* model, entvars_s* vars, int activity);
// The first sequence of the activity with the largest positive weight; -1 none.
int LookupActivityHeaviest(void* model, entvars_s* vars, int activity);
void GetEyePosition(void* model, float* out);
// Frames of the 256-frame cycle per second and ground speed of vars' sequence.
void GetSequenceInfo(void* model, entvars_s* vars, float* frameRate, float* groundSpeed);
int GetSequenceFlags(void* model, entvars_s* vars);
// The next server event of vars' sequence inside the frame window, from
// index on; answers the index to pass next time, 0 when none is left.
int GetAnimationEvent(void* model, entvars_s* vars, MonsterEvent_t* event, float start, float end, int index);
// Precaches the sounds that the sequence's sound events name.
void SequencePrecache(void* model, const char* label);
// Stores controller byte number and answers the value the byte stands for.
float SetController(void* model, entvars_s* vars, int controller, float value);
// Stores blending byte blender (0 or 1) and answers the value it stands for.
float SetBlending(void* model, entvars_s* vars, int blender, float value);
// The sequence to play next on the way from ending to goal through the
// transition graph; direction in and out (1 forward, -1 backward).
int FindTransition(void* model, int ending, int goal, int* direction);
void SetBodygroup(void* model, entvars_s* vars, int group, int value);
int GetBodygroup(void* model, entvars_s* vars, int group);
// Copies the sequence's bounding box; 0 when there is none to copy.
int ExtractBbox(void* model, int sequence, float* mins, float* maxs);
bool IsSoundEvent(int eventNumber);
