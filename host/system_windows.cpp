// The host's system services on Windows.
#include <windows.h>
// psapi.h needs windows.h first.
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cstdio>

#include "system.h"

namespace host::system {

bool LocalTime(std::time_t now, std::tm& out) { return localtime_s(&out, &now) == 0; }

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

long ResidentKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

void UseBinaryStandardStreams() {
    // Text mode would write "\r\n" for every "\n" and drop "\r" on reading.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace host::system
