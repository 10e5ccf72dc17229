// Damage, death and gibs on the real host: gib modes from the damage bits,
// god mode, scripted creatures, corpses, the gib switches, flying gibs, and
// attacks from no one (no inflictor, no attacker, a box without volume).
#include <gtest/gtest.h>

#include "combat_host.h"
#include "engine/gib.h"
#include "engine/multidamage.h"

namespace combat_test {
namespace {

constexpr int kHuman = 3;  // Classify() of a human: human gibs

class Death : public CombatHost {};

struct GibCase {
    int bits;
    float damage;  // from 100 health
    bool gibbed;
};

TEST_F(Death, TheDamageBitsChooseTheGibMode) {
    const GibCase cases[] = {
        {DMG_BULLET | DMG_ALWAYSGIB, 101, true},  // 0x2002: always, even just below 0
        {DMG_BULLET | DMG_NEVERGIB, 200, false},  // 0x1002: never, even far below -30
        {DMG_BULLET, 131, true},                  // normal: below -30 bursts
        {DMG_BULLET, 130, false},                 // normal: exactly -30 does not
    };
    float x = -400;
    for (const GibCase& c : cases) {
        SCOPED_TRACE(c.bits);
        SCOPED_TRACE(c.damage);
        // Each body stands 80 units from the last, wider than its 32-unit box, because the earlier
        // corpses stay in the room.
        Dummy* d = NewDummy(Vector(x += 80, 0, 0));
        d->classify = kHuman;
        CBaseEntity* shooter = NewPoint(Vector(x, -100, 36));
        // Gibs from earlier cases are still there, so only the difference counts.
        const int gibsBefore = CountClass("gib");

        // TakeDamage answers 0 when the victim dies and 1 when it lives on, whether the body
        // bursts or not.
        EXPECT_EQ(d->TakeDamage(shooter->m_pevSelf, shooter->m_pevSelf, c.damage, c.bits), 0);
        entvars_s* vars = d->m_pevSelf;
        EXPECT_TRUE(d->m_bitsMemory & bits_MEMORY_KILLED);
        if (c.gibbed) {
            EXPECT_EQ(CountClass("gib") - gibsBefore, 5) << "a head and four pieces";
            EXPECT_EQ(vars->effects & EF_NODRAW, EF_NODRAW);
            EXPECT_EQ(vars->solid, SOLID_NOT);
            EXPECT_EQ(vars->deadflag, DEAD_DEAD);
        } else {
            EXPECT_EQ(CountClass("gib"), gibsBefore);
            // A monster's body stays as a corpse with half its health.
            EXPECT_EQ(vars->movetype, MOVETYPE_TOSS);
            EXPECT_EQ(vars->takedamage, DAMAGE_YES);
            // Half of the old maximum of 100. The maximum itself becomes 5, so the health has to
            // be worked out before that value is overwritten.
            EXPECT_FLOAT_EQ(vars->health, 50);
            EXPECT_FLOAT_EQ(vars->max_health, 5);
        }
    }
    RunFrames(1);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(EngineErrors().empty()) << EngineErrors().front();
}

TEST_F(Death, AGibbedMonsterIsRemovedAndItsHeadFliesUp) {
    Dummy* d = NewDummy(Vector(0, 0, 0));
    d->classify = kHuman;
    // The edict is kept because the creature's object goes away with the removal, while the
    // edict's free mark can still be read.
    edict_s* e = d->edict();
    g_vecAttackDir = Vector(1, 0, 0);
    d->TakeDamage(nullptr, nullptr, 500, DMG_BLAST | DMG_ALWAYSGIB);

    const auto gibs = S().FindByClass("gib");
    ASSERT_EQ(gibs.size(), 5u);
    // Gib speed is capped at 1500; the small margin allows for float rounding after scaling.
    for (edict_s* gib : gibs) EXPECT_LE(gib->vars.velocity.Length(), 1500.0f + 0.01f);
    RunFrames(1);
    EXPECT_TRUE(e->free) << "thinks SUB_Remove at once";
}

TEST_F(Death, GodModeCountsTheDamageButTakesNoHealth) {
    Dummy* d = NewDummy(Vector(0, 0, 0));
    d->player = true;
    d->m_pevSelf->flags |= FL_GODMODE;
    CBaseEntity* inflictor = NewPoint(Vector(-100, 0, 36));

    EXPECT_EQ(d->TakeDamage(inflictor->m_pevSelf, inflictor->m_pevSelf, 30, DMG_BULLET), 0);
    EXPECT_EQ(d->TakeDamage(inflictor->m_pevSelf, inflictor->m_pevSelf, 12, DMG_BULLET), 0);
    // The damage adds up over both hits, 30 + 12 = 42, and the inflictor is recorded too, while
    // health stays at 100.
    EXPECT_FLOAT_EQ(d->m_pevSelf->dmg_take, 42);
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, 100);
    EXPECT_EQ(d->m_pevSelf->dmg_inflictor, inflictor->edict());
}

TEST_F(Death, AScriptedCreatureIsHurtButNeverKilled) {
    Dummy* d = NewDummy(Vector(0, 0, 0), 20);
    d->m_iMonsterState = MONSTERSTATE_SCRIPT;
    EXPECT_EQ(d->TakeDamage(nullptr, nullptr, 50, DMG_BULLET), 0);
    // 20 - 50 = -30. The health goes below zero and the call answers 0 as for a death, but the
    // killed mark is not set and the creature still notes the damage.
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, -30);
    EXPECT_FALSE(d->m_bitsMemory & bits_MEMORY_KILLED);
    EXPECT_TRUE(d->m_bitsConditions & bits_COND_LIGHT_DAMAGE);
}

