// The crossbow through the loaded library: bolts that fly, strike, stick
// and explode; the zoom and its sniper shot; the tracers; the reload.
#include <cmath>

#include "firearms_host.h"

namespace host_test {
namespace {

// WeaponId must return this number, and the first field of the "WeapPickup" message must carry it
// too.
constexpr int kCrossbowId = 6;
// The hit group forced on the target, so that the expected damage does not hang on which part of
// him the shot happens to meet.
constexpr int kChest = 2;

// The tests take MessageCount before an action and hand it to Effects afterwards, so that effects
// recorded earlier in the same run are left out. The Expect helpers hold the checks shared by
// tests that differ in a console switch.
class CrossbowTest : public FirearmsTest {
protected:
    // The temporary effects of a kind sent since a message count.
    std::vector<const host::RecordedMessage*> Effects(int kind, std::size_t since = 0) const {
        // The result points into the server's own record instead of copying it. The tests read it
        // before they run more frames.
        std::vector<const host::RecordedMessage*> found;
        const auto& all = server_->Msgs().All();
        for (std::size_t i = since; i < all.size(); ++i) {
            const host::RecordedMessage& m = all[i];
            // A temporary effect is an engine message, so it has no name, and its first write
            // tells the kind. The test for empty writes has to come before the read of writes[0].
            if (m.name.empty() && m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind)
                found.push_back(&m);
        }
        return found;
    }
    // This is a position in the whole record, not a count of new messages: it is the index at
    // which the next message will be stored.
    std::size_t MessageCount() const { return server_->Msgs().All().size(); }
    // Sprites are looked up here as well, since they are recorded under the kind "model". A name
    // that was not precached gives -1, which matches no valid index, so the comparison in the test
    // fails.
    int ModelIndex(const std::string& name) const {
        for (const host::Precache& p : server_->Precaches())
            if (p.kind == "model" && p.name == name) return p.index;
        return -1;
    }
    // Takes the last entity of class "bolt", or null when there is none. A bolt stuck in a wall
    // still has that class, so it is found as well as one in flight.
    edict_s* FlyingBolt() {
        const auto bolts = S().FindByClass("bolt");
        return bolts.empty() ? nullptr : bolts.back();
    }
    // Reads three writes in a row. Write 0 is the kind of the effect, so a beam's start is at 1 to
    // 3 and its end at 4 to 6. A message that is too short throws at at() instead of being read
    // past its end.
    static Vector Coords(const host::RecordedMessage& m, std::size_t first) {
        return Vector(m.writes.at(first).fvalue, m.writes.at(first + 1).fvalue, m.writes.at(first + 2).fvalue);
    }
    // The eye point: the player's origin raised by his view offset. The sniper tracer's start is
    // measured from here.
    Vector Gun(int slot) { return V(slot).origin + V(slot).view_ofs; }

    // The pick-up and the draw; the switch's text shown or not.
    void ExpectDrawn(int alice, bool text) {
        EXPECT_EQ(WeaponId(alice), kCrossbowId);
        EXPECT_EQ(Clip(alice), 5);
        const auto pickups = ToClient(alice, "WeapPickup");
        // An ASSERT inside a helper leaves the helper and not the test that called it. Here it
        // keeps pickups[0] from being read when nothing was sent.
        ASSERT_EQ(pickups.size(), 1u);
        EXPECT_EQ(pickups[0]->writes.at(0).ivalue, kCrossbowId);
        EXPECT_STREQ(Str(V(alice).viewmodel), "models/v_crossbow.mdl");
        EXPECT_STREQ(Str(V(alice).weaponmodel), "models/p_crossbow.mdl");
        EXPECT_EQ(LastWeaponAnim(alice), 8) << "drawn loaded";
        const auto* row = ListRow(alice, "weapon_crossbow");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->writes.at(2).ivalue, 50);  // carry limit of the bolts
        EXPECT_EQ(row->writes.at(5).ivalue, 2);   // HUD slot
        EXPECT_EQ(row->writes.at(6).ivalue, 2);   // position
        // The text is the last write of a text message. Counting the matches shows both that the
        // notice comes exactly once with the switch on and that it is absent with the switch off.
        int shown = 0;
        for (const auto* m : server_->ClientMessages(alice))
            if (m->type == SVC_TEMPENTITY && !m->writes.empty() && m->writes[0].ivalue == TE_TEXTMESSAGE &&
                m->writes.back().text.find("CROSSBOW") != std::string::npos) {
                shown++;
                EXPECT_EQ(m->writes.back().text, "\nCROSSBOW\nSniper bolt damage lowered.");
            }
        EXPECT_EQ(shown, text ? 1 : 0);
    }

