// The satchel through the loaded library: charges thrown and detonated by
// the radio within its reach, the kill credited to the thrower, a second
// satchel refused while charges are out, charges lost without blasts on
// death and on leaving, the spawn-area rule and a charge floating up.
#include "explosives_host.h"

namespace host_test {
namespace {

constexpr int kSatchelId = 14;
const Vector kThrowerAt{-300, 0, 36};
const Vector kSpawnSpot{300, 0, 36};

class SatchelTest : public ExplosivesTest {
protected:
    // Counts the charges still carried as reserve ammunition; one that has been thrown is no
    // longer in it.
    int Charges(int slot) { return Reserve(slot, AmmoIndexOf(slot, "weapon_satchel")); }
    std::string ViewModel(int slot) { return Str(V(slot).viewmodel); }
    // A charge of the owner's (none for -1) lying at a point, as if thrown there.
    edict_s* LayCharge(const Vector& at, int ownerSlot) {
        // The owner is written only after the spawn has returned, so the charge spawns without
        // one. A slot of 0 or below leaves it ownerless, and a failed spawn is passed on as null
        // for the caller to check.
        edict_s* e = Spawn("monster_satchel", {{"origin", VectorText(at)}});
        if (e && ownerSlot > 0) e->vars.owner = S().ClientEdict(ownerSlot);
        return e;
    }
    // Entity keys are given as text, so the point is written as three numbers with spaces between
    // them: (-300, 0, 20) becomes "-300 0 20". %g keeps six significant digits, enough for the
    // coordinates used here.
    static std::string VectorText(const Vector& v) {
        char text[96];
        std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
        return text;
    }
    // Matches only the start of the command and searches everything the client has been sent, so a
    // warning from an earlier round also counts. The spawn-area test therefore compares the number
    // of commands as well.
    bool HeardSpeak(int slot) {
        for (const std::string& command : S().ClientCommandsSent(slot))
            if (command.rfind("speak \"deeoo, warning", 0) == 0) return true;
        return false;
    }
};

TEST_F(SatchelTest, TheRadioDetonatesTheOwnersChargesWithinItsReachAndTheBlastIsHis) {
    host::MapBuilder map;
    // The room is 4800 long so that the thrower can stand more than 4096 away from a charge.
    map.Room(Vector(-2400, -256, 0), Vector(2400, 256, 256));
    map.PointEntity("info_player_deathmatch", Vector(2300, 200, 36));
    map.PointEntity("info_player_deathmatch", Vector(2300, -200, 36));
    const int alice = Arm(map, {"weapon_satchel", "weapon_satchel"}, Vector(-2000, 0, 36));
    RunFrames(100);
    ASSERT_EQ(WeaponId(alice), kSatchelId);
    ASSERT_EQ(Charges(alice), 2) << "the second satchel adds its charge";
    EXPECT_EQ(ViewModel(alice), "models/v_satchel.mdl");

    // One charge out, then the radio fired from beyond its reach.
    Press(alice, IN_ATTACK);
    const auto first = S().FindByClass("monster_satchel");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->vars.owner, S().ClientEdict(alice));
    // Only the horizontal speed is measured, which leaves out the rise and fall of the throw.
    EXPECT_NEAR(first[0]->vars.velocity.Length2D(), 274.f, 30.f);
    EXPECT_EQ(ViewModel(alice), "models/v_satchel_radio.mdl") << "the radio in hand";
    RunFrames(2);
    EXPECT_EQ(Charges(alice), 1);
    // The charge needs this time to come to rest, since the later positions of both players are
    // measured from where it lies.
    RunFrames(200);
    const Vector firstAt = first[0]->vars.origin;
    Place(alice, firstAt + Vector(4150, 0, 0));
    // Confirms the premise of the next check from the real positions, in case either of them has
    // shifted since the placement.
    ASSERT_GT((V(alice).origin - firstAt).Length(), 4096.f);
    S().Msgs().Clear();
    Press(alice, IN_ATTACK);
    RunFrames(10);
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty()) << "out of the radio's reach";
    ASSERT_EQ(S().FindByClass("monster_satchel").size(), 1u);
    RunFrames(100);
    // Using the radio out of reach still ends the radio state: the first charge stays out while
    // the one left in reserve is readied.
    EXPECT_EQ(ViewModel(alice), "models/v_satchel.mdl") << "the next pack is drawn";

