// The materials file, texture lookups, bullet impact sounds by the texture a
// trace hits, and the breakable materials' sounds, on the host.
#include <cstdio>
#include <string>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/sound.h"
#include "sound_host.h"

namespace sound_test {
namespace {

constexpr const char* kFile = "sound/materials.txt";

// Something a bullet can hit, with the classification a test wants.
class Target : public CBaseEntity {
public:
    int Classify() override { return classification; }
    int classification;
};

class SurfaceMaterialsTest : public SoundHostTest {
protected:
    // Deathmatch silences impact sounds; these play in single play.
    void SetUp() override {
        SoundHostTest::SetUp();
        S().Command("deathmatch 0");
    }
    // The file must be in place before the table is read. A failed assertion here leaves this
    // helper but not the test that called it, so the checks after a failed load still run.
    void Load(const std::string& text) {
        Game().Put(kFile, text);
        Start();
        TEXTURETYPE_Init();
        ASSERT_TRUE(fTextureTypeInit);
    }
    Target* MakeTarget(int classification, const char* className = "target") {
        Target* t = GetClassPtr<Target>(nullptr);
        t->classification = classification;
        t->m_pevSelf->classname = ALLOC_STRING(className);
        return t;
    }
    // A trace that hit the entity halfway to (50, 0, 40).
    static TraceResult HitOn(edict_s* e) {
        TraceResult tr{};
        tr.fraction = 0.5f;
        tr.end_pos = Vector(50, 0, 40);
        tr.hit = e;
        return tr;
    }
};

TEST_F(SurfaceMaterialsTest, FileLinesGiveALetterAndACutName) {
    // Three lines are kept. The first name is cut to twelve characters and small type letters
    // become capitals. A line is dropped when it does not begin with a letter, has no name, or,
    // like the last one, ends without white space after the name.
    Load("// surfaces\n"
         "M  metalwall01xy\n"
         "m lowercase\n"
         "  \t t   tabbed\t\n"
         "1 digitfirst\n"
         "/ slash\n"
         "\n"
         "W\n"
         "G lastline");
    ASSERT_EQ(gcTextures, 3);
    EXPECT_STREQ(grgszTextureName[0], "metalwall01x");
    EXPECT_EQ(grgchTextureType[0], 'M');
    EXPECT_STREQ(grgszTextureName[1], "lowercase");
    EXPECT_EQ(grgchTextureType[1], 'M');
    EXPECT_STREQ(grgszTextureName[2], "tabbed");
    EXPECT_EQ(grgchTextureType[2], 'T');
}

TEST_F(SurfaceMaterialsTest, FindComparesTwelveCharactersWithoutCase) {
    Load("M metalwall01xy\nT tabbed\nW wood\n");
    struct Case {
        const char* name;
        char letter;
    };
    // Twelve characters at most are compared, so anything after "metalwall01x" is ignored. A
    // shorter name must match as a whole: "metalwall01" lacks the x, and "woodwork" and "woo" are
    // not "wood". No match gives 'C', the same answer as for a null name.
    const Case cases[] = {
        {"METALWALL01XYZ", 'M'}, {"metalwall01x", 'M'}, {"metalwall01", 'C'}, {"TaBbEd", 'T'},
        {"woodwork", 'C'},       {"woo", 'C'},          {"", 'C'},            {"digitfirst", 'C'},
    };
    for (const Case& c : cases) EXPECT_EQ(TEXTURETYPE_Find(c.name), c.letter) << c.name;
    EXPECT_EQ(TEXTURETYPE_Find(nullptr), 'C');
}

TEST_F(SurfaceMaterialsTest, LongLinesAreReadInPiecesAndTheTableStopsAt512) {
    // The letter, the space and 508 letters make 510 characters, which fill the first piece. The
    // next piece then begins with " Y pane" and is read as a line of its own.
    std::string text = "W " + std::string(508, 'a') + " Y pane\n";
    char line[32];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(line, sizeof(line), "M tex%03d\n", i);
        text += line;
    }
    Load(text);
    EXPECT_EQ(gcTextures, CTEXTURESMAX);
    // The first piece's name reaches the piece's end: no white space after it.
    EXPECT_EQ(TEXTURETYPE_Find(std::string(12, 'a').c_str()), 'C');
    EXPECT_EQ(TEXTURETYPE_Find("pane"), 'Y');
    // "pane" takes one of the 512 places, which leaves 511 for the numbered names: tex000 to
    // tex510.
    EXPECT_EQ(TEXTURETYPE_Find("tex510"), 'M');
    EXPECT_EQ(TEXTURETYPE_Find("tex511"), 'C');
}

TEST_F(SurfaceMaterialsTest, BrokenFilesGiveSaneTables) {
    std::string junk = "\x01\x02\xff garbage\n";
    // The NUL is added as a single character because a literal holding it would be cut there when
    // turned into a string.
    junk += std::string("D nul") + '\0' + "x\n";
    junk += std::string(5000, 'Z') + "\n";
    junk += std::string(3000, '\t') + "\n";
    junk += "G fine\n";
    Load(junk);
    // The long runs before this line take several reads, and the good line after them must still
    // be found whole.
    EXPECT_EQ(TEXTURETYPE_Find("fine"), 'G');
    EXPECT_EQ(TEXTURETYPE_Find("nul"), 'C');  // its name ends at the NUL, not at white space
    EXPECT_LE(gcTextures, CTEXTURESMAX);
}

TEST_F(SurfaceMaterialsTest, AMissingFileMakesEveryTextureConcrete) {
    // Load is not used here because it asserts that the table was read, which is what must not
    // happen without a file.
    Start();
    TEXTURETYPE_Init();
    EXPECT_FALSE(fTextureTypeInit);
    EXPECT_EQ(gcTextures, 0);
    EXPECT_EQ(TEXTURETYPE_Find("metal"), 'C');
}

// ---- impact sounds by the texture a trace hits -----------------------------------------------

struct Surface {
    const char* texture;
    const char* sample;  // with the sample draw answering 1
    float impactVolume;
    // What the call gives back, a different number from the volume it plays: slosh plays at 0.9
    // and returns 0.
    float returned;
};

TEST_F(SurfaceMaterialsTest, BulletsSoundByTheTextureTheyHit) {
    // The names on the map carry what a lookup must remove first: two characters for "+0" or "-1",
    // one for "{" or "~". The second sample need not be numbered 2: the grate's is pl_grate4.
    const Surface surfaces[] = {
        {"metalwall01xyz", "player/pl_metal2.wav", 0.9f, 0.3f},  // cut to 12 on both sides
        {"+0grate", "player/pl_grate4.wav", 0.9f, 0.5f},         // animation prefix
        {"-1dirt", "player/pl_dirt2.wav", 0.9f, 0.1f},
        {"{wood", "debris/wood2.wav", 0.9f, 0.2f},  // marker character
        {"~tile", "player/pl_tile3.wav", 0.8f, 0.2f},
        {"GLASS", "debris/glass2.wav", 0.8f, 0.2f},
        {"slosh", "player/pl_slosh3.wav", 0.9f, 0.0f},
        {"duct", "player/pl_duct1.wav", 0.5f, 0.3f},
        {"wall", "player/pl_step2.wav", 0.9f, 0.6f},  // not in the table
        {"+", "player/pl_step2.wav", 0.9f, 0.6f},     // a prefix with nothing after it
    };
    constexpr int count = static_cast<int>(sizeof(surfaces) / sizeof(surfaces[0]));
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256));
    for (int i = 0; i < count; ++i) {
        // Each box is 20 wide and they stand 48 apart, the last from 192 to 212, inside the room's
        // 256. The traces below run at y + 10 and height 60, the middle of each box face.
        const float y = -240.0f + 48.0f * static_cast<float>(i);
        map.Box(Vector(100, y, 40), Vector(120, y + 20, 80), surfaces[i].texture);
    }
    Game().Put(kFile, "M metalwall01xy\nG grate\nD dirt\nW wood\nT tile\nY glass\nS slosh\nV duct\n");
    Start(map);
    TEXTURETYPE_Init();

    for (int i = 0; i < count; ++i) {
        const Surface& s = surfaces[i];
        const float y = -230.0f + 48.0f * static_cast<float>(i);
        const Vector start(0, y, 60), end(200, y, 60);
        TraceResult tr;
        UTIL_TraceLine(start, end, ignore_monsters, nullptr, &tr);
        // The trace stops at x = 200, short of the room's wall at 256, so a missed box leaves the
        // fraction at 1 and fails here instead of sounding like the wall.
        ASSERT_LT(tr.fraction, 1.0f) << s.texture;
        S().ClearSounds();
        QueueRandom({7, 1});  // pitch 96 + 7, then the second sample
        EXPECT_FLOAT_EQ(TEXTURETYPE_PlaySound(&tr, start, end, 0), s.returned) << s.texture;
        ASSERT_EQ(Sounds().size(), 1u) << s.texture;
        const host::SoundRecord& played = Sounds()[0];
        EXPECT_EQ(played.sample, s.sample) << s.texture;
        EXPECT_TRUE(played.ambient);
        EXPECT_EQ(played.entity, 0);  // from the world
        EXPECT_FLOAT_EQ(played.volume, s.impactVolume) << s.texture;
        EXPECT_FLOAT_EQ(played.attenuation, ATTN_NORM);
        EXPECT_EQ(played.flags, 0);
        EXPECT_EQ(played.pitch, 103);
        EXPECT_EQ(played.origin, tr.end_pos);
        // Draws that were not used are thrown away, so they cannot shift the pitch and sample of
        // the next surface.
        S().Rng().ClearQueue();
    }
}

