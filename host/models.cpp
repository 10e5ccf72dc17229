// Studio models and sprites: loading, the stand-in for a missing model, and
// the engine operations that read them.
#include "models.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "common/const.h"
#include "engine_ops_internal.h"
#include "geometry.h"
#include "runtime.h"
#include "studio_compiler.h"

#ifndef SORREL_GENERATED_GAME_DIR
#define SORREL_GENERATED_GAME_DIR ""
#endif

namespace host {

namespace {

// Loads studio models and sprites by name, keeps them for the life of the process, and answers
// questions about them: frame counts, bone and attachment places, and the hit group a line meets.
// An entity's model index leads to a name, and Load turns that name into a cached record whose
// bytes the other functions read in place through a StudioHeader pointer. Frame converts points
// between the entity's model space and the world. FillModelOperations must run before the engine
// table's model slots or the world's hit-group hook are used.
struct LoadedModel {
    std::vector<std::uint8_t> bytes;  // a studio model's file (checked), else empty
    int frames = 1;                   // sprite frames or studio bodies
};

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The length test comes first, since s.size() - n would wrap around for a name shorter than
    // the ending. The match is case-sensitive.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int StudioBodies(const std::vector<std::uint8_t>& bytes) {
    StudioHeader h;
    std::memcpy(&h, bytes.data(), sizeof(h));
    int bodies = 1;
    for (int i = 0; i < h.bodyPartCount; ++i) {
        StudioBodyPart part;
        std::memcpy(&part, bytes.data() + h.bodyPartOffset + static_cast<std::size_t>(i) * sizeof(part), sizeof(part));
        // Parts with one model or fewer do not change the product: counts 2, 1 and 3 give 6. The
        // division tests for overflow before multiplying, and a part that would overflow an int is
        // left out.
        if (part.modelCount > 1 && bodies <= 0x7FFFFFFF / part.modelCount) bodies *= part.modelCount;
    }
    return bodies;
}

LoadedModel LoadStudio(Runtime& r, const std::string& name) {
    LoadedModel m;
    std::string data, why = "not found";
    if (r.files.Read(name, data)) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
        // The bytes are copied because p points into data, which ends with this function. Empty
        // bytes afterwards mean the file was either not read or not accepted.
        if (studio::CheckModel(p, data.size(), why)) m.bytes.assign(p, p + data.size());
    }
    if (m.bytes.empty()) {
        std::string error;
        studio::CompileModel("sequence idle frames 1\n", name, m.bytes, error);
        r.log.ConsoleMessage(at_warning, "model \"" + name + "\": " + why + "; using a one-frame idle stand-in\n");
    }
    m.frames = StudioBodies(m.bytes);
    return m;
}

