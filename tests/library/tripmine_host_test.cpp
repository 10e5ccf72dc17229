// Trip mines, flash mines and snark mines through the loaded library: laid
// on a wall, armed with their beams, set off by a player crossing the beam
// with the blast credited to the placer, the flash by distance and sight,
// the spawn-mine rule, a mine with nothing behind it or on a moving door,
// the snark mine's five snarks and rift, the switches' texts, and a leaver's
// mines removed.
#include <algorithm>
#include <cmath>

#include "explosives_host.h"

namespace host_test {
namespace {

constexpr int kFrameRate = 100;
// The placer faces the east wall (inside face x 768): the mine sticks at
// x 760 on his gun's height and shines west along y 0.
const Vector kPlacerAt{700, 0, 36};
// The same distance from the wall as the laying spot, but 300 units north of the beam.
const Vector kAsideAt{700, 300, 36};
// The height 64 is the placer's origin height 36 plus 28 for his gun. The mine stands 8 units off
// the wall at x 768.
const Vector kMineAt{760, 0, 64};

// The tests share one course: arm a client, lay a mine, run the frames until it arms, then bring
// someone into the beam or remove something. One hundred frames make a second here, so arming at
// 2.5 s takes about 250 frames.
class MineTest : public ExplosivesTest {
protected:
    int ArmWith(host::MapBuilder map, const std::vector<const char*>& pickups) {
        const int slot = Arm(map, pickups, kPlacerAt);
        RunFrames(100);
        // The high health lets the placer outlive a blast of his own mine, which would otherwise
        // end a test that lays several.
        V(slot).health = 1000;
        return slot;
    }
    // Lays a mine with the button, then steps out of its beam.
    edict_s* Lay(int slot, int button, const char* className = "monster_tripmine") {
        // Null means that the button laid nothing, which some tests expect. The count is taken
        // before the press so that a mine laid earlier is not mistaken for a new one. The placer
        // leaves at once because, standing in front of the mine, he would cross its beam when it
        // arms.
        Place(slot, kPlacerAt);
        const std::size_t before = S().FindByClass(className).size();
        Press(slot, button);
        const auto found = S().FindByClass(className);
        Place(slot, kAsideAt, Vector(0, 180, 0));
        return found.size() > before ? found.back() : nullptr;
    }
    // The beams (class "beam") now in the world.
    std::vector<edict_s*> Beams() { return S().FindByClass("beam"); }
    std::vector<std::string> HudTexts(int slot) {
        std::vector<std::string> texts;
        for (const host::RecordedMessage* m : S().Msgs().ReceivedBy(slot)) {
            // Named messages and those of other types are skipped. The test for an empty list must
            // come before the look at its first write, which would otherwise be out of range.
            if (!m->name.empty() || m->type != SVC_TEMPENTITY || m->writes.empty() || m->writes[0].ivalue != 29) continue;
            if (const host::MessageWrite* w = host::Messages::Field(*m, "text")) texts.push_back(w->text);
        }
        return texts;
    }
    // Entity keys are text, so a position has to be written as, for example, "460 0 36". The %g
    // format drops needless zeros.
    static std::string VectorText(const Vector& v) {
        char text[96];
        std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
        return text;
    }
};

// The mine's life is followed in order: laid and paid for, unarmed and not solid, armed with a
// beam, crossed, and gone. The victim is placed beside the beam first, so that the step into it
// has a known frame.
TEST_F(MineTest, AMineArmsWithItsBeamAndAPlayerCrossingItIsKilledByThePlacersBlast) {
    const int alice = ArmWith(Arena(), {"weapon_tripmine", "weapon_tripmine"});
    const int mines = AmmoIndexOf(alice, "weapon_tripmine");
    ASSERT_EQ(Reserve(alice, mines), 2);
    edict_s* mine = Lay(alice, IN_ATTACK);
    ASSERT_NE(mine, nullptr);
    EXPECT_NEAR(mine->vars.origin.x, kMineAt.x, 0.5f);
    EXPECT_NEAR(mine->vars.origin.z, kMineAt.z, 0.5f);
    EXPECT_EQ(Events("events/tripfire.sc").size(), 1u);
    RunFrames(2);
    EXPECT_EQ(Reserve(alice, mines), 1);

    // About 2 s have passed after this and 2.7 s after the next 70 frames, so the arming at 2.5 s
    // falls between the two checks.
    RunFrames(200);
    EXPECT_TRUE(Beams().empty()) << "not armed before 2.5 s";
    EXPECT_EQ(mine->vars.solid, SOLID_NOT);
    RunFrames(70);
    const auto beams = Beams();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->vars.rendercolor, Vector(0, 214, 198));
    EXPECT_EQ(beams[0]->vars.renderamt, 64.f);
    EXPECT_EQ(mine->vars.solid, SOLID_BBOX);

