// Bullets, radius damage and the effects of hits on the real host: hit
// groups and their damage, the gib bits of a bullet's damage, tracers,
// the player's predictable spread, blast fall-off behind walls and water,
// the decal, blood and bubble writers, and the blast scale bytes.
#include <gtest/gtest.h>

#include "combat_host.h"
#include "engine/multidamage.h"

namespace combat_test {
namespace {

// Fires bullets and sets off blasts at test creatures, then checks the damage they took and the
// messages sent to clients. Shots run along +x from x -200, and the maps have a pillar at x 150
// that stops lines. Damage is read from the Dummy, which records its last hit, while effects are
// read from the host's recorded messages, where write 0 is the type and the payload follows. That
// record grows until it is cleared, so tests clear it right before the calls they count.
// Multi-damage and the tracer count are global and carry over from one shot to the next.
constexpr int TE_TRACER = 6;
constexpr int TE_DECAL = 104;
constexpr int TE_BUBBLES = 113;
constexpr int TE_BLOODSPRITE = 115;
constexpr int TE_WORLDDECAL = 116;
constexpr int TE_WORLDDECALHIGH = 117;

class Bullets : public CombatHost {
protected:
    void SetUp() override {
        CombatHost::SetUp();
        // Set here so the expected numbers don't depend on the host's skill settings. A 10-point
        // bullet does 30 to the head, 10 to the chest, 20 to the stomach, 5 to an arm and 2.5 to a
        // leg.
        gSkillData.dmg_9mm_bullet = 10;
        gSkillData.monster_head = 3;
        gSkillData.monster_chest = 1;
        gSkillData.monster_stomach = 2;
        gSkillData.monster_arm = 0.5f;
        gSkillData.monster_leg = 0.25f;
        // Fills the global direction vectors, which the bullet code uses to spread its shots.
        UTIL_MakeVectors(Vector());  // aim along +x
    }
    // One straight shot along +x at the height and side given.
    void Shoot(CBaseEntity* shooter, float y, float z, int bulletType, int damage = 0, int tracers = 0) {
        const Vector source(-200, y, z);
        UTIL_SetOrigin(shooter->m_pevSelf, source);
        // The zero spread keeps the line straight. A damage of 0 leaves the bullet type's own
        // value in force, and any other number replaces it.
        shooter->FireBullets(1, source, Vector(1, 0, 0), Vector(), 1024, bulletType, tracers, damage, nullptr);
    }
};

struct GroupCase {
    float y, z;  // where the line crosses the creature (feet at z 0)
    int group;
    float damage;  // of a 10-point bullet, from the skill multipliers
};

TEST_F(Bullets, ALineIntoTheBoxHitsTheGroupItCrossesAndDealsThatGroupsDamage) {
    const GroupCase cases[] = {
        {0, 66, HITGROUP_HEAD, 30},     {0, 52, HITGROUP_CHEST, 10},   {0, 38, HITGROUP_STOMACH, 20},
        {13, 46, HITGROUP_LEFTARM, 5},  {-13, 46, HITGROUP_RIGHTARM, 5}, {5, 16, HITGROUP_LEFTLEG, 2.5f},
        {-5, 16, HITGROUP_RIGHTLEG, 2.5f},
    };
    CBaseEntity* shooter = NewPoint(Vector(-200, 0, 40));
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.group);
        // A new creature for each line, because health left over from one hit would spoil the next
        // sum. It is freed at the end of the round so that it doesn't stand in the way of its
        // successor.
        Dummy* d = NewDummy(Vector(0, 0, 0));
        Shoot(shooter, c.y, c.z, BULLET_MONSTER_9MM);
        EXPECT_EQ(d->m_iLastHitGroup, c.group);
        EXPECT_EQ(d->takeDamageCalls, 1) << "one attack, one delivery";
        EXPECT_FLOAT_EQ(d->m_pevSelf->health, 100 - c.damage);
        EXPECT_EQ(d->lastBits, DMG_BULLET | DMG_NEVERGIB);
        S().FreeEdict(d->edict());
    }
}