LoadedModel LoadSprite(Runtime& r, const std::string& name) {
    LoadedModel m;
    std::string data;
    if (r.files.Read(name, data)) {
        const int frames = studio::SpriteFrames(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        // A sprite that cannot be read or has no positive frame count keeps the default of 1,
        // without a warning.
        if (frames > 0) m.frames = frames;
    }
    return m;
}

// Files do not change while the process runs; each is read once.
const LoadedModel* Load(const std::string& name) {
    // Map nodes do not move when others are added, so the pointers given out, and the headers
    // inside them, stay valid while the map lives. Failed loads are cached too: a file that
    // appears later is not picked up. Names with neither ending get an entry with no bytes and one
    // frame.
    static std::map<std::string, LoadedModel> cache;
    const auto found = cache.find(name);
    if (found != cache.end()) return &found->second;
    Runtime& r = R();
    LoadedModel m;
    if (EndsWith(name, ".mdl")) m = LoadStudio(r, name);
    else if (EndsWith(name, ".spr")) m = LoadSprite(r, name);
    return &cache.emplace(name, std::move(m)).first->second;
}

const std::string* ModelNameOf(const edict_s* e) {
    Runtime& r = R();
    // NumberOf is asked before e->free is read, so a pointer that has no edict number is turned
    // away without being dereferenced.
    if (!e || r.edicts.NumberOf(e) < 0 || e->free) return nullptr;
    return r.precache.ModelName(e->vars.modelindex);
}

template <class T>
bool Record(const StudioHeader* h, std::int32_t count, std::int32_t offset, int index, T& out) {
    // On false, out is left untouched, so callers must test the result before using it. A null
    // header is accepted, which lets them pass on an entity without a model.
    if (!h || index < 0 || index >= count) return false;
    // Copied rather than cast, since nothing here guarantees that the offset is aligned for T.
    std::memcpy(&out, reinterpret_cast<const std::uint8_t*>(h) + offset + static_cast<std::size_t>(index) * sizeof(T),
                sizeof(T));
    return true;
}

// The model frame of an entity: x forward, y left, z up, turned by its angles.
struct Frame {
    double axis[3][3];  // forward, left, up in world space
    double origin[3];

    explicit Frame(const edict_s* e) {
        const Axes<double> axes = AnglesToAxes<double>(e->vars.angles);
        for (int i = 0; i < 3; ++i) {
            axis[0][i] = axes.forward[i];
            // The engine's angle vectors give right, while model space has y to the left.
            axis[1][i] = -axes.right[i];
            axis[2][i] = axes.up[i];
            origin[i] = e->vars.origin[i];
        }
    }
    Vector ToWorld(const float* p) const {
        Vector w;
        for (int i = 0; i < 3; ++i)
            w[i] = static_cast<float>(origin[i] + axis[0][i] * p[0] + axis[1][i] * p[1] + axis[2][i] * p[2]);
        return w;
    }
    // The reverse of ToWorld: the axes are perpendicular and of unit length, so a dot product with
    // each one undoes the rotation and no matrix inverse is needed.
    void ToLocal(const Vector& w, double* out) const {
        const double d[3] = {w.x - origin[0], w.y - origin[1], w.z - origin[2]};
        for (int k = 0; k < 3; ++k) out[k] = axis[k][0] * d[0] + axis[k][1] * d[1] + axis[k][2] * d[2];
    }
};

// Where the line a + t (b - a), t in [0, 1], enters the box; false when it misses.
bool EnterBox(const double* a, const double* b, const float* mins, const float* maxs, double& enter) {
    // t0 and t1 bound the part of the line inside all the slabs seen so far. On one axis, going
    // from 0 to 10 through a box from 4 to 6 narrows them to 0.4 and 0.6, and enter becomes 0.4. A
    // start inside the box gives 0.
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double d = b[k] - a[k];
        // A line parallel to this pair of faces would mean dividing by almost zero; it misses if
        // it starts outside them, and otherwise this axis sets no bound.
        if (std::fabs(d) < 1e-12) {
            if (a[k] < mins[k] || a[k] > maxs[k]) return false;
            continue;
        }
        double lo = (mins[k] - a[k]) / d, hi = (maxs[k] - a[k]) / d;
        // When the line runs toward lower coordinates it meets the maxs face first, so the two
        // crossings are swapped.
        if (lo > hi) std::swap(lo, hi);
        if (lo > t0) t0 = lo;
        if (hi < t1) t1 = hi;
        if (t0 > t1) return false;
    }
    enter = t0;
    return true;
}

void PlaceOf(edict_s* e, bool attachment, int n, float* origin, float* angles) {
    Runtime& r = R();
    const bool valid = e && r.edicts.NumberOf(e) >= 0 && !e->free;
    const StudioHeader* h = valid ? StudioModelOf(e) : nullptr;
    const float zero[3] = {0.f, 0.f, 0.f};
    // Stays at zero for an entity without a model or with an index out of range, so the answer is
    // then the entity's own origin.
    const float* offset = zero;
    StudioBone bone;
    StudioAttachment point;
    if (attachment && Record(h, h ? h->attachmentCount : 0, h ? h->attachmentOffset : 0, n, point)) offset = point.offset;
    if (!attachment && Record(h, h ? h->boneCount : 0, h ? h->boneOffset : 0, n, bone)) offset = bone.position;
    const Vector at = valid ? Frame(e).ToWorld(offset) : Vector();
    for (int i = 0; i < 3; ++i) {
        // Either output may be null when the caller wants only the other. An invalid entity yields
        // zeros in both.
        if (origin) origin[i] = at[i];
        if (angles) angles[i] = valid ? e->vars.angles[i] : 0.f;
    }
}

