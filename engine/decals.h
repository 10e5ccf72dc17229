// The decal table: the names of the wall marks the module draws, with the
// engine's index of each, filled at level start. Other code refers to a
// decal by its row number.
#pragma once

struct DLL_DECALLIST {
    const char* name;
    int index;  // the engine's DecalIndex of name; negative when unknown
};

constexpr int DECAL_COUNT = 42;
extern DLL_DECALLIST gDecals[DECAL_COUNT];

// Row numbers that code outside the decal table names.
constexpr int DECAL_GUNSHOT1 = 0;  // 0-4
constexpr int DECAL_SCORCH1 = 11;
constexpr int DECAL_SCORCH2 = 12;
constexpr int DECAL_BLOOD1 = 13;   // 13-18 red blood
constexpr int DECAL_YBLOOD1 = 19;  // 19-24 yellow blood
constexpr int DECAL_GLASSBREAK1 = 25;  // 25-27
constexpr int DECAL_BIGSHOT1 = 28;  // 28-32
constexpr int DECAL_BPROOF1 = 35;  // a bullet-proof surface

// Asks the engine for every row's index (the world's precache).
void DecalsPrecache();
