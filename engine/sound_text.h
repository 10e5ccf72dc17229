// Reading the sound text files: lines in bounded pieces, ASCII classes
// independent of the locale.
#pragma once

#include <cstddef>

namespace sound_text {

// The longest piece of a line handed on at once; a longer line goes on in
// the next piece. The piece keeps its line feed, which counts among them.
constexpr int kPieceChars = 510;

// Copies the next piece at pos into out (kPieceChars + 1 bytes) and moves
// pos past it; false at the end of the buffer.
bool NextPiece(const char* data, std::size_t length, std::size_t& pos, char (&out)[kPieceChars + 1]);

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive (ASCII) comparison of at most n characters.
bool EqualNoCase(const char* a, const char* b, std::size_t n);

}  // namespace sound_text