TEST_F(Death, ACorpseFeelsOnlyHeavyDamageAndBurstsWhenItReachesItsHealth) {
    Dummy* d = NewDummy(Vector(0, 0, 0), 40);
    d->classify = kHuman;
    // Marking it dead beforehand sends TakeDamage down the corpse path, where the answers differ
    // from those for a living monster.
    d->m_pevSelf->deadflag = DEAD_DEAD;

    EXPECT_EQ(d->TakeDamage(nullptr, nullptr, 1000, DMG_BULLET), 1);
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, 40) << "bullets leave a corpse alone";
    EXPECT_EQ(d->TakeDamage(nullptr, nullptr, 30, DMG_CLUB), 1);
    // A tenth of 30 is 3, so 40 drops to 37.
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, 37) << "a tenth of a blow that does not gib";
    EXPECT_EQ(CountClass("gib"), 0);

    // The blow equals the remaining 37, which is enough to burst: reaching the health counts, not
    // only exceeding it.
    EXPECT_EQ(d->TakeDamage(nullptr, nullptr, 37, DMG_BLAST), 0);
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, -50);
    EXPECT_EQ(CountClass("gib"), 5);
}

TEST_F(Death, WithHumanGibsSwitchedOffTheBodyFadesInstead) {
    S().Command("violence_hgibs 0");
    Dummy* d = NewDummy(Vector(0, 0, 0));
    // The switch concerns human gibs, so the creature must classify as human for it to apply. Even
    // the always-gib bit does not override it.
    d->classify = kHuman;
    d->TakeDamage(nullptr, nullptr, 500, DMG_ALWAYSGIB);

    entvars_s* vars = d->m_pevSelf;
    EXPECT_EQ(CountClass("gib"), 0);
    EXPECT_EQ(vars->rendermode, kRenderTransTexture);
    EXPECT_EQ(vars->movetype, MOVETYPE_NONE);
    EXPECT_EQ(vars->effects & EF_NODRAW, 0);
    // At a hundredth of a second per frame this is 0.3 s, long enough for the fade to begin and
    // too short for the body to be removed.
    RunFrames(30);
    EXPECT_LT(vars->renderamt, 255) << "fading out";
    EXPECT_FALSE(d->edict()->free);
}

TEST_F(Death, NoInflictorAttacksFromBelowAndPushesNothing) {
    // A damage from no one has direction (0, 0, 1).
    Dummy* d = NewDummy(Vector(0, 0, 0));
    // A walking body would be pushed by a real inflictor, so a velocity of zero shows that no one
    // behind the damage means no push.
    d->m_pevSelf->movetype = MOVETYPE_WALK;
    g_vecAttackDir = Vector(1, 0, 0);
    EXPECT_EQ(d->TakeDamage(nullptr, nullptr, 10, DMG_BULLET), 1);
    EXPECT_EQ(g_vecAttackDir, Vector(0, 0, 1));
    EXPECT_EQ(d->m_pevSelf->velocity, Vector());
    EXPECT_FLOAT_EQ(d->m_pevSelf->health, 90);

    CBaseEntity* plain = NewPoint(Vector(0, 100, 36));
    plain->m_pevSelf->takedamage = DAMAGE_YES;
    plain->m_pevSelf->health = 10;
    // Set to another direction again, so that the second check cannot pass on the value left by
    // the first.
    g_vecAttackDir = Vector(1, 0, 0);
    EXPECT_EQ(plain->TakeDamage(nullptr, nullptr, 4, DMG_BULLET), 1);
    EXPECT_EQ(g_vecAttackDir, Vector(0, 0, 1));
    // 10 - 4 leaves 6, and a hit of 6 brings it to exactly 0, which kills.
    EXPECT_EQ(plain->TakeDamage(nullptr, nullptr, 6, DMG_BULLET), 0);
    EXPECT_NE(plain->m_pevSelf->flags & FL_KILLME, 0) << "the base entity is removed when killed";
}

