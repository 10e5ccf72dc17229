// The tau cannon through the loaded library: the fixed shot and the charged
// one, the rounds a charge burns, the recoil, bounces off a floor struck at
// a glancing angle, the punch through a thin wall with and without the
// switch, the overcharge's shock, and its events.
#include <cmath>

#include "firearms_host.h"

namespace host_test {
namespace {

// Drives the tau cannon by setting button input for single server frames and then reading what the
// host recorded: events, sounds, client messages and entity fields. A frame counts as 0.01 s
// throughout, so frame counts stand for times. Each shot shows up as two gauss.sc events, the fire
// event and then a stop event, which is why the tests expect even counts. The recorders keep
// adding up until they are cleared, so tests that count sounds or later events clear them just
// before the step they measure.
constexpr int kGaussId = 9;
constexpr int kChest = 2;
constexpr float kPrimaryDamage = 20.f;  // sk_plr_gauss of the bundled skill script

class GaussTest : public FirearmsTest {
protected:
    // The cannon has no clip, so the reserve is its whole supply and the one number that shows
    // what a shot or a charge has cost.
    int Uranium(int slot) { return Reserve(slot, AmmoIndexOf(slot, "weapon_gauss")); }
    // The charge as the player's think sees it: held for frames, let go.
    void Charge(int slot, int frames, const Vector& view = Vector(0, 0, 0)) {
        // The input stays set until the next SetInput, so the button counts as held in each of the
        // frames run here.
        S().SetInput(slot, 0, 0, 0, IN_ATTACK2, view);
        RunFrames(frames);
        // This only changes the input and runs no frame. The release is not seen until the caller
        // runs at least one more, which lets a test check that nothing was fired while the button
        // was still down.
        S().SetInput(slot, 0, 0, 0, 0, view);
    }
    // The damage the charge of a shot carried: from the first spin event to
    // the fire event, 200 at full charge (1.5 s in deathmatch).
    static float ChargedDamage(int spinFrame, int fireFrame, float fullCharge) {
        // Counts in frames of 0.01 s. A spin event at frame 10 and a fire event at frame 109 give
        // 0.99 s, and with a full charge of 1.5 s that is 200 * 0.99 / 1.5 = 132 damage.
        const float held = static_cast<float>(fireFrame - spinFrame) * 0.01f;
        return held > fullCharge ? 200.f : 200.f * held / fullCharge;
    }
    // Fixes the hit group to the chest, so that the damage tests can expect the plain figure of
    // the beam wherever on the body it lands.
    void Armour(int slot) { S().ForceHitGroup(Number(S().ClientEdict(slot)), kChest); }

    // A charged shot looking up: the recoil points down and back.
    void ExpectRecoil(int alice, bool launched) {
        // A negative pitch looks up. At -30 degrees the beam has about 0.87 of its length along x
        // and 0.5 along z, so a push straight back along it has both a backward and a downward
        // part.
        const Vector up(-30, 0, 0);
        Place(alice, kShooterAt, up);
        // About 0.6 s of charge carries some 80 damage in deathmatch but only about 30 with the
        // four-second charge. At 5 units of speed per point that is a push of roughly 400 or 150.
        Charge(alice, 60, up);
        RunFrames(1);
        ASSERT_EQ(Events("events/gauss.sc").size(), 2u);
        // Holds for both rules: even the weaker push of about 150 leaves some 130 units of
        // backward speed.
        EXPECT_LT(V(alice).velocity.x, -100.f);
        if (launched) {
            EXPECT_LT(V(alice).velocity.z, -100.f);
        } else {
            // If the push did reach the vertical speed here, it would be about -75, so the limit
            // of -50 tells the two rules apart.
            EXPECT_GT(V(alice).velocity.z, -50.f) << "the vertical speed is kept";
        }
    }

