// Chat and the client's commands through the host: the chat line with its
// prefix, cut and flood gate, team chat, the chat words and the map vote's
// words, renames, the command table, and hostile command text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Has clients type commands in a small arena and compares the texts that come back: chat lines,
// vote answers, rename notices, console replies and log lines. Join adds a player, NextLine waits
// out the flood gate and empties the records, and a test then sends a command and reads the
// outcome through Lines, Answers, ConsoleTexts or Logged. Each of these readers picks one kind of
// record, so a reply of another kind goes unseen. Without NextLine before a chat line, the gate
// may drop it or older messages may join the comparison.
constexpr char kChatMark = '\x02';

class Chat : public HostTest {
protected:
    // The base sets up the server that takes the command, and the rule is in place before a test
    // starts its map.
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
    }
    // The name "arena" matters: the answers to "map" and "status" quote it. A failed assertion
    // here ends only this helper, not the test that called it.
    void StartArena() {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(0, 300, 36));
        map.PointEntity("info_player_deathmatch", Vector(0, -300, 36));
        ASSERT_TRUE(StartMap(map, "arena"));
    }
    // The model "blue" comes back as the last part of the player's tag in the vote's log lines.
    int Join(const std::string& name) {
        const int slot = S().AddClient(name, {{"model", "blue"}});
        EXPECT_GT(slot, 0);
        RunFrames(3);
        return slot;
    }
    edict_s* E(int slot) { return S().ClientEdict(slot); }
    // The chat lines (SayText) a client got, in order.
    std::vector<std::string> Lines(int slot) {
        // Takes in every SayText, so rename notices show up here next to chat.
        std::vector<std::string> lines;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot))
            if (m->name == "SayText") lines.push_back(host::Messages::Field(*m, "text")->text);
        return lines;
    }
    // Chat texts (TextMsg kind 3) sent to every client, in order.
    std::vector<std::string> Answers() {
        // The first value written is the kind and the second the text; a message to one client is
        // passed over even if its kind fits.
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg"))
            if (m->dest == MSG_ALL && m->writes.at(0).ivalue == 3) texts.push_back(m->writes.at(1).text);
        return texts;
    }
    // Console texts (TextMsg kind 2) one client got.
    std::vector<std::string> ConsoleTexts(int slot) {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot))
            if (m->name == "TextMsg" && m->writes.at(0).ivalue == 2) texts.push_back(m->writes.at(1).text);
        return texts;
    }
    bool Logged(const std::string& line) {
        const auto& lines = S().Logs().LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Builds the quoted tag by which the log names a player. The user id goes in twice, and the
    // last part differs by line: speech and renames carry the user id again, votes carry the
    // model.
    std::string Id(int slot, const std::string& name, const std::string& last) {
        return "\"" + name + "<" + std::to_string(S().UserId(slot)) + "><ID_" + std::to_string(S().UserId(slot)) +
               "><" + last + ">\"";
    }
    // Lets the flood gate open again and forgets the messages so far.
    void NextLine() {
        // 1.1 s is just past the gate of one second. The records are emptied after the wait, so
        // whatever was sent during it goes too.
        S().RunSeconds(1.1f);
        S().Msgs().Clear();
        S().Logs().Clear();
    }
    void ExpectNoEngineErrors() {
        const auto& errors = S().Logs().EngineErrors();
        // The message is built only when the check fails, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
};

TEST_F(Chat, ALineReachesEveryoneWithTheSpeakersPrefixIsPrintedAndLogged) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    NextLine();
    S().ClientCommand(a, "say hello there");

    // The line is the mark, the name, a colon and a space, the text and a line feed; the log entry
    // further down has no mark and quotes the text.
    const std::string line = std::string(1, kChatMark) + "alice: hello there\n";
    EXPECT_EQ(Lines(b), std::vector<std::string>{line});
    EXPECT_EQ(Lines(a), std::vector<std::string>{line}) << "the speaker sees his own line";
    // The first value names the speaker, whoever receives the line.
    for (const host::RecordedMessage* m : S().Msgs().Named("SayText")) EXPECT_EQ(m->writes.at(0).ivalue, a);
    EXPECT_TRUE(Saw(line));
    EXPECT_TRUE(Logged(Id(a, "alice", std::to_string(S().UserId(a))) + " say \"hello there\"\n"));
}

