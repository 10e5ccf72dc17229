// Kills under the deathmatch rules, on the host with the module linked in:
// clients connect and spawn as usual, and a test deals the fatal damage the
// way a weapon would (TakeDamage with the killer as attacker and
// inflictor). The score, the death notice, the kill line and the policing
// with its ban sequence are read back from the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/const.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "linked_host.h"
#include "player/player.h"
#include "rules/gamerules.h"

namespace {

// Plays whole kills through the linked module and checks what the server would show, log and
// punish. A test sets its console variables, calls StartArena, joins its players and then deals a
// fatal hit; frames run only where the game needs time to act, such as to announce a multi-kill or
// carry out a ban. Host records pile up during a test, so checks either take the newest record or
// note a count before the kill and look only at what came after. Fresh players are under spawn
// protection, so tests about other kinds of kill turn it off first.
class Kills : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        // Set before StartArena, so the map already starts as deathmatch.
        S().Command("deathmatch 1");
        // Empty hands: the kill lines below name what is in the killer's hand.
        S().Command("sr_guns \"\"");
    }
    void StartArena() {
        // Four starts, one in each corner, are more than the three players any test joins, so
        // nobody has to step aside for the next. A height of 36 puts the feet of a standing
        // player, 72 units tall, on the floor at 0.
        host::MapBuilder map;
        map.Room(Vector(-1024, -1024, 0), Vector(1024, 1024, 256));
        map.PointEntity("info_player_deathmatch", Vector(-600, -600, 36));
        map.PointEntity("info_player_deathmatch", Vector(600, 600, 36));
        map.PointEntity("info_player_deathmatch", Vector(600, -600, 36));
        map.PointEntity("info_player_deathmatch", Vector(-600, 600, 36));
        ASSERT_TRUE(StartMap(map, "arena"));
    }
    CBasePlayer* Join(const std::string& name, const std::string& auth) {
        const int slot = S().AddClient(name, {{"model", "blue"}}, false, auth);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_GT(slot, 0);
        // The frames let the new client get into the game before his entity is looked up.
        S().RunFrames(3);
        return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
    }
    // The fatal hit, as a weapon in the killer's hands deals it.
    void Kill(CBasePlayer* victim, CBasePlayer* killer) {
        // 1000 points against a health of 100, so a single hit is enough.
        victim->TakeDamage(killer->m_pevSelf, killer->m_pevSelf, 1000, DMG_BULLET);
    }
    // Builds a player's name as the kill lines write it, with the user id in both the second and
    // the last field: alice with id 3 becomes alice<3><NET_0:1:11><3>.
    std::string Id(CBasePlayer* p) {
        const int uid = GET_PLAYER_USER_ID(p->edict());
        return std::string(STRING(p->m_pevSelf->netname)) + "<" + std::to_string(uid) + "><" +
               GET_PLAYER_AUTH_ID(p->edict()) + "><" + std::to_string(uid) + ">";
    }
    // The ban line ends with the player's model instead of the second id:
    // alice<3><NET_0:1:11><blue>. The model is the one Join gives to every client.
    std::string ModelId(CBasePlayer* p) {
        return std::string(STRING(p->m_pevSelf->netname)) + "<" + std::to_string(GET_PLAYER_USER_ID(p->edict())) +
               "><" + GET_PLAYER_AUTH_ID(p->edict()) + "><blue>";
    }
    std::vector<std::string> LogSince(std::size_t from) {
        const auto& lines = S().Logs().LogLines();
        // The start is capped at the number of lines: of 7 lines, from 5 gives the last two, and
        // from 9 gives an empty list instead of an iterator past the end.
        return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end());
    }
    std::size_t LogCount() { return S().Logs().LogLines().size(); }
    // The chat texts every client got (TextMsg kind 3), in order.
    std::vector<std::string> ChatToAll() {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().Named("TextMsg")) {
            // Messages to a single client or of another kind are skipped, so indexes into the
            // result count public chat lines only.
            if (m->dest != MSG_ALL || m->writes.at(0).ivalue != 3) continue;
            texts.push_back(m->writes.at(1).text);
        }
        return texts;
    }
    const host::RecordedMessage* LastNamed(const std::string& name) {
        auto all = S().Msgs().Named(name);
        // Null when no such message was recorded, so a caller that isn't sure of one must check
        // first.
        return all.empty() ? nullptr : all.back();
    }
    int BanCommands() {
        int n = 0;
        // rfind with position 0 matches only at the start of the text, so a command that merely
        // contains the word is not counted. The comparison adds 0 or 1.
        for (const std::string& c : S().ServerCommands()) n += c.rfind("banid ", 0) == 0;
        return n;
    }
};

