// The console's tokeniser, command buffer, nesting and scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console.h"
#include "host/files.h"
#include "host/log.h"
#include "temp_game_dir.h"

namespace {

using host::Console;
using host::Tokenize;

// One row of the tokeniser table: an input line and the three results Tokenize gives for it. argv
// holds the words with their quotes removed, while args is the raw text after the first word,
// quotes and inner spacing kept, so the two are compared separately. unbalanced marks a line whose
// last quote is never closed; such a line still yields its tokens.
struct TokenCase {
    const char* line;
    std::vector<std::string> argv;
    const char* args;
    bool unbalanced;
};

TEST(Tokenize, SplitsGroupsAndKeepsRawArgs) {
    const TokenCase cases[] = {
        {"say hello world", {"say", "hello", "world"}, "hello world", false},
        {"say   \"hello world\"  x", {"say", "hello world", "x"}, "\"hello world\"  x", false},
        {"say \"  padded  \"", {"say", "  padded  "}, "\"  padded  \"", false},
        {"\"quoted cmd\" arg", {"quoted cmd", "arg"}, "arg", false},
        {"cmd \"\" x", {"cmd", "", "x"}, "\"\" x", false},
        {"echo a // a note", {"echo", "a"}, "a", false},
        {"echo // nothing", {"echo"}, "", false},
        {"sr_url http://example.org/x", {"sr_url", "http://example.org/x"}, "http://example.org/x", false},
        {"a\"b c\"d", {"a", "b c", "d"}, "\"b c\"d", false},
        {"say \"a;b\"", {"say", "a;b"}, "\"a;b\"", false},
        {"one\x80two\xfftri", {"one", "two", "tri"}, "two\xfftri", false},
        {"\tx\x01y \r", {"x", "y"}, "y", false},
        {"say \"open quote", {"say", "open quote"}, "\"open quote", true},
        {"// only a comment", {}, "", false},
        {"", {}, "", false},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.line);
        const host::Tokens t = Tokenize(c.line);
        EXPECT_EQ(t.argv, c.argv);
        EXPECT_EQ(t.args, c.args);
        EXPECT_EQ(t.unbalancedQuotes, c.unbalanced);
    }
}

// Pieces keep their leading and trailing blanks, since trimming is left to the tokeniser, but
// pieces holding nothing except blanks are dropped. A comment runs to the end of its line and
// swallows semicolons on the way: "a // c; d" yields just "a ". In "b//c" the slashes sit inside a
// word and start no comment.
TEST(SplitCommands, SemicolonsNewlinesQuotesAndComments) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"a; b\nc", {"a", " b", "c"}},
        {"echo \"x;y\"; z", {"echo \"x;y\"", " z"}},
        {"a // c; d\ne", {"a ", "e"}},
        {"say \"http://x\"; b//c", {"say \"http://x\"", " b//c"}},
        // A newline ends even an open quote, so the next line still runs.
        {"say \"open; rest\nnext", {"say \"open; rest", "next"}},
        {";;\n  \n\t", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::SplitCommands(c.text), c.lines);
    }
}

class ConsoleTest : public ::testing::Test {
protected:
    // Messages are kept off the output, yet log.Saw can still find them, which is how the tests
    // below check what the console reported.
    ConsoleTest() : files(game.Path()), console(files, log) {
        log.SetQuiet(true);
        // "rec" records its first argument, so order and arguments are visible.
        console.AddCommand("rec", [this] { seen.push_back(console.Argv(1)); });
    }
    // Order matters here: members are built in the order declared, files needs the path of game,
    // and console is given both files and log.
    host_test::TempGameDir game;
    host::Files files;
    host::Log log;
    Console console;
    std::vector<std::string> seen;
};