// A quote that is never closed costs the text its last character: from "x nothing remains, and
// from "xy only x. Blanks at the ends go, while the spaces between words stay.
TEST_F(Chat, TheMessageIsTrimmedAndEmptyOnesAreDropped) {
    struct Case {
        const char* command;
        const char* line;  // null: nothing is said
    };
    const Case cases[] = {
        {"say \"  hello  \"", "alice: hello\n"},
        {"say    spaced   out   ", "alice: spaced   out\n"},
        {"say \"x", nullptr},  // the quote takes the last character with it
        {"say \"xy", "alice: x\n"},
        {"say \"", nullptr},
        {"say", nullptr},
        {"say \"     \"", nullptr},
        {"say \"\"", nullptr},
        {"say \"\t\t\"", nullptr},
    };
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    for (const Case& c : cases) {
        // Needed for each row: a line dropped by the gate would look just like a message that was
        // empty.
        NextLine();
        S().ClientCommand(a, c.command);
        const std::vector<std::string> lines = Lines(b);
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.command << " said " << lines.front();
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{std::string(1, kChatMark) + c.line}) << c.command;
        }
    }
}

// "say" has a prefix of 8 characters with the mark, which leaves 118 of the 200 letters;
// "say_team" has 15, which leaves 111. With the line feed both come to 127.
TEST_F(Chat, ALongMessageIsCutToTheLine) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    const std::string said(200, 'w');
    struct Case {
        const char* command;
        std::string prefix;
    };
    const Case cases[] = {
        {"say ", std::string(1, kChatMark) + "alice: "},
        {"say_team ", std::string(1, kChatMark) + "(TEAM) alice: "},
    };
    for (const Case& c : cases) {
        NextLine();
        S().ClientCommand(a, c.command + said);
        // Read from the speaker, since team chat here reaches nobody else.
        const std::vector<std::string> lines = Lines(a);
        ASSERT_EQ(lines.size(), 1u) << c.command;
        // 126 characters of prefix and message, then the line feed.
        EXPECT_EQ(lines[0], c.prefix + std::string(126 - c.prefix.size(), 'w') + "\n");
    }
    (void)b;
}

// Line one goes out at 0 s; two at 0 s and three at 0.5 s are dropped; four at 1.1 s passes. It
// comes only 0.6 s after three, so a dropped line does not start the second over.
TEST_F(Chat, TheFloodGateLetsOneLineASecond) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    NextLine();
    S().ClientCommand(a, "say one");
    S().ClientCommand(a, "say two");
    S().RunSeconds(0.5f);
    S().ClientCommand(a, "say three");
    S().RunSeconds(0.6f);
    S().ClientCommand(a, "say four");
    const std::string mark(1, kChatMark);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{mark + "alice: one\n", mark + "alice: four\n"}));
    // Dropped lines are not logged.
    int logged = 0;
    for (const std::string& line : S().Logs().LogLines())
        if (line.find(" say \"") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 2);
    // Another speaker has his own gate.
    S().ClientCommand(b, "say mine");
    EXPECT_EQ(Lines(a).back(), mark + "bob: mine\n");
}

// Both players have the same model, but without team play that makes them no team, so bob hears
// nothing.
TEST_F(Chat, TeamChatWithoutTeamsReachesOnlyTheSpeakerAndIsLoggedAsTeamChat) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    NextLine();
    S().ClientCommand(a, "say_team regroup");
    EXPECT_TRUE(Lines(b).empty());
    EXPECT_EQ(Lines(a), std::vector<std::string>{std::string(1, kChatMark) + "(TEAM) alice: regroup\n"});
    EXPECT_TRUE(Logged(Id(a, "alice", std::to_string(S().UserId(a))) + " say_team \"regroup\"\n"));
}

