// The health kit: skill sk_healthkit of health, twice over with the
// health rune.
#include "weapons/items.h"

#include "engine/sound.h"
#include "player/player.h"

LINK_ENTITY_TO_CLASS(item_healthkit, CHealthKit)

namespace {
constexpr int kHealthRune = 8;
}

void CHealthKit::Spawn() {
    Precache();
    SET_MODEL(edict(), "models/w_medkit.mdl");
    CItem::Spawn();
}

void CHealthKit::Precache() {
    PRECACHE_MODEL("models/w_medkit.mdl");
    PRECACHE_SOUND("items/smallmedkit1.wav");
}

int CHealthKit::MyTouch(CBasePlayer* player) {
    if (player->m_pevSelf->deadflag != DEAD_NO) return 0;
    if (!player->TakeHealth(gSkillData.healthkit, DMG_GENERIC)) return 0;
    // Each half is capped by the player's maximum on its own.
    if (player->m_iRune == kHealthRune) player->TakeHealth(gSkillData.healthkit, DMG_GENERIC);
    SendItemPickup(player, STRING(m_pevSelf->classname));
    EMIT_SOUND_DYN(player->edict(), CHAN_ITEM, "items/smallmedkit1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    return 1;
}
