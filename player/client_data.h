// The client's own data each frame (client data and the predicted weapons)
// and the per-command hooks.
#pragma once

#include "client_weapons.h"

struct weapon_data_s;

// Timers below this are sent as it: the client reads anything lower as
// "long past".
constexpr float kWeaponTimerFloor = -0.001f;

// One predicted weapon's record, timers raised to the floor.
void FillWeaponRecord(const PredictedWeapon& weapon, weapon_data_s* record);
