/*
 * Numbers precached names per kind and answers lookups in both directions. Adding a name consults
 * the kind's map first, then checks whether the matching file or world submodel exists and stores
 * the result with the record. Model names are also kept in a vector whose blank first slot makes
 * number n sit at position n, so clearing has to put that blank back.
 */
#include "precaches.h"

#include <cstdio>

#include "common/const.h"
#include "files.h"
#include "log.h"
#include "world.h"

namespace host {

namespace {

constexpr const char* kPrecacheKinds[] = {"model", "sound", "event"};

int KindIndex(const std::string& kind) {
    for (int i = 0; i < 3; ++i)
        if (kind == kPrecacheKinds[i]) return i;
    return -1;
}

}  // namespace

int PrecacheTable::Add(const std::string& kind, const char* name) {
    const int k = KindIndex(kind);
    if (k < 0) return 0;
    if (!name || !*name) {
        log_.ConsoleMessage(at_warning, "Precache " + kind + ": empty name\n");
        return 0;
    }
    auto& index = index_[k];
    const auto found = index.find(name);
    if (found != index.end()) return found->second;
    // Known names have already returned, so repeating an old precache during play raises no error.
    if (closed_ && inPlay && inPlay()) {
        char text[320];
        std::snprintf(text, sizeof(text), "Precache %s: \"%.256s\" after the level's spawn phase", kind.c_str(), name);
        log_.EngineError(text);
    }
    // Names leave a map only when all are cleared, so size plus one is unused: after two sounds,
    // the next gets 3.
    const int number = static_cast<int>(index.size()) + 1;
    index.emplace(name, number);
    bool missing;
    const int submodel = World::SubmodelNumber(name);
    // Submodels live inside the world rather than on disk. With 5 submodels loaded, number 4 is
    // present and 5 is missing.
    if (k == 0 && submodel >= 0) missing = static_cast<std::size_t>(submodel) >= world_.Submodels().size();
    else if (k == 1) missing = !files_.Exists(std::string("sound/") + name);
    else missing = !files_.Exists(name);
    all_.push_back(Precache{kind, name, number, missing});
    if (k == 0) modelNames_.push_back(name);
    return number;
}

int PrecacheTable::IndexOf(const std::string& kind, const std::string& name) const {
    const int k = KindIndex(kind);
    if (k < 0) return 0;
    const auto found = index_[k].find(name);
    return found == index_[k].end() ? 0 : found->second;
}

bool PrecacheTable::EventPrecached(int index) const {
    return index >= 1 && index <= static_cast<int>(index_[2].size());
}

const std::string* PrecacheTable::ModelName(int index) const {
    // Rejecting 0 keeps the blank filler from passing as a model name.
    if (index <= 0 || static_cast<std::size_t>(index) >= modelNames_.size()) return nullptr;
    return &modelNames_[static_cast<std::size_t>(index)];
}

void PrecacheTable::Clear() {
    all_.clear();
    unknownModelsWarned_.clear();
    for (auto& index : index_) index.clear();
    modelNames_.assign(1, std::string());
    closed_ = false;
}

}  // namespace host
