// Map keys as the engine feeds them: engine variables first (any case), then
// the class's own keys.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {
namespace {

class KeyValueTest : public HostTest {
protected:
    // Entities can only be spawned in a running level, so a room is started before each test. A
    // failed start ends the test here.
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
    // Feeds one key as the engine does, answering handled.
    int Feed(edict_s* e, const char* className, const char* key, const char* value) {
        // handled starts at 0, so a 1 in the answer was set by the library. The record lives only
        // for this call.
        KeyValueData_s kv{className, key, value, 0};
        S().Entries().DispatchKeyValue(e, &kv);
        return kv.handled;
    }
};

TEST_F(KeyValueTest, OriginInAnyCaseIsAnEngineVariableAndSkipsTheClass) {
    for (const char* key : {"origin", "ORIGIN", "OrIgIn"}) {
        // A new entity for each spelling keeps an origin set by the one before from passing the
        // check.
        edict_s* e = Spawn("info_player_deathmatch");
        ASSERT_NE(e, nullptr);
        // The class answers "not mine" for every key but "master": handled
        // stays 1 only when the class was never asked.
        EXPECT_EQ(Feed(e, "info_player_deathmatch", key, "1 2"), 1) << key;
        // Two numbers are given for three components, and the one left out becomes 0.
        EXPECT_EQ(e->vars.origin, Vector(1, 2, 0)) << key;
    }
}

// Names that are not an engine variable's whole name, in any case, go to the
// class (which answers "not mine": handled 0) and leave the variables alone.
TEST_F(KeyValueTest, OnlyAWholeVariableNameIsAnEngineVariable) {
    struct Case {
        const char* key;
        // The near misses are one letter short, one letter long, followed by a space, empty, very
        // long, and led by a byte above 127, which is negative where char is signed. The last
        // three rows are whole names in mixed or lower case.
        int handled;
    } const cases[] = {
        {"origi", 0}, {"originx", 0}, {"Origin ", 0}, {"", 0}, {"origin_and_a_great_many_more_letters", 0},
        {"\xC4origin", 0}, {"V_ANGLE", 1}, {"renderAMT", 1}, {"armorvalue", 1},
    };
    for (const Case& c : cases) {
        edict_s* e = Spawn("info_player_deathmatch");
        ASSERT_NE(e, nullptr);
        // Taken after the spawn, which may set an origin of its own. A near miss wrongly accepted
        // as origin would change it to 3 4 5.
        const Vector before = e->vars.origin;
        EXPECT_EQ(Feed(e, "info_player_deathmatch", c.key, "3 4 5"), c.handled) << c.key;
        if (!c.handled) {
            EXPECT_EQ(e->vars.origin, before) << c.key;
        }
    }
}

TEST_F(KeyValueTest, ClassKeyReachesTheClassOnlyWithAClassName) {
    edict_s* e = Spawn("info_player_deathmatch");
    ASSERT_NE(e, nullptr);
    // The call without a class name must come first. Once the key has been accepted, netname is
    // set and could no longer show that this one was dropped.
    EXPECT_EQ(Feed(e, nullptr, "master", "gate"), 0);
    EXPECT_EQ(e->vars.netname, 0) << "dropped without reaching the object";
    EXPECT_EQ(Feed(e, "info_player_deathmatch", "master", "gate"), 1);
    EXPECT_STREQ(Str(e->vars.netname), "gate");
    EXPECT_EQ(Feed(e, "info_player_deathmatch", "Master", "gate"), 0) << "class keys are case-sensitive";
}

TEST_F(KeyValueTest, ValuesConvertByTheFieldType) {
    // Each row names one field, through a pointer to member, and leaves the other pointer null.
    // expected is a double because a float cannot hold INT_MAX exactly.
    struct Case {
        const char* key;
        const char* value;
        int entvars_s::*intField;
        float entvars_s::*floatField;
        double expected;
    };
    // Whole numbers are read as far as they go, so 2x gives 2 and garbage gives 0. Values too
    // large or too small for an int stop at its limits instead of wrapping round.
    const Case cases[] = {
        {"flags", "2", &entvars_s::flags, nullptr, 2},  // bits, not the pattern of 2.0f
        {"spawnflags", "garbage", &entvars_s::spawnflags, nullptr, 0},
        {"skin", "-3", &entvars_s::skin, nullptr, -3},
        {"body", "99999999999", &entvars_s::body, nullptr, INT_MAX},
        {"body", "-99999999999", &entvars_s::body, nullptr, INT_MIN},
        {"rendermode", "2x", &entvars_s::rendermode, nullptr, 2},
        {"health", "12.5", nullptr, &entvars_s::health, 12.5},
        {"speed", "fast", nullptr, &entvars_s::speed, 0},
        {"nextthink", "3.25", nullptr, &entvars_s::nextthink, 3.25},
        {"scale", "1e1", nullptr, &entvars_s::scale, 10},
    };
    for (const Case& c : cases) {
        edict_s* e = Spawn("info_landmark");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Feed(e, "info_landmark", c.key, c.value), 1) << c.key;
        // The pointer that is set picks both the field and the kind of comparison: exact for whole
        // numbers, within rounding for floats.
        if (c.intField)
            EXPECT_EQ(e->vars.*c.intField, static_cast<int>(c.expected)) << c.key << " " << c.value;
        else
            EXPECT_FLOAT_EQ(e->vars.*c.floatField, static_cast<float>(c.expected)) << c.key << " " << c.value;
    }
}

