// The player's saved fields: every member of the "PLAYER" table comes back
// from a saved game, the modification's state is not saved, and a restore
// without a landmark starts the player at a spawn point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/saverestore.h"
#include "player_host.h"

namespace player_test {
namespace {

// Saves one player into a memory buffer, restores it into a second player and compares the two.
// SetUp points gpGlobals->save_data at the fixture's own record, whose entity table lists both
// players and four items for saved pointers to refer to. A test changes from_ or the record, calls
// RoundTrip and then looks at to_. Writing and reading share one buffer and one position, so
// Rewind goes before each pass.
class PlayerSave : public PlayerHost {
protected:
    void SetUp() override {
        PlayerHost::SetUp();
        saved_ = gpGlobals->save_data;
        from_ = NewPlayer(1);
        to_ = NewPlayer(2, false);
        for (int i = 0; i < 4; ++i) others_.push_back(NewPoint("test_item", Vector(10.0f * i, 0, 36)));
        std::vector<edict_s*> table = {from_->edict(), to_->edict()};
        for (CBaseEntity* e : others_) table.push_back(e->edict());
        // Rows 0 and 1 are the players, rows 2 to 5 the items. The entities that FillSavedMembers
        // points at have to be listed here.
        for (std::size_t i = 0; i < table.size(); ++i)
            rows_.push_back(ENTITYTABLE{static_cast<int>(i), table[i], 0, 0, 0, 0});
        buffer_.assign(64 * 1024, '\0');
        tokens_.assign(4096, nullptr);
        // The record keeps bare pointers into buffer_, tokens_ and rows_, so none of the three may
        // grow or be reassigned after this point.
        rec_.pBaseData = buffer_.data();
        rec_.bufferSize = static_cast<int>(buffer_.size());
        rec_.tokenCount = static_cast<int>(tokens_.size());
        rec_.pTokens = tokens_.data();
        rec_.tableCount = static_cast<int>(rows_.size());
        rec_.pTable = rows_.data();
        rec_.fUseLandmark = 1;
        rec_.time = Now();
        gpGlobals->save_data = &rec_;
    }
    void TearDown() override {
        // The record is a member of this fixture, so the global has to stop pointing at it before
        // the host is torn down.
        gpGlobals->save_data = saved_;
        PlayerHost::TearDown();
    }
    void Rewind() {
        rec_.pCurrentData = rec_.pBaseData;
        rec_.size = 0;
    }
    // Writes the first player and reads it into the second.
    int RoundTrip() {
        Rewind();
        CSave save(&rec_);
        EXPECT_EQ(from_->Save(save), 1);
        const int used = rec_.size;
        Rewind();
        // The reader's limit is exactly what was written, so reading past the saved data meets the
        // end of the buffer. The limit stays lowered, which leaves a second save in the same test
        // just this much room.
        rec_.bufferSize = used;
        CRestore restore(&rec_);
        return to_->Restore(restore);
    }

    CBasePlayer* from_ = nullptr;
    CBasePlayer* to_ = nullptr;
    std::vector<CBaseEntity*> others_;
    std::vector<ENTITYTABLE> rows_;
    std::vector<char> buffer_;
    std::vector<char*> tokens_;
    saverestore_s rec_{};
    saverestore_s* saved_ = nullptr;
};

// Gives every saved member a distinct non-zero value.
void FillSavedMembers(CBasePlayer* p, const std::vector<CBaseEntity*>& entities) {
    // Runs on across rows and array elements, so integers differ from one another: elements 1 and
    // 2 would get 3 and 6. Booleans are all 1 and handles all name the first entity.
    int n = 1;
    for (int f = 0; f < CBasePlayer::m_SaveDataCount; ++f) {
        const TYPEDESCRIPTION& row = CBasePlayer::m_SaveData[f];
        char* member = reinterpret_cast<char*>(p) + row.fieldOffset;
        for (int i = 0; i < row.fieldSize; ++i, ++n) {
            switch (row.fieldType) {
            case FIELD_INTEGER:
                reinterpret_cast<int*>(member)[i] = n * 3;
                break;
            case FIELD_BOOLEAN:
                reinterpret_cast<int*>(member)[i] = 1;
                break;
            case FIELD_FLOAT:
            case FIELD_TIME:
                // Multiples of a quarter are exact in a float; element 5 gets 1.25.
                reinterpret_cast<float*>(member)[i] = 0.25f * static_cast<float>(n);
                break;
            case FIELD_CLASSPTR:
                // With four items, element 5 takes entities[1]. The list must not be empty, since
                // its size is the divisor.
                reinterpret_cast<CBaseEntity**>(member)[i] = entities[static_cast<std::size_t>(n) % entities.size()];
                break;
            case FIELD_EHANDLE:
                reinterpret_cast<EHANDLE*>(member)[i] = entities.front();
                break;
            default:
                ADD_FAILURE() << "no filler for the type of " << row.fieldName;
            }
        }
    }
}

TEST_F(PlayerSave, EveryMemberOfThePlayerTableComesBack) {
    // A member added to or dropped from the table stops the test here.
    ASSERT_EQ(CBasePlayer::m_SaveDataCount, 38);
    FillSavedMembers(from_, others_);
    // These three are set on the source so that a zero in to_ shows they were left out of the
    // save.
    from_->m_iSpawnKills = 4;
    from_->m_fLlama = 1;
    from_->m_iDeathCount = 6;
    ASSERT_EQ(RoundTrip(), 1);

    for (int f = 0; f < CBasePlayer::m_SaveDataCount; ++f) {
        const TYPEDESCRIPTION& row = CBasePlayer::m_SaveData[f];
        SCOPED_TRACE(row.fieldName);
        const char* a = reinterpret_cast<const char*>(from_) + row.fieldOffset;
        const char* b = reinterpret_cast<const char*>(to_) + row.fieldOffset;
        if (row.fieldType == FIELD_EHANDLE) {
            EXPECT_EQ(reinterpret_cast<const EHANDLE*>(a)->Get(), reinterpret_cast<const EHANDLE*>(b)->Get());
            // Two empty handles would also compare equal, so the restored one must name an entity
            // as well.
            EXPECT_NE(reinterpret_cast<const EHANDLE*>(b)->Get(), nullptr);
            continue;
        }
        const std::size_t bytes = static_cast<std::size_t>(row.fieldSize) * static_cast<std::size_t>(SaveMemorySize(row.fieldType));
        EXPECT_EQ(std::memcmp(a, b, bytes), 0);
    }
    EXPECT_EQ(to_->m_iSpawnKills, 0) << "the modification's state is not saved";
    EXPECT_EQ(to_->m_fLlama, 0);
    EXPECT_EQ(to_->m_iDeathCount, 0);
}

// The source has a roll of 7 and is ducking: the restore has to drop the roll, copy the view to
// the body angles and choose the duck hull. The movement keys are read from slot 2, where to_ was
// made.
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
    rec_.fUseLandmark = 0;
    // The copy fills the whole array, so the expected alert also shows that the reader stops at
    // the array's end.
    std::memcpy(rec_.szLandmarkName, "dock_landmark_long_n", sizeof(rec_.szLandmarkName));  // no terminator
    ASSERT_EQ(RoundTrip(), 1);
    // Differs from the saved 300 100 50 on each axis, so a position left over from the save cannot
    // pass.
    EXPECT_EQ(to_->m_pevSelf->origin, Vector(0, 0, 37));
    const auto alerts = Alerts(at_console);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), "No Landmark:dock_landmark_long_n\n");
}

}  // namespace
}  // namespace player_test