// A command may call Run from its own handler. The inner commands have their own arguments while
// they run, and the outer ones must be restored afterwards, or the second Argv(1) would read
// "again" instead of "first". Argc counts the command name too, hence 3.
TEST_F(ConsoleTest, ArgvIsTheInnermostCommandsAndComesBackAfterIt) {
    std::vector<std::string> outer;
    console.AddCommand("outer", [&] {
        outer.push_back(console.Argv(1));
        console.Run("rec inner; rec again");
        outer.push_back(console.Argv(1));
        outer.push_back(console.Args());
        outer.push_back(std::to_string(console.Argc()));
    });
    console.Run("outer first \"second arg\"");
    EXPECT_EQ(seen, (std::vector<std::string>{"inner", "again"}));
    EXPECT_EQ(outer, (std::vector<std::string>{"first", "first", "first \"second arg\"", "3"}));
    // An index past the end or below zero gives an empty string, never null, so a handler can read
    // an argument without checking Argc first.
    EXPECT_STREQ(console.Argv(5), "");
    EXPECT_STREQ(console.Argv(-1), "");
}

TEST_F(ConsoleTest, UnknownCommandAndUnbalancedQuoteAreNotedAndNothingBreaks) {
    console.Run("bogus 1");
    EXPECT_TRUE(log.Saw("Unknown command \"bogus\""));
    // The open quote hides the semicolon, so "rec next" becomes part of the argument instead of a
    // command. The newline ends the quote, and "rec after" then runs normally.
    console.Run("rec \"no end; rec next\nrec after");
    EXPECT_EQ(seen, (std::vector<std::string>{"no end; rec next", "after"}));
    EXPECT_TRUE(log.Saw("Unbalanced quotes"));
}

// The third argument of AddCommand marks a command as the module's. Names compare without regard
// to case, so "first" and "FIRST" collide, and the engine's handler must win whether it was added
// before or after the other.
TEST_F(ConsoleTest, EngineCommandWinsOverModuleCommandWhateverTheOrder) {
    std::string ran;
    console.AddCommand("first", [&] { ran = "engine"; });
    console.AddCommand("FIRST", [&] { ran = "module"; }, true);
    console.Run("First");
    EXPECT_EQ(ran, "engine");

    // The other order: here the engine's later registration has to displace the module's handler.
    console.AddCommand("second", [&] { ran = "module"; }, true);
    console.AddCommand("second", [&] { ran = "engine"; });
    console.Run("second");
    EXPECT_EQ(ran, "engine");
    EXPECT_TRUE(console.HasCommand("SECOND"));
    EXPECT_FALSE(console.HasCommand("third"));
}