    // A shot at the target behind a wall across the room.
    struct PunchCase {
        bool primary;
        float thickness;
        // Read only for a charged shot; a primary case leaves it at 0.
        int chargeFrames;
        // Text, because it is pasted into the console command as it stands.
        const char* modSwitch;
        bool through;   // the beam reaches him
        // Looked at only when the beam gets through. A case with through false expects no damage
        // at all.
        bool bigBlast;  // the blast beyond the wall hurts too
    };
    // Fires one shot at bob through a wall and compares his loss with what the fire event says the
    // beam carried. Working from the event keeps the limits right for whatever charge the frames
    // really gave.
    void ExpectPunch(const PunchCase& c) {
        S().Command(std::string("sr_tau_mod ") + c.modSwitch);
        host::MapBuilder map = Room();
        // The wall runs the whole 512 units across and 256 up, so the beam cannot pass beside it.
        // It grows from x = -50 towards bob at x = 100; even 100 units thick it ends at x = 50,
        // short of him.
        map.Box(Vector(-50, -256, 0), Vector(-50 + c.thickness, 256, 256));
        const int alice = ArmIn(map, "weapon_gauss");
        const int bob = Target();
        Place(bob, Vector(100, 0, kStand), Vector(0, 180, 0));
        Armour(bob);
        // Enough health to outlive the beam and the blast together, so the loss measured is the
        // full damage.
        V(bob).health = 1000;
        if (c.primary) {
            Press(alice, IN_ATTACK);
        } else {
            Charge(alice, c.chargeFrames);
        }
        // Needed for a charged shot, whose release is first seen in these frames.
        RunFrames(5);
        const auto fired = Events("events/gauss.sc");
        ASSERT_EQ(fired.size(), 2u);
        // Each unit of wall costs the beam one point: a full charge of 200 through 16 units leaves
        // 184. For a beam weaker than the wall this goes below zero, but the branch for a stopped
        // beam does not use it.
        const float beam = fired[0].fparam1 - c.thickness;  // what is left past the wall
        const float taken = 1000.f - V(bob).health;
        if (!c.through) {
            EXPECT_FLOAT_EQ(taken, 0.f);
        } else if (c.bigBlast) {
            // With 184 left past the wall, the loss must be over 204 and at most 368, so the blast
            // has to add more than 20 but no more than the beam again.
            EXPECT_GT(taken, beam + 20.f) << "the beam and the blast beyond the wall";
            EXPECT_LE(taken, 2 * beam);
        } else {
            // With 184 left, this allows 183 to 186: one point below for rounding and a blast of 2
            // above.
            EXPECT_GE(taken, beam - 1.f) << "the beam itself";
            EXPECT_LE(taken, beam + 2.f) << "a blast of 2 at most";
        }
    }
};

TEST_F(GaussTest, APickedUpCannonAnnouncesItselfAndHoldsTwentyRoundsWithoutAClip) {
    S().Command("sr_tau_mod 0");
    const int alice = Arm("weapon_gauss");
    EXPECT_EQ(WeaponId(alice), kGaussId);
    EXPECT_EQ(Clip(alice), -1) << "no clip";
    EXPECT_EQ(Uranium(alice), 20);
    const auto pickups = ToClient(alice, "WeapPickup");
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kGaussId);
    EXPECT_STREQ(Str(V(alice).viewmodel), "models/v_gauss.mdl");
    EXPECT_EQ(LastWeaponAnim(alice), 8);
    const auto* row = ListRow(alice, "weapon_gauss");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->writes.at(2).ivalue, 100);
    EXPECT_EQ(row->writes.at(5).ivalue, 3);
    EXPECT_EQ(row->writes.at(6).ivalue, 1);
    // The text is the last thing written in such a message, so back() is the field to search. The
    // check for empty writes has to come first, since writes[0] is read straight after it.
    for (const auto* m : server_->ClientMessages(alice))
        if (m->type == SVC_TEMPENTITY && !m->writes.empty() && m->writes[0].ivalue == TE_TEXTMESSAGE) {
            EXPECT_EQ(m->writes.back().text.find("TAU"), std::string::npos) << "no switch text";
        }
}

TEST_F(GaussTest, WithItsSwitchOnTheDrawnCannonSaysOnlyTheBeamHurtsThroughWalls) {
    S().Command("sr_tau_mod 1");
    const int alice = Arm("weapon_gauss");
    int shown = 0;
    for (const auto* m : server_->ClientMessages(alice))
        if (m->type == SVC_TEMPENTITY && !m->writes.empty() && m->writes[0].ivalue == TE_TEXTMESSAGE &&
            m->writes.back().text == "\nTAU\nOnly does direct fire damage through walls.")
            shown++;
    EXPECT_EQ(shown, 1);
}