    const int bob = Join("bob", Vector(0, 200, 36), {});
    // Low health makes the blast sure to kill, which the kill line in the log depends on.
    V(bob).health = 20;
    RunFrames(50);
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty()) << "nothing in the beam yet";
    // The number of log lines is noted so that the search for the kill starts after those already
    // there.
    const std::size_t lines = S().Logs().LogLines().size();
    // This point is on y 0, 360 units in front of the mine.
    Place(bob, Vector(400, 0, 36));
    const int crossed = S().Frame();
    const int blast = RunUntilBlast(60);
    ASSERT_GT(blast, 0);
    // At 100 frames a second the limits are 0.10 and 0.42 s. The delay itself is at most 0.3 s,
    // and the rest leaves time for the mine to notice the crossing.
    EXPECT_GE(blast - crossed, 10) << "the death delay";
    EXPECT_LE(blast - crossed, 42);
    RunFrames(5);
    EXPECT_NE(V(bob).deadflag, DEAD_NO);
    EXPECT_TRUE(SawKill(lines, "alice", "bob", "tripmine"));
    EXPECT_TRUE(Beams().empty()) << "the beam goes with the mine";
}

TEST_F(MineTest, ShootingAnArmedMineCreditsTheShooterWithItsBlast) {
    const int alice = ArmWith(Arena(), {"weapon_tripmine"});
    ASSERT_NE(Lay(alice, IN_ATTACK), nullptr);
    RunFrames(300);
    ASSERT_EQ(Beams().size(), 1u);
    // The gun lies where bob joins next, so he picks it up on arrival.
    ASSERT_NE(Spawn("weapon_9mmhandgun", {{"origin", "0 -400 20"}}), nullptr);
    RunFrames(30);
    const int bob = Join("bob", Vector(0, -400, 36), {});
    RunFrames(100);
    // Carol stands about 85 units from the mine and 60 to the side of its beam. She is near enough
    // to die of the blast without setting it off herself.
    const int carol = Join("carol", Vector(700, -60, 36), {});
    V(bob).health = 1000;
    V(carol).health = 5;
    // Off the beam, the gun level with the mine and turned onto it.
    const Vector from(600, 60, 36);
    // From (600, 60) to the mine at (760, 0) the way is 160 east and 60 south, a yaw of about
    // -20.6 degrees. The pitch stays 0 because the gun's height is also the mine's.
    const Vector view(0, std::atan2(kMineAt.y - from.y, kMineAt.x - from.x) * 180.f / static_cast<float>(M_PI), 0);
    Place(bob, from, view);
    RunFrames(20);
    // Bob's place must not trip the beam, or the blast would not come from his shot.
    ASSERT_TRUE(Effects(TE_EXPLOSION).empty());
    const std::size_t lines = S().Logs().LogLines().size();
    Hold(bob, IN_ATTACK, 1, view);
    ASSERT_GT(RunUntilBlast(60), 0);
    RunFrames(5);
    EXPECT_NE(V(carol).deadflag, DEAD_NO);
    EXPECT_TRUE(SawKill(lines, "bob", "carol", "tripmine")) << "the shooter's blast, not the placer's";
}

