// The saved-game field format through the engine's field entry points
// (SaveWriteFields, SaveReadFields) on records of the test's own: the byte
// layout of chunks and records, every field type, the token hash, and what
// happens at the limits.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/const.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

// Writes small structs through the game library's field writer, looks at the raw bytes, then
// rewinds the buffer and reads them back through the field reader. A list of descriptions, each
// with a type, name, offset and count, tells both sides where the members lie. The buffer holds
// everything the two share: the data and its position, the token table that turns names into
// numbers, the entity table and the time base. A test therefore sets rows and time before writing,
// and must rewind before reading. Several read into an object filled with other values, to tell a
// zeroed member from an untouched one.
class SaveFieldsTest : public SaveTest {
protected:
    // The fields come by value because the call wants a mutable pointer. That also lets a test
    // pass a list in braces or keep a const one for both directions.
    void Write(SaveBuffer& buffer, const char* chunk, void* object, std::vector<TYPEDESCRIPTION> fields) {
        E().SaveWriteFields(buffer.Rec(), chunk, object, fields.data(), static_cast<int>(fields.size()));
    }
    // Starts at the buffer's current position, so after a write the caller first goes back with
    // Reopen or Seek.
    void Read(SaveBuffer& buffer, const char* chunk, void* object, std::vector<TYPEDESCRIPTION> fields) {
        E().SaveReadFields(buffer.Rec(), chunk, object, fields.data(), static_cast<int>(fields.size()));
    }
};

// The member's spelling becomes the saved field name. Two structs can thus exchange data if their
// members share names, even when the offsets differ.
#define FIELD(type, member, kind, count) {kind, #member, static_cast<int>(offsetof(type, member)), count, 0}

struct Three {
    int a;
    float b;
    Vector c;
};

TEST_F(SaveFieldsTest, AnAllZeroObjectWritesOnlyItsChunkAndRestoresToZero) {
    Three zero{};
    SaveBuffer buffer;
    const std::vector<TYPEDESCRIPTION> fields = {FIELD(Three, a, FIELD_INTEGER, 1), FIELD(Three, b, FIELD_FLOAT, 1),
                                                 FIELD(Three, c, FIELD_VECTOR, 1)};
    Write(buffer, "THREE", &zero, fields);
    // A chunk header is 8 bytes: a 16-bit size of 4, a 16-bit token for the name, and a 32-bit
    // count of the field records that follow. Zero members add nothing, so the count is 0.
    ASSERT_EQ(buffer.Used(), 8);
    EXPECT_EQ(buffer.U16(0), 4);
    EXPECT_EQ(buffer.Token(buffer.U16(2)), "THREE");
    EXPECT_EQ(buffer.I32(4), 0);

    // Since zeros are not stored, the reader has to clear the members itself. Starting from other
    // values shows that it does.
    Three dirty{7, 8.f, {9, 9, 9}};
    buffer.Reopen();
    Read(buffer, "THREE", &dirty, fields);
    EXPECT_EQ(dirty.a, 0);
    EXPECT_EQ(dirty.b, 0.f);
    EXPECT_EQ(dirty.c, Vector());
    EXPECT_EQ(buffer.Used(), 8);
}

// An array of strings is stored as one record holding the texts one after another, each with its
// closing zero: 2 bytes for "a" and 3 for "bc".
TEST_F(SaveFieldsTest, TwoTextsAreOneRecordOfFiveBytes) {
    struct Texts {
        string_t names[2];
    } texts{{S().AllocString("a"), S().AllocString("bc")}};
    SaveBuffer buffer;
    Write(buffer, "TEXTS", &texts, {FIELD(Texts, names, FIELD_STRING, 2)});
    const auto records = buffer.Chunk(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, "names");
    ASSERT_EQ(records[1].size, 5);
    // The length is given because the expected text has zeros inside, where a plain literal would
    // end.
    EXPECT_EQ(std::string(buffer.Bytes() + records[1].data, 5), std::string("a\0bc\0", 5));

    Texts back{};
    buffer.Reopen();
    Read(buffer, "TEXTS", &back, {FIELD(Texts, names, FIELD_STRING, 2)});
    EXPECT_STREQ(Str(back.names[0]), "a");
    EXPECT_STREQ(Str(back.names[1]), "bc");
}

