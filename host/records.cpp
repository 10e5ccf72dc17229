// The end-of-frame trim of every record the runtime keeps, so that a long
// run keeps a flat footprint.
#include "records.h"

#include "runtime.h"

namespace host {

void Runtime::TrimRecords() {
    const std::size_t limit = options.recordLimit;
    if (limit == 0) return;
    random.TrimCalls(limit);
    const std::size_t messagesGone = messages.Trim(limit);
    const std::size_t textsGone = TrimOldest(clientTexts, limit);
    TrimOldest(sounds, limit);
    TrimOldest(events, limit);
    TrimOldest(staticDecals, limit);
    TrimOldest(particles, limit);
    TrimOldest(levelChanges, limit);
    TrimOldest(calls, limit);
    TrimOldest(serverCommands, limit);
    TrimOldest(sections, limit);
    TrimOldest(traces, limit);
    log.Trim(limit);
    if (messagesGone || textsGone) clients.RecordsTrimmed(messagesGone, textsGone);
}

}  // namespace host
