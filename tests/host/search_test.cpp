// Entity searches (by string field, in a sphere) and trigger touches on relink.
#include <gtest/gtest.h>

#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

// Checks how the engine walks its entities by string field and by sphere, and how relinking an
// entity sets off triggers. SetUp starts a room and keeps edict 0, the world, which a search
// returns when nothing further matches, so the walks here compare against it and not against null.
// TriggerTest reuses that room and reads two fields the probe entity fills when touched: user_int3
// counts touches and user_edict3 holds the toucher. Most trigger tests place boxes apart or note
// the count first, then move one box and compare.
class SearchTest : public ProbeTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before StartRoom can be called on it.
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
        world_ = S().Edict(0);
    }
    edict_s* Find(edict_s* start, const char* field, const char* value) {
        return S().Engine().FindEntityByString(start, field, value);
    }
    edict_s* InSphere(edict_s* start, const Vector& centre, float radius) {
        return S().Engine().FindEntityInSphere(start, centre, radius);
    }
    edict_s* world_ = nullptr;
};

TEST_F(SearchTest, FindEntityByStringWalksInNumberOrderAndEndsAtTheWorld) {
    edict_s* a = Spawn("probe", {{"targetname", "door"}, {"target", "t1"}, {"netname", "n1"}});
    edict_s* b = Spawn("probe", {{"targetname", "lift"}, {"target", "t1"}});
    edict_s* c = Spawn("probe", {{"targetname", "door"}, {"netname", "n1"}});
    ASSERT_TRUE(a && b && c);
    // Set on the live edict after the spawn, so the search has to read the current field and not
    // the spawn keys.
    c->vars.globalname = S().AllocString("g1");
    struct Case {
        const char* field;
        const char* value;
        std::vector<edict_s*> expected;
    };
    // Expected lists are in spawn order, which is also edict number order. "Door" finds nothing
    // because the match is case-sensitive.
    const Case cases[] = {
        {"targetname", "door", {a, c}}, {"target", "t1", {a, b}},   {"netname", "n1", {a, c}},
        {"globalname", "g1", {c}},      {"classname", "probe", {a, b, c}}, {"targetname", "Door", {}},
        {"targetname", "", {}},
    };
    for (const Case& test : cases) {
        std::vector<edict_s*> found;
        // For targetname "door" this goes null, a, c, world. The cap of 10 ends the loop if a
        // search never gives the world back; without it a cycling walk would hang the test.
        for (edict_s* e = Find(nullptr, test.field, test.value); e != world_ && found.size() < 10;
             e = Find(e, test.field, test.value))
            found.push_back(e);
        EXPECT_EQ(found, test.expected) << test.field << " = \"" << test.value << "\"";
    }
    // The world as start begins again from the top, so walks cycle.
    EXPECT_EQ(Find(world_, "targetname", "door"), a);
}

TEST_F(SearchTest, FindEntityByStringGoesOnFromAFreedOrKillFlaggedStart) {
    edict_s* a = Spawn("probe", {{"targetname", "x"}});
    edict_s* b = Spawn("probe", {{"targetname", "x"}});
    edict_s* c = Spawn("probe", {{"targetname", "x"}});
    ASSERT_TRUE(a && b && c);
    // No frame runs after the flag is set, so b still holds its slot and the search carries on
    // from its number to c.
    b->vars.flags |= FL_KILLME;
    EXPECT_EQ(Find(b, "targetname", "x"), c);
    // The pointer to a stays usable as a starting position after the free, since the search needs
    // its place in the edict order.
    S().FreeEdict(a);
    EXPECT_EQ(Find(a, "targetname", "x"), b);
    EXPECT_EQ(Find(nullptr, "targetname", "x"), b) << "a freed edict is never found";
}

TEST_F(SearchTest, FindEntityByStringOfAnUnknownFieldFindsNothing) {
    ASSERT_NE(Spawn("probe", {{"targetname", "x"}}), nullptr);
    // The value matches the probe's targetname, so a search that fell back to another field would
    // return the probe here instead of the world.
    EXPECT_EQ(Find(nullptr, "model", "x"), world_);
    EXPECT_FALSE(S().Logs().EngineErrors().empty());
}

TEST_F(SearchTest, FindEntityInSphereUsesTheNearestPointOfTheBox) {
    // A long box whose centre is far from the centre of the search but whose
    // end is near; a small box just out of reach; one inside.
    edict_s* longBox = Spawn("probe", {{"origin", "200 0 0"}, {"mins", "-150 -8 -8"}, {"maxs", "150 8 8"}});
    // Spans y 62..78, so its nearest point is 62 away, just over the radius of 60. The long box
    // spans x 50..350: its centre is 200 away but its near end 50.
    edict_s* outside = Spawn("probe", {{"origin", "0 70 0"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}});
    edict_s* inside = Spawn("probe", {{"origin", "0 -40 0"}, {"mins", "-8 -8 -8"}, {"maxs", "8 8 8"}});
    ASSERT_TRUE(longBox && outside && inside);
    const Vector centre(0, 0, 0);
    std::vector<edict_s*> found;
    for (edict_s* e = InSphere(nullptr, centre, 60.f); e != world_ && found.size() < 10; e = InSphere(e, centre, 60.f))
        found.push_back(e);
    EXPECT_EQ(found, (std::vector<edict_s*>{longBox, inside}));
    EXPECT_EQ(InSphere(nullptr, Vector(5000, 5000, 5000), 10.f), world_) << "the world is never in a sphere";
}

