// Team play through the loaded library: players put on the team of their
// model or on the smaller team, the server's and the map's team lists,
// friendly fire, team kills, team scores against the frag limit, team
// changes by model, team chat, and bad team names in the lists and the
// user info.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class TeamplayTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("mp_teamplay 1");
        S().Command("sr_spawnkilltime 0");
    }
    host::MapBuilder Arena() {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        for (int i = 0; i < 6; ++i) map.PointEntity("info_player_deathmatch", Vector(-400 + 160.f * i, -400, 36));
        return map;
    }
    void Start(host::MapBuilder map) { ASSERT_TRUE(StartMap(map, "arena")); }
    void Start() { Start(Arena()); }
    // Joins with a model and moves off the spawn spots, each to a place of its own.
    int Join(const std::string& name, const std::string& model) {
        std::vector<std::pair<std::string, std::string>> keys;
        if (!model.empty()) keys.push_back({"model", model});
        const int slot = S().AddClient(name, keys);
        EXPECT_GT(slot, 0) << name;
        RunFrames(3);
        S().SetPos(slot, Vector(-400 + 100.f * slot, 300, 36), Vector(0, 0, 0));
        RunFrames(1);
        return slot;
    }
    std::string Info(int slot, const char* key) {
        const char* value = S().Engine().InfoKeyValue(S().Engine().GetInfoBuffer(S().ClientEdict(slot)), key);
        return value ? value : "";
    }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // The chat texts a client got (SayText), in order.
    std::vector<std::string> Said(int slot) const {
        std::vector<std::string> texts;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == "SayText") texts.push_back(m->writes.at(1).text);
        return texts;
    }
    bool SaidTo(int slot, const std::string& text) const {
        for (const std::string& t : Said(slot))
            if (t == text) return true;
        return false;
    }
    // The last team a client was told a player is on (TeamInfo), "" before.
    std::string ToldTeam(int listener, int player) const {
        std::string team;
        for (const auto* m : server_->ClientMessages(listener))
            if (m->name == "TeamInfo" && m->writes.at(0).ivalue == player) team = m->writes.at(1).text;
        return team;
    }
    int Count(int slot, const std::string& name) const {
        int n = 0;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == name) n++;
        return n;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : server_->Logs().LogLines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
};

TEST_F(TeamplayTest, PlayersJoinTheTeamOfTheirModelOrTheSmallerTeam) {
    struct Case {
        const char* name;
        const char* model;
        const char* team;
        const char* told;
    } const cases[] = {
        {"alice", "scientist", "scientist", "* you are on team 'scientist'\n"},
        {"bob", "robo", "hgrunt", "* assigned to team hgrunt\n"},     // not a team: the smaller one
        {"carol", "", "hgrunt", "* assigned to team hgrunt\n"},       // no model: a tie, the first team
        {"dave", "SCIENTIST", "SCIENTIST", "* you are on team 'SCIENTIST'\n"},  // names match without case
        {"erin", "dorvik", "hgrunt", "* assigned to team hgrunt\n"},  // two each: the first
    };
    Start();
    std::vector<int> slots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int slot = Join(c.name, c.model);
        slots.push_back(slot);
        EXPECT_EQ(Info(slot, "team"), c.team);
        EXPECT_EQ(Info(slot, "model"), c.team) << "the model follows the team";
        EXPECT_TRUE(SaidTo(slot, c.told));
        EXPECT_EQ(ToldTeam(slots[0], slot), c.team) << "every client is told";
    }
    EXPECT_TRUE(Logged("\"alice<1><ID_1><scientist>\" entered the game")) << "the team-play form of the line";
    for (const auto* m : server_->ClientMessages(slots[0]))
        if (m->name == "GameMode") {
            EXPECT_EQ(m->writes.at(0).ivalue, 1);
        }
    // The latest team list went to everybody.
    const host::RecordedMessage* names = nullptr;
    for (const auto* m : server_->ClientMessages(slots[0]))
        if (m->name == "TeamNames") names = m;
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->writes.size(), 3u);
    EXPECT_EQ(names->writes[0].ivalue, 2);
    EXPECT_EQ(names->writes[1].text, "hgrunt");
    EXPECT_EQ(names->writes[2].text, "scientist");
}

