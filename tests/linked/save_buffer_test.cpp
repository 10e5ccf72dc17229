// White-box tests of the saved-game buffer classes: the entity table
// lookups and flags, rewinding, the named readers and the text helpers,
// which no entry point reaches on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/cbase.h"
#include "engine/globalstate.h"
#include "engine/saverestore.h"
#include "fake_engine.h"
#include "support/bytes.h"

namespace {

// The record rec_ points straight into the three vectors, so they must not be resized after
// SetUp(). CSave and CRestore are both built on &rec_, and the tests steer them by editing it:
// writing moves size and pCurrentData forward, and setting both back lets a reader start over on
// the same bytes.
class SaveBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Install();
        data_.assign(256, '\0');
        tokens_.assign(64, nullptr);
        first_ = fake::NewEdict();
        second_ = fake::NewEdict();
        // Row 0 holds first_ and row 1 holds second_, both with flags 0; the index tests rely on
        // this order.
        table_ = {{0, first_, 0, 0, 0, 0}, {1, second_, 0, 0, 0, 0}};
        rec_ = saverestore_s{};
        rec_.pBaseData = data_.data();
        rec_.pCurrentData = rec_.pBaseData;
        rec_.bufferSize = static_cast<int>(data_.size());
        rec_.tokenCount = static_cast<int>(tokens_.size());
        rec_.pTokens = tokens_.data();
        rec_.tableCount = static_cast<int>(table_.size());
        rec_.pTable = table_.data();
    }

    std::vector<char> data_;
    std::vector<char*> tokens_;
    std::vector<ENTITYTABLE> table_;
    saverestore_s rec_{};
    edict_s* first_ = nullptr;
    edict_s* second_ = nullptr;
};

TEST_F(SaveBufferTest, EntityFlagsSetOnlyTouchesRowsOfTheTable) {
    CSave save(&rec_);
    EXPECT_EQ(save.EntityFlagsSet(1, 0x20000000), 0x20000000);
    // New flags are added to those already set and the sum comes back: 0x20000000 with 0x1 gives
    // 0x20000001.
    EXPECT_EQ(save.EntityFlagsSet(1, 0x1), 0x20000001);
    // With two rows the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(save.EntityFlagsSet(rec_.tableCount, 0x4), 0) << "a row equal to entity_count";
    EXPECT_EQ(save.EntityFlagsSet(-1, 0x4), 0);
    EXPECT_EQ(table_[0].flags, 0);
    // Without a record each lookup gives its neutral answer: 0, -1 or null.
    CSave none(nullptr);
    EXPECT_EQ(none.EntityFlagsSet(0, 0x4), 0);
    EXPECT_EQ(none.EntityIndex(first_), -1);
    EXPECT_EQ(none.EntityFromIndex(0), nullptr);
}

TEST_F(SaveBufferTest, EntityIndexFindsTheRowOfEveryKindOfReference) {
    CSave save(&rec_);
    EXPECT_EQ(save.EntityIndex(second_), 1);
    EXPECT_EQ(save.EntityIndex(&second_->vars), 1);
    EXPECT_EQ(save.EntityIndex(g_engfuncs.OffsetOfEntity(second_)), 1);
    // The cast picks the edict overload; a bare nullptr would fit the entvars pointer just as
    // well.
    EXPECT_EQ(save.EntityIndex(static_cast<edict_s*>(nullptr)), -1);
    EXPECT_EQ(save.EntityIndex(fake::NewEdict()), -1);
    EXPECT_EQ(save.EntityFromIndex(0), first_);
    EXPECT_EQ(save.EntityFromIndex(5), nullptr);
}

TEST_F(SaveBufferTest, NamedReadersAndTextHelpersStayInsideTheBuffer) {
    CSave save(&rec_);
    const int value = 1234;
    ASSERT_TRUE(save.WriteInt("n", &value, 1));
    ASSERT_TRUE(save.WriteString("s", "hello"));
    const int used = rec_.size;
    // Each record has a 4-byte header: 4 + 4 for the int, 4 + 6 for "hello" with its terminator.
    ASSERT_EQ(used, 8 + 10);

    // The buffer now ends where the data ends, so that Empty() and the overflow checks below meet
    // the true end. Size and pointer go back together, because a record in which they disagree is
    // refused.
    rec_.bufferSize = used;
    rec_.size = 0;
    rec_.pCurrentData = rec_.pBaseData;
    CRestore restore(&rec_);
    EXPECT_EQ(restore.ReadNamedInt("n"), 1234);
    EXPECT_STREQ(restore.ReadNamedString("s"), "hello");
    EXPECT_TRUE(restore.Empty());

    // Back over the text record's data: check and skip the text.
    rec_.size = used - 6;
    rec_.pCurrentData = rec_.pBaseData + rec_.size;
    // The check compares only as many characters as it is given, so "hell" matches the stored
    // "hello". "help" differs in its fourth letter, and "hello and more" is longer than the 6
    // bytes left.
    EXPECT_TRUE(restore.BufferCheckZString("hell"));
    EXPECT_FALSE(restore.BufferCheckZString("help"));
    EXPECT_FALSE(restore.BufferCheckZString("hello and more"));
    restore.BufferSkipZString();
    // The skip takes the terminator too: 12 + 6 = 18.
    EXPECT_EQ(rec_.size, used);
    // Nothing is read past the end: values read as 0, with no report.
    EXPECT_EQ(restore.ReadInt(), 0);
    EXPECT_EQ(restore.ReadShort(), 0);
    EXPECT_EQ(rec_.size, used);
    EXPECT_EQ(fake::CountAlerts(at_error, ""), 0);
    // A read that would run past it is reported and ends the buffer.
    rec_.size = used - 2;
    rec_.pCurrentData = rec_.pBaseData + rec_.size;
    EXPECT_EQ(restore.ReadInt(), 0);
    EXPECT_EQ(rec_.size, used);
    EXPECT_EQ(fake::CountAlerts(at_error, "Restore overflow!"), 1);
    EXPECT_TRUE(restore.Damaged());
}

