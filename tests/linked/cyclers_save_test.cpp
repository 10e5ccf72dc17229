// The save tables of the cyclers: every saved member survives a save and a
// restore into a fresh object.
#include <gtest/gtest.h>

#include "entities/cyclers.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

template <class T>
class CyclersSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedCyclers = ::testing::Types<CCycler, CCyclerSprite, CWreckage>;
TYPED_TEST_SUITE(CyclersSaveTest, SavedCyclers);

TYPED_TEST(CyclersSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    host_test::ExpectClassRoundTrip<TypeParam>();
}

class WeaponCyclerSaveTest : public LinkedHostTest {};

TEST_F(WeaponCyclerSaveTest, TheCycledModelSurvivesTheRoundTripAndItsIndexIsFoundAgain) {
    ASSERT_TRUE(StartRoom());
    CWeaponCycler* from = GetClassPtr<CWeaponCycler>(nullptr);
    CWeaponCycler* to = GetClassPtr<CWeaponCycler>(nullptr);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    // A model the level has precached; the index is not saved.
    from->m_iszCycledModel = MAKE_STRING("models/player.mdl");
    from->m_iCycledModelIndex = 999;
    host_test::FillSaveTable(from, {});
    host_test::SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
    EXPECT_NE(to->m_iCycledModelIndex, 0);
    EXPECT_EQ(to->m_iCycledModelIndex, MODEL_INDEX("models/player.mdl"));
}

}  // namespace
}  // namespace linked