TEST_F(TeamplayTest, TheListDecidesWhichTeamsExist) {
    struct Case {
        const char* list;        // mp_teamlist
        const char* mapTeams;    // the map's "mapteams", "" none
        const char* override_;   // mp_teamoverride
        const char* model;
        const char* team;
    } const cases[] = {
        {"red", "", "1", "blue", "blue"},                  // one name limits nothing
        {"", "", "1", "green", "green"},                   // no list: any model is a team
        {"red;blue", "alpha;beta", "1", "beta", "beta"},   // the map's list wins
        {"red;blue", "alpha;beta", "1", "red", "alpha"},
        {"red;blue", "alpha;beta", "0", "red", "red"},     // unless the override is off
        {"red;b\\lue;green", "", "1", "green", "green"},   // a name with '\\' is left out
        {"red;;;blue;", "", "1", "blue", "blue"},          // empty words are skipped
        {"a\"b;red;blue", "", "1", "robo", "red"},         // a name with a quote is left out
        {"100%s%n;red", "", "1", "100%s%n", "100%s%n"},   // '%' is an ordinary character
        {"ttttttttttttttttttttttttt;red", "", "1", "ttttttttttttttttttttttttt", "ttttttttttttttt"},  // cut to 15
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.mapTeams + " / " + c.model);
        S().Engine().SetCvarString("mp_teamlist", c.list);
        S().Command(std::string("mp_teamoverride ") + c.override_);
        host::MapBuilder map = Arena();
        if (c.mapTeams[0]) map.WorldKey("mapteams", c.mapTeams);
        Start(map);
        const int slot = Join("player" + std::to_string(++n), c.model);
        EXPECT_EQ(Info(slot, "team"), c.team);
        S().DropClient(slot);
    }
}

TEST_F(TeamplayTest, AMapThatForcesTheDefaultTeamPutsEveryoneOnTheFirstAndRefusesChanges) {
    S().Command("mp_teamlist \"red;blue\"");
    host::MapBuilder map = Arena();
    map.WorldKey("defaultteam", "1");
    Start(map);
    const int alice = Join("alice", "blue");
    const int bob = Join("bob", "blue");
    EXPECT_EQ(Info(alice, "team"), "red");
    EXPECT_EQ(Info(bob, "team"), "red");
    ASSERT_TRUE(S().SetInfo(alice, "model", "blue"));
    RunFrames(2);
    EXPECT_TRUE(SaidTo(alice, "* Not allowed to change teams in this game!\n"));
    EXPECT_EQ(Info(alice, "model"), "red");
    EXPECT_GT(V(alice).health, 0) << "nothing happened to her";
}

TEST_F(TeamplayTest, AChangeOfModelToAnotherTeamKillsWithoutScoreAndAnnouncesIt) {
    Start();
    const int alice = Join("alice", "hgrunt");
    const int bob = Join("bob", "scientist");
    V(alice).frags = 4;
    const int deathMsgs = Count(bob, "DeathMsg");
    ASSERT_TRUE(S().SetInfo(alice, "model", "scientist"));
    RunFrames(2);
    EXPECT_TRUE(SaidTo(bob, "* alice has changed to team 'scientist'\n"));
    EXPECT_TRUE(Logged("\"alice<1><ID_1><hgrunt>\" joined team \"scientist\""));
    EXPECT_LE(V(alice).health, 0) << "the change costs her life";
    EXPECT_EQ(Count(bob, "DeathMsg"), deathMsgs) << "no death notice";
    EXPECT_FALSE(Logged("committed suicide")) << "no kill line";
    EXPECT_EQ(V(alice).frags, 4.f) << "no score change";
    EXPECT_EQ(R().clients.Deaths(alice), 0) << "no death counted";
    EXPECT_EQ(Info(alice, "team"), "scientist");
    EXPECT_EQ(ToldTeam(bob, alice), "scientist");

    // A model that names no allowed team is refused and put back.
    ASSERT_TRUE(S().SetInfo(bob, "model", "robo"));
    RunFrames(2);
    EXPECT_TRUE(SaidTo(bob, "* Can't change team to 'robo'\n"));
    EXPECT_TRUE(SaidTo(bob, "* Server limits teams to 'hgrunt;scientist'\n"));
    EXPECT_EQ(Info(bob, "model"), "scientist");
    EXPECT_GT(V(bob).health, 0);
}