TEST_F(Death, AHitPushesAWalkingBodyAwayFromTheInflictor) {
    // Where the inflictor stands, seen from the body's centre.
    const Vector sides[] = {
        Vector(-60, 0, 0), Vector(60, 0, 0), Vector(0, -60, 0), Vector(0, 60, 0), Vector(-36, 48, 0), Vector(0, 0, 80),
    };
    float x = -420;
    for (const Vector& side : sides) {
        SCOPED_TRACE(testing::Message() << side.x << " " << side.y << " " << side.z);
        // The bodies stand from x -300 to 300 at y -150, clear of each other and of the pillar,
        // whose near side is at y -32.
        Dummy* d = NewDummy(Vector(x += 120, -150, 0));
        entvars_s* vars = d->m_pevSelf;
        vars->movetype = MOVETYPE_WALK;
        CBaseEntity* inflictor = NewPoint(vars->origin + side);
        EXPECT_EQ(d->TakeDamage(inflictor->m_pevSelf, inflictor->m_pevSelf, 10, DMG_BULLET), 1);
        // A standing body's box moves 5 units a second per point of damage.
        EXPECT_NEAR(vars->velocity.Length(), 50, 0.01);
        const Vector away = (vars->origin - inflictor->m_pevSelf->origin).Normalize();
        // The bound is below 1 because the push need not lie exactly on the line between the two
        // origins; the sign checks that follow settle each horizontal axis.
        EXPECT_GT(DotProduct(vars->velocity.Normalize(), away), 0.9f) << "pushed away, not toward it";
        // The last side is straight above, with no horizontal part, and a product of 0 would fail
        // the strict comparison.
        if (side.x != 0) {
            EXPECT_LT(vars->velocity.x * side.x, 0);
        }
        if (side.y != 0) {
            EXPECT_LT(vars->velocity.y * side.y, 0);
        }
    }
}

struct PushCase {
    float damage;
    float expectedSpeed;
};

TEST_F(Death, ABoxWithoutVolumeIsPushedAtMostAndNeverDividedBy) {
    // 73728 / volume has no value for a zero size.
    const PushCase cases[] = {{10, 1000}, {0, 0}};
    for (const PushCase& c : cases) {
        CBaseEntity* target = NewPoint(Vector(0, 0, 36));
        entvars_s* vars = target->m_pevSelf;
        vars->takedamage = DAMAGE_YES;
        vars->health = 100;
        // Only some movetypes are pushed, and a point entity needs one of them for the speed to
        // show.
        vars->movetype = MOVETYPE_STEP;
        CBaseEntity* inflictor = NewPoint(Vector(-50, 0, 36));
        target->TakeDamage(inflictor->m_pevSelf, inflictor->m_pevSelf, c.damage, DMG_BULLET);
        EXPECT_FLOAT_EQ(vars->velocity.Length(), c.expectedSpeed) << c.damage;
        if (c.expectedSpeed > 0) {
            EXPECT_GT(vars->velocity.x, 0) << "away from the inflictor";
        }
    }

    Dummy* d = NewDummy(Vector(100, 0, 0));
    UTIL_SetSize(d->m_pevSelf, Vector(), Vector());
    EXPECT_FLOAT_EQ(d->DamageForce(25), 1000);
    EXPECT_FLOAT_EQ(d->DamageForce(0), 0);
    UTIL_SetSize(d->m_pevSelf, Vector(-16, -16, -36), Vector(16, 16, 36));
    // The same creature with its box restored goes back to the normal formula, so the cap depends
    // on the size and not on the creature.
    EXPECT_FLOAT_EQ(d->DamageForce(10), 50) << "a standing player's box moves 5 per point";
}

