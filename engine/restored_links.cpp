#include "engine/restored_links.h"

#include <algorithm>
#include <vector>

#include "engine/cbase.h"

namespace {

struct RestoredLink {
    CBaseEntity* owner;
    CBaseEntity** member;
    CBaseEntity* value;
};

// Filled only while a game loads: level-start work, never per frame.
std::vector<RestoredLink> g_links;
CBaseEntity* g_owner = nullptr;

bool Has(const std::vector<const void*>& sorted, const void* entity) {
    return std::binary_search(sorted.begin(), sorted.end(), entity);
}

}  // namespace

void RestoredLinksOwner(CBaseEntity* owner) { g_owner = owner; }

void NoteRestoredLink(CBaseEntity** member) {
    if (!g_owner || !member || !*member) return;
    g_links.push_back({g_owner, member, *member});
}

bool RestoredLinksPending() { return !g_links.empty(); }

void DropDeadRestoredLinks(edict_s* edicts, int edictCount) {
    g_owner = nullptr;
    if (g_links.empty()) return;
    // Entities marked for removal still run this frame (so their own links
    // are settled) but go at its end (so links to them are dropped).
    std::vector<const void*> existing, live;
    existing.reserve(static_cast<std::size_t>(edictCount > 0 ? edictCount : 0));
    live.reserve(existing.capacity());
    for (int i = 0; edicts && i < edictCount; ++i) {
        const edict_s& e = edicts[i];
        if (e.free || !e.private_data) continue;
        existing.push_back(e.private_data);
        if (!(e.vars.flags & FL_KILLME)) live.push_back(e.private_data);
    }
    std::sort(existing.begin(), existing.end());
    std::sort(live.begin(), live.end());
    int dropped = 0;
    for (const RestoredLink& link : g_links) {
        // The owner's memory is gone with it when it did not survive.
        if (!Has(existing, link.owner) || *link.member != link.value) continue;
        if (Has(live, link.value)) continue;
        *link.member = nullptr;
        ++dropped;
    }
    if (dropped) ALERT(at_console, "Restore: %d links to entities that were not restored dropped\n", dropped);
    g_links.clear();
    g_links.shrink_to_fit();
}
