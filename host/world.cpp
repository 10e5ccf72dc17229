// Map compiling: parsed entity blocks become the level's entities and
// submodels. Nothing is kept from a map that fails at any step.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "world_internal.h"

namespace host {

namespace {

// The length test comes first, so "sky1" is not "sky" and a[i] stays in range. The casts matter
// because tolower is undefined for a negative char.
bool EqualsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Only a is lowered, so b must be given in lower case, as the words in kLiquidWords are.
bool ContainsNoCase(const std::string& a, const char* b) {
    std::string lower;
    for (char c : a) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(b) != std::string::npos;
}

struct NamedContents {
    const char* name;
    int contents;
};

// Whole names with their own contents.
const NamedContents kSpecialTextures[] = {
    {"sky", CONTENTS_SKY},
    {"clip", CONTENTS_CLIP},
    {"origin", CONTENTS_ORIGIN},
    {"translucent", CONTENTS_TRANSLUCENT},
};

// Liquids: the name after its "!" or "*".
const NamedContents kCurrents[] = {
    {"cur_0", CONTENTS_CURRENT_0},     {"cur_90", CONTENTS_CURRENT_90}, {"cur_180", CONTENTS_CURRENT_180},
    {"cur_270", CONTENTS_CURRENT_270}, {"cur_up", CONTENTS_CURRENT_UP}, {"cur_dwn", CONTENTS_CURRENT_DOWN},
};
// Searched in order and matched anywhere in the name, so a name holding both words is lava.
const NamedContents kLiquidWords[] = {
    {"lava", CONTENTS_LAVA},
    {"slime", CONTENTS_SLIME},
};

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// Overwrites the first entry with this key in place, or appends one. Get also answers with the
// first match, so it sees the new value.
void SetKey(MapEntity& ent, const std::string& key, const std::string& value) {
    for (MapKey& k : ent.keys) {
        if (k.key == key) {
            k.value = value;
            return;
        }
    }
    ent.keys.push_back({key, value});
}

std::string FormatVector(const Vector& v) {
    return mapfile::FormatNumber(v.x) + " " + mapfile::FormatNumber(v.y) + " " + mapfile::FormatNumber(v.z);
}

// "angle" reaches the module as "angles"; -1 and -2 are straight up and down.
std::string AnglesFromAngle(const std::string& value) {
    // Text that is not a number reads as 0 and gives "0 0 0". The exact comparisons work because a
    // float holds -1 and -2 exactly.
    const float yaw = static_cast<float>(std::strtod(value.c_str(), nullptr));
    if (yaw == -1.0f) return "-90 0 0";
    if (yaw == -2.0f) return "90 0 0";
    return "0 " + mapfile::FormatNumber(yaw) + " 0";
}

}  // namespace

namespace mapfile {

std::string FormatNumber(float value) {
    if (value == 0.0f) return "0";  // also turns -0 into 0
    char buf[48];
    // Nine significant digits are enough to bring back a finite float, so the loop ends with a
    // usable text. 0.1f already passes as "0.1" at six digits; 1234567 becomes 1.23457e+06 there,
    // reads back as 1234570, and needs the seventh digit.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    return buf;
}

}  // namespace mapfile

// The first entry wins when a key occurs twice. An absent key and an empty value both give "", and
// only Has tells them apart.
std::string MapEntity::Get(const std::string& key) const {
    for (const MapKey& k : keys)
        if (k.key == key) return k.value;
    return {};
}

bool MapEntity::Has(const std::string& key) const {
    for (const MapKey& k : keys)
        if (k.key == key) return true;
    return false;
}

// Accepts nothing but digits after the star: "*12" gives 12, while "*", "*-1" and "*1a" give -1.
int World::SubmodelNumber(const char* modelName) {
    if (!modelName || modelName[0] != '*' || modelName[1] == '\0') return -1;
    int n = 0;
    for (const char* c = modelName + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        n = n * 10 + (*c - '0');
        // Checked after each digit, so n is at most 1000000 before the next multiplication and
        // cannot overflow an int.
        if (n > 1000000) return -1;
    }
    return n;
}

bool World::HullBox(int hullNumber, Vector& mins, Vector& maxs) {
    struct Hull {
        Vector mins, maxs;
    };
    // Indexed by hull number, with corners relative to the entity's origin: hull 1 is 32 units
    // wide and 72 high.
    static const Hull kHulls[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{-16, -16, -36}, {16, 16, 36}},
        {{-32, -32, -32}, {32, 32, 32}},
        {{-16, -16, -18}, {16, 16, 18}},
    };
    if (hullNumber < 0 || hullNumber > 3) {
        mins = maxs = Vector();
        return false;
    }
    mins = kHulls[hullNumber].mins;
    maxs = kHulls[hullNumber].maxs;
    return true;
}

// Whole special names are tried first, then the liquid prefix. A current must match completely but
// lava and slime may be part of the name, so "!cur_90" is a current, "*LAVA2" is lava and
// "!cur_900" falls through to water.
int World::TextureContents(const std::string& texture) {
    for (const NamedContents& s : kSpecialTextures)
        if (EqualsNoCase(texture, s.name)) return s.contents;
    if (!texture.empty() && (texture[0] == '!' || texture[0] == '*')) {
        const std::string rest = texture.substr(1);
        for (const NamedContents& c : kCurrents)
            if (EqualsNoCase(rest, c.name)) return c.contents;
        for (const NamedContents& w : kLiquidWords)
            if (ContainsNoCase(rest, w.name)) return w.contents;
        return CONTENTS_WATER;
    }
    return CONTENTS_SOLID;
}