struct BitsCase {
    int damage;
    int bits;
};

TEST_F(Bullets, AnOwnDamageAbove16MayGibAndTheAttackStartsAsNeverGib) {
    // The record starts with 0x1002, so 0x2002 arrives as 0x3002.
    const BitsCase cases[] = {{17, DMG_BULLET | DMG_ALWAYSGIB | DMG_NEVERGIB}, {16, DMG_BULLET | DMG_NEVERGIB}};
    CBaseEntity* shooter = NewPoint(Vector(-200, 0, 52));
    for (const BitsCase& c : cases) {
        Dummy* d = NewDummy(Vector(0, 0, 0));
        Shoot(shooter, 0, 52, BULLET_MONSTER_9MM, c.damage);
        EXPECT_EQ(d->lastBits, c.bits) << c.damage;
        EXPECT_FLOAT_EQ(d->lastDamage, static_cast<float>(c.damage)) << "chest multiplier 1";
        S().FreeEdict(d->edict());
    }
}

TEST_F(Bullets, ABluntHitIsAClubOf50) {
    Dummy* d = NewDummy(Vector(0, 0, 0));
    // The shooter's place doesn't matter here, as Shoot() moves it to the source of the line.
    Shoot(NewPoint(Vector()), 0, 52, BULLET_NONE);
    EXPECT_FLOAT_EQ(d->lastDamage, 50);
    EXPECT_EQ(d->lastBits, DMG_CLUB | DMG_BULLET | DMG_NEVERGIB);
}

TEST_F(Bullets, TracersComeEverySecondOpportunityCountedAcrossShooters) {
    NewDummy(Vector(0, 0, 0));
    CBaseEntity* first = NewPoint(Vector());
    CBaseEntity* second = NewPoint(Vector());
    // The shots alternate between the two shooters, and with a frequency of 2 every second one
    // draws a tracer. As the count is shared, both tracers fall to the first shooter, on shots 0
    // and 2.
    for (int shot = 0; shot < 4; shot++) Shoot(shot % 2 ? second : first, 0, 52, BULLET_MONSTER_9MM, 0, 2);

    const auto tracers = Effects(TE_TRACER);
    ASSERT_EQ(tracers.size(), 2u) << "opportunities 0 and 2, both by the first shooter";
    const host::RecordedMessage& m = *tracers[0];
    EXPECT_EQ(m.dest, MSG_PAS);
    // The type byte, three coordinates for the start and three for the end.
    ASSERT_EQ(m.writes.size(), 7u);
    EXPECT_FLOAT_EQ(m.writes[1].fvalue, -200);   // start: the source (not a player)
    EXPECT_FLOAT_EQ(m.writes[3].fvalue, 52);
    EXPECT_NEAR(m.writes[4].fvalue, -16, 0.1);  // end: the box's face
    // Counts the shots and not the tracers drawn, so it stands at 4 after two messages.
    EXPECT_EQ(tracerCount, 4);
}

TEST_F(Bullets, ThePlayersSpreadDependsOnlyOnTheSeed) {
    Dummy* d = NewDummy(Vector(0, 0, 0));
    CBaseEntity* shooter = NewPoint(Vector(-200, 0, 52));
    gSkillData.plr_9mm_bullet = 8;
    const Vector source(-200, 0, 52);
    const Vector spread(0.1f, 0.1f, 0.1f);

    const Vector a = shooter->FireBulletsPlayer(1, source, Vector(1, 0, 0), spread, 1024, BULLET_PLAYER_9MM, 0, 0,
                                                nullptr, 77);
    const Vector hitA = d->lastHit;
    // Moves the game clock on between the two shots. If the time or a running random sequence had
    // a part in the spread, the second shot would go elsewhere.
    RunFrames(3);
    const Vector b = shooter->FireBulletsPlayer(1, source, Vector(1, 0, 0), spread, 1024, BULLET_PLAYER_9MM, 0, 0,
                                                nullptr, 77);
    // The return value is the sideways offset of the shot. A client that knows the seed can work
    // out the same one and show the hit without waiting for the server.
    EXPECT_EQ(a, b);
    EXPECT_EQ(d->lastHit, hitA);
    EXPECT_NE(a, Vector()) << "the seed spreads the shot";
    EXPECT_EQ(d->takeDamageCalls, 2);
    EXPECT_EQ(d->lastBits, DMG_BULLET | DMG_NEVERGIB);

    // The next seed up must already give a different offset, or shots in a row would land on the
    // same spot.
    const Vector c = shooter->FireBulletsPlayer(1, source, Vector(1, 0, 0), spread, 1024, BULLET_PLAYER_9MM, 0, 0,
                                                nullptr, 78);
    EXPECT_NE(a, c);
}

