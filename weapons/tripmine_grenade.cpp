// The trip mine and the flash mine: a laser mine that explodes, or one
// that whites out the screens of the players who can see it.
#include "engine/skill.h"
#include "engine/sound.h"
#include "player/player.h"
#include "weapons/explosives.h"

// Supplies what sets this mine apart from the common beam mine: its kind, reach, sounds and what
// happens when it goes off. One flag, m_fFlashMine, decides both the description returned by Kind
// and whether Blow explodes or calls FlashBang. DeactivateTrips finds a player's mines of either
// kind, as they share one entity class.
LINK_ENTITY_TO_CLASS(monster_tripmine, CTripmineGrenade)

namespace {

constexpr BeamMineKind kTripMine = {0, 214, 198, 64, "mine", "weapon_tripmine"};
constexpr BeamMineKind kFlashMine = {120, 180, 180, 25, "flash mine", "weapon_tripmine"};

constexpr float kSpawnReachPerDamage = 3.0f;
constexpr float kFlashReach = 600.0f;
constexpr float kFlashFalloff = 600.0f;
constexpr float kFlashFade = 5.0f;
constexpr float kFlashHold = 1.0f;
constexpr float kSmokeDelay = 0.3f;

constexpr const char* kSounds[] = {"weapons/mine_deploy.wav", "weapons/mine_activate.wav", "weapons/mine_charge.wav"};

}  // namespace

SAVE_TABLE(CTripmineGrenade) = {BEAM_MINE_SAVE_FIELDS(CTripmineGrenade)};
SAVE_TABLE_COUNT(CTripmineGrenade);

// Save and Restore must pass the same name and table, or the stored block would not be matched on
// loading.
int CTripmineGrenade::Save(CSave& save) { return SaveMine(save, "CTripmineGrenade", m_SaveData, m_SaveDataCount); }
int CTripmineGrenade::Restore(CRestore& restore) {
    return RestoreMine(restore, "CTripmineGrenade", m_SaveData, m_SaveDataCount);
}

void CTripmineGrenade::Spawn() {
    CBeamMine::Spawn();
    // Set after the base Spawn, so the skill value is the one that remains. SpawnReach depends on
    // it: a damage of 150 gives a reach of 450.
    m_pevSelf->dmg = gSkillData.plr_tripmine;
}

void CTripmineGrenade::Precache() {
    PRECACHE_MODEL("models/v_tripmine.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
}

const BeamMineKind& CTripmineGrenade::Kind() { return m_fFlashMine ? kFlashMine : kTripMine; }

float CTripmineGrenade::SpawnReach() { return kSpawnReachPerDamage * m_pevSelf->dmg; }

void CTripmineGrenade::ArmedSound() {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "weapons/mine_activate.wav", 0.5f, ATTN_NORM, 1, 75);
}

void CTripmineGrenade::Blow(TraceResult* tr) {
    if (m_fFlashMine)
        FlashBang();
    else
        Explode(tr, DMG_BLAST);
}

void CTripmineGrenade::FlashBang() {
    entvars_s* vars = m_pevSelf;
    // Replaces the mine's own think, so it goes up in smoke 0.3 s after the flash.
    SetThink(&CGrenade::Smoke);
    vars->nextthink = gpGlobals->time + kSmokeDelay;
    EMIT_SOUND(edict(), CHAN_VOICE, "weapons/pl_gun2.wav", 1.0f, ATTN_NORM);

    const Vector origin = vars->origin;
    for (CBaseEntity* entity = UTIL_FindEntityInSphere(nullptr, origin, kFlashReach); entity;
         entity = UTIL_FindEntityInSphere(entity, origin, kFlashReach)) {
        if (!FClassnameIs(entity->m_pevSelf, "player")) continue;
        const Vector target = entity->BodyTarget(origin);
        TraceResult tr;
        UTIL_TraceLine(origin, target, dont_ignore_monsters, edict(), &tr);
        // A player is flashed if the line is clear or ends on that very player. Anything else in
        // between, another player included, gives cover.
        if (tr.fraction != 1.0f && tr.hit != entity->edict()) continue;
        const float distance = (target - origin).Length();
        // Falls with the square of the distance: 255 at the mine, 105 at 300 units, and nothing
        // beyond about 391. The clamp keeps farther players from getting a negative strength.
        int strength = static_cast<int>(255 - distance * distance / kFlashFalloff);
        if (strength < 0) strength = 0;
        UTIL_ScreenFade(entity, Vector(255, 255, 255), kFlashFade, kFlashHold, strength, 0);
    }
}

void DeactivateTrips(CBasePlayer* owner) {
    if (!owner) return;
    edict_s* placer = owner->edict();
    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "monster_tripmine"); entity;
         entity = UTIL_FindEntityByClassname(entity, "monster_tripmine")) {
        auto* mine = dynamic_cast<CTripmineGrenade*>(entity);
        // Compares m_pRealOwner, the placer kept by the mine. The search goes on from this same
        // entity, so it must still be valid after Deactivate.
        if (mine && mine->m_pRealOwner == placer) mine->Deactivate();
    }
}
