// The grenade through the linked module: a timed grenade falls, explodes at
// its fuse with the blast, the scorch, the debris and the smoke, hurts by
// distance within 2.5 x its damage and credits its thrower; a bounce in the
// air sounds; a grenade-rune throw rises in shrinking blasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "player/player.h"
#include "linked_host.h"
#include "weapons/grenade.h"

namespace grenade_test {
namespace {

class Grenade : public linked::LinkedHostTest {
protected:
    // The settings are given before the map starts. The three spawn points lie in corners, away
    // from the middle where the grenades go off, and Join moves players to their places
    // afterwards.
    void SetUp() override {
        LinkedHostTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        S().Command("sr_guns \"\"");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
        host::MapBuilder map;
        map.Room(Vector(-512, -512, 0), Vector(512, 512, 256));
        map.PointEntity("info_player_deathmatch", Vector(-400, -400, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, 400, 36));
        map.PointEntity("info_player_deathmatch", Vector(400, -400, 36));
        ASSERT_TRUE(StartMap(map, "arena"));
    }
    // The frames after AddClient let the player enter the game before being moved, and the one
    // after SetPos lets the new place take effect.
    CBasePlayer* Join(const std::string& name, const Vector& at) {
        const int slot = S().AddClient(name);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_GT(slot, 0);
        S().RunFrames(3);
        S().SetPos(slot, at);
        S().RunFrames(1);
        return ToBasePlayer(CBaseEntity::Instance(S().ClientEdict(slot)));
    }
    // The temporary effects of one kind, in order.
    std::vector<const host::RecordedMessage*> Effects(int kind) const {
        // The pointers lead into the host's own records, so read them before clearing the messages
        // or running more frames.
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) found.push_back(&m);
        return found;
    }
    int Played(const std::string& prefix) {
        int n = 0;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test; each match adds 1.
        for (const host::SoundRecord& s : S().Sounds()) n += s.sample.rfind(prefix, 0) == 0;
        return n;
    }
};

// Places one player inside the blast radius and two outside it, then looks just before the fuse,
// just after it and once the smoke is due.
TEST_F(Grenade, ATimedGrenadeGoesOffAtItsFuseHurtsByDistanceAndSmokes) {
    CBasePlayer* alice = Join("alice", Vector(-400, 0, 36));
    CBasePlayer* bob = Join("bob", Vector(100, 0, 36));
    CBasePlayer* carol = Join("carol", Vector(0, 300, 36));
    // Drops what joining produced, so the exact counts below cover the grenade alone.
    S().Msgs().Clear();
    S().ClearSounds();
    CGrenade* g = CGrenade::ShootTimed(alice->m_pevSelf, Vector(0, 0, 40), Vector(0, 0, 0), 1.0f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_pevSelf->dmg, 100);
    EXPECT_STREQ(STRING(g->m_pevSelf->model), "models/w_grenade.mdl");
    // Noted now because the grenade removes itself later, and the object must not be read after
    // that.
    const int number = ENTINDEX(g->edict());
    S().RunSeconds(0.8f);
    EXPECT_EQ(bob->m_pevSelf->health, 100) << "not before the fuse";
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
    // The two runs add up to 1.2 s, which puts the 1 s fuse between the checks.
    S().RunSeconds(0.4f);

    const auto blasts = Effects(TE_EXPLOSION);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->writes.at(5).ivalue, 29) << "scale of damage 100";
    EXPECT_EQ(blasts[0]->writes.at(6).ivalue, 15);
    // Pulled out of the floor by (100 - 24) x 0.6.
    EXPECT_NEAR(blasts[0]->writes.at(3).fvalue, 45.6f, 0.5f);
    EXPECT_EQ(Played("weapons/debris"), 1);
    // Bob's body is about 85 units from the blast: 100 - 85 x 100 / 250.
    EXPECT_GT(bob->m_pevSelf->health, 25);
    // A damage of about 66 leaves Bob about 34; the window allows for where exactly the blast and
    // his body meet.
    EXPECT_LT(bob->m_pevSelf->health, 45);
    EXPECT_EQ(carol->m_pevSelf->health, 100) << "beyond the radius of 250";
    EXPECT_EQ(alice->m_pevSelf->health, 100);