TEST_F(Bullets, AHitOnTheWorldLeavesAGunshotMarkAndAShotUnderWaterBubbles) {
    host::MapBuilder map = Map();
    // The water reaches up to 128 and the shot runs at height 64, so the whole line lies below the
    // surface.
    map.Liquid(Vector(-500, -240, 0), Vector(500, 240, 128));
    ASSERT_TRUE(StartMap(map));
    // Fills in the decal indices for the new map, which the gunshot mark needs.
    DecalsPrecache();
    gSkillData.dmg_9mm_bullet = 10;
    // The world's own object stands in for the world entity of a real level.
    GetClassPtr(reinterpret_cast<CBaseEntity*>(&S().Edict(0)->vars));
    S().Msgs().Clear();
    Shoot(NewPoint(Vector()), 0, 64, BULLET_MONSTER_9MM);  // into the pillar at x 150

    const auto marks = Effects(109);
    ASSERT_EQ(marks.size(), 1u) << "the world is a brush model";
    EXPECT_NEAR(marks[0]->writes[1].fvalue, 150, 0.1);
    EXPECT_EQ(marks[0]->writes[4].ivalue, 0) << "entity 0, the world";

    const auto trails = Effects(114);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_NEAR(trails[0]->writes[7].fvalue, 64, 1) << "surface 128, 64 above the source";
    // From x -200 to the pillar at 150 is 350 units, and 350 / 64 is cut to 5.
    EXPECT_EQ(trails[0]->writes[9].ivalue, static_cast<int>(350 / 64)) << "one bubble per 64 units";
}

// ---- Radius damage --------------------------------------------------------------------

class Blast : public CombatHost {
protected:
    void SetUp() override {
        CombatHost::SetUp();
        // A blast that meets a body goes through its TraceAttack: no hit
        // group changes it here.
        gSkillData.monster_head = gSkillData.monster_chest = gSkillData.monster_stomach = 1;
        gSkillData.monster_arm = gSkillData.monster_leg = 1;
    }
    // A target whose body centre is at the point; non-solid targets are
    // reached by a clear line.
    Dummy* Target(const Vector& centre, bool solid) {
        // NewDummy takes the position of the feet, and the middle of the body is 36 units higher.
        Dummy* d = NewDummy(centre - Vector(0, 0, 36));
        if (!solid) d->m_pevSelf->solid = SOLID_NOT;
        // The entity was linked while it was still solid. Linking it again makes the traces see
        // the new state.
        S().Relink(d->edict());
        return d;
    }
};

