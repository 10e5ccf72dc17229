// The movement record: everything the movement code knows about one player
// for one user command. The engine fills it, calls PM_Move, and copies the
// changed state back into the player's entity. The movement code touches
// the world only through the callbacks at the end of the record, so the
// same code can run as the client's prediction.
//
// Plain C-like structs: the field order and widths are part of the contract
// with the engine. Hull numbers here are the module's (0 standing,
// 1 ducked, 2 point; 3 rides along), not the engine's trace numbering.
#pragma once

#include <cstddef>

#include "platform.h"
#include "usercmd.h"
#include "vector.h"

constexpr int PM_MAX_PHYS_ENTITIES = 600;
constexpr int PM_MAX_MOVE_ENTITIES = 64;
constexpr int PM_MAX_VIS_ENTITIES = 600;
constexpr int PM_MAX_TOUCHES = 600;
constexpr int PM_HULL_COUNT = 4;
constexpr int PM_TEXTURE_NAME_SIZE = 256;
constexpr int PM_PHYSICS_INFO_SIZE = 256;

// Modes of the player trace callback.
constexpr int PM_TRACE_NORMAL = 0;      // sweep the current hull
constexpr int PM_TRACE_STUDIO_BOX = 2;  // studio models as boxes (debug view)

// Engine objects the record only points at; the movement code never looks inside.
struct model_s;
struct studio_hdr_s;

// One entity near the player (the world, a brush, a box, another player).
struct pm_entity_s {
    char name[32];          // not used
    int is_player;          // non-zero for a player
    Vector origin;
    model_s* model;         // engine model; null for a box entity
    studio_hdr_s* studio_model;  // not used
    Vector mins, maxs;      // box of a box entity, relative to origin
    int entity_index;       // the engine's entity number
    Vector angles;
    int solid;
    int skin;               // a brush model with skin CONTENTS_LADDER is a ladder
    int rendermode;
    float frame;
    int sequence;
    unsigned char controller[4];
    unsigned char blending[2];
    int movetype;
    int takedamage;
    int blood_decal;
    int team;
    int class_number;
    int user_int1, user_int2, user_int3, user_int4;
    float user_float1, user_float2, user_float3, user_float4;
    Vector user_vec1, user_vec2, user_vec3, user_vec4;
};

// The result of a player trace, and one entry of the touch list.
struct pm_trace_s {
    int all_solid;     // the whole move lay in solid
    int start_solid;   // the start lay in solid
    int in_open;       // not used
    int in_water;      // not used
    float fraction;    // share of the move done, 1 = all
    Vector end_pos;
    Vector plane_normal;  // the surface hit
    float plane_dist;
    int entity;        // index into phys_entities of what was hit; -1 none
    Vector delta_velocity;  // the player's velocity when the touch was recorded
    int hit_group;     // not used
};

// A brush model's collision hull as the hull-for-bsp callback answers it.
// The movement code reads only first_clip_node and hands the record back
// to the hull-point-contents callback; the rest is the engine's.
struct pm_hull_s {
    int first_clip_node;
    int last_clip_node;
    Vector clip_mins, clip_maxs;
    const void* engine_data;
};

// The server's movement variables (read only).
struct move_settings_s {
    float gravity;              // units/s^2 of full gravity
    float stop_speed;
    float max_speed;            // not used: the record's own max_speed applies
    float spectator_max_speed;
    float accelerate;
    float air_accelerate;
    float water_accelerate;     // not used
    float friction;
    float edge_friction;
    float water_friction;       // not used
    float ent_gravity;          // not used
    float bounce;
    float step_size;
    float max_velocity;
    float z_max;                // not used
    float wave_height;          // not used
    int footsteps;              // non-zero plays footsteps in multiplayer
    char sky_name[32];          // sky fields: not used
    float roll_angle;
    float roll_speed;
    float sky_color[3];
    float sky_vec[3];
};

struct pmove_s {
    int player_index;       // 0-based player number, below 32
    int is_server;          // written by the driver: 1 server, 0 client
    int is_multiplayer;
    float time;             // not used
    float frame_time;       // seconds of this command, written by the driver
    Vector forward, right, up;  // view vectors of angles (the walk move leaves its stepped end in up)
    Vector origin;
    Vector angles;          // view angles written by the parameter check
    Vector old_angles;      // kept while dead
    Vector velocity;
    Vector move_dir;        // horizontal velocity held during a water jump
    Vector basevelocity;    // velocity of what carries the player
    Vector view_ofs;        // eye offset: z 28 standing, 12 ducked, -8 dead
    float duck_time;        // milliseconds left of the duck transition
    int ducking;            // non-zero while the duck transition runs
    int step_sound_time;    // milliseconds until the next footstep
    int step_left;          // toggles at every footstep
    float fall_velocity;    // downward speed while airborne
    Vector punchangle;      // view kick
    float swim_time;        // milliseconds until the next swim sound
    float next_primary_attack;  // not used
    int effects;            // not used
    int flags;              // FL_* bits
    int hull;               // 0 standing, 1 ducked, 2 point
    float gravity;          // gravity factor; 0 reads as 1
    float friction;         // friction factor
    int old_buttons;        // buttons held at the last command
    float water_jump_time;  // milliseconds left of a water jump
    int dead;
    int deadflag;
    int is_spectator;
    int movetype;
    int ground_entity;      // index into phys_entities; -1 airborne
    int waterlevel;         // 0 dry, 1 feet, 2 waist, 3 eyes
    int watertype;          // contents code of the water; -1 none
    int old_waterlevel;
    char texture_name[PM_TEXTURE_NAME_SIZE];  // texture under the player, cut to 12 characters
    char texture_type;      // its material letter
    float max_speed;
    float client_max_speed;  // 0: none
    int user_int1;          // observer mode (> 0 spectating, 3 free roaming)
    int user_int2;          // entity index of the observed player
    int user_int3;          // non-zero forbids ducking
    int user_int4;
    float user_float1, user_float2, user_float3, user_float4;
    Vector user_vec1, user_vec2, user_vec3, user_vec4;
    int phys_entity_count;
    pm_entity_s phys_entities[PM_MAX_PHYS_ENTITIES];  // entry 0 is the world
    int move_entity_count;
    pm_entity_s move_entities[PM_MAX_MOVE_ENTITIES];  // ladders and water brushes
    int vis_entity_count;
    pm_entity_s vis_entities[PM_MAX_VIS_ENTITIES];
    usercmd_s cmd;
    int touch_count;
    pm_trace_s touch_list[PM_MAX_TOUCHES];
    char physics_info[PM_PHYSICS_INFO_SIZE];  // "\key\value" movement information
    move_settings_s* settings;
    Vector hull_mins[PM_HULL_COUNT];  // box of each hull relative to origin
    Vector hull_maxs[PM_HULL_COUNT];

