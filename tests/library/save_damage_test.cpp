// Damaged saved games: the module refuses what it cannot read whole, with
// a level-4 alert, and leaves nothing half restored; the host refuses a
// damaged file before the running level changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/saved_game.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

class SaveDamageTest : public SaveTest {
protected:
    // A saved info_landmark in a buffer of its own, and a fresh object to
    // restore it into.
    struct Saved {
        SaveBuffer buffer;
        int row = 0;
        edict_s* target = nullptr;
    };
    // Saves a landmark and readies the buffer for reading. The row is made current before the
    // save, and afterwards its edict is switched from the source to the fresh target, so that the
    // restore finds the target in the entity table. It returns void because the ASSERT macros
    // leave by a plain return.
    void Prepare(Saved& saved) {
        edict_s* source = Spawn("info_landmark", {{"targetname", "src"}, {"origin", "1 2 3"}, {"netname", "n"}});
        ASSERT_NE(source, nullptr);
        saved.row = saved.buffer.AddRow(source);
        saved.buffer.R().currentIndex = saved.row;
        E().DispatchSave(source, saved.buffer.Rec());
        saved.buffer.Reopen();
        saved.target = Created("info_landmark");
        saved.buffer.Row(saved.row).edict = saved.target;
    }
    // Nothing of the saved data reached the object.
    static void ExpectUntouched(const edict_s* e, const char* what) {
        // A string field of 0 is unset, so any saved name that got through would show here.
        EXPECT_EQ(e->vars.targetname, 0) << what;
        EXPECT_EQ(e->vars.netname, 0) << what;
        EXPECT_EQ(e->vars.origin, Vector()) << what;
    }
};

TEST_F(SaveDamageTest, AnIntactEntityRestores) {
    Saved saved;
    Prepare(saved);
    // The restore answers 0 when the entity was accepted; the refusals in the tests below answer
    // -1.
    EXPECT_EQ(E().DispatchRestore(saved.target, saved.buffer.Rec(), 0), 0);
    EXPECT_STREQ(Str(saved.target->vars.targetname), "src");
    EXPECT_EQ(saved.target->vars.origin, Vector(1, 2, 3));
    EXPECT_TRUE(Alerts(at_error).empty());
}

// Each case damages one thing in an otherwise intact save and expects the whole entity to be
// refused. A chunk starts with a 16-bit size and a 16-bit token, then a 32-bit count; each field
// has the same size and token pair before its data. The first field's token therefore lies at 8 +
// 2 = 10.
TEST_F(SaveDamageTest, DamagedEntityDataIsRefusedWhole) {
    struct Case {
        const char* what;
        std::function<void(SaveBuffer&, int row)> damage;
        const char* alert;  // the start of the level-4 alert
        bool overflow;      // a read would run past the end: "Restore overflow!" comes first
    };
    // The ENTVARS chunk starts the data: its count at 4, its first field at 8.
    const Case cases[] = {
        {"truncated", [](SaveBuffer& b, int) { b.R().bufferSize -= 3; }, "Saved entity info_landmark refused: its data", true},
        {"truncated with its row",
         [](SaveBuffer& b, int row) {
             // The row's size shrinks together with the buffer, so the two still agree about where
             // the entity ends and only the data itself comes up short.
             b.R().bufferSize -= 3;
             b.Row(row).size -= 3;
         },
         "Saved entity info_landmark refused: ", true},
        {"token index", [](SaveBuffer& b, int) { b.PutU16(8 + 2, 9999); }, "Saved entity info_landmark refused: a field names token 9999", false},
        {"empty token slot", [](SaveBuffer& b, int) { b.TokenSlot(b.U16(8 + 2)) = nullptr; },
         "Saved entity info_landmark refused: a field names token", false},
        {"record size", [](SaveBuffer& b, int) { b.PutU16(8, 0xFFFF); },
         "Saved entity info_landmark refused: a field of 65535 bytes runs past the end", true},
        {"count", [](SaveBuffer& b, int) { b.PutU32(4, 0xFFFFFFFFu); },
         "Saved entity info_landmark refused: a chunk announces 4294967295 fields", true},
        {"token count 0", [](SaveBuffer& b, int) { b.R().tokenCount = 0; }, "Saved game data refused: the token table", false},
        {"current entity", [](SaveBuffer& b, int) { b.R().currentIndex = 7; }, "ENTITY TABLE OR INDEX IS WRONG!!!!", false},
        {"position", [](SaveBuffer& b, int) { b.Seek(4); }, "ENTITY TABLE OR INDEX IS WRONG!!!!", false},
    };
    // Every case saves anew, because the damage is written into the buffer, and clears the log so
    // that the alerts can be picked out by position.
    for (const Case& c : cases) {
        S().Logs().Clear();
        Saved saved;
        Prepare(saved);
        c.damage(saved.buffer, saved.row);
        EXPECT_EQ(E().DispatchRestore(saved.target, saved.buffer.Rec(), 0), -1) << c.what;
        const auto errors = Alerts(at_error);
        // Where an overflow is reported it comes first, which puts the refusal at index 1;
        // otherwise the refusal is at index 0.
        const std::size_t first = c.overflow ? 1 : 0;
        ASSERT_GT(errors.size(), first) << c.what;
        if (c.overflow) {
            EXPECT_EQ(errors[0], "Restore overflow!") << c.what;
        }
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and leaves the rest of the alert free.
        EXPECT_EQ(errors[first].rfind(c.alert, 0), 0u) << c.what << ": " << errors[first];
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "Restore overflow!"), c.overflow ? 1 : 0) << c.what;
        // In the truncated cases only the last three bytes are missing, yet the intact fields
        // before them must not have reached the object either.
        ExpectUntouched(saved.target, c.what);
    }
}