    // Back within reach with a second charge: both go off, and bob is hit.
    Place(alice, firstAt + Vector(1000, 0, 0));
    // The second charge lands close to alice and goes off with the first, so she gets health to
    // outlast it, while bob is left with 5 beside the first.
    V(alice).health = 1000;
    const int bob = Join("bob", firstAt + Vector(60, 0, 36), {});
    V(bob).health = 5;
    // Remembers where the log ends now, so that the kill is looked for among the lines that
    // follow.
    const std::size_t lines = S().Logs().LogLines().size();
    Press(alice, IN_ATTACK);
    RunFrames(150);
    ASSERT_EQ(S().FindByClass("monster_satchel").size(), 2u);
    Press(alice, IN_ATTACK);
    RunFrames(10);
    // The messages were last cleared before the attempt out of reach, which added no explosion, so
    // the two found here belong to this press.
    EXPECT_EQ(Effects(TE_EXPLOSION).size(), 2u);
    EXPECT_NE(V(bob).deadflag, DEAD_NO);
    EXPECT_TRUE(SawKill(lines, "alice", "bob", "satchel"));
    RunFrames(100);
    EXPECT_TRUE(S().FindByClass("monster_satchel").empty());
}

TEST_F(SatchelTest, ASecondSatchelIsRefusedWhileChargesAreOut) {
    const int alice = Arm(Arena(), {"weapon_satchel"}, kThrowerAt);
    RunFrames(100);
    // Lies away from the thrower's place, so it is touched only when the test moves alice onto it.
    edict_s* spare = Spawn("weapon_satchel", {{"origin", VectorText(Vector(0, 300, 20))}});
    ASSERT_NE(spare, nullptr);
    RunFrames(50);
    Press(alice, IN_ATTACK);
    RunFrames(100);
    // The refusal must hold even with nothing left in reserve, so an empty reserve is made certain
    // before she touches the spare.
    ASSERT_EQ(Charges(alice), 0);
    Place(alice, Vector(0, 300, 36));
    RunFrames(20);
    EXPECT_FALSE(spare->free) << "left lying";
    EXPECT_EQ(Charges(alice), 0);
    // Detonated and put back to the pack state at the next idle, the refusal ends.
    V(alice).health = 1000;
    // Going back to where she threw brings the charge within the radio's reach and takes her off
    // the spare until the launcher state has changed.
    Place(alice, kThrowerAt);
    Press(alice, IN_ATTACK);
    RunFrames(100);
    Place(alice, Vector(0, 300, 36));
    RunFrames(20);
    EXPECT_EQ(Charges(alice), 1);
}

TEST_F(SatchelTest, ChargesOutAreLostWithoutBlastsWhenTheirThrowerDiesOrLeaves) {
    struct Case {
        const char* how;
        bool leave;
    } const cases[] = {{"death", false}, {"leaving", true}};
    ASSERT_TRUE(StartMap(Arena(), "arena"));
    const Vector spots[] = {Vector(-300, 0, 20), Vector(300, 0, 20)};
    // Two satchels lie at each place, and a player joining there picks up both, which gives the
    // two charges that each case throws.
    for (const Vector& spot : spots) {
        ASSERT_NE(Spawn("weapon_satchel", {{"origin", VectorText(spot)}}), nullptr);
        ASSERT_NE(Spawn("weapon_satchel", {{"origin", VectorText(spot)}}), nullptr);
    }
    RunFrames(20);
    int slots[2];
    const char* names[] = {"alice", "bob"};
    for (int i = 0; i < 2; ++i) {
        slots[i] = Join(names[i], spots[i] + Vector(0, 0, 16), {});
        RunFrames(100);
        ASSERT_EQ(Charges(slots[i]), 2) << names[i];
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Alice dies and bob leaves, so each case has a player who still holds both charges and
        // the second does not depend on the first.
        const int slot = slots[c.leave ? 1 : 0];
        Press(slot, IN_ATTACK);
        RunFrames(60);
        // After the first throw the primary attack would work the radio, so the second charge is
        // thrown with the secondary attack.
        Press(slot, IN_ATTACK2);
        RunFrames(60);
        ASSERT_EQ(S().FindByClass("monster_satchel").size(), 2u);
        S().Msgs().Clear();
        if (c.leave)
            S().DropClient(slot);
        else
            S().ClientCommand(slot, "kill");
        RunFrames(20);
        // Both checks are needed: the charges must be gone, and no explosion may account for it.
        EXPECT_TRUE(S().FindByClass("monster_satchel").empty());
        EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
    }
}