TEST_F(SurfaceMaterialsTest, ComputersSometimesSpark) {
    host::MapBuilder map;
    map.Room(Vector(-256, -256, 0), Vector(256, 256, 256), "computer");
    Game().Put(kFile, "P computer\n");
    Start(map);
    TEXTURETYPE_Init();
    const Vector start(0, 0, 60), end(400, 0, 60);
    TraceResult tr;
    UTIL_TraceLine(start, end, ignore_monsters, nullptr, &tr);
    ASSERT_LT(tr.fraction, 1.0f);

    S().Msgs().Clear();
    QueueRandom({1, 1, 0.75, 0, 2});  // sparks; spark6; its volume; pitch 96; glass3
    EXPECT_FLOAT_EQ(TEXTURETYPE_PlaySound(&tr, start, end, 0), 0.2f);
    // The spark comes first and the computer's own impact sound second, each with its own volume
    // and pitch. The spark also sends one message, whose second value is the x of the point hit.
    ASSERT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(Sounds()[0].sample, "buttons/spark6.wav");
    EXPECT_FLOAT_EQ(Sounds()[0].volume, 0.75f);
    EXPECT_EQ(Sounds()[0].pitch, PITCH_NORM);
    EXPECT_EQ(Sounds()[0].origin, tr.end_pos);
    EXPECT_EQ(Sounds()[1].sample, "debris/glass3.wav");
    EXPECT_FLOAT_EQ(Sounds()[1].volume, 0.8f);
    EXPECT_EQ(Sounds()[1].pitch, 96);
    const auto& messages = S().Msgs().All();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, SVC_TEMPENTITY);
    EXPECT_EQ(messages[0].dest, MSG_PVS);
    ASSERT_EQ(messages[0].writes.size(), 4u);
    EXPECT_EQ(messages[0].writes[0].ivalue, 9);
    EXPECT_FLOAT_EQ(messages[0].writes[1].fvalue, tr.end_pos.x);

    S().ClearSounds();
    S().Msgs().Clear();
    // The first draw decides about the spark. With 0 the spark's sample and volume are not drawn,
    // so the next values go straight to the impact: pitch 96 + 5 = 101 and the first glass sample.
    QueueRandom({0, 5, 0});  // no sparks
    TEXTURETYPE_PlaySound(&tr, start, end, 0);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].sample, "debris/glass1.wav");
    EXPECT_EQ(Sounds()[0].pitch, 101);
    EXPECT_TRUE(S().Msgs().All().empty());
}

