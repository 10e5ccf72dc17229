// The deathmatch rules through the host: clients join and leave with their
// log lines and texts, the frag and time limits end the match in an
// intermission, and the intermission ends in the change to the next map.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Fixture for the tests below: a test sets its console variables, starts a map, joins clients and
// runs frames, then reads what the host recorded. The message helpers search the recording kept so
// far, not just the last frame, so their counts are running totals; where a test needs a span, it
// marks a frame number or list size first and compares from there.
class DeathmatchTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        // No spawn equipment: these tests hand out what they need.
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
    }
    // A room with two deathmatch starts, far apart.
    void StartArena() {
        // The room spans 1024 units in x and y with its east wall at x = 512. The typing and
        // crosshair tests place players by these numbers, so a resized room changes what they
        // face.
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(300, 0, 36));
        // A fatal assertion needs a function returning void, and it leaves just this helper: the
        // calling test goes on after a failed start.
        ASSERT_TRUE(StartMap(map, "arena"));
    }
    int Join(const std::string& name, const std::string& auth = {}) {
        // The model name "blue" comes back in the crosshair text "(blue)" further down. The slot
        // check is non-fatal because Join returns a value, which rules out ASSERT here.
        const int slot = S().AddClient(name, {{"model", "blue"}}, false, auth);
        EXPECT_GT(slot, 0);
        // The three frames let the join go through before the caller looks at the player or his
        // messages; tests that count time start from here, not from zero.
        RunFrames(3);
        return slot;
    }
    std::vector<std::string> LogLines() { return S().Logs().LogLines(); }
    // Matches a whole recorded line, so the closing newline has to be part of the argument.
    bool Logged(const std::string& line) {
        const auto& lines = S().Logs().LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Messages recorded without a name are told apart by their type number. The total covers the
    // whole recording, so an expected 1 also proves that no earlier intermission was sent.
    int Intermissions() {
        int n = 0;
        for (const host::RecordedMessage& m : S().Msgs().All())
            if (m.name.empty() && m.type == SVC_INTERMISSION) ++n;
        return n;
    }
    std::string Cvar(const char* name) { return S().Engine().GetCvarString(name); }
    // Every TextMsg text sent to all clients, in order.
    std::vector<std::string> TextsToAll() {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg")) {
            if (m->dest != MSG_ALL) continue;
            // A message without this field yields a null pointer and adds nothing to the list.
            if (const host::MessageWrite* w = host::Messages::Field(*m, "message")) texts.push_back(w->text);
        }
        return texts;
    }
    // Returns the recorder's own list by reference, so each call sees requests added by the frames
    // run in between.
    std::vector<host::LevelChangeRecord>& LevelChanges() { return R().levelChanges; }
    // The HUD texts (the text effect) a client got, in order.
    std::vector<std::string> HudTexts(int slot) {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot)) {
            // The empty check must come before writes[0]. The first value written in a temporary
            // effect is its kind, which picks the text effect out of the others.
            if (!m->name.empty() || m->type != SVC_TEMPENTITY || m->writes.empty() || m->writes[0].ivalue != 29) continue;
            if (const host::MessageWrite* w = host::Messages::Field(*m, "text")) texts.push_back(w->text);
        }
        return texts;
    }
    // Centre prints (TextMsg kind 4) a client got, in order.
    std::vector<std::string> CentrePrints(int slot) {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot))
            if (m->name == "TextMsg" && m->writes.at(0).ivalue == 4) texts.push_back(m->writes.at(1).text);
        return texts;
    }
    // Temporary effects of one kind sent since a frame.
    int Effects(int kind, int sinceFrame) {
        // The starting frame itself counts. Callers take S().Frame() just before running on, so
        // effects from earlier phases of the same test stay out.
        int n = 0;
        for (const host::RecordedMessage& m : S().Msgs().All())
            if (m.name.empty() && m.type == SVC_TEMPENTITY && m.frame >= sinceFrame && !m.writes.empty() &&
                m.writes[0].ivalue == kind)
                ++n;
        return n;
    }
};

