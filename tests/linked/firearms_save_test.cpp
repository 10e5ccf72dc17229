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
    host_test::ExpectClassRoundTrip<TypeParam>();
}

}  // namespace
}  // namespace linked
