// The AI sound list on the real host with 16 client slots: reservation,
// the free and active lists, expiry by think, the reports.
#include <gtest/gtest.h>

#include "common/const.h"
#include "engine/soundent.h"
#include "linked_host.h"

namespace {

// Drives the AI sound list through its own entity and through the static CSoundEnt calls, and
// counts the entries on its two lists. Make() spawns a list that takes over pSoundEnt, so the
// static calls and the returned pointer then work on the same pool. That pool holds 64 entries: 16
// go to the client slots at spawn and 48 stay free. InsertSound moves an entry from the free to
// the active list, and a think moves expired ones back. Failures show up as console alerts, which
// the tests match by exact text.
class SoundList : public linked::LinkedHostTest {
protected:
    host::Options MakeOptions() const override {
        host::Options options;
        options.maxPlayers = 16;
        return options;
    }
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
        S().Logs().Clear();  // the level start's reports are not the list's
    }
    // The map start has already made a list, so this one replaces it as pSoundEnt. Spawn is called
    // by hand because GetClassPtr with null only creates the entity.
    CSoundEnt* Make() {
        CSoundEnt* list = GetClassPtr<CSoundEnt>(nullptr);
        list->Spawn();
        return list;
    }
    // The whole alert must match, newline included; a partial match counts as nothing.
    int Count(const char* text) {
        int n = 0;
        for (const auto& alert : S().Logs().AlertsAt(at_console)) n += alert == text;
        return n;
    }
    // Calls Think directly, so the clock can jump to any moment whatever nextthink says.
    void ThinkAt(CSoundEnt* list, float time) {
        S().Globals().time = time;
        list->Think();
    }
};

TEST_F(SoundList, EachClientSlotReservesAnEntryThatNeverExpires) {
    CSoundEnt* list = Make();
    EXPECT_EQ(pSoundEnt, list);
    EXPECT_EQ(list->m_pevSelf->solid, SOLID_NOT);
    EXPECT_FLOAT_EQ(list->m_pevSelf->nextthink, S().Globals().time + 1.0f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 16);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_FREE), 48);
    // Client slots count from 1 and pool entries from 0, so slot 1 owns entry 0 and slot 16 owns
    // entry 15.
    for (int slot = 1; slot <= 16; slot++) {
        const int index = CSoundEnt::ClientSoundIndex(S().Edict(slot));
        EXPECT_EQ(index, slot - 1);
        EXPECT_EQ(CSoundEnt::SoundPointerForIndex(index)->m_flExpireTime, SOUND_NEVER_EXPIRE);
    }
    // A time far beyond any real game shows that SOUND_NEVER_EXPIRE is treated as a marker and not
    // compared as a moment already past.
    ThinkAt(list, 1.0e6f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 16) << "reserved entries survive every think";
}

TEST_F(SoundList, TheFortyNinthConcurrentSoundIsDropped) {
    CSoundEnt* list = Make();
    for (int i = 0; i < 48; i++) CSoundEnt::InsertSound(bits_SOUND_COMBAT, Vector(i, 0, 0), 500, 5.0f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_FREE), 0);
    EXPECT_EQ(CSoundEnt::FreeList(), SOUNDLIST_EMPTY);
    EXPECT_EQ(Count("Free Sound List is full!\n"), 0);

    CSoundEnt::InsertSound(bits_SOUND_DANGER, Vector(99, 0, 0), 500, 5.0f);
    EXPECT_EQ(Count("Free Sound List is full!\n"), 1);
    EXPECT_EQ(Count("Could not AllocSound() for InsertSound() (DLL)\n"), 1);
    // 16 reserved entries plus 48 sounds fill the pool of 64; the failed insert changes neither
    // list.
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 64);
    // The newest entry heads the active list; it is the 48th, not the dropped one.
    const CSound* head = CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList());
    EXPECT_EQ(head->m_vecOrigin, Vector(47, 0, 0));
    EXPECT_EQ(head->m_iType, bits_SOUND_COMBAT);
    EXPECT_EQ(head->m_iVolume, 500);
}

TEST_F(SoundList, ASoundIsFreedByTheFirstThinkAtOrAfterItsExpiry) {
    CSoundEnt* list = Make();
    S().Globals().time = 2.0f;
    CSoundEnt::InsertSound(bits_SOUND_WORLD, Vector(), 100, 3.0f);
    CSoundEnt::InsertSound(bits_SOUND_MEAT, Vector(), 100, 10.0f);
    // Inserts go to the head, so this is the second sound, expiring at 2 + 10 = 12. The first
    // expires at 2 + 3 = 5 and sits right behind it.
    const int index = CSoundEnt::ActiveList();
    EXPECT_FLOAT_EQ(CSoundEnt::SoundPointerForIndex(index)->m_flExpireTime, 12.0f);

    ThinkAt(list, 4.99f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 18);
    EXPECT_FLOAT_EQ(list->m_pevSelf->nextthink, 4.99f + SOUNDENT_THINK_INTERVAL);
    ThinkAt(list, 5.0f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 17) << "expired exactly now";
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_FREE), 47);
    EXPECT_EQ(CSoundEnt::ActiveList(), index) << "the list stays linked around the freed entry";
    ThinkAt(list, 12.5f);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 16);
}