TEST_F(DeathmatchTest, AJoiningPlayerIsAnnouncedLoggedAndToldTheScores) {
    StartArena();
    const int a = Join("alice", "NET_0:1:11");
    // Set before bob joins: his score rows are sent on joining, and the 3 is what tells alice's
    // row from a default one.
    S().Edict(a)->vars.frags = 3;
    const int b = Join("bob", "NET_0:1:22");

    // The user id stands twice in the line, on both sides of the auth string, and is read from the
    // host because its value is not fixed by the test.
    EXPECT_TRUE(Logged("\"alice<" + std::to_string(S().UserId(a)) + "><NET_0:1:11><" +
                       std::to_string(S().UserId(a)) + ">\" entered the game\n"));
    const auto texts = TextsToAll();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "bob has joined the game\n"), texts.end());

    // The newcomer's own zero line first, then a line for every player.
    std::vector<std::vector<int>> scores;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(b)) {
        // Keeps rows addressed to bob alone; score updates broadcast to everyone would otherwise
        // mix into the order checked below.
        if (m->name != "ScoreInfo" || m->dest != MSG_ONE) continue;
        std::vector<int> row;
        for (const host::MessageWrite& w : m->writes) row.push_back(w.ivalue);
        scores.push_back(row);
    }
    // Bob's own zero row plus one row for each of the two players makes three. The check is fatal
    // because scores[0] is read next.
    ASSERT_GE(scores.size(), 3u);
    EXPECT_EQ(scores[0], (std::vector<int>{b, 0, 0, 0, 0}));
    EXPECT_NE(std::find(scores.begin(), scores.end(), std::vector<int>{a, 3, 0, 0, 0}), scores.end());

    std::vector<int> gameModes;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(b))
        if (m->name == "GameMode") gameModes.push_back(m->writes.at(0).ivalue);
    // Comparing the whole list also requires that the mode was sent exactly once.
    EXPECT_EQ(gameModes, std::vector<int>{0});
    bool serverName = false;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(b))
        serverName = serverName || (m->name == "ServerName" && m->writes.at(0).text == Cvar("hostname"));
    EXPECT_TRUE(serverName);
}

TEST_F(DeathmatchTest, ALeavingPlayerIsLogged) {
    StartArena();
    const int a = Join("alice", "NET_0:1:11");
    // Read while alice is still connected, since the expected log line is put together after she
    // has been dropped.
    const int id = S().UserId(a);
    S().DropClient(a);
    RunFrames(2);
    EXPECT_TRUE(Logged("\"alice<" + std::to_string(id) + "><NET_0:1:11><" + std::to_string(id) +
                       ">\" disconnected\n"));
}