TEST_F(Kills, AFairKillScoresAndIsAnnouncedAndLogged) {
    S().Command("sr_spawnkilltime 0");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // The damage is dealt directly and no shot is traced, so the hit group is set by hand; group 1
    // is what the log calls head.
    bob->m_iLastHitGroup = 1;
    const std::size_t from = LogCount();
    Kill(bob, alice);

    EXPECT_EQ(alice->m_pevSelf->frags, 1);
    EXPECT_EQ(bob->m_iDeathCount, 1);
    const host::RecordedMessage* death = LastNamed("DeathMsg");
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->writes.at(0).ivalue, alice->entindex());
    EXPECT_EQ(death->writes.at(1).ivalue, bob->entindex());
    EXPECT_EQ(death->writes.at(2).text, "world") << "nothing in hand";
    // Comparing the whole list also proves that the kill wrote this one line and no other.
    EXPECT_EQ(LogSince(from), std::vector<std::string>{"\"" + Id(alice) + "\" killed \"" + Id(bob) +
                                                       "\" with \"world\" (location \"head\") (defgun "
                                                       "\"flying_crowbar\")\n"});
    // Both score lines go to everyone: the victim's, then the killer's.
    auto scores = S().Msgs().Named("ScoreInfo");
    // Must come before the indexing below: the size is unsigned, and with fewer than two messages
    // size() - 2 would wrap to a huge index.
    ASSERT_GE(scores.size(), 2u);
    const host::RecordedMessage* v = scores[scores.size() - 2];
    const host::RecordedMessage* k = scores.back();
    EXPECT_EQ(v->dest, MSG_ALL);
    EXPECT_EQ(v->writes.at(0).ivalue, bob->entindex());
    EXPECT_EQ(v->writes.at(2).ivalue, 1);
    EXPECT_EQ(k->writes.at(0).ivalue, alice->entindex());
    EXPECT_EQ(k->writes.at(1).ivalue, 1);
    // The spectators' kill event (the take-damage event goes the same way).
    bool event = false;
    // These messages have no name and are found by type and destination. All are searched because
    // the last one need not be the kill. The count of five is tested before the fields are read,
    // and the victim's index stands before the killer's.
    for (const host::RecordedMessage& m : S().Msgs().All())
        if (m.name.empty() && m.type == SVC_DIRECTOR && m.dest == MSG_SPEC)
            event = event || (m.writes.size() == 5 && m.writes[0].ivalue == 9 && m.writes[1].ivalue == 2 &&
                    m.writes[2].ivalue == bob->entindex() && m.writes[3].ivalue == alice->entindex() &&
                    m.writes[4].ivalue == 39);
    EXPECT_TRUE(event);
}

TEST_F(Kills, TwoKillsInOneFrameAreAMultiKill) {
    S().Command("sr_spawnkilltime 0");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    CBasePlayer* carol = Join("carol", "NET_0:1:33");
    // No frame runs between the two kills, so they fall into the same one.
    Kill(bob, alice);
    Kill(carol, alice);
    EXPECT_EQ(alice->m_iMultiKills, 2);
    // The next frame closes the count: it announces the 2-fer and sets the counter back to 0.
    S().RunFrames(1);
    const auto chat = ChatToAll();
    EXPECT_NE(std::find(chat.begin(), chat.end(), "<SERVER> alice got a 2-fer!!\n"), chat.end());
    EXPECT_EQ(alice->m_iMultiKills, 0);
}

