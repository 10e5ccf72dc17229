// Surface materials: the texture table of "sound/materials.txt", the impact
// sound of a bullet by the material it hit, and the impact sounds of the
// breakable materials (which gibs share).
#include <cstdio>
#include <cstring>

#include "cbase.h"
#include "impact_effects.h"
#include "rules/gamerules.h"
#include "sound.h"
#include "sound_text.h"

// Entry i of the names belongs with entry i of the letters, and only the first gcTextures entries
// of both are in use.
char grgszTextureName[CTEXTURESMAX][CBTEXTURENAMEMAX];
char grgchTextureType[CTEXTURESMAX];
int gcTextures = 0;
bool fTextureTypeInit = false;

namespace {

constexpr const char* kMaterialsFile = "sound/materials.txt";
constexpr std::size_t kTextureNameChars = CBTEXTURENAMEMAX - 1;
constexpr int kBulletPlayerCrowbar = 5;  // the crowbar's blow makes its own sound
// Classify() answers of things that are not alive: none and machines.
constexpr int kClassNone = 0;
constexpr int kClassMachine = 1;
constexpr float kFleshAttenuation = 1.0f;
constexpr float kBreakableImpactDivisor = 1.5f;
constexpr float kBreakableReturnDivisor = 2.0f;

// One material line: "<letter> <texture>". Stores it, or ignores the line.
void IndexMaterialLine(const char* piece) {
    // Writes at index gcTextures without a bounds test of its own; the loop in TEXTURETYPE_Init
    // calls it only while the table has room.
    const char* p = piece;
    while (sound_text::IsWhite(*p)) ++p;
    if (!sound_text::IsLetter(*p)) return;  // empty, a comment, or not a letter
    // Stored in upper case because the rows of kImpactSounds are searched with strchr, which minds
    // the case: a line "m NAME" has to find the row "M".
    const char letter = sound_text::Upper(*p++);
    while (sound_text::IsWhite(*p)) ++p;
    const char* name = p;
    while (*p && !sound_text::IsWhite(*p)) ++p;
    // The line feed that NextPiece keeps counts as this white space, so a last line that stops
    // right after its name, with no line feed, is ignored. So is a line holding only a letter.
    if (!*p || p == name) return;  // the name must end in white space on its line
    std::size_t length = static_cast<std::size_t>(p - name);
    // A name of 15 characters keeps its first 12, with the terminator at index 12.
    // TEXTURETYPE_Find compares no more than those 12, so the longer texture still matches.
    if (length > kTextureNameChars) length = kTextureNameChars;
    std::memcpy(grgszTextureName[gcTextures], name, length);
    grgszTextureName[gcTextures][length] = '\0';
    grgchTextureType[gcTextures] = letter;
    ++gcTextures;
}

// The material part of a texture name: the animation prefix ("+0", "-1")
// and one marker character ('{', '!', '~', ' ') are not part of it.
const char* MaterialPartOf(const char* texture) {
    // "+0~LAB1" gives "LAB1" and "{FENCE" gives "FENCE"; a lone "+" gives the empty end of the
    // string. The answer points into the caller's string, so it lasts only as long as that does.
    const char* p = texture;
    if (*p == '-' || *p == '+') {
        ++p;
        if (*p) ++p;  // a lone "+" or "-" has nothing more to skip
    }
    if (*p == '{' || *p == '!' || *p == '~' || *p == ' ') ++p;
    return p;
}

constexpr const char* kDirt[] = {"player/pl_dirt1.wav", "player/pl_dirt2.wav", "player/pl_dirt3.wav"};
constexpr const char* kFlesh[] = {"weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav"};
constexpr const char* kGrate[] = {"player/pl_grate1.wav", "player/pl_grate4.wav"};
constexpr const char* kMetal[] = {"player/pl_metal1.wav", "player/pl_metal2.wav"};
constexpr const char* kGlass[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};
constexpr const char* kSlosh[] = {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav",
                                  "player/pl_slosh4.wav"};
constexpr const char* kTile[] = {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav",
                                 "player/pl_tile4.wav"};
constexpr const char* kDuct[] = {"player/pl_duct1.wav", "player/pl_duct1.wav"};
constexpr const char* kWood[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
constexpr const char* kStep[] = {"player/pl_step1.wav", "player/pl_step2.wav"};

// One row of the impact table: what to play for a material, how loud, and the volume handed back
// to the caller.
struct ImpactSounds {
    const char* letters;  // the material letters of the row; empty: every other letter
    float impactVolume;
    float returnedVolume;
    float attenuation;
    const char* const* samples;
    int count;
};

// Fills the samples and count fields together, so a count follows its array when samples are
// added. The argument must be a real array; for a pointer, sizeof would measure the pointer
// instead.
#define IMPACT_SAMPLES(list) list, static_cast<int>(sizeof(list) / sizeof(list[0]))
// The fallback row must stay last: ImpactSoundsOf answers it by position and leaves it out of the
// search.
constexpr ImpactSounds kImpactSounds[] = {
    {"D", 0.9f, 0.1f, ATTN_NORM, IMPACT_SAMPLES(kDirt)},
    {"F", 1.0f, 0.2f, kFleshAttenuation, IMPACT_SAMPLES(kFlesh)},
    {"G", 0.9f, 0.5f, ATTN_NORM, IMPACT_SAMPLES(kGrate)},
    {"M", 0.9f, 0.3f, ATTN_NORM, IMPACT_SAMPLES(kMetal)},
    {"PY", 0.8f, 0.2f, ATTN_NORM, IMPACT_SAMPLES(kGlass)},
    {"S", 0.9f, 0.0f, ATTN_NORM, IMPACT_SAMPLES(kSlosh)},
    {"T", 0.8f, 0.2f, ATTN_NORM, IMPACT_SAMPLES(kTile)},
    {"V", 0.5f, 0.3f, ATTN_NORM, IMPACT_SAMPLES(kDuct)},
    {"W", 0.9f, 0.2f, ATTN_NORM, IMPACT_SAMPLES(kWood)},
    {"", 0.9f, 0.6f, ATTN_NORM, IMPACT_SAMPLES(kStep)},
};

const ImpactSounds& ImpactSoundsOf(char letter) {
    constexpr int rows = static_cast<int>(sizeof(kImpactSounds) / sizeof(kImpactSounds[0]));
    // The test of the letter matters because strchr finds the terminator when asked for a zero
    // character, so letter 0 would match the first row, dirt. Both 0 and 'C' end at the last row.
    for (int i = 0; i < rows - 1; ++i)
        if (letter && std::strchr(kImpactSounds[i].letters, letter)) return kImpactSounds[i];
    return kImpactSounds[rows - 1];
}

// An index the engine drew for a list of count entries, held inside it.
int HeldIndex(int drawn, int count) { return drawn < 0 ? 0 : (drawn >= count ? count - 1 : drawn); }

}  // namespace

void TEXTURETYPE_Init() {
    if (fTextureTypeInit) return;
    int length = 0;
    unsigned char* buffer = LOAD_FILE(kMaterialsFile, &length);
    // The loaded flag stays false here, so a later call tries the file again, and the table keeps
    // what it held.
    if (!buffer) return;

    std::memset(grgszTextureName, 0, sizeof(grgszTextureName));
    std::memset(grgchTextureType, 0, sizeof(grgchTextureType));
    gcTextures = 0;

    const char* data = reinterpret_cast<const char*>(buffer);
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::size_t pos = 0;
    // NextPiece advances pos, so the loop ends at the end of the data or when all 512 entries are
    // filled; further lines are then not read.
    char piece[sound_text::kPieceChars + 1];
    while (gcTextures < CTEXTURESMAX && sound_text::NextPiece(data, size, pos, piece)) IndexMaterialLine(piece);

    // The names were copied into the table, so nothing points into the buffer any more.
    FREE_FILE(buffer);
    fTextureTypeInit = true;
}

// Searches from the front, so of two entries with the same name the earlier one wins. Before the
// table is loaded gcTextures is 0 and every texture answers concrete.
char TEXTURETYPE_Find(const char* textureName) {
    if (!textureName) return CHAR_TEX_CONCRETE;
    for (int i = 0; i < gcTextures; ++i)
        if (sound_text::EqualNoCase(grgszTextureName[i], textureName, kTextureNameChars)) return grgchTextureType[i];
    return CHAR_TEX_CONCRETE;
}

// Finds a material letter, takes its row of kImpactSounds, adjusts the volumes for breakables and
// plays one sample at the trace's end. The row's second volume is not used for playing; it goes
// back to the caller.
float TEXTURETYPE_PlaySound(TraceResult* trace, Vector start, Vector end, int bulletType) {
    if (!GameRulesPlayTextureSounds() || !trace) return 0.0f;

    edict_s* world = INDEXENT(0);
    CBaseEntity* hit = CBaseEntity::Instance(trace->hit ? trace->hit : world);
    // Stays 0 when the trace yields no texture, which selects the fallback row.
    char letter = 0;
    const int classification = hit ? hit->Classify() : kClassNone;
    // A living target counts as flesh whatever its texture; the texture is traced only for the
    // world, machines and things without a class.
    if (classification != kClassNone && classification != kClassMachine) {
        letter = CHAR_TEX_FLESH;
    } else {
        const char* texture = TRACE_TEXTURE(hit ? ENT(hit->m_pevSelf) : world, start.Data(), end.Data());
        if (texture) {
            char name[CBTEXTURENAMEMAX];
            // Cuts the name to 12 characters after the prefix is gone, so the prefix does not use
            // up any of the characters compared with the table.
            std::snprintf(name, sizeof(name), "%s", MaterialPartOf(texture));
            letter = TEXTURETYPE_Find(name);
        }
    }
    if (letter == CHAR_TEX_FLESH && bulletType == kBulletPlayerCrowbar) return 0.0f;

    const ImpactSounds& sounds = ImpactSoundsOf(letter);
    float impactVolume = sounds.impactVolume;
    float returnedVolume = sounds.returnedVolume;

    // On a metal breakable the impact volume falls from 0.9 to 0.6 and the returned one from 0.3
    // to 0.15. Being the first branch, it also keeps computer breakables from sparking here.
    if (hit && FClassnameIs(hit->m_pevSelf, "func_breakable")) {
        impactVolume /= kBreakableImpactDivisor;
        returnedVolume /= kBreakableReturnDivisor;
    } else if (letter == CHAR_TEX_COMPUTER && trace->fraction != 1.0f && RANDOM_INT(0, 1) == 1) {
        // About half of the hits on computer material spark; a fraction of 1 means the trace
        // reached its end without hitting. The spark sound comes on top of the impact sound below.
        UTIL_Sparks(trace->end_pos);
        const char* spark = RANDOM_INT(0, 1) == 0 ? "buttons/spark5.wav" : "buttons/spark6.wav";
        UTIL_EmitAmbientSound(world, trace->end_pos, spark, RANDOM_FLOAT(0.7f, 1.0f), ATTN_NORM, 0, PITCH_NORM);
    }

    // Varies the pitch from 96 to 111 so that repeated hits do not sound alike.
    const int pitch = 96 + RANDOM_INT(0, 15);
    const char* sample = sounds.samples[HeldIndex(RANDOM_INT(0, sounds.count - 1), sounds.count)];
    UTIL_EmitAmbientSound(world, trace->end_pos, sample, impactVolume, sounds.attenuation, 0, pitch);
    return returnedVolume;
}

// ---- Breakable materials -------------------------------------------------------------
namespace {

constexpr const char* pSoundsWood[] = {"debris/wood1.wav", "debris/wood2.wav", "debris/wood3.wav"};
constexpr const char* pSoundsFlesh[] = {"debris/flesh1.wav", "debris/flesh2.wav", "debris/flesh3.wav",
                                        "debris/flesh5.wav", "debris/flesh6.wav", "debris/flesh7.wav"};
constexpr const char* pSoundsMetal[] = {"debris/metal1.wav", "debris/metal2.wav", "debris/metal3.wav"};
constexpr const char* pSoundsConcrete[] = {"debris/concrete1.wav", "debris/concrete2.wav", "debris/concrete3.wav"};
constexpr const char* pSoundsGlass[] = {"debris/glass1.wav", "debris/glass2.wav", "debris/glass3.wav"};

// A material without sounds has a null list and a count of 0; the two go together.
struct MaterialSounds {
    const char* const* list;
    int count;
};

// By material number (Materials order).
constexpr MaterialSounds kMaterialSounds[matLastMaterial] = {
    {IMPACT_SAMPLES(pSoundsGlass)},     // glass
    {IMPACT_SAMPLES(pSoundsWood)},      // wood
    {IMPACT_SAMPLES(pSoundsMetal)},     // metal
    {IMPACT_SAMPLES(pSoundsFlesh)},     // flesh
    {IMPACT_SAMPLES(pSoundsConcrete)},  // cinder block
    {nullptr, 0},                       // ceiling tile
    {IMPACT_SAMPLES(pSoundsGlass)},     // computer
    {IMPACT_SAMPLES(pSoundsGlass)},     // unbreakable glass
    {IMPACT_SAMPLES(pSoundsConcrete)},  // rocks
    {nullptr, 0},                       // none
};
#undef IMPACT_SAMPLES

}  // namespace

const char* const* MaterialSoundList(int material, int& count) {
    // The table has exactly matLastMaterial entries, so the check keeps a bad number from reading
    // outside it. The count is set on both paths, and callers need to test only that.
    if (material < 0 || material >= matLastMaterial) {
        count = 0;
        return nullptr;
    }
    count = kMaterialSounds[material].count;
    return kMaterialSounds[material].list;
}

void MaterialSoundPrecache(int material) {
    int count = 0;
    const char* const* list = MaterialSoundList(material, count);
    // Covers the same list MaterialSoundRandom draws from. With a count of 0 the loop does not
    // run, so the null list is not read.
    for (int i = 0; i < count; ++i) PRECACHE_SOUND(list[i]);
}

void MaterialSoundRandom(edict_s* entity, int material, float volume) {
    int count = 0;
    const char* const* list = MaterialSoundList(material, count);
    // Must come before the draw: with a count of 0, HeldIndex would turn a drawn 0 into -1 and
    // index a null list.
    if (count <= 0) return;
    EMIT_SOUND_DYN(entity, CHAN_BODY, list[HeldIndex(RANDOM_INT(0, count - 1), count)], volume, 1.0f, 0,
                   PITCH_NORM);
}