TEST_F(SaveFieldsTest, TimesAreKeptRelativeToTheSavesTimeBase) {
    struct Clock {
        float when;
    } clock{130.f};
    const std::vector<TYPEDESCRIPTION> fields = {FIELD(Clock, when, FIELD_TIME, 1)};
    SaveBuffer buffer;
    buffer.R().time = 100.f;
    Write(buffer, "CLOCK", &clock, fields);
    const auto records = buffer.Chunk(0);
    ASSERT_EQ(records.size(), 2u);
    // Written at 130 with a base of 100, the clock is stored as 30. Read with a base of 200, it
    // becomes 230.
    EXPECT_EQ(buffer.F32(records[1].data), 30.f);

    buffer.Reopen();
    buffer.R().time = 200.f;
    Clock back{};
    Read(buffer, "CLOCK", &back, fields);
    EXPECT_EQ(back.when, 230.f);
}

TEST_F(SaveFieldsTest, FieldsAreFoundWhateverTheirOrderAndCase) {
    Three three{5, 6.5f, {1, 2, 3}};
    SaveBuffer buffer;
    Write(buffer, "THREE", &three,
          {FIELD(Three, a, FIELD_INTEGER, 1), FIELD(Three, b, FIELD_FLOAT, 1), FIELD(Three, c, FIELD_VECTOR, 1)});
    // Read with the rows the other way round, one name in capitals, and a
    // row the saved data does not have.
    struct Wider {
        int a;
        float b;
        Vector c;
        // Starts at 77 so that the zero expected at the end must have been written by the read.
        int extra;
    } back{0, 0.f, {}, 77};
    std::vector<TYPEDESCRIPTION> reversed = {FIELD(Wider, extra, FIELD_INTEGER, 1), FIELD(Wider, c, FIELD_VECTOR, 1),
                                             FIELD(Wider, b, FIELD_FLOAT, 1), FIELD(Wider, a, FIELD_INTEGER, 1)};
    // The field was saved as "c", so finding it now depends on names being compared without regard
    // to case.
    reversed[1].fieldName = "C";
    buffer.Reopen();
    Read(buffer, "THREE", &back, reversed);
    EXPECT_EQ(back.a, 5);
    EXPECT_EQ(back.b, 6.5f);
    EXPECT_EQ(back.c, Vector(1, 2, 3));
    EXPECT_EQ(back.extra, 0) << "a member with no saved field is zeroed";
}

