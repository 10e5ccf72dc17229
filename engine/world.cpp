// The world entity: its map keys, and the precache that starts every level.
#include "world.h"

#include <cmath>

#include "combat.h"
#include "entities/map_sounds.h"
#include "decals.h"
#include "game.h"
#include "globalstate.h"
#include "level_precache.h"
#include "player/player.h"
#include "player/spectator.h"
#include "rules/gamerules.h"
#include "rules/map_vote.h"
#include "sound.h"
#include "soundent.h"

LINK_ENTITY_TO_CLASS(worldspawn, CWorld)

int gDisplayTitle = 0;
int g_fGameOver = 0;
float g_flWeaponCheat = 0.0f;
int g_runes_exist = 0;
int g_runes_learn = 0;
int g_VoteStatus = 0;
float g_VoteTimer = 0.0f;

namespace {

// The world's fixed light styles; lights placed by the map use 32 and up.
struct LightStyle {
    int style;
    const char* pattern;
};
constexpr LightStyle kLightStyles[] = {
    {0, "m"},                                                    // normal
    {1, "mmnmmommommnonmmonqnmmo"},                              // flicker
    {2, "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba"},  // slow strong pulse
    {3, "mmmmmaaaaammmmmaaaaaabcdefgabcdefg"},                   // candle
    {4, "mamamamamama"},                                         // fast strobe
    {5, "jklmnopqrstuvwxyzyxwvutsrqponmlkj"},                    // gentle pulse
    {6, "nmonqnmomnmomomno"},                                    // flicker
    {7, "mmmaaaabcdefgmmmmaaaammmaamm"},                         // candle
    {8, "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa"},           // candle
    {9, "aaaaaaaazzzzzzzz"},                                     // slow strobe
    {10, "mmamammmmammamamaaamammma"},                           // fluorescent flicker
    {11, "abcdefghijklmnopqrrqponmlkjihgfedcba"},                // slow pulse, no black
    {12, "mmnnmmnnnmmnn"},                                       // underwater
    {63, "a"},                                                   // switched off
};

// Sounds every level needs before any entity asks for them.
constexpr const char* kWorldSounds[] = {
    "common/null.wav", "items/suitchargeok1.wav", "items/gunpickup2.wav", "common/bodydrop3.wav",
    "common/bodydrop4.wav",
};
constexpr const char* kRicochetSounds[] = {
    "weapons/ric1.wav", "weapons/ric2.wav", "weapons/ric3.wav", "weapons/ric4.wav", "weapons/ric5.wav",
};

constexpr float kDefaultZMax = 4096.0f;
constexpr float kChapterTitleDelay = 0.3f;
constexpr int SF_MESSAGE_ONCE = 1;  // env_message: show once, then remove

bool NonZeroInt(const char* text) { return UTIL_StringToInt(text) != 0; }

// A number from a world key; text that is no finite number reads 0, so a
// bad key cannot leave inf or NaN in an engine variable.
float WorldKeyFloat(const KeyValueData_s* kv) {
    const float value = UTIL_StringToFloat(kv->value);
    if (std::isfinite(value)) return value;
    ALERT(at_aiconsole, "worldspawn: \"%s\" \"%s\" is no number; 0 used\n", kv->key_name, kv->value);
    return 0.0f;
}

void ShowChapterTitle(entvars_s* world) {
    ALERT(at_aiconsole, "Chapter title: %s\n", STRING(world->netname));
    CBaseEntity* message = CBaseEntity::Create("env_message", g_vecZero, g_vecZero, nullptr);
    if (!message) return;
    message->SetThink(&CBaseEntity::SUB_CallUseToggle);
    message->m_pevSelf->message = world->netname;
    world->netname = 0;
    message->m_pevSelf->nextthink = gpGlobals->time + kChapterTitleDelay;
    message->m_pevSelf->spawnflags = SF_MESSAGE_ONCE;
}

}  // namespace

