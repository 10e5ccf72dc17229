// The map's rule entities through the loaded library, each on a tiny map:
// points for a player or his team, the end of the game, HUD texts, team
// masters set and cleared and used as masters, team changes, zones that
// count the players inside a brush of two boxes, hurting and healing,
// counters and their setters, and equipment at the spawn or by use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Fires map rule entities by targetname and reads what they did from the players' edict fields,
// the recorded client messages and the alerts. A test fills the builder from Arena with its
// entities, passes it to Start, then adds players with Join and triggers entities with Use; that
// order matters because players and entities live in the running map. Many effects are made
// visible through a game_score, whose points land in the activator's frags, so several tests reset
// frags between cases. Join and Use run frames before they return, so a check can follow the call
// directly.
class MapRulesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
    }
    // The six starts stand 160 apart, at x -400, -240, -80, 80, 240 and 400, so several players
    // can spawn without sharing a spot. Tests add their own entities to the returned builder
    // before Start loads it.
    host::MapBuilder Arena() {
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        for (int i = 0; i < 6; ++i) map.PointEntity("info_player_deathmatch", Vector(-400 + 160.f * i, -400, 36));
        return map;
    }
    // Team play is written both ways before the map starts, so the setting does not depend on what
    // was there before. A failed assertion here leaves just this helper, not the calling test.
    void Start(const host::MapBuilder& map, bool teams = false) {
        S().Command(teams ? "mp_teamplay 1" : "mp_teamplay 0");
        ASSERT_TRUE(StartMap(map, "rulesroom"));
    }
    // Returns the client slot that V, Info, Texts and Use take. Three frames let the player spawn;
    // then he is moved out of the row of starts to a place of his own at y 400, for example x -280
    // for slot 1 and 200 for slot 5. The slot check is an EXPECT because a fatal gtest assertion
    // cannot be used in a function that returns a value.
    int Join(const std::string& name, const std::string& model = "hgrunt") {
        const int slot = S().AddClient(name, {{"model", model}});
        EXPECT_GT(slot, 0);
        RunFrames(3);
        S().SetPos(slot, Vector(-400 + 120.f * slot, 400, 36), Vector(0, 0, 0));
        RunFrames(1);
        return slot;
    }
    // Gives the first match, or null when none is left; tests use the null to see that an entity
    // has removed itself.
    edict_s* Named(const std::string& name) {
        const auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    // Uses the named entity with a player (slot > 0) or nothing as activator.
    void Use(const std::string& name, int slot = 0) {
        // The entity is looked up again on each call, so one that has gone since the last use
        // fails the assertion instead of being used through an old pointer.
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, slot > 0 ? S().ClientEdict(slot) : nullptr);
        RunFrames(1);
    }
    // A reference into the live edict: writing through it sets up the player's state in the game,
    // and reading it gives the present value.
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // A null from the engine becomes an empty string, because a std::string must not be built from
    // a null pointer.
    std::string Info(int slot, const char* key) {
        const char* value = S().Engine().InfoKeyValue(S().Engine().GetInfoBuffer(S().ClientEdict(slot)), key);
        return value ? value : "";
    }
    // Picks the text messages whose first write is TE_TEXTMESSAGE and whose last is the test's own
    // sentence, so other HUD texts sent to the player are not counted. The list grows over a test:
    // a later use adds to the earlier messages.
    std::vector<const host::RecordedMessage*> Texts(int slot) const {
        std::vector<const host::RecordedMessage*> found;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->type == SVC_TEMPENTITY && !m->writes.empty() && m->writes[0].ivalue == TE_TEXTMESSAGE &&
                m->writes.back().text == "the gate is open")
                found.push_back(m);
        return found;
    }
};

