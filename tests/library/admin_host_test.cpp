// The operator's server commands through the loaded library: the texts to
// everyone and to one player with their log lines, the announcer, the
// spawn-point marks, items created, removed, deleted and replaced (and a
// saved game taken afterwards), a player's record, the llama; and that a
// client cannot run any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Types the operator's commands at the server and compares the exact console, log, chat and client
// command texts, and the entities left in the level. Tests build a level from Hall, start it, join
// players, call Forget to drop earlier output, run the command and then read the results. Removal
// takes effect over a frame, so entity counts are usually read after RunFrames, and Lying already
// leaves out what is marked to go. The last test sends the same commands from a client and expects
// no effect.
constexpr char kMark = '\x02';
// The identity that opens an expected log line, quotes included; the word say and the quoted text
// follow it.
const std::string kAdminId = "\"ADMIN<-1><-1><>\"";

// Holds the hall, the join helper and the readers of recorded output. The readers for console and
// log return references into the live logs, so Forget empties what they refer to.
class AdminTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Set before a map exists, since each test starts its own map after SetUp.
        S().Command("deathmatch 1");
        S().Command("sr_runemask 0");
    }
    // A long hall: the world origin in the middle, items near it and one
    // beyond 4096 units.
    host::MapBuilder Hall() {
        host::MapBuilder map;
        // The hall reaches x 4600, which leaves room for an item at x 4400, outside the 4096 units
        // that the remove command covers around the origin.
        map.Room(Vector(-4600, -512, 0), Vector(4600, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(300, 0, 36));
        map.PointEntity("info_player_deathmatch", Vector(100, 200, 36));
        return map;
    }
    int Join(const std::string& name) {
        const int slot = S().AddClient(name, {{"model", "blue"}});
        // A helper that returns a value cannot use ASSERT, so a failed join is recorded here and
        // the test goes on with the slot it got.
        EXPECT_GT(slot, 0);
        RunFrames(3);
        return slot;
    }
    // The edict is used without a check, so the slot must come from a successful Join.
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // Chat-area texts (TextMsg kind 3) a client got, in order.
    std::vector<std::string> ChatTexts(int slot) {
        std::vector<std::string> texts;
        // The first write is the kind and the second the text, so the size is checked before
        // either is read.
        for (const host::RecordedMessage* m : S().ClientMessages(slot))
            if (m->name == "TextMsg" && m->writes.size() > 1 && m->writes[0].ivalue == 3) texts.push_back(m->writes[1].text);
        return texts;
    }
    const std::vector<std::string>& Console() { return S().Logs().ConsoleOutput(); }
    const std::vector<std::string>& LogLines() { return S().Logs().LogLines(); }
    void Forget() {
        // Output accumulates over a test, and the exact list comparisons need it emptied first.
        // Traces, server commands and client commands are not touched here; tests clear those
        // separately or compare counts.
        S().Logs().Clear();
        S().Msgs().Clear();
    }
    std::vector<edict_s*> Lying(const std::string& className) {
        std::vector<edict_s*> lying;
        // An item in a player's hands has an owner, and a removed one carries FL_KILLME until its
        // edict goes. Neither counts as lying in the level.
        for (edict_s* e : S().FindByClass(className))
            if (!e->vars.owner && !(static_cast<int>(e->vars.flags) & FL_KILLME)) lying.push_back(e);
        return lying;
    }
    std::string Uid(int slot) { return std::to_string(S().UserId(slot)); }
};

// ---- "s" and "w" ---------------------------------------------------------------------------

