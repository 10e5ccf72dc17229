// The map cycle's choice by the number of players, on cycles built in
// memory (at a level start through the engine no player objects exist yet,
// so these counts cannot be reached from outside), and the bounds read from
// a cycle file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/util.h"
#include "linked_host.h"
#include "rules/map_cycle.h"
#include "support/with_game_dir.h"

namespace {

struct Bounds {
    const char* name;
    int minplayers;
    int maxplayers;
};

// Owns the entries of a cycle built from a table.
class Cycle {
public:
    explicit Cycle(const std::vector<Bounds>& rows) {
        // Sized once before any address is taken: the next pointers point into this vector, so
        // growing it later would leave them dangling. Copying a Cycle would leave the copy
        // pointing into the original.
        entries_.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            mapcycle_entry_s& e = entries_[i];
            std::snprintf(e.mapname, sizeof(e.mapname), "%s", rows[i].name);
            e.minplayers = rows[i].minplayers;
            e.maxplayers = rows[i].maxplayers;
            // The remainder closes the ring: with three rows the last, 2, leads to (2 + 1) % 3 =
            // 0, and a single entry leads to itself. With no rows the loop does not run, so
            // nothing is divided by zero.
            e.next = &entries_[(i + 1) % rows.size()];
        }
        cycle_.entries = entries_.empty() ? nullptr : &entries_[0];
        cycle_.next_entry = cycle_.entries;
    }
    // The names chosen at consecutive level starts with that many players.
    std::vector<std::string> Choices(int players, int starts) {
        std::vector<std::string> names;
        for (int i = 0; i < starts; ++i) {
            mapcycle_entry_s* chosen = ChooseMapCycleEntry(cycle_, players);
            if (!chosen) break;
            names.push_back(chosen->mapname);
            // The next start begins after the entry chosen, not after the one where the search
            // began. With a passed over, the choices are b, then c, then from a again b.
            cycle_.next_entry = chosen->next;
        }
        return names;
    }

private:
    std::vector<mapcycle_entry_s> entries_;
    mapcycle_s cycle_{};
};

struct ChoiceCase {
    const char* what;
    std::vector<Bounds> cycle;
    int players;
    std::vector<std::string> choices;  // three level starts
};

TEST(MapCycleChoiceTest, FollowsThePlayerBounds) {
    // A bound of 0 is no bound. In the fourth case 10 players meet a's lower bound of 2 but not
    // its upper of 4, which sets the flag; b and c do not fit either, so the pass ends on c. The
    // next start is then a again, and c comes three times. In the third case no bound is met, so
    // each start entry is taken in turn.
    const std::vector<ChoiceCase> cases = {
        {"no bounds: file order, wrapping", {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}, 3, {"a", "b", "c"}},
        {"a lower bound not met is passed over", {{"a", 8, 0}, {"b", 0, 0}, {"c", 0, 0}}, 3, {"b", "c", "b"}},
        {"no entry fits and none set the flag: the start entry",
         {{"a", 8, 0}, {"b", 10, 0}, {"c", 12, 0}}, 3, {"a", "b", "c"}},
        {"a bound met sets the flag: the last of the pass, whatever its bounds",
         {{"a", 2, 4}, {"b", 0, 6}, {"c", 12, 0}}, 10, {"c", "c", "c"}},
        {"an upper bound met is chosen", {{"a", 0, 2}, {"b", 0, 16}, {"c", 0, 0}}, 10, {"b", "c", "b"}},
        {"one entry is always chosen", {{"a", 30, 0}}, 1, {"a", "a", "a"}},
    };
    for (const ChoiceCase& c : cases) {
        Cycle cycle(c.cycle);
        EXPECT_EQ(cycle.Choices(c.players, 3), c.choices) << c.what;
    }
    EXPECT_EQ(Cycle({}).Choices(1, 1), std::vector<std::string>{}) << "an empty cycle chooses nothing";
}

class MapCycleFileTest : public host_test::WithGameDir<linked::LinkedHostTest> {};

TEST_F(MapCycleFileTest, BoundsAreHeldToTheServerSizeAndTheRestIsKept) {
    for (const char* map : {"alpha", "bravo", "charlie"})
        game_.Put(std::string("maps/") + map + ".map", host_test::HostTest::Room().Text());
    // A negative or unreadable minimum becomes 0, and a maximum too large for the server, or even
    // for an int, becomes the server's size. Both keys are taken out of the rules, so gravity
    // alone is left in the buffer.
    game_.Put("cycle.txt",
              "alpha \"\\minplayers\\-3\\maxplayers\\99\\gravity\\400\"\n"
              "bravo \"\\minplayers\\abc\\maxplayers\\99999999999999\"\n"
              "charlie\n");
    ASSERT_TRUE(StartRoom());
    mapcycle_s cycle{};
    ASSERT_EQ(ReloadMapCycleFile("cycle.txt", &cycle), 1);
    const int most = gpGlobals->max_clients;
    mapcycle_entry_s* e = cycle.entries;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->mapname, "alpha");
    EXPECT_EQ(e->minplayers, 0);
    EXPECT_EQ(e->maxplayers, most);
    EXPECT_STREQ(e->rulebuffer, "\\gravity\\400");
    e = e->next;
    EXPECT_STREQ(e->mapname, "bravo");
    EXPECT_EQ(e->minplayers, 0);
    EXPECT_EQ(e->maxplayers, most);
    e = e->next;
    EXPECT_STREQ(e->mapname, "charlie");
    EXPECT_EQ(e->next, cycle.entries) << "the last entry closes the circle";
    EXPECT_EQ(cycle.next_entry, cycle.entries);
    // Both pointers must be cleared, as the same struct goes into the next load.
    DestroyMapCycle(&cycle);
    EXPECT_EQ(cycle.entries, nullptr);
    EXPECT_EQ(cycle.next_entry, nullptr);
    EXPECT_EQ(ReloadMapCycleFile("missing.txt", &cycle), 0);
}

TEST(MapCycleTokenTest, ReadsWordsQuotesBreaksAndCutsLongTokens) {
    std::string text = "  word{x} \"two words\" 'y // note\n" + std::string(2000, 'z') + " end";
    std::vector<std::string> tokens;
    // COM_Parse returns where to go on, or null at the end, and leaves the token in a shared
    // buffer, so each token is copied before the next call overwrites it.
    for (char* at = COM_Parse(text.data()); at; at = COM_Parse(at)) tokens.push_back(COM_Token());
    // Braces and a single quote are tokens of their own, and the note is skipped. The rest of the
    // long word is dropped, not returned as a second token: "end" follows directly.
    EXPECT_EQ(tokens, (std::vector<std::string>{"word", "{", "x", "}", "two words", "'", "y",
                                                std::string(COM_TOKEN_SIZE - 1, 'z'), "end"}));
    EXPECT_STREQ(COM_Token(), "");
    EXPECT_EQ(COM_Parse(nullptr), nullptr);
    // Just the rest of the current line counts: a word after the line break is not waiting.
    EXPECT_EQ(COM_TokenWaiting(" \t x\n"), 1);
    EXPECT_EQ(COM_TokenWaiting(" \t \nx"), 0);
}

}  // namespace