// Alice and carol share the default model and so the team, while bob's model puts him in another.
// The second and third cases differ in the flag alone: 2 - 5 is held at 0 without it and goes to
// -3 with it. In the team case alice herself gets nothing and carol gets the 4.
TEST_F(MapRulesTest, AScoreGivesItsPointsToThePlayerOrHisTeamMates) {
    struct Case {
        const char* flags;
        int points;
        float start;
        float alice, carol;  // after one use by alice
    } const cases[] = {
        {"0", 3, 0, 3, 0},
        {"0", -5, 2, 0, 0},    // no negative total without the flag
        {"1", -5, 2, -3, 0},
        {"2", 4, 0, 0, 4},     // to the team: her team mates
    };
    host::MapBuilder map = Arena();
    int n = 0;
    for (const Case& c : cases)
        map.PointEntity("game_score", Vector(0, 0, 100),
                        {{"targetname", "score" + std::to_string(n++)}, {"points", std::to_string(c.points)},
                         {"spawnflags", c.flags}});
    Start(map, true);
    const int alice = Join("alice");
    const int carol = Join("carol");
    const int bob = Join("bob", "scientist");
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // All three totals are set anew, so a case does not inherit points from the one before.
        V(alice).frags = c.start;
        V(carol).frags = 0;
        V(bob).frags = 0;
        Use("score" + std::to_string(n++), alice);
        EXPECT_EQ(V(alice).frags, c.alice);
        EXPECT_EQ(V(carol).frags, c.carol);
        EXPECT_EQ(V(bob).frags, 0.f) << "not on her team";
    }
    // Alice stands at 0 after the last case, so the 3 points of score0 would show if they went to
    // her.
    Use("score0");  // no player: nothing
    EXPECT_EQ(V(alice).frags, 0.f);
}

TEST_F(MapRulesTest, TheEndOfTheGameStartsTheIntermission) {
    host::MapBuilder map = Arena();
    map.PointEntity("game_end", Vector(0, 0, 100), {{"targetname", "end"}});
    Start(map);
    const int alice = Join("alice");
    Use("end", alice);
    // The end of the game is judged by what the client is sent: one SVC_INTERMISSION anywhere
    // among the recorded messages is enough.
    bool intermission = false;
    for (const auto* m : server_->ClientMessages(alice)) intermission = intermission || m->type == SVC_INTERMISSION;
    EXPECT_TRUE(intermission);
}

TEST_F(MapRulesTest, AHudTextGoesToItsActivatorOrToEveryone) {
    host::MapBuilder map = Arena();
    const host::MapBuilder::Keys text = {{"message", "the gate is open"}, {"channel", "3"}, {"x", "0.25"},
                                         {"y", "-1"}, {"color", "255 128 300 200"}, {"color2", "1 2 3 4"},
                                         {"fadein", "0.5"}, {"fadeout", "1.5"}, {"holdtime", "2"}};
    // Both entities share the text keys, so the difference in who receives it comes from spawnflag
    // 1 on the second one.
    host::MapBuilder::Keys one = text, all = text;
    one.push_back({"targetname", "one"});
    all.push_back({"targetname", "all"});
    all.push_back({"spawnflags", "1"});
    map.PointEntity("game_text", Vector(0, 0, 100), one);
    map.PointEntity("game_text", Vector(0, 0, 100), all);
    Start(map);
    const int alice = Join("alice");
    const int bob = Join("bob");
    Use("one", alice);
    // Fatal, because the loop below indexes the first element.
    ASSERT_EQ(Texts(alice).size(), 1u);
    EXPECT_EQ(Texts(bob).size(), 0u);
    // Positions are sent as fixed point with 13 fraction bits and times with 8: x 0.25 x 8192 =
    // 2048, y -1 x 8192 = -8192, fade-in 0.5 x 256 = 128, fade-out 1.5 x 256 = 384 and hold 2 x
    // 256 = 512. Colours are cut to a byte, so 300 arrives as 300 - 256 = 44. The message string
    // follows these sixteen values.
    const int expected[] = {TE_TEXTMESSAGE, 3, 2048, -8192, 0, 255, 128, 44, 200, 1, 2, 3, 4, 128, 384, 512};
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(Texts(alice)[0]->writes.at(i).ivalue, expected[i]) << i;
    Use("one");  // not a client: nobody
    EXPECT_EQ(Texts(alice).size(), 1u);
    // Sent without an activator and still received by both: alice now has her earlier text and
    // this one, bob has his first.
    Use("all");
    EXPECT_EQ(Texts(alice).size(), 2u);
    EXPECT_EQ(Texts(bob).size(), 1u);
}

