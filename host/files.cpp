// The game directory. Every name is checked before it reaches the file
// system, so a map key, a cvar or a script cannot reach outside it.
#include "files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace host {

namespace fs = std::filesystem;

// Turns relative names into paths below a game directory and reads, writes or appends whole files
// there. The public operations that open a file pass its name through IsSafeName first and answer
// false or null when it is refused. Reads then go through ReadPath, which can fall back to the
// search directories, while Write and Append join the name to gameDir_ alone. No file stays open
// and no path is cached between calls, so a new directory counts from the next call on.
Files::Files(std::string gameDir) : gameDir_(std::move(gameDir)) {}

void Files::SetGameDir(const std::string& dir) { gameDir_ = dir; }

bool Files::IsSafeName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    // The two dots are refused anywhere, so "a..b.txt" fails just as "../x" does.
    if (std::strstr(name, "..") != nullptr) return false;
    for (const char* p = name; *p != '\0'; ++p) {
        // As a signed char, a byte above 127 would be negative and fail the "< 32" test; unsigned,
        // such letters pass.
        const unsigned char c = static_cast<unsigned char>(*p);
        // Backslashes and drive letters are other systems' roots; control
        // bytes never belong in a file name.
        if (c == '\\' || c == ':' || c < 32 || c == 127) return false;
    }
    return true;
}

namespace {

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool MakeParent(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    // The return value is false when the directories already exist, so success is judged by the
    // error code instead.
    fs::create_directories(parent, ec);
    return !ec;
}

}  // namespace

bool Files::Read(const std::string& name, std::string& out) const {
    if (!IsSafeName(name.c_str())) return false;
    const std::string path = ReadPath(name);
    // ReadPath answers a path even when no directory has the file, so this test is what makes a
    // missing file, or a directory, return false.
    if (!IsRegularFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool Files::Exists(const std::string& name) const {
    return IsSafeName(name.c_str()) && IsRegularFile(ReadPath(name));
}

void Files::AddSearchDir(const std::string& dir) {
    // Names are compared as text: "a" and "a/" count as two directories. The order of adding is
    // the order of searching.
    for (const std::string& known : searchDirs_)
        if (known == dir) return;
    searchDirs_.push_back(dir);
}

std::string Files::ReadPath(const std::string& name) const {
    const std::string own = Join(gameDir_, name);
    if (IsRegularFile(own)) return own;
    for (const std::string& dir : searchDirs_) {
        const std::string other = Join(dir, name);
        if (IsRegularFile(other)) return other;
    }
    return own;
}

bool Files::Write(const std::string& name, const std::string& data) const {
    if (!IsSafeName(name.c_str())) return false;
    const std::string path = Join(gameDir_, name);
    if (!MakeParent(path)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool Files::Append(const std::string& name, const std::string& data) const {
    if (!IsSafeName(name.c_str())) return false;
    const std::string path = Join(gameDir_, name);
    if (!MakeParent(path)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

unsigned char* Files::LoadFile(const char* name, int* length) const {
    // Set first, so that every null return leaves a length of 0.
    if (length != nullptr) *length = 0;
    std::string data;
    if (name == nullptr || !Read(name, data)) return nullptr;
    // The length is an int in the engine's interface.
    if (data.size() > static_cast<std::size_t>(0x7FFFFFFE)) return nullptr;
    // The extra byte holds the NUL and keeps the request above zero: an empty file gives a
    // one-byte buffer with length 0, not null.
    auto* buffer = static_cast<unsigned char*>(std::malloc(data.size() + 1));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, data.data(), data.size());
    buffer[data.size()] = '\0';
    if (length != nullptr) *length = static_cast<int>(data.size());
    return buffer;
}

void Files::FreeFile(void* buffer) { std::free(buffer); }

}  // namespace host
