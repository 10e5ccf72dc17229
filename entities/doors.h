// Doors: sliding doors and water that moves like one, rotating doors and
// doors a momentary control positions; and the locked and unlocked sounds
// and sentences that doors and buttons share.
#pragma once

#include "cbase.h"
#include "toggle.h"

// Door spawn flags.
constexpr int SF_DOOR_START_OPEN = 1;
constexpr int SF_DOOR_ROTATE_BACKWARDS = 2;
constexpr int SF_DOOR_PASSABLE = 8;
constexpr int SF_DOOR_ONEWAY = 16;
constexpr int SF_DOOR_NO_AUTO_RETURN = 32;
constexpr int SF_DOOR_USE_ONLY = 256;
constexpr int SF_DOOR_SILENT = static_cast<int>(0x80000000u);  // set at spawn on doors with a skin

// The locked and unlocked sounds and sentences of a door or button, with
// their debounce times. A zero handle means none.
struct locksounds {
    string_t lockedSound;
    string_t lockedSentence;  // a sentence group name
    string_t unlockedSound;
    string_t unlockedSentence;
    int lockedSentenceIndex;
    int unlockedSentenceIndex;
    float nextSoundTime;  // engine time
    float nextSentenceTime;
    unsigned char lockedSentenceDone;
    unsigned char unlockedSentenceDone;
};

// Plays the locked (locked != 0) or unlocked sound and sentence of an
// entity, each no sooner than its wait; button != 0 takes the buttons' wait.
void PlayLockSounds(entvars_s* vars, locksounds* ls, int locked, int button);
// The press, locked and unlocked sounds by number.
const char* ButtonSound(int sound);
// Fills the record from the four numbers: the sounds through ButtonSound
// (precached), the sentence groups by their tables. Zero: none.
void SetLockSounds(locksounds& ls, int lockedSound, int lockedSentence, int unlockedSound, int unlockedSentence);

class CBaseDoor : public CBaseToggle {
public:
    unsigned char m_bHealthValue;
    unsigned char m_bMoveSnd;
    unsigned char m_bStopSnd;
    locksounds m_lockSounds;  // rebuilt by Precache, not saved
    unsigned char m_bLockedSound;
    unsigned char m_bLockedSentence;
    unsigned char m_bUnlockedSound;
    unsigned char m_bUnlockedSentence;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBaseDoor".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override;
    void SetToggleState(int state) override;
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
    void Blocked(CBaseEntity* other) override;

    SORREL_SAVED_FN void DoorTouch(CBaseEntity* other);
    SORREL_SAVED_FN void DoorGoUp();
    SORREL_SAVED_FN void DoorGoDown();
    SORREL_SAVED_FN void DoorHitTop();
    SORREL_SAVED_FN void DoorHitBottom();
    int DoorActivate();

private:
    bool IsSilent() const { return (m_pevSelf->spawnflags & SF_DOOR_SILENT) != 0; }
    bool IsToggle() const { return (m_pevSelf->spawnflags & SF_DOOR_NO_AUTO_RETURN) != 0; }
    bool IsRotating() const { return FClassnameIs(m_pevSelf, "func_door_rotating"); }
    void StopMoveSound();
    // The open angles, swung away from the activator unless one-way.
    Vector OpenAngles();
};

class CRotDoor : public CBaseDoor {
public:
    void Spawn() override;
    void SetToggleState(int state) override;
};

class CMomentaryDoor : public CBaseToggle {
public:
    unsigned char m_bMoveSnd;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CMomentaryDoor".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return CBaseToggle::ObjectCaps() & ~FCAP_ACROSS_TRANSITION; }
    void Use(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value) override;
};

// The open end of a door or button: the closed origin moved along movedir
// by the box's extent in that direction (2 units less per axis) less the lip.
Vector MoverOpenPosition(const entvars_s* vars, const Vector& closed, float lip);