TEST_F(Blast, DamageFallsOffWithDistanceAndStopsAtWalls) {
    Dummy* clear = Target(Vector(-100, 0, 100), false);  // 100 from the raised centre
    Dummy* far = Target(Vector(-200, 0, 100), false);    // 200: 20 left
    Dummy* hidden = Target(Vector(200, 0, 100), false);  // behind the pillar at x 150..170
    Dummy* solid = Target(Vector(0, 100, 100), true);    // its box face stops the line at 84
    CBaseEntity* bomb = NewPoint(Vector(0, 0, 99));

    // The blast centre is raised by one unit to z 100, level with the targets. The damage falls by
    // 100 / 250 = 0.4 a unit, so 60 is left at 100 units and 20 at 200.
    RadiusDamage(Vector(0, 0, 99), bomb->m_pevSelf, nullptr, 100, 250, 0, DMG_BLAST);
    EXPECT_FLOAT_EQ(100 - clear->m_pevSelf->health, 60);
    EXPECT_NEAR(100 - far->m_pevSelf->health, 20, 0.001);
    // At 200 units it is well inside the radius, so only the pillar between them can have kept the
    // damage away.
    EXPECT_EQ(hidden->takeDamageCalls, 0);
    // A solid target ends the line at its face, 100 - 16 = 84 units out, so it takes 66.4 where
    // the non-solid one at the same distance takes 60.
    EXPECT_NEAR(solid->lastDamage, 100 - 0.4f * 84, 0.1) << "through TraceAttack, to where the line met it";
    EXPECT_EQ(solid->lastBits, DMG_BLAST);
}

TEST_F(Blast, ABlastInTheAirSparesWhatIsUnderWaterAndTheIgnoredClass) {
    Dummy* diver = Target(Vector(-50, 0, 100), false);
    // Fully under water, while the blast goes off in the air.
    diver->m_pevSelf->waterlevel = 3;
    Dummy* ally = Target(Vector(50, 0, 100), false);
    ally->classify = 5;
    Dummy* other = Target(Vector(0, 50, 100), false);
    // All three stand 50 units away with a clear line, so distance and cover don't explain who is
    // spared. The 5 is the class to be left out, the same number the ally reports.
    RadiusDamage(Vector(0, 0, 99), nullptr, nullptr, 100, 250, 5, DMG_BLAST);
    EXPECT_EQ(diver->takeDamageCalls, 0);
    EXPECT_EQ(ally->takeDamageCalls, 0);
    EXPECT_EQ(other->takeDamageCalls, 1) << "no inflictor and no attacker are no obstacle";
}

TEST_F(Blast, TheMonsterFormReachesTwoAndAHalfTimesTheDamage) {
    Dummy* bomb = NewDummy(Vector(0, 0, 63));  // origin at 99
    // The bomb is at the centre of its own blast. Not being solid, it doesn't stop the lines, and
    // it takes no damage itself.
    bomb->m_pevSelf->solid = SOLID_NOT;
    bomb->m_pevSelf->takedamage = DAMAGE_NO;
    Dummy* inside = Target(Vector(-240, 0, 100), false);  // the box's near face at 224
    Dummy* outside = Target(Vector(0, 300, 100), false);
    // No radius is passed; it is 2.5 x 100 = 250. The target at 240 lies within it, while the near
    // face of the other one is still 284 away.
    bomb->RadiusDamage(bomb->m_pevSelf, bomb->m_pevSelf, 100, 0, DMG_BLAST);
    EXPECT_EQ(inside->takeDamageCalls, 1);
    EXPECT_EQ(outside->takeDamageCalls, 0);
}

// ---- Multi-damage ------------------------------------------------------------------------

TEST_F(Bullets, HitsOnTwoVictimsDeliverTheFirstWhenTheSecondIsAdded) {
    Dummy* a = NewDummy(Vector(0, 0, 0));
    Dummy* b = NewDummy(Vector(100, 0, 0));
    // The record is global, so it is emptied before hits are gathered.
    ClearMultiDamage();
    AddMultiDamage(nullptr, a, 5, DMG_BULLET);
    AddMultiDamage(nullptr, a, 7, DMG_BULLET);
    EXPECT_EQ(a->takeDamageCalls, 0);
    // A record holds one victim at a time. Adding b first delivers what was gathered for a, 5 + 7
    // = 12 in a single call.
    AddMultiDamage(nullptr, b, 3, DMG_CLUB);
    EXPECT_EQ(a->takeDamageCalls, 1);
    EXPECT_FLOAT_EQ(a->lastDamage, 12);
    // The new hit's type is added to the record before a's damage goes out, so a receives the club
    // bit from a blow meant for b.
    EXPECT_EQ(a->lastBits, DMG_BULLET | DMG_CLUB);
    // The last victim gets its damage only through this call, as no further victim follows to push
    // it out.
    ApplyMultiDamage(nullptr, nullptr);
    EXPECT_FLOAT_EQ(b->lastDamage, 3);

    S().FreeEdict(b->edict());
    // The record still names b after it was delivered. The entity is gone, so the second call
    // finds no victim and mustn't touch a.
    ApplyMultiDamage(nullptr, nullptr) ;  // a victim gone since reads as none
    EXPECT_EQ(a->takeDamageCalls, 1);
}

