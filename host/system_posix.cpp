// The host's system services on Linux.
#include <unistd.h>

#include <cstdio>

#include "system.h"

namespace host::system {

bool LocalTime(std::time_t now, std::tm& out) { return localtime_r(&now, &out) != nullptr; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

long ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void UseBinaryStandardStreams() {}  // the streams translate nothing here

}  // namespace host::system
