// Map text for tests, in a few lines: rooms, boxes, liquids, ladders and
// entities. The result is ordinary .map text that World::Load compiles.
// Key values cannot hold '"' or a line break (the format has no escapes).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/vector.h"

namespace host {

class MapBuilder {
public:
    using Keys = std::vector<std::pair<std::string, std::string>>;

    MapBuilder();
    // worldspawn keys (the world itself is always the first entity).
    MapBuilder& WorldKey(const std::string& key, const std::string& value);
    // A hollow room: six walls of the given thickness around the inside box.
    MapBuilder& Room(const Vector& insideMins, const Vector& insideMaxs, const std::string& texture = "wall",
                     float thickness = 16.0f);
    // A solid axis-aligned world brush.
    MapBuilder& Box(const Vector& mins, const Vector& maxs, const std::string& texture = "wall");
    // A world wedge with a real slope face: the top rises along +x from
    // mins.z at x = mins.x to maxs.z at x = maxs.x; its back (x = maxs.x) is a wall.
    MapBuilder& Ramp(const Vector& mins, const Vector& maxs, const std::string& texture = "wall");
    // Liquid volumes (texture names "!water", "!slime", "!lava", "!cur_90", ...).
    MapBuilder& Liquid(const Vector& mins, const Vector& maxs, const std::string& texture = "!water");
    // A func_ladder brush entity, textured "!ladder" so its brush never stops
    // a trace; its contents come from the skin the runtime gives it.
    MapBuilder& Ladder(const Vector& mins, const Vector& maxs);
    // A world brush that stops box traces only ("clip").
    MapBuilder& Clip(const Vector& mins, const Vector& maxs);
    MapBuilder& PointEntity(const std::string& className, const Vector& origin, const Keys& keys = {});
    MapBuilder& BrushEntity(const std::string& className, const Vector& mins, const Vector& maxs,
                            const Keys& keys = {}, const std::string& texture = "wall");
    // A brush entity that turns about centre: its box and a small "origin"
    // brush there, which the compiler makes the entity's origin.
    MapBuilder& BrushEntityAbout(const std::string& className, const Vector& mins, const Vector& maxs,
                                 const Vector& centre, const Keys& keys = {}, const std::string& texture = "wall");
    // One brush entity made of several boxes (its bounds hold gaps).
    MapBuilder& BrushEntity(const std::string& className, const std::vector<std::pair<Vector, Vector>>& boxes,
                            const Keys& keys = {}, const std::string& texture = "wall");
    std::string Text() const;

private:
    static std::string BoxBrush(const Vector& mins, const Vector& maxs, const std::string& texture);
    Keys worldKeys_;
    std::vector<std::string> worldBrushes_;
    std::vector<std::string> entities_;
};

}  // namespace host