// The rows depend on their order, since a bare "leetspeak" leaves the state of the row before it.
// The argument is compared as text: "0" switches off, while "00" and an empty pair of quotes
// switch on. Words after the first argument have no effect.
TEST_F(Chat, LeetSpeakSwitchesByItsArgumentAndRespellsWithinTheLine) {
    struct Case {
        const char* command;
        const char* answer;  // null: no answer and no change
        bool on;             // the filter's state afterwards
    };
    const Case cases[] = {
        {"leetspeak 1", "Leet-Speak enabled!\n", true},     {"leetspeak 0", "Leet-Speak disabled. (lamer!)\n", false},
        {"leetspeak 00", "Leet-Speak enabled!\n", true},    {"leetspeak", nullptr, true},
        {"leetspeak \"\"", "Leet-Speak enabled!\n", true},  {"leetspeak 0 1", "Leet-Speak disabled. (lamer!)\n", false},
        {"leetspeak word", "Leet-Speak enabled!\n", true},
    };
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    const std::string plain = std::string(1, kChatMark) + "alice: elite hacker\n";
    for (const Case& c : cases) {
        NextLine();
        S().ClientCommand(a, c.command);
        const std::vector<std::string> answers = ConsoleTexts(a);
        if (c.answer)
            EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << c.command;
        else
            EXPECT_TRUE(answers.empty()) << c.command;
        S().ClientCommand(a, "say elite hacker");
        const std::vector<std::string> lines = Lines(b);
        ASSERT_EQ(lines.size(), 1u) << c.command;
        if (c.on)
            EXPECT_NE(lines[0], plain) << c.command;
        else
            EXPECT_EQ(lines[0], plain) << c.command;
    }

    // A respelling longer than the room left still ends within the line.
    S().ClientCommand(a, "leetspeak 1");
    NextLine();
    S().ClientCommand(a, "say " + std::string(200, 'w'));
    const std::vector<std::string> lines = Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    // The same limit as for plain text, 126 characters and the line feed; the name in front is not
    // respelled.
    EXPECT_LE(lines[0].size(), 127u);
    EXPECT_EQ(lines[0].back(), '\n');
    EXPECT_EQ(lines[0].rfind(std::string(1, kChatMark) + "alice: ", 0), 0u);
}

// Zero means no limit and is told in words or as N/A. Times are minutes and two-digit seconds
// without hours: 65 gives 1:05 and 3600 gives 60:00. A word counts only alone and in lower case,
// though blanks around it are trimmed first.
TEST_F(Chat, TheChatWordsAnswerEveryone) {
    struct Case {
        const char* settings;  // console commands run just before the word is said
        const char* said;
        const char* answer;  // null: no answer
    };
    const Case cases[] = {
        {"mp_timeleft 65", "timeleft", "<SERVER> 1:05 left on this map.\n"},
        {"mp_timeleft 3600", "timeleft", "<SERVER> 60:00 left on this map.\n"},
        {"mp_timeleft 0", "timeleft", "<SERVER> No time limit on this map.\n"},
        {"mp_fragsleft 7", "fragsleft", "<SERVER> 7 frags left on this map.\n"},
        {"mp_fragsleft 0", "fragsleft", "<SERVER> No frag limit on this map.\n"},
        {"sr_nextmap sorrel_box", "map", "<SERVER> Current map is: \"arena\", next is: \"sorrel_box\"\n"},
        {"sr_nextmap sorrel_box", "nextmap", "<SERVER> Current map is: \"arena\", next is: \"sorrel_box\"\n"},
        {"mp_timeleft 125; mp_fragsleft 3; sr_nextmap sorrel_box", "status",
         "<SERVER> Timeleft: 2:05   Fragsleft: 3   Map: \"arena\"   Next: \"sorrel_box\"\n"},
        {"mp_timeleft 0; mp_fragsleft 0; sr_nextmap sorrel_box", "status",
         "<SERVER> Timeleft: N/A   Fragsleft: N/A   Map: \"arena\"   Next: \"sorrel_box\"\n"},
        {"mp_timeleft 65", "\"  timeleft \"", "<SERVER> 1:05 left on this map.\n"},
        {"mp_timeleft 65", "Timeleft", nullptr},
        {"mp_timeleft 65", "timeleft please", nullptr},
        {"mp_timeleft 65", "vote sorrel_box", nullptr},  // no vote runs
    };
    StartArena();
    const int a = Join("alice");
    for (const Case& c : cases) {
        NextLine();
        S().Command(c.settings);
        S().ClientCommand(a, std::string("say ") + c.said);
        const std::vector<std::string> answers = Answers();
        if (c.answer)
            EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << c.said;
        else
            EXPECT_TRUE(answers.empty()) << c.said << ": " << answers.front();
    }

    NextLine();
    S().ClientCommand(a, "say time");
    const std::vector<std::string> answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    // Only the start is compared, because the rest is the current time.
    EXPECT_EQ(answers[0].rfind("<SERVER> Local server time is: ", 0), 0u) << answers[0];
}