// hitGroupOf is left alone, so a callback set once survives loading another level.
void World::Clear() {
    entities_.clear();
    submodels_.clear();
    contentsEntities.clear();
}

// Works in local lists and moves them into the members only at the end. As the old level is
// cleared first, every early return leaves the world empty.
bool World::Load(const std::string& text, const std::string& fileName, std::string& error) {
    Clear();
    error.clear();
    std::vector<mapfile::RawEntity> raw;
    if (!mapfile::Parse(text, fileName, raw, error)) return false;

    int worldIndex = -1;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool isWorld = false;
        for (const MapKey& k : raw[i].keys)
            if (k.key == "classname" && k.value == "worldspawn") isWorld = true;
        if (!isWorld) continue;
        if (worldIndex >= 0) {
            error = Where(fileName, raw[i].line) + "a second worldspawn";
            return false;
        }
        worldIndex = static_cast<int>(i);
    }
    if (worldIndex < 0) {
        error = Where(fileName, raw.empty() ? 1 : raw[0].line) + "no worldspawn";
        return false;
    }

    // The world is entity 0 and model "*0" wherever it stands in the file.
    std::vector<std::size_t> order{static_cast<std::size_t>(worldIndex)};
    // The other entities keep their file order, which fixes the numbers their brush models get.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (static_cast<int>(i) != worldIndex) order.push_back(i);

    std::vector<MapEntity> entities;
    // Slot 0 is reserved for the world even if it has no brushes, so the first brush entity is
    // "*1".
    std::vector<Submodel> submodels(1);
    for (std::size_t index : order) {
        const mapfile::RawEntity& src = raw[index];
        const bool isWorld = static_cast<int>(index) == worldIndex;
        MapEntity ent;
        ent.line = src.line;
        for (const MapKey& k : src.keys) {
            if (k.key == "angle")
                ent.keys.push_back({"angles", AnglesFromAngle(k.value)});
            else
                ent.keys.push_back(k);
        }

        if (!src.brushes.empty()) {
            Submodel model;
            bool haveOrigin = false;
            for (const mapfile::RawBrush& rb : src.brushes) {
                Brush b;
                b.planes = rb.planes;
                b.line = rb.line;
                b.contents = CONTENTS_SOLID;
                // The first face with special contents settles the whole brush: one "clip" face
                // among five ordinary ones makes a clip brush.
                for (const Plane& p : b.planes) {
                    const int c = TextureContents(p.texture);
                    if (c != CONTENTS_SOLID) {
                        b.contents = c;
                        break;
                    }
                }
                b.clip = b.contents == CONTENTS_CLIP;
                // Must run before the origin case below, which takes its centre from the bounds
                // computed here.
                if (!mapfile::BuildBrushGeometry(b)) {
                    error = Where(fileName, rb.line) + "brush does not enclose a volume";
                    return false;
                }
                if (b.contents == CONTENTS_ORIGIN) {
                    // Only the first one counts; the world has no centre to mark.
                    if (!haveOrigin && !isWorld) {
                        // The centre is the middle of the bounds: corners (0 0 0) and (16 16 32)
                        // give (8 8 16).
                        model.origin = (b.mins + b.maxs) * 0.5f;
                        haveOrigin = true;
                    }
                    continue;
                }
                model.brushes.push_back(std::move(b));
            }
            // Done after the brush loop because the origin brush may stand after the brushes it
            // moves.
            if (haveOrigin) {
                const Vector o = model.origin;
                for (Brush& b : model.brushes) {
                    // Moving a plane by -o lowers its distance by normal . o: with normal (1 0 0),
                    // dist 100 and o (96 0 0), the new dist is 4. Planes, corners and bounds must
                    // all shift together.
                    for (Plane& p : b.planes) p.dist -= DotProduct(p.normal, o);
                    for (Vector& v : b.vertices) v -= o;
                    b.mins -= o;
                    b.maxs -= o;
                }
                SetKey(ent, "origin", FormatVector(o));
            }
            for (std::size_t i = 0; i < model.brushes.size(); ++i) {
                const Brush& b = model.brushes[i];
                for (int a = 0; a < 3; ++a) {
                    // The first brush sets the bounds outright. Growing them from zero instead
                    // would stretch a model spanning 10 to 20 so that it began at 0.
                    if (i == 0 || b.mins[a] < model.mins[a]) model.mins[a] = b.mins[a];
                    if (i == 0 || b.maxs[a] > model.maxs[a]) model.maxs[a] = b.maxs[a];
                }
            }
            if (isWorld) {
                submodels[0] = std::move(model);
            } else {
                // The size before push_back is the index the model is about to get, so the key
                // must be set first.
                SetKey(ent, "model", "*" + std::to_string(submodels.size()));
                submodels.push_back(std::move(model));
            }
        }
        entities.push_back(std::move(ent));
    }

    entities_ = std::move(entities);
    submodels_ = std::move(submodels);
    return true;
}

}  // namespace host
