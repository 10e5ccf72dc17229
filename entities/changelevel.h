// Level changes through landmarks: the change-level trigger, the
// transition volumes that limit what travels, and the list of connections
// the engine asks for while it saves the level left.
#pragma once

#include "cbase.h"
#include "common/savedata.h"
#include "entities/triggers.h"

// trigger_changelevel: used only, never touched.
constexpr int SF_CHANGELEVEL_USEONLY = 2;
// A map or landmark name field: 31 characters and the terminator.
constexpr int CHANGELEVEL_NAME_SIZE = 32;
// Entities collected for one connection at most.
constexpr int MAX_TRANSITION_ENTITIES = 512;
// ObjectCaps bit: always in the transition volume (the same bit as a master's).
constexpr int FCAP_FORCE_TRANSITION = 0x80;

// The map and landmark of the last level change; the landmark is empty
// when none was found.
extern char st_szNextMap[CHANGELEVEL_NAME_SIZE];
extern char st_szNextSpot[CHANGELEVEL_NAME_SIZE];

// Lists the level's connections and marks in the saved-game entity table
// what travels through each; answers the number of connections written.
int BuildChangeList(LEVELLIST* list, int capacity);

class CChangeLevel : public CBaseTrigger {
public:
    char m_szMapName[CHANGELEVEL_NAME_SIZE];
    char m_szLandmarkName[CHANGELEVEL_NAME_SIZE];
    string_t m_changeTarget;
    float m_changeTargetDelay;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CChangeLevel".
    DECLARE_SAVE_RESTORE();

    SORREL_SAVED_FN void UseChangeLevel(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void TouchChangeLevel(CBaseEntity* other);
    void ChangeLevelNow(CBaseEntity* activator);

    static edict_s* FindLandmark(const char* landmarkName);
    static int ChangeList(LEVELLIST* list, int capacity);
    static int AddTransitionToList(LEVELLIST* list, int count, const char* mapName, const char* landmarkName,
                                   edict_s* landmark);
    static int InTransitionVolume(CBaseEntity* entity, const char* volumeName);
};

class CTriggerVolume : public CPointEntity {
public:
    void Spawn() override;
};