TEST_F(TeamplayTest, BadTeamNamesInTheUserInfoAreRefusedOrCutAndReachNoFormat) {
    Start();
    const int alice = Join("alice", "hgrunt");
    const std::string longModel(200, 'm');
    const std::string refused[] = {"100%s%n", "a;quit", longModel, "hgrunt;scientist"};
    for (const std::string& model : refused) {
        SCOPED_TRACE(model.substr(0, 20));
        ASSERT_TRUE(S().SetInfo(alice, "model", model));
        RunFrames(2);
        EXPECT_TRUE(SaidTo(alice, ("* Can't change team to '" + model + "'\n").substr(0, 190)) ||
                    SaidTo(alice, "* Can't change team to '" + model + "'\n"));
        EXPECT_EQ(Info(alice, "model"), "hgrunt");
        EXPECT_GT(V(alice).health, 0);
    }
    EXPECT_NE(S().SetInfo(alice, "model", "a\"b"), true) << "the engine refuses a quote in the user info";

    // Where any model is a team, a long one is cut as a team keeps it, and
    // the same model again is no change.
    S().Command("mp_teamlist \"\"");
    Start();
    const std::string longer(100, 'n');
    const int bob = Join("bob", longer);
    EXPECT_EQ(Info(bob, "team"), std::string(15, 'n'));
    ASSERT_TRUE(S().SetInfo(bob, "model", longer));
    RunFrames(2);
    EXPECT_GT(V(bob).health, 0) << "the cut name is the team he has";
    ASSERT_TRUE(S().SetInfo(bob, "model", "100%s;x"));
    RunFrames(2);
    EXPECT_EQ(Info(bob, "team"), "100%s;x");
}

// The engine keeps 256 bytes of user info: a team key that would not fit is
// taken out instead of being refused by the engine.
TEST_F(TeamplayTest, AFullUserInfoGetsNoTeamKeyAndTheTeamStillHolds) {
    Start();
    const int alice = Join("alice", "hgrunt");
    const int bob = Join("bob", "scientist");
    ASSERT_EQ(Info(alice, "team"), "hgrunt");
    // Fill her user info to 251 bytes: "scientist" still fits as her model
    // (3 more), but not once more as her team.
    const std::size_t used = std::strlen(S().Engine().GetInfoBuffer(S().ClientEdict(alice)));
    const std::size_t filler = 251 - used - std::strlen("\\fill\\");
    ASSERT_TRUE(S().SetInfo(alice, "fill", std::string(filler, '7')));
    ASSERT_EQ(std::strlen(S().Engine().GetInfoBuffer(S().ClientEdict(alice))), 251u);
    ASSERT_TRUE(S().SetInfo(alice, "model", "scientist"));
    RunFrames(2);
    EXPECT_EQ(ToldTeam(bob, alice), "scientist") << "the change is made";
    EXPECT_EQ(Info(alice, "model"), "scientist");
    EXPECT_EQ(Info(alice, "team"), "") << "no room for it: taken out, not left showing her old team";
    EXPECT_TRUE(server_->Logs().EngineErrors().empty());
}

TEST_F(TeamplayTest, AListOfFortyTeamsKeepsTheFirstThirtyTwoAndTheTeamNamesFitTheirMessage) {
    std::string list;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "team%02dxxxxx", i);  // 40 x 12 characters fit the list
        list += (i ? ";" : "") + std::string(name);
    }
    S().Command("mp_teamlist \"" + list + "\"");
    Start();
    const int alice = Join("alice", "team35xxxxx");
    EXPECT_EQ(Info(alice, "team"), "team00xxxxx") << "the 36th is not a team: the smaller, first";
    const int bob = Join("bob", "team31xxxxx");
    EXPECT_EQ(Info(bob, "team"), "team31xxxxx");
    const host::RecordedMessage* names = nullptr;
    for (const auto* m : server_->ClientMessages(bob))
        if (m->name == "TeamNames") names = m;
    ASSERT_NE(names, nullptr);
    const int count = names->writes.at(0).ivalue;
    EXPECT_EQ(count, 15) << "fifteen names of 11 characters fill the message";
    EXPECT_EQ(names->writes.size(), static_cast<std::size_t>(count) + 1);
    EXPECT_FALSE(server_->Logs().Saw("ERROR"));
}