TEST_F(Chat, RockTheVoteIsRefusedWhenVotingIsOffOrTimeIsShort) {
    StartArena();
    const int a = Join("alice");
    NextLine();
    S().Command("sr_voting 0");
    S().ClientCommand(a, "say rockthevote");
    EXPECT_EQ(Answers(), std::vector<std::string>{"<SERVER> Voting is disabled on this server.\n"});

    NextLine();
    // A vote of 180 s does not fit into the 100 s left on the map.
    S().Command("sr_voting 1; sr_votetime 180; mp_timeleft 100");
    S().ClientCommand(a, "say rockthevote");
    EXPECT_EQ(Answers(), std::vector<std::string>{"<SERVER> Not enough time left for a vote!\n"});
    // Opening a vote sends clients a speak command, as the next test shows, so an empty list means
    // that none was opened.
    EXPECT_TRUE(S().ClientCommandsSent(a).empty()) << "no announcement";
}

TEST_F(Chat, AVoteOpensTakesVotesAndReportsTheLeader) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    const int c = Join("carol");
    NextLine();
    // No time limit, so the vote cannot be refused for lack of time.
    S().Command("mp_timeleft 0; sr_votetime 180");
    S().ClientCommand(a, "say rockthevote");
    EXPECT_EQ(Answers(), (std::vector<std::string>{
                             "<SERVER> *** Vote mode enabled! ***\n",
                             "<SERVER> Say \"vote <mapname>\" to vote for a map.\n",
                             "<SERVER> Say \"vote extend\" to extend the current map.\n",
                             "<SERVER> Maps need 2 votes with 3 players to win.\n",
                         }));
    EXPECT_TRUE(Logged("// " + Id(a, "alice", "blue") + " started a new map vote.\n"));
    for (int slot : {a, b, c}) {
        const std::vector<std::string> sent = S().ClientCommandsSent(slot);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "speak \"dadeda\"\n"), sent.end()) << slot;
    }

    NextLine();
    S().ClientCommand(b, "say rockthevote");
    // 180 s less the 1.1 s of NextLine is 178.9, shown without the fraction as 2:58.
    EXPECT_EQ(Answers(), std::vector<std::string>{"<SERVER> 2:58 remaining in current vote. No votes have been cast. "
                                                  "(winner needs 2 to win with 3 players)\n"});

    NextLine();
    S().ClientCommand(a, "say vote sorrel_box");
    EXPECT_EQ(Answers(), std::vector<std::string>{
                             "<SERVER> alice voted for \"sorrel_box\". (sorrel_box has 1 votes, needs 2 to win.)\n"});
    EXPECT_TRUE(Logged("// " + Id(a, "alice", "blue") + " voted for map \"sorrel_box\".\n"));

    // Refused choices change nothing.
    struct Refused {
        const char* said;
        const char* answer;  // null: ignored without an answer
    };
    // The word extend counts only in lower case. Percent signs become spaces, so %s%n is answered
    // as a space, s, a space and n. Two words or no word after vote are ignored in silence.
    const Refused refused[] = {
        {"vote nosuchmap", "<SERVER> Sorry bob, \"nosuchmap\" is not on this server.\n"},
        {"vote ../sorrel_box", "<SERVER> Sorry bob, \"../sorrel_box\" is not on this server.\n"},
        {"vote %s%n", "<SERVER> Sorry bob, \" s n\" is not on this server.\n"},
        {"vote sorrel_room;quit", "<SERVER> Sorry bob, \"sorrel_room;quit\" is not on this server.\n"},
        {"vote Extend", "<SERVER> Sorry bob, \"Extend\" is not on this server.\n"},
        {"vote two words", nullptr},
        {"vote ", nullptr},
    };
    for (const Refused& r : refused) {
        NextLine();
        S().ClientCommand(b, std::string("say \"") + r.said + "\"");
        if (r.answer)
            EXPECT_EQ(Answers(), std::vector<std::string>{r.answer}) << r.said;
        else
            EXPECT_TRUE(Answers().empty()) << r.said;
    }
    NextLine();
    S().ClientCommand(b, "say \"vote " + std::string(120, 'q') + "\"");
    const std::vector<std::string> longAnswer = Answers();
    ASSERT_EQ(longAnswer.size(), 1u);
    // Of the 120 letters the answer and the log keep 80.
    EXPECT_EQ(longAnswer[0], "<SERVER> Sorry bob, \"" + std::string(80, 'q') + "\" is not on this server.\n");
    EXPECT_TRUE(Logged("// " + Id(b, "bob", "blue") + " voted for non-existant map \"" + std::string(80, 'q') + "\".\n"));

    NextLine();
    // Carol's vote makes it one each, and the map chosen first stays in front; bob's vote for
    // extend then reaches the 2 needed.
    S().ClientCommand(c, "say vote extend");
    S().RunSeconds(1.1f);
    S().ClientCommand(b, "say vote extend");
    const std::vector<std::string> answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "<SERVER> carol voted for \"extend\". (sorrel_box has 1 votes, needs 2 to win.)\n")
        << "the first choice voted for leads a tie";
    EXPECT_EQ(answers[1], "<SERVER> bob voted for \"extend\". (extend has 2 votes, needs 2 to win.)\n");

    // The winning vote closes the vote now: no time remains.
    S().Msgs().Clear();
    // The messages are cleared without NextLine because its wait would let frames run, and the
    // next frame already closes the vote.
    S().ClientCommand(a, "say rockthevote");
    EXPECT_EQ(Answers(), std::vector<std::string>{"<SERVER> 0:00 remaining in current vote. \"extend\" is leading "
                                                  "with 2 vote(s). (needs 2 to win with 3 players)\n"});
    // ... and the next frame's rules think closes it, long before its time.
    S().Msgs().Clear();
    RunFrames(2);
    const std::vector<std::string> closing = Answers();
    EXPECT_NE(std::find(closing.begin(), closing.end(), "<SERVER> *** We have a winner! ***\n"), closing.end());
}