    // A bolt shot level into the far wall, 456 units ahead; the messages
    // sent since it left.
    std::size_t ShootTheWall(int alice) {
        // Taken before the shot, so that the sparks and any later blast fall after it. The sounds
        // are cleared because SoundCount has no starting point to count from.
        const std::size_t since = MessageCount();
        S().ClearSounds();
        Press(alice, IN_ATTACK);
        // At 2000 units a second the 456 units take about 0.23 s, so 30 frames of a hundredth of a
        // second cover the flight and the strike.
        RunFrames(30);
        EXPECT_EQ(Effects(TE_SPARKS, since).size(), 1u) << "sparks where it struck";
        EXPECT_EQ(SoundCount("weapons/xbow_hit1.wav"), 1);
        return since;
    }

    // A zoomed shot at the target: his damage, the event, the tracer.
    void ExpectSniperShot(float damage) {
        // The tracer is checked further down, so its switch has to be on before the shot.
        S().Command("sr_xbowtracers 1");
        const int alice = Arm("weapon_crossbow");
        const int bob = Target();
        S().ForceHitGroup(Number(S().ClientEdict(bob)), kChest);
        // Enough health to live through the shot: 500 - 120 leaves 380, and 500 - 90 leaves 410. A
        // target who died would not show the exact damage.
        V(bob).health = 500;
        Press(alice, IN_ATTACK2);
        // The zoom is what turns the next primary attack into the instant shot, so without it the
        // rest of the checks would mean nothing.
        ASSERT_EQ(V(alice).field_of_view, 20.f);
        const std::size_t since = MessageCount();
        Press(alice, IN_ATTACK);
        EXPECT_TRUE(S().FindByClass("bolt").empty()) << "no bolt flies";
        EXPECT_FLOAT_EQ(V(bob).health, 500.f - damage);
        const auto sent = Events("events/crossbow2.sc");
        ASSERT_EQ(sent.size(), 1u);
        // The event carries the clip after the shot: 5 - 1 = 4.
        EXPECT_EQ(sent[0].iparam1, 4);
        EXPECT_TRUE(Events("events/crossbow1.sc").empty());

        const auto tracers = Effects(TE_BEAMPOINTS, since);
        ASSERT_EQ(tracers.size(), 1u);
        const auto& w = tracers[0]->writes;
        // One write for the kind, six for the two points, one for the sprite and the ten listed
        // below make 18.
        ASSERT_EQ(w.size(), 18u);
        const Vector start = Coords(*tracers[0], 1), end = Coords(*tracers[0], 4);
        EXPECT_NEAR((start - (Gun(alice) - Vector(0, 0, 2))).Length(), 0.f, 0.2f) << "two below the gun";
        // A player's box reaches 16 units to each side of his origin, so the beam stops that far
        // short of his centre.
        EXPECT_NEAR(end.x, kTargetAt.x - 16.f, 0.5f) << "ends on his box";
        EXPECT_EQ(w[7].ivalue, ModelIndex("sprites/laserbeam.spr"));
        // In the order of the beam message: start frame, frame rate, life, width, noise, red,
        // green, blue, brightness and scroll speed. Life is in tenths of a second, so the 1 means
        // 0.1 s.
        const int rest[] = {0, 0, 1, 2, 0, 100, 100, 200, 200, 0};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(w[8 + i].ivalue, rest[i]) << "field " << 8 + i;
        EXPECT_EQ(tracers[0]->dest, MSG_BROADCAST);
    }
};

TEST_F(CrossbowTest, APickedUpCrossbowAnnouncesItselfAndIsDrawnLoaded) {
    // The switch is set before the weapon is handed over, because the notice belongs to the draw
    // that Arm brings about.
    S().Command("sr_xbow_mod 0");
    const int alice = Arm("weapon_crossbow");
    ExpectDrawn(alice, false);
}

TEST_F(CrossbowTest, WithItsSwitchOnTheDrawnCrossbowSaysItsSniperShotIsWeaker) {
    S().Command("sr_xbow_mod 1");
    const int alice = Arm("weapon_crossbow");
    ExpectDrawn(alice, true);
}

// Both passes use the same crossbow without reloading, so the expected clip runs on from 5 to 4 to
// 3, while the reserve stays at 5.
TEST_F(CrossbowTest, ABoltLeavesBelowTheGunAlongTheViewWithItsEventAndTrail) {
    struct Case {
        const char* tracers;
        bool trail;
    } const cases[] = {{"1", true}, {"0", false}};
    const int alice = Arm("weapon_crossbow", {"ammo_crossbow"});
    const int bolts = AmmoIndexOf(alice, "weapon_crossbow");
    ASSERT_GT(bolts, 0);
    const Vector view(10, 30, 0);  // looking down a little and to the left
    int clip = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracers);
        S().Command(std::string("sr_xbowtracers ") + c.tracers);
        Place(alice, kShooterAt, view);
        const std::size_t since = MessageCount();
        // Events returns every such event since the start, so the second pass has to find one more
        // than before and look at the last.
        const std::size_t events = Events("events/crossbow1.sc").size();
        // The view angles go in with the button and again with its release, so the aim does not
        // change. One frame is run, so that the bolt is looked at just after it left.
        S().SetInput(alice, 0, 0, 0, IN_ATTACK, view);
        RunFrames(1);
        S().SetInput(alice, 0, 0, 0, 0, view);
        clip--;