TEST_F(AdminTest, SayReachesEveryoneWithItsPrefixEchoAndLogLineAndIsCutAt126) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    struct Case {
        std::string line;
        std::string text;  // what follows the prefix in the message and the log line
    };
    // The text is cut to fit the message: the mark (1), the prefix (8) and 117 characters make
    // 126, and the newline brings it to 127.
    const std::string longText(200, 'x');
    const Case cases[] = {
        {"s hello there", "hello there"},
        // Quotes stay; '%' and ';' inside them are text, not directives or commands.
        {"s \"50% off; %s %n quit\"", "\"50% off; %s %n quit\""},
        {"s " + longText, std::string(117, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        // Forget does not reset the server commands, so the count is taken before the line runs
        // and compared afterwards.
        const std::size_t commands = S().ServerCommands().size();
        S().Command(c.line);
        const std::string message = std::string(1, kMark) + "<ADMIN> " + c.text + "\n";
        EXPECT_LE(message.size(), 127u);
        EXPECT_EQ(ChatTexts(alice), std::vector<std::string>{message});
        EXPECT_EQ(ChatTexts(bob), std::vector<std::string>{message});
        EXPECT_EQ(Console(), std::vector<std::string>{message});
        // The log line carries the text without the mark and the prefix, but cut at the same place
        // as the message.
        EXPECT_EQ(LogLines(), std::vector<std::string>{kAdminId + " say \"" + c.text + "\"\n"});
        // An unchanged count shows that the quit after the semicolon stayed text and was not
        // queued as a command.
        EXPECT_EQ(S().ServerCommands().size(), commands);
        EXPECT_FALSE(S().QuitRequested());
    }
}

TEST_F(AdminTest, ControlCharactersReachTheChatAsTypedAndTheLogLineAsBlanks) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    Forget();
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the b and e of bell are such digits.
    S().Command("s \"tab\there\x01" "bell\"");
    const std::string text = "\"tab\there\x01" "bell\"";
    EXPECT_EQ(ChatTexts(alice), std::vector<std::string>{std::string(1, kMark) + "<ADMIN> " + text + "\n"});
    ASSERT_EQ(LogLines().size(), 1u);
    const std::string& line = LogLines()[0];
    // The search includes \x02, so the chat mark must not reach the log either.
    EXPECT_EQ(line.find_first_of("\t\x01\x02"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(AdminTest, SayWithNothingButBlanksSendsNothing) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    Forget();
    S().Command("s      ");
    EXPECT_TRUE(ChatTexts(alice).empty());
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(AdminTest, WhisperReachesOnlyItsPlayerFromTheWordAfterTheId) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    Forget();
    S().Command("w " + Uid(bob) + " hello there");
    const std::string message = std::string(1, kMark) + "<ADMIN>(whispers) hello there\n";
    EXPECT_EQ(ChatTexts(bob), std::vector<std::string>{message});
    EXPECT_TRUE(ChatTexts(alice).empty());
    EXPECT_EQ(Console(), std::vector<std::string>{message});
    // The log names the receiver in front of the text, where the message itself says only that it
    // is whispered.
    EXPECT_EQ(LogLines(), std::vector<std::string>{kAdminId + " say \"(to bob) hello there\"\n"});

    // A long text is cut so that the message holds 126 characters.
    Forget();
    S().Command("w " + Uid(bob) + " " + std::string(200, 'y'));
    ASSERT_EQ(ChatTexts(bob).size(), 1u);
    // The longer prefix leaves less room: the mark (1), the prefix (18) and 107 characters again
    // make 126 before the newline.
    EXPECT_EQ(ChatTexts(bob)[0], std::string(1, kMark) + "<ADMIN>(whispers) " + std::string(107, 'y') + "\n");
}

TEST_F(AdminTest, WhisperToNobodyOrWithoutASpaceSendsNothing) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    // The id is taken while bob is still connected; after the drop it belongs to no player.
    const std::string left = Uid(bob);
    S().DropClient(bob);
    RunFrames(2);
    struct Case {
        std::string line;
        std::vector<std::string> console;
    };
    // The second field is the whole console output expected. A bad id is answered with a refusal,
    // and so is a name in its place, while the line without a space ends silently.
    const Case cases[] = {
        {"w " + left + " are you there", {"Invalid Player UID.\n"}},
        {"w 99 hello", {"Invalid Player UID.\n"}},
        {"w alice hello", {"Invalid Player UID.\n"}},
        // The words are apart, but the argument text holds no space.
        {"w " + Uid(alice) + "\thello", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        S().Command(c.line);
        EXPECT_EQ(Console(), c.console);
        EXPECT_TRUE(ChatTexts(alice).empty());
        EXPECT_TRUE(LogLines().empty());
    }
}

// ---- the announcer ---------------------------------------------------------------------------

TEST_F(AdminTest, SpeakSendsEveryClientTheSentenceWithoutItsQuotesOrCommandBreaks) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    struct Case {
        std::string line;
        std::string command;
    };
    // Quotes and semicolons are taken out of the words before one new pair of quotes is put around
    // them, so the client gets a single speak command. The text between the quotes is held to 126
    // characters.
    const Case cases[] = {
        {"sspeak \"deeoo warning\"", "speak \"deeoo warning\"\n"},
        {"sspeak \"deeoo; quit\"", "speak \"deeoo quit\"\n"},
        {"sspeak warning \"now\" please", "speak \"warning now please\"\n"},
        {"sspeak " + std::string(300, 'a'), "speak \"" + std::string(126, 'a') + "\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Sent commands are kept for the whole test, so the check is for one more than before. The
        // count is alice's but serves for both, which holds as long as both clients have been sent
        // equally many.
        const std::size_t before = S().ClientCommandsSent(alice).size();
        S().Command(c.line);
        for (int slot : {alice, bob}) {
            const std::vector<std::string> sent = S().ClientCommandsSent(slot);
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), c.command);
        }
    }
    EXPECT_FALSE(S().QuitRequested());
}