// ---- Effect writers ---------------------------------------------------------------------------

class HitEffects : public CombatHost {
protected:
    TraceResult TraceAt(const Vector& start, const Vector& end) {
        TraceResult tr;
        UTIL_TraceLine(start, end, dont_ignore_monsters, nullptr, &tr);
        return tr;
    }
};

TEST_F(HitEffects, DecalsGoOnTheWorldAndBrushesOnlyAndRowsStayInTheTable) {
    TraceResult wall = TraceAt(Vector(0, 0, 64), Vector(400, 0, 64));  // the pillar
    ASSERT_LT(wall.fraction, 1.0f);
    Dummy* d = NewDummy(Vector(0, 100, 0));
    TraceResult body = TraceAt(Vector(0, 0, 52), Vector(0, 300, 52));
    ASSERT_EQ(body.hit, d->edict());

    S().Msgs().Clear();
    // The one normal case among the five calls, and the source of the single message with a low
    // index. It uses a row other than the first, so a row number sent in place of the index would
    // show.
    UTIL_DecalTrace(&wall, DECAL_GUNSHOT1 + 2);
    UTIL_DecalTrace(&body, DECAL_GUNSHOT1);   // not a brush model: nothing
    UTIL_DecalTrace(&wall, DECAL_COUNT);      // no such row
    UTIL_DecalTrace(&wall, -1);
    // Above 255 the index no longer fits into a byte. It goes out as 300 - 256 = 44 under the
    // second message type, which tells the client to add the 256 again.
    gDecals[DECAL_GUNSHOT1].index = 300;
    UTIL_DecalTrace(&wall, DECAL_GUNSHOT1);

    const auto world = Effects(TE_WORLDDECAL);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(world[0]->writes.size(), 5u) << "no entity number for the world";
    EXPECT_EQ(world[0]->writes[4].ivalue, gDecals[DECAL_GUNSHOT1 + 2].index);
    const auto high = Effects(TE_WORLDDECALHIGH);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0]->writes[4].ivalue, 300 - 256);
    // This type is for marks on brush entities other than the world, and no such entity was hit.
    EXPECT_TRUE(Effects(TE_DECAL).empty());
}

// The exact payloads after the type byte, in write order.
std::vector<int> Ints(const host::RecordedMessage& m) {
    // Coordinates are cut to whole numbers so that a whole message can be compared as one list.
    // The test below cuts its expected x in the same way.
    std::vector<int> out;
    for (const auto& w : m.writes)
        out.push_back(w.kind == host::WriteKind::Coord ? static_cast<int>(w.fvalue) : w.ivalue);
    return out;
}

