// The effect classes through the linked module, for what code (weapons,
// mines, breakables) reaches and maps do not: the beam's field encoding
// and creation, the random pick among named entities, a growing and fading
// sprite, a sprite played until it dies, a one-off explosion without
// damage; and the round trip of every effect class's save table.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "entities/beams.h"
#include "entities/explosion.h"
#include "entities/sprites.h"
#include "linked_host.h"
#include "support/save_round_trip.h"

namespace linked {
namespace {

// Each test begins in a freshly started room. The fatal assertion in SetUp keeps a test body from
// running when the map did not start. The two helpers serve opposite ends of a test: one makes
// named points for effects to use, the other counts what the effects sent to clients.
class EffectsLinked : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
    // Counts the recorded temporary-entity messages whose first written value is the wanted effect
    // number. The empty check has to come before the index, since a message without writes has no
    // element 0. The count covers what was recorded since the last Clear.
    std::size_t Effects(int type) const {
        std::size_t n = 0;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            n += m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == type;
        return n;
    }
    // The name is given after Create returns, so the entity spawns nameless and can be found by
    // name only from then on.
    CBaseEntity* Target(const char* name, const Vector& at) {
        CBaseEntity* e = CBaseEntity::Create("info_target", at, g_vecZero);
        e->m_pevSelf->targetname = ALLOC_STRING(name);
        return e;
    }
};

TEST_F(EffectsLinked, ACreatedBeamIsWhiteAndBrightAndEachInitSetsItsTypeEndsAndBox) {
    CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.spr", 40);
    ASSERT_NE(beam, nullptr);
    entvars_s* v = beam->m_pevSelf;
    EXPECT_STREQ(STRING(v->classname), "beam");
    EXPECT_TRUE(v->flags & FL_CUSTOMENTITY);
    EXPECT_EQ(v->rendercolor, Vector(255, 255, 255));
    EXPECT_EQ(v->renderamt, 255);
    EXPECT_EQ(v->scale, 40);
    EXPECT_EQ(v->modelindex, MODEL_INDEX("sprites/laserbeam.spr"));

    // The box is the smaller and larger coordinate of both ends on each axis, minus the start. In
    // x the ends are 10 and -50, so the box runs from -50 - 10 = -60 to 10 - 10 = 0; in y 20 and
    // 80 give 0 to 60. The centre is the midpoint, (10 - 50) / 2 = -20 in x.
    beam->PointsInit(Vector(10, 20, 30), Vector(-50, 80, 30));
    EXPECT_EQ(beam->GetType(), BEAM_POINTS);
    EXPECT_EQ(beam->GetStartPos(), Vector(10, 20, 30));
    EXPECT_EQ(beam->GetEndPos(), Vector(-50, 80, 30));
    EXPECT_EQ(beam->Center(), Vector(-20, 50, 30));
    EXPECT_EQ(v->mins, Vector(-60, 0, 0)) << "relative to the start";
    EXPECT_EQ(v->maxs, Vector(0, 60, 0));

    CBaseEntity* far = Target("far", Vector(100, -100, 50));
    // The end now comes from the entity at (100, -100, 50), so a box relative to the start (0, 0,
    // 10) reaches -100 in y and 50 - 10 = 40 in z.
    beam->PointEntInit(Vector(0, 0, 10), far->entindex());
    EXPECT_EQ(beam->GetType(), BEAM_ENTPOINT);
    EXPECT_EQ(beam->GetEndEntity(), far->entindex());
    EXPECT_EQ(v->aiment, far->edict());
    EXPECT_EQ(beam->GetEndPos(), Vector(100, -100, 50)) << "the end entity's origin";
    EXPECT_EQ(v->mins, Vector(0, -100, 0));
    EXPECT_EQ(v->maxs, Vector(100, 0, 40));

    CBaseEntity* near = Target("near", Vector(-30, 0, 0));
    // With two entities the start is read from the first one's origin, no longer from the point
    // (0, 0, 10) the previous init stored. The start entity's edict goes into owner, as the end
    // entity's goes into aiment.
    beam->EntsInit(near->entindex(), far->entindex());
    EXPECT_EQ(beam->GetType(), BEAM_ENTS);
    EXPECT_EQ(beam->GetStartPos(), Vector(-30, 0, 0));
    EXPECT_EQ(v->owner, near->edict());

    // A hose has no end entity: the second vector must come back unchanged, although the same beam
    // was tied to entities just before.
    beam->HoseInit(Vector(1, 2, 3), Vector(0, 0, 1));
    EXPECT_EQ(beam->GetType(), BEAM_HOSE);
    EXPECT_EQ(beam->GetEndPos(), Vector(0, 0, 1));
}

TEST_F(EffectsLinked, EndEntitiesAndAttachmentsShareTheirFieldWithoutDisturbingEachOther) {
    CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.spr", 10);
    ASSERT_NE(beam, nullptr);
    beam->SetType(BEAM_ENTS);
    // The flags are written over an existing type, and further down a type over existing flags, so
    // each setter is tried with the other's value already in place.
    beam->SetFlags(BEAM_FSHADEIN);
    EXPECT_EQ(beam->GetType(), BEAM_ENTS);
    EXPECT_EQ(beam->GetFlags(), BEAM_FSHADEIN);
    beam->SetType(BEAM_HOSE);
    EXPECT_EQ(beam->GetFlags(), BEAM_FSHADEIN) << "the type keeps the flags";

    // The attachment sits above the low 12 bits that hold the entity number, so 3 and 7 give 3 x
    // 4096 + 7 = 12295. Setting the attachment again afterwards tries the other order: 4096 + 7 =
    // 4103.
    beam->SetStartAttachment(3);
    beam->SetStartEntity(7);
    EXPECT_EQ(beam->m_pevSelf->sequence, (3 << 12) | 7) << "the entity keeps the attachment";
    beam->SetStartAttachment(1);
    EXPECT_EQ(beam->m_pevSelf->sequence, (1 << 12) | 7);
    beam->SetEndAttachment(15);
    // 4101 is one full 12-bit range plus 5, so the mask leaves 5. The attachment 15 fills all four
    // bits above the number and must still be there.
    beam->SetEndEntity(4095 + 1 + 5);
    EXPECT_EQ(beam->GetEndEntity(), 5) << "entity numbers have 12 bits";
    EXPECT_EQ(beam->m_pevSelf->skin, (15 << 12) | 5);

    // An entity number naming nothing reads the stored point.
    beam->SetType(BEAM_ENTS);
    // 4000 is below 4096 and so passes the mask unchanged. A number above the range would wrap to
    // a small one that might name a real entity.
    beam->SetStartEntity(4000);
    beam->SetStartPos(Vector(9, 9, 9));
    EXPECT_EQ(beam->GetStartPos(), Vector(9, 9, 9));
    // After a restore the numbers come back from the edicts.
    CBaseEntity* end = Target("end", Vector(5, 5, 5));
    beam->m_pevSelf->aiment = end->edict();
    // Clears the entity bits and leaves the attachment, so the number read after Precache can only
    // have come from aiment. Precache must fill in those bits without touching the 15 above them.
    beam->m_pevSelf->skin = 15 << 12;
    beam->Precache();
    EXPECT_EQ(beam->GetEndEntity(), end->entindex());
    EXPECT_EQ(beam->m_pevSelf->skin >> 12, 15);
}

TEST_F(EffectsLinked, ARandomPickAmongNamedEntitiesChoosesEachAboutEquallyAndNothingForNoName) {
    CBaseEntity* ends[] = {Target("spot", Vector(0, 0, 10)), Target("spot", Vector(0, 0, 20)), Target("spot", Vector(0, 0, 30))};
    std::map<CBaseEntity*, int> picks;
    // Each of the three should come up about 1000 times in 3000 draws. The standard deviation is
    // about 26, so the band of 150 either way is wide enough not to fail by chance. The size check
    // of 3 also rules out a null pick, which would add a key of its own.
    for (int i = 0; i < 3000; ++i) picks[CBeam::RandomTargetname("spot")]++;
    ASSERT_EQ(picks.size(), 3u);
    for (CBaseEntity* e : ends) {
        EXPECT_GT(picks[e], 850);
        EXPECT_LT(picks[e], 1150);
    }
    EXPECT_EQ(CBeam::RandomTargetname("nobody"), nullptr);
    EXPECT_EQ(CBeam::RandomTargetname(""), nullptr);
    EXPECT_EQ(CBeam::RandomTargetname(nullptr), nullptr);
}

TEST_F(EffectsLinked, AFadingSpriteLosesTwentyATenthAndGoesWhenItsBrightnessIsSpent) {
    CSprite* sprite = CSprite::SpriteCreate("sprites/glow01.spr", Vector(0, 0, 100), 1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(STRING(sprite->m_pevSelf->classname), "env_sprite");
    EXPECT_EQ(sprite->m_pevSelf->movetype, MOVETYPE_NOCLIP);
    EXPECT_EQ(sprite->Frames(), 9);
    // The edict is kept because the sprite object goes away when the entity is freed, while the
    // slot can still be asked whether it is free.
    edict_s* e = sprite->edict();
    sprite->m_pevSelf->renderamt = 255;
    sprite->m_pevSelf->scale = 1;
    // The scale grows by 10 a second and the brightness falls by 200 a second, in steps of 20 each
    // tenth. After 0.5 s that is 1 + 5 = 6 and 255 - 100 = 155. Twelve steps leave 255 - 240 = 15,
    // and the thirteenth uses up the rest, which is why the checks stand at 1.2 s and 1.4 s.
    sprite->Expand(10, 200);
    RunFrames(1);
    S().RunSeconds(0.5f);
    EXPECT_NEAR(e->vars.renderamt, 155, 2.5f) << "200 a second";
    EXPECT_NEAR(e->vars.scale, 6, 0.3f) << "10 a second";
    S().RunSeconds(0.7f);
    EXPECT_FALSE(e->free) << "still 15 left at 1.2 s";
    S().RunSeconds(0.2f);
    EXPECT_TRUE(e->free) << "gone at the think 1.3 s in";
}

TEST_F(EffectsLinked, ASpritePlayedUntilDeadAnimatesEveryFrameThenRemovesItself) {
    CSprite* sprite = CSprite::SpriteCreate("sprites/glow01.spr", Vector(0, 0, 100), 0);
    ASSERT_NE(sprite, nullptr);
    edict_s* e = sprite->edict();
    sprite->m_pevSelf->framerate = 30;
    // This is the moment of death: 9 frames at 30 a second end 0.3 s from now. The checks fall on
    // either side of it, at 0.15 s with about 4 frames played and at 0.35 s.
    sprite->m_pevSelf->dmgtime = gpGlobals->time + sprite->Frames() / 30.0f;
    sprite->SetThink(&CSprite::AnimateUntilDead);
    // Setting the think function alone schedules nothing; the next think time must be set as well
    // for the animation to start.
    sprite->m_pevSelf->nextthink = gpGlobals->time;
    S().RunSeconds(0.15f);
    EXPECT_GT(e->vars.frame, 3.0f);
    EXPECT_FALSE(e->free);
    S().RunSeconds(0.2f);
    EXPECT_TRUE(e->free) << "after its 9 frames at 30 a second";
}

TEST_F(EffectsLinked, ASpriteFollowsTheAttachmentItIsGiven) {
    CSprite* sprite = CSprite::SpriteCreate("sprites/glow04.spr", Vector(0, 0, 100), 1);
    CBaseEntity* carrier = Target("carrier", Vector(30, 40, 50));
    ASSERT_NE(sprite, nullptr);
    // The carrier's index goes into skin and the attachment number into body. The sprite was made
    // at (0, 0, 100), so finding it at the carrier's origin two frames later shows that the follow
    // movement really ran.
    sprite->SetAttachment(carrier->edict(), 2);
    EXPECT_EQ(sprite->m_pevSelf->skin, carrier->entindex());
    EXPECT_EQ(sprite->m_pevSelf->body, 2);
    EXPECT_EQ(sprite->m_pevSelf->movetype, MOVETYPE_FOLLOW);
    RunFrames(2);
    EXPECT_EQ(sprite->m_pevSelf->origin, Vector(30, 40, 50));
}

TEST_F(EffectsLinked, AnExplosionMadeWithoutDamageDrawsAndSparksButHurtsNobody) {
    const int slot = S().AddClient("alice");
    RunFrames(3);
    S().SetPos(slot, Vector(60, 0, 36));
    RunFrames(1);
    // Drops what the joining client caused, so that the counts below belong to the explosion
    // alone.
    S().Msgs().Clear();
    // Queued numbers are used up in order, so these two lines must match the order in which the
    // explosion draws: first the scorch, then the number of showers. A new random draw placed
    // before either would shift both.
    S().Rng().Queue(0.2);  // the scorch
    S().Rng().Queue(2);    // two showers
    ExplosionCreate(Vector(0, 0, 20), g_vecZero, nullptr, 120, 0);
    EXPECT_EQ(Effects(TE_EXPLOSION), 1u);
    EXPECT_EQ(S().FindByClass("spark_shower").size(), 2u);
    RunFrames(1);
    EXPECT_EQ(S().ClientEdict(slot)->vars.health, 100);

    S().Msgs().Clear();
    // The same explosion at the same place with the last argument 1. The lost health shows that
    // the client stood within reach the first time too, so the full 100 above was due to the
    // missing damage and not to distance.
    ExplosionCreate(Vector(0, 0, 20), g_vecZero, nullptr, 120, 1);
    RunFrames(1);
    EXPECT_LT(S().ClientEdict(slot)->vars.health, 100);
    for (const host::RecordedMessage& m : server_->Msgs().All())
        if (m.type == SVC_TEMPENTITY && m.writes[0].ivalue == TE_EXPLOSION) {
            EXPECT_EQ(m.writes.at(5).ivalue, 42) << "(120 - 50) x 0.6";
        }
    S().RunSeconds(0.5f);
    EXPECT_TRUE(S().FindByClass("env_explosion").empty()) << "both gone after their smoke";
}

TEST_F(EffectsLinked, AClientTouchingABeamFiresTheBeamsOwnerAndSaysSo) {
    CSprite* lamp = CSprite::SpriteCreate("sprites/glow04.spr", Vector(0, 0, 100), 1);
    CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.spr", 10);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(beam, nullptr);
    // The owner is what the beam uses when touched. A sprite serves well here because being used
    // toggles EF_NODRAW, which makes each firing visible.
    beam->m_pevSelf->owner = lamp->edict();
    beam->SetTouch(&CBeam::TriggerTouch);
    CBaseEntity* target = Target("post", Vector(10, 10, 10));
    beam->Touch(target);
    beam->Touch(nullptr);
    EXPECT_EQ(lamp->m_pevSelf->effects, 0) << "only clients and monsters fire it";
    EXPECT_FALSE(Saw("Firing targets!!!"));

    const int slot = S().AddClient("alice");
    RunFrames(3);
    CBaseEntity* alice = CBaseEntity::Instance(S().ClientEdict(slot));
    ASSERT_NE(alice, nullptr);
    beam->Touch(alice);
    EXPECT_EQ(lamp->m_pevSelf->effects, EF_NODRAW) << "the owner was used (toggled off)";
    EXPECT_TRUE(Saw("Firing targets!!!\n"));
    // Another firing would toggle the lamp back on, so an unchanged EF_NODRAW proves that this
    // touch used nothing.
    beam->m_pevSelf->owner = nullptr;
    beam->Touch(alice);
    EXPECT_EQ(lamp->m_pevSelf->effects, EF_NODRAW) << "no owner: nothing";
}

// Typed tests need a class template as their fixture; T itself is not used here. Each effect class
// gets its own test and with it its own started room.
template <class T>
class EffectSaveTest : public LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
};

using SavedEffects = ::testing::Types<CEnvExplosion, CSprite, CGlow, CBubbling, CLightning, CLaser>;
// Runs the suite once for each class in the list, so another effect class gets its round trip by
// being added there.
TYPED_TEST_SUITE(EffectSaveTest, SavedEffects);

TYPED_TEST(EffectSaveTest, EverySavedMemberSurvivesTheRoundTrip) {
    // Sprites for the laser's end sprite.
    host_test::ExpectClassRoundTrip<TypeParam>({GetClassPtr<CSprite>(nullptr), GetClassPtr<CSprite>(nullptr)});
}

}  // namespace
}  // namespace linked