    // Engine callbacks, 27 slots in this order.
    /*  1 */ const char* (*info_value_for_key)(const char* info, const char* key);  // "" when absent
    /*  2 */ void (*particle)(const float* point, int colour, float duration, int z_position, int z_velocity);
    /*  3 */ int (*test_player_position)(const float* point, pm_trace_s* trace);  // phys_entities index the
             // current hull overlaps at point, -1 when free; trace may be null
    /*  4 */ void (*print_n)(int line, const char* format, ...) SORREL_PRINTF(2, 3);  // not used
    /*  5 */ void (*debug_print)(const char* format, ...) SORREL_PRINTF(1, 2);  // developer messages
    /*  6 */ void (*print)(const char* format, ...) SORREL_PRINTF(1, 2);  // console messages
    /*  7 */ double (*float_time)();  // seconds
    /*  8 */ void (*stuck_touch)(int hit, pm_trace_s* trace);  // the stuck player touches phys entity hit
    /*  9 */ int (*point_contents)(const float* point, int* true_contents);  // CONTENTS_*; currents read as
             // water, true_contents (may be null) gets the current itself
    /* 10 */ int (*true_point_contents)(const float* point);  // not used
    /* 11 */ int (*hull_point_contents)(pm_hull_s* hull, int node, const float* point);  // contents in a
             // brush model's hull from node
    /* 12 */ pm_trace_s (*player_trace)(const float* start, const float* end, int mode, int ignored);  // sweeps
             // the box of the current hull; ignored: phys_entities index or -1
    /* 13 */ pm_trace_s* (*trace_line)(const float* start, const float* end, int flags, int hull,
                                       int ignored);  // not used
    /* 14 */ int (*random_long)(int low, int high);  // inclusive
    /* 15 */ float (*random_float)(float low, float high);  // not used
    /* 16 */ int (*model_type)(model_s* model);  // 0 brush model
    /* 17 */ void (*model_bounds)(model_s* model, float* mins, float* maxs);
    /* 18 */ pm_hull_s* (*hull_for_bsp)(pm_entity_s* entity, float* offset);  // the current hull of a brush
             // model; offset gets the shift from world to hull coordinates
    /* 19 */ void (*trace_model)(pm_entity_s* entity, const float* start, const float* end,
                                 pm_trace_s* trace);  // the current hull against one entity; fills
             // all_solid through plane_dist
    /* 20 */ int (*file_size)(const char* name);  // bytes, or -1
    /* 21 */ unsigned char* (*load_file)(const char* name, int mode, int* length);  // NUL-terminated buffer
             // or null; length may be null
    /* 22 */ void (*free_file)(void* buffer);
    /* 23 */ char* (*read_line)(unsigned char* buffer, int size, int* position, char* line,
                                int line_size);  // the next line with its '\n', NUL-terminated within
             // line_size; null at the end
    /* 24 */ int run_functions;  // a flag, not a function: non-zero when sounds may be played
    /* 25 */ void (*play_sound)(int channel, const char* sample, float volume, float attenuation, int flags,
                                int pitch);  // from the player
    /* 26 */ const char* (*trace_texture)(int ground, const float* start, const float* end);  // texture hit
             // on phys entity ground, or null
    /* 27 */ void (*playback_event)(int flags, int client, unsigned short event, float delay, float* origin,
                                    float* angles, float float1, float float2, int int1, int int2, int bool1,
                                    int bool2);  // not used
};

constexpr int PM_CALLBACK_SLOTS = 27;
static_assert(offsetof(pmove_s, playback_event) - offsetof(pmove_s, info_value_for_key) ==
                  (PM_CALLBACK_SLOTS - 1) * sizeof(void*),
              "the callbacks are 27 pointer-sized slots");
static_assert(sizeof(pmove_s) - offsetof(pmove_s, info_value_for_key) == PM_CALLBACK_SLOTS * sizeof(void*),
              "the callbacks close the record");
static_assert(sizeof(usercmd_s::duration) == 1, "a command lasts at most 255 ms");
static_assert(sizeof(pm_entity_s::name) == 32 && sizeof(pm_entity_s::controller) == 4 &&
                  sizeof(pm_entity_s::blending) == 2,
              "pinned widths of the entity record");
static_assert(offsetof(pm_trace_s, fraction) == 16 && offsetof(pm_trace_s, end_pos) == 20 &&
                  offsetof(pm_trace_s, plane_normal) == 32 && offsetof(pm_trace_s, plane_dist) == 44,
              "a model trace fills the leading fields up to plane_dist");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(pm_trace_s) == 68, "i386 layout of the trace record");
#endif
