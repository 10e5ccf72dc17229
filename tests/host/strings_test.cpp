// The string arena: interned handles, a base that never moves, and any text
// of the process usable as a handle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace host_test {
namespace {

// The arena needs no module: the server is made but not loaded.
class StringsTest : public ::testing::Test {
protected:
    host::Server server_;
    host::Runtime& R() { return server_.Internals(); }
};

TEST_F(StringsTest, SameTextSameHandleAndTheArenaDoesNotGrow) {
    const string_t door = server_.AllocString("door");
    const std::size_t used = R().strings.Used();
    std::string copy = "door";
    EXPECT_EQ(server_.AllocString(copy.c_str()), door);
    EXPECT_EQ(R().strings.Used(), used);
    EXPECT_NE(server_.AllocString("door2"), door);
    EXPECT_NE(server_.AllocString("doo"), door);
    EXPECT_STREQ(server_.String(door), "door");
    EXPECT_EQ(server_.AllocString(""), 0);
    EXPECT_STREQ(server_.String(0), "");
}

TEST_F(StringsTest, TheArenaNeverMovesAndOldTextStays) {
    const char* base = server_.Globals().string_base;
    const string_t first = server_.AllocString("first");
    const char* firstText = server_.String(first);
    for (int i = 0; i < 20000; ++i) server_.AllocString(("name" + std::to_string(i)).c_str());
    EXPECT_EQ(server_.Globals().string_base, base);
    EXPECT_EQ(server_.String(first), firstText);
    EXPECT_STREQ(firstText, "first");
    EXPECT_STREQ(server_.String(server_.AllocString("name19999")), "name19999");
}

TEST_F(StringsTest, AnyTextOfTheProcessIsAHandle) {
    static const char literal[] = "weapon_literal";
    const std::string onHeap = "heap text";
    for (const char* text : {literal, onHeap.c_str()}) {
        const auto handle = static_cast<string_t>(text - server_.Globals().string_base);
        EXPECT_EQ(server_.String(handle), text);
    }
}

}  // namespace
}  // namespace host_test