// Appended texts are joined as they come, so each must end in a newline or semicolon to stay apart
// from the next. The semicolon after "rec b" is what keeps "rec c" a command of its own.
TEST_F(ConsoleTest, BufferRunsOnlyWhenExecuted) {
    console.Append("rec a\nrec b;");
    console.Append("rec c\n");
    EXPECT_TRUE(seen.empty());
    console.Execute();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ConsoleTest, WaitHoldsTheRestOfTheBufferForItsFrames) {
    // The frame count is optional: a bare "wait" has an Argc of 1 and waits one frame.
    console.AddCommand("wait", [this] { console.Wait(console.Argc() > 1 ? std::stoi(console.Argv(1)) : 1); });
    console.Append("rec 1; wait; rec 2; wait 2; rec 3\n");
    console.Execute();
    EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
    console.Execute();  // a mid-frame ServerExecute does not skip the wait
    EXPECT_EQ(seen.size(), 1u);
    // The first frame uses up the single wait, runs "rec 2" and then meets "wait 2". The second
    // frame lowers that count to 1, so nothing runs. The third brings it to 0 and releases "rec
    // 3".
    const std::vector<std::vector<std::string>> perFrame = {{"1", "2"}, {"1", "2"}, {"1", "2", "3"}};
    for (const auto& expected : perFrame) {
        console.ConsumeWaitFrame();
        console.Execute();
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(console.PendingWaitFrames(), 0);
}

// When a wait stops the inner script, three remainders are pending: "rec c" from inner.cfg, "rec
// d" from outer.cfg and "rec e" from the buffer. They must resume innermost first. Putting a
// script's rest at the end of the buffer instead would run e before c and d.
TEST_F(ConsoleTest, WaitInsideNestedScriptsKeepsTheirOrder) {
    console.AddCommand("exec", [this] { console.Exec(console.Argv(1)); });
    console.AddCommand("wait", [this] { console.Wait(1); });
    game.Put("outer.cfg", "rec a\nexec inner.cfg\nrec d\n");
    game.Put("inner.cfg", "rec b\nwait\nrec c\n");
    console.Append("exec outer.cfg\nrec e\n");
    console.Execute();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    console.ConsumeWaitFrame();
    console.Execute();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Each run queues another, so the buffer never empties by itself. Execute stops at its limit and
// leaves the rest queued, which is why the second Execute runs exactly as many again.
TEST_F(ConsoleTest, ACommandThatQueuesItselfCannotHangAnExecute) {
    int runs = 0;
    console.AddCommand("again", [&] {
        ++runs;
        console.Append("again\n");
    });
    console.Append("again\n");
    console.Execute();
    EXPECT_EQ(runs, Console::kMaxCommandsPerExecute);
    EXPECT_TRUE(log.Saw("too many commands"));
    console.Execute();
    EXPECT_EQ(runs, 2 * Console::kMaxCommandsPerExecute);
}

// A nested script runs in full at the point of its exec line, so b1 and b2 come before a2. The
// carriage return in sub/b.cfg must not end up in the argument, and // inside quotes is plain
// text.
TEST_F(ConsoleTest, ExecRunsNestedScriptsWithComments) {
    game.Put("a.cfg", "rec a1 // trailing note\n// a whole comment line\nexec sub/b.cfg\nrec \"a2 // kept\"\n");
    game.Put("sub/b.cfg", "rec b1; rec b2\r\n");
    console.AddCommand("exec", [this] { console.Exec(console.Argv(1)); });
    console.Run("exec a.cfg");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2", "a2 // kept"}));
}

TEST_F(ConsoleTest, ExecOfAMissingFileIsNoted) {
    EXPECT_FALSE(console.Exec("nothere.cfg"));
    EXPECT_TRUE(log.Saw("couldn't exec nothere.cfg"));
}

TEST_F(ConsoleTest, ExecRefusesNamesOutsideTheGameDirectory) {
    // A script just outside the game directory must stay unreachable.
    host_test::TempGameDir outside;
    // This file makes the game subdirectory exist, so that "../escape.cfg" would lead to a real
    // script if the name were followed.
    outside.Put("game/placeholder", "");
    outside.Put("escape.cfg", "rec escaped\n");
    files.SetGameDir(outside.Path() + "/game");
    // The forms covered are a parent step, an absolute path, a backslash, a drive letter and a
    // climb that begins inside a subdirectory.
    for (const char* name : {"../escape.cfg", "/etc/passwd", "sub\\escape.cfg", "C:escape.cfg", "game/../../escape.cfg"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that an earlier refusal cannot satisfy the check for a later
        // one.
        log.Clear();
        EXPECT_FALSE(console.Exec(name));
        EXPECT_TRUE(log.Saw("refused"));
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(log.Saw("Unknown command"));
}

TEST_F(ConsoleTest, ExecNestingIsCappedWithoutBlowingUp) {
    // Two self-execs per level would run 2^32 times without the cap.
    game.Put("self.cfg", "rec x\nexec self.cfg\nexec self.cfg\n");
    console.AddCommand("exec", [this] { console.Exec(console.Argv(1)); });
    console.Run("exec self.cfg");
    // One "x" per level and no more. After the cap is first hit, the second exec line of each
    // level still unwinding must be refused as well; otherwise those levels would descend again
    // and add further entries.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Console::kMaxExecDepth));
    EXPECT_TRUE(log.Saw("nested more than 32 deep"));
    // The cap is released once the outermost script is done.
    game.Put("once.cfg", "rec once\n");
    EXPECT_TRUE(console.Exec("once.cfg"));
    EXPECT_EQ(seen.back(), "once");
}

}  // namespace
