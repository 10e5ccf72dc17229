// Saved games whose items cannot all come back: a player whose held weapon
// is refused at load holds nothing in its place, and a slot list that a
// damaged file links into a loop is cut, so the frames after the load run.
// The sanitizer build sees any call through a pointer to a freed item.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/saved_game.h"
#include "support/with_game_dir.h"
#include "tests/library/firearms_host.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

class SaveLinksTest : public WithGameDir<FirearmsTest> {
protected:
    host::SavedGame SaveAndRead(const std::string& name) { return SaveAndDecode(S(), name); }
    void Write(const std::string& name, const host::SavedGame& game) { WriteSavedGame(S(), name, game); }
    static int RowIndexOf(const host::SavedGame& game, const char* className) {
        for (std::size_t i = 0; i < game.rows.size(); ++i)
            if (game.rows[i].className == className && game.rows[i].size > 0) return static_cast<int>(i);
        return -1;
    }
    // The offset of a field record's data anywhere in a row's chunks; -1
    // when the row does not carry it.
    static int FieldInRow(const host::SavedGame& game, int rowIndex, const char* field) {
        const host::SavedRow& row = game.rows[static_cast<std::size_t>(rowIndex)];
        auto u16 = [&](int at) {
            std::uint16_t v;
            std::memcpy(&v, game.data.data() + at, sizeof(v));
            return static_cast<int>(v);
        };
        int at = row.location;
        const int end = row.location + row.size;
        while (at + 8 <= end) {
            std::int32_t count;
            std::memcpy(&count, game.data.data() + at + 4, sizeof(count));
            at += 8;
            for (int i = 0; i < count && at + 4 <= end; ++i) {
                if (SavedTokenName(game, u16(at + 2)) == field) return at + 4;
                at += 4 + u16(at);
            }
        }
        return -1;
    }
    void Fire(int slot, int frames) {
        S().SetInput(slot, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(frames);
        S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(frames);
    }
};

TEST_F(SaveLinksTest, AHeldWeaponThatIsRefusedIsHeldNoLonger) {
    const int alice = Arm("weapon_357");
    host::SavedGame game = SaveAndRead("held");
    const int row = RowIndexOf(game, "weapon_357");
    ASSERT_GE(row, 0);
    // Its first chunk claims more records than the row can hold.
    const std::int32_t tooMany = 0x7FFFFFFF;
    std::memcpy(&game.data[static_cast<std::size_t>(game.rows[static_cast<std::size_t>(row)].location) + 4], &tooMany,
                sizeof(tooMany));
    Write("held_hurt", game);
    S().Logs().Clear();
    ASSERT_TRUE(S().Load("held_hurt"));
    EXPECT_TRUE(Saw("Saved entity weapon_357 refused"));
    EXPECT_TRUE(Saw("links to entities that were not restored dropped"));
    Fire(alice, 10);
    EXPECT_TRUE(S().ClientCommand(alice, "lastinv"));
    EXPECT_TRUE(S().ClientCommand(alice, "drop"));
    RunFrames(5);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(SaveLinksTest, ASlotListLinkedIntoALoopIsCut) {
    // Both go in the same slot: one links to the other.
    const int alice = Arm("weapon_9mmhandgun", {"weapon_357"});
    host::SavedGame game = SaveAndRead("loop");
    int linking = -1, at = -1;
    for (const char* name : {"weapon_9mmhandgun", "weapon_357"}) {
        const int row = RowIndexOf(game, name);
        ASSERT_GE(row, 0) << name;
        const int next = FieldInRow(game, row, "m_pNext");
        if (next >= 0) linking = row, at = next;
    }
    ASSERT_GE(linking, 0) << "neither weapon links to the other";
    // The link names the weapon itself.
    const std::int32_t self = game.rows[static_cast<std::size_t>(linking)].id;
    std::memcpy(&game.data[static_cast<std::size_t>(at)], &self, sizeof(self));
    Write("loop_hurt", game);
    ASSERT_TRUE(S().Load("loop_hurt"));
    Fire(alice, 10);
    EXPECT_TRUE(S().ClientCommand(alice, "weapon_357"));
    EXPECT_TRUE(S().ClientCommand(alice, "weapon_9mmhandgun"));
    EXPECT_TRUE(S().ClientCommand(alice, "drop"));
    RunFrames(5);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// A saved player whose client is not there at the load is left out; the
// weapons he held come back naming nobody, so saving again is safe.
TEST_F(SaveLinksTest, TheWeaponsOfASavedPlayerWhoseClientIsGoneNameNobody) {
    const int alice = Arm("weapon_9mmhandgun", {"weapon_357"});
    ASSERT_TRUE(S().Save("held"));
    ASSERT_TRUE(S().DropClient(alice));
    S().Logs().Clear();
    ASSERT_TRUE(S().Load("held"));
    EXPECT_TRUE(Saw("its saved player is left out"));
    EXPECT_TRUE(Saw("links to entities that were not restored dropped"));
    EXPECT_TRUE(S().Save("again"));
    const int bob = S().AddClient("bob");
    RunFrames(50);
    EXPECT_TRUE(S().ClientCommand(bob, "weapon_357"));
    RunFrames(5);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// A player who leaves takes what he holds with him, under either rules: the
// engine frees him as soon as he is gone, so nothing may name him, not even
// in the frame he left.
class LeaverTest : public SaveLinksTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaverTest, WhatHeHeldGoesWithHimAndNamesHimNoMore) {
    const int alice = Arm("weapon_9mmhandgun", {"weapon_357"}, GetParam());
    const edict_s* body = S().ClientEdict(alice);
    std::vector<edict_s*> held;
    for (const char* name : {"weapon_9mmhandgun", "weapon_357"})
        for (edict_s* e : S().FindByClass(name))
            if (e->vars.aiment == body) held.push_back(e);
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(S().DropClient(alice));
    ASSERT_TRUE(S().Save("left")) << "saved in the frame he left";
    RunFrames(20);
    for (const edict_s* e : held) EXPECT_TRUE(e->free) << "a held weapon outlived its owner";
    ASSERT_TRUE(S().Load("left"));
    RunFrames(20);
    for (const char* name : {"weapon_9mmhandgun", "weapon_357"})
        for (const edict_s* e : S().FindByClass(name)) EXPECT_EQ(e->vars.aiment, nullptr) << name << " restored as held";
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(BothRules, LeaverTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Deathmatch" : "SinglePlay";
                         });

}  // namespace
}  // namespace host_test