TEST_F(Death, AMonsterHitByAnotherRemembersWhereTheHitCameFrom) {
    Dummy* d = NewDummy(Vector(0, 0, 0));
    Dummy* attacker = NewDummy(Vector(-200, 0, 0));
    EXPECT_EQ(d->TakeDamage(attacker->m_pevSelf, attacker->m_pevSelf, 25, DMG_BULLET), 1);
    EXPECT_EQ(d->m_vecEnemyLastSeen, attacker->m_pevSelf->origin);
    // A hit of 25 is large enough to raise the heavy condition, and the light one is raised with
    // it, not replaced.
    EXPECT_EQ(d->m_bitsConditions & (bits_COND_LIGHT_DAMAGE | bits_COND_HEAVY_DAMAGE),
              bits_COND_LIGHT_DAMAGE | bits_COND_HEAVY_DAMAGE);
    EXPECT_EQ(d->m_bitsDamageType, DMG_BULLET);
    // Healing takes the given damage kinds out of the remembered ones; the bullet bit was the only
    // one set, so nothing remains.
    EXPECT_EQ(d->TakeHealth(10, DMG_BULLET | DMG_POISON), 1);
    EXPECT_EQ(d->m_bitsDamageType, 0) << "healing clears the plain kinds";
}

struct DeathCase {
    float x;  // where it stands, facing +x (the pillar starts at x 150)
    int group;
    Vector attackDir;  // toward the attacker
    int activity;
};

TEST_F(Death, TheDeathActivityFollowsTheHitGroupThenTheDirectionAndNeedsRoomToFall) {
    const DeathCase cases[] = {
        {0, HITGROUP_HEAD, Vector(1, 0, 0), ACT_DIE_HEADSHOT},
        {0, HITGROUP_STOMACH, Vector(1, 0, 0), ACT_DIE_GUTSHOT},
        {0, HITGROUP_CHEST, Vector(1, 0, 0), ACT_DIEBACKWARD},  // shot from the front
        {0, HITGROUP_CHEST, Vector(-1, 0, 0), ACT_DIEFORWARD},  // from behind
        {110, HITGROUP_CHEST, Vector(-1, 0, 0), ACT_DIESIMPLE},  // no room in front
        {0, HITGROUP_CHEST, Vector(0, 1, 0), ACT_DIESIMPLE},     // from the side
    };
    // At x 110 the front of the box is at 126, only 24 units from the pillar at 150. The hit from
    // behind, which gives a fall forward at x 0, therefore falls back to the simple death.
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.activity);
        Dummy* d = NewDummy(Vector(c.x, 0, 0));
        d->m_iLastHitGroup = c.group;
        g_vecAttackDir = c.attackDir;
        EXPECT_EQ(d->GetDeathActivity(), c.activity);
        d->m_iLastHitGroup = HITGROUP_HEAD;
        EXPECT_EQ(d->GetSmallFlinchActivity(), ACT_SMALL_FLINCH) << "the model has no head flinch";
        // Five of the six cases stand on the same spot, so a body left behind would block the next
        // one's check for room to fall.
        S().FreeEdict(d->edict());
    }
    Dummy* dying = NewDummy(Vector(0, 0, 0));
    // A creature already dying keeps the activity it has chosen, and neither the hit group nor the
    // direction is looked at again.
    dying->m_pevSelf->deadflag = DEAD_DYING;
    dying->m_IdealActivity = ACT_DIEVIOLENT;
    EXPECT_EQ(dying->GetDeathActivity(), ACT_DIEVIOLENT);
}

// ---- Gibs ----------------------------------------------------------------------------

class Gibs : public CombatHost {};

TEST_F(Gibs, TheyFlyBounceAndComeToRestOnTheFloor) {
    Dummy* victim = NewDummy(Vector(0, 0, 0));
    victim->m_pevSelf->health = -100;  // badly hurt: twice as fast
    victim->m_pevSelf->solid = SOLID_NOT;  // as the gibbing leaves it
    g_vecAttackDir = Vector(0, 0, -1);  // hit from above: they fly up
    CGib::SpawnRandomGibs(victim->m_pevSelf, 4, true);

    const auto gibs = S().FindByClass("gib");
    ASSERT_EQ(gibs.size(), 4u);
    for (edict_s* gib : gibs) {
        EXPECT_EQ(gib->vars.movetype, MOVETYPE_BOUNCE);
        EXPECT_GT(gib->vars.velocity.z, 0);
        EXPECT_GE(gib->vars.body, 1) << "body 0 is the head";
        EXPECT_LE(gib->vars.body, 5);
    }
    bool leftTheGround = false;
    // The first 100 frames are watched one by one, since a single look at the end could miss the
    // top of the flight. One gib above z 120 is enough.
    for (int frame = 0; frame < 100; frame++) {
        RunFrames(1);
        for (edict_s* gib : gibs) leftTheGround = leftTheGround || gib->vars.origin.z > 120;
    }
    EXPECT_TRUE(leftTheGround);

    RunFrames(900);  // 10 s in all: past the first look at 4 s
    for (edict_s* gib : gibs) {
        ASSERT_FALSE(gib->free);
        EXPECT_NE(gib->vars.flags & FL_ONGROUND, 0);
        EXPECT_EQ(gib->vars.velocity, Vector());
        EXPECT_NEAR(gib->vars.origin.z, 0, 1);
        auto* object = static_cast<CGib*>(gib->private_data);
        // The think function shows that the gib has come to rest and is due to fade, while the
        // check of the free mark shows that it has not been removed yet.
        EXPECT_EQ(object->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_StartFadeOut));
        EXPECT_EQ(object->m_iBloodColor, BLOOD_COLOR_RED);
    }
    EXPECT_TRUE(EngineErrors().empty()) << EngineErrors().front();
}

