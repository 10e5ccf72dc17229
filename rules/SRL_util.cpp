// The modification's small shared services (SRL_util.h): HUD texts, the
// announcer, the respelling of chat, the local time, hexadecimal text,
// player casts, box tests and the item spawner.
#include "rules/SRL_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/cbase.h"
#include "engine/level_precache.h"
#include "player/player.h"

// Offers a set of small, mostly independent services: on-screen texts, a spoken announcement, chat
// respelling, a clock message, hex parsing, player casts, box tests and a checked item spawner.
// The text functions work in fixed local buffers or within a capacity passed by the caller, cut
// what does not fit and keep the result terminated. The line test also draws its working while a
// box marker exists in the world, which ties it to that entity.
const char* const SRL_VERSION = "2.3.0 alpha";
const char* const SRL_BUILD = "2006071221";
#ifdef _WIN32
const char* const SRL_PLATFORM = "WIN32";
#else
const char* const SRL_PLATFORM = "Linux";
#endif
const char* const SRL_WEB_ADDRESS = "http://sorrel.invalid/";

namespace {

// ---- HUD texts ---------------------------------------------------------------------------
constexpr int kHudAlpha = 240;
constexpr float kHudFxTime = 0.5f;

struct PrintPosition {
    int type;
    float x;
    float y;
};
// Type 1 moves right for an observer (the observer's own HUD sits top left).
constexpr float kBannerObserverX = 0.4f;
// PrintMessage looks a type up here; a type not listed falls back to kOtherPosition. An x of -1
// centres the text.
constexpr PrintPosition kPositions[] = {
    {PRINT_BANNER, 0.01f, 0.01f},
    {PRINT_BOTTOM, -1.0f, 1.0f},
    {PRINT_MIDDLE, -1.0f, 0.55f},
};
constexpr PrintPosition kOtherPosition{PRINT_WEAPONMOD, -1.0f, 0.875f};

// 300 becomes 44 and -1 becomes 255. Infinities, NaN and values outside the range of int are
// turned into 0 first, because converting them to int is undefined.
unsigned char Component(float value) {
    // Each colour component is converted to an integer and keeps its low 8 bits.
    if (!std::isfinite(value) || value >= 2147483647.0f || value <= -2147483648.0f) return 0;
    return static_cast<unsigned char>(static_cast<int>(value) & 0xFF);
}

// ---- Announcer -----------------------------------------------------------------------------
constexpr int kSpeakCommandMax = 255;
constexpr const char* kBadWeaponSentences[] = {
    "deeoo, warning, unauthorized weapon use detected",
    "deeoo, warning, weapon violation detected",
    "deeoo, warning, forbidden use of detonation device",
    "deeoo, warning, illegal explosion in sector fourty two",
};

// ---- Respelling ------------------------------------------------------------------------------
struct LeetRow {
    const char* key;
    const char* spellings[4];
};
// Searched from the top, and the first match wins, so longer keys must stand above their own
// beginnings: TOO before TO, and words before single letters, or T would be taken alone. Keys are
// upper case because the input is raised before the search.
const LeetRow kXLate[] = {
    {"YOU", {"J00", "JO0", "j00", "Jo0"}},
    {"?", {"?!", "!?", "?!?", "!?!"}},
    {"!", {"!!", "!", "!!", "!"}},
    {"IES", {"YS", "yZ", "Y$", "y5"}},
    {"HACKER", {"H4X0r", "H4><0r", "h4X0r", "h4XoR"}},
    {"SUCK", {"SuX0rZ", "Su><0rZ", "sUX0rz", "suXoRZ"}},
    {"DUDE", {"D00D", "d00d", "dUUD", "|)0o|)"}},
    {"QU", {"|<u", "Ku", "kU", "]<U"}},
    {"ENOUGH", {"3nUfF", "EnUF", "3|\\|UF", "eNuFF"}},
    {"DOES", {"dUz", "D0Z", "Du$", "duuZZ"}},
    {"TOO", {"2", "2", "2", "2"}},
    {"TO", {"2", "2", "2", "2"}},
    {"FOR", {"4", "4", "Fo|2", "f0R"}},
    {"WHAT", {"wUt", "Wu7", "Wu+", "wU++"}},
    {"ROCK", {"|20X0rZ", "ro><orZ", "r()x()|2$", "r0x0rZ"}},
    {"COOL", {"|<3w3l", "k3vv3l", "KeW3|_", "k3vv3L"}},
    {"STUPID", {"$t00piD", "Z+00p!d", "S700P!D", "z7OOp!d"}},
    {"A", {"/\\", "A", "4", "@"}},
    {"B", {"B", "b", "8", "|3"}},
    {"C", {"C", "c", "[", "("}},
    {"D", {"D", "d", "|)", "|]"}},
    {"E", {"E", "e", "3", "3"}},
    {"F", {"F", "f", "F", "f"}},
    {"G", {"G", "g", "G", "6"}},
    {"H", {"H", "h", "H", "h"}},
    {"I", {"I", "i", "!", "!"}},
    {"J", {"J", "j", "J", "j"}},
    {"K", {"K", "k", "|<", "]<"}},
    {"L", {"L", "l", "1", "|_"}},
    {"M", {"M", "m", "M", "m"}},
    {"N", {"N", "n", "|\\|", "N"}},
    {"O", {"<>", "o", "0", "()"}},
    {"P", {"P", "p", "P", "p"}},
    {"Q", {"Q", "q", "Q", "q"}},
    {"R", {"R", "r", "|2", "|2"}},
    {"S", {"z", "$", "5", "Z"}},
    {"T", {"T", "t", "7", "+"}},
    {"U", {"U", "u", "U", "u"}},
    {"V", {"V", "v", "\\/", "V"}},
    {"W", {"W", "w", "vv", "W"}},
    {"X", {"X", "x", "><", "%"}},
    {"Y", {"Y", "y", "Y", "y"}},
    {"Z", {"Z", "z", "Z", "z"}},
};
static_assert(sizeof(kXLate) / sizeof(kXLate[0]) == 43, "43 respelling rows");
constexpr int kLeetInputMax = 511;

// Appends text to out (capacity bytes in all), cutting and terminating.
void Append(char* out, int capacity, const char* text, std::size_t length) {
    // The buffer must already hold a terminated string. One byte stays reserved for the
    // terminator: with capacity 8 and 5 in use, 2 more characters fit.
    const std::size_t used = std::strlen(out);
    if (used + 1 >= static_cast<std::size_t>(capacity)) return;
    const std::size_t room = static_cast<std::size_t>(capacity) - 1 - used;
    const std::size_t n = length < room ? length : room;
    std::memcpy(out + used, text, n);
    out[used + n] = '\0';
}

// ---- Item spawner --------------------------------------------------------------------------
struct Alias {
    const char* from;
    const char* to;
};
constexpr Alias kSpawnAliases[] = {
    {"weapon_9mmhandgun", "weapon_glock"}, {"weapon_9mmAR", "weapon_mp5"},   {"weapon_python", "weapon_357"},
    {"ammo_9mmclip", "ammo_glockclip"},    {"ammo_9mmAR", "ammo_mp5clip"},   {"ammo_ARgrenades", "ammo_mp5grenades"},
};
constexpr int kSpawnNameMax = 64;
constexpr const char* kSpawnStart = "info_player_deathmatch";

}  // namespace