TEST_F(DeathmatchTest, TheFragLimitEndsTheMatchAndTheIntermissionEndsInTheNextMap) {
    S().Command("mp_fraglimit 20");
    S().Command("mp_chattime 3");
    StartArena();
    const int a = Join("alice");
    Join("bob");
    // 15 of 20 frags leaves 5, which the game publishes in mp_fragsleft without ending the match.
    S().Edict(a)->vars.frags = 15;
    RunFrames(3);
    EXPECT_EQ(Cvar("mp_fragsleft"), "5");
    EXPECT_EQ(Intermissions(), 0);

    // The next map has to be named before the limit is reached, so that the change at the end of
    // the intermission finds it.
    S().Command("sr_nextmap sorrel_box");
    S().Edict(a)->vars.frags = 20;
    RunFrames(1);
    EXPECT_EQ(Intermissions(), 1) << "the player reaching the limit starts the intermission";
    RunFrames(100);
    EXPECT_EQ(Intermissions(), 1) << "only once";
    EXPECT_TRUE(LevelChanges().empty()) << "no button pressed within the chat time";

    // A press ends it once the chat time is over.
    S().SetInput(a, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    // The button is down for two frames and then released, while the change is expected later. The
    // press therefore has to be remembered until the chat time has run out, not held.
    RunFrames(2);
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(300);
    // Exactly one request, because here the host carries the change out; with performLevelChanges
    // off, as in the next test, the request repeats.
    ASSERT_EQ(LevelChanges().size(), 1u);
    EXPECT_EQ(LevelChanges()[0].map, "sorrel_box");
    EXPECT_EQ(LevelChanges()[0].landmark, "");
    EXPECT_TRUE(Saw("CHANGE LEVEL: sorrel_box\n"));
    // Runs on into the new map, to show that the change really happened and raised no engine
    // errors.
    RunFrames(5);
    EXPECT_EQ(R().MapName(), "sorrel_box");
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(DeathmatchTest, WithoutAPressTheLevelChangesTwoMinutesAfterTheIntermissionBegan) {
    S().Command("mp_timelimit 0.05");  // three seconds
    S().Command("mp_chattime 500");
    // Requests are recorded but not carried out, so the arena stays loaded and the game keeps
    // asking; hence the check below for a non-empty list instead of one entry.
    R().performLevelChanges = false;
    StartArena();
    Join("alice");
    // The frame counts need a frame of about a hundredth of a second: 150 frames must stay under
    // the three-second limit, and 350 in total must pass it.
    RunFrames(150);
    EXPECT_EQ(Intermissions(), 0);
    RunFrames(200);
    ASSERT_EQ(Intermissions(), 1) << "the time limit ends the match";
    EXPECT_EQ(Cvar("mp_chattime"), "120") << "written back corrected";
    // The chat time is corrected at both ends, 500 to 120 and 0 to 1. Lowering it during the
    // intermission must not bring the change forward, as nobody presses a button.
    S().Command("mp_chattime 0");
    RunFrames(100);
    EXPECT_EQ(Cvar("mp_chattime"), "1");
    // The intermission began a second or more before this wait, so 115 further seconds stop just
    // short of the two minutes and the ten after them go past.
    S().RunSeconds(115);
    EXPECT_TRUE(LevelChanges().empty());
    S().RunSeconds(10);
    ASSERT_FALSE(LevelChanges().empty()) << "asked every frame until the engine changes the level";
    EXPECT_EQ(LevelChanges()[0].map, "sorrel_cistern") << "a map outside the cycle is followed by its first map";
}

TEST_F(DeathmatchTest, TheTimeLeftIsPublishedAndNoLimitNeverEndsTheMatch) {
    S().Command("mp_timelimit 10");
    StartArena();
    Join("alice");
    RunFrames(10);
    // Ten minutes are 600 seconds; the lower bound of 598 leaves room for the frames already run
    // since the map started.
    const int left = std::stoi(Cvar("mp_timeleft"));
    EXPECT_GE(left, 598);
    EXPECT_LE(left, 600);
    EXPECT_EQ(Cvar("mp_fragsleft"), "0") << "no frag limit";

    // Taking the limit away on a running map must put the published time at 0 without that zero
    // being read as time run out, so thirty more seconds pass without an intermission.
    S().Command("mp_timelimit 0");
    RunFrames(10);
    EXPECT_EQ(Cvar("mp_timeleft"), "0");
    S().RunSeconds(30);
    EXPECT_EQ(Intermissions(), 0);
}

// Each value in its own process: the module loads once per process.
class BadLimit : public DeathmatchTest, public ::testing::WithParamInterface<const char*> {};

// The same odd value goes into both limits before the map starts: a negative number, a word, a
// number too large for an int and a not-a-number, which compares false with everything.
TEST_P(BadLimit, EndsNothingAtOnceAndTheFragLimitStillWorks) {
    S().Command(std::string("mp_timelimit ") + GetParam());
    S().Command(std::string("mp_fraglimit ") + GetParam());
    StartArena();
    const int a = Join("alice");
    RunFrames(100);
    EXPECT_EQ(Intermissions(), 0);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());

    // A usable limit set on the running map must work at once. The total of 1 also shows that the
    // odd value had not started an intermission earlier.
    S().Command("mp_fraglimit 2");
    S().Edict(a)->vars.frags = 2;
    RunFrames(2);
    EXPECT_EQ(Intermissions(), 1);
}

// Tests are named by index because gtest names take only letters, digits and underscores, which
// "-1" breaks.
INSTANTIATE_TEST_SUITE_P(Values, BadLimit, ::testing::Values("-1", "abc", "1e30", "nan"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

TEST_F(DeathmatchTest, AnUnsafeNextMapFallsBackToTheCurrentMap) {
    S().Command("mp_fraglimit 1");
    S().Command("mp_chattime 1");
    R().performLevelChanges = false;
    StartArena();
    const int a = Join("alice");
    // The semicolon separates console commands, so a name passed on unchecked would run "quit" as
    // a command of its own. The name must be refused with an alert and the current map used
    // instead.
    S().Command("sr_nextmap \"x;quit\"");
    S().Edict(a)->vars.frags = 1;
    // No button is pressed, so the wait has to outlast the two minutes after which the
    // intermission ends by itself.
    S().RunSeconds(125);
    ASSERT_FALSE(LevelChanges().empty());
    EXPECT_EQ(LevelChanges()[0].map, "arena");
    EXPECT_FALSE(Alerts(4).empty());
    EXPECT_FALSE(S().QuitRequested());
}

// The length of the text written, the number of MOTD messages expected for it, and the size of the
// last one.
struct MotdCase {
    int length;
    int chunks;
    int lastLength;
};

class Motd : public WithGameDir<DeathmatchTest>, public ::testing::WithParamInterface<MotdCase> {};

TEST_P(Motd, GoesInChunksOfSixtyUpTo1536Characters) {
    const MotdCase& c = GetParam();
    std::string text;
    // The alphabet repeats every 26 letters and a chunk holds 60, so neighbouring chunks start at
    // different letters: the first at 'a', the second at 'i'. A swapped or dropped neighbour shows
    // up in the joined text.
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // The file must exist before the map starts and alice joins, since the text is sent to her on
    // joining.
    game_.Put("motd.txt", text);
    StartArena();
    const int a = Join("alice");
    std::vector<const host::RecordedMessage*> chunks;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(a))
        if (m->name == "MOTD") chunks.push_back(m);
    ASSERT_EQ(static_cast<int>(chunks.size()), c.chunks);
    bool named = false;
    for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(a)) named = named || m->name == "ServerName";
    EXPECT_TRUE(named) << "the server's name goes whether or not there is a text";
    // The empty text ends here, after the check that the server name was still sent; chunks.back()
    // below needs at least one element.
    if (chunks.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // The first value of a chunk is 1 on the last one and 0 before it, which tells the client
        // that the text is complete.
        EXPECT_EQ(chunks[i]->writes.at(0).ivalue, i + 1 == chunks.size() ? 1 : 0);
        joined += chunks[i]->writes.at(1).text;
    }
    EXPECT_EQ(static_cast<int>(chunks.back()->writes.at(1).text.size()), c.lastLength);
    // Compares just as much as arrived, because a long text is cut; the chunk count and last
    // length above pin down where.
    EXPECT_EQ(joined, text.substr(0, joined.size()));
}

// 100 characters make 60 + 40. For 2000, 25 chunks carry 1500, still below 1536, so a 26th goes
// out in full: 1560 characters arrive and the last chunk is 60, not 36.
INSTANTIATE_TEST_SUITE_P(Lengths, Motd, ::testing::Values(MotdCase{100, 2, 40}, MotdCase{2000, 26, 60}, MotdCase{0, 0, 0}),
                         [](const ::testing::TestParamInfo<MotdCase>& info) { return std::to_string(info.param.length); });

TEST_F(DeathmatchTest, ConfigScriptsWithUnsafeNamesAreNotRun) {
    S().Command("servercfgfile \"x;quit\"");
    StartArena();
    // This loop also passes when no command was issued, so the alert checked after it is what
    // shows that the name was seen and refused.
    for (const std::string& command : S().ServerCommands()) EXPECT_EQ(command.find("quit"), std::string::npos);
    EXPECT_FALSE(Alerts(4).empty());
    EXPECT_FALSE(S().QuitRequested());
}


TEST_F(DeathmatchTest, AFreshSpawnGlowsCountsDownAndLooksNormalOnceProtectionEnds) {
    StartArena();  // 10 s of spawn protection
    const int a = Join("alice");
    // A reference into the live entity, so the later checks read its state after the frames run in
    // between.
    const entvars_s& v = S().Edict(a)->vars;
    EXPECT_EQ(v.rendermode, 5);
    EXPECT_EQ(v.renderfx, 16);
    EXPECT_EQ(v.renderamt, 255);
    RunFrames(30);
    const auto texts = HudTexts(a);
    // About a third of a second into the ten, the countdown already shows 9 whole seconds left.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Spawn Protection: 9 seconds"), texts.end());
    S().RunSeconds(10);
    EXPECT_EQ(v.rendermode, 0);
    EXPECT_EQ(v.renderfx, 0);
    EXPECT_EQ(v.renderamt, 0);
    EXPECT_EQ(HudTexts(a).back(), "") << "the protection text is cleared";
}

TEST_F(DeathmatchTest, WithoutSpawnEffectsThereIsNoSpawnProtection) {
    S().Command("sr_spawneffects 0");
    StartArena();
    const int a = Join("alice");
    RunFrames(30);
    EXPECT_EQ(S().Edict(a)->vars.rendermode, 0);
    for (const std::string& t : HudTexts(a)) EXPECT_EQ(t.find("Spawn Protection"), std::string::npos);
}

TEST_F(DeathmatchTest, TypingProtectionHoldsWhileIdleFacingAWallAndEndsOnAButton) {
    // Turns spawn protection off, so its glow and text play no part in the test.
    S().Command("sr_spawnkilltime 0");
    StartArena();
    const int a = Join("alice");
    S().SetPos(a, Vector(480, 0, 36), Vector(0, 0, 0));  // the wall 32 units ahead
    // A short press marks the last activity, so the idle time counts from a known moment, the
    // release.
    S().SetInput(a, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    RunFrames(2);
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 0, 0));
    const int idle = S().Frame();
    // 350 frames stay under the four idle seconds and the 200 after them go past, leaving about a
    // second and a half of effects to count.
    RunFrames(350);
    EXPECT_EQ(Effects(TE_BUBBLES, idle), 0) << "not typing before four idle seconds";
    RunFrames(200);
    EXPECT_GT(Effects(TE_BUBBLES, idle), 5) << "a cloud of bubbles at the tick rate";
    EXPECT_GT(Effects(17, idle), 2) << "and a flare every second tick";

    // Cleared so that an alert found below can only come from the button press.
    S().ClearSounds();
    S().SetInput(a, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(2);
    bool alert = false;
    for (const host::SoundRecord& s : S().Sounds())
        alert = alert || (s.entity == a && s.sample == "fvox/alert.wav" && s.channel == CHAN_VOICE);
    EXPECT_TRUE(alert) << "leaving typing is announced";
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 0, 0));
    const int back = S().Frame();
    // Counted from the release, 300 frames are again under four seconds, so a return to typing
    // cannot blur the result.
    RunFrames(300);
    EXPECT_EQ(Effects(TE_BUBBLES, back), 0);
}