TEST_F(Gibs, StickyGibsStickToTheWorldAndLeaveBlood) {
    // The world's own object stands in for the world entity of a real level.
    GetClassPtr(reinterpret_cast<CBaseEntity*>(&S().Edict(0)->vars));
    ASSERT_STREQ(S().String(S().Edict(0)->vars.classname), "worldspawn");
    Dummy* victim = NewDummy(Vector(0, 0, 0));
    victim->m_pevSelf->solid = SOLID_NOT;
    g_vecAttackDir = Vector(-1, 0, 0);  // they fly toward +x, into the pillar
    // They start 50 units in front of the pillar's face at x 150, at a height of 60, so they meet
    // the wall before the floor.
    CGib::SpawnStickyGibs(victim->m_pevSelf, Vector(100, 0, 60), 3);
    const auto gibs = S().FindByClass("gib");
    ASSERT_EQ(gibs.size(), 3u);
    // Cleared after spawning, so the stains counted below come only from the 20 frames of flight.
    S().Msgs().Clear();
    RunFrames(20);

    int stuck = 0;
    for (edict_s* gib : gibs) {
        if (gib->free) continue;
        stuck += gib->vars.movetype == MOVETYPE_NONE && gib->vars.velocity.IsZero();
        EXPECT_NEAR(gib->vars.origin.x, 150, 2) << "at the pillar's face";
    }
    // Freed gibs are skipped in the loop, so this count also fails if one has vanished early.
    EXPECT_EQ(stuck, 3);
    int stains = 0;
    for (const auto& m : S().Msgs().All()) stains += !m.writes.empty() && m.writes[0].ivalue == 116;
    EXPECT_EQ(stains, 3);
    RunFrames(1000);
    // The edicts can still be read after the removal because the free mark lives in the edict and
    // not in the gib object.
    for (edict_s* gib : gibs) EXPECT_TRUE(gib->free) << "removed 10 s after sticking";
}

TEST_F(Gibs, SpeedIsCappedAlongTheSameDirection) {
    CGib* gib = GetClassPtr<CGib>(nullptr);
    gib->Spawn("models/hgibs.mdl");
    gib->m_pevSelf->velocity = Vector(1200, 1600, 0);  // 2000
    // 1200 and 1600 make a speed of 2000. Scaling by 1500 / 2000 = 0.75 gives 900 and 1200, which
    // keeps the direction; cutting each axis by itself would bend it. The later speed of 1400 is
    // under the cap and stays exactly as it is.
    gib->LimitVelocity();
    EXPECT_NEAR(gib->m_pevSelf->velocity.x, 900, 0.01);
    EXPECT_NEAR(gib->m_pevSelf->velocity.y, 1200, 0.01);
    gib->m_pevSelf->velocity = Vector(0, 0, -1400);
    gib->LimitVelocity();
    EXPECT_EQ(gib->m_pevSelf->velocity, Vector(0, 0, -1400));
    EXPECT_EQ(gib->ObjectCaps(), FCAP_DONT_SAVE);
}

TEST_F(Gibs, UnderTheGermanSettingOnlyTheGermanModelIsUsedAndStickyGibsStayAway) {
    g_Language = 1;
    Dummy* victim = NewDummy(Vector(0, 0, 0));
    CGib::SpawnHeadGib(victim->m_pevSelf);
    CGib::SpawnRandomGibs(victim->m_pevSelf, 3, false);
    CGib::SpawnStickyGibs(victim->m_pevSelf, Vector(0, 0, 40), 3);
    const auto gibs = S().FindByClass("gib");
    // One head and three random gibs; the three sticky ones add nothing. The random gibs are asked
    // for as not human, and still get the German model.
    ASSERT_EQ(gibs.size(), 4u);
    for (edict_s* gib : gibs) EXPECT_STREQ(S().String(gib->vars.model), "models/germangibs.mdl");
}

}  // namespace
}  // namespace combat_test
