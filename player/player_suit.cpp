// The suit's voice queue with its repeat suppression, the radiation counter
// and the player's loudness as the AI hears it.
#include <cstdio>

#include "player/player.h"

#include "engine/sound.h"
#include "engine/soundent.h"
#include "player/truncate.h"
#include "player/user_messages.h"
#include "rules/gamerules.h"

namespace {

constexpr float kSuitFirstDelay = 0.1f;  // after an empty queue
constexpr float kSuitSpacing = 3.5f;     // between suit sentences
constexpr float kGeigerInterval = 0.25f;
constexpr float kNoRadiation = 1000.0f;

// A slot index from a saved game is checked where it is used.
int PlaySlot(int index) { return index >= 0 && index < CSUITPLAYLIST ? index : 0; }

}  // namespace

// The sign of a queued value tells its kind: a sentence is stored as its index, a group as its
// negated index, and 0 marks a free slot; CheckSuitUpdate plays it accordingly.
void CBasePlayer::SetSuitUpdate(const char* name, int isGroup, int noRepeatSeconds) {
    if (!HasSuit()) return;
    if (GameRulesIsMultiplayer()) return;  // the suit is silent in multiplayer

    // Clears the play list only; the repeat times stay, and CheckSuitUpdate later resets
    // m_flSuitUpdate on finding nothing.
    if (!name) {
        for (int& slot : m_rgSuitPlayList) slot = 0;
        return;
    }

    int value;
    if (isGroup) {
        const int group = SENTENCEG_GetIndex(name);
        if (group < 0) return;  // an unknown group is dropped, not played as sentence 1
        value = -group;
    } else {
        value = SENTENCEG_Lookup(name, nullptr, 0);
        if (value < 0) return;
    }

    const float now = gpGlobals->time;
    int empty = -1;
    // One pass finds both a match and a free slot. An expired match is cleared and its slot
    // reused; otherwise empty ends as the last free slot, or -1 when the list is full.
    for (int i = 0; i < CSUITNOREPEAT; ++i) {
        if (m_rgiSuitNoRepeat[i] == value) {
            if (m_rgflSuitNoRepeatTime[i] >= now) return;  // said too recently
            m_rgiSuitNoRepeat[i] = 0;
            m_rgflSuitNoRepeatTime[i] = 0;
            empty = i;
            break;
        }
        if (!m_rgiSuitNoRepeat[i]) empty = i;
    }

    if (noRepeatSeconds) {
        if (empty < 0) empty = RANDOM_INT(0, CSUITNOREPEAT - 1) & (CSUITNOREPEAT - 1);
        m_rgiSuitNoRepeat[empty] = value;
        m_rgflSuitNoRepeatTime[empty] = now + static_cast<float>(noRepeatSeconds);
    }

    // The play list is a ring: once all slots are taken, a new request overwrites the oldest.
    const int slot = PlaySlot(m_iSuitPlayNext);
    m_rgSuitPlayList[slot] = value;
    m_iSuitPlayNext = slot + 1 == CSUITPLAYLIST ? 0 : slot + 1;

    // A pending time is left alone, so further requests do not delay it. From an empty queue at 20
    // the first is due at 20.1; if it plays then, the next follows at 23.6.
    if (m_flSuitUpdate <= now) m_flSuitUpdate = now + (m_flSuitUpdate == 0 ? kSuitFirstDelay : kSuitSpacing);
}