TEST_F(SaveDamageTest, FunctionNamesFromTheFileMustBeTheModulesMembers) {
    // A think named by text: written as characters under the function's field name.
    struct NamedThink {
        char think[48];
    };
    const char* const names[] = {
        "_ZN11CBaseEntity12NoSuchMemberEv",  // not in the module
        "info_null",                          // a factory, not a member
        "GiveFnptrsToDll",                    // a binding function
        "exit",                               // not the module's at all
    };
    for (const char* name : names) {
        S().Logs().Clear();
        SaveBuffer buffer;
        edict_s* e = Created("info_landmark");
        const int row = buffer.AddRow(e);
        // Stands in for the entity's variables with the class name alone, which the refusal alert
        // needs to name the entity. It sits at offset 0, as its description says.
        struct {
            string_t classname;
        } vars{S().AllocString("info_landmark")};
        TYPEDESCRIPTION varsField = {FIELD_STRING, "classname", 0, 1, 0};
        NamedThink think{};
        std::snprintf(think.think, sizeof(think.think), "%s", name);
        TYPEDESCRIPTION thinkField = {FIELD_CHARACTER, "m_pfnThink", 0, 48, 0};
        // The chunks are written by hand, the variables before the object's own fields, because a
        // regular save could not be made to hold a false function name.
        E().SaveWriteFields(buffer.Rec(), "ENTVARS", &vars, &varsField, 1);
        E().SaveWriteFields(buffer.Rec(), "BASE", &think, &thinkField, 1);
        // Without a regular save nothing fills in the row's size, and it has to be taken while the
        // position still marks the end of the written data.
        buffer.Row(row).size = buffer.Used();
        buffer.Reopen();
        buffer.R().currentIndex = row;
        EXPECT_EQ(E().DispatchRestore(e, buffer.Rec(), 0), -1) << name;
        const auto errors = Alerts(at_error);
        // The first alert rejects the function name and the second refuses the entity because of
        // it.
        ASSERT_EQ(errors.size(), 2u) << name;
        EXPECT_NE(errors[0].find("not a function of this module"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[1], "Saved entity info_landmark refused: its saved data could not be read whole\n");
    }
}

TEST_F(SaveDamageTest, AFieldReadThatRunsPastTheBufferLeavesTheObjectAlone) {
    struct Pair {
        int a, b;
    } pair{1, 2};
    // The offsets 0 and 4 describe Pair by hand, on the basis of four-byte integers.
    std::vector<TYPEDESCRIPTION> fields = {{FIELD_INTEGER, "a", 0, 1, 0}, {FIELD_INTEGER, "b", 4, 1, 0}};
    SaveBuffer buffer;
    E().SaveWriteFields(buffer.Rec(), "PAIR", &pair, fields.data(), 2);
    buffer.Reopen();
    // Overwrites the field count, which follows the four bytes of the chunk's header.
    buffer.PutU32(4, 0xFFFFFFFFu);
    // 7 and 8 differ both from the saved 1 and 2 and from zero, so a restored field and a cleared
    // one would each be noticed.
    Pair back{7, 8};
    E().SaveReadFields(buffer.Rec(), "PAIR", &back, fields.data(), 2);
    EXPECT_EQ(back.a, 7);
    EXPECT_EQ(back.b, 8);
    EXPECT_EQ(buffer.Used(), buffer.R().bufferSize) << "reading stops at the end";
    ASSERT_EQ(Alerts(at_error).size(), 2u);
    EXPECT_EQ(Alerts(at_error)[0], "Restore overflow!");
    EXPECT_EQ(Alerts(at_error)[1], "Restore: chunk PAIR refused: its fields run past the end of the saved game\n");
}

TEST_F(SaveDamageTest, AChunkCutShortReportsTheOverflow) {
    struct Pair {
        int a, b;
    } pair{1, 2};
    std::vector<TYPEDESCRIPTION> fields = {{FIELD_INTEGER, "a", 0, 1, 0}, {FIELD_INTEGER, "b", 4, 1, 0}};
    // Where the buffer ends: inside the chunk's header, inside its count,
    // inside its first field, inside its last field.
    struct Case {
        int keep;  // bytes of the saved chunk left in the buffer
        const char* refusal;
    };
    // The chunk takes 24 bytes: the header up to 4, the count up to 8, the field "a" up to 16 and
    // "b" up to 24. So 2 cuts the header, 6 the count, 10 the first field, and 23 leaves the last
    // field one byte short.
    const Case cases[] = {
        {2, "Restore: chunk PAIR refused: the saved game ends inside its header\n"},
        {6, "Restore: chunk PAIR refused: the saved game ends before its field count\n"},
        {10, "Restore: chunk PAIR refused: its fields run past the end of the saved game\n"},
        {23, "Restore: chunk PAIR refused: its fields run past the end of the saved game\n"},
    };
    for (const Case& c : cases) {
        S().Logs().Clear();
        SaveBuffer buffer;
        E().SaveWriteFields(buffer.Rec(), "PAIR", &pair, fields.data(), 2);
        ASSERT_EQ(buffer.Used(), 24) << "a count and two integer fields";
        // Moving the position back before reopening makes the buffer end there, so the reader sees
        // only the bytes that are kept.
        buffer.Seek(c.keep);
        buffer.Reopen();
        Pair back{7, 8};
        E().SaveReadFields(buffer.Rec(), "PAIR", &back, fields.data(), 2);
        // With 23 bytes kept the record of "a" is complete, but it must still not be stored,
        // because the chunk is refused as a whole.
        EXPECT_EQ(back.a, 7) << c.keep;
        EXPECT_EQ(back.b, 8) << c.keep;
        const auto errors = Alerts(at_error);
        ASSERT_EQ(errors.size(), 2u) << c.keep;
        EXPECT_EQ(errors[0], "Restore overflow!") << c.keep;
        EXPECT_EQ(errors[1], c.refusal) << c.keep;
    }
}

TEST_F(SaveDamageTest, ABadTokenInsideAChunkSkipsOnlyThatField) {
    struct Pair {
        int a, b;
    } pair{1, 2};
    std::vector<TYPEDESCRIPTION> fields = {{FIELD_INTEGER, "a", 0, 1, 0}, {FIELD_INTEGER, "b", 4, 1, 0}};
    SaveBuffer buffer;
    E().SaveWriteFields(buffer.Rec(), "PAIR", &pair, fields.data(), 2);
    buffer.Reopen();
    buffer.PutU16(8 + 2, 60000);  // the record of "a"
    Pair back{7, 8};
    E().SaveReadFields(buffer.Rec(), "PAIR", &back, fields.data(), 2);
    // The skipped field ends as 0, neither the saved 1 nor the earlier 7, so a chunk that is
    // accepted clears its fields before filling them. The record's size is intact, which lets the
    // reader step over it and still find "b".
    EXPECT_EQ(back.a, 0);
    EXPECT_EQ(back.b, 2);
    ASSERT_EQ(Alerts(at_error).size(), 1u);
    EXPECT_EQ(Alerts(at_error)[0],
              "Restore: a field of chunk PAIR names token 60000, which is not in the token table; skipped\n");
}

TEST_F(SaveDamageTest, AGlobalCountLargerThanItsRecordsKeepsTheRecordsRead) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "one"}}), nullptr);
    SaveBuffer buffer;
    E().SaveGlobalState(buffer.Rec());
    buffer.Reopen();
    // GLOBAL announces five records; one follows.
    ASSERT_EQ(buffer.Chunk(0).size(), 2u);
    // The second record of the chunk holds the number of global records. Writing 5 there announces
    // four more than were saved.
    buffer.PutU32(buffer.Chunk(0)[1].data, 5);
    E().RestoreGlobalState(buffer.Rec());
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Saved global entity state cut short: 1 of 5 records could be read\n");
    // "one" is still known as this level's: on another level its copy sleeps.
    ASSERT_TRUE(S().ChangeLevelText("elsewhere", Room().Text()));
    edict_s* e = Spawn("info_landmark", {{"globalname", "one"}});
    ASSERT_NE(e, nullptr);
    // The entity sleeps only if the record that was read before the shortage has been kept with
    // the name of its level.
    EXPECT_TRUE(e->vars.flags & FL_DORMANT);
}