// The master hands its activator on to the prize, so the point lands on whoever used the master,
// and a missing point means that the team did not match. The same entity also gates a second score
// through the "master" key. Bob's 11 is 1 from the prize and 10 from the gated score.
TEST_F(MapRulesTest, ATeamMasterPassesItsTeamAndIsSetAndClearedByATeamSet) {
    host::MapBuilder map = Arena();
    map.PointEntity("game_team_master", Vector(0, 0, 100),
                    {{"targetname", "master"}, {"teamindex", "1"}, {"target", "prize"}, {"triggerstate", "1"}});
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "prize"}, {"points", "1"}});
    map.PointEntity("game_team_set", Vector(0, 0, 100), {{"targetname", "take"}, {"target", "master"}});
    map.PointEntity("game_team_set", Vector(0, 0, 100),
                    {{"targetname", "clear"}, {"target", "master"}, {"spawnflags", "2"}});
    // A score gated by the master.
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "gated"}, {"points", "10"}, {"master", "master"}});
    Start(map, true);
    const int alice = Join("alice", "hgrunt");
    const int bob = Join("bob", "scientist");
    Use("master", bob);
    Use("master", alice);
    EXPECT_EQ(V(bob).frags, 1.f) << "team 1 is the scientists";
    EXPECT_EQ(V(alice).frags, 0.f);
    Use("gated", alice);
    Use("gated", bob);
    EXPECT_EQ(V(alice).frags, 0.f) << "the master keeps her out";
    EXPECT_EQ(V(bob).frags, 11.f);

    // The master is now on the other side: alice gets the prize's point, and bob, who passed
    // before, stays at 11.
    Use("take", alice);  // the master takes her team
    Use("master", alice);
    Use("master", bob);
    EXPECT_EQ(V(alice).frags, 1.f);
    EXPECT_EQ(V(bob).frags, 11.f);

    Use("clear", alice);  // no team: nobody matches without the any-team flag
    Use("master", alice);
    Use("master", bob);
    EXPECT_EQ(V(alice).frags, 1.f);
    EXPECT_EQ(V(bob).frags, 11.f);
}

TEST_F(MapRulesTest, APlayerTeamEntityMovesTheActivatorToTheMastersTeam) {
    struct Case {
        const char* flags;
        bool dies;
    } const cases[] = {{"0", false}, {"6", true}};  // 2 kill, 4 gib
    host::MapBuilder map = Arena();
    // This master has no target of its own here; it serves as the source of the team index that
    // the game_player_team entities look up.
    map.PointEntity("game_team_master", Vector(0, 0, 100), {{"targetname", "sci"}, {"teamindex", "1"}});
    map.PointEntity("game_player_team", Vector(0, 0, 100), {{"targetname", "move0"}, {"target", "sci"}});
    map.PointEntity("game_player_team", Vector(0, 0, 100),
                    {{"targetname", "move1"}, {"target", "sci"}, {"spawnflags", "6"}});
    map.PointEntity("game_player_team", Vector(0, 0, 100),
                    {{"targetname", "once"}, {"target", "nothing"}, {"spawnflags", "1"}});
    Start(map, true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A new player for each case, because the one before has already left the hgrunt team, and
        // with the second entity he also dies.
        const int slot = Join("player" + std::to_string(n), "hgrunt");
        ASSERT_EQ(Info(slot, "team"), "hgrunt");
        Use("move" + std::to_string(n++), slot);
        EXPECT_EQ(Info(slot, "team"), "scientist");
        EXPECT_EQ(V(slot).health <= 0, c.dies);
        // Holds for the killed player too: a death by the team change costs him no frag.
        EXPECT_EQ(V(slot).frags, 0.f) << "no score for the change";
    }
    Use("once", 1);  // finds no master: nothing changes, and it is gone
    RunFrames(2);
    EXPECT_EQ(Named("once"), nullptr);
}