TEST_F(MineTest, AFlashMineWhitesOutThoseWhoSeeItByTheirDistanceAndHurtsNobody) {
    S().Command("sr_trip_mod 1");
    host::MapBuilder map = Arena();
    // A wall between the mine and dave.
    map.Box(Vector(560, -200, 0), Vector(600, -80, 200));
    const int alice = ArmWith(map, {"weapon_tripmine"});
    const auto texts = HudTexts(alice);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "\nTRIPMINES\nSECONDAY FIRE: Place a flash mine."), texts.end());
    edict_s* mine = Lay(alice, IN_ATTACK2);
    ASSERT_NE(mine, nullptr);
    // The position is copied now, since the mine is gone by the time the distances are computed.
    const Vector mineAt = mine->vars.origin;
    RunFrames(300);
    const auto beams = Beams();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->vars.rendercolor, Vector(120, 180, 180));
    EXPECT_EQ(beams[0]->vars.renderamt, 25.f);

    struct Watcher {
        const char* name;
        Vector at;
        bool flashed;
    } const watchers[] = {
        {"bob", Vector(460, 100, 36), true},    // about 316 units, in sight
        {"carol", Vector(400, -60, 36), true},  // about 365 units
        {"dave", Vector(460, -200, 36), false},  // behind the wall
        {"erin", Vector(100, 300, 36), false},  // beyond 600 units
    };
    int slots[4];
    for (int i = 0; i < 4; ++i) {
        slots[i] = Join(watchers[i].name, watchers[i].at, {}, Vector(0, 0, 0));
        V(slots[i]).health = 100;
    }
    V(alice).health = 100;
    // Frank trips the beam from 960 units away, too far to be flashed. He joins 100 units beside
    // it and steps in afterwards, so the watchers are all in place first.
    const int frank = Join("frank", Vector(-200, 100, 36), {});
    Place(frank, Vector(-200, 0, 36));
    RunFrames(60);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(watchers[i].name);
        const auto fades = ToClient(slots[i], "ScreenFade");
        // Each watcher in range and in sight gets a single fade, and the others get none.
        ASSERT_EQ(fades.size(), watchers[i].flashed ? 1u : 0u);
        EXPECT_EQ(Health(slots[i]), 100.f) << "a flash does no damage";
        if (!watchers[i].flashed) continue;
        const auto& w = fades[0]->writes;
        // Writes 3 to 5 are the colour, here full white, and write 6 is the strength.
        EXPECT_EQ(w.at(3).ivalue, 255);
        EXPECT_EQ(w.at(4).ivalue, 255);
        EXPECT_EQ(w.at(5).ivalue, 255);
        // The target is the body, between 14 and 31 units above the middle.
        const Vector to = V(slots[i]).origin - mineAt;
        const float nearest = Vector(to.x, to.y, to.z + 14).Length();
        const float farthest = Vector(to.x, to.y, to.z + 31).Length();
        // The strength falls with the square of the distance. For bob, about 316 units away, 316 x
        // 316 / 600 is some 166, which leaves about 88 of 255. One unit of slack covers the
        // rounding.
        EXPECT_GE(w.at(6).ivalue, static_cast<int>(255 - farthest * farthest / 600) - 1);
        EXPECT_LE(w.at(6).ivalue, static_cast<int>(255 - nearest * nearest / 600) + 1);
    }
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
}

