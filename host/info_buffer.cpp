/*
 * Scans and edits info texts stored as flat C strings. One scanner splits the text and hands each
 * pair to a callback, which ends the walk by returning false; lookup and removal are both built on
 * it. Setting a key removes its old pairs from a copy, appends the new pair at the end and writes
 * back only when the result fits.
 */
#include "info_buffer.h"

#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Calls visit(keyStart, keyLength, pairStart, pairEnd) for every pair.
template <typename Visit>
void EachPair(const char* buffer, Visit visit) {
    const char* p = buffer;
    while (p && *p) {
        const char* pair = p;
        if (*p == '\\') ++p;
        const char* key = p;
        while (*p && *p != '\\') ++p;
        const std::size_t keyLength = static_cast<std::size_t>(p - key);
        const char* value = *p ? p + 1 : p;
        // Stops on the backslash that opens the next pair, or on the NUL: in \a\1\b\2 the first
        // pair ends at offset 4.
        p = value;
        while (*p && *p != '\\') ++p;
        if (!visit(key, keyLength, value, static_cast<std::size_t>(p - value), pair, p)) return;
    }
}

bool Clean(const char* text) { return text && !std::strpbrk(text, "\\\""); }

}  // namespace

std::string InfoValue(const char* buffer, const char* key) {
    std::string result;
    if (!buffer || !key) return result;
    const std::size_t wanted = std::strlen(key);
    EachPair(buffer, [&](const char* k, std::size_t kl, const char* v, std::size_t vl, const char*, const char*) {
        if (kl == wanted && std::strncmp(k, key, kl) == 0) {
            result.assign(v, vl);
            return false;
        }
        return true;
    });
    return result;
}

void InfoRemoveKey(char* buffer, const char* key) {
    if (!buffer || !key || !*key) return;
    const std::size_t wanted = std::strlen(key);
    bool removed = true;
    while (removed) {
        removed = false;
        EachPair(buffer, [&](const char* k, std::size_t kl, const char*, std::size_t, const char* pair,
                             const char* end) {
            if (kl == wanted && std::strncmp(k, key, kl) == 0) {
                char* start = buffer + (pair - buffer);
                // The + 1 moves the NUL as well. The shift makes the scanner's pointers stale, so
                // the callback stops it and the outer loop rescans until no duplicate is left.
                std::memmove(start, end, std::strlen(end) + 1);
                removed = true;
                return false;
            }
            return true;
        });
    }
}

bool InfoSetValue(char* buffer, std::size_t capacity, const char* key, const char* value) {
    if (!buffer || capacity == 0 || !key || !*key || !Clean(key) || !Clean(value)) return false;
    std::string next(buffer);
    {
        // Work on a copy so a refusal leaves the buffer as it was.
        std::string copy = next;
        copy.push_back('\0');
        InfoRemoveKey(&copy[0], key);
        // Removal shortens the text but not the string's size, so this copies only up to the first
        // NUL.
        next.assign(copy.c_str());
    }
    if (*value) {
        next += '\\';
        next += key;
        next += '\\';
        next += value;
    }
    if (next.size() + 1 > capacity) return false;
    std::memcpy(buffer, next.c_str(), next.size() + 1);
    return true;
}

const char* InfoValueAnswer(const char* buffer, const char* key) {
    static char answers[4][kInfoTextSize];
    static int next = 0;
    // A fifth call overwrites the first answer.
    char* answer = answers[next];
    next = (next + 1) % 4;
    std::snprintf(answer, kInfoTextSize, "%s", InfoValue(buffer, key).c_str());
    return answer;
}

}  // namespace host
