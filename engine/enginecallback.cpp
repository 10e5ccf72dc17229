// The one wrapper that is not a single line: the alert operation.
#include <cstdarg>
#include <cstdio>

#include "enginecallback.h"

void ALERT(int level, const char* format, ...) {
    char text[1024];  // cut at 1023 characters
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_engfuncs.ConsoleMessage(level, "%s", text);
}