// Each case places a spawn point, lays a mine and looks at three signs: whether it went off, what
// the chat says, and when. The offsets of 10 and 60 units lie on either side of the column's edge.
TEST_F(MineTest, ABeamCrossingASpawnColumnSetsTheMineOffAsItArmsAndNamesThePlacer) {
    struct Case {
        const char* spawnMines;
        bool flash;
        Vector spawnAt;
        bool goesOff;
    } const cases[] = {
        {"0", false, Vector(460, 0, 36), true},      // 300 units along the beam
        {"0", true, Vector(460, 10, 36), true},
        {"0", false, Vector(460, 60, 36), false},    // the beam passes beside the column
        {"0", false, Vector(200, 0, 36), false},     // beyond 3 x the damage
        {"1", false, Vector(460, 0, 36), false},
    };
    S().Command("sr_trip_mod 1");
    // One mine for each of the five cases.
    std::vector<const char*> pickups(5, "weapon_tripmine");
    const int alice = ArmWith(Arena(), pickups);
    // Bob is the listener for the chat and stands far from the beam, so he cannot trip it.
    const int bob = Join("bob", Vector(-600, 600, 36), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sr_spawnmines " << c.spawnMines << (c.flash ? " flash" : "")
                                        << " spawn at " << c.spawnAt.x << " " << c.spawnAt.y);
        S().Command(std::string("sr_spawnmines ") + c.spawnMines);
        edict_s* spawn = Spawn("info_player_deathmatch", {{"origin", VectorText(c.spawnAt)}});
        ASSERT_NE(spawn, nullptr);
        // Blasts of earlier cases may have hurt both, so their health is filled up again.
        V(alice).health = V(bob).health = 1000;
        // The checks below take the first explosion and expect one chat line, which holds only if
        // older messages are gone.
        S().Msgs().Clear();
        edict_s* mine = Lay(alice, c.flash ? IN_ATTACK2 : IN_ATTACK);
        ASSERT_NE(mine, nullptr);
        const int laid = S().Frame();
        // Arming after 2.5 s and a delay of up to 0.3 s make 280 frames, and 50 more are slack.
        RunFrames(330);
        const auto chat = ChatTexts(bob);
        // A flash mine makes no explosion, so it is judged by the placer's own fade or by the mine
        // being gone.
        const bool wentOff = c.flash ? !ToClient(alice, "ScreenFade").empty() || mine->free
                                     : !Effects(TE_EXPLOSION).empty();
        EXPECT_EQ(wentOff, c.goesOff);
        if (c.goesOff) {
            ASSERT_EQ(chat.size(), 1u);
            EXPECT_EQ(chat[0], std::string("alice tried to place a spawn ") + (c.flash ? "flash mine" : "mine") + "!\n");
            if (!c.flash) {
                const int blast = Effects(TE_EXPLOSION)[0]->frame;
                // The lower limit is 250 frames of arming plus the shortest delay of 10.
                EXPECT_GE(blast - laid, 260) << "armed after 2.5 s, then the death delay";
                EXPECT_LE(blast - laid, 300);
            }
        } else {
            EXPECT_TRUE(chat.empty());
            ASSERT_FALSE(mine->free);
            // A mine that stayed would still be on the wall in the next case and could be tripped
            // there, so it is cleared away together with its beam.
            S().FreeEdict(mine);
            for (edict_s* beam : Beams()) S().FreeEdict(beam);
        }
        // The spawn point goes too, or the next beam would be judged against both columns.
        S().FreeEdict(spawn);
        RunFrames(50);
    }
}