        edict_s* bolt = FlyingBolt();
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(bolt->vars.owner, S().ClientEdict(alice));
        EXPECT_FLOAT_EQ(bolt->vars.angles.x, -view.x) << "the model's pitch is the view's, negated";
        EXPECT_FLOAT_EQ(bolt->vars.angles.y, view.y);
        // The expected direction is worked out from the angles. Pitch 10 and yaw 30 give about
        // (0.853, 0.492, -0.174), so at 2000 units a second the velocity is about (1706, 985,
        // -347). A positive pitch looks down, hence the minus on z.
        const float p = view.x * static_cast<float>(M_PI) / 180.f, y = view.y * static_cast<float>(M_PI) / 180.f;
        const Vector forward(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p));
        EXPECT_NEAR(bolt->vars.velocity.x, forward.x * 2000.f, 0.5f);
        EXPECT_NEAR(bolt->vars.velocity.y, forward.y * 2000.f, 0.5f);
        EXPECT_NEAR(bolt->vars.velocity.z, forward.z * 2000.f, 0.5f);
        EXPECT_FLOAT_EQ(bolt->vars.speed, 2000.f);
        EXPECT_FLOAT_EQ(bolt->vars.avelocity.z, 10.f);
        EXPECT_EQ(bolt->vars.movetype, MOVETYPE_FLY);

        const auto sent = Events("events/crossbow1.sc");
        ASSERT_EQ(sent.size(), events + 1);
        EXPECT_EQ(sent.back().flags, 1);
        EXPECT_EQ(sent.back().invoker, alice);
        EXPECT_EQ(sent.back().iparam1, clip) << "the clip after the shot";
        EXPECT_EQ(sent.back().iparam2, 5) << "the reserve";

        const auto trails = Effects(TE_BEAMFOLLOW, since);
        ASSERT_EQ(trails.size(), c.trail ? 1u : 0u);
        if (c.trail) {
            const auto& w = trails[0]->writes;
            // The kind, the entity followed, the sprite and six more fields: life, width, red,
            // green, blue and brightness.
            ASSERT_EQ(w.size(), 9u);
            EXPECT_EQ(w[1].ivalue, Number(bolt));
            EXPECT_EQ(w[2].ivalue, ModelIndex("sprites/steam1.spr"));
            const int rest[] = {5, 1, 100, 100, 200, 255};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(w[3 + i].ivalue, rest[i]) << "field " << 3 + i;
            EXPECT_EQ(trails[0]->dest, MSG_BROADCAST);
        }
        // 0.8 s is longer than the 0.75 s between two shots, so the next pass can fire at once.
        RunFrames(80);
    }
    EXPECT_EQ(Clip(alice), 3);
}

