// sorrel_modelgen: builds model and sprite files from text descriptions.
//
//   sorrel_modelgen GAME OUT         GAME/models/*.txt into OUT/models/, and the
//                                    sprite list GAME/sprites/sprites.txt into OUT/sprites/
//   sorrel_modelgen --model IN OUT   one model description into the file OUT
//
// A model description is one statement a line; '#' starts a comment.
//   name TEXT                      header name, and the file name under
//                                  models/ (default: the description's name
//                                  with .mdl); 64 characters at most
//   eyes X Y Z                     eye position
//   bone NAME PARENT X Y Z         PARENT: an earlier bone's name or -1
//   controller NUMBER BONE TYPE START END [REST]
//                                  TYPE: x y z xr yr zr or a number (any
//                                  rotation bit makes it an angle)
//   bodypart NAME MODELS [base B]  base: the product of the earlier parts'
//                                  model counts unless given
//   sequence LABEL [frames N] [fps F] [loop] [activity A] [weight W]
//            [move X Y Z] [box X Y Z X Y Z] [blend 0|1 TYPE START END]
//            [nodes ENTRY EXIT] [nodeflags F]
//                                  defaults: 1 frame, 10 fps, weight 1 when
//                                  an activity is given; a label of exactly
//                                  32 characters is stored unterminated
//   event FRAME NUMBER [OPTIONS]   an event of the last sequence
//   nodes COUNT                    a COUNT x COUNT transition table, all 0
//   route NODE GOAL NEXT           from NODE towards GOAL's entry go to NEXT
//   hitbox BONE GROUP X Y Z X Y Z  a box in the model's frame and its hit group
//   attachment NAME BONE X Y Z     a point in the model's frame
// The sprite list: "NAME FRAMES" a line, NAME relative to sprites/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "studio_compiler.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteBytes(const std::filesystem::path& path, const studio::Bytes& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Sprites(const std::string& listPath, const std::string& dir) {
    std::string text, error;
    std::vector<std::pair<std::string, int>> sprites;
    if (!ReadText(listPath, text)) return 0;  // a game without sprites
    if (!studio::ParseSpriteList(text, sprites, error)) {
        std::fprintf(stderr, "%s: %s\n", listPath.c_str(), error.c_str());
        return 1;
    }
    for (const auto& [name, frames] : sprites) {
        if (!WriteBytes(std::filesystem::path(dir) / name, studio::SpriteFile(frames))) {
            std::fprintf(stderr, "%s/%s: cannot write\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}

// outDir empty: write to outPath; else to outDir/<header name>.
int Model(const std::string& inPath, const std::string& outPath, const std::string& outDir) {
    std::string text, error;
    if (!ReadText(inPath, text)) {
        std::fprintf(stderr, "%s: cannot read\n", inPath.c_str());
        return 1;
    }
    studio::Bytes bytes;
    const std::filesystem::path in(inPath);
    const std::string name = outDir.empty() ? std::filesystem::path(outPath).filename().string()
                                            : in.stem().string() + ".mdl";
    if (!studio::CompileModel(text, name, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", inPath.c_str(), error.c_str());
        return 1;
    }
    const std::string fileName = studio::ModelName(bytes);
    if (!outDir.empty() && (fileName.empty() || fileName.find('/') != std::string::npos ||
                            fileName.find("..") != std::string::npos)) {
        std::fprintf(stderr, "%s: the name \"%s\" is not a file name\n", inPath.c_str(), fileName.c_str());
        return 1;
    }
    const std::filesystem::path target =
        outDir.empty() ? std::filesystem::path(outPath) : std::filesystem::path(outDir) / fileName;
    if (!WriteBytes(target, bytes)) {
        std::fprintf(stderr, "%s: cannot write\n", target.string().c_str());
        return 1;
    }
    return 0;
}

int Game(const std::string& gameDir, const std::string& outDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> descriptions;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(gameDir) / "models", ec))
        if (entry.path().extension() == ".txt") descriptions.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "%s/models: %s\n", gameDir.c_str(), ec.message().c_str());
        return 1;
    }
    int status = 0;
    for (const fs::path& d : descriptions)
        if (Model(d.string(), std::string(), (fs::path(outDir) / "models").string()) != 0) status = 1;
    if (Sprites((fs::path(gameDir) / "sprites" / "sprites.txt").string(), (fs::path(outDir) / "sprites").string()) != 0)
        status = 1;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--model") return Model(argv[2], argv[3], std::string());
    if (argc == 3) return Game(argv[1], argv[2]);
    std::fprintf(stderr, "usage: sorrel_modelgen GAME OUT | --model IN OUT\n");
    return 2;
}