TEST_F(Kills, SpawnKillsAreTakenBackTauntedAndTheThirdBans) {
    StartArena();  // 10 s of spawn protection, three spawn kills before a ban, 30 minutes
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // What is left of the limit of three after each kill: 3 - 1 = 2, then 3 - 2 = 1. The third
    // kill brings the ban, so its note is empty.
    const char* notes[] = {"(2 more and you're banned)", "(1 more and you're banned)", ""};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(bob->SRL_IsASpawn()) << "just spawned";
        const std::size_t from = LogCount();
        // The old number of chat lines is also the index of the first new one.
        const std::size_t chatBefore = ChatToAll().size();
        Kill(bob, alice);
        EXPECT_EQ(alice->m_pevSelf->frags, 0) << "no points";
        EXPECT_EQ(bob->m_iDeathCount, 0) << "no death counted";
        EXPECT_EQ(alice->m_iSpawnKills, round + 1);
        EXPECT_EQ(alice->m_iMultiKills, 0);
        const auto chat = ChatToAll();
        ASSERT_GT(chat.size(), chatBefore);
        // The space after "No points!" is sent even when the note is empty, so the third text ends
        // in a space and a newline.
        EXPECT_EQ(chat[chatBefore], std::string("alice is a spawn-killing ninny! No points! ") + notes[round] + "\n");
        const auto lines = LogSince(from);
        const std::string killLine = "\"" + Id(alice) + "\" killed \"" + Id(bob) +
                                     "\" with \"world\" (location \"generic\") (spawn) (defgun \"flying_crowbar\")\n";
        // The first two rounds end here with only the kill line logged; the third goes on to the
        // ban checks.
        if (round < 2) {
            EXPECT_EQ(lines, std::vector<std::string>{killLine});
            EXPECT_FALSE(alice->m_fBanPending);
            bob->Spawn();  // back in, protected again
            S().RunFrames(2);
            continue;
        }
        // The taunt comes first and the ban notice second.
        ASSERT_EQ(chat.size(), chatBefore + 2);
        EXPECT_EQ(chat[chatBefore + 1], "<SERVER> alice was banned 30 minutes for spawn-killing.\n");
        // The ban is decided while the kill is still being handled, so its two lines stand in the
        // log before the kill line.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "\"SERVER<-1><-1><>\" say \"alice was banned 30 minutes for spawn-killing.\"\n",
                             "// \"" + ModelId(alice) + "\" was banned 30 mins for spawn-killing.\n", killLine}));
        EXPECT_TRUE(alice->m_fBanPending);
    }
    // The killer's next tick carries the ban out.
    const int aliceSlot = alice->entindex();
    // The kill only marks the ban as pending; no command may go out before a frame has run.
    EXPECT_EQ(BanCommands(), 0);
    S().RunFrames(12);
    const auto& commands = S().ServerCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "banid 30 NET_0:1:11 kick\n"), commands.end());
    // The kick needs more frames to take effect after the command has been sent.
    S().RunFrames(2);
    EXPECT_FALSE(S().InServer(aliceSlot)) << "the kick ends the connection";
}

TEST_F(Kills, WithoutALimitNobodyIsBannedButSpawnKillsStillScoreNothing) {
    S().Command("sr_maxspawnkills 0");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // Four rounds go past the usual limit of three, so a limit that was still in force would show.
    for (int round = 0; round < 4; ++round) {
        Kill(bob, alice);
        bob->Spawn();
        S().RunFrames(2);
    }
    EXPECT_EQ(alice->m_pevSelf->frags, 0);
    EXPECT_EQ(alice->m_iSpawnKills, 4);
    EXPECT_FALSE(alice->m_fBanPending);
    for (const std::string& text : ChatToAll()) {
        EXPECT_EQ(text.find("banned"), std::string::npos) << text;
        if (text.find("ninny") != std::string::npos) {
            // Without a limit there is no countdown, and the empty note leaves the space before
            // the newline.
            EXPECT_EQ(text, "alice is a spawn-killing ninny! No points! \n");
        }
    }
    // More frames than the 12 after which the ban test finds its command, so a late ban would be
    // seen.
    S().RunFrames(20);
    EXPECT_EQ(BanCommands(), 0);
}

