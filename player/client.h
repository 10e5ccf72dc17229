// The client and frame hooks the engine calls, beyond the entry points
// themselves (engine/entry_points.h): the module's server-wide client state
// and the helpers other player code shares.
#pragma once

#include <cstddef>

struct entvars_s;

// 1 from ServerActivate until ServerDeactivate.
extern int g_serveractive;
// Server frames run outside the game-over state.
extern unsigned long g_ulFrameCount;
// Set by the grunt cheat impulse: the next level start precaches the grunt.
extern int giPrecacheGrunt;

// A dead player comes back: in single play the level reloads; otherwise
// the body is left behind (copyCorpse) and the player spawns again.
void respawn(entvars_s* player, int copyCorpse);

// Longest text a one-byte-prefixed "SayText" or "TextMsg" string can carry
// inside the engine's 192-byte user-message payload, with its terminator.
constexpr std::size_t kPrefixedTextSize = 191;

// A player's name made safe to echo in texts whose format the client
// expands ('%') and to write back into the user info (no separators or
// control characters): each such character becomes a space. Answers
// whether anything changed.
bool CleanPlayerName(char* name);
