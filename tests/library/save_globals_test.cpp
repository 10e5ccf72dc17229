// The global entity state in saved games: the "GLOBAL" and "GENT" chunks,
// global entities across save, load and level changes, and the restore of
// a carried copy over the live entity.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/saved_game.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

// Checks the module's table of named global entities by writing it out and reading it back. List()
// is the common probe: it saves the table into a scratch buffer and decodes that, so it sees only
// what a saved game would hold. Some tests stay in memory, where a SaveBuffer must be reopened
// between writing and restoring; others go through the host's Save and Load with real levels.
// SubRemove supplies the Dead state (2), while a freshly spawned global has state 1. Entities are
// tracked across a load by number, and fetched again afterwards.
struct GlobalRecord {
    char name[64];
    char level[32];
    int state;
};
// The element counts 64 and 32 must match the array sizes in GlobalRecord, since the module writes
// through these offsets straight into the struct.
const std::vector<TYPEDESCRIPTION> kGentFields = {
    {FIELD_CHARACTER, "name", static_cast<int>(offsetof(GlobalRecord, name)), 64, 0},
    {FIELD_CHARACTER, "levelName", static_cast<int>(offsetof(GlobalRecord, level)), 32, 0},
    {FIELD_INTEGER, "state", static_cast<int>(offsetof(GlobalRecord, state)), 1, 0},
};
struct GlobalCount {
    int count;
};
// Offset 0 is right because count is the only member of GlobalCount.
const std::vector<TYPEDESCRIPTION> kGlobalFields = {{FIELD_INTEGER, "m_listCount", 0, 1, 0}};

struct Entry {
    std::string name, level;
    int state;
    bool operator==(const Entry& o) const { return name == o.name && level == o.level && state == o.state; }
};
std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.name << "/" << e.level << "/" << e.state; }

class SaveGlobalsTest : public SaveTest {
protected:
    // The module's list, in its order, read back from what it saves.
    std::vector<Entry> List() {
        SaveBuffer buffer;
        E().SaveGlobalState(buffer.Rec());
        // Reading has to start again at the first byte, where the GLOBAL chunk lies.
        buffer.Reopen();
        // The zero here matters: an empty table saves its GLOBAL chunk without any field, so
        // nothing would overwrite an uninitialised count.
        GlobalCount count{};
        E().SaveReadFields(buffer.Rec(), "GLOBAL", &count, const_cast<TYPEDESCRIPTION*>(kGlobalFields.data()), 1);
        std::vector<Entry> list;
        // One GENT chunk follows for each counted entry, and each read moves the buffer on to the
        // next, so the records must be read in sequence.
        for (int i = 0; i < count.count; ++i) {
            GlobalRecord record{};
            E().SaveReadFields(buffer.Rec(), "GENT", &record, const_cast<TYPEDESCRIPTION*>(kGentFields.data()), 3);
            // strnlen stops at the array's end, so a name that filled all 64 bytes without a
            // terminator would not be read past it.
            list.push_back({std::string(record.name, strnlen(record.name, 64)),
                            std::string(record.level, strnlen(record.level, 32)), record.state});
        }
        return list;
    }
    // Runs the shared SUB_Remove of an entity: its global state becomes
    // Dead and its edict is freed. (On i386 Linux a member function takes
    // its object as the first stack argument, like a free function; the
    // Windows compiler passes it in ECX, the thiscall convention.)
    void SubRemove(edict_s* e) {
#if defined(_WIN32)
        using Member = void(__attribute__((thiscall)) *)(void*);
#else
        using Member = void (*)(void*);
#endif
        auto remove = reinterpret_cast<Member>(S().ModuleSymbol(kSubRemove));
        ASSERT_NE(remove, nullptr);
        // The member function needs the module's own object, which hangs off the edict as
        // private_data, not the edict itself.
        remove(e->private_data);
    }
};

