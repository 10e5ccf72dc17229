// Pieces shared by the map parser, the compiler and the collision code.
#pragma once

#include <string>
#include <vector>

#include "world.h"

namespace host {
namespace mapfile {

struct RawBrush {
    std::vector<Plane> planes;  // one per face, normal from the three points
    int line = 0;
};

struct RawEntity {
    std::vector<MapKey> keys;
    std::vector<RawBrush> brushes;
    int line = 0;
};

// Parses map text into entity blocks; planes are built (and checked) here.
// False with "FILE:LINE: reason" in error.
bool Parse(const std::string& text, const std::string& fileName, std::vector<RawEntity>& out, std::string& error);

// Fills a brush's corners and bounds from its planes; false when the planes
// enclose no volume or leave it open.
bool BuildBrushGeometry(Brush& brush);

// Shortest text that reads back as the same float ("16", "0.5", "-90").
std::string FormatNumber(float value);

}  // namespace mapfile
}  // namespace host