TEST_F(GaussTest, ThePrimaryShotCostsTwoRoundsHitsForTheSkillDamageAndSendsItsFireAndStopEvents) {
    const int alice = Arm("weapon_gauss");
    const int bob = Target();
    Armour(bob);
    V(bob).health = 500;
    Press(alice, IN_ATTACK);
    RunFrames(10);
    EXPECT_EQ(Uranium(alice), 18);
    EXPECT_FLOAT_EQ(V(bob).health, 500.f - kPrimaryDamage) << "and the wall behind him stops it";
    const auto sent = Events("events/gauss.sc");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].flags, 1);
    EXPECT_EQ(sent[0].invoker, alice);
    EXPECT_FLOAT_EQ(sent[0].fparam1, kPrimaryDamage);
    EXPECT_EQ(sent[0].bparam1, 1) << "a primary shot";
    EXPECT_EQ(sent[0].bparam2, 0);
    EXPECT_EQ(sent[1].flags, 3) << "the stop event";
    EXPECT_FLOAT_EQ(sent[1].delay, 0.01f);
    EXPECT_FLOAT_EQ(sent[1].fparam1, 0.f);
    EXPECT_EQ(sent[1].bparam1, 0);
    EXPECT_EQ(sent[1].bparam2, 1);
    EXPECT_NEAR(sent[1].origin.x, kShooterAt.x, 1.f) << "from where he stands";

    // Held, it fires every 0.2 s.
    Hold(alice, IN_ATTACK, 95);
    EXPECT_EQ(Events("events/gauss.sc").size(), 2u + 2 * 5);
    EXPECT_EQ(Uranium(alice), 8);
}

TEST_F(GaussTest, AChargedShotFiresOnReleaseWithTheDamageOfItsChargeAndPushesTheShooterBack) {
    const int alice = Arm("weapon_gauss");
    const int bob = Target();
    Armour(bob);
    V(bob).health = 500;
    Charge(alice, 100);
    // Has to be checked before the next frame runs, as that frame is the one that sees the
    // release.
    ASSERT_TRUE(Events("events/gauss.sc").empty()) << "nothing while held";
    const auto spins = Events("events/gaussspin.sc");
    ASSERT_FALSE(spins.empty());
    EXPECT_EQ(spins[0].iparam1, 110) << "the spin-up pitch";
    EXPECT_EQ(spins[0].bparam1, 0);
    EXPECT_EQ(spins.back().bparam1, 1) << "then pitch changes";
    EXPECT_GT(spins.back().iparam1, 110);
    RunFrames(1);
    const auto fired = Events("events/gauss.sc");
    ASSERT_EQ(fired.size(), 2u) << "fired on release";
    // The charge is taken from the recorded frames and not from the 100 asked for, because the
    // spin need not start on the first frame of the hold.
    const float damage = ChargedDamage(spins[0].frame, fired[0].frame, 1.5f);
    EXPECT_NEAR(fired[0].fparam1, damage, 0.01f);
    EXPECT_EQ(fired[0].bparam1, 0) << "a charged shot";
    // The view is level along +x, so the whole push lies on x: about 132 damage gives a speed near
    // -660.
    EXPECT_NEAR(V(alice).velocity.x, -5.f * damage, 1.f) << "the recoil";
    EXPECT_NEAR(500.f - V(bob).health, damage, 1.f) << "health takes whole points";
}

TEST_F(GaussTest, InDeathmatchTheRecoilLaunchesTheShooterAlongTheBeam) {
    const int alice = Arm("weapon_gauss");
    ExpectRecoil(alice, true);
}

TEST_F(GaussTest, OutsideDeathmatchTheRecoilKeepsTheShootersVerticalSpeed) {
    const int alice = Arm("weapon_gauss", {}, false);
    ExpectRecoil(alice, false);
}

