// A wall clock that stands still, for runs whose records must not depend on
// the day they ran: the log's stamps and the module's own reading of the C
// library's clock show one moment, in universal time. clock_posix.cpp and
// clock_windows.cpp point the module's imports of time() at that moment.
#pragma once

#include <cstdint>
#include <string>

namespace host::clock {

// The process's local time zone becomes universal time (TZ "UTC0"), for the
// host's and the module's local-time conversions alike.
void UseUniversalTime();

// From now on the module loaded as handle (its library handle) reads
// seconds (since 1970, universal time) from time(). False, with the reason,
// when its imports cannot be read or changed.
bool FixModuleClock(void* handle, std::int64_t seconds, std::string& error);

}  // namespace host::clock