// The boxes fill three quarters of the square from -300 to 300, leaving the one with positive x
// and y empty. A test against the entity's bounds would count a player there as inside; the zone
// has to test against the brushes themselves.
TEST_F(MapRulesTest, AZoneCountsThePlayersInsideItsBrushEvenWhereItIsNotABox) {
    host::MapBuilder map = Arena();
    // An L of two boxes; (150, 150) lies inside their bounds but in neither.
    map.BrushEntity("game_zone_player",
                    {{Vector(-300, -300, 0), Vector(0, 0, 200)}, {Vector(0, -300, 0), Vector(300, 0, 200)},
                     {Vector(-300, 0, 0), Vector(0, 300, 200)}},
                    {{"targetname", "zone"}, {"intarget", "inside"}, {"outtarget", "outside"},
                     {"incount", "incounter"}, {"outcount", "outcounter"}});
    // Different points for the two targets let one frags value tell which of them the zone fired
    // for a player: 1 for inside, 10 for outside.
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "inside"}, {"points", "1"}});
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "outside"}, {"points", "10"}});
    // The limit of 99 lies far above five players, so neither counter reaches it and the counts
    // can be read back from frags.
    map.PointEntity("game_counter", Vector(0, 0, 100), {{"targetname", "incounter"}, {"health", "99"}});
    map.PointEntity("game_counter", Vector(0, 0, 100), {{"targetname", "outcounter"}, {"health", "99"}});
    map.PointEntity("game_zone_player", Vector(400, 400, 100), {{"targetname", "nobrush"}, {"outcount", "outcounter"}});
    Start(map);
    // In order: two players within boxes, one in the empty quarter, and two beyond the bounds
    // altogether.
    const Vector places[] = {{-150, -150, 36}, {150, -150, 36}, {150, 150, 36}, {-450, 450, 36}, {450, 450, 36}};
    std::vector<int> slots;
    for (std::size_t i = 0; i < sizeof(places) / sizeof(places[0]); ++i) slots.push_back(Join("p" + std::to_string(i)));
    // Moved after all have joined, since Join puts each player at his own place in the row.
    for (std::size_t i = 0; i < slots.size(); ++i) S().SetPos(slots[i], places[i]);
    RunFrames(1);
    Use("zone", slots[0]);
    const float expected[] = {1, 1, 10, 10, 10};
    for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(V(slots[i]).frags, expected[i]) << "player " << i;
    EXPECT_EQ(Named("incounter")->vars.frags, 2.f);
    EXPECT_EQ(Named("outcounter")->vars.frags, 3.f);

    Use("nobrush", slots[0]);
    // The count replaces the old value: 5 for the five players, not 3 + 5 = 8.
    EXPECT_EQ(Named("outcounter")->vars.frags, 5.f) << "without a brush everybody is outside";
    EXPECT_TRUE(Saw("game_zone_player without a brush: nobody is inside it\n"));
}

TEST_F(MapRulesTest, HurtingAndHealingFireTheTargetsAndAFireOnceGoes) {
    host::MapBuilder map = Arena();
    map.PointEntity("game_player_hurt", Vector(0, 0, 100), {{"targetname", "hurt"}, {"dmg", "30"}, {"target", "prize"}});
    map.PointEntity("game_player_hurt", Vector(0, 0, 100),
                    {{"targetname", "heal"}, {"dmg", "-20"}, {"spawnflags", "1"}});
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "prize"}, {"points", "1"}});
    Start(map);
    const int alice = Join("alice");
    // Armour would take part of the damage; without it the whole 30 comes off the health, 100 - 30
    // = 70. The negative damage then heals 20, to 90.
    V(alice).armorvalue = 0;
    Use("hurt", alice);
    EXPECT_EQ(V(alice).health, 70.f);
    EXPECT_EQ(V(alice).frags, 1.f);
    Use("heal", alice);
    EXPECT_EQ(V(alice).health, 90.f);
    // Spawnflag 1 makes the healer remove itself after its use; the extra frames give the removal
    // time to happen.
    RunFrames(2);
    EXPECT_EQ(Named("heal"), nullptr);
}

