// What the module costs the engine: every entry point the host calls is
// wrapped, and every call the module makes back into the engine (its
// operations, the movement callbacks) turns the account over to the host,
// so only the module's own work is counted. While a window is measured the
// probe keeps, per entry point, the calls, the time on the module's side
// and the heap allocations made there; under callgrind it collects
// instructions only on the module's side, and the report reads them back
// per entry point from the wrappers' calls (callgrind_report.cpp).
//
// A call into the module from inside another entry point (a touch run by
// an operation the module called) is counted with the outer one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_api.h"
#include "common/entry_api.h"
#include "common/pmove.h"

namespace bench {

enum class Side { Host, Module };

// Accounts: one per entry-table slot, then the delta encoders, then what
// the bench itself runs on the module's side (the movement bench).
constexpr int kEncoderAccounts = 8;
constexpr int kFirstEncoderAccount = ENTRY_TABLE_SLOTS;
constexpr int kAccountCount = ENTRY_TABLE_SLOTS + kEncoderAccounts;

struct Account {
    std::uint64_t calls = 0;
    std::uint64_t ticks = 0;        // time stamp counter, module side only
    std::uint64_t allocations = 0;  // heap allocations on the module side
};

// Kinds of crossing from the module's side to the host's: an engine
// operation (by slot), a movement callback (by its place in the record), or
// a call back into the module from inside an engine call (nested).
constexpr int kCallbackKinds = PM_CALLBACK_SLOTS;
constexpr int kNestedKind = ENGINE_OPERATION_SLOTS + kCallbackKinds;
constexpr int kKindCount = kNestedKind + 1;
constexpr int OperationKind(int slot) { return slot; }
constexpr int CallbackKind(int index) { return ENGINE_OPERATION_SLOTS + index; }
// The crossings of each kind made inside an account's calls in the window.
std::uint64_t Crossings(int account, int kind);
// The movement callback's place in the record, by member name; -1 unknown.
int CallbackIndex(const std::string& member);

// The name of an account: the entry point ("AddToFullPack"), or
// "encoder <name>" for a delta encoder.
std::string AccountName(int account);
// The entry-table slot of an entry point's name; -1 when unknown.
int EntrySlot(const std::string& name);

// The host's operation hook (host::Runtime::operationHook): the module's
// engine calls turn the account over to the host while they run.
void OnOperation(int slot, bool entering);

// The measured window: accounts start from zero at Begin and stop at End.
// Under callgrind the window collects the module's side only, or everything
// (for callgrind::ModuleShare).
enum class Collect { ModuleSide, Everything };
void BeginWindow(Collect collect = Collect::ModuleSide);
void EndWindow();
const Account& AccountOf(int account);
// Nanoseconds per time stamp tick, from the last window's clock.
double NanosecondsPerTick();
// Wall time of the last window.
double WindowSeconds();

// True when the program runs under valgrind (instructions are collected).
bool UnderValgrind();

// Wraps every filled slot of the entry table, so the host's calls land in
// the wrappers first.
void WrapEntries(entry_table_s& table);
// Wraps the host's delta-encoder registration, so the encoders the module
// registers from now on are wrapped too.
void WrapEncoderRegistration(enginefuncs_s& table);
// Wraps the movement record's callbacks (run right before each PM_Move:
// the host fills the record anew for every command).
void WrapMoveCallbacks(pmove_s& record);

// Heap allocations counted on the module's side since the start, in or out
// of a window; false from HeapCounting when this build cannot count them.
bool HeapCounting();
std::uint64_t ModuleAllocationsOutsideWindows();

// Resident size of the process in kilobytes.
long ResidentKilobytes();

}  // namespace bench
