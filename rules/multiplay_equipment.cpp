// The deathmatch spawn equipment: the configured ammunition, guns and items,
// and the two published masks "sr_g" (the guns of the spawn list) and
// "sr_mods" (the weapon rules switched on).
#include "rules/multiplay_gamerules.h"

#include <cstdio>

#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/equipment_words.h"

namespace {

// Gives every word of a list as prefix + word; the name is interned first,
// since the entity keeps its class name as a handle. Over-long words are
// skipped with a notice. With select, each gun is also taken in hand.
void GiveList(CBasePlayer* player, CvarId list, const char* prefix, bool guns) {
    EquipWords words(CvarText(list));
    const char* word = nullptr;
    size_t length = 0;
    char name[kEquipClassNameMax + 1];
    while (words.Next(&word, &length)) {
        if (!EquipClassName(prefix, word, length, guns, name, sizeof(name))) {
            ALERT(at_console, "%s: a word of %u characters is too long, skipped\n", CvarName(list),
                  static_cast<unsigned>(length));
            continue;
        }
        const char* interned = STRING(ALLOC_STRING(name));
        player->GiveNamedItem(interned);
        if (guns) player->SelectItem(interned);
    }
}

}  // namespace

void CKestrelMultiplay::SRL_GiveGunsAndAmmo(CBasePlayer* player) {
    if (!player) return;
    GiveList(player, CvarId::sr_ammo, "ammo_", false);
    GiveList(player, CvarId::sr_guns, "weapon_", true);
}

void CKestrelMultiplay::SRL_GiveItems(CBasePlayer* player) {
    if (!player) return;
    EquipWords words(CvarText(CvarId::sr_items));
    const char* word = nullptr;
    size_t length = 0;
    while (words.Next(&word, &length)) player->GiveNamedItem(EquipItemClass(word, length));
}

void CKestrelMultiplay::SRL_UpdateGuns() {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", EquipGunMask(CvarText(CvarId::sr_guns)));
    SetCvarText(CvarId::sr_g, text);
}

void CKestrelMultiplay::SRL_UpdateMods() {
    float values[10];
    for (size_t i = 0; i < 10; ++i) values[i] = CvarValue(kEquipModRows[i].variable);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", EquipModMask(values));
    SetCvarText(CvarId::sr_mods, text);
}