// The header lies in the shared cache, so a write through this pointer would show in each entity
// that uses the same model.
void* GetStudioHeader(edict_s* e) { return const_cast<StudioHeader*>(StudioModelOf(e)); }

int ModelFrameCount(int modelIndex) {
    const std::string* name = R().precache.ModelName(modelIndex);
    return name ? ModelFrames(*name) : 1;
}

void GetModelBonePosition(edict_s* e, int bone, float* origin, float* angles) { PlaceOf(e, false, bone, origin, angles); }
void GetModelAttachment(edict_s* e, int n, float* origin, float* angles) { PlaceOf(e, true, n, origin, angles); }

}  // namespace

const StudioHeader* StudioModel(const std::string& name) {
    const LoadedModel* m = Load(name);
    return m->bytes.empty() ? nullptr : reinterpret_cast<const StudioHeader*>(m->bytes.data());
}

const StudioHeader* StudioModelOf(const edict_s* e) {
    const std::string* name = ModelNameOf(e);
    return name ? StudioModel(*name) : nullptr;
}

int ModelFrames(const std::string& name) { return Load(name)->frames; }

// Does no check of its own: e must be a live edict, as its angles and origin are read directly.
Vector ModelPointToWorld(const edict_s* e, const float* point) { return Frame(e).ToWorld(point); }

int StudioHitGroup(const edict_s* e, const Vector& start, const Vector& end) {
    const StudioHeader* h = StudioModelOf(e);
    if (!h || h->hitBoxCount <= 0) return 0;
    // Reading e is fine from here on, because a non-null header means ModelNameOf has already
    // accepted the edict.
    const Frame frame(e);
    double a[3], b[3];
    frame.ToLocal(start, a);
    frame.ToLocal(end, b);
    // Hit boxes are laid out for the standing hull. A ducked entity's body
    // is squeezed into the ducked hull: the line is mapped back into the
    // standing layout, so a ducked head is hit where it is now.
    if (e->vars.flags & FL_DUCKING) {
        Vector standMins, standMaxs, duckMins, duckMaxs;
        World::HullBox(human_hull, standMins, standMaxs);
        World::HullBox(head_hull, duckMins, duckMaxs);
        // Only height is remapped, from the ducked hull's centre and height to the standing one's.
        // For hulls 36 and 72 units high, both centred on 0, scale is 2 and a point at z 15 is
        // tested at z 30. The mapping is linear, so the line stays straight.
        const double scale = static_cast<double>(standMaxs.z - standMins.z) / static_cast<double>(duckMaxs.z - duckMins.z);
        const double duckCentre = 0.5 * static_cast<double>(duckMins.z + duckMaxs.z);
        const double standCentre = 0.5 * static_cast<double>(standMins.z + standMaxs.z);
        a[2] = (a[2] - duckCentre) * scale + standCentre;
        b[2] = (b[2] - duckCentre) * scale + standCentre;
    }
    int group = 0;
    // Above the largest value EnterBox can give, which is 1, so the first box crossed is taken.
    // The strict comparison below lets the earlier box win a tie.
    double nearest = 2.0;
    for (int i = 0; i < h->hitBoxCount; ++i) {
        StudioHitBox box;
        // The result needs no test: h is not null and the loop keeps i within the count.
        Record(h, h->hitBoxCount, h->hitBoxOffset, i, box);
        double enter = 0.0;
        if (EnterBox(a, b, box.mins, box.maxs, enter) && enter < nearest) {
            nearest = enter;
            group = box.group;
        }
    }
    return group;
}

void FillModelOperations(enginefuncs_s& t) {
    t.GetStudioHeader = GetStudioHeader;
    t.ModelFrameCount = ModelFrameCount;
    t.GetModelBonePosition = GetModelBonePosition;
    t.GetModelAttachment = GetModelAttachment;

    Runtime& r = R();
    // The build's generated models and sprites stand behind the game
    // directory, so that any game directory (a test's too) has them.
    if (SORREL_GENERATED_GAME_DIR[0] != '\0') r.files.AddSearchDir(SORREL_GENERATED_GAME_DIR);
    r.world.hitGroupOf = [](const edict_s* hit, const Vector& start, const Vector& end) {
        return StudioHitGroup(hit, start, end);
    };
}

}  // namespace host