// The complete list of names SRLUTIL_SpawnItem will create. The strings are literals, so pointers
// to them stay valid for the whole run.
const char* const validEnts[SRL_VALID_ENTS] = {
    "weapon_357",      "weapon_crossbow", "weapon_crowbar",   "weapon_egon",          "weapon_gauss",
    "weapon_glock",    "weapon_handgrenade", "weapon_hornetgun", "weapon_mp5",        "weapon_rpg",
    "weapon_satchel",  "weapon_shotgun",  "weapon_snark",     "weapon_tripmine",      "ammo_357",
    "ammo_9mmbox",     "ammo_buckshot",   "ammo_crossbow",    "ammo_gaussclip",       "ammo_glockclip",
    "ammo_mp5clip",    "ammo_mp5grenades", "ammo_rpgclip",    "item_healthkit",       "item_battery",
    "item_longjump",   "info_player_deathmatch",
};

// ---- HUD texts ---------------------------------------------------------------------------------

void SRL_VersionBanner(char* out, int capacity) {
    if (!out || capacity <= 0) return;
    std::snprintf(out, static_cast<std::size_t>(capacity), "Sorrel Version %s (%s build %s)\n%s", SRL_VERSION,
                  SRL_PLATFORM, SRL_BUILD, SRL_WEB_ADDRESS);
}

