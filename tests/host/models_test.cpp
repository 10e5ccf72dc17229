// Models as the engine hands them out: studio model bytes at the offsets
// the module reads, the stand-in for a missing model, frame and body
// counts, bone and attachment positions, and the hit groups of traces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/const.h"
#include "common/studio.h"
#include "studio_compiler.h"
#include "support/fixture.h"
#include "support/bytes.h"
#include "support/with_game_dir.h"

namespace host_test {
namespace {

// Reads from a file image held in memory; at counts bytes from the start of the file.
std::int32_t I32At(const studio::Bytes& bytes, int at) {
    return ReadAt<std::int32_t>(bytes.data(), static_cast<std::size_t>(at));
}

// WithGameDir supplies game_, where tests put their own model files, and ProbeTest supplies the
// running server behind R() and S().
class ModelsTest : public WithGameDir<ProbeTest> {
protected:
    // The base fixture must be set up before a room can start. A failed assertion here keeps the
    // test body from running without a map.
    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_TRUE(StartRoom());
    }
    enginefuncs_s& E() { return S().Engine(); }

    // A solid box entity at origin showing the model.
    edict_s* Showing(const char* model, const Vector& origin = Vector(0, 0, 64), const Vector& angles = Vector()) {
        edict_s* e = R().edicts.Create();
        E().PrecacheModel(model);
        E().SetModel(e, model);
        e->vars.solid = SOLID_SLIDEBOX;
        // Origin and angles are written straight into the entity's fields. Tests that trace
        // against the entity call Relink themselves to bring its place in the world up to date.
        e->vars.origin = origin;
        e->vars.angles = angles;
        // A box of 32 by 32 by 72 units. At the default origin it spans z 28 to 100, which the
        // trace heights further down depend on.
        const Vector mins(-16, -16, -36), maxs(16, 16, 36);
        E().SetSize(e, mins, maxs);
        return e;
    }
    // The same read as I32At, but from a bare pointer, so it serves both the model header and a
    // single sequence inside it.
    static std::int32_t I32(const void* model, int at) {
        return ReadAt<std::int32_t>(model, static_cast<std::size_t>(at));
    }
};

TEST_F(ModelsTest, TheGeneratedPlayerModelHasItsFieldsAtThePinnedOffsets) {
    const void* model = E().GetStudioHeader(Showing("models/player.mdl"));
    ASSERT_NE(model, nullptr);
    // The offsets here are written as numbers on purpose of the check: a shifted field in the
    // model layout must fail the test instead of moving along with it.
    EXPECT_STREQ(static_cast<const char*>(model) + 8, "player.mdl");
    float eyes[3];
    std::memcpy(eyes, static_cast<const char*>(model) + 76, sizeof(eyes));
    EXPECT_EQ(Vector(eyes), Vector(0, 0, 28));
    EXPECT_EQ(I32(model, 148), 4) << "bone controllers";
    // The number of sequences is at 164. The value at 168 is a byte offset from the start of the
    // model, not a pointer, so it is added to the base address.
    const int sequences = I32(model, 164);
    const int table = I32(model, 168);
    ASSERT_GT(sequences, 60);
    // Sequence 0: label, fps, looping flag, activity 1, weight, frames.
    const char* first = static_cast<const char*>(model) + table;
    EXPECT_STREQ(first, "idle");
    EXPECT_EQ(I32(first, 36) & STUDIO_LOOPING, STUDIO_LOOPING);
    EXPECT_EQ(I32(first, 40), 1);
    EXPECT_EQ(I32(first, 56), 31);
    // Every weapon suffix the body animation uses is there, and the
    // death sequences do not loop.
    int deaths = 0, shooting = 0;
    // Sequence descriptions lie back to back, 176 bytes each, and begin with their label. That is
    // why s can be printed as a string in the failure messages.
    for (int i = 0; i < sequences; ++i) {
        const char* s = static_cast<const char*>(model) + table + i * 176;
        const int activity = I32(s, 40);
        // Activities 36 to 39 and 66 to 69 are the ones counted as deaths.
        if ((activity >= 36 && activity <= 39) || (activity >= 66 && activity <= 69)) {
            deaths++;
            EXPECT_EQ(I32(s, 36) & STUDIO_LOOPING, 0) << s;
            EXPECT_GT(I32(s, 56), 1) << s;
        }
        // 10 and 13 are the lengths of the two prefixes, so only the start of the label is
        // compared.
        if (std::strncmp(s, "ref_shoot_", 10) == 0 || std::strncmp(s, "crouch_shoot_", 13) == 0) shooting++;
    }
    // Exact counts keep the checks in the loop from passing merely because no sequence matched.
    EXPECT_EQ(deaths, 8);
    EXPECT_EQ(shooting, 24);
    EXPECT_EQ(I32(model, 204), 2) << "body parts";
}

TEST_F(ModelsTest, AMissingModelIsAOneFrameIdleAndRecordedMissing) {
    edict_s* e = Showing("models/nowhere.mdl");
    const void* model = E().GetStudioHeader(e);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(I32(model, 164), 1);
    const char* idle = static_cast<const char*>(model) + I32(model, 168);
    EXPECT_STREQ(idle, "idle");
    EXPECT_EQ(I32(idle, 56), 1);
    bool missing = false;
    // Name and missing flag must be on the same entry; another missing model would not do.
    for (const host::Precache& p : S().Precaches()) missing = missing || (p.name == "models/nowhere.mdl" && p.missing);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(Saw("models/nowhere.mdl")) << "a warning names the stand-in";

    // The file must be in place before Showing precaches it. Its 12 bytes are shorter than a model
    // header.
    game_.Put("models/broken.mdl", "not a model");
    const void* broken = E().GetStudioHeader(Showing("models/broken.mdl"));
    ASSERT_NE(broken, nullptr) << "a damaged file is stood in for too";
    EXPECT_EQ(I32(broken, 164), 1);

    edict_s* brush = R().edicts.Create();
    EXPECT_EQ(E().GetStudioHeader(brush), nullptr) << "no model";
    E().SetModel(brush, "*0");
    EXPECT_EQ(E().GetStudioHeader(brush), nullptr) << "a brush model";
    E().PrecacheModel("sprites/glow01.spr");
    E().SetModel(brush, "sprites/glow01.spr");
    EXPECT_EQ(E().GetStudioHeader(brush), nullptr) << "a sprite";
}

TEST_F(ModelsTest, FrameCountsOfSpritesAndBodiesOfStudioModels) {
    studio::Bytes twoParts;
    std::string error;
    // A body value picks one choice from every part, so the count is the product of the parts: 3 *
    // 4 = 12.
    ASSERT_TRUE(studio::CompileModel("bodypart a 3\nbodypart b 4\nsequence idle\n", "two.mdl", twoParts, error))
        << error;
    // Built from a pair of iterators because the model contains zero bytes, at which a C string
    // would end.
    game_.Put("models/two.mdl", std::string(twoParts.begin(), twoParts.end()));
    const studio::Bytes sprite = studio::SpriteFile(7);
    game_.Put("sprites/own.spr", std::string(sprite.begin(), sprite.end()));
    // For sprites the number is frames; for studio models it is body combinations. Whatever has no
    // count of its own, such as a missing file or a brush model, answers 1.
    struct Case {
        const char* name;
        int frames;
    };
    const Case cases[] = {
        {"sprites/glow01.spr", 10}, {"sprites/own.spr", 7},   {"sprites/unknown.spr", 1},
        {"models/hgibs.mdl", 6},    {"models/player.mdl", 1}, {"models/two.mdl", 12},
        {"models/nowhere.mdl", 1},  {"*0", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(E().ModelFrameCount(E().PrecacheModel(c.name)), c.frames) << c.name;
    // Index 0 and an index never handed out also answer 1, never 0.
    EXPECT_EQ(E().ModelFrameCount(0), 1);
    EXPECT_EQ(E().ModelFrameCount(9999), 1);
}

TEST_F(ModelsTest, AttachmentsAndBonesAreTurnedWithTheEntity) {
    studio::Bytes bytes;
    std::string error;
    ASSERT_TRUE(studio::CompileModel("bone root -1 0 0 0\nbone tip root 10 0 5\nattachment muzzle tip 24 -13 14\n"
                                     "sequence idle\n",
                                     "gun.mdl", bytes, error))
        << error;
    game_.Put("models/gun.mdl", std::string(bytes.begin(), bytes.end()));
    // Expected points are the entity origin plus the turned offset. Without rotation the
    // attachment is 100+24, 200-13, 64+14; the offset of bone tip is not added to it. With yaw 90,
    // forward 24 goes to y and right 13 to x, giving 113, 224, 78.
    struct Case {
        Vector angles, attachment, bone;
    };
    const Case cases[] = {
        {Vector(0, 0, 0), Vector(124, 187, 78), Vector(110, 200, 69)},
        {Vector(0, 90, 0), Vector(113, 224, 78), Vector(100, 210, 69)},  // forward +y, left -x
        {Vector(0, 180, 0), Vector(76, 213, 78), Vector(90, 200, 69)},
        {Vector(90, 0, 0), Vector(114, 187, 40), Vector(105, 200, 54)},  // pitched down: forward -z, up +x
    };
    for (const Case& c : cases) {
        edict_s* e = Showing("models/gun.mdl", Vector(100, 200, 64), c.angles);
        float origin[3], angles[3];
        E().GetModelAttachment(e, 0, origin, angles);
        // Compared with a tolerance, as the sine and cosine of a right angle are not exact in
        // floating point.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(origin[i], c.attachment[i], 1e-3f) << "attachment, axis " << i;
        EXPECT_EQ(Vector(angles), c.angles);
        E().GetModelBonePosition(e, 1, origin, angles);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(origin[i], c.bone[i], 1e-3f) << "bone, axis " << i;
        // The model has one attachment, so 5 is out of range. The call also shows that the angles
        // may be left out. The origin still held the bone position, so the check cannot pass on an
        // old value.
        E().GetModelAttachment(e, 5, origin, nullptr);
        EXPECT_EQ(Vector(origin), Vector(100, 200, 64)) << "no such attachment: the origin";
    }
}

TEST_F(ModelsTest, ALineIntoAPlayerReportsTheHitBoxGroup) {
    edict_s* player = Showing("models/player.mdl", Vector(0, 0, 64));
    S().Relink(player);
    // Unturned, the player's left is +y, so a line from y 200 meets the left arm first and one
    // from y -200 the right. The last line enters the entity's box at y 14, z 40 but touches no
    // hit box: the player is still hit, with group 0.
    struct Case {
        const char* part;
        Vector start, end;
        int group;
    };
    const Case cases[] = {
        {"head", {200, 0, 94}, {-200, 0, 94}, 1},
        {"chest", {200, 0, 80}, {-200, 0, 80}, 2},
        {"stomach", {200, 0, 66}, {-200, 0, 66}, 3},
        {"left arm", {0, 200, 74}, {0, -200, 74}, 4},
        {"right arm", {0, -200, 74}, {0, 200, 74}, 5},
        {"left leg", {200, 5, 44}, {-200, 5, 44}, 6},
        {"right leg", {200, -5, 44}, {-200, -5, 44}, 7},
        {"between the legs and arms", {200, 14, 40}, {-200, 14, 40}, 0},
    };
    for (const Case& c : cases) {
        TraceResult tr{};
        E().TraceLine(c.start, c.end, 0, nullptr, &tr);
        ASSERT_EQ(tr.hit, player) << c.part;
        EXPECT_EQ(tr.hitgroup, c.group) << c.part;
        // The group is reported twice, in the trace result and in the global variables, and the
        // two must agree.
        EXPECT_EQ(S().Globals().trace_hitgroup, c.group) << c.part;
    }
    // Turned half round, the player's left is the world's -y.
    player->vars.angles = Vector(0, 180, 0);
    TraceResult tr{};
    E().TraceLine(Vector(0, -200, 74), Vector(0, 200, 74), 0, nullptr, &tr);
    EXPECT_EQ(tr.hitgroup, 4);

    // The line stops at y 100, well short of the player at y 0, so only the crate can be hit. The
    // group must go back to 0 although tr still held 4.
    edict_s* crate = Showing("models/w_weaponbox.mdl", Vector(0, 150, 64));
    S().Relink(crate);
    E().TraceLine(Vector(0, 250, 64), Vector(0, 100, 64), 0, nullptr, &tr);
    ASSERT_EQ(tr.hit, crate);
    EXPECT_EQ(tr.hitgroup, 0) << "a model without hit boxes";
}

TEST(StudioCompiler, FaultyDescriptionsAreRefusedWithTheirLine) {
    // The error is a part of the full message, and lines count from 1. The overlong label has 33
    // characters, the route names node 3 of 2, and the last hit box runs from 0 to -1 on x.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"bone root -1 0 0 0\n", "no sequence"},
        {"sequence idle\nwobble 3\n", "line 2: unknown keyword \"wobble\""},
        {"sequence idle frames x\n", "line 1: bad number \"x\""},
        {"sequence idle speed 3\n", "line 1: unknown sequence key \"speed\""},
        {"event 1 2\n", "line 1: event before any sequence"},
        {"sequence abcdefghijklmnopqrstuvwxyz0123456\n", "is too long"},
        {"nodes 2\nroute 1 3 1\nsequence s\n", "line 2: route outside the node table"},
        {"hitbox nobone 1 0 0 0 1 1 1\nsequence s\n", "line 1: unknown bone"},
        {"sequence s\nhitbox -1 1 0 0 0 -1 1 1\n", "line 2: hit box mins above maxs"},
    };
    for (const Case& c : cases) {
        studio::Bytes bytes;
        std::string error;
        EXPECT_FALSE(studio::CompileModel(c.text, "bad.mdl", bytes, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(StudioCompiler, TheEngineRefusesTablesOutsideTheFile) {
    // The model has a sequence, an event, a body part and nodes, so each table damaged below
    // really exists in it.
    studio::Bytes good;
    std::string error;
    ASSERT_TRUE(studio::CompileModel("sequence s frames 3\nevent 1 7\nbodypart b 2\nnodes 2\n", "m.mdl", good, error));
    // The untouched model must pass first; only then does a refusal below come from the changed
    // value.
    ASSERT_TRUE(studio::CheckModel(good.data(), good.size(), error)) << error;
    // Each row overwrites one 32-bit field at the byte offset at. 0x7FFFFFF0 is 15 below the
    // largest signed value, so adding a table's size to it in 32 bits would overflow instead of
    // comparing as too large.
    struct Case {
        int at;
        std::int32_t value;
        const char* error;
    };
    const Case cases[] = {
        {164, 1000, "sequences outside"},          // count past the end
        {168, -4, "sequences outside"},            // negative offset
        {208, 0x7FFFFFF0, "body parts outside"},   // offset past the end
        {236, 100000, "transitions outside"},      // a node table larger than the file
        {72, 5, "length"},                         // a file shorter than it says
        {0, 0, "not a model"},
    };
    for (const Case& c : cases) {
        // A fresh copy per row, so that no more than one field is wrong at a time.
        studio::Bytes bad = good;
        std::memcpy(bad.data() + c.at, &c.value, sizeof(c.value));
        EXPECT_FALSE(studio::CheckModel(bad.data(), bad.size(), error)) << c.at;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The events of a sequence are checked too.
    studio::Bytes bad = good;
    // The field at 168 locates the first sequence, and 52 bytes into it is the offset of its
    // events. That offset is moved to 1048576, far past the end of this small file.
    const std::int32_t sequences = I32At(good, 168);
    const std::int32_t far = 1 << 20;
    std::memcpy(bad.data() + sequences + 52, &far, sizeof(far));
    EXPECT_FALSE(studio::CheckModel(bad.data(), bad.size(), error));
    // The bytes are the good ones; only the stated size is cut to 100.
    EXPECT_FALSE(studio::CheckModel(good.data(), 100, error)) << "shorter than a header";
}

}  // namespace
}  // namespace host_test