// The typing camera: once typing, the client views through a camera point
// above the player facing the other way, with a wide field; a button puts
// his own view back and the camera goes at its next think.
TEST_F(DeathmatchTest, ATypingPlayerViewsThroughACameraAboveHimUntilHePressesAButton) {
    for (const char* typecam : {"1", "0"}) {
        S().Command(std::string("sr_typecam ") + typecam);
        S().Command("sr_spawnkilltime 0");
        StartArena();
        const int a = Join("alice");
        S().SetPos(a, Vector(480, 0, 36), Vector(0, 30, 0));  // the wall ahead
        S().SetInput(a, 0, 0, 0, IN_USE, Vector(0, 30, 0));
        RunFrames(2);
        S().SetInput(a, 0, 0, 0, 0, Vector(0, 30, 0));
        // Marks the end of the engine call list, so the SetView search below skips calls made
        // while joining.
        const std::size_t before = R().calls.size();
        RunFrames(550);
        const std::vector<edict_s*> cameras = S().FindByClass("campoint");
        if (std::string(typecam) == "0") {
            EXPECT_TRUE(cameras.empty());
            EXPECT_EQ(S().Edict(a)->vars.field_of_view, 0.f);
            continue;
        }
        ASSERT_EQ(cameras.size(), 1u) << "one camera while typing";
        const entvars_s& cam = cameras[0]->vars;
        const entvars_s& v = S().Edict(a)->vars;
        EXPECT_EQ(cam.origin, v.origin + Vector(0, 0, 40));
        // The player looks along yaw 30, so the camera faces 210, back over him.
        EXPECT_FLOAT_EQ(cam.angles.y, v.angles.y + 180);
        EXPECT_EQ(cam.owner, S().Edict(a));
        EXPECT_EQ(v.field_of_view, 140.f);
        // The loop keeps the last matching call, the view in force at the end; -1 means that there
        // was none. The first argument is the client, the second the entity he looks through.
        int viewedThrough = -1;
        for (std::size_t i = before; i < R().calls.size(); ++i)
            if (R().calls[i].name == "SetView" && R().calls[i].args[0] == a) viewedThrough = static_cast<int>(R().calls[i].args[1]);
        EXPECT_EQ(viewedThrough, S().EdictNumber(cameras[0]));

        const std::size_t typing = R().calls.size();
        S().SetInput(a, 0, 0, 0, IN_ATTACK, Vector(0, 30, 0));
        // The view returns on the press, but the camera removes itself at its next think, so a few
        // more frames are needed before it is gone.
        RunFrames(20);
        S().SetInput(a, 0, 0, 0, 0, Vector(0, 30, 0));
        int viewBack = -1;
        for (std::size_t i = typing; i < R().calls.size(); ++i)
            if (R().calls[i].name == "SetView" && R().calls[i].args[0] == a) viewBack = static_cast<int>(R().calls[i].args[1]);
        EXPECT_EQ(viewBack, a) << "his own view again";
        EXPECT_EQ(S().Edict(a)->vars.field_of_view, 0.f);
        EXPECT_TRUE(S().FindByClass("campoint").empty()) << "the camera went when he stopped typing";
    }
}

