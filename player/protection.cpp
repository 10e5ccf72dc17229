/*
 * Answers timing questions by comparing a start time plus a duration with the current time, and
 * checks an id character by character before it goes into a ban command. Nothing is stored between
 * calls. BuildBanCommand relies on IsUsableAuthId, and given a buffer it leaves an empty text on
 * failure.
 */
#include "player/protection.h"

#include <cmath>
#include <cstdio>
#include <cstring>

bool SpawnProtectionHolds(float spawnTime, float seconds, float now) {
    return spawnTime != 0 && seconds != 0 && spawnTime + seconds > now;
}

int SpawnProtectionSecondsLeft(float spawnTime, float seconds, float now) {
    const double left = static_cast<double>(spawnTime) + seconds - now;
    if (!(left > 0)) return 0;
    // Rounds down, so 2.5 seconds read 2; the cap keeps the cast within int.
    return left > 1e6 ? 1000000 : static_cast<int>(left);
}

bool SpawnProtectionEnds(float spawnTime, float seconds, float now) { return spawnTime > 0 && now >= spawnTime + seconds; }

bool TypeCheckPassed(float checkTime, float now) { return checkTime > 0 && now > checkTime; }

bool TypingAllowedWith(const char* activeItemClass, float typeKillsSetting) {
    if (typeKillsSetting != 0) return false;
    return !activeItemClass || std::strcmp(activeItemClass, "weapon_crowbar") == 0;
}

bool IsUsableAuthId(const char* id) {
    if (!id || !id[0]) return false;
    std::size_t n = 0;
    for (const char* c = id; *c; ++c, ++n) {
        if (n >= kAuthIdMaxChars) return false;
        const char ch = *c;
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == ':' || ch == '.' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

bool BuildBanCommand(char* out, std::size_t size, int minutes, const char* authId) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!IsUsableAuthId(authId)) return false;
    const int n = std::snprintf(out, size, "banid %d %s kick\n", minutes, authId);
    // snprintf returns the full length it needed, so n equal to size already means a cut line.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
