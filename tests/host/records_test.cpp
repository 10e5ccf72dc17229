// Checks that the interface records keep the sizes the engine relies on.
#include <gtest/gtest.h>

#include "common/engine_api.h"
#include "common/entry_api.h"

TEST(InterfaceRecords, TablesHaveTheirSlotCounts) {
    EXPECT_EQ(sizeof(enginefuncs_s), ENGINE_OPERATION_SLOTS * sizeof(void*));
    EXPECT_EQ(sizeof(entry_table_s), ENTRY_TABLE_SLOTS * sizeof(void*));
    EXPECT_EQ(sizeof(void*), 4u) << "the engine is a 32-bit program";
    EXPECT_EQ(sizeof(enginefuncs_s), 628u);
    EXPECT_EQ(sizeof(entry_table_s), 200u);
}