// Puts one member of each type through a write and a read with the time base and landmark changed
// in between, so that values which depend on them have to move while the others stay the same.
TEST_F(SaveFieldsTest, EveryFieldTypeComesBack) {
    edict_s* other = Spawn("info_landmark", {{"targetname", "other"}});
    edict_s* self = Spawn("info_landmark");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(self, nullptr);
    // Laid out like the game's entity handle: the edict and the serial number it had when the
    // handle was made.
    struct Handle {
        edict_s* e;
        int serial;
    };
    struct All {
        float f;
        string_t s;
        int offset;
        void* object;
        Handle handle;
        entvars_s* vars;
        edict_s* edict;
        Vector v;
        Vector position;
        int pointer;
        int integer;
        std::uint32_t function[2];
        int boolean;
        short shorts[2];
        char chars[5];
        float time;
        string_t model;
        string_t sound;
    };
    const std::vector<TYPEDESCRIPTION> fields = {
        FIELD(All, f, FIELD_FLOAT, 1),          FIELD(All, s, FIELD_STRING, 1),
        FIELD(All, offset, FIELD_ENTITY, 1),    FIELD(All, object, FIELD_CLASSPTR, 1),
        FIELD(All, handle, FIELD_EHANDLE, 1),   FIELD(All, vars, FIELD_EVARS, 1),
        FIELD(All, edict, FIELD_EDICT, 1),      FIELD(All, v, FIELD_VECTOR, 1),
        FIELD(All, position, FIELD_POSITION_VECTOR, 1), FIELD(All, pointer, FIELD_POINTER, 1),
        FIELD(All, integer, FIELD_INTEGER, 1),  FIELD(All, function, FIELD_FUNCTION, 1),
        FIELD(All, boolean, FIELD_BOOLEAN, 1),  FIELD(All, shorts, FIELD_SHORT, 2),
        FIELD(All, chars, FIELD_CHARACTER, 5),  FIELD(All, time, FIELD_TIME, 1),
        FIELD(All, model, FIELD_MODELNAME, 1),  FIELD(All, sound, FIELD_SOUNDNAME, 1),
    };
    ASSERT_EQ(fields.size(), 18u) << "one row per field type";

    All all{};
    all.f = 1.5f;
    all.s = S().AllocString("text");
    all.offset = S().Engine().OffsetOfEntity(other);
    all.object = other->private_data;
    all.handle = {self, self->serial_number};
    all.vars = &other->vars;
    all.edict = self;
    all.v = Vector(1, 2, 3);
    all.position = Vector(100, 200, 300);
    all.pointer = 0x1234;
    all.integer = -5;
    all.function[0] = Function(kSubFadeOut);
    all.boolean = 1;
    all.shorts[0] = -2;
    all.shorts[1] = 3;
    // Five bytes, so the closing zero is saved along with the letters.
    std::memcpy(all.chars, "abcd", 5);
    all.time = 12.f;
    all.model = S().AllocString("models/thing.mdl");
    all.sound = S().AllocString("misc/thing.wav");

    SaveBuffer buffer;
    const int rowOther = buffer.AddRow(other);
    const int rowSelf = buffer.AddRow(self);
    buffer.R().time = 10.f;
    // With a landmark in use, positions are stored relative to its offset, while plain vectors
    // such as v are not shifted.
    buffer.R().fUseLandmark = 1;
    buffer.R().vecLandmarkOffset = Vector(10, 20, 30);
    Write(buffer, "ALL", &all, fields);
    // The chunk header plus 18 fields. The references to other are stored as row 0 and still get a
    // record, so a field is left out when its member is zero and not when its stored value is.
    EXPECT_EQ(buffer.Chunk(0).size(), 19u);
    // Entity references are stored as table rows.
    for (const auto& record : buffer.Chunk(0)) {
        if (record.name == "offset" || record.name == "object" || record.name == "vars") {
            EXPECT_EQ(buffer.I32(record.data), rowOther) << record.name;
        } else if (record.name == "handle" || record.name == "edict") {
            EXPECT_EQ(buffer.I32(record.data), rowSelf) << record.name;
        } else if (record.name == "position") {
            // The first float is x: 100 - 10.
            EXPECT_EQ(buffer.F32(record.data), 90.f);
        } else if (record.name == "function") {
            // A function is stored by its name, since an address need not be the same the next
            // time the library is loaded.
            EXPECT_STREQ(buffer.Bytes() + record.data, kSubFadeOut);
        }
    }

    buffer.Reopen();
    buffer.R().time = 20.f;
    buffer.R().vecLandmarkOffset = Vector(1, 1, 1);
    All back{};
    Read(buffer, "ALL", &back, fields);
    EXPECT_EQ(back.f, 1.5f);
    EXPECT_STREQ(Str(back.s), "text");
    EXPECT_EQ(back.offset, all.offset);
    EXPECT_EQ(back.object, other->private_data);
    EXPECT_EQ(back.handle.e, self);
    EXPECT_EQ(back.handle.serial, self->serial_number);
    EXPECT_EQ(back.vars, &other->vars);
    EXPECT_EQ(back.edict, self);
    EXPECT_EQ(back.v, Vector(1, 2, 3));
    // For x, 100 - 10 + 1 = 91; y and z go the same way, to 181 and 271.
    EXPECT_EQ(back.position, Vector(91, 181, 271)) << "minus the saved landmark offset, plus the new one";
    EXPECT_EQ(back.pointer, 0x1234);
    EXPECT_EQ(back.integer, -5);
    EXPECT_EQ(back.function[0], all.function[0]);
    EXPECT_EQ(back.function[1], 0u);
    EXPECT_EQ(back.boolean, 1);
    EXPECT_EQ(back.shorts[0], -2);
    EXPECT_EQ(back.shorts[1], 3);
    EXPECT_STREQ(back.chars, "abcd");
    // Stored as 12 - 10 = 2, then added to the new base of 20.
    EXPECT_EQ(back.time, 22.f);
    EXPECT_STREQ(Str(back.model), "models/thing.mdl");
    EXPECT_STREQ(Str(back.sound), "misc/thing.wav");
    // Reading precaches model and sound names.
    bool model = false, sound = false;
    for (const auto& precache : S().Precaches()) {
        model = model || (precache.kind == "model" && precache.name == "models/thing.mdl");
        sound = sound || (precache.kind == "sound" && precache.name == "misc/thing.wav");
    }
    EXPECT_TRUE(model);
    EXPECT_TRUE(sound);
    EXPECT_TRUE(Alerts(at_error).empty());
}

