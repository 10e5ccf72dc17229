// CBaseMonster's sight, relationships, hull attack and corpses on the test
// host, with creatures whose class the test chooses.
#include <gtest/gtest.h>

#include <cmath>

#include "common/const.h"
#include "engine/monsters.h"
#include "linked_host.h"

namespace {

// Classify answers klass, so a test picks the row and column of the relationship table. Spawn sets
// only klass, so the tests count on the other members starting at zero in a fresh object.
class Creature : public CBaseMonster {
public:
    int klass;
    bool player;
    int oddRelationship;  // when non-zero, answered for every other
    float damageTaken;
    int damageBits;
    entvars_s* damageInflictor;

    int Classify() override { return klass; }
    bool IsPlayer() override { return player; }
    int IRelationship(CBaseEntity* other) override {
        return oddRelationship ? oddRelationship : CBaseMonster::IRelationship(other);
    }
    // Damage is added up and health stays untouched, so a victim lives through repeated attacks
    // and an attack that does nothing leaves the total unchanged.
    int TakeDamage(entvars_s* inflictor, entvars_s*, float damage, int bits) override {
        damageInflictor = inflictor;
        damageTaken += damage;
        damageBits = bits;
        return 1;
    }
};

class MonsterSight : public linked::LinkedHostTest {
protected:
    // The box reaches 36 below the origin, so z = 36 stands a creature on a floor at 0 with its
    // eyes at 64. The cone cosine of 0.5 lets it see 60 degrees to either side.
    Creature* Spawn(int klass, const Vector& at, float yaw = 0) {
        Creature* c = GetClassPtr<Creature>(nullptr);
        entvars_s* vars = c->m_pevSelf;
        c->klass = klass;
        vars->classname = S().AllocString("test_creature");
        vars->flags = FL_MONSTER;
        vars->health = 100;
        vars->takedamage = DAMAGE_AIM;
        vars->solid = SOLID_BBOX;
        vars->movetype = MOVETYPE_NONE;
        vars->angles = Vector(0, yaw, 0);
        vars->view_ofs = Vector(0, 0, 28);
        c->m_flViewConeCos = 0.5f;
        UTIL_SetSize(vars, Vector(-16, -16, -36), Vector(16, 16, 36));
        UTIL_SetOrigin(vars, at);
        return c;
    }

