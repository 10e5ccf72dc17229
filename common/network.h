// The records of the network picture: what the engine sends each client
// about every entity it sees (entity_state_s), about itself for local
// prediction (clientdata_s) and about the weapons it predicts
// (weapon_data_s); plus the customisation and address records some entry
// points take. The engine owns them; the module fills them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vector.h"

constexpr int MAX_WEAPON_RECORDS = 32;  // GetWeaponData fills one record per weapon id
constexpr int CLIENT_PHYSINFO_SIZE = 256;

// Entity types of entity_state_s.
constexpr int ENTITY_NORMAL = 1;
constexpr int ENTITY_BEAM = 2;

// One entity as one client sees it. Fields the module does not fill stay 0.
struct entity_state_s {
    int entity_type;  // ENTITY_NORMAL or ENTITY_BEAM
    int index;        // entity number
    Vector origin;
    Vector angles;
    int modelindex;
    int sequence;
    float frame;
    int colormap;
    short skin;
    short solid;
    int effects;
    float scale;
    std::uint8_t extra_flags;  // bit 1: interpolate
    std::uint8_t rendercolor[3];
    int rendermode;
    int renderamt;
    int renderfx;
    int movetype;
    float animtime;
    float framerate;
    int body;
    std::uint8_t controller[4];
    std::uint8_t blending[4];  // two used
    Vector mins, maxs;
    int aiment;  // entity number, 0 none
    int owner;   // entity number of an owning player, else 0
    float friction;
    float gravity;
    int player_class;
    int health;
    int is_spectator;
    int weaponmodel;
    int gait_sequence;
    Vector basevelocity;
    int hull;
    Vector beam_start;
    Vector beam_end;
    float impact_time;
    float start_time;
};

// The client's own high-precision state.
struct clientdata_s {
    Vector origin;
    Vector velocity;
    int viewmodel;
    Vector punchangle;
    int flags;
    int waterlevel;
    int watertype;
    Vector view_ofs;
    float health;
    int ducking;
    int step_sound_time;
    float duck_time;
    float swim_time;
    int water_jump_time;
    float max_speed;
    float field_of_view;
    int weapon_anim;
    int active_weapon_id;
    int weapons;
    int push_time;
    float next_attack;
    int ammo_shells;  // not used by the module
    int ammo_bolts;
    int ammo_buckshot;
    int ammo_rockets;
    int ammo_uranium;
    int user_int1, user_int2, user_int3, user_int4;
    float user_float1, user_float2, user_float3, user_float4;
    Vector user_vec1, user_vec2, user_vec3, user_vec4;
    char physics_info[CLIENT_PHYSINFO_SIZE];
};

// One predicted weapon.
struct weapon_data_s {
    int weapon_id;
    int clip;
    float next_primary_attack;
    float next_secondary_attack;
    float idle_time;
    int in_reload;
    int in_special_reload;
    int user_int1, user_int2, user_int3;
    float user_float1, user_float2, user_float3;
};

// Resource types of customization_s.
constexpr int CUSTOM_SOUND = 0;
constexpr int CUSTOM_SKIN = 1;
constexpr int CUSTOM_MODEL = 2;
constexpr int CUSTOM_DECAL = 3;

// A client's uploaded customisation (a spray logo and the like).
struct customization_s {
    int in_use;
    int resource_type;  // CUSTOM_*
    int user_data1;
    int user_data2;     // a decal: its frame count
    customization_s* next;
};

// A network address of an out-of-band packet.
struct netadr_s {
    int type;
    std::uint8_t ip[4];
    std::uint16_t port;
};

static_assert(sizeof(entity_state_s::controller) == 4 && sizeof(entity_state_s::blending) == 4,
              "pinned widths of the entity state");
static_assert(sizeof(clientdata_s::physics_info) == 256, "the movement info copy holds 256 bytes");
