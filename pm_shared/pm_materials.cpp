// Surface materials and footsteps. The movement code keeps its own copy of
// the material table (texture name -> letter), read once from the materials
// file, and chooses each footstep by surface, foot, speed, ducking, ladder
// and water depth.
#include <cctype>
#include <cstring>

#include "pm_local.h"
#include "pm_shared.h"

namespace {

constexpr const char* kMaterialsFile = "sound/materials.txt";
constexpr int kLoadMode = 5;
constexpr int kMaxTextures = 512;
constexpr int kTextureNameMax = 13;   // 12 characters and the terminator
constexpr int kLineBufferSize = 512;
constexpr int kLineReadSize = 511;
constexpr char kUnknownMaterial = 'C';

char grgszTextureName[kMaxTextures][kTextureNameMax];
char grgchTextureType[kMaxTextures];
int gcTextures = 0;
bool bTextureTypeInit = false;
int iSkipStep = 0;

struct MaterialStep {
    char letter;
    int step;
};
constexpr MaterialStep kMaterialSteps[] = {
    {'M', STEP_METAL}, {'D', STEP_DIRT}, {'V', STEP_VENT}, {'G', STEP_GRATE}, {'T', STEP_TILE}, {'S', STEP_SLOSH},
};

// Samples by step kind, indexed by r = random foot variant + 2 x left foot.
constexpr const char* kStepSounds[][4] = {
    {"player/pl_step1.wav", "player/pl_step3.wav", "player/pl_step2.wav", "player/pl_step4.wav"},
    {"player/pl_metal1.wav", "player/pl_metal3.wav", "player/pl_metal2.wav", "player/pl_metal4.wav"},
    {"player/pl_dirt1.wav", "player/pl_dirt3.wav", "player/pl_dirt2.wav", "player/pl_dirt4.wav"},
    {"player/pl_duct1.wav", "player/pl_duct3.wav", "player/pl_duct2.wav", "player/pl_duct4.wav"},
    {"player/pl_grate1.wav", "player/pl_grate3.wav", "player/pl_grate2.wav", "player/pl_grate4.wav"},
    {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav", "player/pl_tile4.wav"},
    {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav", "player/pl_slosh4.wav"},
    {"player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav"},
    {"player/pl_ladder1.wav", "player/pl_ladder3.wav", "player/pl_ladder2.wav", "player/pl_ladder4.wav"},
};
constexpr const char* kTileExtraSound = "player/pl_tile5.wav";
constexpr const char* kWaterSounds[] = {
    "player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav",
};

// Footstep volume and interval by surface: walking / running.
struct StepRule {
    float walk_volume, run_volume;
    int walk_ms, run_ms;
};
constexpr StepRule kLadderRule = {0.35f, 0.35f, 350, 350};
constexpr StepRule kWadeRule = {0.65f, 0.65f, 600, 600};
constexpr StepRule kSloshRule = {0.2f, 0.5f, 400, 300};
constexpr StepRule kDirtRule = {0.25f, 0.55f, 400, 300};
constexpr StepRule kVentRule = {0.4f, 0.7f, 400, 300};
constexpr StepRule kPlainRule = {0.2f, 0.5f, 400, 300};

constexpr float kDuckedStepVolume = 0.35f;
constexpr float kMultiplayerSilentSpeed = 220.0f;
constexpr float kKneeShare = 0.3f;
constexpr float kFeetShare = 0.5f;
constexpr float kTextureProbe = 64.0f;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-blind comparison of at most limit characters (limit < 0: all).
int CompareNoCase(const char* a, const char* b, int limit) {
    for (int i = 0; limit < 0 || i < limit; i++) {
        const int ca = static_cast<unsigned char>(Lower(a[i]));
        const int cb = static_cast<unsigned char>(Lower(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

// One materials line: a letter, white space, a name followed by white space.
void ReadMaterialLine(char* line) {
    int i = 0;
    while (line[i] && IsSpace(line[i])) i++;
    if (!line[i]) return;
    if (line[i] == '/' || !IsLetter(line[i])) return;

    const char letter = Upper(line[i++]);
    while (line[i] && IsSpace(line[i])) i++;
    if (!line[i]) return;

    int j = i;
    while (line[j] && !IsSpace(line[j])) j++;
    if (!line[j]) return;

    if (j > i + kTextureNameMax - 1) j = i + kTextureNameMax - 1;
    line[j] = '\0';
    std::memcpy(grgszTextureName[gcTextures], &line[i], static_cast<size_t>(j - i) + 1);
    grgchTextureType[gcTextures] = letter;
    gcTextures++;
}

}  // namespace

void PM_SwapTextures(int i, int j) {
    char name[kTextureNameMax];
    std::memcpy(name, grgszTextureName[i], sizeof name);
    std::memcpy(grgszTextureName[i], grgszTextureName[j], sizeof name);
    std::memcpy(grgszTextureName[j], name, sizeof name);

    const char letter = grgchTextureType[i];
    grgchTextureType[i] = grgchTextureType[j];
    grgchTextureType[j] = letter;
}

void PM_SortTextures() {
    for (int i = 0; i < gcTextures; i++) {
        for (int j = i + 1; j < gcTextures; j++) {
            if (CompareNoCase(grgszTextureName[i], grgszTextureName[j], -1) > 0) PM_SwapTextures(i, j);
        }
    }
}

void PM_InitTextureTypes() {
    if (bTextureTypeInit) return;

    std::memset(grgszTextureName, 0, sizeof grgszTextureName);
    std::memset(grgchTextureType, 0, sizeof grgchTextureType);
    gcTextures = 0;

    const int file_size = pmove->file_size(kMaterialsFile);
    unsigned char* file = pmove->load_file(kMaterialsFile, kLoadMode, nullptr);
    if (!file) return;

    char line[kLineBufferSize];
    int position = 0;
    while (gcTextures < kMaxTextures &&
           pmove->read_line(file, file_size, &position, line, kLineReadSize) != nullptr) {
        line[kLineBufferSize - 1] = '\0';
        ReadMaterialLine(line);
    }

    pmove->free_file(file);
    PM_SortTextures();
    bTextureTypeInit = true;
}

char PM_FindTextureType(const char* name) {
    PM_ASSERT(pm_shared_initialized);
    if (!name) return kUnknownMaterial;

    int low = 0;
    int high = gcTextures - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = CompareNoCase(name, grgszTextureName[mid], kTextureNameMax - 1);
        if (order == 0) return grgchTextureType[mid];
        if (order > 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return kUnknownMaterial;
}

void PM_CatagorizeTextureType() {
    pmove->texture_name[0] = '\0';
    pmove->texture_type = kUnknownMaterial;

    const Vector start = pmove->origin;
    const Vector end = pmove->origin - Vector(0.0f, 0.0f, kTextureProbe);
    const char* name = pmove->trace_texture(pmove->ground_entity, start, end);
    if (!name) return;

    // Animated and random-tiling prefixes, then the special first characters.
    // A prefix never skips past the end of the name.
    if (*name == '-' || *name == '+') {
        name++;
        if (*name) name++;
    }
    if (*name == '{' || *name == '!' || *name == '~' || *name == ' ') name++;

    std::strncpy(pmove->texture_name, name, kTextureNameMax - 1);
    pmove->texture_name[kTextureNameMax - 1] = '\0';
    pmove->texture_type = PM_FindTextureType(pmove->texture_name);
}

int PM_MapTextureTypeStepType(char letter) {
    for (const MaterialStep& row : kMaterialSteps)
        if (row.letter == letter) return row.step;
    return STEP_CONCRETE;
}

void PM_PlayStepSound(int step, float volume) {
    pmove->step_left = !pmove->step_left;
    if (!pmove->run_functions) return;

    int r = pmove->random_long(0, 1) + pmove->step_left * 2;

    if (pmove->is_multiplayer && !pmove->settings->footsteps) return;
    const float flat_speed = Vector(pmove->velocity.x, pmove->velocity.y, 0.0f).Length();
    if (pmove->is_multiplayer && !g_onladder && flat_speed <= kMultiplayerSilentSpeed) return;

    if (step < STEP_CONCRETE || step > STEP_LADDER) step = STEP_CONCRETE;
    if (r < 0 || r > 3) r = 0;
    const char* sample = kStepSounds[step][r];

    if (step == STEP_TILE) {
        if (pmove->random_long(0, 4) == 0) sample = kTileExtraSound;
    } else if (step == STEP_WADE) {
        // Three of every four wade steps are heard.
        if (iSkipStep == 0) {
            iSkipStep++;
            return;
        }
        if (iSkipStep++ == 3) iSkipStep = 0;
    }

    pmove->play_sound(CHAN_BODY, sample, volume, ATTN_NORM, 0, PITCH_NORM);
}

void PM_UpdateStepSound() {
    if (pmove->step_sound_time > 0) return;
    if (pmove->flags & FL_FROZEN) return;

    PM_CatagorizeTextureType();

    const float speed = pmove->velocity.Length();
    const bool on_ladder = pmove->movetype == MOVETYPE_FLY;
    const bool ducked = (pmove->flags & FL_DUCKING) != 0;

    float walk_threshold = 120.0f, run_threshold = 210.0f;
    int extra_ms = 0;
    if (ducked || on_ladder) {
        walk_threshold = 60.0f;
        run_threshold = 80.0f;
        extra_ms = 100;
    }

    if (!(on_ladder || pmove->ground_entity != -1)) return;
    if (!(speed > 0.0f)) return;
    if (!(speed >= walk_threshold || pmove->step_sound_time == 0)) return;

    const bool walking = speed < run_threshold;
    const float height = pmove->hull_maxs[pmove->hull].z - pmove->hull_mins[pmove->hull].z;
    const Vector knee(pmove->origin.x, pmove->origin.y, pmove->origin.z - kKneeShare * height);
    const Vector feet(pmove->origin.x, pmove->origin.y, pmove->origin.z - kFeetShare * height);

    int step;
    const StepRule* rule;
    if (on_ladder) {
        step = STEP_LADDER;
        rule = &kLadderRule;
    } else if (pmove->point_contents(knee, nullptr) == CONTENTS_WATER) {
        step = STEP_WADE;
        rule = &kWadeRule;
    } else if (pmove->point_contents(feet, nullptr) == CONTENTS_WATER) {
        step = STEP_SLOSH;
        rule = &kSloshRule;
    } else {
        step = PM_MapTextureTypeStepType(pmove->texture_type);
        rule = pmove->texture_type == 'D' ? &kDirtRule : pmove->texture_type == 'V' ? &kVentRule : &kPlainRule;
    }

    float volume = walking ? rule->walk_volume : rule->run_volume;
    pmove->step_sound_time = (walking ? rule->walk_ms : rule->run_ms) + extra_ms;
    if (ducked) volume *= kDuckedStepVolume;
    PM_PlayStepSound(step, volume);
}

void PM_PlayWaterSounds() {
    const bool entered = pmove->old_waterlevel == 0 && pmove->waterlevel != 0;
    const bool left = pmove->old_waterlevel != 0 && pmove->waterlevel == 0;
    if (!entered && !left) return;

    const int pick = pmove->random_long(0, 3);
    if (pick < 0 || pick > 3) return;
    pmove->play_sound(CHAN_BODY, kWaterSounds[pick], 1.0f, ATTN_NORM, 0, PITCH_NORM);
}