TEST_F(HitEffects, MarksRicochetsAndStreamsCarryTheirPayloads) {
    TraceResult wall = TraceAt(Vector(0, 0, 64), Vector(400, 0, 64));
    ASSERT_LT(wall.fraction, 1.0f);
    const int x = static_cast<int>(wall.end_pos.x);
    const int shot = gDecals[DECAL_GUNSHOT1 + 1].index;
    S().Msgs().Clear();

    UTIL_GunshotDecalTrace(&wall, DECAL_GUNSHOT1 + 1);
    UTIL_PlayerDecalTrace(&wall, 3, DECAL_GUNSHOT1 + 1, false);
    UTIL_PlayerDecalTrace(&wall, 3, 200, true);  // a custom spray passes the engine's index
    // The volume goes out in tenths: 0.75 becomes 7.5 and is cut to 7. A volume of 40 would be
    // 400, which is held at 255; wrapped into a byte it would be 144.
    UTIL_Ricochet(Vector(1, 2, 3), 0.75f);
    UTIL_Ricochet(Vector(1, 2, 3), 40);  // clamped, not wrapped
    // Set just before the blood call, since it changes the colour that is sent.
    g_Language = 1;
    UTIL_BloodStream(Vector(4, 5, 6), Vector(0, 0, 1), BLOOD_COLOR_RED, 300);
    TraceResult miss = wall;
    miss.fraction = 1.0f;
    UTIL_GunshotDecalTrace(&miss, DECAL_GUNSHOT1);  // nothing was hit: nothing sent

    const auto& all = S().Msgs().All();
    // Seven calls and six messages: the trace with fraction 1 sends none. The checks below go by
    // the order of the calls.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].dest, MSG_PAS);
    EXPECT_EQ(Ints(all[0]), (std::vector<int>{109, x, 0, 64, 0, shot}));
    EXPECT_EQ(all[1].dest, MSG_BROADCAST);
    EXPECT_EQ(Ints(all[1]), (std::vector<int>{112, 3, x, 0, 64, 0, shot}));
    EXPECT_EQ(Ints(all[2]), (std::vector<int>{112, 3, x, 0, 64, 0, 200}));
    EXPECT_EQ(all[3].dest, MSG_PVS);
    EXPECT_EQ(Ints(all[3]), (std::vector<int>{111, 1, 2, 3, 7}));
    EXPECT_EQ(Ints(all[4]), (std::vector<int>{111, 1, 2, 3, 255}));
    EXPECT_EQ(Ints(all[5]), (std::vector<int>{101, 4, 5, 6, 0, 0, 1, 0, 255})) << "red shows as 0 in German";
}

struct DripCase {
    const char* srBlood;
    int amount;
    int size;
};

TEST_F(HitEffects, BloodDripsGrowWithTheBloodSettingInMultiplayer) {
    // A setting of 2 makes 30 points three times as large as they are at 0, size 9 instead of 3. A
    // negative setting counts like 0, and a large amount stops at size 16.
    const DripCase cases[] = {{"0", 30, 3}, {"2", 30, 9}, {"-4", 30, 3}, {"1", 2000, 16}};
    for (const DripCase& c : cases) {
        SCOPED_TRACE(c.srBlood);
        S().Command(std::string("sr_blood ") + c.srBlood);
        S().Msgs().Clear();
        UTIL_BloodDrips(Vector(0, 0, 50), Vector(1, 0, 0), BLOOD_COLOR_RED, c.amount);
        const auto drips = Effects(TE_BLOODSPRITE);
        ASSERT_EQ(drips.size(), 1u);
        EXPECT_EQ(drips[0]->writes.back().ivalue, c.size);
        EXPECT_EQ(drips[0]->writes[6].ivalue, BLOOD_COLOR_RED);
    }
    // Empties the record so that the last check covers only the three calls below. Each has its
    // own reason to send nothing: a creature that doesn't bleed, an amount of zero, and human
    // blood switched off.
    S().Msgs().Clear();
    UTIL_BloodDrips(Vector(0, 0, 50), Vector(1, 0, 0), DONT_BLEED, 30);
    UTIL_BloodDrips(Vector(0, 0, 50), Vector(1, 0, 0), BLOOD_COLOR_RED, 0);
    S().Command("violence_hblood 0");
    UTIL_BloodDrips(Vector(0, 0, 50), Vector(1, 0, 0), BLOOD_COLOR_RED, 30);
    EXPECT_TRUE(Effects(TE_BLOODSPRITE).empty());
}

struct StainCase {
    const char* srBlood;
    float damage;
    int stains;
};