// ---- spawn-point marks ---------------------------------------------------------------------------

TEST_F(AdminTest, MarkingSpawnPointsLooksForTheFloorBelowEach) {
    host::MapBuilder map = Hall();
    map.Box(Vector(60, 160, 0), Vector(140, 240, 20));  // a step under the third start
    ASSERT_TRUE(StartMap(map));
    RunFrames(2);
    // Starting the map and running frames can trace too; those records are dropped before the
    // command.
    S().ClearTraces();
    S().Command("markspawnpoints");
    std::vector<Vector> starts;
    // Only traces going straight down by 1024 units are taken as searches for the floor, so other
    // traces made by the command do not disturb the comparison.
    for (const host::TraceRecord& t : S().Traces())
        if (t.end == t.start - Vector(0, 0, 1024)) starts.push_back(t.start);
    std::vector<Vector> spots;
    for (edict_s* e : S().FindByClass("info_player_deathmatch")) spots.push_back(e->vars.origin);
    ASSERT_EQ(spots.size(), 3u);
    // Both lists must agree in order as well: one search per spawn point, starting exactly at its
    // origin, in the order the class lookup gives.
    EXPECT_EQ(starts, spots);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(AdminTest, MarkingAgainWhileAMarkerStandsSaysSoAndTracesNothing) {
    host::MapBuilder map = Hall();
    map.PointEntity("info_landmark", Vector(0, 0, 40), {{"targetname", "corner"}});
    ASSERT_TRUE(StartMap(map));
    RunFrames(2);
    const std::vector<edict_s*> corner = S().FindByTargetname("corner");
    ASSERT_EQ(corner.size(), 1u);
    // Changing the classname is enough to make the landmark count as a marker, as the command
    // looks for that class.
    corner[0]->vars.classname = S().AllocString("boxmarker");  // a marker from an earlier run
    S().ClearTraces();
    S().Logs().Clear();
    S().Command("markspawnpoints");
    EXPECT_EQ(Console(), std::vector<std::string>{"Spawn points already marked!\n"});
    EXPECT_TRUE(S().Traces().empty());
}

// ---- create ----------------------------------------------------------------------------------------

TEST_F(AdminTest, CreateSpawnsAListedItemWhereAskedAndReportsItsClass) {
    ASSERT_TRUE(StartMap(Hall()));
    RunFrames(2);
    S().Rng().Queue(123);  // the random yaw of a negative angle
    Forget();
    // The numbers are the position and then the yaw; a negative yaw asks for a random one, which
    // the queued 123 supplies.
    S().Command("create weapon_9mmAR 0 0 64 -1");
    // The report says weapon_mp5 although the entity is found under weapon_9mmAR, so the two names
    // must not be mixed up in these checks.
    EXPECT_EQ(Console(), std::vector<std::string>{"Successfully spawned weapon_mp5\n"});
    const std::vector<edict_s*> guns = Lying("weapon_9mmAR");
    ASSERT_EQ(guns.size(), 1u);
    EXPECT_FLOAT_EQ(guns[0]->vars.angles.y, 123.f);
    // Only x and y are compared with the request; the height of 64 is left unchecked.
    EXPECT_FLOAT_EQ(guns[0]->vars.origin.x, 0.f);
    EXPECT_FLOAT_EQ(guns[0]->vars.origin.y, 0.f);

    Forget();
    S().Command("create ammo_buckshot 10 -20 30 90");
    EXPECT_EQ(Console(), std::vector<std::string>{"Successfully spawned ammo_buckshot\n"});
    const std::vector<edict_s*> shells = Lying("ammo_buckshot");
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_FLOAT_EQ(shells[0]->vars.angles.y, 90.f);
}

TEST_F(AdminTest, CreateRefusesWhatIsNotListedAndNamesTooLongToBeAny) {
    ASSERT_TRUE(StartMap(Hall()));
    RunFrames(2);
    // Taken before the refused lines, to show afterwards that none of them left an edict behind.
    const int highest = S().HighestEdict();
    // The fourth name starts with a listed one and goes on for 200 characters, so a comparison of
    // the beginning alone would wrongly accept it. The fifth hides a second command inside quotes.
    const std::string lines[] = {
        "create player 0 0 64 0",
        "create worldspawn 0 0 64 0",
        "create monster_crate 0 0 64 0",
        "create weapon_shotgun" + std::string(200, 'x') + " 0 0 64 0",
        "create \"weapon_shotgun;quit\" 0 0 64 0",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Forget();
        S().Command(line);
        // A refusal prints two lines, the reason and then the failure of the command.
        EXPECT_EQ(Console(), (std::vector<std::string>{"Tried to spawn unknown entity.\n", "Create failed.\n"}));
    }
    RunFrames(1);
    EXPECT_EQ(S().HighestEdict(), highest);
    EXPECT_FALSE(S().QuitRequested());
}

// ---- remove, delete, replace ----------------------------------------------------------------------

TEST_F(AdminTest, RemoveTakesEveryLyingOneNearTheMiddleButNoneCarriedOrFar) {
    host::MapBuilder map = Hall();
    map.PointEntity("weapon_glock", Vector(0, 100, 20));
    // This lies about 2000 units from the origin, still within reach of the command, and has the
    // other name of the same gun.
    map.PointEntity("weapon_9mmhandgun", Vector(-2000, -100, 20));
    map.PointEntity("weapon_glock", Vector(4400, 0, 20));  // beyond 4096 units
    map.PointEntity("weapon_shotgun", Vector(50, 50, 20));
    // Set before the map starts and alice joins, so that she receives the handgun named by
    // sr_guns.
    keepSpawnEquipment_ = true;  // the handgun in a player's hands
    S().Command("sr_guns 9mmhandgun");
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice");
    // The two weapon_glock entities are found under weapon_9mmhandgun as well, which makes three.
    // The gun alice carries has an owner and is left out.
    ASSERT_EQ(Lying("weapon_9mmhandgun").size(), 3u);
    Forget();
    // Removing by one name must also take the gun placed under the other.
    S().Command("remove weapon_glock");
    RunFrames(1);
    EXPECT_TRUE(Console().empty());
    const std::vector<edict_s*> left = Lying("weapon_9mmhandgun");
    // Of the three, the one at x 4400 stays; the check on x below confirms that it is the far one.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(left[0]->vars.origin.x, 4096.f);
    int carried = 0;
    // The comparison adds 1 for a handgun owned by alice and 0 otherwise, so the sum shows that
    // hers was neither taken nor doubled.
    for (edict_s* e : S().FindByClass("weapon_9mmhandgun")) carried += e->vars.owner == S().ClientEdict(alice);
    EXPECT_EQ(carried, 1);
    EXPECT_EQ(Lying("weapon_shotgun").size(), 1u);
}

TEST_F(AdminTest, RemoveDeleteAndReplaceRefuseClassesOutsideTheirLists) {
    host::MapBuilder map = Hall();
    map.PointEntity("weapon_shotgun", Vector(50, 50, 20));
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice");
    const int highest = S().HighestEdict();
    struct Case {
        const char* line;
        const char* refusal;
    };
    // The lists differ by command: delete accepts spawn points, while remove and replace do not.
    // item_rune is refused despite its item_ beginning, and replace checks the old class as well
    // as the new one.
    const Case cases[] = {
        {"remove player", "You only remove items, ammo, or weapons with this command.\n"},
        {"remove info_player_deathmatch", "You only remove items, ammo, or weapons with this command.\n"},
        {"remove item_rune", "You only remove items, ammo, or weapons with this command.\n"},
        {"delete worldspawn 0 0 0", "You only delete items, ammo, weapons, or spawn points with this command.\n"},
        {"delete player 300 0 36", "You only delete items, ammo, weapons, or spawn points with this command.\n"},
        {"replace weapon_shotgun player", "You only replace items, ammo, or weapons with this command.\n"},
        {"replace info_player_deathmatch weapon_shotgun",
         "You only replace items, ammo, or weapons with this command.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        S().Command(c.line);
        EXPECT_EQ(Console(), std::vector<std::string>{c.refusal});
    }
    // A wrongly accepted removal would only show once a frame has passed, so the counts are read
    // after it.
    RunFrames(1);
    EXPECT_EQ(S().HighestEdict(), highest);
    EXPECT_EQ(Lying("weapon_shotgun").size(), 1u);
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 3u);
    EXPECT_NE(S().ClientEdict(alice), nullptr);
}

TEST_F(AdminTest, DeleteTakesTheFirstWithin64UnitsAndLaterPlayersStillSpawn) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");  // the spawn choice remembers a point
    Forget();
    // The point stands at z 36, so the request at z 0 is 36 units off and within the limit of 64.
    S().Command("delete info_player_deathmatch 100 200 0");
    EXPECT_EQ(Console(), std::vector<std::string>{"Entity deleted.\n"});
    RunFrames(1);
    std::vector<Vector> spots;
    for (edict_s* e : S().FindByClass("info_player_deathmatch")) spots.push_back(e->vars.origin);
    EXPECT_EQ(spots, (std::vector<Vector>{Vector(-300, 0, 36), Vector(300, 0, 36)}));

    Forget();
    // The nearest point left is (300, 0, 36), about 285 units away, so nothing is found.
    S().Command("delete info_player_deathmatch 100 200 0");
    EXPECT_EQ(Console(), std::vector<std::string>{"Entity not found.\n"});
    // 200 units above a point is too far, 50 near enough.
    Forget();
    S().Command("delete info_player_deathmatch 300 0 236");
    // The point is at z 36: the request at 236 was 200 units off, this one is 50.
    S().Command("delete info_player_deathmatch 300 0 86");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Entity not found.\n", "Entity deleted.\n"}));
    RunFrames(1);
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 1u);

    // The next spawn lands on what is left.
    const int bob = Join("bob");
    // Two of the three points are gone by now, so the one at x -300 is the only place bob can
    // land.
    EXPECT_FLOAT_EQ(V(bob).origin.x, -300.f);
    EXPECT_EQ(V(bob).deadflag, DEAD_NO);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
    EXPECT_NE(S().ClientEdict(alice), nullptr);
}