// Each count in its own process: the vote opens once per level.
class VoteThreshold : public Chat, public ::testing::WithParamInterface<std::pair<int, int>> {};

// The vote is opened by the first player once all have joined, because the number of votes needed
// is told at the opening.
TEST_P(VoteThreshold, TheOpeningTextGivesTheVotesNeeded) {
    const int players = GetParam().first;
    StartArena();
    std::vector<int> slots;
    for (int i = 0; i < players; ++i) slots.push_back(Join("p" + std::to_string(i)));
    NextLine();
    S().Command("mp_timeleft 0");
    S().ClientCommand(slots[0], "say rockthevote");
    const std::string needed = "<SERVER> Maps need " + std::to_string(GetParam().second) + " votes with " +
                               std::to_string(players) + " players to win.\n";
    const std::vector<std::string> answers = Answers();
    EXPECT_NE(std::find(answers.begin(), answers.end(), needed), answers.end()) << needed;
}

INSTANTIATE_TEST_SUITE_P(Players, VoteThreshold,
                         ::testing::Values(std::make_pair(1, 1), std::make_pair(2, 2), std::make_pair(3, 2),
                                           std::make_pair(4, 3), std::make_pair(8, 6)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first);
                         });

// The percent sign of the new name becomes a space before it is announced, logged or stored. The
// log's tag still carries the old name.
TEST_F(Chat, ARenameIsAnnouncedLoggedAndCleaned) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    NextLine();
    ASSERT_TRUE(S().SetInfo(a, "name", "ally%s"));
    EXPECT_EQ(Lines(b), std::vector<std::string>{"* alice changed name to ally s\n"});
    EXPECT_TRUE(Logged(Id(a, "alice", std::to_string(S().UserId(a))) + " changed name to \"ally s\"\n"));
    EXPECT_STREQ(Str(E(a)->vars.netname), "ally s");

    // The same name again is no rename.
    NextLine();
    ASSERT_TRUE(S().SetInfo(a, "name", "ally s"));
    EXPECT_TRUE(Lines(b).empty());
}