// The gate is spawned first and the door second, so the save holds door, gate. Restoring takes
// them in that order and ends with gate, door: one save and restore turns the list round, and a
// second would turn it back.
TEST_F(SaveGlobalsTest, TheListIsSavedNewestFirstAndRestoredReversed) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "gate"}}), nullptr);
    edict_s* door = Spawn("info_landmark", {{"globalname", "door"}});
    ASSERT_NE(door, nullptr);
    SubRemove(door);
    const std::vector<Entry> saved = {{"door", "testroom", 2}, {"gate", "testroom", 1}};
    ASSERT_EQ(List(), saved);

    SaveBuffer buffer;
    E().SaveGlobalState(buffer.Rec());
    // The offset goes in as the start of a chunk and comes back as the start of the next, so the
    // three Chunk calls walk GLOBAL, GENT, GENT.
    int at = 0;
    const auto global = buffer.Chunk(at, &at);
    ASSERT_EQ(global[0].name, "GLOBAL");
    // Two elements are the chunk's own header and its single field, m_listCount.
    ASSERT_EQ(global.size(), 2u);
    EXPECT_EQ(buffer.I32(global[1].data), 2);
    const auto first = buffer.Chunk(at, &at);
    EXPECT_EQ(first[0].name, "GENT");
    EXPECT_STREQ(buffer.Bytes() + first[1].data, "door");
    EXPECT_EQ(buffer.Chunk(at, &at)[0].name, "GENT");
    // Ending exactly at the used size shows that nothing follows the second GENT chunk.
    EXPECT_EQ(at, buffer.Used());

    buffer.Reopen();
    // The live table still holds both entries at this point. Getting two back rather than four
    // shows that a restore replaces the table instead of adding to it.
    E().RestoreGlobalState(buffer.Rec());
    const std::vector<Entry> restored = {{"gate", "testroom", 1}, {"door", "testroom", 2}};
    EXPECT_EQ(List(), restored);
}

TEST_F(SaveGlobalsTest, AnEmptyListSavesOnlyItsCount) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "gate"}}), nullptr);
    // The full table has to be saved before the reset, as it is needed again below to show that an
    // empty restore clears something.
    SaveBuffer full;
    E().SaveGlobalState(full.Rec());
    E().ResetGlobalState();
    EXPECT_TRUE(List().empty());
    SaveBuffer empty;
    E().SaveGlobalState(empty.Rec());
    // Eight bytes are a bare chunk: two for the size, two for the token, four for a field count of
    // zero.
    ASSERT_EQ(empty.Used(), 8);
    EXPECT_EQ(empty.Chunk(0).size(), 1u) << "GLOBAL with no fields: the count is zero";
    // Restoring the empty list replaces a full one.
    full.Reopen();
    E().RestoreGlobalState(full.Rec());
    ASSERT_EQ(List().size(), 1u);
    empty.Reopen();
    E().RestoreGlobalState(empty.Rec());
    EXPECT_TRUE(List().empty());
}

TEST_F(SaveGlobalsTest, LongNamesAreCutAndStillFoundAfterARestore) {
    // Seventy characters overrun the 64-byte name field, which keeps 63 and a terminator.
    const std::string name(70, 'n');
    ASSERT_NE(Spawn("info_landmark", {{"globalname", name}}), nullptr);
    SaveBuffer buffer;
    E().SaveGlobalState(buffer.Rec());
    buffer.Reopen();
    E().RestoreGlobalState(buffer.Rec());
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].name, name.substr(0, 63));
    // The full name finds its cut record: no second record, not dormant.
    edict_s* again = Spawn("info_landmark", {{"globalname", name}});
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->vars.flags & FL_DORMANT);
    // Comparing all 70 characters with the stored 63 would find no match and add a second entry,
    // making the size 2.
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(SaveGlobalsTest, GlobalEntitiesKeepTheirStateAcrossSaveAndLoad) {
    ASSERT_TRUE(S().StartMapText("alpha", Room().Text()));
    edict_s* gate = Spawn("info_landmark", {{"globalname", "gate"}, {"targetname", "gate"}});
    ASSERT_NE(gate, nullptr);
    // The number is kept because the load rebuilds the entities; the edict is looked up again by
    // it afterwards.
    const int number = Number(gate);
    ASSERT_TRUE(S().Save("global"));

    // On another level the gate belongs elsewhere and sleeps.
    ASSERT_TRUE(S().ChangeLevelText("beta", Room().Text()));
    edict_s* copy = Spawn("info_landmark", {{"globalname", "gate"}});
    ASSERT_NE(copy, nullptr);
    // The table followed the level change and still says the gate lives on alpha, so a copy
    // spawned on beta is put to sleep.
    EXPECT_TRUE(copy->vars.flags & FL_DORMANT);

    ASSERT_TRUE(S().Load("global"));
    EXPECT_EQ(R().MapName(), "alpha");
    const edict_s* back = S().Edict(number);
    ASSERT_FALSE(back->free);
    EXPECT_STREQ(Str(back->vars.targetname), "gate");
    EXPECT_FALSE(back->vars.flags & FL_DORMANT);
    // The entry names alpha again with state 1, and the copy from beta has left no trace in it.
    const std::vector<Entry> list = {{"gate", "alpha", 1}};
    EXPECT_EQ(List(), list);
    EXPECT_TRUE(Alerts(at_error).empty());
}

