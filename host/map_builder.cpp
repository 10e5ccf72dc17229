// Writes .map text in the convention World::Load reads: for each face the
// points p1 p2 p3 run clockwise seen from outside.
#include "map_builder.h"

#include <string>

#include "world_internal.h"

namespace host {

namespace {

// Builds map source text piece by piece: the chained calls turn boxes, ramps and entities into
// finished text blocks, and Text() joins them at the end. World keys, world brushes and other
// entities collect in three separate lists, so calls for different lists may be mixed freely,
// while the order within a list is kept. The helpers stack up: numbers into points, points into
// faces, faces into brushes. Sizes are not checked here, so a box without volume is written like
// one with volume.
std::string Num(float v) { return mapfile::FormatNumber(v); }

std::string Point(const Vector& p) { return "( " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + " )"; }

// The parser reads a bare texture name up to the next blank, so "{grate" can go out as it is,
// while a name with a space or tab needs quotes to stay one word.
std::string TextureWord(const std::string& texture) {
    for (char c : texture) {
        if (c == ' ' || c == '\t') return "\"" + texture + "\"";
    }
    return texture;
}

// The five closing numbers fill the alignment part of a face. The parser insists on them but drops
// their values.
std::string Face(const Vector& p1, const Vector& p2, const Vector& p3, const std::string& texture) {
    return Point(p1) + " " + Point(p2) + " " + Point(p3) + " " + TextureWord(texture) + " 0 0 0 1 1\n";
}

// The six faces of a box, by outward normal.
std::string BoxFace(const Vector& a, const Vector& b, int axis, bool positive, const std::string& texture) {
    // Axis and sign fold into one case number: axis 1 with positive true gives 3, the +y face.
    // Point order decides which way a face looks, because the parser takes its normal from (p3 -
    // p1) x (p2 - p1); for +x that is (0, dy, 0) x (0, 0, dz) = (dy*dz, 0, 0). Swapping p2 and p3
    // would turn the face inward.
    switch (axis * 2 + (positive ? 1 : 0)) {
        case 0:  // -x
            return Face({a.x, a.y, a.z}, {a.x, b.y, a.z}, {a.x, a.y, b.z}, texture);
        case 1:  // +x
            return Face({b.x, a.y, a.z}, {b.x, a.y, b.z}, {b.x, b.y, a.z}, texture);
        case 2:  // -y
            return Face({a.x, a.y, a.z}, {a.x, a.y, b.z}, {b.x, a.y, a.z}, texture);
        case 3:  // +y
            return Face({a.x, b.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, b.z}, texture);
        case 4:  // -z
            return Face({a.x, a.y, a.z}, {b.x, a.y, a.z}, {a.x, b.y, a.z}, texture);
        default:  // +z
            return Face({a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, a.y, b.z}, texture);
    }
}

std::string KeyLine(const std::string& key, const std::string& value) { return "\"" + key + "\" \"" + value + "\"\n"; }

std::string VectorText(const Vector& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

}  // namespace

MapBuilder::MapBuilder() = default;

MapBuilder& MapBuilder::WorldKey(const std::string& key, const std::string& value) {
    // Appended, not replaced: a key given twice is written twice, in call order.
    worldKeys_.emplace_back(key, value);
    return *this;
}

// Each mins component must lie below its maxs. With no size on an axis, say mins.x == maxs.x, the
// side faces get coinciding points and the parser refuses them as collinear.
std::string MapBuilder::BoxBrush(const Vector& mins, const Vector& maxs, const std::string& texture) {
    std::string text = "{\n";
    for (int axis = 0; axis < 3; ++axis) {
        text += BoxFace(mins, maxs, axis, false, texture);
        text += BoxFace(mins, maxs, axis, true, texture);
    }
    return text + "}\n";
}

MapBuilder& MapBuilder::Room(const Vector& in0, const Vector& in1, const std::string& texture, float t) {
    // The six slabs touch without overlapping: floor and ceiling cover the whole outer footprint,
    // the x walls the full outer depth between them, and the y walls fill what is left. An inside
    // of 0 0 0 to 256 256 128 with t = 16 gives a floor from -16 -16 -16 to 272 272 0 and a -y
    // wall from 0 -16 0 to 256 0 128.
    const Vector out0 = in0 - Vector(t, t, t), out1 = in1 + Vector(t, t, t);
    Box({out0.x, out0.y, out0.z}, {out1.x, out1.y, in0.z}, texture);  // floor
    Box({out0.x, out0.y, in1.z}, {out1.x, out1.y, out1.z}, texture);  // ceiling
    Box({out0.x, out0.y, in0.z}, {in0.x, out1.y, in1.z}, texture);    // -x wall
    Box({in1.x, out0.y, in0.z}, {out1.x, out1.y, in1.z}, texture);    // +x wall
    Box({in0.x, out0.y, in0.z}, {in1.x, in0.y, in1.z}, texture);      // -y wall
    Box({in0.x, in1.y, in0.z}, {in1.x, out1.y, in1.z}, texture);      // +y wall
    return *this;
}

MapBuilder& MapBuilder::Box(const Vector& mins, const Vector& maxs, const std::string& texture) {
    worldBrushes_.push_back(BoxBrush(mins, maxs, texture));
    return *this;
}

MapBuilder& MapBuilder::Ramp(const Vector& a, const Vector& b, const std::string& texture) {
    // Five faces are enough: the slope reaches down to the bottom at the low x edge, so there is
    // no front face. For 0 0 0 to 64 64 32 its normal points along (-1, 0, 2), up and back towards
    // low x.
    std::string text = "{\n";
    text += BoxFace(a, b, 2, false, texture);  // bottom
    text += BoxFace(a, b, 0, true, texture);   // back wall, x = maxs.x
    text += BoxFace(a, b, 1, false, texture);  // sides
    text += BoxFace(a, b, 1, true, texture);
    // The slope through the low front edge and the high back edge.
    text += Face({a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, a.y, b.z}, texture);
    worldBrushes_.push_back(text + "}\n");
    return *this;
}

MapBuilder& MapBuilder::Liquid(const Vector& mins, const Vector& maxs, const std::string& texture) {
    // Built exactly like a solid box; the texture name is all that sets a liquid apart in the
    // text.
    return Box(mins, maxs, texture);
}

MapBuilder& MapBuilder::Clip(const Vector& mins, const Vector& maxs) { return Box(mins, maxs, "clip"); }

MapBuilder& MapBuilder::Ladder(const Vector& mins, const Vector& maxs) {
    return BrushEntity("func_ladder", mins, maxs, {}, "!ladder");
}

MapBuilder& MapBuilder::PointEntity(const std::string& className, const Vector& origin, const Keys& keys) {
    // The origin is written ahead of the caller's keys, so an "origin" among those comes out as a
    // second line.
    std::string text = "{\n" + KeyLine("classname", className) + KeyLine("origin", VectorText(origin));
    for (const auto& kv : keys) text += KeyLine(kv.first, kv.second);
    entities_.push_back(text + "}\n");
    return *this;
}

MapBuilder& MapBuilder::BrushEntity(const std::string& className, const Vector& mins, const Vector& maxs,
                                    const Keys& keys, const std::string& texture) {
    std::string text = "{\n" + KeyLine("classname", className);
    for (const auto& kv : keys) text += KeyLine(kv.first, kv.second);
    entities_.push_back(text + BoxBrush(mins, maxs, texture) + "}\n");
    return *this;
}

MapBuilder& MapBuilder::BrushEntityAbout(const std::string& className, const Vector& mins, const Vector& maxs,
                                         const Vector& centre, const Keys& keys, const std::string& texture) {
    std::string text = "{\n" + KeyLine("classname", className);
    for (const auto& kv : keys) text += KeyLine(kv.first, kv.second);
    text += BoxBrush(mins, maxs, texture);
    // A 4-unit cube around the turning point: centre 0 0 64 gives -2 -2 62 to 2 2 66.
    text += BoxBrush(centre - Vector(2, 2, 2), centre + Vector(2, 2, 2), "origin");
    entities_.push_back(text + "}\n");
    return *this;
}

MapBuilder& MapBuilder::BrushEntity(const std::string& className, const std::vector<std::pair<Vector, Vector>>& boxes,
                                    const Keys& keys, const std::string& texture) {
    std::string text = "{\n" + KeyLine("classname", className);
    for (const auto& kv : keys) text += KeyLine(kv.first, kv.second);
    // An empty list of boxes leaves an entity with keys but no brushes.
    for (const auto& box : boxes) text += BoxBrush(box.first, box.second, texture);
    entities_.push_back(text + "}\n");
    return *this;
}

std::string MapBuilder::Text() const {
    // The world block opens the text whatever order the calls came in. Nothing is consumed, so the
    // builder can be extended and asked for its text again.
    std::string text = "{\n" + KeyLine("classname", "worldspawn");
    for (const auto& kv : worldKeys_) text += KeyLine(kv.first, kv.second);
    for (const std::string& b : worldBrushes_) text += b;
    text += "}\n";
    for (const std::string& e : entities_) text += e;
    return text;
}

}  // namespace host