TEST_F(Kills, ABanOfAnUnusableAuthIdSendsNoCommandAndIsReportedOnce) {
    // With a limit of 1, the first spawn kill is enough for a ban.
    S().Command("sr_maxspawnkills 1");
    StartArena();
    // The semicolon is the point of this id: in a console command it ends the command and begins
    // another, so a ban built from it would also run quit. The last check of the test makes sure
    // that did not happen.
    CBasePlayer* alice = Join("alice", "x;quit");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    Kill(bob, alice);
    ASSERT_TRUE(alice->m_fBanPending);
    // The ban stays pending through many ticks, which shows that the failure is reported once and
    // not on each of them.
    S().RunFrames(50);
    EXPECT_EQ(BanCommands(), 0);
    int reports = 0;
    for (const std::string& a : S().Logs().AlertsAt(4)) reports += a.find("Ban of player") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(alice->m_fBanPending) << "the ban stays pending";
    EXPECT_FALSE(S().QuitRequested());
}

TEST_F(Kills, ATypeKillIsPolicedLikeASpawnKill) {
    // Bob has only just spawned; with protection on, the kill would be taken for a spawn kill.
    S().Command("sr_spawnkilltime 0");
    S().Command("sr_maxtypekills 2");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // Bob has been idle since a button four seconds ago.
    bob->m_flTypeCheckTime = gpGlobals->time - 0.5f;
    // Checked before the kill, so that a wrong setup fails here and not as a puzzling score later.
    // The limit of 2 minus this one kill gives the "1 more" in the taunt.
    ASSERT_TRUE(bob->SRL_IsTyping());
    const std::size_t from = LogCount();
    Kill(bob, alice);
    EXPECT_EQ(alice->m_pevSelf->frags, 0);
    EXPECT_EQ(alice->m_iTypeKills, 1);
    const auto chat = ChatToAll();
    EXPECT_EQ(chat.back(), "alice is a type-killing lamer! No points! (1 more and you're banned)\n");
    EXPECT_EQ(LogSince(from), std::vector<std::string>{"\"" + Id(alice) + "\" killed \"" + Id(bob) +
                                                       "\" with \"world\" (location \"generic\") (typekill) "
                                                       "(defgun \"flying_crowbar\")\n"});
}

TEST_F(Kills, KillingALlamaScoresNothingAndLeavesNoLine) {
    S().Command("sr_spawnkilltime 0");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    bob->m_fLlama = 1;
    const std::size_t from = LogCount();
    // Messages are counted before and after, because the death message is the one trace this kill
    // still leaves.
    const std::size_t deaths = S().Msgs().Named("DeathMsg").size();
    Kill(bob, alice);
    EXPECT_EQ(alice->m_pevSelf->frags, 0);
    EXPECT_EQ(bob->m_iDeathCount, 0);
    EXPECT_TRUE(LogSince(from).empty());
    EXPECT_EQ(S().Msgs().Named("DeathMsg").size(), deaths + 1) << "the death message still goes";
}

// The engine refuses quotes and control characters in names at connect;
// '%' gets through and must stay data in every text.
TEST_F(Kills, NamesWithPercentStayData) {
    StartArena();
    CBasePlayer* alice = Join("al%s%d%%ice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob%n", "NET_0:1:22");
    // The stored name is read back and used in the checks below, since it is no longer the one
    // given to Join.
    const std::string aliceName = STRING(alice->m_pevSelf->netname);
    EXPECT_EQ(aliceName.find('%'), std::string::npos) << "cleaned when put in the server";
    const std::size_t from = LogCount();
    Kill(bob, alice);  // a spawn kill: a taunt with the name
    const auto lines = LogSince(from);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("\"" + aliceName + "<", 0), 0u) << lines[0];
    // The percent sign has become a space: bob%n is logged as "bob n".
    EXPECT_NE(lines[0].find(" killed \"bob n<"), std::string::npos) << lines[0];
    // The closing newline is left out, as it is itself a control character. The cast keeps bytes
    // above 0x7f from comparing as negative numbers where char is signed.
    for (char c : lines[0].substr(0, lines[0].size() - 1)) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    EXPECT_EQ(ChatToAll().back(), aliceName + " is a spawn-killing ninny! No points! (2 more and you're banned)\n");
}