TEST_F(GaussTest, AChargeBurnsARoundEveryTenthOfASecondUntilFullAfterOneAndAHalfSeconds) {
    const int alice = Arm("weapon_gauss");
    // Sets the input directly instead of using Charge, because the rounds are sampled several
    // times while the button stays down.
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(3);
    EXPECT_EQ(Uranium(alice), 19) << "the spin-up takes one";
    RunFrames(97);
    const int atOne = Uranium(alice);
    // Burning starts with the charge, 0.5 s in, and goes on every 0.1 s.
    EXPECT_GE(19 - atOne, 5);
    // Burns at 0.5, 0.6 and so on up to 1.0 s make six. Five is allowed too, as the last may fall
    // just after the sample.
    EXPECT_LE(19 - atOne, 6);
    RunFrames(60);
    const int full = Uranium(alice);
    EXPECT_GE(atOne - full, 4);
    EXPECT_LE(atOne - full, 6);
    // Brings the hold to 3.6 s, far past full but still well short of the ten seconds at which the
    // charge is lost.
    RunFrames(200);
    EXPECT_EQ(Uranium(alice), full) << "a full charge burns no more";
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    const auto fired = Events("events/gauss.sc");
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_FLOAT_EQ(fired[0].fparam1, 200.f);
}

TEST_F(GaussTest, OutsideDeathmatchAChargeTakesFourSecondsAndBurnsEveryThreeTenths) {
    const int alice = Arm("weapon_gauss", {}, false);
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(150);
    // One to start, then a burn at 0.5, 0.8, 1.1 and 1.4 s.
    EXPECT_GE(Uranium(alice), 20 - 6);
    // The expected five rounds leave 15; one either way is allowed for where the frames fall.
    EXPECT_LE(Uranium(alice), 20 - 4);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(2);
    const auto spins = Events("events/gaussspin.sc");
    const auto fired = Events("events/gauss.sc");
    ASSERT_EQ(fired.size(), 2u);
    // After about 1.5 s of a four-second charge the shot carries some 75 damage, where deathmatch
    // would have given the full 200.
    EXPECT_NEAR(fired[0].fparam1, ChargedDamage(spins.at(0).frame, fired[0].frame, 4.0f), 0.01f);
    EXPECT_FLOAT_EQ(V(alice).velocity.z, 0.f);
}

TEST_F(GaussTest, RunningOutOfRoundsWhileChargingFiresAtOnce) {
    const int alice = Arm("weapon_gauss");
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, Vector(0, 0, 0));
    RunFrames(150);  // eight shots of two leave four
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(30);
    ASSERT_EQ(Uranium(alice), 4);
    // Drops the events of the eight primary shots, so that the counts below belong to the charge
    // alone.
    R().events.clear();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    // The spin-up takes one of the four rounds, and the burns from 0.5 s on take the other three
    // by about 0.7 s, well within this second.
    RunFrames(100);
    EXPECT_EQ(Events("events/gauss.sc").size(), 2u) << "fired while still held";
    EXPECT_EQ(Uranium(alice), 0);
    S().ClearSounds();
    // The attack button is still down here, so this also shows that holding on with no rounds
    // neither fires nor spins up again.
    RunFrames(150);
    EXPECT_EQ(Events("events/gauss.sc").size(), 2u);
    EXPECT_GE(SoundCount("weapons/357_cock1.wav"), 1) << "nothing left to charge";
}

TEST_F(GaussTest, ABeamStrikingTheFloorAtAGlancingAngleBouncesOnLosingPartOfItself) {
    const int alice = Arm("weapon_gauss");
    const int bob = Target();
    Place(bob, Vector(100, 0, kStand), Vector(0, 180, 0));
    Armour(bob);
    V(bob).health = 500;
    const Vector down(20, 0, 0);
    Place(alice, kShooterAt, down);
    S().ClearTraces();
    // One frame of the button gives a single shot, so just one beam's traces are recorded.
    S().SetInput(alice, 0, 0, 0, IN_ATTACK, down);
    RunFrames(1);
    S().SetInput(alice, 0, 0, 0, 0, down);

    const Vector gun = V(alice).origin + V(alice).view_ofs;
    const float pitch = 20.f * static_cast<float>(M_PI) / 180.f;
    // A positive pitch looks down, hence the minus on z.
    const Vector dir(std::cos(pitch), 0, -std::sin(pitch));
    // The floor is at z = 0, so the beam meets it after gun.z / sin(pitch) units. From 64 units up
    // at 20 degrees that would be about 187 units along the beam.
    const Vector floorHit = gun + dir * (gun.z / std::sin(pitch));
    // The part of the beam that runs straight into the floor, 0.342 at 20 degrees. The bounce
    // loses this share, so 20 * (1 - 0.342) leaves about 13.2 for bob.
    const float n = std::sin(pitch);
    const Vector bounced(dir.x, dir.y, -dir.z);
    // The second segment leaves the floor 8 units along the bounced line.
    bool secondSegment = false;
    for (const host::TraceRecord& t : S().Traces())
        if (std::string(t.kind) == "line" && (t.start - (floorHit + bounced * 8.f)).Length() < 0.1f) {
            secondSegment = true;
            const Vector way = (t.end - t.start).Normalize();
            EXPECT_NEAR(way.z, bounced.z, 0.001f);
        }
    EXPECT_TRUE(secondSegment);
    EXPECT_NEAR(500.f - V(bob).health, kPrimaryDamage * (1.f - n), 1.f) << "the bounced beam";
}