// The delay is measured from the frame in which the beam first appears. The spawn point on the
// beam sets each mine off, so no player is needed.
TEST_F(MineTest, ASpawnMineGoesOffAfterTheRandomDeathDelayFromItsArming) {
    std::vector<const char*> pickups(4, "weapon_tripmine");
    const int alice = ArmWith(Arena(), pickups);
    ASSERT_NE(Spawn("info_player_deathmatch", {{"origin", "460 0 36"}}), nullptr);
    std::vector<int> delays;
    for (int i = 0; i < 4; ++i) {
        V(alice).health = 1000;
        ASSERT_NE(Lay(alice, IN_ATTACK), nullptr);
        int armed = -1;
        // Frames run one at a time to catch the exact frame of arming. The search relies on the
        // previous beam being gone, which the 50 frames at the end of each pass allow for.
        for (int f = 0; f < 300 && armed < 0; ++f) {
            RunFrames(1);
            if (!Beams().empty()) armed = S().Frame();
        }
        ASSERT_GT(armed, 0);
        const int blast = RunUntilBlast(60);
        ASSERT_GT(blast, 0);
        delays.push_back(blast - armed);
        RunFrames(50);
    }
    bool longer = false;
    for (int d : delays) {
        EXPECT_GE(d, 10);
        // 31 frames are the longest delay of 0.3 s plus one frame.
        EXPECT_LE(d, 31);
        // A delay cut to the next think would put all four near 10 frames. One clearly longer
        // value is enough to rule that out.
        longer = longer || d > 12;
    }
    EXPECT_TRUE(longer) << "the delay is drawn from 0.1-0.3 s, not cut to the next think";
}

// The mine is spawned in the middle of the room at height 128, where it finds no wall. Its edict
// can still be read after the removal, and the free flag tells that it is gone.
TEST_F(MineTest, AMineWithNothingBehindItIsRemovedWithTheWarning) {
    ASSERT_TRUE(StartMap(Arena(), "arena"));
    edict_s* mine = Spawn("monster_tripmine", {{"origin", "0 0 128"}, {"angles", "0 0 0"}});
    ASSERT_NE(mine, nullptr);
    RunFrames(50);
    EXPECT_TRUE(mine->free);
    EXPECT_TRUE(Saw("WARNING:Tripmine at 0, 0, 128 removed\n"));
}

TEST_F(MineTest, AMineLaidAgainstTheSkyArmsAsOnAnyOtherSurface) {
    host::MapBuilder map = Arena();
    // The sky slab stands 28 units in front of the east wall, so the placer lays from x 660 and
    // not from the usual x 700. That is why the button is pressed here without the Lay helper.
    map.Box(Vector(740, -64, 0), Vector(768, 64, 128), "sky");
    const int alice = Arm(map, {"weapon_tripmine"}, Vector(660, 0, 36));
    RunFrames(100);
    Place(alice, Vector(660, 0, 36));
    Press(alice, IN_ATTACK);
    const auto mines = S().FindByClass("monster_tripmine");
    ASSERT_EQ(mines.size(), 1u);
    Place(alice, kAsideAt);
    RunFrames(300);
    EXPECT_FALSE(mines[0]->free);
    EXPECT_EQ(Beams().size(), 1u);
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
}

// The door is lifted by hand about a second after the laying, well before the mine arms. The mine
// must notice that what it sits on has moved, and turn back into a weapon on the floor.
TEST_F(MineTest, AMineOnADoorThatMovesBeforeItArmsFallsOffAsAPickUpThatNeverRespawns) {
    host::MapBuilder map = Arena();
    map.BrushEntity("func_door", Vector(740, -64, 0), Vector(768, 64, 128), {{"targetname", "gate"}});
    const int alice = Arm(map, {"weapon_tripmine"}, Vector(660, 0, 36));
    RunFrames(100);
    Place(alice, Vector(660, 0, 36));
    Press(alice, IN_ATTACK);
    const auto mines = S().FindByClass("monster_tripmine");
    ASSERT_EQ(mines.size(), 1u);
    // Copied early, because the mine has been freed when the fallen weapon is looked for.
    const Vector mineAt = mines[0]->vars.origin;
    Place(alice, kAsideAt);
    RunFrames(100);
    const auto doors = S().FindByClass("func_door");
    ASSERT_EQ(doors.size(), 1u);
    doors[0]->vars.origin.z += 8;
    // The new origin was written directly and takes effect for traces only once the door is linked
    // again.
    S().Relink(doors[0]);
    RunFrames(30);
    EXPECT_TRUE(mines[0]->free);
    int fallen = 0;
    for (edict_s* pickup : S().FindByClass("weapon_tripmine")) {
        // Height is left out of the distance because the weapon drops to the floor.
        if ((pickup->vars.origin - mineAt).Length2D() > 40) continue;  // the taken one's copy
        fallen++;
        EXPECT_NE(pickup->vars.spawnflags & 0x40000000, 0) << "never respawns";
    }
    EXPECT_EQ(fallen, 1);
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
}