TEST_F(SaveDamageTest, ALoadedGameDropsOnlyItsDamagedEntity) {
    edict_s* one = Spawn("info_landmark", {{"targetname", "one"}});
    edict_s* two = Spawn("info_landmark", {{"targetname", "two"}});
    // The entities are looked up by number after the load, so the numbers are noted while these
    // pointers still refer to them.
    const int numberOne = Number(one), numberTwo = Number(two);
    ASSERT_TRUE(S().Save("hurt"));
    std::string bytes;
    ASSERT_TRUE(S().Fs().Read("save/hurt.sav", bytes));
    host::SavedGame game;
    std::string error;
    ASSERT_TRUE(host::DecodeSavedGame(bytes, R().edicts.Max(), game, error)) << error;
    bool found = false;
    for (const host::SavedRow& row : game.rows) {
        if (row.id != numberOne) continue;
        const std::uint32_t count = 0xFFFFFFFFu;  // the ENTVARS field count
        // The row's location is where the entity's data starts, and 4 more skips the chunk header.
        // The bytes are copied because that place need not be aligned for a 32-bit write.
        std::memcpy(&game.data[static_cast<std::size_t>(row.location) + 4], &count, sizeof(count));
        found = true;
    }
    ASSERT_TRUE(found);
    // Encoding the game again gives a file the host accepts, so the damage is met only when the
    // module restores that entity.
    ASSERT_TRUE(S().Fs().Write("save/hurt.sav", host::EncodeSavedGame(game)));

    ASSERT_TRUE(S().Load("hurt"));
    EXPECT_TRUE(S().Edict(numberOne)->free);
    ASSERT_FALSE(S().Edict(numberTwo)->free);
    EXPECT_STREQ(Str(S().Edict(numberTwo)->vars.targetname), "two");
    const auto errors = Alerts(at_error);
    // One alert is expected, with no "Restore overflow!" ahead of it, unlike the same count damage
    // to a single entity above.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Saved entity info_landmark refused: a chunk announces", 0), 0u) << errors[0];
}