void CBasePlayer::CheckSuitUpdate() {
    if (!HasSuit()) return;
    // Also runs in multiplayer, hence before that return.
    UpdateGeigerCounter();
    if (GameRulesIsMultiplayer()) return;

    const float now = gpGlobals->time;
    if (m_flSuitUpdate <= 0 || now < m_flSuitUpdate) return;

    // The next slot to write holds the oldest entry of a full ring, so searching forward from it
    // plays entries in order of arrival.
    int search = PlaySlot(m_iSuitPlayNext);
    int value = 0;
    for (int i = 0; i < CSUITPLAYLIST; ++i) {
        value = m_rgSuitPlayList[search];
        if (value) break;
        search = search + 1 == CSUITPLAYLIST ? 0 : search + 1;
    }
    // After the last sentence the time stays set for one spacing, so a request in that gap still
    // waits its turn.
    if (!value) {
        m_flSuitUpdate = 0;  // the queue ran empty
        return;
    }

    m_rgSuitPlayList[search] = 0;
    if (value > 0) {
        if (value < gcallsentences) {  // a saved value may name no sentence
            char sentence[CBSENTENCENAME_MAX + 2];
            std::snprintf(sentence, sizeof(sentence), "!%s", gszallsentencenames[value]);
            EMIT_SOUND_SUIT(edict(), sentence);
        }
    } else {
        EMIT_GROUPID_SUIT(edict(), -value);
    }
    m_flSuitUpdate = now + kSuitSpacing;
}

// A quarter of the range fits the message's byte and is sent only when it changed. One check in
// four on average restores the range to 1000, which is sent as 250.
void CBasePlayer::UpdateGeigerCounter() {
    const float now = gpGlobals->time;
    if (now < m_flNextGeigerTime) return;
    m_flNextGeigerTime = now + kGeigerInterval;

    float quarter = m_flRadiationRange / 4;
    if (!(quarter > 0)) quarter = 0;  // also NaN
    if (quarter > 255) quarter = 255;
    const int range = static_cast<int>(quarter);
    if (range != m_iGeigerSent) {
        m_iGeigerSent = range;
        MESSAGE_BEGIN(MSG_ONE, gmsgGeigerRange, nullptr, edict());
        WRITE_BYTE(range);
        MESSAGE_END();
    }
    // Radiation triggers lower the range again while the player stays near them.
    if (RANDOM_INT(0, 3) == 0) m_flRadiationRange = kNoRadiation;
}

void CBasePlayer::UpdatePlayerSound() {
    entvars_s* vars = m_pevSelf;
    CSound* sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientSoundIndex(edict()));
    if (!sound) {
        ALERT(at_console, "Client lost reserved sound!\n");
        return;
    }
    sound->m_iType = bits_SOUND_NONE;

    int body = 0;
    if (vars->flags & FL_ONGROUND) {
        const float speed = vars->velocity.Length();
        body = speed > PLAYER_SOUND_MAX_BODY ? PLAYER_SOUND_MAX_BODY : static_cast<int>(speed);
    }
    if (vars->button & IN_JUMP) body += PLAYER_SOUND_JUMP;

    // The louder of weapon and body sets the target; they are not added. The weapon volume is
    // compared before its decay, so a shot counts in full at first.
    if (m_iWeaponVolume > body) {
        m_iTargetVolume = m_iWeaponVolume;
        sound->m_iType |= bits_SOUND_COMBAT;
    } else {
        m_iTargetVolume = body;
    }

    const float frameTime = gpGlobals->frame_time;
    m_iWeaponVolume = TruncToInt(static_cast<float>(m_iWeaponVolume) - PLAYER_SOUND_DECAY * frameTime);

    // A louder target is taken over at once; a falling volume starts from the value stored last
    // frame and decays with the frame time.
    int volume = sound->m_iVolume;
    if (m_iTargetVolume > volume) {
        volume = m_iTargetVolume;
    } else if (volume > m_iTargetVolume) {
        volume = TruncToInt(static_cast<float>(volume) - PLAYER_SOUND_DECAY * frameTime);
        if (volume < m_iTargetVolume) volume = 0;
    }

    if (gpGlobals->time > m_flExtraSoundEnd) m_iExtraSoundTypes = 0;
    sound->m_vecOrigin = vars->origin;
    sound->m_iType |= bits_SOUND_PLAYER | m_iExtraSoundTypes;
    sound->m_iVolume = m_fSilent ? 0 : volume;

    m_iWeaponFlash = TruncToInt(static_cast<float>(m_iWeaponFlash) - PLAYER_FLASH_DECAY * frameTime);
    if (m_iWeaponFlash < 0) m_iWeaponFlash = 0;
}
