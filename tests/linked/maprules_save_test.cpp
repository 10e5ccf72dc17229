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
    host_test::ExpectClassRoundTrip<TypeParam>();
}

}  // namespace
}  // namespace linked