TEST_F(CrossbowTest, InDeathmatchABoltStrikesTheTargetThenExplodesATenthOfASecondLater) {
    const int alice = Arm("weapon_crossbow");
    const int bob = Target();
    S().ForceHitGroup(Number(S().ClientEdict(bob)), kChest);
    V(bob).health = 500;
    Press(alice, IN_ATTACK);
    // Long enough for the bolt to reach him, yet shorter than the tenth of a second before the
    // blast. The strike's 20 points can so be seen alone: 500 - 20 = 480.
    RunFrames(4);
    ASSERT_EQ(S().FindByClass("bolt").size(), 1u);
    EXPECT_FLOAT_EQ(V(bob).health, 480.f) << "the deathmatch bolt damage";
    const edict_s* bolt = FlyingBolt();
    EXPECT_EQ(bolt->vars.velocity, Vector(0, 0, 0)) << "it stops in him";
    EXPECT_TRUE(Effects(TE_EXPLOSION).empty());
    // 0.12 s more carries the bolt past its delay.
    RunFrames(12);
    EXPECT_TRUE(S().FindByClass("bolt").empty());
    const auto blasts = Effects(TE_EXPLOSION);
    ASSERT_EQ(blasts.size(), 1u);
    const auto& w = blasts[0]->writes;
    // The kind, three coordinates, the sprite, the scale, the frame rate and the flags.
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[4].ivalue, ModelIndex("sprites/zerogxplode.spr"));
    EXPECT_EQ(w[5].ivalue, 10) << "scale";
    EXPECT_EQ(w[6].ivalue, 15) << "frame rate";
    EXPECT_EQ(w[7].ivalue, 0);
    EXPECT_EQ(blasts[0]->dest, MSG_PVS);
    // The two bounds are strict: he must end between 440 and 480, so the blast costs him something
    // but less than its full 40.
    EXPECT_LT(V(bob).health, 480.f) << "the blast of 40 hurts him too";
    EXPECT_GT(V(bob).health, 480.f - 40.f);
}

TEST_F(CrossbowTest, InDeathmatchABoltInAWallExplodesPulledBackOutOfIt) {
    const int alice = Arm("weapon_crossbow");
    const std::size_t since = ShootTheWall(alice);
    EXPECT_TRUE(S().FindByClass("bolt").empty());
    const auto blasts = Effects(TE_EXPLOSION, since);
    ASSERT_EQ(blasts.size(), 1u);
    // The wall's face is at x = 256 and the bolt is moved back 12 units before it explodes, so the
    // blast is centred near 244.
    EXPECT_NEAR(Coords(*blasts[0], 1).x, 256.f - 12.f, 1.f);
}

TEST_F(CrossbowTest, OutsideDeathmatchABoltStaysInTheWallForTenSeconds) {
    // The third argument turns deathmatch off, which makes the bolt stay where it struck instead
    // of exploding.
    const int alice = Arm("weapon_crossbow", {}, false);
    const std::size_t since = ShootTheWall(alice);
    edict_s* bolt = FlyingBolt();
    ASSERT_NE(bolt, nullptr);
    EXPECT_NEAR(bolt->vars.origin.x, 256.f - 12.f, 1.f) << "pulled back out of the wall";
    EXPECT_EQ(bolt->vars.solid, SOLID_NOT);
    EXPECT_EQ(bolt->vars.velocity, Vector(0, 0, 0));
    EXPECT_TRUE(Effects(TE_EXPLOSION, since).empty());
    // ShootTheWall has already run 0.3 s, and the strike came at about 0.23 s. These 9 s end just
    // short of the ten, and the 200 frames after them go well beyond.
    RunFrames(900);
    EXPECT_NE(FlyingBolt(), nullptr) << "still there after 9 s";
    RunFrames(200);
    EXPECT_EQ(FlyingBolt(), nullptr) << "gone after 10 s";
}

TEST_F(CrossbowTest, UnderWaterABoltFliesAtHalfSpeed) {
    host::MapBuilder map = Room();
    // The water covers the end of the room where the shooter is put, and it is deep enough to
    // cover his eyes. Water level 3 means just that, and it is checked before the shot.
    map.Liquid(Vector(-256, -256, 0), Vector(-150, 256, 200));
    const int alice = ArmIn(map, "weapon_crossbow");
    Place(alice, Vector(-200, 100, kStand));
    ASSERT_EQ(V(alice).waterlevel, 3);
    Press(alice, IN_ATTACK);
    edict_s* bolt = FlyingBolt();
    ASSERT_NE(bolt, nullptr);
    EXPECT_FLOAT_EQ(bolt->vars.speed, 1000.f);
    EXPECT_NEAR(bolt->vars.velocity.Length(), 1000.f, 0.5f);
}

TEST_F(CrossbowTest, ZoomedInDeathmatchTheShotIsInstantWithATracer) {
    S().Command("sr_xbow_mod 0");
    ExpectSniperShot(120.f);
}

TEST_F(CrossbowTest, WithItsSwitchOnTheSniperShotDealsNinety) {
    S().Command("sr_xbow_mod 1");
    ExpectSniperShot(90.f);
}

