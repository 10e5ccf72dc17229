// The save tables of the map's rule entities: every saved member survives a
// save and a restore into a fresh object.
#include <gtest/gtest.h>

#include "linked_host.h"
#include "rules/maprules.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

template <class T>
class MapRulesSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedRules = ::testing::Types<CRuleEntity, CGameText, CGamePlayerZone>;
TYPED_TEST_SUITE(MapRulesSaveTest, SavedRules);

TYPED_TEST(MapRulesSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    TypeParam* from = GetClassPtr<TypeParam>(nullptr);
    TypeParam* to = GetClassPtr<TypeParam>(nullptr);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    host_test::FillSaveTable(from, {});
    host_test::SaveRoundTrip trip;
    trip.Expect(from, to);
    EXPECT_FALSE(trip.Damaged());
}

}  // namespace
}  // namespace linked
