// The save tables of the firearms that keep state of their own: every saved
// member survives a save and a restore into a fresh object.
#include <gtest/gtest.h>

#include "linked_host.h"
#include "support/save_round_trip.h"
#include "weapons/firearms.h"
#include "weapons/gauss.h"

namespace linked {
namespace {

template <class T>
class FirearmsSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedFirearms = ::testing::Types<CShotgun, CGauss>;
TYPED_TEST_SUITE(FirearmsSaveTest, SavedFirearms);

TYPED_TEST(FirearmsSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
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