// Shooting team mates and opponents with the handgun every player spawns with.
class TeamFireTest : public TeamplayTest {
protected:
    void SetUp() override {
        TeamplayTest::SetUp();
        keepSpawnEquipment_ = true;
        S().Command("sr_guns 9mmhandgun");
        S().Command("sr_ammo \"\"");
    }
    // Places the shooter facing the target across a few units and fires once.
    void Shoot(int shooter, int target) {
        S().SetPos(target, Vector(0, 0, 36), Vector(0, 180, 0));
        S().SetPos(shooter, Vector(-100, 0, 36), Vector(0, 0, 0));
        S().ForceHitGroup(S().EdictNumber(S().ClientEdict(target)), 2);
        RunFrames(60);
        S().SetInput(shooter, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(1);
        S().SetInput(shooter, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(5);
        S().SetPos(shooter, Vector(-300, 300, 36), Vector(0, 0, 0));
        S().SetPos(target, Vector(300, 300, 36), Vector(0, 0, 0));
        RunFrames(1);
    }
};

TEST_F(TeamFireTest, TeamMatesAreHurtOnlyWithFriendlyFireAndAnOpponentAlways) {
    struct Case {
        const char* friendlyFire;
        bool mateHurt;
    } const cases[] = {{"0", false}, {"1", true}};
    Start();
    const int alice = Join("alice", "hgrunt");
    const int carol = Join("carol", "hgrunt");
    const int bob = Join("bob", "scientist");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friendlyFire);
        S().Command(std::string("mp_friendlyfire ") + c.friendlyFire);
        V(carol).health = 100;
        V(bob).health = 100;
        Shoot(alice, carol);
        EXPECT_EQ(V(carol).health < 100, c.mateHurt);
        Shoot(alice, bob);
        EXPECT_LT(V(bob).health, 100);
    }
}

TEST_F(TeamFireTest, AutoAimBendsTowardAnOpponentButNotATeamMate) {
    struct Case {
        const char* model;
        bool bent;
    } const cases[] = {{"hgrunt", false}, {"scientist", true}};
    S().Command("sv_aim 1");
    S().Command("skill 1");
    Start();
    const int alice = Join("alice", "hgrunt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const int other = Join(std::string("other_") + c.model, c.model);
        // He stands a little to the side of her line of fire.
        S().SetPos(other, Vector(200, 20, 36), Vector(0, 180, 0));
        S().SetPos(alice, Vector(-100, 0, 36), Vector(0, 0, 0));
        RunFrames(60);
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
        RunFrames(1);
        S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
        RunFrames(2);
        float pitch = 0, yaw = 0;
        const bool set = R().clients.Crosshair(alice, pitch, yaw);
        EXPECT_EQ(set && yaw != 0, c.bent);
        S().DropClient(other);
        RunFrames(2);
    }
}

TEST_F(TeamFireTest, ATeamKillCostsAPointAndIsAnnouncedAsTeammateOnly) {
    S().Command("mp_friendlyfire 1");
    Start();
    const int alice = Join("alice", "hgrunt");
    const int carol = Join("carol", "hgrunt");
    const int bob = Join("bob", "scientist");
    V(carol).health = 1;
    Shoot(alice, carol);
    ASSERT_LE(V(carol).health, 0);
    EXPECT_EQ(V(alice).frags, -1.f);
    const host::RecordedMessage* death = nullptr;
    for (const auto* m : server_->ClientMessages(bob))
        if (m->name == "DeathMsg") death = m;
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->writes.at(0).ivalue, alice);
    EXPECT_EQ(death->writes.at(1).ivalue, carol);
    EXPECT_EQ(death->writes.at(2).text, "teammate");
    EXPECT_FALSE(Logged(" killed ")) << "no kill line for a team kill";

    // An opponent's kill is the deathmatch one, with the model in the line.
    V(bob).health = 1;
    Shoot(alice, bob);
    EXPECT_EQ(V(alice).frags, 0.f);
    EXPECT_TRUE(Logged("\"alice<1><ID_1><hgrunt>\" killed \"bob<3><ID_3><scientist>\" with \"9mmhandgun\""));
}

