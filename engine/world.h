// The world entity and the level start it drives, the decal entity and the
// body queue of player corpses.
//
// The world is the first entity of every level: the engine keys and spawns
// it before any other, so its precache is where the level-wide state is
// rebuilt (rules, sound list, body queue, sentence and material tables,
// shared precaches, light styles, decal indices) before anything else can
// ask for it.
#pragma once

#include "cbase.h"

// ---- The world (class "worldspawn") ------------------------------------------------
constexpr int SF_WORLD_DARK = 1;        // the level starts dark ("v_dark")
constexpr int SF_WORLD_TITLE = 2;       // show the game title to joining players
constexpr int SF_WORLD_FORCETEAM = 4;   // team play ignores the team a player asks for

class CWorld : public CBaseEntity {
public:
    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
};

// ---- Level globals the world resets at every level start ----------------------------
extern int gDisplayTitle;       // 1 while the game title waits to be shown
extern int g_fGameOver;         // the match is over (intermission or level change)
extern float g_flWeaponCheat;   // "sv_cheats" at level start: cheat commands allowed
extern int g_runes_exist;       // the level's runes were created
extern int g_runes_learn;
extern int g_VoteStatus;        // 0 no vote, 1 voting, 2 a winner waits for the change
extern float g_VoteTimer;       // when the running vote closes (or the won map ends)

// ---- The body queue: corpses left by respawning players -----------------------------
constexpr int BODYQUE_SIZE = 4;
constexpr int kRenderFxDeadPlayer = 17;  // drawn as the dead player whose number is in renderamt

// The corpse the next copy reuses; null when the queue could not be made.
// The corpses form a ring through their owner variables.
extern edict_s* g_pBodyQueueHead;

class CCorpse : public CBaseEntity {
public:
    // Corpses are made again by every level start, so they are never saved.
    int ObjectCaps() override { return FCAP_DONT_SAVE; }
};

// Creates the four corpses of the level (the world's precache).
void InitBodyQue();
// Leaves a copy of a dead player's body in the next corpse of the ring.
// Nothing for an undrawn body.
void CopyToBodyQue(entvars_s* dead);

// ---- Decals placed by the map (class "infodecal") ----------------------------------
constexpr int SF_DECAL_NOTINDEATHMATCH = 0x800;

// The decal index lives in skin. A named decal waits to be triggered and
// goes to every client as a message; an unnamed one becomes a static decal
// of the level as soon as it thinks.
class CDecal : public CBaseEntity {
public:
    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;

    SORREL_SAVED_FN void StaticDecal();
    SORREL_SAVED_FN void TriggerDecal(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);

private:
    // The entity number under the decal (0 for the world) and, when that
    // is not the world, its model index.
    void FindSurface(int& entityIndex, int& modelIndex);
};
