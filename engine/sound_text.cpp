/*
 * Cuts a loaded text buffer into terminated pieces by its length alone, needing no terminator in
 * the data, and compares names without regard to case.
 */
#include "sound_text.h"

namespace sound_text {

bool NextPiece(const char* data, std::size_t length, std::size_t& pos, char (&out)[kPieceChars + 1]) {
    if (!data || pos >= length) return false;
    std::size_t n = 0;
    while (pos < length && n < static_cast<std::size_t>(kPieceChars)) {
        const char c = data[pos++];
        out[n++] = c;
        if (c == '\n') break;
    }
    out[n] = '\0';
    return true;
}

bool EqualNoCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
        // Both strings end here; reading on would pass their terminators.
        if (a[i] == '\0') return true;
    }
    return true;
}

}  // namespace sound_text