void PrintMessage(CBaseEntity* player, int type, Vector colour, Vector timing, const char* text) {
    if (!player || !text) return;
    char shown[PRINT_MESSAGE_MAX + 1];
    if (FStrEq(text, PRINT_BANNER_KEY))
        SRL_VersionBanner(shown, sizeof(shown));
    else
        std::snprintf(shown, sizeof(shown), "%s", text);

    PrintPosition position = kOtherPosition;
    for (const PrintPosition& p : kPositions)
        if (p.type == type) position = p;
    if (type == PRINT_BANNER && player->m_pevSelf->user_int1 != 0) position.x = kBannerObserverX;

    hudtextparms_s params{};
    params.x = position.x;
    params.y = position.y;
    params.effect = 0;
    params.color1 = hudcolor_s{Component(colour.x), Component(colour.y), Component(colour.z), kHudAlpha};
    params.color2 = params.color1;
    params.fadein = timing.x;
    params.holdtime = timing.y;
    params.fadeout = timing.z;
    params.fxtime = kHudFxTime;
    params.channel = type;
    UTIL_HudMessage(player, params, shown);
}

// ---- Announcer -----------------------------------------------------------------------------------

void UTIL_SpeakAll(const char* sentence) {
    if (!sentence) return;
    // The sentence sits inside quotes on a command line: nothing in it may
    // end the quotes, the command or the line.
    // The whole command holds at most 255 characters: the sentence is cut to fit.
    constexpr std::size_t kFrame = sizeof("speak \"\"\n") - 1;
    char clean[kSpeakCommandMax + 1];
    std::size_t n = 0;
    for (const char* c = sentence; *c && n < kSpeakCommandMax - kFrame; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        // Dropped characters do not count towards the limit, since n moves only when one is kept.
        // Bytes of 0x80 and above pass, which is why the test uses unsigned char: as signed values
        // they would be below 0x20.
        if (ch == '"' || ch == ';' || ch < 0x20 || ch == 0x7F) continue;
        clean[n++] = static_cast<char>(ch);
    }
    clean[n] = '\0';
    char command[kSpeakCommandMax + 1];
    std::memcpy(command, "speak \"", 7);
    std::memcpy(command + 7, clean, n);
    std::memcpy(command + 7 + n, "\"\n", 3);

    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "player"); entity;
         entity = UTIL_FindEntityByClassname(entity, "player")) {
        edict_s* e = entity->edict();
        if (FNullEnt(e)) break;
        SEND_CLIENT_COMMAND(e, command);
    }
}

void UTIL_SpeakBadWeapon() { UTIL_SpeakAll(kBadWeaponSentences[RANDOM_INT(0, 3) & 3]); }

// ---- Respelling --------------------------------------------------------------------------------------

void UTIL_Speak_2_l33t(char* out, int capacity, const char* text) {
    // Appends to what out already holds, so the caller must pass a terminated string, empty for a
    // fresh start. At each position the first row whose key matches supplies one of its four
    // spellings at random and the key is skipped; a character without a row is copied as it stands
    // in upper case. "TOOK" gives 2 for TOO, then a spelling of K. Input beyond 511 characters is
    // cut.
    if (!out || capacity <= 0 || !text) return;
    char upper[kLeetInputMax + 1];
    std::snprintf(upper, sizeof(upper), "%s", text);
    for (char* c = upper; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');

    const char* at = upper;
    while (*at) {
        const LeetRow* match = nullptr;
        for (const LeetRow& row : kXLate) {
            if (std::strncmp(at, row.key, std::strlen(row.key)) == 0) {
                match = &row;
                break;
            }
        }
        if (match) {
            const int pick = RANDOM_INT(1, 4);
            const char* spelling = match->spellings[(pick - 1) & 3];
            Append(out, capacity, spelling, std::strlen(spelling));
            at += std::strlen(match->key);
        } else {
            Append(out, capacity, at, 1);
            ++at;
        }
    }
}

// ---- Time and numbers ---------------------------------------------------------------------------------

void UTIL_SayTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[128];
    SRL_TimeText(local.tm_hour, local.tm_min, text, sizeof(text));
    UTIL_ClientPrintAll(HUD_PRINTTALK, text);
}

