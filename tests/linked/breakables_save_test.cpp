// The save tables of breakables, crates, track changes and gun targets:
// every saved member survives a save and a restore into a fresh object.
#include <gtest/gtest.h>

#include "entities/breakable.h"
#include "entities/bmodels.h"
#include "entities/trackchange.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

// Saves entities and restores them into new ones, then checks that members and entity links arrive
// and that unusable links or values do no harm. The plain classes share one typed test that hands
// the work to ExpectClassRoundTrip. Track changes get their own test because they hold typed links
// to other entities, which read as null when the class is wrong. Breakables are also used after
// the restore, to see what a saved object class and material lead to.
template <class T>
class BreakableSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedBreakables = ::testing::Types<CBreakable, CPushable, CGunTarget>;
// Runs the test below once for each class in the list, so a new class is covered by adding it
// there.
TYPED_TEST_SUITE(BreakableSaveTest, SavedBreakables);

TYPED_TEST(BreakableSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    host_test::ExpectClassRoundTrip<TypeParam>({GetClassPtr<CFuncWall>(nullptr), GetClassPtr<CFuncWall>(nullptr)});
}

class TrackChangeSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

TEST_F(TrackChangeSaveTest, TheEndsAndTheTrainSurviveTheRoundTripAndAWrongClassReadsNone) {
    // Each pass makes its own entities, so a link set in the first can't show up in the second.
    for (bool rightClasses : {true, false}) {
        CFuncTrackChange* from = GetClassPtr<CFuncTrackChange>(nullptr);
        CFuncTrackChange* to = GetClassPtr<CFuncTrackChange>(nullptr);
        CPathTrack* top = GetClassPtr<CPathTrack>(nullptr);
        CPathTrack* bottom = GetClassPtr<CPathTrack>(nullptr);
        CFuncTrackTrain* train = GetClassPtr<CFuncTrackTrain>(nullptr);
        ASSERT_TRUE(from && to && top && bottom && train);
        if (rightClasses) {
            // Set() takes a pointer of the right class, so the links are valid before the table is
            // filled and saved.
            from->m_trackTop.Set(top);
            from->m_trackBottom.Set(bottom);
            from->m_train.Set(train);
            from->m_bMoveSnd = 3;
            from->m_bStopSnd = 4;
            host_test::FillSaveTable(from, {top, bottom, train});
            host_test::SaveRoundTrip trip;
            trip.Expect(from, to);
            EXPECT_FALSE(trip.Damaged());
            EXPECT_EQ(to->m_trackTop.Get(), top);
            EXPECT_EQ(to->m_train.Get(), train);
        } else {
            // A damaged file that names a wall where a node belongs.
            CFuncWall* wall = GetClassPtr<CFuncWall>(nullptr);
            // Writes the raw pointer because Set() wouldn't accept a wall. The classes aren't
            // related as the link demands, so only a reinterpret_cast compiles.
            from->m_trackTop.pointer = reinterpret_cast<CPathTrack*>(static_cast<CBaseEntity*>(wall));
            from->m_train.pointer = reinterpret_cast<CFuncTrackTrain*>(static_cast<CBaseEntity*>(top));
            host_test::SaveRoundTrip trip;
            trip.Run(from, to);
            // Both named entities exist, so null here comes from the class check and not from a
            // lookup that found nothing. Otherwise a wall would be used as a path node.
            EXPECT_EQ(to->m_trackTop.Get(), nullptr);
            EXPECT_EQ(to->m_train.Get(), nullptr);
        }
    }
}

int CountOf(const char* className) {
    int n = 0;
    // The last find is passed back as the starting point, so the search moves on until it returns
    // null.
    for (CBaseEntity* e = UTIL_FindEntityByClassname(nullptr, className); e;
         e = UTIL_FindEntityByClassname(e, className))
        ++n;
    return n;
}

class BreakableRestoreTest : public TrackChangeSaveTest {};

TEST_F(BreakableRestoreTest, ARestoredBreakableLeavesOnlyAClassOfItsTableAndAnyMaterialBreaks) {
    const struct {
        const char* object;  // the saved "spawnobject" class
        int material;
        bool made;
    } cases[] = {
        {"item_healthkit", 1, true},
        {"weapon_crowbar", 1, false},  // a class of the game, but not one a breakable leaves
        {"func_breakable", 1, false},
        {"item_healthkit", 42, true},  // a material outside the table: no sounds, no shards
        {"item_healthkit", -7, true},
    };
    for (const auto& c : cases) {
        CBreakable* from = GetClassPtr<CBreakable>(nullptr);
        CBreakable* to = GetClassPtr<CBreakable>(nullptr);
        ASSERT_TRUE(from && to);
        from->m_iszSpawnObject = ALLOC_STRING(c.object);
        from->m_Material = c.material;
        host_test::SaveRoundTrip trip;
        ASSERT_EQ(trip.Run(from, to), 1);
        // Counted after the restore and just before the use, so only what the breaking leaves
        // behind can change the number.
        const int before = CountOf(c.object);
        // Breaks the restored object. For materials 42 and -7 the kit still has to appear, which
        // shows that the break runs to its end without a row in the table.
        to->Use(nullptr, nullptr, USE_TOGGLE, 0);
        EXPECT_EQ(CountOf(c.object), before + (c.made ? 1 : 0)) << c.object << " " << c.material;
    }
}

}  // namespace
}  // namespace linked
