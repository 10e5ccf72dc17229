// Entity sounds, the sentence index and the surface materials.
//
// Every entity sound of the module goes through EMIT_SOUND_DYN, which turns
// a sentence name ("!NAME") into the sentence number the engine plays
// ("!<n>"). The module indexes only the names and groups of
// "sound/sentences.txt"; the engine reads the words itself. The material
// table of "sound/materials.txt" maps wall textures to material letters for
// the impact sounds of bullets. Both files are read once per process, at the
// first level start (the world's precache calls SENTENCEG_Init and
// TEXTURETYPE_Init).
#pragma once

#include <cstddef>

#include "common/const.h"
#include "common/edict.h"
#include "common/vector.h"

// ---- Sentence table ---------------------------------------------------------
constexpr int CVOXFILESENTENCEMAX = 1536;  // names in the table
constexpr int CBSENTENCENAME_MAX = 16;     // a name of 15 characters and its terminator
constexpr int CSENTENCEG_MAX = 200;        // groups
constexpr int CSENTENCE_LRU_MAX = 32;      // pick-list entries of a group
constexpr unsigned char SENTENCE_LRU_USED = 255;

// One sentence group: the names GROUP0, GROUP1, ... of consecutive lines.
struct sentenceg {
    char szgroupname[CBSENTENCENAME_MAX];
    int count;
    unsigned char rgblru[CSENTENCE_LRU_MAX];  // sentence numbers in the group; 255 once played
};
static_assert(sizeof(sentenceg) == 52, "sentence group record");

extern char gszallsentencenames[CVOXFILESENTENCEMAX][CBSENTENCENAME_MAX];
extern int gcallsentences;
extern sentenceg rgsentenceg[CSENTENCEG_MAX];
extern bool fSentencesInit;

// Reads "sound/sentences.txt" into the tables; nothing when already loaded
// or when the file is missing.
void SENTENCEG_Init();

// Writers into a caller's buffer take its capacity and always terminate it.

// The number of the sentence named by "!name" (case ignored), or -1. With a
// buffer, writes "!<number>" into it.
int SENTENCEG_Lookup(const char* sample, char* sentencenum, std::size_t capacity);
// The index of the group of exactly that name, or -1.
int SENTENCEG_GetIndex(const char* groupName);
// A fresh shuffled pick list of min(count, 32) entries.
void USENTENCEG_InitLRU(unsigned char* plru, int count);
// A random sentence of the group that has not played since the list was
// last refilled: writes "!GROUPn" and answers n; -1 for no such group.
int USENTENCEG_Pick(int isentenceg, char* szfound, std::size_t capacity);
// Sentence number ipick of the group (held to its last one): writes
// "!GROUPn" and answers the next pick; -1 for no such group.
int USENTENCEG_PickSequential(int isentenceg, char* szfound, std::size_t capacity, int ipick, int freset);

// Plays a random sentence of a group on the voice channel; answers the pick.
int SENTENCEG_PlayRndSz(edict_s* entity, const char* groupName, float volume, float attenuation, int flags,
                        int pitch);
int SENTENCEG_PlayRndI(edict_s* entity, int isentenceg, float volume, float attenuation, int flags, int pitch);
// Plays sentence ipick of a group on the voice channel; answers the next pick.
int SENTENCEG_PlaySequentialSz(edict_s* entity, const char* groupName, float volume, float attenuation, int flags,
                               int pitch, int ipick, int freset);
// Stops sentence ipick of a group on the voice channel.
void SENTENCEG_Stop(edict_s* entity, int isentenceg, int ipick);

// ---- Emitting ------------------------------------------------------------------
void EMIT_SOUND_DYN(edict_s* entity, int channel, const char* sample, float volume, float attenuation, int flags,
                    int pitch);
inline void EMIT_SOUND(edict_s* entity, int channel, const char* sample, float volume, float attenuation) {
    EMIT_SOUND_DYN(entity, channel, sample, volume, attenuation, 0, PITCH_NORM);
}
inline void STOP_SOUND(edict_s* entity, int channel, const char* sample) {
    EMIT_SOUND_DYN(entity, channel, sample, 0, 0, SND_STOP, PITCH_NORM);
}
// A sound at a fixed position; a sentence that does not resolve is dropped.
void UTIL_EmitAmbientSound(edict_s* entity, const Vector& position, const char* sample, float volume,
                           float attenuation, int flags, int pitch);

// The suit's voice, at the "suitvolume" setting (silent at 0.05 and below).
constexpr int CHAN_SUIT = CHAN_STATIC;
constexpr float SUIT_VOLUME_MIN = 0.05f;
void EMIT_SOUND_SUIT(edict_s* entity, const char* sample);
void EMIT_GROUPID_SUIT(edict_s* entity, int isentenceg);
void EMIT_GROUPNAME_SUIT(edict_s* entity, const char* groupName);

// ---- Surface materials ---------------------------------------------------------------
constexpr int CTEXTURESMAX = 512;
constexpr int CBTEXTURENAMEMAX = 13;  // a texture name of 12 characters and its terminator

constexpr char CHAR_TEX_CONCRETE = 'C';  // also every texture not in the table
constexpr char CHAR_TEX_METAL = 'M';
constexpr char CHAR_TEX_DIRT = 'D';
constexpr char CHAR_TEX_VENT = 'V';
constexpr char CHAR_TEX_GRATE = 'G';
constexpr char CHAR_TEX_TILE = 'T';
constexpr char CHAR_TEX_SLOSH = 'S';
constexpr char CHAR_TEX_WOOD = 'W';
constexpr char CHAR_TEX_COMPUTER = 'P';
constexpr char CHAR_TEX_GLASS = 'Y';
constexpr char CHAR_TEX_FLESH = 'F';  // living targets; never read from the file

extern char grgszTextureName[CTEXTURESMAX][CBTEXTURENAMEMAX];
extern char grgchTextureType[CTEXTURESMAX];
extern int gcTextures;
extern bool fTextureTypeInit;

// Reads "sound/materials.txt"; nothing when already loaded or missing.
void TEXTURETYPE_Init();
// The material letter of a texture (first 12 characters, case ignored);
// 'C' when it is not in the table.
char TEXTURETYPE_Find(const char* textureName);
// Plays the impact sound of a bullet by the material the trace hit and
// answers the volume for the caller's own hit sound (0: no sound).
float TEXTURETYPE_PlaySound(TraceResult* trace, Vector start, Vector end, int bulletType);

// ---- Breakable materials ----------------------------------------------------------------
// Materials of breakables and the gibs that share their impact sounds.
enum Materials {
    matGlass = 0,
    matWood,
    matMetal,
    matFlesh,
    matCinderBlock,
    matCeilingTile,
    matComputer,
    matUnbreakableGlass,
    matRocks,
    matNone,
    matLastMaterial
};

// The impact sounds of a material and their number (null and 0 for none,
// and for a value outside the materials).
const char* const* MaterialSoundList(int material, int& count);
void MaterialSoundPrecache(int material);
// One of the material's impact sounds on the body channel.
void MaterialSoundRandom(edict_s* entity, int material, float volume);