    // The looker's link heads the chain and each seen entity holds the next in the same member, so
    // an entity can be in one chain at a time. The looker is compared only if something links to
    // it.
    static bool InChain(Creature* looker, CBaseEntity* e) {
        for (CBaseEntity* c = looker->m_pVisibleLink; c; c = c->m_pVisibleLink)
            if (c == e) return true;
        return false;
    }
};

TEST_F(MonsterSight, RelationshipFromTheTableAndOutOfRangeClassesAnswerNone) {
    ASSERT_TRUE(StartRoom());
    struct Case {
        int own, other, expected;
    };
    // The last five rows leave the table on either side: class 13 still finds an ally, while 14,
    // 99 and -1 answer R_NO instead of reading past it.
    const Case cases[] = {
        {3, 4, R_HT}, {10, 0, R_FR}, {3, 2, R_AL}, {4, 11, R_HT}, {13, 5, R_AL}, {9, 8, R_HT}, {0, 3, R_NO},
        {99, 4, R_NO}, {3, 99, R_NO}, {-1, 3, R_NO}, {3, 14, R_NO}, {14, 3, R_NO},
    };
    Creature* a = Spawn(0, Vector(-100, 0, 36));
    Creature* b = Spawn(0, Vector(100, 0, 36));
    for (const Case& c : cases) {
        a->klass = c.own;
        b->klass = c.other;
        EXPECT_EQ(a->IRelationship(b), c.expected) << c.own << " toward " << c.other;
    }
    EXPECT_EQ(a->IRelationship(nullptr), R_NO);
}

TEST_F(MonsterSight, ViewConeIsHorizontal) {
    ASSERT_TRUE(StartRoom());
    Creature* looker = Spawn(3, Vector(0, 0, 36));
    struct Case {
        float yaw, coneCos;
        Vector point;
        bool inside;
    };
    // The cosine is taken between the facing and the flat direction to the point, and must exceed
    // coneCos. A point straight above has a zero flat direction, so its cosine is 0: outside a
    // cone of 0.5, inside one of -0.5.
    const Case cases[] = {
        {0, 0.5f, Vector(100, 0, 36), true},
        {0, 0.5f, Vector(100, 0, 500), true},     // height does not matter
        {0, 0.5f, Vector(100, 100, 36), true},    // 45 degrees: cos 0.707
        {0, 0.5f, Vector(50, 100, 36), false},    // cos 0.447
        {0, 0.5f, Vector(0, 100, 36), false},
        {0, 0.5f, Vector(-100, 0, 36), false},
        {90, 0.5f, Vector(0, 100, 36), true},
        {0, 0.5f, Vector(0, 0, 200), false},      // straight above: no direction
        {0, -0.5f, Vector(0, 0, 200), true},
    };
    for (const Case& c : cases) {
        looker->m_pevSelf->angles = Vector(0, c.yaw, 0);
        looker->m_flViewConeCos = c.coneCos;
        Vector point = c.point;
        EXPECT_EQ(looker->FInViewCone(&point), c.inside)
            << c.yaw << " " << c.point.x << " " << c.point.y << " " << c.point.z;
    }
    Creature* ahead = Spawn(4, Vector(100, 10, 36));
    looker->m_pevSelf->angles = Vector();
    looker->m_flViewConeCos = 0.5f;
    EXPECT_TRUE(looker->FInViewCone(ahead));
}

TEST_F(MonsterSight, LookCollectsWhatItCanSeeAndSetsItsConditions) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    // The sight line from the looker at (-200, 0) to (200, 100) crosses x = 150 at y = 87.5,
    // inside the box's 60 to 120, and the box fills the room's height.
    map.Box(Vector(150, 60, 0), Vector(160, 120, 256));  // hides the corner behind it
    ASSERT_TRUE(StartMap(map));

    Creature* looker = Spawn(3, Vector(-200, 0, 36));
    // SEE_ENEMY is stale, as no enemy is set yet, and must go. SEE_HATE comes back because hated
    // creatures are in view, and LIGHT_DAMAGE is no sight bit.
    looker->m_bitsConditions = bits_COND_SEE_HATE | bits_COND_SEE_ENEMY | bits_COND_LIGHT_DAMAGE;
    Creature* nearHated = Spawn(4, Vector(-100, 0, 36));
    Creature* farHated = Spawn(4, Vector(100, 0, 36));
    Creature* disliked = Spawn(8, Vector(0, 40, 36));
    Creature* feared = Spawn(5, Vector(0, -40, 36));
    Creature* ally = Spawn(11, Vector(50, -60, 36));
    Creature* behind = Spawn(4, Vector(-250, 0, 36));
    Creature* hidden = Spawn(4, Vector(200, 100, 36));
    // It stands on the straight line from the looker to farHated, which must still be seen: bodies
    // do not block sight.
    Creature* notarget = Spawn(4, Vector(0, 0, 36));
    notarget->m_pevSelf->flags |= FL_NOTARGET;
    Creature* dead = Spawn(4, Vector(0, 80, 36));
    dead->m_pevSelf->health = 0;
    Creature* neutral = Spawn(0, Vector(0, -80, 36));

    looker->Look(1024);
    for (Creature* c : {nearHated, farHated, disliked, feared, ally}) EXPECT_TRUE(InChain(looker, c));
    for (Creature* c : {behind, hidden, notarget, dead, neutral, looker}) EXPECT_FALSE(InChain(looker, c));
    EXPECT_EQ(looker->m_bitsConditions,
              bits_COND_SEE_HATE | bits_COND_SEE_DISLIKE | bits_COND_SEE_FEAR | bits_COND_LIGHT_DAMAGE)
        << "old sight bits cleared, others kept; allies add nothing";

    // The current enemy and a player add their own bits.
    looker->m_hEnemyEntity = farHated;
    // The ally's relationship adds no bit, so SEE_CLIENT can come only from its being a player.
    ally->player = true;
    looker->Look(1024);
    EXPECT_EQ(looker->m_bitsConditions & (bits_COND_SEE_ENEMY | bits_COND_SEE_CLIENT),
              bits_COND_SEE_ENEMY | bits_COND_SEE_CLIENT);