TEST_F(Chat, LongNamesFitTheirMessages) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    // An engine that allows longer names than the host's: the entry point
    // gets a 255-character name, and the speaker already carries one.
    const std::string longName(255, 'n');
    const std::string info = "\\name\\" + longName + "\\model\\blue";
    std::vector<char> buffer(info.begin(), info.end());
    // The entry takes a writable string. The text is 272 characters long, and the zeros that fill
    // the buffer to 1024 end it.
    buffer.resize(1024, '\0');
    NextLine();
    S().Entries().ClientUserInfoChanged(E(a), buffer.data());
    const std::vector<std::string> notices = Lines(b);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("* alice changed name to nnn", 0), 0u);
    EXPECT_EQ(notices[0].back(), '\n');
    EXPECT_LE(notices[0].size(), 190u);

    // Written straight into the record, so the name keeps all 255 characters when the player
    // speaks.
    E(a)->vars.netname = S().AllocString(longName.c_str());
    NextLine();
    S().ClientCommand(a, "say hello");
    const std::vector<std::string> lines = Lines(b);
    ASSERT_EQ(lines.size(), 1u);
    // The mark and 125 letters fill the 126 places, so neither the colon nor "hello" is left.
    EXPECT_EQ(lines[0], std::string(1, kChatMark) + std::string(125, 'n') + "\n") << "the name fills the line";
    NextLine();
    // These lines bring the long name into further messages: chat, the vote's opening, a refused
    // map, a cast vote. Their sizes are checked together at the end, so no NextLine comes between,
    // only waits for the gate.
    S().ClientCommand(a, "say \"vote sorrel_box\"");
    S().ClientCommand(a, "leetspeak 1");
    S().RunSeconds(1.1f);
    S().ClientCommand(a, "say rockthevote");
    S().RunSeconds(1.1f);
    S().ClientCommand(a, "say vote nosuchmap");
    S().RunSeconds(1.1f);
    S().ClientCommand(a, "say vote sorrel_box");
    S().DropClient(b);
    RunFrames(5);
    // 192 bytes is the most a user message may carry in this engine.
    for (const host::RecordedMessage& m : S().Msgs().All()) EXPECT_LE(m.bytes.size(), 192u) << m.name;
    ExpectNoEngineErrors();
}

TEST_F(Chat, TheJoiningTextWithALongNameIsCutToThePayload) {
    StartArena();
    // An engine that allows longer names than the host's: the name is set
    // before the first frame announces the player.
    const int a = S().AddClient("alice", {{"model", "blue"}});
    ASSERT_GT(a, 0);
    E(a)->vars.netname = S().AllocString(std::string(255, 'n').c_str());
    RunFrames(3);
    bool joined = false;
    for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg")) {
        EXPECT_LE(m->bytes.size(), 192u);
        // Shows that a text beginning with the long name was sent at all; without it the size
        // check could pass on other texts alone.
        joined = joined || m->writes.at(1).text.rfind("nnnn", 0) == 0;
    }
    EXPECT_TRUE(joined);
    ExpectNoEngineErrors();
}