TEST_F(AdminTest, DeletingTheSpawnPointChosenLastLeavesTheNextChoiceSound) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    // Copied, not referenced, because the origin is still needed after the point is deleted and
    // alice may have moved.
    const Vector spot = V(alice).origin;
    Forget();
    // The casts drop any fraction, which shifts the position by less than a unit per axis, far
    // inside the 64 units allowed.
    S().Command("delete info_player_deathmatch " + std::to_string(static_cast<int>(spot.x)) + " " +
                std::to_string(static_cast<int>(spot.y)) + " " + std::to_string(static_cast<int>(spot.z)));
    ASSERT_EQ(Console(), std::vector<std::string>{"Entity deleted.\n"});
    RunFrames(1);
    // Two joins in a row, so that the choice is made both right after the deletion and once more
    // from the point picked then.
    for (const char* name : {"bob", "carol"}) {
        const int slot = Join(name);
        EXPECT_NE(V(slot).origin, spot) << name;
        EXPECT_EQ(V(slot).deadflag, DEAD_NO) << name;
    }
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(AdminTest, ReplaceSwapsEveryLyingOneInItsPlaceAndAngles) {
    host::MapBuilder map = Hall();
    map.PointEntity("ammo_glockclip", Vector(0, 100, 20), {{"angles", "0 45 0"}});
    map.PointEntity("ammo_glockclip", Vector(-200, -100, 20), {{"angles", "0 270 0"}});
    map.PointEntity("ammo_9mmAR", Vector(200, 0, 20));
    ASSERT_TRUE(StartMap(map));
    // The items get time to come to rest, so that the positions noted next are the ones the
    // command will see.
    RunFrames(20);
    std::vector<std::pair<Vector, Vector>> clips;
    for (edict_s* e : Lying("ammo_glockclip")) clips.emplace_back(e->vars.origin, e->vars.angles);
    ASSERT_EQ(clips.size(), 2u);
    Forget();
    // The clips were placed as ammo_glockclip; asking for ammo_9mmclip must reach them too, as the
    // two names mean the same item.
    S().Command("replace ammo_9mmclip ammo_buckshot");
    EXPECT_EQ(Console(), (std::vector<std::string>{"Successfully spawned ammo_buckshot\n",
                                                   "Successfully spawned ammo_buckshot\n"}));
    RunFrames(1);
    EXPECT_TRUE(Lying("ammo_glockclip").empty());
    std::vector<std::pair<Vector, Vector>> shells;
    for (edict_s* e : Lying("ammo_buckshot")) shells.emplace_back(e->vars.origin, e->vars.angles);
    ASSERT_EQ(shells.size(), clips.size());
    // The comparison goes by index, so the new items have to be found in the same order as the old
    // ones were.
    for (std::size_t i = 0; i < shells.size(); ++i) {
        EXPECT_FLOAT_EQ(shells[i].first.x, clips[i].first.x);
        EXPECT_FLOAT_EQ(shells[i].first.y, clips[i].first.y);
        // The new item may settle again after it is made, hence the wider tolerance for the
        // height.
        EXPECT_NEAR(shells[i].first.z, clips[i].first.z, 0.5f) << "settled on the floor";
        EXPECT_EQ(shells[i].second, clips[i].second);
    }
    EXPECT_EQ(Lying("ammo_9mmAR").size(), 1u) << "another class";
}

