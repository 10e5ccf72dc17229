// Entities through saved games: every engine variable, the "BASE" and
// "CBaseDelay" tables, functions by name, pushers' clocks, and the
// save/load commands of the host around them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "host/saved_game.h"
#include "tests/library/save_support.h"

namespace host_test {
namespace {

// Carries entity state through a saved game and compares it with what went in, by two routes. One
// saves and loads the running level. The other works on a buffer of the test's own: the entity
// gets a table row, the current row and time base are set, the game library writes its chunks, and
// a chunk is then found by name and read into a small struct. A table of byte offsets and kinds
// drives the engine variable tests, the kind choosing both the value written and the value
// expected. The last test needs no level and feeds the file decoder altered copies of one good
// game.
enum class Kind { Float, Int, Str, Model, Sound, Vec, Pos, Time, Edict };

// The name is the expected record name as well as the label in failure messages, so it must be
// spelled exactly like the member. The offset counts bytes from the start of entvars_s.
struct VarRow {
    const char* name;
    std::size_t offset;
    Kind kind;
};

#define VAR(field, kind) {#field, offsetof(entvars_s, field), Kind::kind}
// The engine variables a saved game carries, in their saved order.
const VarRow kEntvars[] = {
    VAR(classname, Str),       VAR(globalname, Str),     VAR(origin, Pos),         VAR(oldorigin, Pos),
    VAR(velocity, Vec),        VAR(basevelocity, Vec),   VAR(movedir, Vec),        VAR(angles, Vec),
    VAR(avelocity, Vec),       VAR(punchangle, Vec),     VAR(v_angle, Vec),        VAR(fixangle, Float),
    VAR(idealpitch, Float),    VAR(pitch_speed, Float),  VAR(ideal_yaw, Float),    VAR(yaw_speed, Float),
    VAR(modelindex, Int),      VAR(model, Model),        VAR(viewmodel, Model),    VAR(weaponmodel, Model),
    VAR(absmin, Pos),          VAR(absmax, Pos),         VAR(mins, Vec),           VAR(maxs, Vec),
    VAR(size, Vec),            VAR(ltime, Time),         VAR(nextthink, Time),     VAR(solid, Int),
    VAR(movetype, Int),        VAR(skin, Int),           VAR(body, Int),           VAR(effects, Int),
    VAR(gravity, Float),       VAR(friction, Float),     VAR(light_level, Float),  VAR(frame, Float),
    VAR(scale, Float),         VAR(sequence, Int),       VAR(animtime, Time),      VAR(framerate, Float),
    VAR(controller, Int),      VAR(blending, Int),       VAR(rendermode, Int),     VAR(renderamt, Float),
    VAR(rendercolor, Vec),     VAR(renderfx, Int),       VAR(health, Float),       VAR(frags, Float),
    VAR(weapons, Int),         VAR(takedamage, Float),   VAR(deadflag, Float),     VAR(view_ofs, Vec),
    VAR(button, Int),          VAR(impulse, Int),        VAR(chain, Edict),        VAR(dmg_inflictor, Edict),
    VAR(enemy, Edict),         VAR(aiment, Edict),       VAR(owner, Edict),        VAR(groundentity, Edict),
    VAR(spawnflags, Int),      VAR(flags, Int),          VAR(colormap, Int),       VAR(team, Int),
    VAR(max_health, Float),    VAR(teleport_time, Time), VAR(armortype, Float),    VAR(armorvalue, Float),
    VAR(waterlevel, Int),      VAR(watertype, Int),      VAR(target, Str),         VAR(targetname, Str),
    VAR(netname, Str),         VAR(message, Str),        VAR(dmg_take, Float),     VAR(dmg_save, Float),
    VAR(dmg, Float),           VAR(dmgtime, Time),       VAR(noise, Sound),        VAR(noise1, Sound),
    VAR(noise2, Sound),        VAR(noise3, Sound),       VAR(speed, Float),        VAR(air_finished, Time),
    VAR(pain_finished, Time),  VAR(radsuit_finished, Time),
};
#undef VAR
// The loops below run to a literal 86, and some test values are computed from the row index. This
// ties the literal to the table: a row added or dropped stops the build instead of going untested.
static_assert(sizeof(kEntvars) / sizeof(kEntvars[0]) == 86, "every engine variable");

// Helpers for work on a SaveBuffer without a file: SaveInto fills one, Chunks and Find locate a
// chunk in it, and ReadChunk turns that chunk back into plain values.
class SaveEntitiesTest : public SaveTest {
protected:
    // Reaches a variable by its byte offset, so one loop can serve the whole table. Nothing checks
    // T against the variable: the caller picks it from the row's kind, and a wrong pick reads or
    // writes the wrong bytes.
    template <class T>
    static T& At(entvars_s& vars, std::size_t offset) {
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(&vars) + offset);
    }
    // Saves one entity into a buffer of the test's own (row 0 is the entity).
    void SaveInto(SaveBuffer& buffer, edict_s* e) {
        // The entity lands in row 0 only when the buffer has no rows yet.
        // BaseFunctionsComeBackByNameAndRun adds its goal first, so there the entity gets row 1;
        // taking the index from AddRow keeps both cases right.
        const int row = buffer.AddRow(e);
        buffer.R().currentIndex = row;
        // Time fields are stored relative to this base, so it must be set before the save is
        // dispatched.
        buffer.R().time = S().Globals().time;
        E().DispatchSave(e, buffer.Rec());
    }
    // The chunk records of an entity saved at the start of a buffer.
    std::vector<std::vector<SaveBuffer::Record>> Chunks(const SaveBuffer& buffer, int end) {
        std::vector<std::vector<SaveBuffer::Record>> chunks;
        // Chunk reads the chunk that starts at the given position and moves it on to the next one.
        // The walk ends when the position reaches end, so callers pass Used() straight after
        // saving.
        for (int at = 0; at < end;) chunks.push_back(buffer.Chunk(at, &at));
        return chunks;
    }
    // Every row of a saved table read back into a test struct through slot 11.
    template <class T>
    T ReadChunk(SaveBuffer& buffer, int at, const char* chunk, std::vector<TYPEDESCRIPTION> fields) {
        T out{};
        buffer.Seek(at);
        // The list is taken by value because the call wants a mutable pointer to the rows. Seek
        // has to come first, as reading starts at the buffer's current position.
        E().SaveReadFields(buffer.Rec(), chunk, &out, fields.data(), static_cast<int>(fields.size()));
        return out;
    }
    // Returns the buffer position of the first chunk with that name, or -1 when there is none. The
    // first record of a chunk is its header, which is why chunk[0] holds the name.
    int Find(const std::vector<std::vector<SaveBuffer::Record>>& chunks, const std::string& name) {
        for (const auto& chunk : chunks)
            if (chunk[0].name == name) return chunk[0].at;
        return -1;
    }
};

// Fills every row with a value of its own, so that two variables swapped or shifted in the saved
// data show up as a mismatch, then saves, loads and compares row by row.
TEST_F(SaveEntitiesTest, EveryEngineVariableSurvivesASavedGame) {
    edict_s* a = Spawn("info_landmark", {{"globalname", "gA"}});
    edict_s* b = Spawn("info_landmark", {{"targetname", "b"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RunFrames(50);  // the saved time base is 1.5, the loaded level starts at 1.0
    // The numbers are taken now because they are what identifies the two entities after the load;
    // the pointers belong to the level that is saved.
    const int numberA = Number(a), numberB = Number(b);
    edict_s* refs[] = {a, b};

    entvars_s& v = a->vars;
    for (std::size_t i = 0; i < 86; ++i) {
        const VarRow& row = kEntvars[i];
        const float n = static_cast<float>(i);
        const std::string text = std::string(row.name) + "_value";
        switch (row.kind) {
            case Kind::Float: At<float>(v, row.offset) = 100.25f + n; break;
            // For ltime, row 25, this gives 525.5. Saved against the base 1.5 and restored at 1.0,
            // it has to come back as 525.0.
            case Kind::Time: At<float>(v, row.offset) = 500.5f + n; break;
            // Movetype, row 28, becomes 1028 and so is not MOVETYPE_PUSH. A pusher would have its
            // ltime and nextthink rewritten when saved, and the comparison of times below would
            // not hold.
            case Kind::Int: At<int>(v, row.offset) = 1000 + static_cast<int>(i); break;
            case Kind::Str: At<string_t>(v, row.offset) = S().AllocString(text.c_str()); break;
            case Kind::Model: At<string_t>(v, row.offset) = S().AllocString(("models/" + text + ".mdl").c_str()); break;
            case Kind::Sound: At<string_t>(v, row.offset) = S().AllocString(("misc/" + text + ".wav").c_str()); break;
            case Kind::Vec:
            case Kind::Pos: At<Vector>(v, row.offset) = Vector(n, n + 0.5f, -n); break;
            // Alternates the targets, so a reference restored to the wrong entity is noticed:
            // chain is row 54 and points to a, dmg_inflictor is row 55 and points to b.
            case Kind::Edict: At<edict_s*>(v, row.offset) = refs[i % 2]; break;
        }
    }
    // Values a restore must not act on: the same class, the spawned global
    // name, flags without the kill or dormant bits, and no model index (a
    // model index makes the restore set the model again, tested below).
    v.classname = S().AllocString("info_landmark");
    v.globalname = S().AllocString("gA");
    v.flags = FL_ONGROUND | FL_CONVEYOR;
    v.modelindex = 0;
    // A box whose mins lie below its maxs (a restore refuses any other).
    v.mins = Vector(-10.5f, -20.25f, -30.f);
    // The values from the loop would not do: mins is row 22 with z = -22 and maxs is row 23 with z
    // = -23, which puts the top of the box below its bottom.
    v.maxs = Vector(11.5f, 21.25f, 31.f);
    // A copy, taken after the overrides above, because loading replaces the entity's variables.
    // Its edict pointers are later only compared with a and never followed.
    const entvars_s before = v;
    // The texts as they were: the old level's strings go with it.
    std::vector<std::string> textsBefore;
    for (const VarRow& row : kEntvars) {
        const bool text = row.kind == Kind::Str || row.kind == Kind::Model || row.kind == Kind::Sound;
        // Rows that are not text get an empty entry, so that the index into this list stays the
        // same as the index into kEntvars.
        textsBefore.push_back(text ? Str(At<string_t>(v, row.offset)) : "");
    }

    ASSERT_TRUE(S().Save("every"));
    ASSERT_TRUE(S().Load("every"));
    // The entity is looked up again by number, since the load builds the level anew.
    edict_s* back = S().Edict(numberA);
    ASSERT_FALSE(back->free);
    ASSERT_NE(back->private_data, nullptr);
    EXPECT_EQ(S().Globals().time, 1.0f);
    for (std::size_t i = 0; i < 86; ++i) {
        const VarRow& row = kEntvars[i];
        entvars_s& after = back->vars;
        entvars_s& was = const_cast<entvars_s&>(before);
        switch (row.kind) {
            case Kind::Float:
            case Kind::Int:
                // Compares the four raw bytes, which serves floats and ints alike and allows no
                // rounding.
                EXPECT_EQ(std::memcmp(&At<int>(after, row.offset), &At<int>(was, row.offset), 4), 0) << row.name;
                break;
            case Kind::Time:
                // Written as the two steps a time goes through: the saving base is taken off, then
                // the loading level's time is added.
                EXPECT_EQ(At<float>(after, row.offset), (At<float>(was, row.offset) - 1.5f) + 1.0f) << row.name;
                break;
            case Kind::Str:
            case Kind::Model:
            case Kind::Sound:
                EXPECT_EQ(Str(At<string_t>(after, row.offset)), textsBefore[i]) << row.name;
                break;
            case Kind::Vec:
            case Kind::Pos:
                EXPECT_EQ(At<Vector>(after, row.offset), At<Vector>(was, row.offset)) << row.name;
                break;
            case Kind::Edict: {
                // The old pointer only tells which of the two entities was meant. The restored
                // pointer is checked by its number.
                const int expected = At<edict_s*>(was, row.offset) == a ? numberA : numberB;
                EXPECT_EQ(Number(At<edict_s*>(after, row.offset)), expected) << row.name;
                break;
            }
        }
    }
    // The message is streamed only when the expectation fails, so the first element is not asked
    // for while the list is empty.
    EXPECT_TRUE(Alerts(at_error).empty()) << Alerts(at_error)[0];
    EXPECT_FALSE(back->vars.flags & FL_DORMANT);
}

// Checks the order of the records, not their values. Variables that are zero get no record, so
// each one is made non-zero first; otherwise the names would not line up with the table.
TEST_F(SaveEntitiesTest, EntvarsAreWrittenInTableOrder) {
    edict_s* e = Spawn("info_landmark");
    for (const VarRow& row : kEntvars) {
        // Any non-zero value will do: every row gets a record.
        switch (row.kind) {
            case Kind::Str:
            case Kind::Model:
            case Kind::Sound: At<string_t>(e->vars, row.offset) = S().AllocString(row.name); break;
            // Points the entity at itself, because SaveInto puts just this one entity in the table
            // and a reference to another would have no row.
            case Kind::Edict: At<edict_s*>(e->vars, row.offset) = e; break;
            case Kind::Vec:
            case Kind::Pos: std::memset(reinterpret_cast<char*>(&e->vars) + row.offset, 0x11, 12); break;
            default: std::memset(reinterpret_cast<char*>(&e->vars) + row.offset, 0x11, 4); break;
        }
    }
    // The loop has overwritten the class name with the word "classname". The real one goes back
    // in, since the row checked at the end has to carry it.
    e->vars.classname = S().AllocString("info_landmark");
    SaveBuffer buffer;
    SaveInto(buffer, e);
    const auto chunks = Chunks(buffer, buffer.Used());
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_EQ(chunks[0][0].name, "ENTVARS");
    // One header record plus the 86 variables, hence the i + 1 in the loop below.
    ASSERT_EQ(chunks[0].size(), 87u);
    for (std::size_t i = 0; i < 86; ++i) EXPECT_EQ(chunks[0][i + 1].name, kEntvars[i].name) << i;
    EXPECT_EQ(chunks[1][0].name, "BASE");
    EXPECT_EQ(buffer.Row(0).location, 0);
    // The entity is the only one in the buffer, so its row must span both chunks, from position 0
    // to the end of what was written.
    EXPECT_EQ(buffer.Row(0).size, buffer.Used());
    EXPECT_STREQ(Str(buffer.Row(0).classname), "info_landmark");
}

// A model index means something only in the level that handed it out, so the name is what counts:
// the restored index must be the one this level's precache gives that name, not the 99 saved with
// it. The box must stay the saved one even though the model is set again.
TEST_F(SaveEntitiesTest, ARestoredModelIsPrecachedAndSetAgainWithItsSize) {
    edict_s* e = Spawn("info_landmark");
    e->vars.model = S().AllocString("models/crate.mdl");
    e->vars.modelindex = 99;  // an index of the saving level
    e->vars.mins = Vector(-4, -5, -6);
    e->vars.maxs = Vector(4, 5, 6);
    const int number = Number(e);
    ASSERT_TRUE(S().Save("model"));
    ASSERT_TRUE(S().Load("model"));
    const edict_s* back = S().Edict(number);
    EXPECT_STREQ(Str(back->vars.model), "models/crate.mdl");
    EXPECT_EQ(back->vars.modelindex, R().precache.IndexOf("model", "models/crate.mdl"));
    EXPECT_NE(back->vars.modelindex, 0);
    EXPECT_EQ(back->vars.mins, Vector(-4, -5, -6));
    EXPECT_EQ(back->vars.maxs, Vector(4, 5, 6));
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

// "BASE": the goal entity and the four functions, by name.
struct BaseRecord {
    void* goal;
    // Each function takes two words, as in the game's own fields. The tests put the function's
    // address in the first and leave the second at zero.
    std::uint32_t think[2], touch[2], use[2], blocked[2];
};
// The names are the ones the game library uses in its own table. Fields are matched by name, so a
// changed spelling here would read back as zero.
const std::vector<TYPEDESCRIPTION> kBaseFields = {
    {FIELD_CLASSPTR, "m_pGoalEnt", static_cast<int>(offsetof(BaseRecord, goal)), 1, 0},
    {FIELD_FUNCTION, "m_pfnThink", static_cast<int>(offsetof(BaseRecord, think)), 1, 0},
    {FIELD_FUNCTION, "m_pfnTouch", static_cast<int>(offsetof(BaseRecord, touch)), 1, 0},
    {FIELD_FUNCTION, "m_pfnUse", static_cast<int>(offsetof(BaseRecord, use)), 1, 0},
    {FIELD_FUNCTION, "m_pfnBlocked", static_cast<int>(offsetof(BaseRecord, blocked)), 1, 0},
};
struct DelayRecord {
    float delay;
    string_t killTarget;
};
const std::vector<TYPEDESCRIPTION> kDelayFields = {
    {FIELD_FLOAT, "m_flDelay", static_cast<int>(offsetof(DelayRecord, delay)), 1, 0},
    {FIELD_STRING, "m_iszKillTarget", static_cast<int>(offsetof(DelayRecord, killTarget)), 1, 0},
};
struct VarsRecord {
    string_t classname, target;
    float nextthink;
};
// Just the variables the hand-made save needs. A chunk may carry fewer fields than the reader
// knows, and the rest are zeroed on restore.
const std::vector<TYPEDESCRIPTION> kSomeVars = {
    {FIELD_STRING, "classname", static_cast<int>(offsetof(VarsRecord, classname)), 1, 0},
    {FIELD_STRING, "target", static_cast<int>(offsetof(VarsRecord, target)), 1, 0},
    {FIELD_TIME, "nextthink", static_cast<int>(offsetof(VarsRecord, nextthink)), 1, 0},
};

// Builds the save data by hand, restores a live entity from it, saves that entity again and
// compares, then lets time run to prove that the restored think function is really called.
TEST_F(SaveEntitiesTest, BaseFunctionsComeBackByNameAndRun) {
    edict_s* goal = Spawn("info_landmark", {{"targetname", "goal"}});
    edict_s* doomed = Spawn("info_landmark", {{"targetname", "doomed"}});
    ASSERT_NE(doomed, nullptr);
    // A delayed use as another level saved it: thinking DelayThink in 0.5 s.
    SaveBuffer saved;
    edict_s* e = Created("DelayedUse");
    const int row = saved.AddRow(e);
    // The goal needs a row too, or the reference to it in "BASE" would be stored as -1 and come
    // back null.
    saved.AddRow(goal);
    saved.R().time = 40.f;
    // The think is due at 40.5 against a base of 40, so 0.5 seconds are left. The restore has to
    // keep that remainder, whatever the current time is.
    VarsRecord vars{S().AllocString("DelayedUse"), 0, 40.5f};
    // Four different functions, so that two members mixed up on restore cannot go unnoticed.
    BaseRecord base{goal->private_data, {Function(kDelayThink), 0}, {Function(kSubDoNothing), 0},
                    {Function(kSubCallUseToggle), 0}, {Function(kSubRemove), 0}};
    DelayRecord delay{0.f, S().AllocString("doomed")};
    E().SaveWriteFields(saved.Rec(), "ENTVARS", &vars, const_cast<TYPEDESCRIPTION*>(kSomeVars.data()), 3);
    E().SaveWriteFields(saved.Rec(), "BASE", &base, const_cast<TYPEDESCRIPTION*>(kBaseFields.data()), 5);
    E().SaveWriteFields(saved.Rec(), "CBaseDelay", &delay, const_cast<TYPEDESCRIPTION*>(kDelayFields.data()), 2);
    // The chunks were written directly rather than through DispatchSave, so the row's size has to
    // be filled in by hand.
    saved.Row(row).size = saved.Used();
    saved.Reopen();
    // The base becomes the current time before the restore, because the stored 0.5 is added to it.
    saved.R().time = S().Globals().time;
    saved.R().currentIndex = row;
    EXPECT_EQ(E().DispatchRestore(e, saved.Rec(), 0), 0);
    EXPECT_TRUE(Alerts(at_error).empty());
    EXPECT_FLOAT_EQ(e->vars.nextthink, S().Globals().time + 0.5f);

    // Saved again, the same members come out.
    SaveBuffer again;
    // Adding the goal first swaps the two rows compared with the first buffer. The goal must still
    // be found, which shows that the reference follows the table and not a fixed row.
    again.AddRow(goal);
    SaveInto(again, e);
    const auto chunks = Chunks(again, again.Used());
    const BaseRecord out = ReadChunk<BaseRecord>(again, Find(chunks, "BASE"), "BASE", kBaseFields);
    EXPECT_EQ(out.goal, goal->private_data);
    EXPECT_EQ(out.think[0], base.think[0]);
    EXPECT_EQ(out.touch[0], base.touch[0]);
    EXPECT_EQ(out.use[0], base.use[0]);
    EXPECT_EQ(out.blocked[0], base.blocked[0]);
    const DelayRecord outDelay = ReadChunk<DelayRecord>(again, Find(chunks, "CBaseDelay"), "CBaseDelay", kDelayFields);
    EXPECT_STREQ(Str(outDelay.killTarget), "doomed");

    // And the think runs: the kill target goes, then the delayed use itself.
    const int doomedNumber = Number(doomed);
    // The think is due after 0.5 seconds, so 0.6 reaches it with a little to spare.
    S().RunSeconds(0.6f);
    EXPECT_TRUE(S().Edict(doomedNumber)->free);
    EXPECT_TRUE(e->free);
}

// Covers the same members as the test before, this time through a real saved file and from the map
// keys. The restored entity is saved once more into a buffer, because its delay and kill target
// are not engine variables and are read here through their chunk.
TEST_F(SaveEntitiesTest, ADelayKeepsItsDelayAndKillTargetAcrossSaveAndLoad) {
    edict_s* e = Spawn("DelayedUse", {{"delay", "2.5"}, {"killtarget", "doomed"}, {"target", "next"}});
    ASSERT_NE(e, nullptr);
    const int number = Number(e);
    ASSERT_TRUE(S().Save("delay"));
    ASSERT_TRUE(S().Load("delay"));
    edict_s* back = S().Edict(number);
    ASSERT_NE(back->private_data, nullptr);
    EXPECT_STREQ(Str(back->vars.target), "next");
    SaveBuffer buffer;
    SaveInto(buffer, back);
    const auto chunks = Chunks(buffer, buffer.Used());
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2][0].name, "CBaseDelay");
    const DelayRecord delay = ReadChunk<DelayRecord>(buffer, chunks[2][0].at, "CBaseDelay", kDelayFields);
    EXPECT_EQ(delay.delay, 2.5f);
    EXPECT_STREQ(Str(delay.killTarget), "doomed");
    const BaseRecord base = ReadChunk<BaseRecord>(buffer, chunks[1][0].at, "BASE", kBaseFields);
    // Neither member was set, so both must come back as zero.
    EXPECT_EQ(base.goal, nullptr);
    EXPECT_EQ(base.think[0], 0u);
}

// A pusher runs on its own clock, ltime, and nextthink is counted on it. Saving moves both to the
// level's time and keeps the gap: 5 and 7 become 20 and 22 at time 20. The same numbers on an
// entity that is no pusher stay as they are.
TEST_F(SaveEntitiesTest, APusherSavesItsClockAsNow) {
    edict_s* pusher = Spawn("info_landmark");
    edict_s* plain = Spawn("info_landmark");
    pusher->vars.movetype = MOVETYPE_PUSH;
    pusher->vars.ltime = 5.f;
    pusher->vars.nextthink = 7.f;
    plain->vars.ltime = 5.f;
    plain->vars.nextthink = 7.f;
    S().Globals().time = 20.f;
    SaveBuffer buffer;
    SaveInto(buffer, pusher);
    // The live entity itself is changed by the save, not just the stored copy.
    EXPECT_EQ(pusher->vars.ltime, 20.f);
    EXPECT_EQ(pusher->vars.nextthink, 22.f);
    SaveBuffer other;
    SaveInto(other, plain);
    EXPECT_EQ(plain->vars.ltime, 5.f);
    EXPECT_EQ(plain->vars.nextthink, 7.f);

    // Stored relative to the time base 20; restored at 200.
    struct Clocks {
        float ltime, nextthink;
    };
    buffer.Reopen();
    buffer.R().time = 200.f;
    const Clocks clocks = ReadChunk<Clocks>(buffer, 0, "ENTVARS",
                                            {{FIELD_TIME, "ltime", 0, 1, 0}, {FIELD_TIME, "nextthink", 4, 1, 0}});
    // The stored value is 20 - 20 = 0, yet a record must exist for it: a field without one is
    // zeroed on reading and would give 0 here instead of 200.
    EXPECT_EQ(clocks.ltime, 200.f);
    EXPECT_EQ(clocks.nextthink, 202.f);
}

// Two ways for the current row to be wrong. When it names another entity, the mismatch is reported
// and saving goes on; when it lies past the end of the table, it is reported and nothing is
// written.
TEST_F(SaveEntitiesTest, AWrongTableRowIsReported) {
    edict_s* e = Spawn("info_landmark", {{"targetname", "x"}});
    edict_s* other = Spawn("info_landmark");
    SaveBuffer buffer;
    buffer.AddRow(other);
    buffer.R().currentIndex = 0;
    E().DispatchSave(e, buffer.Rec());
    ASSERT_EQ(Alerts(at_error).size(), 1u);
    EXPECT_EQ(Alerts(at_error)[0], "ENTITY TABLE OR INDEX IS WRONG!!!!\n");
    EXPECT_GT(buffer.Used(), 0) << "the row named goes on being filled";
    // A row outside the table: nothing is written anywhere.
    SaveBuffer outside;
    outside.AddRow(e);
    // The table has one row, so index 1 is the first one outside it.
    outside.R().currentIndex = 1;
    E().DispatchSave(e, outside.Rec());
    EXPECT_EQ(outside.Used(), 0);
    // Alerts pile up over the test, so this is the one from the first buffer plus one more.
    EXPECT_EQ(Alerts(at_error).size(), 2u);
}

TEST_F(SaveEntitiesTest, SaveAndLoadCommandsKeepTheLevelsEntities) {
    host::MapBuilder map = Room();
    map.PointEntity("info_landmark", Vector(10, 20, 30), {{"targetname", "mark"}});
    map.PointEntity("DelayedUse", Vector(1, 2, 3), {{"delay", "4"}});
    ASSERT_TRUE(StartMap(map, "cmdmap"));
    const auto before = S().FindByTargetname("mark");
    ASSERT_EQ(before.size(), 1u);
    const int number = Number(before[0]);
    S().Command("save quick");
    EXPECT_TRUE(Saw("Game saved to save/quick.sav"));
    // Something changes after the save; the load brings the saved state back.
    before[0]->vars.origin = Vector(99, 99, 99);
    // The origin tests that a changed entity is put back, and this one that a removed entity is
    // made again.
    S().FreeEdict(S().FindByClass("DelayedUse")[0]);
    // From the command buffer, inside a frame: the load waits for its end.
    S().Engine().ServerCommand("load quick\n");
    RunFrames(1);
    EXPECT_TRUE(Saw("Game loaded from save/quick.sav"));
    const auto after = S().FindByTargetname("mark");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(Number(after[0]), number);
    EXPECT_EQ(after[0]->vars.origin, Vector(10, 20, 30));
    EXPECT_EQ(S().FindByClass("DelayedUse").size(), 1u);
    // Exactly one, so the load has replaced the level's entities and not added a second set to
    // them.
    EXPECT_EQ(S().FindByClass("info_player_deathmatch").size(), 1u);
    EXPECT_EQ(R().MapName(), "cmdmap");
}

// A name with a path in it and an empty name are turned down before any game is written. Loading a
// game that does not exist fails with a message and leaves the running level active.
TEST_F(SaveEntitiesTest, SaveNamesAndMissingGamesAreRefused) {
    EXPECT_FALSE(S().Save("../escape"));
    EXPECT_FALSE(S().Save(""));
    EXPECT_FALSE(S().Load("nothing_here"));
    EXPECT_TRUE(Saw("ERROR: load: no saved game save/nothing_here.sav"));
    EXPECT_TRUE(S().LevelActive());
}

// Starts from a game that decodes, then spoils one thing at a time, so each refusal can be put
// down to that one change. The reason is compared as well, because a file refused for another
// cause would not prove the check.
TEST(SavedGameFile, RowsAndDataOutsideTheFileAreRefused) {
    host::SavedGame game;
    game.mapName = "room";
    game.tokenCount = 16;
    game.tokens = {{3, "ENTVARS"}};
    // Entity 5 owns bytes 0 to 7, which is all of the data below. A size of 9 therefore reaches
    // one byte too far.
    game.rows = {{5, 0, 8, 0, "info_landmark"}};
    game.data.assign(8, '\0');
    const std::string good = host::EncodeSavedGame(game);
    host::SavedGame back;
    std::string error;
    // The limit of 100 allows entity numbers up to 99, which is why the case below uses 100.
    ASSERT_TRUE(host::DecodeSavedGame(good, 100, back, error)) << error;
    EXPECT_EQ(back.rows[0].className, "info_landmark");
    EXPECT_EQ(back.tokens[0].name, "ENTVARS");

    struct Case {
        const char* what;
        host::SavedGame game;
        int cut;  // bytes cut off the end of the file
        const char* reason;
    };
    // Copies the good game before changing it, so the cases do not affect one another.
    auto with = [&](auto change) {
        host::SavedGame copy = game;
        change(copy);
        return copy;
    };
    const Case cases[] = {
        {"cut short", game, 3, "the file is truncated"},
        {"entity number", with([](host::SavedGame& g) { g.rows[0].id = 100; }), 0, "an entity number is out of range"},
        {"twice", with([](host::SavedGame& g) { g.rows.push_back(g.rows[0]); }), 0, "an entity number is used twice"},
        {"data", with([](host::SavedGame& g) { g.rows[0].size = 9; }), 0, "an entity's data lies outside the data"},
        {"token slot", with([](host::SavedGame& g) { g.tokens[0].slot = 16; }), 0, "a token slot is out of range"},
        {"tokens", with([](host::SavedGame& g) { g.tokenCount = 0; }), 0, "the token table size is out of range"},
        {"map", with([](host::SavedGame& g) { g.mapName = "../x"; }), 0, "the map name is not a valid map name"},
        {"globals", with([](host::SavedGame& g) { g.globalsLocation = 9; }), 0, "the global state lies outside the data"},
    };
    for (const Case& c : cases) {
        std::string bytes = host::EncodeSavedGame(c.game);
        // With a cut of 0 this leaves the bytes alone, so one loop serves the truncated file and
        // the altered ones.
        bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));
        error.clear();
        EXPECT_FALSE(host::DecodeSavedGame(bytes, 100, back, error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

}  // namespace
}  // namespace host_test