TEST_F(SaveBufferTest, AnUnterminatedTextIsSkippedToTheEndOnly) {
    // Sixteen bytes without a terminator: only the buffer size can stop the skip.
    std::memset(data_.data(), 'x', 16);
    rec_.bufferSize = 16;
    CRestore restore(&rec_);
    restore.BufferSkipZString();
    EXPECT_EQ(rec_.size, 16);
    EXPECT_STREQ(restore.ReadNamedString("any"), "");
}

TEST_F(SaveBufferTest, AnInconsistentRecordIsRefusedOnce) {
    rec_.size = 10;  // the position still at the start
    CSave save(&rec_);
    const int value = 1;
    EXPECT_FALSE(save.WriteInt("n", &value, 1));
    EXPECT_FALSE(save.WriteInt("m", &value, 1));
    // Both writes fail, but the damage is reported by the first one alone.
    EXPECT_EQ(fake::CountAlerts(at_error, "Saved game data refused: the position and the used size disagree"), 1);
    EXPECT_EQ(rec_.size, 10);
    EXPECT_TRUE(save.Damaged());
}

TEST_F(SaveBufferTest, EmptinessAndZeroingUseTheMemorySizes) {
    // An entity handle and a function take 8 bytes in memory, 4 in the format.
    EXPECT_EQ(gSizes[FIELD_EHANDLE], 4);
    EXPECT_EQ(gSizes[FIELD_FUNCTION], 4);
    EXPECT_EQ(SaveMemorySize(FIELD_EHANDLE), 8);
    EXPECT_EQ(SaveMemorySize(FIELD_FUNCTION), 8);
    // Two 8-byte members, seen below as four ints: words 0 and 1 are the handle, 2 and 3 the
    // function.
    struct Held {
        EHANDLE handle;
        BASEPTR think;
    } held{};
    // Only the second word of each set (a serial number, an adjustment):
    // still not empty, and restoring zeroes all eight bytes.
    int* words = reinterpret_cast<int*>(&held);
    words[1] = 5;
    words[3] = 7;
    const TYPEDESCRIPTION fields[] = {
        {FIELD_EHANDLE, "handle", static_cast<int>(offsetof(Held, handle)), 1, 0},
        {FIELD_FUNCTION, "think", static_cast<int>(offsetof(Held, think)), 1, 0},
    };
    CSave save(&rec_);
    save.WriteFields("HELD", &held, fields, 2);
    // The int behind the 4-byte block header counts the fields written. A test of emptiness over
    // only the 4 format bytes would have found both fields empty and left them out.
    EXPECT_EQ(host_test::ReadAt<int>(data_.data(), 4), 2);
    EXPECT_EQ(fake::CountAlerts(at_error, ""), 0);

    rec_.bufferSize = rec_.size;
    rec_.size = 0;
    rec_.pCurrentData = rec_.pBaseData;
    CRestore restore(&rec_);
    // held still contains 5 and 7 here, so the zeros below show that reading cleared the whole of
    // both members.
    EXPECT_EQ(restore.ReadFields("HELD", &held, fields, 2), 1);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3], 0);
}

TEST_F(SaveBufferTest, RewindNeverGoesBeforeTheStart) {
    CSave save(&rec_);
    const int value = 1;
    save.WriteInt("n", &value, 1);
    // BufferRewind() is not open to outside callers, so a local subclass passes it on.
    struct Rewinder : CRestore {
        using CRestore::CRestore;
        void Back(int n) { BufferRewind(n); }
    } rewinder(&rec_);
    rewinder.Back(3);
    // The int record took 8 bytes: 8 - 3 = 5. Going back 100 from there stops at 0, and the
    // pointer follows the size.
    EXPECT_EQ(rec_.size, 5);
    rewinder.Back(100);
    EXPECT_EQ(rec_.size, 0);
    EXPECT_EQ(rec_.pCurrentData, rec_.pBaseData);
}

TEST(GlobalStateReset, EmptiesTheListAndAsksForEveryHud) {
    fake::Install();
    // One entry goes in and the HUD flag is cleared first, so that the empty list and the 1 below
    // can only come from the reset.
    gGlobalState.EntityAdd(fake::Alloc("a"), fake::Alloc("map"), GLOBAL_ON);
    gInitHUD = 0;
    ResetGlobalState();
    EXPECT_EQ(gGlobalState.Count(), 0);
    EXPECT_EQ(gGlobalState.FirstRecord(), nullptr);
    EXPECT_EQ(gInitHUD, 1);
}

}  // namespace