TEST_F(Kills, ASuicideCostsAFragAndTheWorldsKillCostsTheWorld) {
    StartArena();
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    const std::size_t from = LogCount();
    // Bob is under spawn protection here, yet his own kill counts in full: his score goes from 0
    // to -1 and the death is counted.
    bob->TakeDamage(bob->m_pevSelf, bob->m_pevSelf, 1000, DMG_GENERIC);
    EXPECT_EQ(bob->m_pevSelf->frags, -1);
    EXPECT_EQ(bob->m_iDeathCount, 1);
    const host::RecordedMessage* death = LastNamed("DeathMsg");
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->writes.at(0).ivalue, bob->entindex()) << "the victim is his own killer";
    EXPECT_EQ(LogSince(from), std::vector<std::string>{"\"" + Id(bob) + "\" committed suicide with \"world\"\n"});

    // He has to be alive again for a second death, and the new log count below keeps the first one
    // out of the comparison.
    bob->Spawn();
    S().RunFrames(2);
    entvars_s* world = &S().Edict(0)->vars;
    // The world's score is compared with its value before the kill, so the test does not rely on
    // where it started.
    const float worldFrags = world->frags;
    const std::size_t from2 = LogCount();
    bob->TakeDamage(world, world, 1000, DMG_FALL);
    EXPECT_EQ(bob->m_pevSelf->frags, -1) << "unchanged";
    EXPECT_EQ(world->frags, worldFrags - 1);
    // The world is entity 0, and that index stands in the killer's place.
    EXPECT_EQ(LastNamed("DeathMsg")->writes.at(0).ivalue, 0);
    EXPECT_EQ(LastNamed("DeathMsg")->writes.at(2).text, "worldspawn");
    EXPECT_EQ(LogSince(from2),
              std::vector<std::string>{"\"" + Id(bob) + "\" committed suicide with \"worldspawn\" (world)\n"});
}

TEST_F(Kills, TheDeadComeBackByThemselvesUnderForcedRespawn) {
    S().Command("sr_spawnkilltime 0");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    Kill(bob, alice);
    EXPECT_FALSE(bob->IsAlive());
    // The death animation runs first (at most 120 think frames), then the
    // body waits 5 s as respawnable.
    S().RunSeconds(4);
    EXPECT_FALSE(bob->IsAlive()) << "not before the delay";
    // Eight seconds in all, which leaves room for the death animation and the 5 second wait after
    // it.
    S().RunSeconds(4);
    EXPECT_TRUE(bob->IsAlive());
    EXPECT_EQ(bob->m_pevSelf->health, 100);
}

TEST_F(Kills, SpawnProtectionCountsTenSecondsFromTheSpawn) {
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // One second inside the ten second protection.
    S().RunSeconds(9);
    Kill(bob, alice);
    EXPECT_EQ(alice->m_iSpawnKills, 1) << "nine seconds in, without a weapon drawn";
    // The new spawn starts the ten seconds again, so the next wait of 10.5 seconds ends just after
    // them.
    bob->Spawn();
    S().RunSeconds(10.5f);
    Kill(bob, alice);
    // The counter still holds the first kill; unchanged at 1, it shows that the second was a fair
    // one, which also brings the only point.
    EXPECT_EQ(alice->m_iSpawnKills, 1) << "protection over";
    EXPECT_EQ(alice->m_pevSelf->frags, 1);
}

TEST_F(Kills, WithTypeKillsAllowedNobodyIsTyping) {
    S().Command("sr_spawnkilltime 0");
    S().Command("sr_typekills 1");
    StartArena();
    CBasePlayer* alice = Join("alice", "NET_0:1:11");
    CBasePlayer* bob = Join("bob", "NET_0:1:22");
    // The same kind of past check time makes Bob count as typing in the type kill test, so the
    // false below is due to sr_typekills alone.
    bob->m_flTypeCheckTime = gpGlobals->time - 1;
    EXPECT_FALSE(bob->SRL_IsTyping());
    Kill(bob, alice);
    EXPECT_EQ(alice->m_iTypeKills, 0);
    EXPECT_EQ(alice->m_pevSelf->frags, 1);
}

}  // namespace