TEST_F(AdminTest, ReplaceWithItsOwnClassOrAnUnknownLongNameEnds) {
    host::MapBuilder map = Hall();
    map.PointEntity("weapon_shotgun", Vector(0, 100, 20));
    map.PointEntity("weapon_shotgun", Vector(0, -100, 20));
    map.PointEntity("weapon_357", Vector(100, 0, 20));
    ASSERT_TRUE(StartMap(map));
    RunFrames(20);
    Forget();
    S().Command("replace weapon_shotgun weapon_shotgun");
    // Two guns give exactly two reports. If the new guns were taken up by the same search, the
    // command would go on replacing its own results.
    EXPECT_EQ(Console(), (std::vector<std::string>{"Successfully spawned weapon_shotgun\n",
                                                   "Successfully spawned weapon_shotgun\n"}));
    RunFrames(1);
    EXPECT_EQ(Lying("weapon_shotgun").size(), 2u);

    // A new name longer than any listed one is allowed by its prefix, made
    // by nobody, and the old item still goes.
    Forget();
    S().Command("replace weapon_python ammo_" + std::string(150, 'z'));
    // One gun of that kind lies in the level, so the pair of failure lines appears once.
    EXPECT_EQ(Console(), (std::vector<std::string>{"Tried to spawn unknown entity.\n", "Create failed.\n"}));
    RunFrames(1);
    EXPECT_TRUE(Lying("weapon_357").empty());
}