TEST_F(GaussTest, AFullChargePunchesThroughAThinWallAndBlastsBeyondIt) { ExpectPunch({false, 16, 200, "0", true, true}); }

TEST_F(GaussTest, WithItsSwitchOnOnlyTheBeamHurtsBeyondAPunchedWall) { ExpectPunch({false, 16, 200, "1", true, false}); }

TEST_F(GaussTest, APrimaryShotNeverPassesThroughAWall) { ExpectPunch({true, 16, 0, "0", false, false}); }

// Some 0.55 s of charge carries about 73 damage, less than the 100 units of wall.
TEST_F(GaussTest, AWeakChargeDoesNotPassAWallThickerThanItsDamage) { ExpectPunch({false, 100, 55, "0", false, false}); }

TEST_F(GaussTest, ChargingOverTenSecondsShocksTheHolderAndLosesTheCharge) {
    const int alice = Arm("weapon_gauss");
    S().ClearSounds();
    // 10.05 s of holding, so the limit passes while the button is still down. The release comes
    // only with the later frames, which must not fire.
    Charge(alice, 1005);
    EXPECT_TRUE(Events("events/gauss.sc").empty()) << "no shot";
    EXPECT_FLOAT_EQ(V(alice).health, 50.f);
    EXPECT_EQ(SoundCount("weapons/electro4.wav"), 1);
    EXPECT_EQ(SoundCount("weapons/electro6.wav"), 1);
    const auto fades = ToClient(alice, "ScreenFade");
    ASSERT_EQ(fades.size(), 1u);
    const auto& w = fades[0]->writes;
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(w[0].ivalue, 2 << 12);
    EXPECT_EQ(w[1].ivalue, 1 << 11);
    EXPECT_EQ(w[2].ivalue, 0);
    EXPECT_EQ(w[3].ivalue, 255);
    EXPECT_EQ(w[4].ivalue, 128);
    EXPECT_EQ(w[5].ivalue, 0);
    EXPECT_EQ(w[6].ivalue, 128);
    RunFrames(300);
    EXPECT_TRUE(Events("events/gauss.sc").empty()) << "letting go fires nothing";
}

TEST_F(GaussTest, AnOverchargeThatKillsTheHolderEndsThere) {
    const int alice = Arm("weapon_gauss");
    // Less than the 50 points the shock takes.
    V(alice).health = 30;
    Charge(alice, 1005);
    EXPECT_LE(V(alice).health, 0.f);
    EXPECT_EQ(ToClient(alice, "ScreenFade").size(), 1u) << "the flash still reaches him";
    RunFrames(300);
    // Stop events may still be sent when he dies, so only the fire event, with flags 1, is ruled
    // out.
    for (const host::EventRecord& e : Events("events/gauss.sc")) EXPECT_NE(e.flags, 1) << "no shot";
    EXPECT_FALSE(S().FindByClass("weaponbox").empty()) << "his cannon was dropped";
}

TEST_F(GaussTest, UnderWaterTheCannonOnlyClicks) {
    host::MapBuilder map = Room();
    map.Liquid(Vector(-256, -256, 0), Vector(-150, 256, 200));
    const int alice = ArmIn(map, "weapon_gauss");
    Place(alice, Vector(-200, 100, kStand));
    // Makes sure he is fully under; without it a dry cannon would fail the checks below for the
    // wrong reason.
    ASSERT_EQ(V(alice).waterlevel, 3);
    for (const int button : {IN_ATTACK, IN_ATTACK2}) {
        SCOPED_TRACE(button);
        S().ClearSounds();
        Hold(alice, button, 20);
        // A pause with no button down, so that the second button is tried on a cannon at rest.
        RunFrames(60);
        EXPECT_TRUE(Events("events/gauss.sc").empty());
        EXPECT_TRUE(Events("events/gaussspin.sc").empty());
        EXPECT_GE(SoundCount("weapons/357_cock1.wav"), 1);
        EXPECT_EQ(Uranium(alice), 20);
    }
}

