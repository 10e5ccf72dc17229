// Turns model and sprite descriptions into the file layout of
// common/studio.h, and checks a model file before the engine hands it out.
// Shared by the build's generator, the test host and the tests' fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace studio {

using Bytes = std::vector<std::uint8_t>;

// A model description (format: tools/model_gen.cpp) into model bytes.
// name goes into the header unless the text has a "name" line. False with
// "line N: reason" in error.
bool CompileModel(const std::string& text, const std::string& name, Bytes& out, std::string& error);

// The header name of model bytes (at most 64 characters).
std::string ModelName(const Bytes& model);

// A sprite file of that many frames.
Bytes SpriteFile(int frameCount);

// The sprite list: "NAME FRAMES" a line, '#' comments.
bool ParseSpriteList(const std::string& text, std::vector<std::pair<std::string, int>>& sprites,
                     std::string& error);

// True when every table of the model lies inside the bytes; the engine
// refuses anything else, so readers may trust offsets and counts (not the
// values inside the records).
bool CheckModel(const std::uint8_t* data, std::size_t size, std::string& error);

// Frames of a sprite file; 0 when the bytes are not one.
int SpriteFrames(const std::uint8_t* data, std::size_t size);

}  // namespace studio
