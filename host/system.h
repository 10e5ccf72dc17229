// The few services of the operating system the host uses beyond the
// standard library: the local time of a clock reading, whether standard input
// is a terminal, the resident size of the process, and byte-for-byte standard streams (no line-end
// translation), so that the host prints and reads the same bytes on every
// system. system_posix.cpp and system_windows.cpp implement them.
#pragma once

#include <ctime>

namespace host::system {

// The broken-down local time of now (thread-safe); false when it cannot be had.
bool LocalTime(std::time_t now, std::tm& out);

bool StandardInputIsTerminal();
// The resident size of this process in kB; 0 when it cannot be read.
long ResidentKilobytes();
// Standard input, output and error pass bytes unchanged.
void UseBinaryStandardStreams();

}  // namespace host::system