TEST_F(SaveDamageTest, ADamagedFileLeavesTheRunningLevelAlone) {
    edict_s* mark = Spawn("info_landmark", {{"targetname", "mark"}});
    ASSERT_TRUE(S().Save("cut"));
    std::string bytes;
    ASSERT_TRUE(S().Fs().Read("save/cut.sav", bytes));
    // Here the raw file is cut by ten bytes without being encoded again, so the host itself finds
    // it damaged.
    ASSERT_TRUE(S().Fs().Write("save/cut.sav", bytes.substr(0, bytes.size() - 10)));
    ASSERT_TRUE(S().ChangeLevelText("later", Room().Text()));
    // The pointer is replaced because the first mark belonged to the level just left; this one
    // shows whether the failed load disturbed the new level.
    mark = Spawn("info_landmark", {{"targetname", "later_mark"}});

    EXPECT_FALSE(S().Load("cut"));
    EXPECT_TRUE(Saw("ERROR: load: save/cut.sav is damaged: the file is truncated"));
    EXPECT_EQ(R().MapName(), "later");
    EXPECT_TRUE(S().LevelActive());
    EXPECT_EQ(S().FindByTargetname("later_mark").size(), 1u);
    EXPECT_FALSE(mark->free);
}

}  // namespace
}  // namespace host_test
