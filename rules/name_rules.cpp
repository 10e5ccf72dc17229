/*
 * Accepts a name only if every character is on a short list; one scan serves both checks and
 * refuses null, empty and ".." before looking at single characters.
 */
#include "rules/name_rules.h"

#include <cstring>

namespace {

constexpr int kConfigNameMaxChars = 255;

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

bool Fits(const char* name, int maxChars, bool slashes) {
    if (!name || !name[0] || std::strstr(name, "..")) return false;
    int n = 0;
    for (const char* c = name; *c; ++c, ++n) {
        // With a limit of 31, the 32nd character meets n = 31 and is refused.
        if (n >= maxChars) return false;
        if (!IsNameChar(*c) && !(slashes && *c == '/')) return false;
    }
    return true;
}

}  // namespace

bool IsSafeMapName(const char* name) { return Fits(name, kMapNameMaxChars, false); }

bool IsSafeConfigName(const char* name) { return Fits(name, kConfigNameMaxChars, true) && name[0] != '/'; }
