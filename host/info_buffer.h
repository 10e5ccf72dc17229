// "\key\value" info texts: the user info of clients and the movement info.
// Reads work on any text; writes take the buffer's capacity and never pass it.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Bytes of every info text the host keeps (user info, movement info).
constexpr std::size_t kInfoTextSize = 256;

// The value of key, or "" when absent.
std::string InfoValue(const char* buffer, const char* key);
// The same in one of a few rotating buffers of the host, as the engine's C
// operations answer it: two lookups in one expression both hold.
const char* InfoValueAnswer(const char* buffer, const char* key);
// Removes every "\key\value" pair of key, in place.
void InfoRemoveKey(char* buffer, const char* key);
// Sets key to value within capacity bytes (NUL included). Refuses (false)
// keys or values holding '\\' or '"', an empty key, and a result that would
// not fit; the buffer is then unchanged.
bool InfoSetValue(char* buffer, std::size_t capacity, const char* key, const char* value);

}  // namespace host
