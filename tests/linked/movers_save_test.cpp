// The save tables of the brush entities, doors and buttons: every saved
// member survives a save and a restore into a fresh object.
#include <gtest/gtest.h>

#include "entities/bmodels.h"
#include "entities/buttons.h"
#include "entities/doors.h"
#include "entities/plats.h"
#include "entities/trains.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

// The fill leaves single bytes alone (it fills character arrays as text):
// the byte members get values of their own.
void SetBytes(void*) {}
void SetBytes(CBaseDoor* door) {
    door->m_bHealthValue = 11;
    door->m_bMoveSnd = 12;
    door->m_bStopSnd = 13;
    door->m_bLockedSound = 14;
    door->m_bLockedSentence = 15;
    door->m_bUnlockedSound = 16;
    door->m_bUnlockedSentence = 17;
}
void SetBytes(CMomentaryDoor* door) { door->m_bMoveSnd = 200; }
void SetBytes(CBasePlatTrain* plat) {
    plat->m_bMoveSnd = 3;
    plat->m_bStopSnd = 4;
}
void SetBytes(CBaseButton* button) {
    button->m_bLockedSound = 21;
    button->m_bLockedSentence = 22;
    button->m_bUnlockedSound = 23;
    button->m_bUnlockedSentence = 254;
}

template <class T>
class MoverSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedMovers = ::testing::Types<CFuncRotating, CPendulum, CBaseDoor, CMomentaryDoor, CBaseButton,
                                     CMomentaryRotButton, CEnvSpark, CEnvGlobal, CMultiSource, CBasePlatTrain,
                                     CFuncPlatRot, CFuncTrain>;
TYPED_TEST_SUITE(MoverSaveTest, SavedMovers);

TYPED_TEST(MoverSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    host_test::ExpectClassRoundTrip<TypeParam>({GetClassPtr<CFuncWall>(nullptr), GetClassPtr<CFuncWall>(nullptr),
                                            GetClassPtr<CFuncWall>(nullptr)},
                                           [](TypeParam* object) { SetBytes(object); });
}

}  // namespace
}  // namespace linked
