// Numbers at a byte offset of a block: the engine's files and records are
// little-endian, as i386 is, so a number is its bytes copied. Read and
// written without alignment.
#pragma once

#include <cstddef>
#include <cstring>

namespace host_test {

template <class T>
T ReadAt(const void* block, std::size_t at) {
    T value;
    std::memcpy(&value, static_cast<const char*>(block) + at, sizeof(value));
    return value;
}

template <class T>
void WriteAt(void* block, std::size_t at, T value) {
    std::memcpy(static_cast<char*>(block) + at, &value, sizeof(value));
}

}  // namespace host_test