TEST_F(KeyValueTest, TextAndVectorKeys) {
    edict_s* e = Spawn("info_landmark");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Feed(e, "info_landmark", "targetname", "door1"), 1);
    EXPECT_EQ(Feed(e, "info_landmark", "model", "models/box.mdl"), 1);
    EXPECT_EQ(Feed(e, "info_landmark", "noise3", "doors/close.wav"), 1);
    EXPECT_EQ(Feed(e, "info_landmark", "rendercolor", "255 128 0"), 1);
    // A single number fills x and leaves y and z at 0.
    EXPECT_EQ(Feed(e, "info_landmark", "angles", "5"), 1);
    // Text fields hold a string handle, not characters, so Str turns them back into text to
    // compare.
    EXPECT_STREQ(Str(e->vars.targetname), "door1");
    EXPECT_STREQ(Str(e->vars.model), "models/box.mdl");
    EXPECT_STREQ(Str(e->vars.noise3), "doors/close.wav");
    EXPECT_EQ(e->vars.rendercolor, Vector(255, 128, 0));
    EXPECT_EQ(e->vars.angles, Vector(5, 0, 0));
}

TEST_F(KeyValueTest, AnEdictKeyIsReportedAndStillHandled) {
    edict_s* e = Spawn("info_landmark");
    ASSERT_NE(e, nullptr);
    // owner is a pointer to another entity, which text cannot give. The key still counts as an
    // engine variable, so handled is 1 while the field stays null.
    EXPECT_EQ(Feed(e, "info_landmark", "owner", "1"), 1);
    EXPECT_EQ(e->vars.owner, nullptr);
    const auto errors = Alerts(at_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bad field in entity!!\n");
}

TEST_F(KeyValueTest, NullRecordsAreIgnored) {
    edict_s* e = Spawn("info_landmark");
    ASSERT_NE(e, nullptr);
    // The key and value are good ones, so handled would turn to 1 if either call used the record.
    // Each call leaves out one of the two pointers.
    KeyValueData_s kv{"info_landmark", "origin", "1 1 1", 0};
    S().Entries().DispatchKeyValue(nullptr, &kv);
    S().Entries().DispatchKeyValue(e, nullptr);
    EXPECT_EQ(kv.handled, 0);
}

TEST_F(KeyValueTest, MapKeysReachTheirEntities) {
    host::MapBuilder map = Room();
    // Here the keys travel through the map itself instead of through Feed. 512 is the value of
    // FL_ONGROUND, and the capital letter in Flags shows that case is ignored on this route too.
    map.PointEntity("info_player_start", Vector(16, 32, 48), {{"targetname", "start"}, {"Flags", "512"}});
    ASSERT_TRUE(StartMap(map, "keys"));
    const auto starts = S().FindByClass("info_player_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->vars.origin, Vector(16, 32, 48));
    EXPECT_STREQ(Str(starts[0]->vars.targetname), "start");
    EXPECT_EQ(starts[0]->vars.flags, FL_ONGROUND);
}

}  // namespace
}  // namespace host_test