TEST_F(TeamplayTest, TeamScoresAddUpAndTheFragLimitEndsTheMatch) {
    S().Command("mp_fraglimit 5");
    Start();
    const int alice = Join("alice", "hgrunt");
    const int carol = Join("carol", "hgrunt");
    const int bob = Join("bob", "scientist");
    auto intermission = [&] {
        for (const auto* m : server_->ClientMessages(bob))
            if (m->type == SVC_INTERMISSION) return true;
        return false;
    };
    // Scores are counted again at every death: bob's suicides.
    V(alice).frags = 2;
    V(carol).frags = 2;
    ASSERT_TRUE(S().ClientCommand(bob, "kill"));
    RunFrames(3);
    EXPECT_EQ(S().Engine().GetCvarFloat("mp_fragsleft"), 1.f) << "the team has 4 of 5; nobody alone has";
    EXPECT_EQ(V(bob).frags, -1.f) << "a suicide costs a point, as in deathmatch";
    EXPECT_FALSE(intermission());
    S().RunSeconds(8);
    V(alice).frags = 3;
    ASSERT_TRUE(S().ClientCommand(bob, "kill"));
    RunFrames(3);
    EXPECT_TRUE(intermission()) << "2 + 3 reach the limit";
}

TEST_F(TeamplayTest, TheTimeLimitEndsATeamMatch) {
    S().Command("mp_timelimit 0.1");  // six seconds of the level clock, which starts at 1
    Start();
    const int alice = Join("alice", "hgrunt");
    auto intermission = [&] {
        for (const auto* m : server_->ClientMessages(alice))
            if (m->type == SVC_INTERMISSION) return true;
        return false;
    };
    S().RunSeconds(1.5f);
    EXPECT_FALSE(intermission());
    EXPECT_EQ(S().Engine().GetCvarFloat("mp_timeleft"), 3.f);
    S().RunSeconds(4);
    EXPECT_TRUE(intermission());
}

TEST_F(TeamplayTest, TeamChatReachesTeamMatesOnly) {
    Start();
    const int alice = Join("alice", "hgrunt");
    const int carol = Join("carol", "HGrunt");
    const int bob = Join("bob", "scientist");
    ASSERT_TRUE(S().ClientCommand(alice, "say_team \"hold the bridge\""));
    RunFrames(2);
    const std::string line = std::string(1, '\x02') + "(TEAM) alice: hold the bridge\n";
    EXPECT_TRUE(SaidTo(alice, line));
    EXPECT_TRUE(SaidTo(carol, line));
    EXPECT_FALSE(SaidTo(bob, line));
    EXPECT_TRUE(Logged("\"alice<1><ID_1><hgrunt>\" say_team \"hold the bridge\""));
}

TEST_F(TeamplayTest, TheMenuSelectionIsTakenAndUnknownCommandsAreStillAnswered) {
    Start();
    const int alice = Join("alice", "hgrunt");
    ASSERT_TRUE(S().ClientCommand(alice, "menuselect 3"));
    ASSERT_TRUE(S().ClientCommand(alice, "nosuchthing"));
    RunFrames(1);
    std::vector<std::string> answers;
    for (const auto* m : server_->ClientMessages(alice))
        if (m->name == "TextMsg" && m->writes.at(0).ivalue == 2) answers.push_back(m->writes.at(1).text);
    EXPECT_EQ(answers, std::vector<std::string>{"Unknown command: nosuchthing\n"});
}

// The bundled team map with bots: they are put on its two teams in turn,
// fight, and the log names each side's team in its kill lines.
TEST_F(TeamplayTest, FourBotsPlayTheBundledTeamMap) {
    keepSpawnEquipment_ = true;
    ASSERT_TRUE(S().StartMap("sorrel_teams"));
    std::vector<int> bots;
    for (int i = 0; i < 4; ++i) bots.push_back(S().AddClient("bot" + std::to_string(i), {}, true));
    RunFrames(20);
    int red = 0, blue = 0;
    for (int slot : bots) {
        const std::string team = Info(slot, "team");
        EXPECT_TRUE(team == "red" || team == "blue") << team;
        (team == "red" ? red : blue)++;
        EXPECT_TRUE(V(slot).weapons & (1 << 2)) << "the map's equipment: the handgun";
    }
    EXPECT_EQ(red, 2) << "put on the smaller team in turn";
    EXPECT_EQ(blue, 2);
    // The corner pads may move them later; every kill line names the teams.
    S().RunSeconds(8);
    int kills = 0;
    for (const std::string& line : server_->Logs().LogLines()) {
        if (line.find(" killed ") == std::string::npos) continue;
        kills++;
        EXPECT_TRUE(line.find("><red>\" killed") != std::string::npos ||
                    line.find("><blue>\" killed") != std::string::npos)
            << line;
    }
    EXPECT_GT(kills, 0);
    EXPECT_FALSE(server_->Logs().Saw("ERROR"));
}

}  // namespace
}  // namespace host_test
