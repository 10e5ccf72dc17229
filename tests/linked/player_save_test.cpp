// The player's saved fields: every member of the "PLAYER" table comes back
// from a saved game, the modification's state is not saved, and a restore
// without a landmark starts the player at a spawn point.
#include "weapons/crowbar.h"
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "player_host.h"
#include "support/save_round_trip.h"

namespace player_test {
namespace {

class PlayerSave : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        from_ = NewPlayer(1);
        to_ = NewPlayer(2, false);
        // The references are items: a restored item pointer keeps only an item.
        for (int i = 0; i < 4; ++i) {
            CBaseEntity* item = GetClassPtr<CCrowbar>(nullptr);
            UTIL_SetOrigin(item->m_pevSelf, Vector(10.0f * i, 0, 36));
            others_.push_back(item);
        }
        trip_ = std::make_unique<host_test::SaveRoundTrip>();
    }
    void TearDown() override {
        trip_.reset();
        PlayerHost::TearDown();
    }
    // Writes the first player and reads it into the second.
    int RoundTrip() { return trip_->Run(from_, to_); }
    saverestore_s& Rec() { return trip_->Record(); }

    CBasePlayer* from_ = nullptr;
    CBasePlayer* to_ = nullptr;
    std::vector<CBaseEntity*> others_;
    std::unique_ptr<host_test::SaveRoundTrip> trip_;
};

TEST_F(PlayerSave, EveryMemberOfThePlayerTableComesBack) {
    ASSERT_EQ(CBasePlayer::m_SaveDataCount, 38);
    host_test::FillSaveTable(from_, others_);
    from_->m_iSpawnKills = 4;
    from_->m_fLlama = 1;
    from_->m_iDeathCount = 6;
    trip_->Expect(from_, to_);
    EXPECT_EQ(to_->m_iSpawnKills, 0) << "the modification's state is not saved";
    EXPECT_EQ(to_->m_fLlama, 0);
    EXPECT_EQ(to_->m_iDeathCount, 0);
}

TEST_F(PlayerSave, ARestoreSetsTheViewHullAndMovementKeys) {
    entvars_s* v = from_->m_pevSelf;
    v->v_angle = Vector(20, 45, 7);
    v->flags |= FL_DUCKING;
    from_->m_fLongJump = 1;
    ASSERT_EQ(RoundTrip(), 1);
    entvars_s* r = to_->m_pevSelf;
    EXPECT_EQ(r->v_angle, Vector(20, 45, 0));
    EXPECT_EQ(r->angles, Vector(20, 45, 0));
    EXPECT_EQ(r->fixangle, 1);
    EXPECT_EQ(r->mins, VEC_DUCK_HULL_MIN);
    EXPECT_EQ(r->maxs, VEC_DUCK_HULL_MAX);
    EXPECT_EQ(to_->m_iBloodColor, PLAYER_BLOOD_COLOR);
    EXPECT_EQ(to_->m_flNextAttack, 0);
    EXPECT_EQ(MovementKey(2, "slj"), "1");
    EXPECT_EQ(MovementKey(2, "kr"), "1");
    EXPECT_EQ(r->origin, v->origin) << "with a landmark the saved position holds";
}

TEST_F(PlayerSave, WithoutALandmarkThePlayerStartsAtASpawnPoint) {
    UTIL_SetOrigin(from_->m_pevSelf, Vector(300, 100, 50));
    Rec().fUseLandmark = 0;
    std::memcpy(Rec().szLandmarkName, "dock_landmark_long_n", sizeof(Rec().szLandmarkName));  // no terminator
    ASSERT_EQ(RoundTrip(), 1);
    EXPECT_EQ(to_->m_pevSelf->origin, Vector(0, 0, 37));
    const auto alerts = Alerts(at_console);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), "No Landmark:dock_landmark_long_n\n");
}

}  // namespace
}  // namespace player_test