// A camera point keeps nothing of a player who left: it goes at its next
// think, and the next client in his slot is neither followed nor viewed through it.
TEST_F(DeathmatchTest, ATypingPlayersCameraGoesWhenHeLeavesAndNobodyInHisSlotIsFollowed) {
    S().Command("sr_typecam 1");
    S().Command("sr_spawnkilltime 0");
    StartArena();
    const int a = Join("alice");
    S().SetPos(a, Vector(480, 0, 36), Vector(0, 30, 0));  // the wall ahead
    S().SetInput(a, 0, 0, 0, IN_USE, Vector(0, 30, 0));
    RunFrames(2);
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 30, 0));
    RunFrames(550);
    ASSERT_EQ(S().FindByClass("campoint").size(), 1u) << "typing, seen through the camera";
    edict_s* camera = S().FindByClass("campoint")[0];
    // Copied before the drop, because the camera entity is removed and its memory may no longer
    // hold this position.
    const Vector left = camera->vars.origin;
    S().DropClient(a);
    RunFrames(2);
    EXPECT_TRUE(S().FindByClass("campoint").empty()) << "the camera went with him";
    const std::size_t calls = R().calls.size();
    const int b = Join("bob");
    EXPECT_EQ(b, a) << "bob takes the slot alice left";
    // Bob stands where alice stood, so a camera still following the slot would sit at the
    // remembered position. Fifty frames are too few for him to count as typing and get a camera of
    // his own.
    S().SetPos(b, Vector(480, 0, 36), Vector(0, 30, 0));
    RunFrames(50);
    // Bob may get no SetView at all; if he does, it must point at himself.
    for (std::size_t i = calls; i < R().calls.size(); ++i) {
        if (R().calls[i].name == "SetView" && R().calls[i].args[0] == b) {
            EXPECT_EQ(R().calls[i].args[1], b);
        }
    }
    for (edict_s* e : S().FindByClass("campoint")) EXPECT_NE(e->vars.origin, left);
    EXPECT_TRUE(S().LevelActive());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(DeathmatchTest, LookingIntoTheRoomIsNotTyping) {
    S().Command("sr_spawnkilltime 0");
    StartArena();
    const int a = Join("alice");
    S().SetPos(a, Vector(0, 0, 36), Vector(0, 0, 0));  // 500 units of room ahead
    S().SetInput(a, 0, 0, 0, IN_USE, Vector(0, 0, 0));
    RunFrames(2);
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 0, 0));
    const int idle = S().Frame();
    // Longer than the 550 frames that start typing in front of a wall, so the open view is what
    // prevents it here.
    RunFrames(600);
    EXPECT_EQ(Effects(TE_BUBBLES, idle), 0);
}

