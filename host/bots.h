// The host's bots: each one steers the user commands of one fake client the
// way a player at a keyboard would. It looks for the nearest enemy it can
// see (a line from its eyes), turns its view onto him, walks at him with
// forward and side moves while steering around walls and drops, jumps now
// and then, presses attack in press/release pulses, switches away from an
// empty weapon with the weapon commands, and presses attack to respawn.
//
// A bot knows only what a client knows: the entities of the level (their
// origins, as its picture shows them), the world it traces, the weapon
// records and client data of its own network picture, and the messages it
// received: the weapon list, and the identification under its crosshair,
// whose "DO NOT SHOOT!" (a fresh spawn, a typing player) holds its fire. Its random numbers come from a stream of its own
// seeded from the host's seed and its user id, so a run is the same for
// the same seed and the module's random numbers are left alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vector.h"

namespace host {

constexpr int kBotWeaponSlots = 32;      // weapon ids 0..31, as the weapon records
constexpr int kBotWeaponNameSize = 32;   // a weapon class name, with its terminator

// What one bot remembers between frames. Fixed size and kept in its client
// slot, so steering allocates nothing.
struct BotState {
    bool started = false;
    double lastSteer = 0.0;    // level time of its last frame (a new level starts again at 1)
    std::uint64_t random = 0;  // its own generator's state
    int turnSide = 1;          // +1 or -1: the side it tries first around an obstacle

    // The enemy it fights: an edict number (0 none) and the serial it had.
    int target = 0;
    int targetSerial = 0;
    bool targetVisible = false;
    bool aimAtEyes = true;  // his eyes were in sight at the last look, else only his middle
    double nextLook = 0.0;  // next search for the nearest visible enemy

    // Buttons.
    double attackEdge = 0.0;  // next press or release of attack
    double holdFireUntil = 0.0;  // told the one in its sights must not be shot
    bool attackDown = false;
    double nextJump = 0.0;
    double jumpUntil = 0.0;

    // Walking.
    float wanderYaw = 0.f;   // where it walks while nobody is in sight
    double nextWander = 0.0;
    bool detouring = false;  // going round something, along detourYaw
    float detourYaw = 0.f;
    float strafe = 0.f;      // side move while fighting, -1..1
    double nextStrafe = 0.0;
    Vector lastOrigin;       // where it stood at the last progress check
    double nextProgress = 0.0;

    // Weapons: class names by weapon id from the weapon list it received.
    double nextSwitch = 0.0;
    std::size_t messagesSeen = 0;
    char weaponNames[kBotWeaponSlots][kBotWeaponNameSize] = {};
};

}  // namespace host