// The answer names only the first word of the command, and percent signs turn into spaces as they
// do in names and votes.
TEST_F(Chat, UnknownCommandsAreAnsweredWithAtMost127CharactersOfTheCommand) {
    struct Case {
        std::string command;
        std::string answer;
    };
    const Case cases[] = {
        {"frobnicate now", "Unknown command: frobnicate\n"},
        {"Say hello", "Unknown command: Say\n"},  // commands match case by case
        {std::string(300, 'c'), "Unknown command: " + std::string(127, 'c') + "\n"},
        {"%s%n%x", "Unknown command:  s n x\n"},
    };
    StartArena();
    const int a = Join("alice");
    for (const Case& c : cases) {
        NextLine();
        S().ClientCommand(a, c.command);
        EXPECT_EQ(ConsoleTexts(a), std::vector<std::string>{c.answer}) << c.command;
    }
}

TEST_F(Chat, FovAndGiveNeedCheats) {
    StartArena();
    const int a = Join("alice");
    // The spawn's own clips lie at the start while no weapon takes 9 mm.
    const size_t clips = S().FindByClass("ammo_9mmclip").size();
    S().ClientCommand(a, "fov 50");
    S().ClientCommand(a, "fov");
    S().ClientCommand(a, "give ammo_9mmclip");
    RunFrames(2);
    EXPECT_EQ(S().FindByClass("ammo_9mmclip").size(), clips) << "nothing is given without cheats";
    // Both commands print the value: without cheats "fov 50" changes nothing and answers like a
    // bare "fov".
    EXPECT_EQ(S().ClientPrints(a), (std::vector<std::string>{"\"fov\" is \"0\"\n", "\"fov\" is \"0\"\n"}));
}

TEST_F(Chat, WithCheatsFovIsSetAndGiveCreatesTheItem) {
    S().Command("sv_cheats 1");
    StartArena();
    const int a = Join("alice");
    S().ClientCommand(a, "fov 50");
    S().ClientCommand(a, "fov");
    // One line for two commands: setting the value prints nothing, asking for it does.
    EXPECT_EQ(S().ClientPrints(a), std::vector<std::string>{"\"fov\" is \"50\"\n"});
    const size_t clips = S().FindByClass("ammo_9mmclip").size();  // the spawn's own, lying at the start
    S().ClientCommand(a, "give ammo_9mmclip");
    RunFrames(2);
    EXPECT_EQ(S().FindByClass("ammo_9mmclip").size(), clips + 1) << "the clip was given";
    const int players = static_cast<int>(S().FindByClass("player").size());
    const int worlds = static_cast<int>(S().FindByClass("worldspawn").size());
    // A second player or world must not come into being this way, so both counts have to stay as
    // they were.
    S().ClientCommand(a, "give player");
    S().ClientCommand(a, "give worldspawn");
    RunFrames(2);
    EXPECT_EQ(static_cast<int>(S().FindByClass("player").size()), players);
    EXPECT_EQ(static_cast<int>(S().FindByClass("worldspawn").size()), worlds);
    ExpectNoEngineErrors();
}

TEST_F(Chat, LocateSwitchesOnUnlessTheArgumentIsZero) {
    StartArena();
    const int a = Join("alice");
    // The location line is a centre print every few ticks while the switch is on.
    const auto centres = [&] {
        int n = 0;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(a))
            if (m->name == "TextMsg" && m->writes.at(0).ivalue == 4) ++n;
        return n;
    };
    // Lets the texts of the join pass, so that the clear leaves only what locate brings about.
    S().RunSeconds(3.0f);
    S().Msgs().Clear();
    S().ClientCommand(a, "locate 1");
    S().RunSeconds(3.0f);
    EXPECT_GT(centres(), 0);
    S().ClientCommand(a, "locate 0");
    // Lets a print already on its way go out before the count starts over.
    S().RunSeconds(0.5f);
    S().Msgs().Clear();
    S().RunSeconds(3.0f);
    EXPECT_EQ(centres(), 0);
    S().ClientCommand(a, "locate");
    S().RunSeconds(3.0f);
    // Counted since the clear above, so zero covers both the time after "locate 0" and the time
    // after the bare command.
    EXPECT_EQ(centres(), 0) << "without an argument nothing changes";
}

