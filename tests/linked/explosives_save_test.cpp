// The save tables of the explosives: every saved member survives a save and
// a restore into a fresh object.
#include <gtest/gtest.h>

#include "entities/beams.h"
#include "linked_host.h"
#include "support/save_round_trip.h"
#include "weapons/explosives.h"

namespace linked {
namespace {

template <class T>
class ExplosivesSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedExplosives = ::testing::Types<CSatchel, CSqueakGrenade, CTripmineGrenade, CTripSnarkGrenade>;
TYPED_TEST_SUITE(ExplosivesSaveTest, SavedExplosives);

TYPED_TEST(ExplosivesSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    // Beams: the mines keep a beam pointer, which restores only as a beam.
    host_test::ExpectClassRoundTrip<TypeParam>({GetClassPtr<CBeam>(nullptr), GetClassPtr<CBeam>(nullptr)});
}

}  // namespace
}  // namespace linked
