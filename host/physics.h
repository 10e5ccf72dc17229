// Entity physics by move type: what the engine does to every entity that
// is not a player each frame, after its think, and the pushers' moves on
// their local time. Players move through the movement code instead.
#pragma once

#include "common/edict.h"

namespace host {

class Runtime;

namespace physics {

// Once per frame, before any touch of the frame: a base velocity a touch set
// last frame (flag 0x400000) is kept for this frame's move and the flag
// cleared; every other base velocity is zeroed. A conveyor (flag 0x4) under
// an entity adds its belt, speed x movedir.
void BeginFrame(Runtime& r);

// One frame of movement for a non-pusher by its move type: none, walk and
// the pushers do nothing here.
void Run(Runtime& r, edict_s* e);

// A pusher's move over moveTime (move types 7 and 13): riders are carried
// and turned, boxes in the way pushed. False when the push was blocked
// (everything undone, DispatchBlocked(pusher, blocker) called) or the pusher
// is gone: then its ltime must not advance.
bool Push(Runtime& r, edict_s* pusher, float moveTime);

}  // namespace physics
}  // namespace host