TEST_F(DeathmatchTest, APlayerUnderTheCrosshairIsIdentifiedWithHisState) {
    StartArena();
    const int a = Join("alice");
    const int b = Join("bob");
    S().SetPos(b, Vector(100, 0, 36), Vector(0, 180, 0));
    S().SetPos(a, Vector(-100, 0, 36), Vector(0, 0, 0));
    S().SetInput(a, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(1);
    // Remembers how many prints there were, so prints[before] is the first one made after the two
    // face each other.
    const std::size_t before = CentrePrints(a).size();
    RunFrames(20);
    const auto prints = CentrePrints(a);
    ASSERT_GT(prints.size(), before);
    // Name, model and state in turn. The state reads as a fresh spawn because bob's default
    // protection is still running.
    EXPECT_EQ(prints[before], "-bob-\n(blue)\n\nFresh Spawn! DO NOT SHOOT!");

    // With names off and protection over, both parts of the text fall away and just the line break
    // remains.
    S().Command("sr_playerid 0");
    S().Command("sr_spawnkilltime 0");
    RunFrames(20);
    EXPECT_EQ(CentrePrints(a).back(), "\n") << "only the state text, here empty";
}


TEST_F(DeathmatchTest, ASpawnPointWithATargetFiresItForTheSpawningPlayer) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    map.PointEntity("info_player_deathmatch", Vector(0, 0, 36), {{"target", "welcome"}});
    ASSERT_TRUE(StartMap(map, "welcome"));
    Join("alice");
    const auto dev = Alerts(2);
    // Nothing in the map bears the name "welcome", so the developer alert is the evidence of the
    // firing. Exactly one is expected, for alice's single spawn.
    EXPECT_EQ(std::count(dev.begin(), dev.end(), "Firing: (welcome)\n"), 1);
}

