// The edict array: max_entities records, edict 0 the world, 1..max_clients
// the clients' own, the rest handed out by Create. Allocated once and never
// moved: the module keeps pointers into it. A freed slot waits a while
// before it is handed out again, by the level clock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/edict.h"

namespace host {

class Log;

class EdictTable {
public:
    // clock: the level time in seconds, read when slots are freed and reused.
    EdictTable(Log& log, const double& clock, int maxEntities, int maxClients);
    ~EdictTable();
    EdictTable(const EdictTable&) = delete;
    EdictTable& operator=(const EdictTable&) = delete;

    edict_s* Base() { return edicts_; }
    int Max() const { return max_; }
    int MaxClients() const { return maxClients_; }
    edict_s* At(int number);    // any slot, used or not; null out of range
    edict_s* Used(int number);  // null for unused or out of range
    int NumberOf(const edict_s* e) const;  // -1 for a pointer outside the array
    int HighestUsed() const;
    int UsedCount() const;

    // A fresh edict above the clients' (zeroed variables, in use). Running
    // out is fatal.
    edict_s* Create();
    // Puts a restored edict in use at its own number.
    void Claim(int number);
    // Zeroed private data of size bytes for e, replacing what it had; null
    // (an engine error) when e is not an edict.
    void* AllocPrivateData(edict_s* e, std::int32_t size);
    // Frees e: private data without destructors, variables zeroed, serial
    // number advanced; onFree hears of it first.
    void Free(edict_s* e);
    // Called with the number of each edict Free is about to free.
    std::function<void(int)> onFree;
    // Every edict freed at a level's end; the reuse clock restarts.
    void FreeAll();
    // The block stays when the table goes: a loaded module was handed
    // pointers into it and may use them until the process exits.
    void KeepBlock() { kept_ = true; }

private:
    Log& log_;
    const double& clock_;
    int max_ = 0;
    int maxClients_ = 0;
    edict_s* edicts_ = nullptr;
    std::vector<double> freedAt_;  // level time of the last free; < 0: never this level
    int highWater_ = 0;            // the highest number handed out this level
    bool kept_ = false;
};

}  // namespace host