// The stranger never gets a table row, so there is no number to save for it. A -1 is written in
// its place, as 0 would mean the first row, and the reader turns it into null.
TEST_F(SaveFieldsTest, ReferencesOutsideTheTableAreMinusOneAndComeBackNull) {
    edict_s* stranger = Spawn("info_landmark");
    struct Refs {
        edict_s* e;
        void* object;
    } refs{stranger, stranger->private_data}, back{};
    const std::vector<TYPEDESCRIPTION> fields = {FIELD(Refs, e, FIELD_EDICT, 1), FIELD(Refs, object, FIELD_CLASSPTR, 1)};
    SaveBuffer buffer;
    Write(buffer, "REFS", &refs, fields);
    const auto records = buffer.Chunk(0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(buffer.I32(records[1].data), -1);
    EXPECT_EQ(buffer.I32(records[2].data), -1);
    buffer.Reopen();
    // Set to a live entity first, so the null below has to come from the read.
    back.e = stranger;
    Read(buffer, "REFS", &back, fields);
    EXPECT_EQ(back.e, nullptr);
    EXPECT_EQ(back.object, nullptr);
}

// All 65 slots point at the same row, so nothing but the length of the array can cause the error.
// The first 64 are kept as 4-byte rows, 256 bytes in all, and the last one is dropped.
TEST_F(SaveFieldsTest, EntityArraysStopAtSixtyFour) {
    struct Many {
        edict_s* e[65];
    } many{};
    edict_s* e = Spawn("info_landmark");
    SaveBuffer buffer;
    buffer.AddRow(e);
    for (auto& slot : many.e) slot = e;
    Write(buffer, "MANY", &many, {FIELD(Many, e, FIELD_EDICT, 65)});
    const auto records = buffer.Chunk(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].size, 64 * 4);
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Can't save more than 64 entities in an array!!!\n");
}

// The three middle fields each fail for a different reason, between two good ones. Reading stays
// in step only if the chunk's count covers just the records really written.
TEST_F(SaveFieldsTest, FieldsThatCannotBeWrittenAreLeftOutOfTheCount) {
    struct Odd {
        int first;
        int big[20000];  // 80000 bytes: more than a record's 16-bit size
        int bad;
        std::uint32_t function[2];
        int last;
    };
    // Each Odd is over 80000 bytes, so both live in a vector rather than on the stack. The vector
    // also starts them at zero.
    std::vector<Odd> storage(2);
    Odd& odd = storage[0];
    odd.first = 1;
    odd.big[0] = 2;
    odd.bad = 3;
    odd.function[0] = Function(kSubFadeOut) + 1;  // not the start of any function
    odd.last = 4;
    std::vector<TYPEDESCRIPTION> fields = {FIELD(Odd, first, FIELD_INTEGER, 1), FIELD(Odd, big, FIELD_INTEGER, 20000),
                                           FIELD(Odd, bad, FIELD_INTEGER, 1), FIELD(Odd, function, FIELD_FUNCTION, 1),
                                           FIELD(Odd, last, FIELD_INTEGER, 1)};
    // FIELD_TYPECOUNT is the number of types and therefore no type itself.
    fields[2].fieldType = static_cast<FIELDTYPE>(FIELD_TYPECOUNT);
    SaveBuffer buffer;
    Write(buffer, "ODD", &odd, fields);
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "CSave :: BufferHeader() size parameter exceeds 'short'!");
    EXPECT_EQ(errors[1], "Bad field type\n");
    EXPECT_EQ(errors[2], "Invalid function pointer in entity!");
    // The count names exactly the records that follow, so reading goes on right.
    const auto records = buffer.Chunk(0);
    // The header and the two good fields.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].name, "first");
    EXPECT_EQ(records[2].name, "last");

    Odd& back = storage[1];
    back.big[0] = 9;
    buffer.Reopen();
    // The type is made valid again, so that the read tests the data and not the bad description.
    // No record exists for this field either way.
    fields[2].fieldType = FIELD_INTEGER;
    Read(buffer, "ODD", &back, fields);
    EXPECT_EQ(back.first, 1);
    EXPECT_EQ(back.big[0], 0);
    EXPECT_EQ(back.last, 4);
}

