/*
 * Keeps texts in one zero-filled block and names each by its byte offset. Alloc appends new text
 * at used_ and records it in interned_, so a repeated text gets its first handle back. Ahead of
 * those texts lie the empty string and the client name buffers, which ClientName rewrites without
 * interning. The first ReleaseLevel marks where level strings begin, and later calls drop
 * everything past that mark.
 */
#include "strings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"

namespace host {

namespace {

constexpr std::size_t kArenaSize = 8u * 1024u * 1024u;
constexpr std::size_t kClientNameSize = 32;  // a name of 31 characters and its terminator

// A kept block, left to the process (see KeepBlock).
char* g_keptBlock = nullptr;

}  // namespace

StringArena::StringArena(Log& log) : log_(log) {
    size_ = kArenaSize;
    arena_ = static_cast<char*>(std::calloc(size_, 1));
    if (!arena_) FatalEngineError(log_, "cannot reserve the string arena");
    used_ = 1;  // handle 0 is ""
    clientNames_ = used_;
    // Slots 0 to 32 make 33 buffers of 32 bytes, 1056 in all from offset 1, so the first allocated
    // text gets handle 1057.
    used_ += static_cast<std::size_t>(kClientSlots + 1) * kClientNameSize;
}

StringArena::~StringArena() {
    if (kept_)
        g_keptBlock = arena_;
    else
        std::free(arena_);
}

string_t StringArena::Alloc(const char* text) {
    if (!text || !*text) return 0;
    const std::string_view view(text);
    const auto found = interned_.find(view);
    if (found != interned_.end()) return found->second;
    const std::size_t need = view.size() + 1;
    if (used_ + need > size_) FatalEngineError(log_, "string arena full");
    char* copy = arena_ + used_;
    std::memcpy(copy, text, need);
    used_ += need;
    const string_t handle = static_cast<string_t>(copy - arena_);
    // The key must view the arena's copy, because the caller's text may be gone after the call.
    interned_.emplace(std::string_view(copy, view.size()), handle);
    return handle;
}

string_t StringArena::ClientName(int slot, const std::string& name) {
    if (slot < 0 || slot > kClientSlots) return Alloc(name.c_str());
    char* buffer = arena_ + clientNames_ + static_cast<std::size_t>(slot) * kClientNameSize;
    // snprintf cuts and terminates: a 40-character name keeps its first 31.
    std::snprintf(buffer, kClientNameSize, "%s", name.c_str());
    return static_cast<string_t>(buffer - arena_);
}

void StringArena::ReleaseLevel() {
    // 0 can stand for "no level yet" because the constructor leaves used_ well above it.
    if (levelFrom_ == 0) {
        levelFrom_ = used_;
        return;
    }
    // Entries go before the bytes are zeroed, since their keys view those bytes and a key must not
    // change inside the map.
    for (auto it = interned_.begin(); it != interned_.end();) {
        if (static_cast<std::size_t>(it->second) >= levelFrom_)
            it = interned_.erase(it);
        else
            ++it;
    }
    // Zeroed: a handle the module kept from an old level reads "", not another level's text.
    std::memset(arena_ + levelFrom_, 0, used_ - levelFrom_);
    used_ = levelFrom_;
}

const char* StringArena::Text(string_t handle) const {
    // Unsigned wrap keeps the address arithmetic defined on i386.
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(arena_) +
                                         static_cast<std::uintptr_t>(static_cast<std::intptr_t>(handle)));
}

}  // namespace host