// Each pickup brings five snarks and a mine costs five. Ten therefore pay for one mine, and after
// a single throw the four left are too few for another.
TEST_F(MineTest, ASnarkMineReleasesFiveOfThePlacersSnarksAndARiftButNoBlast) {
    S().Command("sr_snarks_mod 1");
    const int alice = ArmWith(Arena(), {"weapon_snark", "weapon_snark"});
    const auto texts = HudTexts(alice);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "\nSNARKS\nSECONDAY FIRE: Place a snark mine."), texts.end());
    const int snarks = AmmoIndexOf(alice, "weapon_snark");
    ASSERT_EQ(Reserve(alice, snarks), 10);
    edict_s* mine = Lay(alice, IN_ATTACK2, "monster_tripsnark");
    ASSERT_NE(mine, nullptr);
    RunFrames(2);
    EXPECT_EQ(Reserve(alice, snarks), 5);

    // One thrown: with four left the mine attack does nothing.
    Place(alice, kAsideAt, Vector(0, 90, 0));
    Press(alice, IN_ATTACK);
    RunFrames(40);
    ASSERT_EQ(Reserve(alice, snarks), 4);
    // The thrown snark is removed so that the later count of five is the mine's alone.
    for (edict_s* snark : S().FindByClass("monster_snark")) S().FreeEdict(snark);
    EXPECT_EQ(Lay(alice, IN_ATTACK2, "monster_tripsnark"), nullptr);
    EXPECT_EQ(Reserve(alice, snarks), 4);

    RunFrames(300);
    const auto beams = Beams();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->vars.rendercolor, Vector(255, 20, 20));
    EXPECT_EQ(beams[0]->vars.renderamt, 40.f);

    const int bob = Join("bob", Vector(0, 300, 36), {});
    // Bob has to outlive the first bites while the snarks are counted. His health is lowered
    // afterwards so that they can kill him.
    V(bob).health = 1000;
    S().Msgs().Clear();
    const std::size_t lines = S().Logs().LogLines().size();
    Place(bob, Vector(500, 0, 36));
    RunFrames(40);
    EXPECT_EQ(S().FindByClass("monster_snark").size(), 5u);
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty()) << "no blast of its own";
    EXPECT_EQ(S().FindByClass("env_sprite").size(), 1u) << "the rift's sparks";
    V(bob).health = 15;
    RunFrames(320);
    const std::size_t lightning = Effects(TE_BEAMPOINTS).size();
    // The rift throws about thirty bolts over the 360 frames since bob stepped in, with one more
    // or less allowed.
    EXPECT_GE(lightning, 29u);
    EXPECT_LE(lightning, 31u);
    EXPECT_TRUE(mine->free) << "gone once the rift closed";
    EXPECT_NE(V(bob).deadflag, DEAD_NO) << "the snarks went for the one who tripped it";
    EXPECT_TRUE(SawKill(lines, "alice", "bob", "snark")) << "and their bites are the placer's";
}