// The list mixes unclosed quotes, texts of 100 KB, a hundred words, percent directives and numbers
// out of range. "kill" stands last so that the player is not yet killed by it when the others run.
TEST_F(Chat, HostileCommandTextBreaksNothing) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    std::string manyWords = "say";
    for (int i = 0; i < 100; ++i) manyWords += " w" + std::to_string(i);
    std::string manyCommandWords = "follow";
    for (int i = 0; i < 100; ++i) manyCommandWords += " %s";
    const std::string huge(100 * 1024, 'h');
    const std::vector<std::string> commands = {
        "\"",
        "say \"",
        "say_team \"",
        "say " + huge,
        "say \"" + huge,
        manyWords,
        manyCommandWords,
        "say %s%s%s%n%n",
        "drop " + huge,
        "use " + huge,
        "weapon_" + huge,
        "give " + huge,
        "fov 99999999999999999999",
        "specmode -99999999999",
        "follownext nan",
        "spectate",
        "lastinv",
        "fullupdate",
        "drop",
        "say \"" + std::string(300, ' ') + "\"",
        "kill",
    };
    // Taken before the list runs: text from a player must not end up as a server command.
    const std::size_t serverCommands = S().ServerCommands().size();
    for (const std::string& command : commands) {
        S().ClientCommand(a, command);
        S().RunSeconds(1.1f);  // past the flood gate, so that every line is said
    }
    // "kill" while dead, past the suicide delay: still one death.
    ASSERT_NE(E(a)->vars.deadflag, DEAD_NO);
    S().ClientCommand(a, "kill");
    RunFrames(1);
    // One suicide costs one point; a second death counted would make it -2.
    EXPECT_EQ(E(a)->vars.frags, -1.0f);
    ExpectNoEngineErrors();
    for (const host::RecordedMessage& m : S().Msgs().All()) EXPECT_LE(m.bytes.size(), 192u) << m.name;
    // Directives travel as text: the log shows them as they were said.
    EXPECT_TRUE(Logged(Id(a, "alice", std::to_string(S().UserId(a))) + " say \"%s%s%s%n%n\"\n"));
    EXPECT_EQ(S().ServerCommands().size(), serverCommands);
    // The server carries on: the next line is heard.
    S().RunSeconds(1.1f);
    S().ClientCommand(b, "say still here");
    EXPECT_EQ(Lines(a).back(), std::string(1, kChatMark) + "bob: still here\n");
}

TEST_F(Chat, RecordsWithoutAPlayerTakeNoCommandsAndNoRenames) {
    StartArena();
    const int a = Join("alice");
    S().Msgs().Clear();
    // The tokens of a real command are current while records without a
    // player object (the world, a free client slot) are handed in.
    S().ClientCommand(a, "say hello");
    // Opens the gate again, so that the silence below cannot be the gate's doing and alice's own
    // repeat can be heard.
    S().RunSeconds(1.1f);
    S().Msgs().Clear();
    char info[] = "\\name\\intruder";
    for (edict_s* e : {S().Edict(0), S().Edict(5)}) {
        // Takes no text; it works on the words of the last command, still those of "say hello".
        S().Entries().ClientCommand(e);
        S().Entries().ClientUserInfoChanged(e, info);
    }
    EXPECT_TRUE(S().Msgs().Named("SayText").empty());
    EXPECT_TRUE(S().Msgs().Named("TextMsg").empty());
    ExpectNoEngineErrors();
    // The same tokens from the player's own record are said.
    S().Entries().ClientCommand(E(a));
    // Proves that the words were still current, so the silence before came from the missing
    // player.
    EXPECT_EQ(Lines(a), std::vector<std::string>{std::string(1, kChatMark) + "alice: hello\n"});
}

}  // namespace
}  // namespace host_test
