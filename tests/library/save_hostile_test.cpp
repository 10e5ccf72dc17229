// Saved games changed on disk, loaded through the host: a world that cannot
// be restored refuses the whole load and leaves a server that runs the next
// map; vectors and boxes that cannot be right refuse their entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "common/const.h"
#include "host/saved_game.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

// Damages decoded saved games at chosen bytes or rows, writes them back and checks how far the
// load gets. SaveAndRead yields an intact game, each case changes its own copy, and Write stores
// that under another name so the good file stays usable. FieldAt walks the saved records to find
// where a field's bytes lie. Three outcomes are told apart: a broken world stops the load with no
// level active, a missing world stops it while the old level still runs, and a broken ordinary
// entity is dropped while the rest loads.
class SaveHostileTest : public SaveTest {
protected:
    // The saved game of the running level, decoded.
    host::SavedGame SaveAndRead(const std::string& name) { return SaveAndDecode(S(), name); }
    void Write(const std::string& name, const host::SavedGame& game) { WriteSavedGame(S(), name, game); }
    // Row ids are entity numbers, with 0 for the world. The pointer leads into the game's own
    // rows, so it lasts only as long as they are not changed.
    static const host::SavedRow* RowOf(const host::SavedGame& game, int id) {
        for (const host::SavedRow& row : game.rows)
            if (row.id == id) return &row;
        return nullptr;
    }
    static std::string TokenName(const host::SavedGame& game, int slot) { return SavedTokenName(game, slot); }
    // The offset in game.data of a field's bytes in the first chunk
    // (ENTVARS) of an entity's data; -1 when the field was not saved.
    static int FieldAt(const host::SavedGame& game, int id, const char* field) {
        const host::SavedRow* row = RowOf(game, id);
        if (!row) return -1;
        auto u16 = [&](int at) {
            return static_cast<int>(ReadAt<std::uint16_t>(game.data.data(), static_cast<std::size_t>(at)));
        };
        // A chunk opens with 2 bytes of size, 2 of token and 4 of field count, so the count sits
        // at +4 and the first record at +8.
        const std::int32_t count = ReadAt<std::int32_t>(game.data.data(), static_cast<std::size_t>(row->location) + 4);
        int at = row->location + 8;
        for (int i = 0; i < count; ++i) {
            // A record is a 2-byte size, a 2-byte token slot and then the data. The slot is turned
            // into a name through the game's token table.
            if (TokenName(game, u16(at + 2)) == field) return at + 4;
            // The stored size covers the data alone, so the 4 header bytes are added: a 12-byte
            // vector moves the walk on by 16.
            at += 4 + u16(at);
        }
        return -1;
    }
    // Overwrites 12 bytes in place. No length changes, so other offsets in the data stay valid.
    static void PutFloats(host::SavedGame& game, int at, float x, float y, float z) {
        const float values[3] = {x, y, z};
        std::memcpy(&game.data[static_cast<std::size_t>(at)], values, sizeof(values));
    }
    bool NoEngineErrors() { return S().Logs().EngineErrors().empty(); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(SaveHostileTest, AWorldThatCannotBeRestoredRefusesTheLoadAndTheServerRunsOn) {
    struct Case {
        const char* what;
        // Each damage gets the offsets of the world's mins and maxs and uses the ones it needs.
        std::function<void(host::SavedGame&, int minsAt, int maxsAt)> damage;
        const char* alert;  // part of the module's alert
    };
    const Case cases[] = {
        {"the world's chunk announces too many fields",
         [](host::SavedGame& g, int, int) {
             // All bits set is 4294967295 unsigned and -1 signed, so a reader has to refuse it
             // under either reading.
             const std::uint32_t count = 0xFFFFFFFFu;
             std::memcpy(&g.data[static_cast<std::size_t>(RowOf(g, 0)->location) + 4], &count, sizeof(count));
         },
         "Saved entity worldspawn refused: a chunk announces"},
        {"mins above maxs",
         [](host::SavedGame& g, int minsAt, int maxsAt) {
             // Each vector is a proper number by itself; only the pair is impossible, with 10
             // above -10 on every axis.
             PutFloats(g, minsAt, 10, 10, 10);
             PutFloats(g, maxsAt, -10, -10, -10);
         },
         "Restore: the saved box has its mins above its maxs"},
        {"mins not a number", [](host::SavedGame& g, int minsAt, int) { PutFloats(g, minsAt, kNaN, 0, 0); },
         "Restore: field mins holds a vector that is not a number"},
        {"maxs infinite", [](host::SavedGame& g, int, int maxsAt) { PutFloats(g, maxsAt, 0, kInf, 0); },
         "Restore: field maxs holds a vector that is not a number"},
    };
    const int slot = S().AddClient("Keeper");
    ASSERT_GT(slot, 0);
    RunFrames(3);
    ASSERT_TRUE(S().InServer(slot));
    const host::SavedGame intact = SaveAndRead("world");
    // The offsets are found once in the intact game and hold for every case, because the cases
    // change bytes without moving any.
    const int minsAt = FieldAt(intact, 0, "mins"), maxsAt = FieldAt(intact, 0, "maxs");
    // FieldAt gives -1 for a field that was not saved, and writing there would land outside the
    // data.
    ASSERT_GT(minsAt, 0);
    ASSERT_GT(maxsAt, 0);

    for (const Case& c : cases) {
        // The room is started anew for each case, so each refusal happens with a level running.
        ASSERT_TRUE(StartRoom()) << c.what;
        RunFrames(3);
        // Old messages are dropped so that the checks below see only what this load logged.
        S().Logs().Clear();
        host::SavedGame game = intact;
        c.damage(game, minsAt, maxsAt);
        Write("hurt", game);

        EXPECT_FALSE(S().Load("hurt")) << c.what;
        EXPECT_TRUE(Saw("ERROR: load: save/hurt.sav is damaged: its world could not be restored")) << c.what;
        EXPECT_FALSE(Saw("Game loaded")) << c.what;
        EXPECT_TRUE(Saw(c.alert)) << c.what;
        // By the time the world's data is refused the old level is already gone, so no level is
        // left active.
        EXPECT_FALSE(S().LevelActive()) << c.what;
        RunFrames(5);
        // The first error is fetched only when the check fails, and then the list is not empty.
        EXPECT_TRUE(NoEngineErrors()) << c.what << ": " << S().Logs().EngineErrors()[0];

        // The server runs the next map, and the client spawns in it.
        ASSERT_TRUE(StartRoom()) << c.what;
        RunFrames(5);
        EXPECT_TRUE(S().InServer(slot)) << c.what;
        EXPECT_TRUE(NoEngineErrors()) << c.what << ": " << S().Logs().EngineErrors()[0];
        // The intact file loads straight after the refusal, so the failed attempt left nothing
        // behind that blocks a good one.
        EXPECT_TRUE(S().Load("world")) << c.what;
        RunFrames(5);
        EXPECT_TRUE(NoEngineErrors()) << c.what << ": " << S().Logs().EngineErrors()[0];
    }
}

TEST_F(SaveHostileTest, AGameWithoutItsWorldIsRefusedBeforeTheLevelChanges) {
    struct Case {
        const char* what;
        std::function<void(host::SavedGame&)> damage;
    };
    const Case cases[] = {
        {"the world row names another class", [](host::SavedGame& g) {
             for (host::SavedRow& row : g.rows)
                 if (row.id == 0) row.className = "info_null";
         }},
        {"the world row names no class of the module", [](host::SavedGame& g) {
             for (host::SavedRow& row : g.rows)
                 if (row.id == 0) row.className = "worldmodel";
         }},
        {"no world row", [](host::SavedGame& g) {
             // The size is read again on every turn, so erasing inside the loop does not run past
             // the end.
             for (std::size_t i = 0; i < g.rows.size(); ++i)
                 if (g.rows[i].id == 0) g.rows.erase(g.rows.begin() + static_cast<std::ptrdiff_t>(i));
         }},
    };
    const int slot = S().AddClient("Keeper");
    ASSERT_GT(slot, 0);
    RunFrames(3);
    const host::SavedGame intact = SaveAndRead("whole");
    // The save was made on another level, so the map name tells whether a load went through or the
    // running level was kept.
    ASSERT_TRUE(S().ChangeLevelText("running", Room().Text()));
    // This landmark exists only in the running level and not in the save. Finding it after each
    // refusal shows the entities were not rebuilt.
    ASSERT_NE(Spawn("info_landmark", {{"targetname", "here"}}), nullptr);
    RunFrames(3);
    // Unlike the cases above, the level is not started again between turns, since each refusal is
    // expected to leave it running.
    for (const Case& c : cases) {
        host::SavedGame game = intact;
        c.damage(game);
        Write("worldless", game);
        S().Logs().Clear();
        EXPECT_FALSE(S().Load("worldless")) << c.what;
        EXPECT_TRUE(Saw("ERROR: load: save/worldless.sav is damaged: it holds no world")) << c.what;
        EXPECT_EQ(R().MapName(), "running") << c.what;
        EXPECT_EQ(S().FindByTargetname("here").size(), 1u) << c.what;
        RunFrames(5);
        EXPECT_TRUE(S().InServer(slot)) << c.what;
        EXPECT_TRUE(NoEngineErrors()) << c.what << ": " << S().Logs().EngineErrors()[0];
    }
}

TEST_F(SaveHostileTest, AnEntityWithAVectorThatIsNotANumberIsLeftOut) {
    // Both fields get values other than zero so that they are present in the save and FieldAt can
    // find them.
    edict_s* odd = Spawn("info_landmark", {{"targetname", "odd"}, {"origin", "1 2 3"}, {"angles", "0 90 0"}});
    edict_s* even = Spawn("info_landmark", {{"targetname", "even"}, {"origin", "4 5 6"}});
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(even, nullptr);
    const int oddNumber = Number(odd);
    const host::SavedGame intact = SaveAndRead("vectors");
    const char* const fields[] = {"origin", "angles"};
    for (const char* field : fields) {
        // A fresh copy for each field keeps the damage to one vector at a time, so the alert can
        // be tied to that field.
        host::SavedGame game = intact;
        const int at = FieldAt(game, oddNumber, field);
        ASSERT_GT(at, 0) << field;
        // Only y is bad. One component that is not a number is enough to refuse the whole entity.
        PutFloats(game, at, 1, kNaN, 3);
        Write("vectors_hurt", game);
        S().Logs().Clear();
        // The load itself succeeds here, since an ordinary entity can be left out where the world
        // cannot.
        ASSERT_TRUE(S().Load("vectors_hurt")) << field;
        EXPECT_TRUE(S().FindByTargetname("odd").empty()) << field;
        ASSERT_EQ(S().FindByTargetname("even").size(), 1u) << field;
        // The neighbour keeps its exact origin, so dropping one entity did not shift the reading
        // of the other's data.
        EXPECT_EQ(S().FindByTargetname("even")[0]->vars.origin, Vector(4, 5, 6)) << field;
        EXPECT_TRUE(Saw(std::string("Restore: field ") + field + " holds a vector that is not a number")) << field;
        EXPECT_TRUE(Saw("Saved entity info_landmark refused")) << field;
        RunFrames(3);
        EXPECT_TRUE(NoEngineErrors()) << field;
    }
}

}  // namespace
}  // namespace host_test
