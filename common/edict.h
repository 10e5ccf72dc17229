// The engine's entity record, its entity variables and the other records
// the module and the engine hand each other. Layouts are ours; field names
// and their order follow what the module relies on. Append only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vector.h"

// A text in the engine's string arena: text = string_base + handle; 0 = "".
using string_t = int;

struct edict_s;

// Entity variables. The order follows the engine's entity-variable table
// except where the engine keeps movetype before solid and sequence/animtime
// before frame/scale.
struct entvars_s {
    string_t classname;
    string_t globalname;
    Vector origin;
    Vector oldorigin;
    Vector velocity;
    Vector basevelocity;
    Vector clbasevelocity;  // engine-side copy for the client, not a map key
    Vector movedir;
    Vector angles;
    Vector avelocity;
    Vector punchangle;
    Vector v_angle;
    Vector endpos;  // beams
    Vector startpos;
    float impact_time;
    float launch_time;  // the network record's start_time
    float fixangle;
    float idealpitch;
    float pitch_speed;
    float ideal_yaw;
    float yaw_speed;
    int modelindex;
    string_t model;
    string_t viewmodel;
    string_t weaponmodel;
    Vector absmin;
    Vector absmax;
    Vector mins;
    Vector maxs;
    Vector size;
    float ltime;
    float nextthink;
    int movetype;
    int solid;
    int skin;
    int body;
    int effects;
    float gravity;
    float friction;
    float light_level;
    int sequence;
    int gait_sequence;
    float frame;
    float animtime;
    float framerate;
    std::uint8_t controller[4];
    std::uint8_t blending[2];
    std::uint8_t blending_pad[2];
    float scale;
    int rendermode;
    float renderamt;
    Vector rendercolor;
    int renderfx;
    float health;
    float frags;
    int weapons;
    float takedamage;
    float deadflag;
    Vector view_ofs;
    int button;
    int impulse;
    edict_s* chain;
    edict_s* dmg_inflictor;
    edict_s* enemy;
    edict_s* aiment;
    edict_s* owner;
    edict_s* groundentity;
    int spawnflags;
    int flags;  // a bit set; the save table calls it a float and copies 4 bytes
    int colormap;
    int team;
    float max_health;
    float teleport_time;
    float armortype;
    float armorvalue;
    int waterlevel;
    int watertype;
    string_t target;
    string_t targetname;
    string_t netname;
    string_t message;
    float dmg_take;
    float dmg_save;
    float dmg;
    float dmgtime;
    string_t noise;
    string_t noise1;
    string_t noise2;
    string_t noise3;
    float speed;
    float air_finished;
    float pain_finished;
    float radsuit_finished;

    // Beyond the engine-variable table: state the engine carries for
    // players, the network build and the movement code.
    edict_s* containing_edict;
    int weapon_animation;
    int group_bits;
    Vector trajectory_start;  // beam start
    Vector trajectory_end;    // beam end
    union {
        int player_class;
        int client_class;
    };
    float max_speed;
    float field_of_view;
    int push_time;
    int ducking;
    int step_sound_time;
    int step_left;
    float duck_time;
    float swim_time;
    float fall_velocity;
    int old_buttons;
    int user_int1, user_int2, user_int3, user_int4;
    float user_float1, user_float2, user_float3, user_float4;
    Vector user_vec1, user_vec2, user_vec3, user_vec4;
    edict_s* user_edict1;
    edict_s* user_edict2;
    edict_s* user_edict3;
    edict_s* user_edict4;
};

// The engine's entity record.
struct edict_s {
    int free;            // non-zero while the slot is unused
    int serial_number;   // bumped every time the slot is freed
    void* private_data;  // the module's object, or null
    entvars_s vars;
};

// One map key handed to an entity.
struct KeyValueData_s {
    const char* class_name;
    const char* key_name;
    const char* value;
    int handled;
};

// Result of an engine trace.
struct TraceResult {
    int all_solid;
    int start_solid;
    int in_open;
    int in_water;
    float fraction;
    Vector end_pos;
    float plane_dist;
    Vector plane_normal;
    edict_s* hit;
    int hitgroup;
};

// A console variable. The module owns the record; the engine links it into
// its list and rewrites string and value in place on every set.
struct cvar_record_s {
    const char* name;
    const char* string;
    int flags;
    float value;
    cvar_record_s* next;
};

constexpr int FCVAR_ARCHIVE = 1;
constexpr int FCVAR_USERINFO = 2;
constexpr int FCVAR_SERVER = 4;
constexpr int FCVAR_EXTDLL = 8;
constexpr int FCVAR_PROTECTED = 32;
constexpr int FCVAR_SPONLY = 64;
constexpr int FCVAR_PRINTABLEONLY = 128;
constexpr int FCVAR_UNLOGGED = 256;

struct saverestore_s;

// The engine's global variables, handed to the module once and never moved.
struct globalvars_t {
    float time;
    float frame_time;
    float force_retouch;
    string_t map_name;
    string_t start_spot;
    float deathmatch;
    float coop;
    float teamplay;
    float serverflags;
    float found_secrets;
    Vector forward;
    Vector up;
    Vector right;
    float trace_all_solid;
    float trace_start_solid;
    float trace_fraction;
    Vector trace_end_pos;
    Vector trace_plane_normal;
    float trace_plane_dist;
    edict_s* trace_hit;
    float trace_in_open;
    float trace_in_water;
    int trace_hitgroup;
    int trace_flags;
    int music_track;
    int max_clients;
    int max_entities;
    const char* string_base;
    saverestore_s* save_data;
    Vector landmark_offset;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(edict_s*) == 4, "i386 build expected");
static_assert(offsetof(edict_s, vars) == 12, "edict header is free, serial, private data");
#endif