TEST_F(SoundList, ExpiryRunsOnTheHostsThinks) {
    CSoundEnt* list = Make();
    CSoundEnt::InsertSound(bits_SOUND_PLAYER, Vector(), 100, 3.0f);  // expires at 4.0
    // The clock starts at 1.0, so this stops at 3.9, just short of the expiry.
    S().RunSeconds(2.9f);  // thinks at 2.0, 2.3 ... 3.8
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 17);
    S().RunSeconds(0.4f);  // the think near 4.1
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 16);
}

TEST_F(SoundList, ResettingAnEntryInsideTheActiveListKeepsItLinked) {
    CSoundEnt* list = Make();
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, Vector(1, 2, 3), 300, 5.0f);
    // Client 3's reserved entry sits in the middle of the active list.
    CSound* reserved = CSoundEnt::SoundPointerForIndex(2);
    reserved->m_iType = bits_SOUND_PLAYER;
    reserved->m_iVolume = 400;
    // Reset empties the entry but must leave its link to the next one alone; otherwise the walk
    // would stop here and count fewer than 17.
    reserved->Reset();
    EXPECT_EQ(reserved->m_iType, 0);
    EXPECT_EQ(reserved->m_iVolume, 0);
    EXPECT_EQ(list->ISoundsInList(SOUNDLISTTYPE_ACTIVE), 17);
    EXPECT_FALSE(reserved->FIsSound());

    CSound scent;
    // Unlike Reset, Clear also cuts the link, which suits an entry that is on no list.
    scent.Clear();
    scent.m_iType = bits_SOUND_CARCASS;
    EXPECT_TRUE(scent.FIsScent());
    EXPECT_FALSE(scent.FIsSound());
    EXPECT_EQ(scent.m_iNext, SOUNDLIST_EMPTY);
}

TEST_F(SoundList, BadIndicesAndListTypesAreReported) {
    CSoundEnt* list = Make();
    // Valid indices run from 0 to 63, so 64 is the first one past the end.
    EXPECT_EQ(CSoundEnt::SoundPointerForIndex(64), nullptr);
    EXPECT_EQ(CSoundEnt::SoundPointerForIndex(-1), nullptr);
    EXPECT_EQ(list->ISoundsInList(3), 0);
    EXPECT_EQ(Count("SoundPointerForIndex() - Index too large!\n"), 1);
    EXPECT_EQ(Count("SoundPointerForIndex() - Index < 0!\n"), 1);
    EXPECT_EQ(Count("Unknown Sound List Type!\n"), 1);
    EXPECT_EQ(list->ObjectCaps(), FCAP_DONT_SAVE);
}

TEST_F(SoundList, WithoutAListOrWithAStaleOneNothingHappens) {
    ASSERT_NE(pSoundEnt, nullptr) << "the world makes the level's list";
    // pSoundEnt still points at the freed entity here; the static calls have to notice that and
    // answer as if there were no list.
    S().FreeEdict(pSoundEnt->edict());
    EXPECT_EQ(CSoundEnt::ActiveList(), SOUNDLIST_EMPTY);
    EXPECT_EQ(CSoundEnt::SoundPointerForIndex(0), nullptr);
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, Vector(), 100, 1.0f);

    CSoundEnt* list = Make();
    EXPECT_NE(CSoundEnt::ActiveList(), SOUNDLIST_EMPTY);
    S().FreeEdict(list->edict());  // the level's list is gone (a level change)
    EXPECT_EQ(CSoundEnt::ActiveList(), SOUNDLIST_EMPTY);
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, Vector(), 100, 1.0f);
    CSoundEnt::FreeSound(0, SOUNDLIST_EMPTY);
    // The stale pointer has been dropped, not just ignored.
    EXPECT_EQ(pSoundEnt, nullptr);
}

TEST_F(SoundList, EveryThinkReportsWhenAsked) {
    // Static because the engine keeps a pointer to a registered record, which must outlive this
    // test.
    static cvar_record_s display{"displaysoundlist", "1", 0, 1.0f, nullptr};
    if (GET_CVAR_POINTER("displaysoundlist")) SET_CVAR_FLOAT("displaysoundlist", 1.0f);
    else REGISTER_CVAR(&display);
    // The variable must be set before this, since the list already holds the flag once spawned.
    CSoundEnt* list = Make();
    EXPECT_EQ(list->m_fReportEachThink, 1);
    CSoundEnt::InsertSound(bits_SOUND_COMBAT, Vector(), 100, 1.0f);
    ThinkAt(list, 1.5f);
    ThinkAt(list, 2.5f);
    const auto reports = S().Logs().AlertsAt(at_aiconsole);
    ASSERT_EQ(reports.size(), 2u);
    // Active, free, and the change in active entries since the last report: 17 - 0 = 17 at first,
    // then 16 - 17 = -1 once the one-second sound has expired.
    EXPECT_EQ(reports[0], "Soundlist: 17 / 47  (17)\n");
    EXPECT_EQ(reports[1], "Soundlist: 16 / 48  (-1)\n");
}

}  // namespace