void SRL_TimeText(int hour, int minute, char* out, int capacity) {
    if (!out || capacity <= 0) return;
    // Midnight and noon are the special cases: hour 0 shows as 12 AM, hour 12 stays 12 PM and hour
    // 13 becomes 1 PM.
    int shown = hour < 13 ? hour : hour - 12;
    if (shown == 0) shown = 12;
    std::snprintf(out, static_cast<std::size_t>(capacity), "<SERVER> Local server time is: %d:%02d %s\n", shown,
                  minute, hour < 12 ? "AM" : "PM");
}

// Reads at most four hexadecimal digits and stops at the first character it does not accept: "1F"
// gives 1 * 16 + 15 = 31, and "12345" gives 0x1234. Null and empty text give 0. A 0x prefix is not
// skipped: the x ends the number, leaving 0.
int UTIL_axtoi(const char* text) {
    if (!text) return 0;
    int value = 0;
    for (int i = 0; i < 4 && text[i]; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        // The low four bits of a letter count from 1 in both cases, so A or a is 1 + 9 = 10.
        int digit;
        if (c >= '*' && c <= '?')
            digit = c & 0xF;
        else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            digit = (c & 0xF) + 9;
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

// ---- Casts ----------------------------------------------------------------------------------------------

CBasePlayer* UTIL_CastPlayer(CBaseEntity* entity) { return ToBasePlayer(entity); }

CBasePlayer* UTIL_CastPlayer(edict_s* e) {
    if (!e) return nullptr;
    return ToBasePlayer(CBaseEntity::Instance(e));
}

CBasePlayer* UTIL_CastPlayer(int clientIndex) {
    // Client slots run from 1 to max_clients; index 0 is the world, so it is refused.
    if (clientIndex < 1 || clientIndex > gpGlobals->max_clients) return nullptr;
    return UTIL_CastPlayer(INDEXENT(clientIndex));
}

CBasePlayer* UTIL_CastPlayer(entvars_s* vars) {
    if (!vars || !FClassnameIs(vars, "player")) return nullptr;
    return ToBasePlayer(CBaseEntity::Instance(vars));
}

// ---- Box tests ----------------------------------------------------------------------------------------------

int UTIL_OBB_PointTest(Vector point, Vector centre, Vector e) {
    // The box is axis-aligned, e holds half its size, and a point on a face counts as inside. With
    // centre 0 and e 16, a coordinate of 16 passes and 16.5 does not.
    for (int i = 0; i < 3; ++i)
        if (point[i] < centre[i] - e[i] || point[i] > centre[i] + e[i]) return 0;
    return 1;
}

namespace {

void DebugBeam(const Vector& from, const Vector& to, int r, int g, int b) {
    // The client reads these fields by position, so their order and sizes must stay as
    // TE_BEAMPOINTS defines them, and no other message may start before MESSAGE_END.
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BEAMPOINTS);
    WRITE_COORD(from.x);
    WRITE_COORD(from.y);
    WRITE_COORD(from.z);
    WRITE_COORD(to.x);
    WRITE_COORD(to.y);
    WRITE_COORD(to.z);
    WRITE_SHORT(g_sModelIndexLaser);
    WRITE_BYTE(0);    // start frame
    WRITE_BYTE(0);    // frame rate
    WRITE_BYTE(255);  // duration
    WRITE_BYTE(10);   // width
    WRITE_BYTE(0);    // noise
    WRITE_BYTE(r);
    WRITE_BYTE(g);
    WRITE_BYTE(b);
    WRITE_BYTE(255);  // brightness
    WRITE_BYTE(0);    // scroll
    MESSAGE_END();
}

}  // namespace

// Separating axis test between a segment and an axis-aligned box, with the segment held as
// midpoint m, unit direction u and half length l. A gap on one of six axes means they do not meet.
// For half size 16 at the origin and a segment along x from 30 to 50, m.x is 40 and l is 10: 40 is
// more than 16 + 10, so the result is 0. Touching counts as a hit.
int UTIL_OBB_LineTest(Vector start, Vector end, Vector centre, Vector e) {
    const Vector d = end - start;
    const float length = d.Length();
    // A segment of length zero gets an arbitrary direction to avoid dividing by zero. As l is then
    // 0, the tests reduce to whether the point lies in the box.
    const Vector u = length == 0.0f ? Vector(0, 0, 1) : d * (1.0f / length);
    const Vector m = (start + end) * 0.5f;
    const float l = std::fabs(length * 0.5f);

    // Blue runs from the midpoint towards end, red towards start, and white to the box centre.
    if (UTIL_FindEntityByClassname(nullptr, "boxmarker")) {
        DebugBeam(m, m + u * l, 0, 0, 255);
        DebugBeam(m, m - u * l, 255, 0, 0);
        DebugBeam(m, centre, 255, 255, 255);
    }

    const Vector t = centre - m;
    if (std::fabs(t.x) > e.x + l * std::fabs(u.x)) return 0;
    if (std::fabs(t.y) > e.y + l * std::fabs(u.y)) return 0;
    if (std::fabs(t.z) > e.z + l * std::fabs(u.z)) return 0;
    // Cross products of u with the box axes. The half length drops out, because the segment has no
    // extent along an axis at right angles to it.
    if (std::fabs(t.y * u.z - t.z * u.y) > e.y * std::fabs(u.z) + e.z * std::fabs(u.y)) return 0;
    if (std::fabs(t.z * u.x - t.x * u.z) > e.z * std::fabs(u.x) + e.x * std::fabs(u.z)) return 0;
    if (std::fabs(t.x * u.y - t.y * u.x) > e.x * std::fabs(u.y) + e.y * std::fabs(u.x)) return 0;
    return 1;
}

// ---- Item spawner ---------------------------------------------------------------------------------------------

int SRLUTIL_SpawnItem(char* className, int capacity, Vector origin, Vector angles) {
    if (!className || capacity <= 0) return 0;
    // A negative yaw asks for a random one.
    if (angles.y < 0) angles.y = static_cast<float>(RANDOM_INT(0, 360));

    // The alias is longer than some names: rewrite through a local copy, then
    // back into the caller's buffer within its capacity.
    char name[kSpawnNameMax];
    std::snprintf(name, sizeof(name), "%s", className);
    for (const Alias& alias : kSpawnAliases) {
        if (!FStrEq(name, alias.from)) continue;
        std::snprintf(name, sizeof(name), "%s", alias.to);
        // The caller sees the replacement name too: weapon_python comes back as weapon_357. A
        // small buffer cuts only this copy; the checks below use name.
        std::snprintf(className, static_cast<std::size_t>(capacity), "%s", name);
        break;
    }

    bool valid = false;
    for (const char* allowed : validEnts)
        if (FStrEq(name, allowed)) valid = true;
    // Only names on the list get past this point, so literal below is never null.
    if (!valid) {
        SERVER_PRINT("Tried to spawn unknown entity.\n");
        return 0;
    }

    // The literal from the list: a handle that outlives the caller's buffer.
    const char* literal = nullptr;
    for (const char* allowed : validEnts)
        if (FStrEq(name, allowed)) literal = allowed;
    CBaseEntity* entity = CBaseEntity::Create(literal, origin, angles, nullptr);
    if (!entity) {
        SERVER_PRINT("CBaseEntity::Create returned NULL!\n");
        return 0;
    }
    if (FStrEq(literal, kSpawnStart)) entity->m_pevSelf->classname = MAKE_STRING(kSpawnStart);
    return 1;
}
