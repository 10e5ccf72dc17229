// The game directory: every file the module or a script asks for is read
// from here. Names are relative; absolute names, ".." and backslashes are
// refused so nothing outside the game directory can be reached.
#pragma once

#include <string>
#include <vector>

namespace host {

class Files {
public:
    explicit Files(std::string gameDir = {});

    void SetGameDir(const std::string& dir);
    const std::string& GameDir() const { return gameDir_; }
    // A read-only directory searched after the game directory (the build's
    // generated models and sprites). Writes always go to the game directory.
    void AddSearchDir(const std::string& dir);

    // True for a relative name with no "..", no backslash, no drive or root.
    static bool IsSafeName(const char* name);

    // Reads a whole file into text. False when missing or refused.
    bool Read(const std::string& name, std::string& out) const;
    bool Exists(const std::string& name) const;
    // Writes (creating directories) below the game directory; for logs and saves.
    bool Write(const std::string& name, const std::string& data) const;
    bool Append(const std::string& name, const std::string& data) const;

    // The engine operations: a malloc'd NUL-terminated buffer, length
    // without the NUL; null when missing or refused.
    unsigned char* LoadFile(const char* name, int* length) const;
    static void FreeFile(void* buffer);

private:
    // The path a name reads from: the game directory's file, else the first
    // search directory that has it, else the game directory's path.
    std::string ReadPath(const std::string& name) const;

    std::string gameDir_;
    std::vector<std::string> searchDirs_;
};

}  // namespace host