TEST_F(SaveGlobalsTest, ARestoredEntityOfAnotherLevelsStateSleeps) {
    ASSERT_TRUE(S().StartMapText("alpha", Room().Text()));
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "lift"}}), nullptr);
    ASSERT_TRUE(S().ChangeLevelText("beta", Room().Text()));
    // Awake when saved: its name was set after its spawn.
    edict_s* e = Spawn("info_landmark");
    // Spawning with the name would have put the entity to sleep at once, and the test would no
    // longer show that the load does it.
    e->vars.globalname = S().AllocString("lift");
    // Solid and nextthink get values other than the ones expected after the load, so the checks
    // below can't pass by default.
    e->vars.solid = SOLID_TRIGGER;
    e->vars.nextthink = 30.f;
    const int number = Number(e);
    ASSERT_TRUE(S().Save("sleeper"));
    ASSERT_TRUE(S().Load("sleeper"));
    const edict_s* back = S().Edict(number);
    ASSERT_FALSE(back->free);
    EXPECT_TRUE(back->vars.flags & FL_DORMANT);
    EXPECT_EQ(back->vars.solid, SOLID_NOT);
    EXPECT_EQ(back->vars.nextthink, 0.f);
    EXPECT_TRUE(back->vars.effects & EF_NODRAW);
}

TEST_F(SaveGlobalsTest, AnEntityWhoseGlobalStateIsDeadIsRemovedOnLoad) {
    // Both copies share one table entry, so removing either marks the name Dead for the other as
    // well.
    edict_s* kept = Spawn("info_landmark", {{"globalname", "crate"}});
    edict_s* broken = Spawn("info_landmark", {{"globalname", "crate"}});
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(broken, nullptr);
    SubRemove(broken);  // the crate is Dead now, with one copy still standing
    const int number = Number(kept);
    ASSERT_TRUE(S().Save("dead"));
    ASSERT_TRUE(S().Load("dead"));
    EXPECT_TRUE(S().Edict(number)->free);
    // The entry outlives both entities. Keeping it as Dead is what stops the crate from coming
    // back with a later copy.
    const std::vector<Entry> list = {{"crate", "testroom", 2}};
    EXPECT_EQ(List(), list);
}

TEST_F(SaveGlobalsTest, ADeadGlobalStaysDeadWhenTheSavedCountIsOneTooLarge) {
    ASSERT_NE(Spawn("info_landmark", {{"globalname", "gate"}}), nullptr);
    edict_s* kept = Spawn("info_landmark", {{"globalname", "crate"}});
    edict_s* broken = Spawn("info_landmark", {{"globalname", "crate"}});
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(broken, nullptr);
    SubRemove(broken);  // the crate is Dead, one copy still standing
    const int number = Number(kept);
    ASSERT_TRUE(S().Save("counted"));

    std::string bytes;
    ASSERT_TRUE(S().Fs().Read("save/counted.sav", bytes));
    host::SavedGame game;
    std::string error;
    ASSERT_TRUE(host::DecodeSavedGame(bytes, R().edicts.Max(), game, error)) << error;
    // The GLOBAL chunk: its header, its field count, then m_listCount's record.
    const std::size_t countAt = static_cast<std::size_t>(game.globalsLocation) + 12;
    // The gate and the crate make two. Checking this first proves the offset is right before the
    // count is overwritten.
    ASSERT_EQ(ReadAt<std::int32_t>(game.data.data(), countAt), 2);
    WriteAt<std::int32_t>(game.data.data(), countAt, 3);
    ASSERT_TRUE(S().Fs().Write("save/counted.sav", host::EncodeSavedGame(game)));

    ASSERT_TRUE(S().Load("counted"));
    // Had the two readable records been thrown away with the bad count, the crate would be
    // unknown, added afresh as living, and still standing here.
    EXPECT_TRUE(S().Edict(number)->free) << "the crate was Dead when saved";
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u) << "no global is missing from the table";
    EXPECT_EQ(errors[0], "Saved global entity state cut short: 2 of 3 records could be read\n");
}