TEST_F(HitEffects, AHitStainsTheWallBehindAsTheDamageAndTheBloodSettingSay) {
    // The count rises with both the damage and the setting. At setting 0 the same 30 points that
    // left 8 stains leave none.
    const StainCase cases[] = {{"2", 30, 8}, {"2", 5, 2}, {"1", 20, 2}, {"0", 30, 0}};
    for (const StainCase& c : cases) {
        SCOPED_TRACE(c.srBlood);
        SCOPED_TRACE(c.damage);
        S().Command(std::string("sr_blood ") + c.srBlood);
        Dummy* d = NewDummy(Vector(100, 0, 0));  // the pillar 50 units behind
        // The stain lines run through the creature to the pillar, so it mustn't stop them itself.
        d->m_pevSelf->solid = SOLID_NOT;
        TraceResult tr{};
        // Made by hand in place of a real shot: the point lies on the front of the box, 16 units
        // before its middle. The fraction below 1 marks it as a hit.
        tr.end_pos = Vector(84, 0, 60);
        tr.fraction = 0.5f;
        S().Msgs().Clear();
        d->TraceBleed(c.damage, Vector(1, 0, 0), &tr, DMG_BULLET);
        EXPECT_EQ(Effects(TE_WORLDDECAL).size(), static_cast<std::size_t>(c.stains));
        S().FreeEdict(d->edict());
    }
}

TEST_F(HitEffects, BubbleCountsAreClampedIntoTheirByte) {
    host::MapBuilder map = Map();
    map.Liquid(Vector(-500, -240, 0), Vector(500, 240, 128));
    ASSERT_TRUE(StartMap(map));
    S().Msgs().Clear();
    // 300 and -5 lie on either side of what a byte can hold. They have to be brought to 255 and 0
    // before they are written, which is why no write is flagged as out of range.
    UTIL_Bubbles(Vector(-64, -64, 0), Vector(64, 64, 64), 300);
    UTIL_Bubbles(Vector(-64, -64, 0), Vector(64, 64, 64), -5);
    const auto bubbles = Effects(TE_BUBBLES);
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_EQ(bubbles[0]->dest, MSG_PAS);
    EXPECT_NEAR(bubbles[0]->writes[7].fvalue, 128, 1) << "the surface above the middle, less mins z";
    EXPECT_EQ(bubbles[0]->writes[9].ivalue, 255);
    EXPECT_EQ(bubbles[1]->writes[9].ivalue, 0);
    for (const auto* m : bubbles) EXPECT_FALSE(m->writes[9].outOfRange);
}

// ---- Blast scale -------------------------------------------------------------------------------

struct ScaleCase {
    float damage;
    double factor;
    int scale;
};

TEST(BlastScale, IsTheWholePartOfTheExactProduct) {
    // The results follow (damage - 50) x factor, cut down and held within 0..255. A factor of 0.6
    // lies slightly below 0.6 as a double, so 50 x 0.6 is a little under 30 and gives 29, while
    // rounding the product first would give 30. At 50 and below nothing is left, and 1000 would
    // give about 570, so it stops at 255.
    const ScaleCase cases[] = {
        {80, EXPLOSION_SCALE_FACTOR, 17},  {100, EXPLOSION_SCALE_FACTOR, 29}, {120, EXPLOSION_SCALE_FACTOR, 41},
        {150, EXPLOSION_SCALE_FACTOR, 59}, {200, EXPLOSION_SCALE_FACTOR, 89}, {96, EXPLOSION_SCALE_FACTOR, 27},
        {100, SMOKE_SCALE_FACTOR, 40},     {150, SMOKE_SCALE_FACTOR, 80},     {120, SMOKE_SCALE_FACTOR, 56},
        {50, EXPLOSION_SCALE_FACTOR, 0},   {10, EXPLOSION_SCALE_FACTOR, 0},   {1000, EXPLOSION_SCALE_FACTOR, 255},
    };
    for (const ScaleCase& c : cases) EXPECT_EQ(BlastScale(c.damage, c.factor), c.scale) << c.damage << " x " << c.factor;
}

}  // namespace
}  // namespace combat_test
