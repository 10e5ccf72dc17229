// The module as the engine binds it: the binding functions' version rules,
// the entry table it hands over, and what it exports.
#include <gtest/gtest.h>

#include <cstring>

#include "common/entry_api.h"
#include "support/fixture.h"
#include "support/hull_cases.h"

namespace host_test {
namespace {

// Looks up the module's two table-giving functions by their exported names and calls them
// directly, beside the table the host already holds in S().Entries(). The table passed in is first
// filled with a byte pattern, so a refusal can be shown to leave the caller's memory alone and an
// acceptance to fill it with the very bytes the host holds. The other tests read the slots of the
// bound table, look names up among the module's exports, or call an entry through the table.
class BindingTest : public HostTest {
protected:
    GetEntityAPIFn Api() { return reinterpret_cast<GetEntityAPIFn>(S().ModuleSymbol("GetEntityAPI")); }
    GetEntityAPI2Fn Api2() { return reinterpret_cast<GetEntityAPI2Fn>(S().ModuleSymbol("GetEntityAPI2")); }

    // A table that shows whether anything was written into it.
    static entry_table_s Poisoned() {
        // A byte of 0xA5 throughout is neither null nor a plausible function address, so a slot
        // that was cleared shows up as well as one that was filled.
        entry_table_s table;
        std::memset(&table, 0xA5, sizeof(table));
        return table;
    }
    static bool Untouched(const entry_table_s& table) {
        const entry_table_s poisoned = Poisoned();
        return std::memcmp(&table, &poisoned, sizeof(table)) == 0;
    }
};

TEST_F(BindingTest, GetEntityAPIAnswersOnlyVersion140WithATable) {
    ASSERT_NE(Api(), nullptr);
    struct Case {
        int version;
        int expected;
    };
    // The match must be exact: the neighbours on both sides of 140 are refused, so neither "at
    // least" nor "at most" would pass.
    for (const Case c : {Case{140, 1}, Case{139, 0}, Case{141, 0}, Case{0, 0}}) {
        entry_table_s table = Poisoned();
        EXPECT_EQ(Api()(&table, c.version), c.expected) << c.version;
        if (c.expected)
            EXPECT_EQ(std::memcmp(&table, &S().Entries(), sizeof(table)), 0) << "the same 50 slots the host bound";
        else
            EXPECT_TRUE(Untouched(table)) << c.version;
    }
    EXPECT_EQ(Api()(nullptr, 140), 0);
}

TEST_F(BindingTest, GetEntityAPI2WritesItsVersionBackOnRefusal) {
    ASSERT_NE(Api2(), nullptr);
    entry_table_s table = Poisoned();
    // The version travels both ways here: 139 goes in, the call answers 0, and 140 comes back to
    // tell the caller which version would be taken.
    int version = 139;
    EXPECT_EQ(Api2()(&table, &version), 0);
    EXPECT_EQ(version, 140);
    EXPECT_TRUE(Untouched(table));

    version = 140;
    EXPECT_EQ(Api2()(&table, &version), 1);
    EXPECT_EQ(version, 140);
    EXPECT_EQ(std::memcmp(&table, &S().Entries(), sizeof(table)), 0);

    // Starting from 7 makes the 140 afterwards proof that the version is written even when there
    // is no table to fill.
    version = 7;
    EXPECT_EQ(Api2()(nullptr, &version), 0);
    EXPECT_EQ(version, 140);
}

TEST_F(BindingTest, GetEntityAPI2WithoutAVersionAnswersZero) {
    entry_table_s table = Poisoned();
    EXPECT_EQ(Api2()(&table, nullptr), 0);
    EXPECT_TRUE(Untouched(table));
}

TEST_F(BindingTest, EveryEntrySlotIsFilledAndMovementSlotsAreTheExportedFunctions) {
    const entry_table_s& entries = S().Entries();
    // Reads the struct as a plain array of pointers, which holds as long as its members are
    // nothing but function pointers; an empty slot can then be named by its index.
    const void* const* slots = reinterpret_cast<const void* const*>(&entries);
    for (int i = 0; i < ENTRY_TABLE_SLOTS; i++) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_EQ(reinterpret_cast<void*>(entries.PM_Move), S().ModuleSymbol("PM_Move"));
    EXPECT_EQ(reinterpret_cast<void*>(entries.PM_Init), S().ModuleSymbol("PM_Init"));
    EXPECT_EQ(reinterpret_cast<void*>(entries.PM_FindTextureType), S().ModuleSymbol("PM_FindTextureType"));
}

TEST_F(BindingTest, OnlyBindingFunctionsFactoriesAndSavedFunctionsAreExported) {
    for (const char* name : {"GiveFnptrsToDll", "GetEntityAPI", "GetEntityAPI2", "info_null", "info_landmark",
                             "info_player_start", "info_player_deathmatch", "DelayedUse",
                             "_ZN11CBaseEntity10SUB_RemoveEv", "_ZN10CBaseDelay10DelayThinkEv"})
        EXPECT_NE(S().ModuleSymbol(name), nullptr) << name;
    // Internal functions and data stay hidden, in both naming forms.
    for (const char* name : {"DispatchSpawn", "gFunctionTable", "g_engfuncs", "gpGlobals", "FireTargets",
                             "_Z13DispatchSpawnP7edict_s", "_Z11UTIL_RemoveP11CBaseEntity"})
        EXPECT_EQ(S().ModuleSymbol(name), nullptr) << name;
}

TEST_F(BindingTest, GameDescriptionWithoutRules) {
    EXPECT_STREQ(S().Entries().GetGameDescription(), "Kestrel");
}

TEST_F(BindingTest, HullBoundsInTheMovementNumbering) {
    for (const HullBoundsCase& c : kHullBoundsCases) {
        // Bounds the call leaves alone keep their sevens, which tells them apart from bounds
        // written as zero.
        Vector mins(7, 7, 7), maxs(7, 7, 7);
        EXPECT_EQ(S().Entries().GetHullBounds(c.hull, mins, maxs), c.answer) << c.hull;
        EXPECT_EQ(mins, c.mins) << c.hull;
        EXPECT_EQ(maxs, c.maxs) << c.hull;
    }
}

}  // namespace
}  // namespace host_test
