// Small shared services of the modification: HUD texts in four preset
// positions (with the version banner), announcer sentences spoken on every
// client, the playful respelling of chat, the server's local time,
// hexadecimal text, safe conversions to the player object, point and segment
// tests against axis-aligned boxes, and the spawning of a short list of
// items by class name.
#pragma once

#include "common/vector.h"

class CBaseEntity;
class CBasePlayer;
struct edict_s;
struct entvars_s;

// PrintMessage types (HUD channel and position).
constexpr int PRINT_BANNER = 1;     // top left (0.4 across for an observer)
constexpr int PRINT_BOTTOM = 2;     // bottom centre: rune and freeze texts
constexpr int PRINT_MIDDLE = 3;     // middle: protection and identification
constexpr int PRINT_WEAPONMOD = 4;  // weapon switches on deploy; any other type too

// Longest text PrintMessage shows, and the text it replaces by the banner.
constexpr int PRINT_MESSAGE_MAX = 255;
constexpr const char* PRINT_BANNER_KEY = "BANNER";

// The version banner's parts.
extern const char* const SRL_VERSION;      // "2.3.0 alpha"
extern const char* const SRL_BUILD;        // "2006071221"
extern const char* const SRL_PLATFORM;     // "Linux" or "WIN32"
extern const char* const SRL_WEB_ADDRESS;  // follows the banner line directly

// The version banner, cut to capacity - 1 characters.
void SRL_VersionBanner(char* out, int capacity);

// HUD text to one player. colour: 0..255 per component; timing: (fade-in,
// hold, fade-out) seconds. The text is shown as it is, never as a format.
void PrintMessage(CBaseEntity* player, int type, Vector colour, Vector timing, const char* text);

// Every client speaks the sentence (quotes, ';' and control characters dropped).
void UTIL_SpeakAll(const char* sentence);
// One of the four forbidden-weapon warnings to every client.
void UTIL_SpeakBadWeapon();
// Appends the respelling of text to out (capacity bytes in all, always terminated).
void UTIL_Speak_2_l33t(char* out, int capacity, const char* text);
// "<SERVER> Local server time is: ..." to every client.
void UTIL_SayTime();
// That line for an hour (0..23) and minute, cut to capacity - 1 characters.
void SRL_TimeText(int hour, int minute, char* out, int capacity);
// Up to four hexadecimal digits; no digits give 0.
int UTIL_axtoi(const char* text);

// The player object behind an engine reference, or null when it is not one.
CBasePlayer* UTIL_CastPlayer(edict_s* e);
CBasePlayer* UTIL_CastPlayer(int clientIndex);
CBasePlayer* UTIL_CastPlayer(entvars_s* vars);
CBasePlayer* UTIL_CastPlayer(CBaseEntity* entity);

// 1 when point lies in the box of centre +- extents (faces included).
int UTIL_OBB_PointTest(Vector point, Vector centre, Vector extents);
// 1 when the segment touches or crosses the box.
int UTIL_OBB_LineTest(Vector start, Vector end, Vector centre, Vector extents);

// The class names SRLUTIL_SpawnItem may create.
constexpr int SRL_VALID_ENTS = 27;
extern const char* const validEnts[SRL_VALID_ENTS];
// Creates one entity of the list at a point (aliases rewritten in the
// caller's buffer of capacity bytes); 1 when one was created.
int SRLUTIL_SpawnItem(char* className, int capacity, Vector origin, Vector angles);