// After the chunk and the first field, 16 of the 20 bytes are used. The next field needs 4 bytes
// of header and 4 of data, which do not fit in the last 4.
TEST_F(SaveFieldsTest, AFullBufferTakesOnlyWholeRecords) {
    Three three{5, 6.5f, {1, 2, 3}};
    const std::vector<TYPEDESCRIPTION> fields = {FIELD(Three, a, FIELD_INTEGER, 1), FIELD(Three, b, FIELD_FLOAT, 1),
                                                 FIELD(Three, c, FIELD_VECTOR, 1)};
    SaveBuffer buffer(20);  // the chunk (8) and the first field (8), no more
    Write(buffer, "THREE", &three, fields);
    EXPECT_EQ(buffer.Used(), 20) << "the buffer counts as full";
    ASSERT_FALSE(Alerts(at_error).empty());
    EXPECT_EQ(Alerts(at_error)[0], "Save/Restore overflow!");
    // The count holds only the one field that fitted, so the reader does not go looking for
    // records that were cut off.
    EXPECT_EQ(buffer.I32(4), 1);

    Three back{0, 9.f, {9, 9, 9}};
    buffer.Seek(0);
    Read(buffer, "THREE", &back, fields);
    EXPECT_EQ(back.a, 5);
    // Fields lost to the overflow read as zero, just like fields that were never saved.
    EXPECT_EQ(back.b, 0.f);
    EXPECT_EQ(back.c, Vector());
}

// A missing chunk is treated differently from a missing field. The object keeps its 42 instead of
// being cleared, and the position goes back to the start, so the next read still finds the chunk
// that is there.
TEST_F(SaveFieldsTest, AChunkThatIsNotThereLeavesThePositionAndTheObject) {
    Three three{5, 6.5f, {1, 2, 3}};
    const std::vector<TYPEDESCRIPTION> fields = {FIELD(Three, a, FIELD_INTEGER, 1)};
    SaveBuffer buffer;
    Write(buffer, "THREE", &three, fields);
    buffer.Reopen();
    Three other{42, 0.f, {}};
    Read(buffer, "OTHER", &other, fields);
    EXPECT_EQ(other.a, 42);
    EXPECT_EQ(buffer.Used(), 0);
    Read(buffer, "THREE", &other, fields);
    EXPECT_EQ(other.a, 5);
}

TEST_F(SaveFieldsTest, TokensAreHashedIntoTheirSlots) {
    struct Named {
        int value;
    } named{1};
    {
        // "ab": 0x10000064 % 11 = 4. "\xE9" is widened with its sign:
        // 0xFFFFFFE9 % 11 = 3 (the unsigned byte would give 2).
        SaveBuffer buffer(256, 11);
        std::vector<TYPEDESCRIPTION> fields = {{FIELD_INTEGER, "\xE9", 0, 1, 0}};
        Write(buffer, "ab", &named, fields);
        EXPECT_EQ(buffer.U16(2), 4);
        // The chunk header takes the first 8 bytes. The field record follows, and its token comes
        // after its 2-byte size.
        EXPECT_EQ(buffer.U16(8 + 2), 3);
    }
    {
        // "x" takes 0; "c" (99 % 3 = 0) probes to 1; "e" (101 % 3 = 2) takes 2;
        // "a" (97 % 3 = 1) finds every slot taken.
        SaveBuffer buffer(256, 3);
        // All three fields share offset 0, so each sees the value 1 and gets a record.
        std::vector<TYPEDESCRIPTION> fields = {{FIELD_INTEGER, "c", 0, 1, 0}, {FIELD_INTEGER, "e", 0, 1, 0},
                                               {FIELD_INTEGER, "a", 0, 1, 0}};
        Write(buffer, "x", &named, fields);
        const auto records = buffer.Chunk(0);
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(buffer.U16(records[0].at + 2), 0);
        EXPECT_EQ(buffer.U16(records[1].at + 2), 1);
        EXPECT_EQ(buffer.U16(records[2].at + 2), 2);
        // With no slot left, "a" is given token 0, the one "x" holds. Its record is still written
        // and counted, but its token now leads to the other name.
        EXPECT_EQ(buffer.U16(records[3].at + 2), 0);
        const auto errors = Alerts(at_error);
        // One error in total, so the table of 11 slots above raised none.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!");
    }
}

}  // namespace
}  // namespace host_test
