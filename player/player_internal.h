// Routines the player's own files share (not for other code).
#pragma once

#include "player/player.h"

// The standing or ducked hull, by the ducking flag.
void SetPlayerHull(entvars_s* vars);
// The movement information keys: "slj" the long-jump flag the movement
// code reads, "kr" written for the client only.
void SetPlayerMovementKeys(CBasePlayer* player);
// Counts a timer down by the frame time, to no less than floor; a timer at
// PLAYER_TIMER_OFF stays switched off when offStays is set.
void CountDownTimer(float& timer, float frameTime, float floor, bool offStays);
// A train's speed as a whole number; garbage from a map reads as stopped.
int WholeSpeed(float speed);
