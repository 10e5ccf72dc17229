// The save tables of the triggers and relays: every saved member survives
// a save and a restore into a fresh object.
#include <gtest/gtest.h>

#include "entities/triggers.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

template <class T>
class TriggerSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedTriggers = ::testing::Types<CTriggerRelay, CAutoTrigger, CMultiManager, CTriggerChangeTarget, CFrictionModifier,
                                     CTriggerCamera>;
TYPED_TEST_SUITE(TriggerSaveTest, SavedTriggers);

TYPED_TEST(TriggerSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    // Entities for the tables that keep references.
    host_test::ExpectClassRoundTrip<TypeParam>({GetClassPtr<CTriggerRelay>(nullptr), GetClassPtr<CTriggerRelay>(nullptr),
                                            GetClassPtr<CTriggerRelay>(nullptr)});
}

}  // namespace
}  // namespace linked