// The saved game goes to a throw-away game directory.
class AdminSaveTest : public WithGameDir<AdminTest> {};

TEST_F(AdminSaveTest, ASavedGameTakenAfterTheLevelWasChangedLoads) {
    host::MapBuilder map = Hall();
    map.PointEntity("weapon_shotgun", Vector(0, 100, 20));
    map.PointEntity("ammo_glockclip", Vector(0, -100, 20));
    ASSERT_TRUE(StartMap(map));
    Join("alice");
    // One change of each kind goes into the saved level: an item added, one removed, one swapped
    // and a spawn point deleted.
    S().Command("create weapon_9mmAR 40 40 40 0");
    S().Command("remove weapon_shotgun");
    S().Command("replace ammo_glockclip ammo_357");
    S().Command("delete info_player_deathmatch 300 0 36");
    // Lets the removed entities go before the level is saved.
    RunFrames(2);
    ASSERT_TRUE(S().Save("afteradmin"));
    ASSERT_TRUE(S().Load("afteradmin"));
    RunFrames(2);
    // Everything is looked up again after the load; no pointer from before it is used.
    EXPECT_EQ(Lying("weapon_9mmAR").size(), 1u);
    EXPECT_TRUE(Lying("weapon_shotgun").empty());
    EXPECT_EQ(Lying("ammo_357").size(), 1u);
    // Three points in the hall less the deleted one.
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 2u);
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// ---- a player's record and the llama ---------------------------------------------------------------

