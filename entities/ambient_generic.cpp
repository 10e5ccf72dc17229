// ambient_generic: a positioned sound, looping or one-shot, with an
// optional pitch and volume envelope (spin-up and spin-down, fade-in and
// fade-out, an oscillator), set key by key or from a preset.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/sound.h"
#include "entities/map_sounds.h"
#include "util.h"

// Plays one positioned sound and reshapes its pitch and volume through a timed think. Key values
// fill the envelope m_dpv, Spawn picks the attenuation and ends in Precache, and
// InitModulationParms turns keys or a preset into starting values each time the sound starts.
// RampThink then adds the rates to fixed-point totals and sends the changes, until nothing is left
// to move. ToggleUse starts the sound, spins it higher or begins the way down; RampThink makes the
// final stop once a spin-down or fade-out falls below its start value.
LINK_ENTITY_TO_CLASS(ambient_generic, CAmbientGeneric);

namespace {

// Seconds between ramp thinks. The rates are applied once per think, not scaled by time, so
// changing this changes the length of every ramp.
constexpr float kRampStep = 0.2f;
constexpr float kStartDelay = 0.1f;

// Presets in key units: runPitch, pitchStart, spinup, spindown, runVolume,
// volumeStart, fadein, fadeout, lfoType, lfoRate, lfoModPitch, lfoModVolume,
// cycleSpinup.
struct Preset {
    int runPitch, pitchStart, spinup, spindown, runVolume, volumeStart, fadein, fadeout, lfoType, lfoRate,
        lfoModPitch, lfoModVolume, cycleSpinup;
};
constexpr Preset kPresets[AMBIENT_PRESETS] = {
    {255, 75, 95, 95, 10, 1, 50, 95, 0, 0, 0, 0, 0},     {255, 85, 70, 88, 10, 1, 20, 88, 0, 0, 0, 0, 0},
    {255, 100, 50, 75, 10, 1, 10, 75, 0, 0, 0, 0, 0},    {100, 100, 0, 0, 10, 1, 90, 90, 0, 0, 0, 0, 0},
    {100, 100, 0, 0, 10, 1, 80, 80, 0, 0, 0, 0, 0},      {100, 100, 0, 0, 10, 1, 50, 70, 0, 0, 0, 0, 0},
    {100, 100, 0, 0, 5, 1, 40, 50, 1, 50, 0, 10, 0},     {100, 100, 0, 0, 5, 1, 40, 50, 1, 150, 0, 10, 0},
    {100, 100, 0, 0, 5, 1, 40, 50, 1, 750, 0, 10, 0},    {128, 100, 50, 75, 10, 1, 30, 40, 2, 8, 20, 0, 0},
    {128, 100, 50, 75, 10, 1, 30, 40, 2, 25, 20, 0, 0},  {128, 100, 50, 75, 10, 1, 30, 40, 2, 70, 20, 0, 0},
    {50, 50, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},        {70, 70, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {90, 90, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},        {120, 120, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {180, 180, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},      {255, 255, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {200, 75, 90, 90, 10, 1, 50, 90, 2, 100, 20, 0, 0},  {255, 75, 97, 90, 10, 1, 50, 90, 1, 40, 50, 0, 0},
    {100, 100, 0, 0, 10, 1, 30, 50, 3, 15, 20, 0, 0},    {160, 160, 0, 0, 10, 1, 50, 50, 3, 500, 25, 0, 0},
    {255, 75, 88, 0, 10, 1, 40, 0, 0, 0, 0, 0, 5},       {200, 20, 95, 70, 10, 1, 70, 70, 3, 20, 50, 0, 0},
    {180, 100, 50, 60, 10, 1, 40, 60, 2, 90, 100, 100, 0}, {60, 60, 0, 0, 10, 1, 40, 70, 3, 80, 20, 50, 0},
    {128, 90, 10, 10, 10, 1, 20, 40, 1, 5, 10, 20, 0},
};

// Attenuation by the radius flags, the first that is set.
struct Radius {
    int flag;
    float attenuation;
};
constexpr Radius kRadii[] = {
    {SF_AMBIENT_SOUND_EVERYWHERE, 0.0f},
    {SF_AMBIENT_SOUND_SMALLRADIUS, 2.0f},
    {SF_AMBIENT_SOUND_MEDIUMRADIUS, 1.25f},
    {SF_AMBIENT_SOUND_LARGERADIUS, 0.8f},
};
constexpr float kDefaultAttenuation = 1.25f;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// A per-think rate from its key value 0..100: 0 none, 100 the slowest.
int RateFromKey(int v) {
    // The result is in 1/256 units per think: key 100 gives 64, a quarter of a unit, and key 1
    // gives 6400, or 25 units.
    v = std::min(v, 100);
    if (v < 0) return 0;
    if (v > 0) return (101 - v) * 64;
    return 0;
}

// The preset's rate in key units, converted the same way when set.
int PresetRate(int v) { return v > 0 ? (101 - v) * 64 : v; }

// A float to int the safe way: NaN and infinities read 0, the rest is held
// to the int range and truncated.
int TruncatedInt(double v) {
    if (!std::isfinite(v)) return 0;
    // Both bounds are tested before the cast, because converting a double outside the int range is
    // undefined behaviour.
    if (v >= INT_MAX) return INT_MAX;
    if (v <= INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// The envelope is saved as raw bytes, so the layout of AmbientEnvelope is part of the save format.
SAVE_TABLE(CAmbientGeneric) = {
    SAVE_FIELD(CAmbientGeneric, m_flAttenuation, FIELD_FLOAT),
    SAVE_ARRAY(CAmbientGeneric, m_dpv, FIELD_CHARACTER, sizeof(AmbientEnvelope)),
    SAVE_FIELD(CAmbientGeneric, m_fActive, FIELD_BOOLEAN),
    SAVE_FIELD(CAmbientGeneric, m_fLooping, FIELD_BOOLEAN),
};
IMPLEMENT_SAVE_RESTORE(CAmbientGeneric, CBaseEntity);

// Ramp keys are stored twice: RampThink clears the working rate when a ramp ends, and the Saved
// copy brings it back at the next start. Volumes are scaled from 0..10 to percent, and the
// oscillator rate to 1/256 steps.
void CAmbientGeneric::KeyValue(KeyValueData_s* kv) {
    const char* key = kv->key_name;
    const int v = UTIL_StringToInt(kv->value);
    AmbientEnvelope& d = m_dpv;
    if (FStrEq(key, "preset")) d.preset = v;
    else if (FStrEq(key, "pitch")) d.runPitch = Clamp(v, 0, 255);
    else if (FStrEq(key, "pitchstart")) d.pitchStart = Clamp(v, 0, 255);
    else if (FStrEq(key, "spinup")) d.spinup = d.spinupSaved = RateFromKey(v);
    else if (FStrEq(key, "spindown")) d.spindown = d.spindownSaved = RateFromKey(v);
    else if (FStrEq(key, "fadein")) d.fadein = d.fadeinSaved = RateFromKey(v);
    else if (FStrEq(key, "fadeout")) d.fadeout = d.fadeoutSaved = RateFromKey(v);
    else if (FStrEq(key, "volstart")) d.volumeStart = Clamp(v, 0, 10) * 10;
    else if (FStrEq(key, "lfotype")) d.lfoType = v >= 5 ? LFO_TRIANGLE : v;
    else if (FStrEq(key, "lforate")) d.lfoRate = Clamp(v, 0, 1000) * 256;
    else if (FStrEq(key, "lfomodpitch")) d.lfoModPitch = Clamp(v, 0, 100);
    else if (FStrEq(key, "lfomodvol")) d.lfoModVolume = Clamp(v, 0, 100);
    else if (FStrEq(key, "cspinup")) d.cycleSpinup = Clamp(v, 0, 100);
    else return CBaseEntity::KeyValue(kv);
    kv->handled = 1;
}

void CAmbientGeneric::Spawn() {
    entvars_s* vars = m_pevSelf;
    m_flAttenuation = kDefaultAttenuation;
    for (const Radius& r : kRadii) {
        if (vars->spawnflags & r.flag) {
            m_flAttenuation = r.attenuation;
            break;
        }
    }
    if (FStringNull(vars->message) || !*SoundName()) {
        ALERT(at_error, "EMPTY AMBIENT AT: %f, %f, %f\n", vars->origin.x, vars->origin.y, vars->origin.z);
        // The entity stays until this think removes it, and returning here means that Precache is
        // not called for it.
        vars->nextthink = gpGlobals->time + 0.1f;
        SetThink(&CBaseEntity::SUB_Remove);
        return;
    }
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    SetThink(&CAmbientGeneric::RampThink);
    vars->nextthink = 0;
    SetUse(&CAmbientGeneric::ToggleUse);
    // Both flags must be set before Precache, which reads m_fLooping and may raise m_fActive to
    // start the sound at once.
    m_fActive = 0;
    m_fLooping = (vars->spawnflags & SF_AMBIENT_SOUND_NOT_LOOPING) ? 0 : 1;
    Precache();
}

void CAmbientGeneric::Precache() {
    const char* name = SoundName();
    if (!FStringNull(m_pevSelf->message) && std::strlen(name) > 1 && name[0] != '!') PRECACHE_SOUND(name);
    InitModulationParms();
    // This raises m_fActive but does not clear it, so a value of 1 that is already there, as after
    // a restore, starts the sound too.
    if (!(m_pevSelf->spawnflags & SF_AMBIENT_SOUND_START_SILENT) && m_fLooping) m_fActive = 1;
    if (m_fActive) {
        Send(m_dpv.currentVolume * 0.01f, SND_SPAWNING, m_dpv.currentPitch);
        m_pevSelf->nextthink = gpGlobals->time + kStartDelay;
    }
}

void CAmbientGeneric::Send(float volume, int flags, int pitch) {
    if (FStringNull(m_pevSelf->message)) return;
    UTIL_EmitAmbientSound(edict(), m_pevSelf->origin, SoundName(), volume, m_flAttenuation, flags, pitch);
}

void CAmbientGeneric::Stop() {
    if (FStringNull(m_pevSelf->message)) return;
    UTIL_EmitAmbientSound(edict(), m_pevSelf->origin, SoundName(), 0, 0, SND_STOP, 0);
}

// Puts the envelope at the beginning of its run. It is called from Precache and again for each
// start by use, so a sound restarted halfway through a spin-down begins afresh.
void CAmbientGeneric::InitModulationParms() {
    AmbientEnvelope& d = m_dpv;
    d.runVolume = Clamp(TruncatedInt(static_cast<double>(m_pevSelf->health) * 10), 0, 100);

    // Checked here, where it is used: a restored preset is as outside as a key.
    if (d.preset >= 1 && d.preset <= AMBIENT_PRESETS) {
        const Preset& p = kPresets[d.preset - 1];
        // The assignment below resets the whole envelope, including the preset number, so the
        // number is kept aside and put back; the next start needs it. The reset also drops single
        // keys and the volume taken from health: a preset replaces them all.
        const int preset = d.preset;
        d = AmbientEnvelope();
        d.preset = preset;
        d.runPitch = p.runPitch;
        d.pitchStart = p.pitchStart;
        d.spinup = d.spinupSaved = PresetRate(p.spinup);
        d.spindown = d.spindownSaved = PresetRate(p.spindown);
        d.runVolume = p.runVolume * 10;
        d.volumeStart = p.volumeStart * 10;
        d.fadein = d.fadeinSaved = PresetRate(p.fadein);
        d.fadeout = d.fadeoutSaved = PresetRate(p.fadeout);
        d.lfoType = p.lfoType;
        d.lfoRate = p.lfoRate * 256;
        d.lfoModPitch = p.lfoModPitch;
        d.lfoModVolume = p.lfoModVolume;
        d.cycleSpinup = p.cycleSpinup;
    }

    d.fadein = d.fadeinSaved;
    d.fadeout = 0;
    // With a fade-in the sound starts at volumeStart and climbs; without one it starts at full
    // runVolume. Pitch follows the same pattern with spinup below.
    d.currentVolume = d.fadein ? d.volumeStart : d.runVolume;

    d.spinup = d.spinupSaved;
    d.spindown = 0;
    d.currentPitch = d.spinup ? d.pitchStart : d.runPitch;
    if (d.currentPitch == 0) d.currentPitch = PITCH_NORM;

    // The totals carry eight fraction bits, so that rates below one unit per think still add up. A
    // pitch of 100 is held as 25600.
    d.pitchFixed = d.currentPitch << 8;
    d.volumeFixed = d.currentVolume << 8;
    d.lfoPhase = 0;
    // INT_MIN is handled apart because its absolute value does not fit in an int.
    d.lfoRate = d.lfoRate == INT_MIN ? INT_MAX : std::abs(d.lfoRate);
    d.spinupCount = 1;

    // With cycleSpinup the first run stops one step up. Starting at 75 with 5 steps, a step is
    // (255 - 75) / 5 = 36, so the first target is 111; later uses raise it in ToggleUse.
    if (d.cycleSpinup > 0) d.runPitch = std::min(255, d.pitchStart + (255 - d.pitchStart) / d.cycleSpinup);

    // A pitch that will change later never starts at exactly 100.
    if ((d.spinupSaved || d.spindownSaved || (d.lfoType && d.lfoModPitch)) && d.currentPitch == PITCH_NORM)
        d.currentPitch = PITCH_NORM + 1;
}

void CAmbientGeneric::RampThink() {
    AmbientEnvelope& d = m_dpv;
    // Returning without setting nextthink ends the thinking until a use sets it again.
    if (!d.spinup && !d.spindown && !d.fadein && !d.fadeout && !d.lfoType) return;

    int pitch = d.currentPitch;
    int volume = d.currentVolume;
    int flags = 0;
    bool changed = false;

    if (d.spinup || d.spindown) {
        const int before = d.currentPitch;
        // For example, preset 1 has spinup 95, a rate of (101 - 95) * 64 = 384 or 1.5 pitch units
        // per think. Going from 75 to 255 then takes about 120 thinks, or 24 seconds.
        if (d.spinup > 0) d.pitchFixed += d.spinup;
        else if (d.spindown > 0) d.pitchFixed -= d.spindown;
        pitch = d.pitchFixed >> 8;
        if (pitch > d.runPitch) {
            pitch = d.runPitch;
            d.spinup = 0;
        }
        // Falling below the start pitch ends the sound, and the return skips the next think. When
        // a fade-out runs beside the spin-down, whichever gets to its end first stops the sound.
        if (pitch < d.pitchStart) {
            d.spindown = 0;
            Stop();
            return;
        }
        pitch = Clamp(pitch, 1, 255);
        d.currentPitch = pitch;
        changed = changed || before != pitch;
        flags |= SND_CHANGE_PITCH;
    }

    // The same scheme as for pitch, on a percent scale. The clamp to at least 1 keeps a ramp from
    // sending a volume of 0; silence comes from Stop.
    if (d.fadein || d.fadeout) {
        const int before = d.currentVolume;
        if (d.fadein > 0) d.volumeFixed += d.fadein;
        else if (d.fadeout > 0) d.volumeFixed -= d.fadeout;
        volume = d.volumeFixed >> 8;
        if (volume > d.runVolume) {
            volume = d.runVolume;
            d.fadein = 0;
        }
        if (volume < d.volumeStart) {
            d.fadeout = 0;
            Stop();
            return;
        }
        volume = Clamp(volume, 1, 100);
        d.currentVolume = volume;
        changed = changed || before != volume;
        flags |= SND_CHANGE_VOL;
    }

    if (d.lfoType) {
        if (d.lfoPhase > 0x6fffffff) d.lfoPhase = 0;
        // The phase travels up and down between 0 and 0x10000, the rate changing sign at each end,
        // and its high byte is the position 0..255. With lforate 50 the rate is 12800, or 50
        // positions per think, so the top is reached on the sixth think.
        d.lfoPhase += d.lfoRate;
        int position;
        if (d.lfoPhase < 0) {
            d.lfoPhase = 0;
            d.lfoRate = std::abs(d.lfoRate);
            position = 0;
        } else if (d.lfoPhase >= 0x10000) {
            d.lfoPhase = 0xff00;
            d.lfoRate = -std::abs(d.lfoRate);
            position = 255;
        } else {
            position = d.lfoPhase >> 8;
        }
        switch (d.lfoType) {
        case LFO_SQUARE: d.lfoValue = position < 128 ? 255 : 0; break;
        case LFO_RANDOM:
            // A new random value is drawn only at position 255 and held in between, so lfoRate
            // sets how often it changes.
            if (position == 255) d.lfoValue = RANDOM_INT(0, 255);
            break;
        default: d.lfoValue = position; break;
        }
        if (d.lfoModPitch) {
            const int before = pitch;
            // The swing goes into the local pitch and not into currentPitch, so it does not pile
            // up from think to think. With lfoModPitch 20, the values 255 and 0 shift the pitch by
            // +25 and -25.
            pitch = Clamp(pitch + ((d.lfoValue - 128) * d.lfoModPitch) / 100, 1, 255);
            changed = changed || before != pitch;
            flags |= SND_CHANGE_PITCH;
        }
        if (d.lfoModVolume) {
            const int before = volume;
            volume = Clamp(volume + ((d.lfoValue - 128) * d.lfoModVolume) / 100, 0, 100);
            changed = changed || before != volume;
            flags |= SND_CHANGE_VOL;
        }
    }

    // Thinks in which neither value moved send nothing, yet the next think is still scheduled so
    // that a slow ramp can go on.
    if (flags && changed) Send(volume * 0.01f, flags, pitch == PITCH_NORM ? PITCH_NORM + 1 : pitch);
    m_pevSelf->nextthink = gpGlobals->time + kRampStep;
}

void CAmbientGeneric::ToggleUse(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float value) {
    AmbientEnvelope& d = m_dpv;
    if (useType != USE_TOGGLE) {
        // Switching on what is active, or off what is silent, does nothing. USE_SET on a silent
        // sound passes both tests and starts it.
        if ((m_fActive && useType == USE_ON) || (!m_fActive && useType == USE_OFF)) return;
    }
    if (useType == USE_SET && m_fActive) {
        float fraction = std::isnan(value) ? 0.0f : value;
        if (fraction > 1.0f) fraction = 1.0f;
        // A negative value becomes 0.01, which gives pitch 2, while exactly 0 and NaN give pitch
        // 0. A value of 0.5 gives 127.
        if (fraction < 0.0f) fraction = 0.01f;
        d.currentPitch = static_cast<int>(fraction * 255);
        Send(0, SND_CHANGE_PITCH, d.currentPitch);
        return;
    }

    if (m_fActive) {
        if (d.cycleSpinup > 0) {
            // Each use spins it higher; it never stops.
            if (d.spinupCount > d.cycleSpinup) return;
            d.spinupCount++;
            d.spinup = d.spinupSaved;
            d.spindown = 0;
            // Continuing the example from 75 with steps of 36, the uses aim at 147, 183, 219 and
            // 255; the last one computes 291 and is held to 255.
            d.runPitch = std::min(255, d.pitchStart + d.spinupCount * ((255 - d.pitchStart) / d.cycleSpinup));
            m_pevSelf->nextthink = gpGlobals->time + kStartDelay;
            return;
        }
        m_fActive = 0;
        // A restored level does not start it again.
        m_pevSelf->spawnflags |= SF_AMBIENT_SOUND_START_SILENT;
        // With either rate set, the sound plays on while RampThink takes it down and stops it;
        // otherwise it is cut here.
        if (d.spindownSaved || d.fadeoutSaved) {
            d.spindown = d.spindownSaved;
            d.spinup = 0;
            d.fadeout = d.fadeoutSaved;
            d.fadein = 0;
            m_pevSelf->nextthink = gpGlobals->time + kStartDelay;
        } else {
            Stop();
        }
        return;
    }

    // A one-shot leaves m_fActive at 0, so its next use comes through here again instead of
    // switching it off.
    if (m_fLooping)
        m_fActive = 1;
    else
        Stop();  // a one-shot sound starts again from its beginning
    InitModulationParms();
    Send(d.currentVolume * 0.01f, 0, d.currentPitch);
    m_pevSelf->nextthink = gpGlobals->time + kStartDelay;
}
