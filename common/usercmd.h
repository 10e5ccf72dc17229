// One user command: what a client asks of its player for a stretch of
// milliseconds. The engine hands it to CmdStart and to the movement code;
// the network code carries it.
#pragma once

#include "vector.h"

struct usercmd_s {
    short lerp_time;             // not used by the module
    unsigned char duration;      // milliseconds the command covers
    Vector view_angles;          // pitch, yaw, roll
    float forward_speed;         // wished movement, units per second
    float side_speed;
    float up_speed;
    unsigned char light_level;   // not used by the module
    unsigned short button;       // IN_* bits (const.h)
    unsigned char impulse;
    unsigned char weapon_select;
    int impact_entity;           // not used by the module
    Vector impact_point;         // not used by the module
};
