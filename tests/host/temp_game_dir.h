// A throw-away game directory for the host service tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace host_test {

// Gives each object its own empty directory under the system's temporary directory, fills it
// through Put and deletes it with the object.
class TempGameDir {
public:
    TempGameDir() {
        static int serial = 0;
        // The process id separates parallel test runs, the serial separates objects within one
        // run.
        path_ = std::filesystem::temp_directory_path() /
                ("sorrel_game_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempGameDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempGameDir(const TempGameDir&) = delete;
    TempGameDir& operator=(const TempGameDir&) = delete;

    std::string Path() const { return path_.string(); }
    void Put(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

}  // namespace host_test