    S().RunSeconds(0.4f);
    const auto smoke = Effects(TE_SMOKE);
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->writes.at(5).ivalue, 40) << "scale of damage 100";
    const edict_s* e = S().Edict(number);
    // The slot may already hold another entity, so a different object in it also counts as
    // removed. The old pointer is compared, not followed.
    EXPECT_TRUE(e->free || e->private_data != g) << "removed after the smoke";
}

TEST_F(Grenade, TheBlastCreditsTheThrowerWithTheKill) {
    CBasePlayer* alice = Join("alice", Vector(-400, 0, 36));
    CBasePlayer* bob = Join("bob", Vector(60, 0, 36));
    // Low enough for a sure kill: at about 60 units the damage is near 100 - 60 x 100 / 250 = 76.
    bob->m_pevSelf->health = 10;
    const std::size_t before = S().Logs().LogLines().size();
    ASSERT_NE(CGrenade::ShootTimed(alice->m_pevSelf, Vector(0, 0, 20), Vector(0, 0, 0), 0.5f), nullptr);
    S().RunSeconds(1);
    EXPECT_NE(bob->m_pevSelf->deadflag, DEAD_NO);
    bool line = false;
    const auto& lines = S().Logs().LogLines();
    // Reads only lines logged since the throw. The killer's name has to open the line, so a line
    // with the roles swapped does not count.
    for (std::size_t i = before; i < lines.size(); ++i)
        line |= lines[i].find("\"alice<") == 0 && lines[i].find("\" killed \"bob<") != std::string::npos &&
                lines[i].find(" with \"grenade\"") != std::string::npos;
    EXPECT_TRUE(line);
}

// The wall is 112 units away, 0.14 s at 800 units a second. Even at a full gravity of 800 the fall
// in 0.3 s is 36 units from a height of 128, so the floor cannot cause the sound, and the 3 s fuse
// is far off.
TEST_F(Grenade, AGrenadeHittingAWallInTheAirSounds) {
    CBasePlayer* alice = Join("alice", Vector(-400, 0, 36));
    S().ClearSounds();
    ASSERT_NE(CGrenade::ShootTimed(alice->m_pevSelf, Vector(400, 0, 128), Vector(800, 0, 0), 3.0f), nullptr);
    S().RunSeconds(0.3f);
    EXPECT_GE(Played("weapons/grenade_hit"), 1);
}

TEST_F(Grenade, AGrenadeRuneThrowRisesInShrinkingBlasts) {
    CBasePlayer* alice = Join("alice", Vector(-400, 0, 36));
    alice->m_iRune = 2;
    // Well past the end of the run, so the rune cannot expire between the blasts.
    alice->m_flRuneEndTime = gpGlobals->time + 30;
    CGrenade* g = CGrenade::ShootTimed(alice->m_pevSelf, Vector(0, 0, 40), Vector(0, 0, 0), 0.5f);
    ASSERT_NE(g, nullptr);
    // Renamed before a frame runs, so the name is in place when the fuse ends.
    g->m_pevSelf->classname = MAKE_STRING("hand_grenade");
    S().Msgs().Clear();
    S().RunSeconds(1.5f);
    const auto blasts = Effects(TE_EXPLOSION);
    // Fatal on a wrong count, since the loops below index four entries.
    ASSERT_EQ(blasts.size(), 4u) << "the blast and three more";
    const int scales[] = {59, 41, 27, 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blasts[i]->writes.at(5).ivalue, scales[i]) << i;
    // Write 3 is the height of the effect, so each blast has to lie above the one before.
    for (int i = 1; i < 4; ++i) EXPECT_GT(blasts[i]->writes.at(3).fvalue, blasts[i - 1]->writes.at(3).fvalue) << "rising";
    // Four blasts but a single ring: it is not repeated with the later ones.
    EXPECT_EQ(Effects(TE_BEAMTORUS).size(), 1u);
    const auto smoke = Effects(TE_SMOKE);
    // Each blast leaves its own smoke, and the smoke shrinks along with the blasts.
    ASSERT_EQ(smoke.size(), 4u);
    const int smokeScales[] = {80, 56, 36, 21};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(smoke[i]->writes.at(5).ivalue, smokeScales[i]) << i;
}

}  // namespace
}  // namespace grenade_test