TEST_F(AdminTest, InfoPrintsThePlayersRecordAndTheLlamaCommandsSetIt) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    // The record prints whole numbers with the fraction dropped: 57.8 shows as 57, not 58, and
    // 12.5 armor as 12.
    V(bob).health = 57.8f;
    V(bob).armorvalue = 12.5f;
    S().ClientCommand(bob, "leetspeak 1");
    // Builds the full expected text; only the llama value changes between the calls, so any other
    // field that moved would fail the comparison.
    const auto info = [&](int llama) {
        return "Player: bob\nHealth/Armor: 57/12\nSpawn Kills: 0\nType Kills: 0\nLeet: 1\nLocate: 0\nLlama: " +
               std::to_string(llama) + "\n\n";
    };
    const auto console = [&]() {
        // The record may be printed in several pieces, so they are joined and the test does not
        // depend on where it is split.
        std::string all;
        for (const std::string& text : Console()) all += text;
        return all;
    };
    Forget();
    S().Command("info " + Uid(bob));
    EXPECT_EQ(console(), info(0));

    Forget();
    S().Command("llama " + Uid(bob));
    EXPECT_EQ(Console(), std::vector<std::string>{"bob is now a llama! Bleeet!\n"});
    for (int slot : {alice, bob})
        EXPECT_EQ(ChatTexts(slot), std::vector<std::string>{"<SERVER> bob is now a llama! Bleeet!\n"});
    Forget();
    S().Command("info " + Uid(bob));
    EXPECT_EQ(console(), info(1));

    Forget();
    S().Command("unllama " + Uid(bob));
    EXPECT_EQ(Console(), std::vector<std::string>{"bob is unllamafied.\n"});
    EXPECT_EQ(ChatTexts(alice), std::vector<std::string>{"<SERVER> bob is unllamafied.\n"});
    Forget();
    S().Command("info " + Uid(bob));
    EXPECT_EQ(console(), info(0));

    for (const char* command : {"info", "llama", "unllama"}) {
        Forget();
        // No player in this test has this id. All three commands must give the same refusal and
        // send nothing to the chat.
        S().Command(std::string(command) + " 4242");
        EXPECT_EQ(Console(), std::vector<std::string>{"Invalid Player UID.\n"}) << command;
        EXPECT_TRUE(ChatTexts(alice).empty());
    }
}