TEST_F(GaussTest, PuttingTheCannonAwaySendsTheStopEventToEveryone) {
    const int alice = Arm("weapon_gauss", {"weapon_9mmhandgun"});
    S().ClientCommand(alice, "weapon_gauss");
    RunFrames(100);
    ASSERT_STREQ(Str(V(alice).viewmodel), "models/v_gauss.mdl");
    // Choosing the cannon and waiting may have left events behind; only the switch away is to be
    // counted.
    R().events.clear();
    S().ClientCommand(alice, "weapon_9mmhandgun");
    RunFrames(2);
    const auto sent = Events("events/gauss.sc");
    ASSERT_EQ(sent.size(), 1u);
    // A stop event that follows a shot has flags 3, so this value tells the two kinds apart.
    EXPECT_EQ(sent[0].flags, 6);
    EXPECT_EQ(sent[0].bparam2, 1);
    EXPECT_FLOAT_EQ(sent[0].delay, 0.01f);
}

TEST_F(GaussTest, AShotIsFollowedByAnElectricAftershockWithinAFewTenthsOfASecond) {
    const int alice = Arm("weapon_gauss");
    S().ClearSounds();
    for (int i = 0; i < 6; ++i) {
        Press(alice, IN_ATTACK);
        // 1.5 s between shots is more than the 0.8 s a shock can take, so each sound belongs to
        // one shot only.
        RunFrames(150);
    }
    const auto fired = Events("events/gauss.sc");
    ASSERT_EQ(fired.size(), 12u);
    int shocks = 0;
    for (const host::SoundRecord& sound : S().Sounds()) {
        if (sound.sample.rfind("weapons/electro", 0) != 0) continue;
        shocks++;
        EXPECT_EQ(sound.channel, CHAN_WEAPON);
        EXPECT_GE(sound.volume, 0.7f);
        EXPECT_LE(sound.volume, 0.8f);
        int shot = -1;
        for (const host::EventRecord& e : fired)
            if (e.flags == 1 && e.frame <= sound.frame) shot = e.frame;
        ASSERT_GE(shot, 0);
        EXPECT_GE(sound.frame - shot, 30) << "0.3 s at the earliest";
        EXPECT_LE(sound.frame - shot, 81) << "0.8 s at the latest";
    }
    // A shock is silent one time in four, so all six are silent about once in 4096 runs. That is
    // why at least one can be asked for, but no exact count.
    EXPECT_GE(shocks, 1) << "three shocks in four come with a sound";
    EXPECT_LE(shocks, 6);
}

TEST_F(GaussTest, GoingUnderWaterWhileChargingDropsTheChargeWithASpark) {
    host::MapBuilder map = Room();
    map.Liquid(Vector(-256, -256, 0), Vector(-150, 256, 200));
    const int alice = ArmIn(map, "weapon_gauss");
    // Dry, but only 50 units from the pool's edge at x = -150, so the later move to x = -200 puts
    // him in the water.
    Place(alice, Vector(-100, 100, kStand));
    ASSERT_EQ(V(alice).waterlevel, 0);
    S().ClearSounds();
    S().SetInput(alice, 0, 0, 0, IN_ATTACK2, Vector(0, 0, 0));
    RunFrames(60);
    ASSERT_FALSE(Events("events/gaussspin.sc").empty());
    // Moves him in the middle of the charge with the button still held, so the water and not a
    // release ends it.
    S().SetPos(alice, Vector(-200, 100, kStand), Vector(0, 0, 0));
    RunFrames(5);
    ASSERT_EQ(V(alice).waterlevel, 3);
    EXPECT_EQ(SoundCount("weapons/electro4.wav"), 1);
    EXPECT_EQ(LastWeaponAnim(alice), 0);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(150);
    EXPECT_TRUE(Events("events/gauss.sc").empty()) << "the charge is gone";
}

}  // namespace
}  // namespace host_test
