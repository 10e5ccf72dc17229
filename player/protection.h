// Spawn and typing protection and the ban command as plain tests on times
// and texts: the player code passes its own times and the settings, so
// each rule can be checked without a player.
#pragma once

#include <cstddef>

// Seconds a reset of typing pushes the typing test ahead.
constexpr float kTypeCheckDelay = 4.0f;
// The identification's repeat delay and reach for typing.
constexpr float kIdentRepeatDelay = 0.5f;
constexpr float kTypingReach = 40.0f;
// The ban command's buffer.
constexpr std::size_t kBanCommandSize = 84;
constexpr std::size_t kAuthIdMaxChars = 63;

// Spawn protection started at spawnTime (0: over) holds while
// spawnTime + seconds lies ahead; 0 seconds switches it off.
bool SpawnProtectionHolds(float spawnTime, float seconds, float now);
// Whole seconds of spawn protection left (the countdown text).
int SpawnProtectionSecondsLeft(float spawnTime, float seconds, float now);
// The protection is over: it was started and its time has come.
bool SpawnProtectionEnds(float spawnTime, float seconds, float now);
// Idleness counts as typing once the check time (0: off) has passed.
bool TypeCheckPassed(float checkTime, float now);
// Typing protection needs "sr_typekills" 0 and no weapon in hand but the
// crowbar (null: none).
bool TypingAllowedWith(const char* activeItemClass, float typeKillsSetting);

// An auth id that may go into the ban command: 1-63 characters of letters,
// digits, '_', ':', '.' and '-'.
bool IsUsableAuthId(const char* id);
// "banid <minutes> <id> kick\n" into out; false (nothing to send) when the
// id is unusable or the line does not fit.
bool BuildBanCommand(char* out, std::size_t size, int minutes, const char* authId);