TEST_F(SaveGlobalsTest, AGlobalEntityMissingFromTheStateIsAddedOn) {
    edict_s* e = Spawn("info_landmark");
    // Naming the entity after its spawn keeps it out of the table, so the save carries a global
    // name with no entry behind it.
    e->vars.globalname = S().AllocString("stray");
    ASSERT_TRUE(S().Save("stray"));
    ASSERT_TRUE(S().Load("stray"));
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Global Entity stray (info_landmark) not in table!!!\n");
    // The load reports the gap and then fills it, with the current level and state 1.
    const std::vector<Entry> list = {{"stray", "testroom", 1}};
    EXPECT_EQ(List(), list);
}

TEST_F(SaveGlobalsTest, ACarriedCopyIsRestoredOverTheLiveEntityKeepingItsGlobalFields) {
    edict_s* live = Spawn("info_landmark", {{"globalname", "lift"}, {"targetname", "live_name"}, {"netname", "old"}});
    ASSERT_NE(live, nullptr);
    live->vars.mins = Vector(-8, -8, -8);
    // The copy another level saved: other non-global and global values.
    edict_s* carried = Spawn("info_landmark", {{"targetname", "copy_name"}, {"netname", "new"}});
    carried->vars.globalname = S().AllocString("lift");
    carried->vars.mins = Vector(-16, -16, -16);
    carried->vars.origin = Vector(100, 0, 0);
    SaveBuffer buffer;
    const int row = buffer.AddRow(carried);
    // The row index must be set before DispatchSave, which records the entity's place and size in
    // the current row.
    buffer.R().currentIndex = row;
    E().DispatchSave(carried, buffer.Rec());
    buffer.Reopen();

    edict_s* arriving = Created("info_landmark");
    // The saved row now points at the arriving edict, so the data is read on its behalf although
    // it ends up in the live entity.
    buffer.Row(row).edict = arriving;
    buffer.R().fUseLandmark = 1;
    buffer.R().vecLandmarkOffset = Vector(0, 0, 0);
    // The map name in the save data is compared with the level in the table. The lift's entry says
    // testroom, so data from "elsewhere" counts as stale and is not applied.
    std::snprintf(buffer.R().szCurrentMapName, sizeof(buffer.R().szCurrentMapName), "%s", "elsewhere");
    EXPECT_EQ(E().DispatchRestore(arriving, buffer.Rec(), 1), 0);
    EXPECT_STREQ(Str(live->vars.netname), "old") << "the state belongs to another level: out of date";

    // Going back to the start replays the same bytes. Only the map name differs between the two
    // restores, so it alone decides the outcome.
    buffer.Seek(0);
    std::snprintf(buffer.R().szCurrentMapName, sizeof(buffer.R().szCurrentMapName), "%s", "testroom");
    EXPECT_EQ(E().DispatchRestore(arriving, buffer.Rec(), 1), 0);
    EXPECT_STREQ(Str(live->vars.netname), "new");
    EXPECT_STREQ(Str(live->vars.targetname), "live_name") << "flagged global: kept";
    EXPECT_EQ(live->vars.mins, Vector(-8, -8, -8));
    // Moved by the difference of the two boxes, under a landmark offset that is put back.
    EXPECT_EQ(live->vars.origin, Vector(92, -8, -8));
    EXPECT_EQ(buffer.R().vecLandmarkOffset, Vector(0, 0, 0));
    EXPECT_EQ(arriving->vars.targetname, 0) << "the arriving edict itself is left alone";
}

}  // namespace
}  // namespace host_test
