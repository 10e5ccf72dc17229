// The engine's string arena: the texts the module allocates, named by
// handles (string_t) that are offsets from the arena's start. Reserved once
// and never grown or moved: the module keeps raw pointers into it, and
// string_base points at it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/edict.h"

namespace host {

class Log;

class StringArena {
public:
    // The number of client slots whose name buffers the arena holds.
    static constexpr int kClientSlots = 32;

    explicit StringArena(Log& log);
    ~StringArena();
    StringArena(const StringArena&) = delete;
    StringArena& operator=(const StringArena&) = delete;

    // The handle of a copy of text; the same text answers the same handle.
    // 0 for null or "". A full arena is fatal.
    string_t Alloc(const char* text);
    // The text of a handle. Handles may point below the arena (module
    // literals): they are addresses relative to its start.
    const char* Text(string_t handle) const;
    const char* Base() const { return arena_; }
    std::size_t Used() const { return used_; }
    // A client's name lives in a buffer of its slot, rewritten in place on
    // every rename (as an engine keeps it in its client record): the handle
    // of that buffer, holding name cut to 31 characters.
    string_t ClientName(int slot, const std::string& name);
    // Strings made before the first level stay for good; each level's own go
    // with it: called at every level start.
    void ReleaseLevel();
    // The block stays when the arena goes: a loaded module was handed
    // pointers into it and may use them until the process exits.
    void KeepBlock() { kept_ = true; }

private:
    Log& log_;
    char* arena_ = nullptr;
    std::size_t size_ = 0, used_ = 0;
    std::unordered_map<std::string_view, string_t> interned_;
    std::size_t levelFrom_ = 0;    // 0: no level yet; else where level strings start
    std::size_t clientNames_ = 0;  // offset of the per-slot name buffers
    bool kept_ = false;
};

}  // namespace host
