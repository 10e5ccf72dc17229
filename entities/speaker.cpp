// speaker: random announcements from a sentence group every few minutes,
// never two speakers at once; or one sentence, once.
#include "engine/sound.h"
#include "entities/map_sounds.h"
#include "util.h"

// Each speaker runs on nextthink, which is both its timer and its switch: above zero it is on,
// zero is off. SpeakerThink picks the preset's group or the map's message, plays it and sets the
// next time. All speakers share g_talkWaitTime, which keeps one from starting while another has
// just begun.
LINK_ENTITY_TO_CLASS(speaker, CSpeaker);

// Level time up to which speakers hold back.
float g_talkWaitTime;

namespace {

constexpr const char* kSpeakerGroups[SPEAKER_PRESETS] = {
    "C1A0_", "C1A1_", "C1A2_", "C1A3_", "C1A4_", "C2A1_", "C2A2_", "C2A3_", "C2A4_", "C2A5_", "C3A1_", "C3A2_",
};
constexpr float kAttenuation = 0.3f;

// The group a preset names; none outside 1..12 (then the speaker's own
// message is used, as for preset 0).
const char* PresetGroup(int preset) {
    return (preset >= 1 && preset <= SPEAKER_PRESETS) ? kSpeakerGroups[preset - 1] : nullptr;
}

}  // namespace

SAVE_TABLE(CSpeaker) = {
    SAVE_FIELD(CSpeaker, m_preset, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CSpeaker, CBaseEntity);

void CSpeaker::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "preset")) {
        m_preset = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CBaseEntity::KeyValue(kv);
    }
}

void CSpeaker::Spawn() {
    entvars_s* vars = m_pevSelf;
    if (!PresetGroup(m_preset) && (FStringNull(vars->message) || !*STRING(vars->message))) {
        ALERT(at_error, "SPEAKER with no Level/Sentence! at: %f, %f, %f\n", vars->origin.x, vars->origin.y,
              vars->origin.z);
        vars->nextthink = gpGlobals->time + 0.1f;
        SetThink(&CBaseEntity::SUB_Remove);
        return;
    }
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    SetThink(&CSpeaker::SpeakerThink);
    // Must come before Precache, which sets the first announcement 5 to 15 s ahead. A speaker that
    // starts silent keeps the zero and waits for a use.
    vars->nextthink = 0;
    SetUse(&CSpeaker::ToggleUse);
    Precache();
}

void CSpeaker::Precache() {
    if (!(m_pevSelf->spawnflags & SF_SPEAKER_START_SILENT))
        m_pevSelf->nextthink = gpGlobals->time + RANDOM_FLOAT(5.0f, 15.0f);
}

void CSpeaker::SpeakerThink() {
    entvars_s* vars = m_pevSelf;
    const float now = gpGlobals->time;
    if (now <= g_talkWaitTime) {
        // With the wait ending at 105, the next try falls between 110 and 115; the random part
        // keeps waiting speakers from waking together.
        vars->nextthink = g_talkWaitTime + RANDOM_FLOAT(5, 10);
        return;
    }
    const char* group = PresetGroup(m_preset);
    if (!group) group = FStringNull(vars->message) ? "" : STRING(vars->message);
    if (!*group) {
        vars->nextthink = 0;  // a restored speaker with nothing to say
        return;
    }
    // health holds the volume on a scale of 10, so 8 plays at 0.8.
    const float volume = vars->health * 0.1f;
    if (group[0] == '!') {
        // One sentence, once.
        UTIL_EmitAmbientSound(edict(), vars->origin, group, volume, kAttenuation, 0, PITCH_NORM);
        // Off again, but the think stays installed, so a later use can play the sentence once
        // more.
        vars->nextthink = 0;
        return;
    }
    // A negative result means the group was not found. The speaker reports it and still sets its
    // next time.
    if (SENTENCEG_PlayRndSz(edict(), group, volume, kAttenuation, 0, PITCH_NORM) < 0)
        ALERT(at_console, "Level Design Error!\nSPEAKER has bad sentence group name: %s\n", group);
    vars->nextthink = now + RANDOM_FLOAT(15, 135);
    // Holds every speaker, this one included, for five seconds.
    g_talkWaitTime = now + 5;
}

void CSpeaker::ToggleUse(CBaseEntity*, CBaseEntity*, USE_TYPE useType, float) {
    entvars_s* vars = m_pevSelf;
    const bool on = vars->nextthink > 0;
    if (useType == USE_ON) {
        // A speaker already on keeps its timer, so repeated "on" uses do not bring the
        // announcement forward.
        if (!on) vars->nextthink = gpGlobals->time + 0.1f;
        return;
    }
    if (useType == USE_OFF) {
        if (on) vars->nextthink = 0;
        return;
    }
    vars->nextthink = on ? 0 : gpGlobals->time + 0.1f;
}
