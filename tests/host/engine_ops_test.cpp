// Engine operations the module calls directly: the table itself, vectors,
// precaches and models, traces into the globals, dropping to the floor,
// light styles, decals, formatted alerts, info buffers and map names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/const.h"
#include "host/info_buffer.h"
#include "support/fixture.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// These tests call through the same function table the module gets, then look for the effects in
// the globals, the entities, the recorded precaches and the logs. Tests that need entities or
// traces start a room first; the others work on the table alone.
class EngineOpsTest : public WithGameDir<ProbeTest> {
protected:
    // The model and the sound are only a letter long. It is enough that the files exist, since the
    // precache test asks whether a file is there and not whether it can be read as a model or
    // sound.
    void PutFiles() override {
        game_.Put("maps/testroom.map", Room().Text());
        game_.Put("models/present.mdl", "x");
        game_.Put("sound/present.wav", "x");
    }
    enginefuncs_s& E() { return S().Engine(); }
};

TEST_F(EngineOpsTest, EveryNamedSlotIsFilledAndTheReservedOnesAreNull) {
    // The table is walked as a plain array of pointers, which works because its members up to
    // reserved are all pointer sized. The offset of reserved divided by that size gives the number
    // of named slots, so inserting or removing an entry shows up as a count other than 104.
    const auto* slots = reinterpret_cast<void* const*>(&E());
    const int named = static_cast<int>(offsetof(enginefuncs_s, reserved) / sizeof(void*));
    EXPECT_EQ(named, 104);
    for (int i = 0; i < named; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
    for (int i = named; i < ENGINE_OPERATION_SLOTS; ++i) EXPECT_EQ(slots[i], nullptr) << "slot " << i;
}

TEST_F(EngineOpsTest, MakeVectorsAndVectorToAnglesAgree) {
    // Angles are pitch, yaw and roll in degrees.
    const Vector yaw90(0, 90, 0);
    E().MakeVectors(yaw90);
    EXPECT_NEAR(S().Globals().forward.x, 0.f, 1e-6f);
    EXPECT_NEAR(S().Globals().forward.y, 1.f, 1e-6f);
    EXPECT_NEAR(S().Globals().right.x, 1.f, 1e-6f) << "right of looking along +y is +x";
    EXPECT_NEAR(S().Globals().up.z, 1.f, 1e-6f);
    struct Case {
        Vector v;
        float pitch, yaw;
    };
    // Pitch is positive upwards here and both angles are kept within 0..360. For (0, 3, -3) the
    // yaw is 90 and the slope is -45 degrees, reported as 315. A vertical direction has no yaw of
    // its own and reports 0.
    const Case cases[] = {
        {{0, 0, 1}, 90, 0},     {{0, 0, -1}, 270, 0},  {{1, 0, 0}, 0, 0},    {{-1, 0, 0}, 0, 180},
        {{0, -1, 0}, 0, 270},   {{1, 1, 0}, 0, 45},    {{1, 0, 1}, 45, 0},   {{0, 3, -3}, 315, 90},
    };
    for (const Case& c : cases) {
        Vector angles;
        E().VectorToAngles(c.v, angles);
        EXPECT_NEAR(angles.x, c.pitch, 1e-3f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(angles.y, c.yaw, 1e-3f);
        EXPECT_EQ(angles.z, 0.f);
        EXPECT_NEAR(E().VectorToYaw(c.v), c.v.x == 0 && c.v.y == 0 ? 0.f : c.yaw, 1e-3f);
        // MakeVectors(-pitch, yaw, 0) gives the direction back.
        const Vector back(-angles.x, angles.y, 0);
        Vector forward;
        // Right and up are passed as null, so the operation has to accept outputs that nobody
        // wants.
        E().AnglesToVectors(back, forward, nullptr, nullptr);
        // Several of the inputs are longer than one unit, while the forward vector has unit
        // length.
        const Vector n = c.v.Normalize();
        EXPECT_NEAR((forward - n).Length(), 0.f, 1e-5f);
    }
}

// A name gets the next free index on its first precache and keeps it on every later call, whether
// or not its file exists. Models, sounds and events are counted separately, with the world taking
// the first model index, and an empty name gets 0.
TEST_F(EngineOpsTest, PrecachesHaveStableIndicesAndRecordMissingFiles) {
    ASSERT_TRUE(StartRoom());
    EXPECT_EQ(E().ModelIndex("*0"), 1) << "the world is model 1";
    const int present = E().PrecacheModel("models/present.mdl");
    const int absent = E().PrecacheModel("models/absent.mdl");
    EXPECT_GT(present, 1);
    EXPECT_EQ(absent, present + 1);
    EXPECT_EQ(E().PrecacheModel("models/present.mdl"), present);
    EXPECT_EQ(E().ModelIndex("models/absent.mdl"), absent);
    EXPECT_EQ(E().PrecacheModel(""), 0);
    EXPECT_FALSE(Alerts(at_warning).empty()) << "an empty name is a warning";
    EXPECT_EQ(E().PrecacheSound("present.wav"), 1) << "sounds count on their own";
    EXPECT_EQ(E().PrecacheSound("absent.wav"), 2);
    EXPECT_EQ(E().PrecacheEvent(1, "events/shot.sc"), 1);
    const auto& list = S().Precaches();
    // Answers 1 for a missing file, 0 for one that was found and -1 for a name that was never
    // recorded, so expecting 0 also proves that the entry exists. Sound names are recorded without
    // the sound/ directory they are found in.
    auto missing = [&](const std::string& kind, const std::string& name) {
        for (const host::Precache& p : list)
            if (p.kind == kind && p.name == name) return p.missing ? 1 : 0;
        return -1;
    };
    EXPECT_EQ(missing("model", "models/present.mdl"), 0);
    EXPECT_EQ(missing("model", "models/absent.mdl"), 1);
    EXPECT_EQ(missing("sound", "present.wav"), 0);
    EXPECT_EQ(missing("sound", "absent.wav"), 1);
    // A missing file is noted in the list of precaches but is not an engine error.
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(EngineOpsTest, SetModelGivesBrushBoundsAndFlagsUnprecachedModels) {
    host::MapBuilder map = Room();
    map.BrushEntity("probe", Vector(10, 20, 30), Vector(50, 60, 70), {{"targetname", "brush"}});
    ASSERT_TRUE(StartMap(map));
    edict_s* brush = S().FindByTargetname("brush").at(0);
    E().SetModel(brush, "*1");
    // Model *0 is the world and has index 1, so the first brush entity's *1 has index 2.
    EXPECT_EQ(brush->vars.modelindex, 2);
    // The brush runs from (10, 20, 30) to (50, 60, 70), which makes 40 units along each axis.
    // SetModel must also refresh the absolute bounds, or traces would go on using the old ones.
    EXPECT_EQ(brush->vars.size, Vector(40, 40, 40));
    EXPECT_EQ(brush->vars.absmax - brush->vars.absmin, Vector(40, 40, 40)) << "relinked";
    edict_s* e = Spawn("probe");
    E().PrecacheModel("models/present.mdl");
    E().SetModel(e, "models/present.mdl");
    EXPECT_STREQ(Str(e->vars.model), "models/present.mdl");
    // Unlike a brush model, this kind of model brings no size with it.
    EXPECT_TRUE(e->vars.size.IsZero());
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
    E().SetModel(e, "models/never.mdl");
    // The entity held a valid model just before. An unprecached name leaves it with index 0 and
    // logs exactly one error.
    EXPECT_EQ(e->vars.modelindex, 0);
    EXPECT_EQ(S().Logs().EngineErrors().size(), 1u) << "a model that was not precached";
}

TEST_F(EngineOpsTest, TracesFillTheGlobalTrace) {
    ASSERT_TRUE(StartRoom());
    TraceResult tr;
    // The upward line is only half a unit long, too short to reach anything, so it gives a clear
    // miss to follow the hit.
    const Vector start(0, 0, 100), down(0, 0, -100), up(0, 0, 100.5f);
    E().TraceLine(start, down, ignore_monsters, nullptr, &tr);
    ASSERT_LT(tr.fraction, 1.f);
    EXPECT_EQ(tr.hit, S().Edict(0));
    // Taken by reference, so the checks after the second trace read what that trace wrote. They
    // show that a miss overwrites the earlier hit, including the entity, instead of leaving it
    // behind for the module to read.
    const globalvars_t& g = S().Globals();
    EXPECT_EQ(g.trace_fraction, tr.fraction);
    EXPECT_EQ(g.trace_end_pos, tr.end_pos);
    EXPECT_EQ(g.trace_plane_normal, tr.plane_normal);
    EXPECT_EQ(g.trace_hit, tr.hit);
    E().TraceLine(start, up, ignore_monsters, nullptr, &tr);
    EXPECT_EQ(tr.fraction, 1.f);
    EXPECT_EQ(g.trace_fraction, 1.f);
    EXPECT_EQ(g.trace_hit, nullptr);
    EXPECT_EQ(g.trace_in_open, 1.f);
}

// The return value tells three outcomes apart: 1 for landed, 0 for no floor found and -1 for stuck
// in something solid.
TEST_F(EngineOpsTest, DropToFloorLandsStaysStuckOrFindsNothing) {
    ASSERT_TRUE(StartRoom());
    // The box starts at its origin's height, since mins z is 0. Resting on the floor at z 0
    // therefore puts the origin itself at about 0.
    const Keys box = {{"mins", "-16 -16 0"}, {"maxs", "16 16 32"}};
    Keys above = box;
    above.push_back({"origin", "0 0 100"});
    edict_s* e = Spawn("probe", above);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(E().DropToFloor(e), 1);
    EXPECT_NEAR(e->vars.origin.z, 0.f, 0.1f);
    EXPECT_TRUE(e->vars.flags & FL_ONGROUND);
    // Edict 0 is the world, which the floor belongs to.
    EXPECT_EQ(e->vars.groundentity, S().Edict(0));
    EXPECT_NEAR(e->vars.absmin.z, e->vars.origin.z, 1e-3f) << "relinked";

    Keys high = box;
    high.push_back({"origin", "0 0 1000"});  // far above the room's roof
    edict_s* nothing = Spawn("probe", high);
    EXPECT_EQ(E().DropToFloor(nothing), 0);
    // When no floor is found the entity must stay where it was.
    EXPECT_EQ(nothing->vars.origin.z, 1000.f);

    Keys wall = box;
    // The box then spans z -10 to 22 and starts inside solid.
    wall.push_back({"origin", "0 0 -10"});  // inside the floor brush
    edict_s* stuck = Spawn("probe", wall);
    EXPECT_EQ(E().DropToFloor(stuck), -1);
}

TEST_F(EngineOpsTest, LightStylesAndDecals) {
    ASSERT_TRUE(StartRoom());
    E().SetLightStyle(0, "m");
    E().SetLightStyle(63, "a");
    E().SetLightStyle(0, "mmnn");
    EXPECT_EQ(R().lightStyles[0], "mmnn") << "the latest per style";
    EXPECT_EQ(R().lightStyles[63], "a");
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
    // Styles run from 0 to 63, so 64 and -1 are the nearest numbers outside. Each is refused with
    // an error of its own.
    E().SetLightStyle(64, "z");
    E().SetLightStyle(-1, "z");
    EXPECT_EQ(S().Logs().EngineErrors().size(), 2u);

    // Asking again for the same decal gives the same index, different decals get different ones,
    // and an unknown name gives -1.
    const int shot = E().DecalIndex("{shot1");
    EXPECT_GE(shot, 0);
    EXPECT_EQ(E().DecalIndex("{shot1"), shot);
    EXPECT_NE(E().DecalIndex("{bigshot5"), shot);
    for (const char* name : {"{scorch1", "{break3", "{bproof1", "{lambda06", "{spit2"}) EXPECT_GE(E().DecalIndex(name), 0) << name;
    EXPECT_EQ(E().DecalIndex("{nonesuch"), -1);
    // Names added to extraDecals are found as well, with the index given there.
    R().extraDecals["{custom"] = 300;
    EXPECT_EQ(E().DecalIndex("{custom"), 300);
}

TEST_F(EngineOpsTest, ConsoleMessageFormatsWithABound) {
    // The second argument looks like a format itself. It has to appear in the message letter for
    // letter; treating it as a format would make %s and %n use arguments that were never passed.
    E().ConsoleMessage(at_console, "count %d name %s\n", 3, "%s%n");
    ASSERT_FALSE(Alerts(at_console).empty());
    EXPECT_EQ(Alerts(at_console).back(), "count 3 name %s%n\n") << "arguments are data, never formats";
    const std::string longText(5000, 'x');
    E().ConsoleMessage(at_warning, "%s", longText.c_str());
    // The 5000 characters are cut to 2047 instead of running past the end of a buffer.
    EXPECT_EQ(Alerts(at_warning).back().size(), 2047u);
}

TEST_F(EngineOpsTest, InfoTexts) {
    char info[64] = "\\name\\Alice\\model\\scientist";
    EXPECT_STREQ(E().InfoKeyValue(info, "name"), "Alice");
    EXPECT_STREQ(E().InfoKeyValue(info, "model"), "scientist");
    EXPECT_STREQ(E().InfoKeyValue(info, "team"), "");
    E().RemoveInfoKey(info, "name");
    EXPECT_STREQ(info, "\\model\\scientist");
    EXPECT_TRUE(host::InfoSetValue(info, sizeof(info), "team", "blue"));
    EXPECT_STREQ(info, "\\model\\scientist\\team\\blue");
    EXPECT_FALSE(host::InfoSetValue(info, sizeof(info), "name", "a\\b")) << "no backslash in a value";
    EXPECT_FALSE(host::InfoSetValue(info, sizeof(info), "name", "a\"b")) << "no quote in a value";
    // The buffer already holds 26 characters, and \name\Alice would add 11 more. That fits in the
    // 64 bytes of the array but not in the stated capacity of 24, so the limit passed in is the
    // one that counts.
    EXPECT_FALSE(host::InfoSetValue(info, 24, "name", "Alice")) << "never past the capacity";
    EXPECT_STREQ(info, "\\model\\scientist\\team\\blue") << "a refusal changes nothing";

    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe");
    // A probe is not a player. Its info buffer can be asked for but is empty, and writing a key
    // through it has no effect, even with a client number of 1.
    char* buffer = E().GetInfoBuffer(e);
    EXPECT_STREQ(buffer, "");
    E().SetClientKeyValue(1, buffer, "name", "Bob");
    EXPECT_STREQ(E().GetInfoBuffer(e), "") << "a non-client's info stays empty";
    EXPECT_EQ(E().GetPlayerUserId(e), -1);
    EXPECT_STREQ(E().GetPlayerAuthId(e), "");
}

// Both directions are covered: a stored key that merely begins with the wanted one, and a wanted
// key that begins with a stored one. In the first row, asking for "name" must pass over "namex"
// and go on to the later pair. Removing a key that is not present leaves the text as it was.
TEST_F(EngineOpsTest, AnInfoKeyMatchesOnlyAKeyOfItsOwnLength) {
    struct Case {
        const char* buffer;
        const char* key;
        const char* value;    // what InfoKeyValue answers
        const char* removed;  // the buffer after RemoveInfoKey
    };
    const Case cases[] = {
        {"\\namex\\long\\name\\short", "name", "short", "\\namex\\long"},
        {"\\name\\short\\namex\\long", "namex", "long", "\\name\\short"},
        {"\\namex\\long", "name", "", "\\namex\\long"},
        {"\\na\\tiny", "name", "", "\\na\\tiny"},
        {"\\name\\short", "na", "", "\\name\\short"},
        {"\\name\\short", "namex", "", "\\name\\short"},
    };
    for (const Case& c : cases) {
        // Each row works on a fresh copy, because RemoveInfoKey edits the text in place.
        char info[64];
        std::snprintf(info, sizeof(info), "%s", c.buffer);
        EXPECT_STREQ(E().InfoKeyValue(info, c.key), c.value) << c.buffer << " " << c.key;
        E().RemoveInfoKey(info, c.key);
        EXPECT_STREQ(info, c.removed) << c.buffer << " " << c.key;
    }
    // Setting a key replaces its own pair and leaves the longer one alone.
    char info[64] = "\\namex\\long\\name\\short";
    EXPECT_TRUE(host::InfoSetValue(info, sizeof(info), "name", "new"));
    EXPECT_STREQ(info, "\\namex\\long\\name\\new");
}

// The name is given without directory or extension. "../maps/testroom" would lead back to the very
// map that exists, so its 0 shows that the name itself is refused and not merely that no file was
// found. The longest row has 33 characters.
TEST_F(EngineOpsTest, IsMapValidChecksTheNameThenTheFile) {
    struct Case {
        const char* name;
        int valid;
    };
    const Case cases[] = {
        {"testroom", 1}, {"missing", 0}, {"../maps/testroom", 0}, {"maps/testroom", 0}, {"a\\b", 0},
        {"", 0},         {"abcdefghijklmnopqrstuvwxyz0123456", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(E().IsMapValid(c.name), c.valid) << c.name;
}

TEST_F(EngineOpsTest, EdictNumbersAndOffsets) {
    ASSERT_TRUE(StartRoom());
    edict_s* e = Spawn("probe");
    const int number = Number(e);
    EXPECT_EQ(E().EntityNumber(e), number);
    EXPECT_EQ(E().EntityByNumber(number), e);
    EXPECT_EQ(E().EntityFromOffset(E().OffsetOfEntity(e)), e);
    // Offset 0 is the world, so it is a valid entity and not a null.
    EXPECT_EQ(E().EntityFromOffset(0), S().Edict(0));
    EXPECT_EQ(E().EntityByNumber(number + 1), nullptr) << "unused";
    EXPECT_EQ(E().EntityByNumber(-1), nullptr);
    // Valid numbers end one below max_entities. Out of range numbers give null, just as an unused
    // slot does.
    EXPECT_EQ(E().EntityByNumber(S().Globals().max_entities), nullptr);
    // Taken before the removal. The count has to drop by one and the number has to stop resolving
    // right away, without waiting for a frame.
    const int count = E().EntityCount();
    E().RemoveEntity(e);
    EXPECT_EQ(E().EntityCount(), count - 1);
    EXPECT_EQ(E().EntityByNumber(number), nullptr);
}

// The engine operations differ here from the console's own Set, which creates a variable it does
// not know. An unknown name is reported under the name of the operation that was called, and the
// variable still does not exist afterwards.
TEST_F(EngineOpsTest, SettingACvarNobodyRegisteredIsReportedAndCreatesNothing) {
    struct Case {
        const char* what;
        std::function<void(const char*)> set;
    };
    const Case cases[] = {
        {"SetCvarFloat", [this](const char* name) { E().SetCvarFloat(name, 3.f); }},
        {"SetCvarString", [this](const char* name) { E().SetCvarString(name, "3"); }},
    };
    for (const Case& c : cases) {
        // Each case gets a name of its own, so neither can be affected by what the other did.
        const std::string name = std::string("no_such_") + c.what;
        c.set(name.c_str());
        EXPECT_EQ(E().GetCvarPointer(name.c_str()), nullptr) << c.what;
        EXPECT_EQ(E().GetCvarFloat(name.c_str()), 0.f) << c.what;
        EXPECT_TRUE(Saw(std::string(c.what) + ": no cvar \"" + name + "\"")) << c.what;
        // A cvar that exists is set as asked.
        c.set("sv_zmax");
        EXPECT_EQ(E().GetCvarFloat("sv_zmax"), 3.f) << c.what;
        // Put back to 4096, so that the next case has to write the 3 itself instead of finding it
        // already there.
        E().SetCvarFloat("sv_zmax", 4096.f);
    }
}

}  // namespace
}  // namespace host_test