TEST_F(CrossbowTest, ASniperShotAtTheWallHurtsNobodyButDrawsItsTracerWhenTracersAreOn) {
    struct Case {
        const char* tracers;
        std::size_t beams;
    } const cases[] = {{"1", 1}, {"0", 0}};
    const int alice = Arm("weapon_crossbow");
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(V(alice).field_of_view, 20.f);
    // One zoom serves both shots, since firing does not end it. The tracer switch is read anew for
    // each shot, so it can change between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracers);
        S().Command(std::string("sr_xbowtracers ") + c.tracers);
        const std::size_t since = MessageCount();
        Press(alice, IN_ATTACK);
        RunFrames(80);
        const auto tracers = Effects(TE_BEAMPOINTS, since);
        ASSERT_EQ(tracers.size(), c.beams);
        if (c.beams) {
            EXPECT_NEAR(Coords(*tracers[0], 4).x, 256.f, 0.5f) << "to the wall";
        }
        EXPECT_FLOAT_EQ(V(alice).health, 100.f);
    }
    // Both shots sent their event, so the switch takes away the beam and nothing else.
    EXPECT_EQ(Events("events/crossbow2.sc").size(), 2u);
}

TEST_F(CrossbowTest, OutsideDeathmatchAZoomedCrossbowStillFiresBolts) {
    const int alice = Arm("weapon_crossbow", {}, false);
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 20.f) << "the zoom works everywhere";
    Press(alice, IN_ATTACK);
    EXPECT_NE(FlyingBolt(), nullptr);
    EXPECT_EQ(Events("events/crossbow1.sc").size(), 1u);
    EXPECT_TRUE(Events("events/crossbow2.sc").empty());
}

TEST_F(CrossbowTest, TheZoomTogglesOncePerSecondAndAReloadEndsItAndRefillsAfterFourAndAHalfSeconds) {
    const int alice = Arm("weapon_crossbow", {"ammo_crossbow"});
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 20.f);
    // The press after these 50 frames falls inside the second and is refused. After 50 more the
    // next press works, which also shows that a refused press does not start the wait again.
    RunFrames(50);
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 20.f) << "not before a second";
    RunFrames(50);
    Press(alice, IN_ATTACK2);
    EXPECT_EQ(V(alice).field_of_view, 0.f);
    // Zooming out holds back the next toggle as well, so more than a second passes before the zoom
    // is wanted again.
    RunFrames(110);
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(V(alice).field_of_view, 20.f);

    // A full clip would leave nothing to refill, so one bolt is spent first. The 80 frames after
    // it let the shot's own delay run out before the reload.
    Press(alice, IN_ATTACK);
    RunFrames(80);
    ASSERT_EQ(Clip(alice), 4);
    S().ClearSounds();
    Press(alice, IN_RELOAD);
    EXPECT_EQ(V(alice).field_of_view, 0.f) << "the reload returns the view";
    EXPECT_EQ(LastWeaponAnim(alice), 7);
    ASSERT_EQ(SoundCount("weapons/xbow_reload1.wav"), 1);
    for (const host::SoundRecord& s : S().Sounds())
        if (s.sample == "weapons/xbow_reload1.wav") {
            EXPECT_EQ(s.channel, CHAN_ITEM);
            // The pitch may vary from one reload to the next, so a range is checked and not one
            // value.
            EXPECT_GE(s.pitch, 93);
            EXPECT_LE(s.pitch, 108);
            EXPECT_GE(s.volume, 0.95f);
        }
    // 4.4 s here and 0.2 s below close in on the 4.5 s from both sides.
    RunFrames(440);
    EXPECT_EQ(Clip(alice), 4) << "not before 4.5 s";
    RunFrames(20);
    EXPECT_EQ(Clip(alice), 5);
}

TEST_F(CrossbowTest, AnEmptyCrossbowClicksAndItsLastBoltIsFollowedByTheShortIdle) {
    const int alice = Arm("weapon_crossbow");
    // 3.8 s of holding. The shots fall at about 0, 0.75, 1.5, 2.25 and 3 s. A sixth would be due
    // at 3.75 s, still within the hold, but the clip is empty by then.
    Hold(alice, IN_ATTACK, 5 * 76);
    EXPECT_EQ(Events("events/crossbow1.sc").size(), 5u) << "one every 0.75 s";
    ASSERT_EQ(Clip(alice), 0);
    RunFrames(100);
    S().ClearSounds();
    Press(alice, IN_ATTACK);
    EXPECT_EQ(SoundCount("weapons/357_cock1.wav"), 1);
    EXPECT_EQ(Events("events/crossbow1.sc").size(), 5u);
}