// Six uses are twice the limit of 3, enough to tell the three kinds apart: one that fires a single
// time, one that restarts and fires again at the sixth use, and one that is removed after firing.
// The fired lists hold alice's running total, not the points of each use.
TEST_F(MapRulesTest, ACounterFiresWhenItReachesItsLimitAndASetterSetsIt) {
    struct Case {
        const char* flags;
        std::vector<float> fired;  // alice's frags after each of six uses
    };
    const Case cases[] = {
        {"0", {0, 0, 1, 1, 1, 1}},  // stays at its limit and beyond: fires once
        {"2", {0, 0, 1, 1, 1, 2}},  // starts again from 0
        {"1", {0, 0, 1, 1, 1, 1}},  // fires once and is gone
    };
    host::MapBuilder map = Arena();
    for (int i = 0; i < 3; ++i)
        map.PointEntity("game_counter", Vector(0, 0, 100),
                        {{"targetname", "count" + std::to_string(i)}, {"health", "3"}, {"target", "prize"},
                         {"spawnflags", cases[i].flags}});
    map.PointEntity("game_score", Vector(0, 0, 100), {{"targetname", "prize"}, {"points", "1"}});
    map.PointEntity("game_counter_set", Vector(0, 0, 100),
                    {{"targetname", "set"}, {"target", "count0"}, {"frags", "2"}});
    Start(map);
    const int alice = Join("alice");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].flags);
        V(alice).frags = 0;
        for (std::size_t use = 0; use < 6; ++use) {
            // The counter that fires once disappears partway through the loop. Use would then fail
            // on a missing entity, so the remaining rounds just check that the total stays where
            // it was.
            if (!Named("count" + std::to_string(i))) {
                EXPECT_EQ(V(alice).frags, cases[i].fired[use]) << "use " << use;
                continue;
            }
            Use("count" + std::to_string(i), alice);
            EXPECT_EQ(V(alice).frags, cases[i].fired[use]) << "use " << use;
        }
    }
    EXPECT_EQ(Named("count2"), nullptr);
    // Count0 has already fired and gone on past its limit. Setting it back to 2 arms it again, and
    // the next use fires the prize.
    Use("set", alice);
    EXPECT_EQ(Named("count0")->vars.frags, 2.f) << "set to the setter's value";
    V(alice).frags = 0;
    Use("count0", alice);
    EXPECT_EQ(V(alice).frags, 1.f) << "2 + 1 reaches 3";
}

TEST_F(MapRulesTest, EquipmentGivesItsItemsAtTheSpawnInsteadOfTheServersGuns) {
    keepSpawnEquipment_ = true;
    S().Command("sr_guns crowbar");
    S().Command("sr_ammo \"\"");
    host::MapBuilder map = Arena();
    // The part of a key from "#" on is not part of the item name: "ammo_buckshot#2" with a count
    // of 3 gives three buckshot boxes. This lets a map name one item in several keys.
    map.PointEntity("game_player_equip", Vector(0, 0, 100),
                    {{"weapon_shotgun", "1"}, {"ammo_buckshot#2", "3"}, {"weapon_nonesuch", "1000000"}});
    Start(map);
    const int alice = Join("alice");
    EXPECT_TRUE(V(alice).weapons & (1 << 7)) << "the shotgun";
    EXPECT_FALSE(V(alice).weapons & (1 << 1)) << "no crowbar from the server's list";
    std::vector<int> pickups;
    // The second value written in an AmmoPickup message is the amount picked up.
    for (const auto* m : server_->ClientMessages(alice))
        if (m->name == "AmmoPickup") pickups.push_back(m->writes.at(1).ivalue);
    EXPECT_EQ(pickups, (std::vector<int>{4, 12, 12, 12})) << "the shotgun's own shells, then three boxes";
    int count = 0;
    for (const std::string& a : Alerts(1))
        if (a == "NULL Ent in GiveNamedItem!\n") count++;
    EXPECT_EQ(count, 1) << "a million of nothing stop at the first failure";
    EXPECT_FALSE(Saw("ERROR"));
}

TEST_F(MapRulesTest, AnEquipmentCountStopsAtTheFirstItemThePlayerDoesNotTake) {
    // Counts of thousands created an entity each at every spawn and ran the
    // engine out of edicts; and what he could not take stayed at his feet, one
    // more at every spawn.
    const char* const items[] = {
        "weapon_crowbar",  // the second is his already, with no ammo to give
        "ammo_buckshot",   // until he can carry no more shells
        "item_battery",    // until the armour is full
        "info_null",       // gone at its spawn: nothing to take
    };
    keepSpawnEquipment_ = true;
    // Each round starts the map afresh, and the client is dropped at its end so that alice can
    // join again in the next.
    for (const char* item : items) {
        SCOPED_TRACE(item);
        host::MapBuilder map = Arena();
        map.PointEntity("game_player_equip", Vector(0, 0, 100), {{"weapon_shotgun", "1"}, {item, "2000"}});
        Start(map);
        const int alice = Join("alice");
        RunFrames(50);  // what was taken goes a tenth of a second later
        int lying = 0;
        // Counts the items without an owner, which leaves out a weapon that the player carries.
        for (const edict_s* e : S().FindByClass(item)) lying += !e->vars.owner;
        EXPECT_EQ(lying, 0) << "nothing given is left in the level";
        EXPECT_TRUE(V(alice).weapons & (1 << 7)) << "the shotgun";
        // The message after the check is evaluated when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors().front();
        S().DropClient(alice);
    }
}