TEST_F(SurfaceMaterialsTest, LivingTargetsSoundAsFleshExceptUnderTheCrowbar) {
    Load("M metal\n");
    // Classification 2 counts as living here, while the next test shows that 0 and 1 do not. The
    // flesh sound is chosen from the entity's class, so the trace needs no real surface.
    Target* living = MakeTarget(2);
    TraceResult tr = HitOn(ENT(living->m_pevSelf));
    QueueRandom({0, 1});
    EXPECT_FLOAT_EQ(TEXTURETYPE_PlaySound(&tr, Vector(0, 0, 40), Vector(100, 0, 40), 2), 0.2f);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].sample, "weapons/bullet_hit2.wav");
    EXPECT_FLOAT_EQ(Sounds()[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(Sounds()[0].attenuation, 1.0f);
    EXPECT_EQ(Sounds()[0].pitch, 96);

    S().ClearSounds();
    // The last argument, the bullet type, is the one change from the call above: 5 in place of 2
    // gives no sound and a return of 0.
    EXPECT_EQ(TEXTURETYPE_PlaySound(&tr, Vector(0, 0, 40), Vector(100, 0, 40), 5), 0.0f);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(SurfaceMaterialsTest, MachinesAndBreakablesUseTheirSurface) {
    Load("M metal\n");
    struct Case {
        int classification;
        const char* className;
        float impactVolume, returned;
    };
    // A point entity has no texture: the plain step sounds, quieter on a breakable.
    const Case cases[] = {{0, "target", 0.9f, 0.6f}, {1, "target", 0.9f, 0.6f}, {0, "func_breakable", 0.6f, 0.3f}};
    for (const Case& c : cases) {
        TraceResult tr = HitOn(ENT(MakeTarget(c.classification, c.className)->m_pevSelf));
        S().ClearSounds();
        EXPECT_FLOAT_EQ(TEXTURETYPE_PlaySound(&tr, Vector(0, 0, 40), Vector(100, 0, 40), 2), c.returned);
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_FLOAT_EQ(Sounds()[0].volume, c.impactVolume);
        // No draws are queued, so the sample's number is left open and the beginning of the name
        // is compared. Searching backward from position 0 can match nowhere but at the start.
        EXPECT_EQ(Sounds()[0].sample.rfind("player/pl_step", 0), 0u) << Sounds()[0].sample;
    }
}

// ---- breakable materials --------------------------------------------------------------------

TEST_F(SurfaceMaterialsTest, EachMaterialHasItsImpactSounds) {
    Start();
    // One count for each material, in the order of their numbers. The loop runs to
    // matLastMaterial, so a new material needs an entry here or the loop reads past the array.
    // Where the count is 0 the list must be null as well.
    const int counts[] = {3, 3, 3, 6, 3, 0, 3, 3, 3, 0};
    for (int m = 0; m < matLastMaterial; ++m) {
        // Starting from -1 shows that the call sets the count itself, even when it has no list to
        // return.
        int count = -1;
        const char* const* list = MaterialSoundList(m, count);
        EXPECT_EQ(count, counts[m]) << m;
        EXPECT_EQ(list == nullptr, counts[m] == 0) << m;
    }
    int count = -1;
    EXPECT_EQ(MaterialSoundList(-1, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MaterialSoundList(matLastMaterial, count), nullptr);
    const char* const* flesh = MaterialSoundList(matFlesh, count);
    // The fourth flesh sound is flesh5, as the files skip number 4, so an index cannot be turned
    // into a file name by adding one.
    EXPECT_STREQ(flesh[3], "debris/flesh5.wav");
    const char* const* rocks = MaterialSoundList(matRocks, count);
    EXPECT_STREQ(rocks[0], "debris/concrete1.wav");
}

TEST_F(SurfaceMaterialsTest, MaterialSoundsArePrecachedAndPlayedOnTheBody) {
    Start();
    // The flesh sounds, of which the level start may have precached some
    // already (a weapon's own): each is in the list once afterwards.
    const char* const flesh[] = {"debris/flesh1.wav", "debris/flesh2.wav", "debris/flesh3.wav",
                                 "debris/flesh5.wav", "debris/flesh6.wav", "debris/flesh7.wav"};
    auto count = [&](const std::string& name) {
        int n = 0;
        for (const host::Precache& p : S().Precaches()) n += p.kind == "sound" && p.name == name;
        return n;
    };
    std::size_t missing = 0;
    // Just the sounds not yet in the list may add to it. If the start had already loaded two of
    // the six, the list should grow by four, and each name must still be there once.
    for (const char* name : flesh) missing += count(name) == 0;
    const std::size_t before = S().Precaches().size();
    MaterialSoundPrecache(matFlesh);
    MaterialSoundPrecache(matCeilingTile);
    MaterialSoundPrecache(42);
    ASSERT_EQ(S().Precaches().size(), before + missing) << "the ceiling tile and a row past the table add none";
    for (const char* name : flesh) EXPECT_EQ(count(name), 1) << name;

    edict_s* e = Speaker();
    // One draw is enough for three calls: 2 picks the third wood sound. The ceiling tile has no
    // sounds and -3 is no material, so both calls must stay silent, which leaves a single record.
    QueueRandom({2});
    MaterialSoundRandom(e, matWood, 0.4f);
    MaterialSoundRandom(e, matCeilingTile, 0.4f);
    MaterialSoundRandom(e, -3, 0.4f);
    ASSERT_EQ(Sounds().size(), 1u);
    const host::SoundRecord& s = Sounds()[0];
    EXPECT_EQ(s.sample, "debris/wood3.wav");
    EXPECT_EQ(s.channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(s.volume, 0.4f);
    EXPECT_FLOAT_EQ(s.attenuation, 1.0f);
    EXPECT_EQ(s.pitch, PITCH_NORM);
}

}  // namespace
}  // namespace sound_test
