// A map's own sound: positioned ambient sounds with their pitch and volume
// envelopes, room acoustics near env_sound points, and speakers that play
// random announcements from a sentence group.
#pragma once

#include "cbase.h"

// ambient_generic spawn flags.
constexpr int SF_AMBIENT_SOUND_EVERYWHERE = 1;
constexpr int SF_AMBIENT_SOUND_SMALLRADIUS = 2;
constexpr int SF_AMBIENT_SOUND_MEDIUMRADIUS = 4;
constexpr int SF_AMBIENT_SOUND_LARGERADIUS = 8;
constexpr int SF_AMBIENT_SOUND_START_SILENT = 16;
constexpr int SF_AMBIENT_SOUND_NOT_LOOPING = 32;
// speaker: silent until used.
constexpr int SF_SPEAKER_START_SILENT = 1;

constexpr int AMBIENT_PRESETS = 27;
constexpr int SPEAKER_PRESETS = 12;

// Oscillator shapes.
constexpr int LFO_SQUARE = 1;
constexpr int LFO_TRIANGLE = 2;
constexpr int LFO_RANDOM = 3;

// No speaker may start an announcement before this time; reset with each
// level, whose clock starts again.
extern float g_talkWaitTime;

// The pitch and volume envelope of an ambient sound (fixed values carry 8
// fraction bits). Saved as its raw bytes.
struct AmbientEnvelope {
    int preset;
    int runPitch;
    int pitchStart;
    int spinup;
    int spindown;
    int runVolume;
    int volumeStart;
    int fadein;
    int fadeout;
    int lfoType;
    int lfoRate;
    int lfoModPitch;
    int lfoModVolume;
    int cycleSpinup;
    int spinupCount;
    int currentPitch;
    int spinupSaved;
    int spindownSaved;
    int pitchFixed;
    int currentVolume;
    int fadeinSaved;
    int fadeoutSaved;
    int volumeFixed;
    int lfoPhase;
    int lfoValue;
};
static_assert(sizeof(AmbientEnvelope) == 100, "the envelope is saved as 100 bytes");

class CAmbientGeneric : public CBaseEntity {
public:
    float m_flAttenuation;
    AmbientEnvelope m_dpv;
    int m_fActive;
    int m_fLooping;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CAmbientGeneric".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return 0; }

    SORREL_SAVED_FN void ToggleUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void RampThink();
    void InitModulationParms();

private:
    const char* SoundName() const { return STRING(m_pevSelf->message); }
    void Send(float volume, int flags, int pitch);
    void Stop();
};

class CEnvSound : public CPointEntity {
public:
    float m_flRadius;
    float m_flRoomtype;

    void Spawn() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CEnvSound".
    DECLARE_SAVE_RESTORE();
    void Think() override;
};

class CSpeaker : public CBaseEntity {
public:
    int m_preset;

    void Spawn() override;
    void Precache() override;
    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CSpeaker".
    DECLARE_SAVE_RESTORE();
    int ObjectCaps() override { return 0; }

    SORREL_SAVED_FN void ToggleUse(CBaseEntity* activator, CBaseEntity* caller, USE_TYPE useType, float value);
    SORREL_SAVED_FN void SpeakerThink();
};