TEST_F(AdminTest, ALlamasChatBleats) {
    ASSERT_TRUE(StartMap(Hall()));
    const int alice = Join("alice");
    const int bob = Join("bob");
    S().Command("llama " + Uid(bob));
    S().RunSeconds(1.1f);
    S().Msgs().Clear();
    S().ClientCommand(bob, "say good evening");
    std::vector<std::string> heard;
    // Only SayText messages count as chat here, and the text is read by its field name, not by its
    // position in the message.
    for (const host::RecordedMessage* m : S().ClientMessages(alice))
        if (m->name == "SayText") heard.push_back(host::Messages::Field(*m, "text")->text);
    ASSERT_EQ(heard.size(), 1u);
    // Only the absence of the typed words is checked, so the test holds whatever bleat replaces
    // them.
    EXPECT_EQ(heard[0].find("good evening"), std::string::npos) << heard[0];
}

// ---- who may run them ---------------------------------------------------------------------------

TEST_F(AdminTest, AClientTypingACommandIsAnsweredUnknownAndChangesNothing) {
    host::MapBuilder map = Hall();
    map.PointEntity("weapon_shotgun", Vector(0, 100, 20));
    ASSERT_TRUE(StartMap(map));
    const int alice = Join("alice");
    const int bob = Join("bob");
    const std::string lines[] = {
        "s hello all", "w " + Uid(bob) + " psst", "markspawnpoints", "sspeak \"deeoo\"",
        "create weapon_mp5 0 0 64 0", "remove weapon_shotgun", "delete info_player_deathmatch 300 0 36",
        "replace weapon_shotgun weapon_357", "info " + Uid(bob), "llama " + Uid(bob), "unllama " + Uid(bob),
    };
    // The speak command would reach bob as a client command, which Forget does not clear, so the
    // count is kept for the check after the loop.
    const std::size_t sent = S().ClientCommandsSent(bob).size();
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Forget();
        S().ClientCommand(alice, line);
        // The answer repeats the command word alone, so the arguments are cut off at the first
        // space; a line without one stays whole.
        const std::string word = line.substr(0, line.find(' '));
        std::vector<std::string> answers;
        for (const host::RecordedMessage* m : S().ClientMessages(alice))
            if (m->name == "TextMsg" && m->writes.size() > 1) answers.push_back(m->writes[1].text);
        // The list must hold this one text, so a command that was answered as unknown but also
        // sent alice something would fail.
        EXPECT_EQ(answers, std::vector<std::string>{"Unknown command: " + word + "\n"});
        EXPECT_TRUE(ChatTexts(bob).empty());
        EXPECT_TRUE(Console().empty());
        EXPECT_TRUE(LogLines().empty());
    }
    RunFrames(1);
    EXPECT_EQ(S().ClientCommandsSent(bob).size(), sent);
    EXPECT_EQ(Lying("weapon_shotgun").size(), 1u);
    // The refused line asked for weapon_mp5, but that gun is found under weapon_9mmAR, so this is
    // the class to look for.
    EXPECT_EQ(Lying("weapon_9mmAR").size(), 0u);
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 3u);
    Forget();
    S().Command("info " + Uid(bob));
    // Stops the test before the first entry is read if the operator's own info command printed
    // nothing.
    ASSERT_FALSE(Console().empty());
    // Asked from the server this time, the record shows that neither of alice's llama lines
    // changed bob.
    EXPECT_NE(Console()[0].find("Llama: 0"), std::string::npos);
}

}  // namespace
}  // namespace host_test