void CWorld::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    kv->handled = 1;
    if (FStrEq(key, "skyname")) {
        // Set as a variable, never as a command: the value is map text.
        SET_CVAR_STRING("sv_skyname", kv->value);
    } else if (FStrEq(key, "sounds")) {
        gpGlobals->music_track = UTIL_StringToInt(kv->value);
    } else if (FStrEq(key, "WaveHeight")) {
        m_pevSelf->scale = WorldKeyFloat(kv) / 8.0f;
        SET_CVAR_FLOAT("sv_wateramp", m_pevSelf->scale);
    } else if (FStrEq(key, "MaxRange")) {
        m_pevSelf->speed = WorldKeyFloat(kv);
    } else if (FStrEq(key, "chaptertitle")) {
        m_pevSelf->netname = ALLOC_STRING(kv->value);
    } else if (FStrEq(key, "startdark")) {
        if (NonZeroInt(kv->value)) m_pevSelf->spawnflags |= SF_WORLD_DARK;
    } else if (FStrEq(key, "newunit")) {
        if (NonZeroInt(kv->value)) SET_CVAR_FLOAT("sv_newunit", 1);
    } else if (FStrEq(key, "gametitle")) {
        if (NonZeroInt(kv->value)) m_pevSelf->spawnflags |= SF_WORLD_TITLE;
    } else if (FStrEq(key, "mapteams")) {
        m_pevSelf->team = ALLOC_STRING(kv->value);
    } else if (FStrEq(key, "defaultteam")) {
        if (NonZeroInt(kv->value)) m_pevSelf->spawnflags |= SF_WORLD_FORCETEAM;
    } else {
        kv->handled = 0;
    }
}

void CWorld::Spawn() {
    g_fGameOver = 0;
    Precache();
    g_flWeaponCheat = GET_CVAR_FLOAT("sv_cheats");
    g_runes_exist = 0;
    g_runes_learn = 0;
    g_VoteStatus = 0;
    g_VoteTimer = 0.0f;
}

void CWorld::Precache() {
    g_pLastSpawn = nullptr;
    UTIL_ForgetPrecachedClasses();
    SpectatorResetGoal();
    SRL_ResetIdentification();
    SRL_ResetPublishTime();
    // The clock starts again with the level: no speaker waits for the last one's time.
    g_talkWaitTime = 0;
    // Every player's HUD starts again with the level.
    gInitHUD = 1;

    SET_CVAR_STRING("sv_gravity", "800");
    SET_CVAR_STRING("sv_stepsize", "18");
    SET_CVAR_STRING("room_type", "0");

    // The previous level's rules go first; nothing may reach them while the
    // scripts the installation runs are executing.
    delete g_pGameRules;
    g_pGameRules = nullptr;
    g_pGameRules = InstallGameRules();

    pSoundEnt = GetClassPtr<CSoundEnt>(nullptr);
    if (pSoundEnt)
        pSoundEnt->Spawn();
    else
        ALERT(at_console, "**COULD NOT CREATE SOUNDENT**\n");

    InitBodyQue();

    SENTENCEG_Init();
    if (!fSentencesInit) ALERT(at_aiconsole, "worldspawn: no sound/sentences.txt; sentences stay silent\n");
    TEXTURETYPE_Init();
    if (!fTextureTypeInit) ALERT(at_aiconsole, "worldspawn: no sound/materials.txt; every surface reads as concrete\n");

    W_Precache();
    ClientPrecache();

    for (const char* sound : kWorldSounds) PRECACHE_SOUND(sound);

    g_Language = GET_CVAR_FLOAT("sv_language");
    if (LanguageIsGerman()) {
        PRECACHE_MODEL("models/germangibs.mdl");
    } else {
        PRECACHE_MODEL("models/hgibs.mdl");
        PRECACHE_MODEL("models/agibs.mdl");
    }

    for (const char* sound : kRicochetSounds) PRECACHE_SOUND(sound);

    for (const LightStyle& light : kLightStyles) SET_LIGHT_STYLE(light.style, light.pattern);

    DecalsPrecache();

    // No node graph is built or loaded: monsters move without one.

    SET_CVAR_FLOAT("sv_zmax", m_pevSelf->speed > 0 ? m_pevSelf->speed : kDefaultZMax);

    if (!FStringNull(m_pevSelf->netname)) ShowChapterTitle(m_pevSelf);

    const int flags = m_pevSelf->spawnflags;
    SET_CVAR_FLOAT("v_dark", (flags & SF_WORLD_DARK) ? 1.0f : 0.0f);
    gDisplayTitle = (flags & SF_WORLD_TITLE) ? 1 : 0;
    SET_CVAR_FLOAT("mp_defaultteam", (flags & SF_WORLD_FORCETEAM) ? 1.0f : 0.0f);
}
