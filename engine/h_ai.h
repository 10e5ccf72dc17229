// Sight and throwing helpers for creatures: whether any part of a box can
// be seen, and the launch velocity of a lobbed or thrown grenade.
#pragma once

#include "common/edict.h"
#include "common/vector.h"

// Whether the looker's eyes see some point of the target's box, shrunk by
// inset on every axis; the point seen goes to out. Up to five random tries.
bool FBoxVisible(entvars_s* looker, entvars_s* target, Vector& out, float inset = 0.0f);

// The velocity that lobs a grenade from start over an obstacle-free arc to
// target, or the zero vector when no arc works.
Vector VecCheckToss(entvars_s* thrower, const Vector& start, Vector target, float gravityFactor = 1.0f);

// The velocity that throws a grenade from start to target at speed, or the
// zero vector when the path is blocked.
Vector VecCheckThrow(entvars_s* thrower, const Vector& start, Vector target, float speed,
                     float gravityFactor = 1.0f);