TEST_F(CrossbowTest, ABoltWhoseShooterLeftStillStrikesAndExplodes) {
    const int alice = Arm("weapon_crossbow");
    const int bob = Target();
    V(bob).health = 500;
    // Bob stands far down the room, so the bolt is still on its way when its owner is dropped.
    Place(bob, Vector(200, 0, kStand), Vector(0, 180, 0));
    Press(alice, IN_ATTACK);
    ASSERT_NE(FlyingBolt(), nullptr);
    S().DropClient(alice);
    // Covers the rest of the flight and the tenth of a second before the blast.
    RunFrames(40);
    EXPECT_TRUE(S().FindByClass("bolt").empty());
    EXPECT_LT(V(bob).health, 500.f) << "struck";
    EXPECT_EQ(Effects(TE_EXPLOSION).size(), 1u);
}

TEST_F(CrossbowTest, AMapPlacedBoltWithoutAShooterHurtsWhoWalksIntoItAndExplodes) {
    host::MapBuilder map = Room();
    // A bolt from the map keeps the class "crossbow_bolt", while a fired one is found as "bolt",
    // so FlyingBolt would not see this one.
    map.PointEntity("crossbow_bolt", Vector(-100, 0, 40));
    const int alice = ArmIn(map, "weapon_9mmhandgun");
    ASSERT_EQ(S().FindByClass("crossbow_bolt").size(), 1u);
    V(alice).health = 500;
    S().SetInput(alice, 400, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(60);
    S().SetInput(alice, 0, 0, 0, 0, Vector(0, 0, 0));
    RunFrames(20);
    EXPECT_TRUE(S().FindByClass("crossbow_bolt").empty());
    EXPECT_LT(V(alice).health, 500.f);
    EXPECT_EQ(Effects(TE_EXPLOSION).size(), 1u);
}

TEST_F(CrossbowTest, PuttingAZoomedCrossbowAwayEndsTheZoom) {
    const int alice = Arm("weapon_crossbow", {"weapon_9mmhandgun"});
    // Either weapon may be in hand after both were picked up, so the crossbow is chosen by name
    // and given a second to be drawn.
    S().ClientCommand(alice, "weapon_crossbow");
    RunFrames(100);
    ASSERT_STREQ(Str(V(alice).viewmodel), "models/v_crossbow.mdl");
    Press(alice, IN_ATTACK2);
    ASSERT_EQ(V(alice).field_of_view, 20.f);
    std::vector<int> anims;
    // Remembers where the client's messages end, so that the animations of the earlier draw are
    // not counted.
    const std::size_t before = server_->ClientMessages(alice).size();
    S().ClientCommand(alice, "weapon_9mmhandgun");
    RunFrames(2);
    EXPECT_EQ(V(alice).field_of_view, 0.f);
    const auto sent = server_->ClientMessages(alice);
    for (std::size_t i = before; i < sent.size(); ++i)
        if (sent[i]->type == SVC_WEAPONANIM && sent[i]->name.empty()) anims.push_back(sent[i]->writes.at(0).ivalue);
    ASSERT_FALSE(anims.empty());
    // The first animation after the command belongs to the crossbow being put away. The pistol's
    // own draw can come after it.
    EXPECT_EQ(anims.front(), 10) << "put away loaded";
}

TEST_F(CrossbowTest, OutsideDeathmatchABoltThatStrikesSomeoneIsGoneAtOnceWithoutABlast) {
    const int alice = Arm("weapon_crossbow", {}, false);
    const int bob = Target();
    V(bob).health = 500;
    const std::size_t since = MessageCount();
    S().ClearSounds();
    Press(alice, IN_ATTACK);
    RunFrames(4);
    EXPECT_TRUE(S().FindByClass("bolt").empty());
    // Either of two sounds may be played for a hit on a body, so the sum has to be one.
    EXPECT_EQ(SoundCount("weapons/xbow_hitbod1.wav") + SoundCount("weapons/xbow_hitbod2.wav"), 1);
    // Waits well past the deathmatch delay, so that a late blast would be noticed too.
    RunFrames(30);
    EXPECT_TRUE(Effects(TE_EXPLOSION, since).empty());
}

}  // namespace
}  // namespace host_test
