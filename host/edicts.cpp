/*
 * Manages a fixed array of entity slots, in which a slot's index is its number, together with the
 * private memory attached to each. Create takes the first free slot above the client range whose
 * reuse delay has passed, while Claim marks a chosen slot as used. Free clears a slot, raises its
 * serial number and stamps it with the shared clock, which Create later compares against. FreeAll
 * clears the whole table and drops those stamps, so slots can be reused at once.
 */
#include "edicts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"

namespace host {

namespace {

// A freed slot waits this long before Create hands it out again, so stale
// references to it do not meet a new entity at once.
constexpr double kReuseDelay = 0.5;

// A kept block, left to the process (see KeepBlock).
edict_s* g_keptBlock = nullptr;

void ZeroVars(edict_s* e) {
    std::memset(static_cast<void*>(&e->vars), 0, sizeof(e->vars));
    // The memset also wipes the link back to the slot, so it has to be set again after each
    // clearing.
    e->vars.containing_edict = e;
}

}  // namespace

EdictTable::EdictTable(Log& log, const double& clock, int maxEntities, int maxClients)
    : log_(log), clock_(clock), max_(maxEntities), maxClients_(maxClients) {
    edicts_ = static_cast<edict_s*>(std::calloc(static_cast<std::size_t>(max_), sizeof(edict_s)));
    if (!edicts_) FatalEngineError(log_, "cannot allocate the edict array");
    // A negative time means the slot has no delay to wait out.
    freedAt_.assign(static_cast<std::size_t>(max_), -1.0);
    for (int i = 0; i < max_; ++i) {
        edicts_[i].free = 1;
        edicts_[i].vars.containing_edict = &edicts_[i];
    }
}

EdictTable::~EdictTable() {
    // Private data goes without destructors, as the engine frees it.
    for (int i = 0; i < max_; ++i) {
        std::free(edicts_[i].private_data);
        edicts_[i].private_data = nullptr;
    }
    if (kept_)
        g_keptBlock = edicts_;
    else
        std::free(edicts_);
}

edict_s* EdictTable::At(int number) {
    if (number < 0 || number >= max_) return nullptr;
    return &edicts_[number];
}

edict_s* EdictTable::Used(int number) {
    edict_s* e = At(number);
    return (e && !e->free) ? e : nullptr;
}

int EdictTable::NumberOf(const edict_s* e) const {
    if (!e || e < edicts_ || e >= edicts_ + max_) return -1;
    return static_cast<int>(e - edicts_);
}

int EdictTable::HighestUsed() const {
    // highWater_ rises with Create and Claim but does not fall in Free, so it is only an upper
    // bound and the search walks down from it.
    for (int i = std::max(highWater_, maxClients_); i >= 0; --i)
        if (!edicts_[i].free) return i;
    return -1;
}

int EdictTable::UsedCount() const {
    int count = 0;
    for (int i = 0; i < max_; ++i)
        if (!edicts_[i].free) ++count;
    return count;
}

edict_s* EdictTable::Create() {
    for (int i = maxClients_ + 1; i < max_; ++i) {
        edict_s* e = &edicts_[i];
        if (!e->free) continue;
        const double freed = freedAt_[static_cast<std::size_t>(i)];
        // A slot freed at 10.0 is skipped at 10.4 and reused at 10.5; the 1e-9 absorbs rounding in
        // the clock.
        if (freed >= 0.0 && clock_ - freed < kReuseDelay - 1e-9) continue;
        ZeroVars(e);
        e->free = 0;
        highWater_ = std::max(highWater_, i);
        return e;
    }
    char reason[96];
    std::snprintf(reason, sizeof(reason), "no free edicts (max_entities %d)", max_);
    FatalEngineError(log_, reason);
}

void EdictTable::Claim(int number) {
    edict_s* e = At(number);
    if (!e) return;
    e->free = 0;
    highWater_ = std::max(highWater_, number);
}

void* EdictTable::AllocPrivateData(edict_s* e, std::int32_t size) {
    if (NumberOf(e) < 0) {
        log_.EngineError("AllocEntityPrivateData: not an edict");
        return nullptr;
    }
    std::free(e->private_data);
    // A size of zero or less still gets one byte, so a null result can only mean that memory ran
    // out.
    e->private_data = std::calloc(1, size > 0 ? static_cast<std::size_t>(size) : 1u);
    if (!e->private_data) FatalEngineError(log_, "out of memory for entity private data");
    return e->private_data;
}

void EdictTable::Free(edict_s* e) {
    const int number = NumberOf(e);
    if (number < 0) {
        log_.EngineError("RemoveEntity: not an edict");
        return;
    }
    if (e->free) return;
    // Called before anything is cleared, so the listener can still read the entity and its private
    // data.
    if (onFree) onFree(number);
    std::free(e->private_data);
    e->private_data = nullptr;
    ZeroVars(e);
    e->free = 1;
    ++e->serial_number;
    freedAt_[static_cast<std::size_t>(number)] = clock_;
}

void EdictTable::FreeAll() {
    for (int i = 0; i < max_; ++i) {
        edict_s* e = &edicts_[i];
        std::free(e->private_data);
        e->private_data = nullptr;
        ZeroVars(e);
        // Only slots in use change serial number, as in Free; onFree is not called here.
        if (!e->free) ++e->serial_number;
        e->free = 1;
    }
    // The clock restarts: old free times would block slots for a whole level.
    freedAt_.assign(static_cast<std::size_t>(max_), -1.0);
    highWater_ = 0;
}

}  // namespace host