class TriggerTest : public SearchTest {
protected:
    // Makes a 32-unit cube with solid 1, a trigger, centred on the given origin: "100 0 50" covers
    // x 84..116. Callers must check the result for null.
    edict_s* Trigger(const char* origin) {
        return Spawn("probe", {{"solid", "1"}, {"mins", "-16 -16 -16"}, {"maxs", "16 16 16"}, {"origin", origin}});
    }
};

TEST_F(TriggerTest, RelinkTouchesEveryOverlappedTriggerOnce) {
    edict_s* t1 = Trigger("100 0 50");
    edict_s* t2 = Trigger("120 0 50");
    edict_s* far = Trigger("-100 0 50");
    // With no origin key it spawns around 0 0 0, clear of all three triggers, so the counts read
    // below don't include it.
    edict_s* mover = Spawn("probe", {{"solid", "2"}, {"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}});
    ASSERT_TRUE(t1 && t2 && far && mover);
    const int t1Before = t1->vars.user_int3;  // t2 overlapped it when it spawned
    const int t2Before = t2->vars.user_int3;
    // At x 110 the mover covers 106..114, inside both t1 (84..116) and t2 (104..136).
    S().Engine().SetOrigin(mover, Vector(110, 0, 50));
    EXPECT_EQ(t1->vars.user_int3, t1Before + 1);
    EXPECT_EQ(t2->vars.user_int3, t2Before + 1);
    EXPECT_EQ(far->vars.user_int3, 0);
    EXPECT_EQ(t1->vars.user_edict3, mover);
    EXPECT_EQ(mover->vars.user_int3, 0) << "the mover itself is not touched";
    // The global trace during a trigger touch says nothing was hit.
    EXPECT_EQ(S().Globals().trace_fraction, 1.f);
}

TEST_F(TriggerTest, NonSolidMoversAndTheTriggerItselfTouchNothing) {
    edict_s* t1 = Trigger("100 0 50");
    edict_s* ghost = Spawn("probe", {{"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}});
    ASSERT_TRUE(t1 && ghost);
    // The ghost has no solid key; it lands in the middle of the trigger, so overlap alone must not
    // count as a touch.
    S().Engine().SetOrigin(ghost, Vector(100, 0, 50));
    EXPECT_EQ(t1->vars.user_int3, 0);
    // One unit up, the trigger still overlaps its own old place and the ghost, and its count must
    // stay at zero.
    S().Engine().SetOrigin(t1, Vector(100, 0, 51));
    EXPECT_EQ(t1->vars.user_int3, 0) << "never itself";
}

TEST_F(TriggerTest, ATriggerMovingIntoAnotherTouchesIt) {
    edict_s* t1 = Trigger("100 0 50");
    // Spawned far from t1, so both counts start at zero and the checks below can use plain
    // numbers.
    edict_s* t2 = Trigger("-100 0 50");
    ASSERT_TRUE(t1 && t2);
    const Vector mins(-16, -16, -16), maxs(16, 16, 16);
    // Now covers x 74..106, which overlaps t1's 84..116.
    S().Engine().SetOrigin(t2, Vector(90, 0, 50));
    EXPECT_EQ(t1->vars.user_int3, 1);
    EXPECT_EQ(t1->vars.user_edict3, t2);
    // The size is the one it already has, so a second touch can come from the relink alone.
    S().Engine().SetSize(t2, mins, maxs);
    EXPECT_EQ(t1->vars.user_int3, 2) << "SetSize relinks too";
}

TEST_F(TriggerTest, ForceRetouchRelinksEverythingOnce) {
    edict_s* t1 = Trigger("100 0 50");
    edict_s* mover = Spawn("probe", {{"solid", "2"}, {"mins", "-4 -4 -4"}, {"maxs", "4 4 4"}, {"origin", "100 0 50"}});
    ASSERT_TRUE(t1 && mover);
    // Read after the mover has spawned inside the trigger, so a touch made by that spawn is
    // already in the count.
    const int before = t1->vars.user_int3;
    RunFrames(3);
    EXPECT_EQ(t1->vars.user_int3, before) << "standing still touches nothing";
    // Three frames must add a single touch: the engine puts the global back to 0 after using it,
    // or the count would rise by three.
    S().Globals().force_retouch = 1.f;
    RunFrames(3);
    EXPECT_EQ(t1->vars.user_int3, before + 1);
    EXPECT_EQ(S().Globals().force_retouch, 0.f);
}

}  // namespace
}  // namespace host_test