    // The best enemy is the nearest of the most hated; the dead do not count.
    EXPECT_EQ(looker->BestVisibleEnemy(), nearHated);
    // With nearHated dead, the disliked and feared ones at about 204 units are closer than
    // farHated at 300, yet farHated is chosen: the relationship ranks before the distance.
    nearHated->m_pevSelf->deadflag = DEAD_DEAD;
    EXPECT_EQ(looker->BestVisibleEnemy(), farHated);

    // A short look reaches only the cube around it.
    looker->Look(150);
    EXPECT_TRUE(InChain(looker, nearHated));
    EXPECT_FALSE(InChain(looker, farHated));
    EXPECT_EQ(looker->BestVisibleEnemy(), nullptr) << "only a dead hated one and nothing else";
}

TEST_F(MonsterSight, ARelationshipOutsideTheScaleIsReported) {
    ASSERT_TRUE(StartRoom());
    Creature* looker = Spawn(3, Vector(-100, 0, 36));
    looker->oddRelationship = 7;
    Spawn(4, Vector(100, 0, 36));
    looker->Look(512);
    EXPECT_TRUE(S().Logs().Saw("test_creature can't assess test_creature\n"));
    // The seen creature sets no sight bit when its relationship is off the scale.
    EXPECT_EQ(looker->m_bitsConditions, 0);
}

TEST_F(MonsterSight, HullAttackHitsWhatIsAheadWithinReach) {
    ASSERT_TRUE(StartRoom());
    Creature* attacker = Spawn(3, Vector(0, 0, 36));
    // The victim's near face is at x = 44, so a reach of 64 gets to it and a reach of 10 falls
    // short.
    Creature* victim = Spawn(4, Vector(60, 0, 36));

    EXPECT_EQ(attacker->CheckTraceHullAttack(64, 10, 0x4), victim);
    EXPECT_FLOAT_EQ(victim->damageTaken, 10);
    EXPECT_EQ(victim->damageBits, 0x4);
    EXPECT_EQ(victim->damageInflictor, attacker->m_pevSelf);

    EXPECT_EQ(attacker->CheckTraceHullAttack(64, 0, 0x4), victim) << "no damage, still the hit";
    EXPECT_FLOAT_EQ(victim->damageTaken, 10);

    EXPECT_EQ(attacker->CheckTraceHullAttack(10, 10, 0x4), nullptr) << "out of reach";
    // The attack follows the attacker's yaw, so turning round makes the same reach miss.
    attacker->m_pevSelf->angles = Vector(0, 180, 0);
    EXPECT_EQ(attacker->CheckTraceHullAttack(64, 10, 0x4), nullptr) << "facing away";
    EXPECT_FLOAT_EQ(victim->damageTaken, 10);
}

TEST_F(MonsterSight, DeadBodyFallsAndStopsThinkingOnTheFloor) {
    ASSERT_TRUE(StartRoom());
    Creature* body = Spawn(3, Vector(0, 0, 150));
    entvars_s* vars = body->m_pevSelf;
    // Health starts above zero, so it is MonsterInitDead that makes the body dead.
    vars->health = 40;
    body->MonsterInitDead();
    EXPECT_EQ(vars->solid, SOLID_BBOX);
    EXPECT_EQ(vars->movetype, MOVETYPE_TOSS);
    EXPECT_EQ(vars->deadflag, DEAD_DEAD);
    EXPECT_FLOAT_EQ(vars->framerate, 0);
    // With an empty box the body comes to rest with its origin on the floor, at z = 0 and not 36.
    EXPECT_TRUE(vars->size.IsZero());
    EXPECT_NEAR(vars->nextthink, gpGlobals->time + 0.5f, 1e-4f);
    EXPECT_FALSE(body->IsAlive());

    S().RunSeconds(2);
    EXPECT_TRUE(vars->flags & FL_ONGROUND);
    EXPECT_NEAR(vars->origin.z, 0, 1);
    EXPECT_EQ(body->m_pfnThink, nullptr) << "thinking stops once it lies on the floor";
}

}  // namespace