TEST_F(SatchelTest, ARestingChargeInASpawnColumnGoesOffAndItsThrowerIsNamed) {
    // The rows at 23 and 25 enclose the edge of the column: a charge 23 to the side goes off and
    // one at 25 does not. The row with the setting at 1 repeats the distance of the first, so only
    // the setting can make the difference.
    struct Case {
        const char* spawnSatchels;
        float side;  // from the spawn point
        bool owned;
        bool goesOff;
    } const cases[] = {
        {"0", 10, true, true},
        {"0", 23, true, true},
        {"0", 25, true, false},
        {"1", 10, true, false},
        {"0", 0, false, true},
    };
    host::MapBuilder map = Arena();
    map.PointEntity("info_player_deathmatch", kSpawnSpot);
    const int alice = Arm(map, {}, kThrowerAt);
    const int bob = Join("bob", Vector(-500, 300, 36), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sr_spawnsatchels " << c.spawnSatchels << ", " << c.side
                                        << " to the side" << (c.owned ? "" : ", no owner"));
        S().Command(std::string("sr_spawnsatchels ") + c.spawnSatchels);
        // Blasts from earlier rows may have hurt the players, so each row starts them at full
        // health.
        V(alice).health = V(bob).health = 100;
        S().Msgs().Clear();
        const std::size_t spoken = S().ClientCommandsSent(bob).size();
        edict_s* charge = LayCharge(Vector(kSpawnSpot.x, kSpawnSpot.y + c.side, 8), c.owned ? alice : -1);
        ASSERT_NE(charge, nullptr);
        RunFrames(100);
        EXPECT_EQ(Effects(TE_EXPLOSION).size(), c.goesOff ? 1u : 0u);
        const auto chat = ChatTexts(bob);
        if (c.goesOff) {
            ASSERT_EQ(chat.size(), 1u);
            // Without an owner the name is empty and the message starts with the space: " tried to
            // place a spawn satchel!".
            EXPECT_EQ(chat[0], std::string(c.owned ? "alice" : "") + " tried to place a spawn satchel!\n");
            EXPECT_GT(S().ClientCommandsSent(bob).size(), spoken);
            EXPECT_TRUE(HeardSpeak(bob));
        } else {
            EXPECT_TRUE(chat.empty());
            // A next think later than the current time means that the charge has another think
            // scheduled.
            const bool thinking = charge->vars.nextthink > S().Globals().time;
            EXPECT_EQ(thinking, std::string(c.spawnSatchels) != "0")
                << "a charge at rest is tested once; allowed, it thinks on";
            // Pushed into the column later, it is not tested again.
            charge->vars.origin = Vector(kSpawnSpot.x, kSpawnSpot.y, 4);
            // Writing the origin by hand does not update the engine's links for the entity, so it
            // is linked again at its new place.
            S().Relink(charge);
            RunFrames(50);
            EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
            // A charge that did not go off would still be lying there in the next row.
            S().FreeEdict(charge);
        }
        RunFrames(50);
    }
}

TEST_F(SatchelTest, AChargeUnderWaterFloatsUp) {
    host::MapBuilder map = Arena();
    map.Liquid(Vector(-200, -200, 0), Vector(200, 200, 200));
    const int alice = Arm(map, {}, kThrowerAt);
    edict_s* charge = LayCharge(Vector(0, 0, 60), alice);
    ASSERT_NE(charge, nullptr);
    RunFrames(30);
    const float startZ = charge->vars.origin.z;
    // Height and speed are sampled after a first 30 frames, so the later comparison shows a charge
    // that is still gaining upward speed, not just one that has moved.
    float lastVz = charge->vars.velocity.z;
    RunFrames(50);
    EXPECT_GT(charge->vars.origin.z, startZ) << "rising";
    EXPECT_GT(charge->vars.velocity.z, lastVz);
    EXPECT_EQ(charge->vars.movetype, MOVETYPE_FLY);
}

}  // namespace
}  // namespace host_test