TEST_F(MineTest, WithTheSwitchesOffThereIsNoTextAndNoSecondaryMine) {
    struct Case {
        const char* weapon;
        const char* command;
        const char* mineClass;
    } const cases[] = {
        {"weapon_tripmine", "sr_trip_mod 0", "monster_tripmine"},
        {"weapon_snark", "sr_snarks_mod 0", "monster_tripsnark"},
    };
    // Both switches are off before the client arms, so the texts and the mines are refused from
    // the start.
    S().Command("sr_trip_mod 0");
    S().Command("sr_snarks_mod 0");
    const int alice = ArmWith(Arena(), {"weapon_tripmine", "weapon_snark", "weapon_crowbar"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        // The crowbar is taken out first, so that choosing the weapon is a real draw. The messages
        // are cleared between the two draws.
        S().ClientCommand(alice, "weapon_crowbar");
        RunFrames(100);
        S().Msgs().Clear();
        S().ClientCommand(alice, c.weapon);
        RunFrames(100);
        // Without this check a weapon that was not drawn at all would also show no text, and the
        // test would pass for the wrong reason.
        EXPECT_FALSE(ToClient(alice, "CurWeapon").empty()) << "drawn";
        for (const std::string& text : HudTexts(alice)) EXPECT_EQ(text.find("SECONDAY FIRE"), std::string::npos);
        EXPECT_EQ(Lay(alice, IN_ATTACK2, c.mineClass), nullptr);
    }
}

TEST_F(MineTest, ALeaversMinesAndSnarkMinesGoWithoutABlastOrSnarks) {
    S().Command("sr_snarks_mod 1");
    const int alice = ArmWith(Arena(), {"weapon_tripmine", "weapon_snark"});
    S().ClientCommand(alice, "weapon_tripmine");
    RunFrames(100);
    ASSERT_NE(Lay(alice, IN_ATTACK), nullptr);
    S().ClientCommand(alice, "weapon_snark");
    RunFrames(100);
    // He stands 100 units further north, so the snark mine has its own place on the wall and the
    // two beams run side by side.
    Place(alice, kPlacerAt + Vector(0, 100, 0));
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(S().FindByClass("monster_tripsnark").size(), 1u);
    Place(alice, kAsideAt);
    RunFrames(300);
    // Both mines must be armed before he leaves, as the armed state is the one in which a blast or
    // a release could happen.
    ASSERT_EQ(Beams().size(), 2u);
    S().Msgs().Clear();
    S().DropClient(alice);
    // Half a second is longer than the longest death delay, so a mine that was set off instead of
    // removed would show its blast.
    RunFrames(50);
    EXPECT_TRUE(S().FindByClass("monster_tripmine").empty());
    EXPECT_TRUE(S().FindByClass("monster_tripsnark").empty());
    EXPECT_TRUE(Beams().empty());
    EXPECT_TRUE(S().FindByClass("monster_snark").empty());
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
}

TEST_F(MineTest, ASnarkMineWhosePlacerLeavesDuringTheRiftTakesItsSparksAlong) {
    S().Command("sr_snarks_mod 1");
    const int alice = ArmWith(Arena(), {"weapon_snark"});
    ASSERT_NE(Lay(alice, IN_ATTACK2, "monster_tripsnark"), nullptr);
    RunFrames(300);
    const int bob = Join("bob", Vector(0, 300, 36), {});
    V(bob).health = 1000;
    Place(bob, Vector(500, 0, 36));
    // The mine goes off within about 42 frames of the crossing, so after 60 the rift has opened
    // and is far from closing.
    RunFrames(60);
    ASSERT_EQ(S().FindByClass("env_sprite").size(), 1u) << "the rift is open";
    S().DropClient(alice);
    RunFrames(20);
    EXPECT_TRUE(S().FindByClass("monster_tripsnark").empty());
    EXPECT_TRUE(S().FindByClass("env_sprite").empty()) << "no sparks left behind";
    // The count is taken after the leaver's mine is gone. An open rift would add bolts during the
    // next second, so an equal count shows that it has stopped.
    const std::size_t lightning = Effects(TE_BEAMPOINTS).size();
    RunFrames(100);
    EXPECT_EQ(Effects(TE_BEAMPOINTS).size(), lightning) << "and no more lightning";
}

}  // namespace
}  // namespace host_test
