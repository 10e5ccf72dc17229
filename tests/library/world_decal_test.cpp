// Decals placed by the map: which survive their spawn, the static decal an
// unnamed one leaves, and the message a named one sends when used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

constexpr int kScorch1 = 10;  // the host's index of "{scorch1"

// One row of the spawn table. The keys are given without an origin, which the test adds, and
// survives means that Spawn returns an edict and not null.
struct SpawnCase {
    const char* what;
    Keys keys;
    int deathmatch;
    bool survives;
};

// Lets gtest print a failing case by its description. It must stay in the namespace of SpawnCase
// to be found.
std::ostream& operator<<(std::ostream& out, const SpawnCase& c) { return out << c.what; }

class DecalSpawnTest : public HostTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(DecalSpawnTest, SurvivesItsSpawnOnlyWhenItCanBeDrawn) {
    const SpawnCase& c = GetParam();
    // Set before the room starts, so the level already runs in the mode under test when the decal
    // spawns.
    S().Command("deathmatch " + std::to_string(c.deathmatch));
    ASSERT_TRUE(StartRoom());
    // A copy, since the parameter is const and shared.
    Keys keys = c.keys;
    keys.push_back({"origin", "0 0 2"});
    edict_s* decal = Spawn("infodecal", keys);
    EXPECT_EQ(decal != nullptr, c.survives);
}

// The last two rows differ only in the deathmatch setting, so the flag 2048 alone removes nothing.
// The row without a texture shows that index 0 counts as a decal, unlike a name the host does not
// know.
const SpawnCase kSpawnCases[] = {
    {"known texture", {{"texture", "{scorch1"}}, 1, true},
    {"unknown texture", {{"texture", "{nosuch"}}, 0, false},
    {"no texture (decal 0)", {}, 1, true},
    {"not in deathmatch, in deathmatch", {{"texture", "{scorch1"}, {"spawnflags", "2048"}}, 1, false},
    {"not in deathmatch, in single play", {{"texture", "{scorch1"}, {"spawnflags", "2048"}}, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Decals, DecalSpawnTest, ::testing::ValuesIn(kSpawnCases));

class DecalTest : public HostTest {};

TEST_F(DecalTest, AnUnknownTextureIsReported) {
    ASSERT_TRUE(StartRoom());
    EXPECT_EQ(Spawn("infodecal", {{"texture", "{nosuch"}}), nullptr);
    const std::vector<std::string> notes = Alerts(at_console);
    // The whole line is compared, with the texture name and the newline.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Can't find decal {nosuch\n"), notes.end());
}

TEST_F(DecalTest, AnUnnamedDecalBecomesAStaticDecalOfTheWorldAtItsFirstThink) {
    ASSERT_TRUE(StartRoom());
    edict_s* decal = Spawn("infodecal", {{"texture", "{scorch1"}, {"origin", "10 20 2"}});
    ASSERT_NE(decal, nullptr);
    // The spawn stores the decal's index in skin; nothing is drawn until the first think, one
    // frame later.
    EXPECT_EQ(decal->vars.skin, kScorch1);
    EXPECT_TRUE(R().staticDecals.empty());
    RunFrames(1);
    ASSERT_EQ(R().staticDecals.size(), 1u);
    const host::StaticDecalRecord& placed = R().staticDecals[0];
    EXPECT_EQ(placed.origin, Vector(10, 20, 2));
    EXPECT_EQ(placed.decal, kScorch1);
    EXPECT_EQ(placed.entity, 0) << "the floor is the world";
    EXPECT_EQ(placed.modelIndex, 0);
    // Once the static decal is placed the entity has done its work, and its edict is freed in that
    // same frame.
    EXPECT_TRUE(decal->free);
}

TEST_F(DecalTest, ADecalWithoutATextureDrawsDecalZero) {
    ASSERT_TRUE(StartRoom());
    ASSERT_NE(Spawn("infodecal", {{"origin", "0 0 2"}}), nullptr);
    RunFrames(1);
    ASSERT_EQ(R().staticDecals.size(), 1u);
    // With no texture key the index keeps its zero and is drawn as it stands.
    EXPECT_EQ(R().staticDecals[0].decal, 0);
}

TEST_F(DecalTest, ANamedDecalWaitsForItsUseThenGoesToEveryClient) {
    ASSERT_TRUE(StartRoom());
    edict_s* decal = Spawn("infodecal", {{"texture", "{scorch1"}, {"origin", "-8 16 2"}, {"targetname", "mark"}});
    ASSERT_NE(decal, nullptr);
    // An unnamed decal would be placed and gone after one frame; twenty frames show that the name
    // holds this one back.
    RunFrames(20);
    EXPECT_FALSE(decal->free);
    EXPECT_TRUE(R().staticDecals.empty());

    // Cleared so that the list holds only what the use sends.
    S().Msgs().Clear();
    S().Entries().DispatchUse(decal, S().Edict(0));
    ASSERT_EQ(S().Msgs().All().size(), 1u);
    const host::RecordedMessage& m = S().Msgs().All()[0];
    EXPECT_EQ(m.dest, MSG_BROADCAST);
    EXPECT_EQ(m.type, SVC_TEMPENTITY);
    // The order is type byte, three coordinates, decal index, entity index. Entity 0 is the world,
    // so the message ends there.
    ASSERT_EQ(m.writes.size(), 6u) << "no model index for the world";
    EXPECT_EQ(m.writes[0].kind, host::WriteKind::Byte);
    EXPECT_EQ(m.writes[0].ivalue, 13);
    EXPECT_EQ(m.writes[1].fvalue, -8.0f);
    EXPECT_EQ(m.writes[2].fvalue, 16.0f);
    EXPECT_EQ(m.writes[3].fvalue, 2.0f);
    EXPECT_EQ(m.writes[4].kind, host::WriteKind::Short);
    EXPECT_EQ(m.writes[4].ivalue, kScorch1);
    EXPECT_EQ(m.writes[5].ivalue, 0);

    // It lingers for a tenth of a second, then removes itself.
    RunFrames(5);
    EXPECT_FALSE(decal->free);
    RunFrames(10);
    EXPECT_TRUE(decal->free);
    // A used decal goes out as a message only and never becomes a static decal as well.
    EXPECT_TRUE(R().staticDecals.empty());
}

}  // namespace
}  // namespace host_test