class Runes : public DeathmatchTest {
protected:
    // Only the crowbar rune, lasting two seconds and back after three.
    void SetUp() override {
        DeathmatchTest::SetUp();
        // Switches the other five kinds off, so every rune entity found belongs to the crowbar
        // kind.
        for (const char* kind : {"gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + kind + " 0");
        S().Command("sr_rune_cbar_t 2");
        S().Command("sr_rune_cbar_r 3");
    }
    // A small room with one start: the rune comes back right onto it.
    void StartCell() {
        host::MapBuilder map;
        map.Room(Vector(-128, -128, 0), Vector(128, 128, 128));
        map.PointEntity("info_player_deathmatch", Vector(0, 0, 36));
        ASSERT_TRUE(StartMap(map, "cell"));
    }
    std::vector<edict_s*> RuneEntities() { return S().FindByClass("rune"); }
};

TEST_F(Runes, TheFirstSpawnMakesTheRunesHiddenAtTheFirstStart) {
    S().Command("sr_rune_cbar 2.5");  // 0, 1 and 2 are below 2.5
    StartCell();
    Join("alice");
    const auto runes = RuneEntities();
    ASSERT_EQ(runes.size(), 3u);
    for (edict_s* e : runes) {
        EXPECT_TRUE(e->vars.effects & EF_NODRAW) << "hidden until it materializes";
        EXPECT_EQ(e->vars.renderfx, 19);
        EXPECT_EQ(e->vars.rendercolor, Vector(255, 20, 20));
        EXPECT_EQ(e->vars.movetype, MOVETYPE_BOUNCE);
        EXPECT_EQ(e->vars.solid, SOLID_TRIGGER);
    }
    // A second spawn on the same map must leave the count at three.
    Join("bob");
    EXPECT_EQ(RuneEntities().size(), 3u) << "only the map's first spawn makes runes";
}

// A rune is live from its creation: the player standing on the start
// catches it before it ever shows.
TEST_F(Runes, ARuneIsCaughtGivesItsLookAndTextEndsAndComesBack) {
    // A protected player cannot take a rune, as the next test shows, so the catch at the spawn
    // needs protection off.
    S().Command("sr_spawnkilltime 0");
    S().Command("sr_guns \"\"");  // no crowbar picked up at the spawn: the one pick-up sound is the rune's
    StartCell();
    S().ClearSounds();
    const int a = Join("alice");
    const entvars_s& v = S().Edict(a)->vars;
    RunFrames(5);
    ASSERT_EQ(v.renderfx, 19) << "caught";
    EXPECT_EQ(v.rendercolor, Vector(255, 20, 20));
    EXPECT_EQ(v.renderamt, 10);
    const auto texts = HudTexts(a);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SUPER CROWBAR\nIncreased crowbar damage / infinite throws."),
              texts.end());
    // Counts plays since the sounds were cleared, reading the list afresh on each call; a negative
    // entity matches a sound from anyone.
    auto played = [this](const std::string& sample, int entity) {
        return std::count_if(S().Sounds().begin(), S().Sounds().end(), [&](const host::SoundRecord& s) {
            return s.sample == sample && (entity < 0 || s.entity == entity);
        });
    };
    EXPECT_EQ(played("items/gunpickup2.wav", a), 1);
    ASSERT_EQ(RuneEntities().size(), 1u);
    EXPECT_TRUE(RuneEntities()[0]->vars.effects & EF_NODRAW) << "the caught rune hides";

    // Counted from the catch, just over two seconds have passed: the effect is over, but the rune
    // is not due until three. One more second brings it back, so the return time runs from the
    // catch and not from the end of the effect, which would make five.
    S().RunSeconds(2.1f);
    EXPECT_EQ(v.renderfx, 0) << "the rune's two seconds are over";
    EXPECT_EQ(v.renderamt, 0);
    EXPECT_EQ(played("items/suitchargeok1.wav", -1), 0) << "not back yet";
    S().RunSeconds(1.0f);
    EXPECT_EQ(played("items/suitchargeok1.wav", -1), 1) << "back after three seconds";
    EXPECT_EQ(v.renderfx, 19) << "right onto the start, and caught again";
    EXPECT_EQ(played("items/gunpickup2.wav", a), 2);
}

TEST_F(Runes, AProtectedFreshSpawnCannotTakeARune) {
    StartCell();  // 10 s of spawn protection
    const int a = Join("alice");
    // Four seconds on the start where the rune lies, well within the ten of protection. The glow
    // of protection has another renderfx value, so 19 would mean a catch.
    S().RunSeconds(4);
    EXPECT_NE(S().Edict(a)->vars.renderfx, 19);
    for (const std::string& t : HudTexts(a)) EXPECT_EQ(t.find("SUPER CROWBAR"), std::string::npos);
}

TEST_F(Runes, AMapWithoutDeathmatchStartsHasNoRunes) {
    host::MapBuilder map;
    map.Room(Vector(-128, -128, 0), Vector(128, 128, 128));
    // The player can still spawn here, but there is no deathmatch start to put a rune on, which
    // must be passed over without engine errors.
    map.PointEntity("info_player_start", Vector(0, 0, 36));
    ASSERT_TRUE(StartMap(map, "nostarts"));
    Join("alice");
    S().RunSeconds(3);
    EXPECT_TRUE(RuneEntities().empty());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

}  // namespace
}  // namespace host_test