// The other side of the stopping rule: while each item is still of use to the player, the count is
// given in full. The shells come to 4 + 2 x 12 + 2 x 12 = 52, and the batteries add no AmmoPickup
// to the list.
TEST_F(MapRulesTest, AFullCountIsGivenWhileThePlayerTakesEachItem) {
    keepSpawnEquipment_ = true;
    host::MapBuilder map = Arena();
    map.PointEntity("game_player_equip", Vector(0, 0, 100),
                    {{"weapon_shotgun", "3"}, {"item_battery", "2"}, {"ammo_buckshot", "2"}});
    Start(map);
    const int alice = Join("alice");
    std::vector<int> pickups;
    for (const auto* m : server_->ClientMessages(alice))
        if (m->name == "AmmoPickup") pickups.push_back(m->writes.at(1).ivalue);
    EXPECT_EQ(pickups, (std::vector<int>{4, 12, 12, 12, 12})) << "two more shotguns' shells, then two boxes";
}

TEST_F(MapRulesTest, EquipmentMayNameAnItemTheWorldDoesNotPrecache) {
    // The can's model is precached by nobody else; it is given at the spawn,
    // after the level's spawn phase.
    keepSpawnEquipment_ = true;
    host::MapBuilder map = Arena();
    map.PointEntity("game_player_equip", Vector(0, 0, 100), {{"weapon_crowbar", "1"}, {"item_sodacan", "2"}});
    Start(map);
    const int alice = Join("alice");
    EXPECT_TRUE(V(alice).weapons & (1 << 1)) << "the crowbar";
    EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors().front();
    EXPECT_FALSE(Saw("ERROR"));
}

TEST_F(MapRulesTest, ALevelPrecachesEachClassOnceHoweverOftenItIsAskedFor) {
    // Every precache of a class takes an edict the engine holds for half a
    // second, spawn phase included: asked for once per slot or per launcher,
    // these levels ran out of edicts at the start ("no free edicts").
    struct Case {
        const char* what;
        int entities;
        const char* className;
        int slots;  // names in each entity, all "weapon_crowbar"
    };
    constexpr int kEquipmentSlots = 32;
    const Case cases[] = {
        {"rocket launchers, each precaching its rocket and laser spot", 300, "weapon_rpg", 0},
        {"equipment naming a crowbar in every slot", 30, "game_player_equip", kEquipmentSlots},
    };
    keepSpawnEquipment_ = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::MapBuilder map = Arena();
        // The parentheses choose the constructor that repeats one pair: 32 equal keys for the
        // equipment, none for the launchers. Thirty such entities name the crowbar 960 times.
        const host::MapBuilder::Keys slots(static_cast<std::size_t>(c.slots), {"weapon_crowbar", "1"});
        // A spacing of 3 keeps the row inside the room: the 300th launcher stands at x -480 + 3 x
        // 299 = 417.
        for (int i = 0; i < c.entities; ++i)
            map.PointEntity(c.className, Vector(-480 + 3.f * i, 0, 100), slots);
        Start(map);
        EXPECT_EQ(S().FindByClass(c.className).size(), static_cast<std::size_t>(c.entities));
        EXPECT_TRUE(S().Logs().EngineErrors().empty()) << S().Logs().EngineErrors().front();
    }
}

TEST_F(MapRulesTest, UseOnlyEquipmentGivesNothingAtTheSpawnButByUse) {
    keepSpawnEquipment_ = true;
    S().Command("sr_guns crowbar");
    S().Command("sr_ammo \"\"");
    host::MapBuilder map = Arena();
    map.PointEntity("game_player_equip", Vector(0, 0, 100),
                    {{"targetname", "armoury"}, {"spawnflags", "1"}, {"weapon_shotgun", "1"}});
    Start(map);
    const int alice = Join("alice");
    // Bit 31 is masked out, so the check covers the other weapon bits, among them the crowbar that
    // sr_guns asks for.
    EXPECT_EQ(V(alice).weapons & ~(1 << 31), 0) << "the entity still takes the place of the server's guns";
    Use("armoury", alice);
    EXPECT_TRUE(V(alice).weapons & (1 << 7));
}

}  // namespace
}  // namespace host_test
