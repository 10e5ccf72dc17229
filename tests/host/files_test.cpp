// The game directory: whole-file loads and the names it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/files.h"
#include "temp_game_dir.h"

namespace {

// Checks host::Files against a temporary tree that is built anew for each test. The object under
// test is rooted at the game subdirectory, so secret.txt one level up is a real file that only a
// climbing name could reach. Loaded buffers go back through FreeFile, and writes are checked by
// reading them back.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() : files(root.Path() + "/game") {
        root.Put("game/sound/sentences.txt", "HELLO hello there\n");
        root.Put("game/empty.txt", "");
        root.Put("secret.txt", "outside the game directory");
    }
    // Must stay above files: members are built in declaration order, and the initializer of files
    // calls root.Path().
    host_test::TempGameDir root;
    host::Files files;
};

TEST_F(FilesTest, LoadFileAnswersATerminatedBufferAndItsLengthWithoutTheNul) {
    int length = -1;
    unsigned char* data = files.LoadFile("sound/sentences.txt", &length);
    ASSERT_NE(data, nullptr);
    // 17 characters and the newline make 18, so the terminator sits at data[18].
    EXPECT_EQ(length, 18);
    EXPECT_EQ(data[length], '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "HELLO hello there\n");
    host::Files::FreeFile(data);

    // An empty file differs from a missing one: the buffer is not null and holds just the
    // terminator.
    data = files.LoadFile("empty.txt", &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(data[0], '\0');
    host::Files::FreeFile(data);
}

TEST_F(FilesTest, MissingFilesAndDirectoriesAnswerNull) {
    for (const char* name : {"nothere.txt", "sound", "sound/"}) {
        SCOPED_TRACE(name);
        // Starts at -1 so that the 0 expected below must have been written by LoadFile.
        int length = -1;
        EXPECT_EQ(files.LoadFile(name, &length), nullptr);
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(files.LoadFile(nullptr, nullptr), nullptr);
}

TEST_F(FilesTest, NamesThatCouldLeaveTheGameDirectoryAreRefused) {
    const char* refused[] = {"../secret.txt", "sound/../../secret.txt", "..", "/etc/passwd",
                             "sound\\sentences.txt", "C:secret.txt", "", "sound/\nsentences.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(host::Files::IsSafeName(name));
        int length = -1;
        EXPECT_EQ(files.LoadFile(name, &length), nullptr);
        std::string text;
        EXPECT_FALSE(files.Read(name, text));
        EXPECT_FALSE(files.Exists(name));
        EXPECT_FALSE(files.Write(name, "x"));
    }
    EXPECT_FALSE(host::Files::IsSafeName(nullptr));
    for (const char* name : {"maps/dm_arena.map", "sound/sentences.txt", "logs/L0101000.log", ".hidden"})
        EXPECT_TRUE(host::Files::IsSafeName(name)) << name;
}

TEST_F(FilesTest, WriteAndAppendCreateDirectoriesBelowTheGameDirectory) {
    ASSERT_TRUE(files.Write("save/slot1/game.sav", "one"));
    ASSERT_TRUE(files.Append("save/slot1/game.sav", " two"));
    std::string text;
    ASSERT_TRUE(files.Read("save/slot1/game.sav", text));
    EXPECT_EQ(text, "one two");
    // A second Write replaces the seven characters left by Write and Append instead of adding to
    // them.
    ASSERT_TRUE(files.Write("save/slot1/game.sav", "three"));
    ASSERT_TRUE(files.Read("save/slot1/game.sav", text));
    EXPECT_EQ(text, "three");
}

}  // namespace
