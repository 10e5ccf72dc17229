// Air supply, drowning and its recovery, swimming sounds, lava and slime.
#include "player/player.h"

#include "engine/sound.h"

namespace {

constexpr float kDrownStartDamage = 2;  // `dmg` after a breath
constexpr float kDrownMaxDamage = 5;
constexpr float kLowAirWarning = 9;     // seconds of air left that make the gasp
constexpr int kDrownRecoverSlot = 4;    // m_rgbTimedDamageLeft index of the drown recovery
constexpr int kBurnDamage = 0x8;
constexpr int kLavaDamagePerLevel = 10;
constexpr int kSlimeDamagePerLevel = 4;
constexpr int kWaterHeadUnder = 3;

const char* const kSwimSounds[] = {
    "player/pl_swim1.wav",
    "player/pl_swim2.wav",
    "player/pl_swim3.wav",
    "player/pl_swim4.wav",
};

entvars_s* WorldVars() { return VARS(INDEXENT(0)); }

}  // namespace

void CBasePlayer::WaterMove() {
    entvars_s* vars = m_pevSelf;
    if (vars->movetype == MOVETYPE_NOCLIP) return;
    if (vars->health < 0) return;
    const float now = gpGlobals->time;

    if (vars->waterlevel != kWaterHeadUnder) {
        // A breath: the gasp tells how short the air ran.
        if (vars->air_finished < now)
            EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/pl_wade1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        else if (vars->air_finished < now + kLowAirWarning)
            EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/pl_wade2.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        vars->air_finished = now + PLAYER_AIR_SUPPLY;
        vars->dmg = kDrownStartDamage;

        // Give back the drowning damage through the time-based recovery.
        if (m_idrowndmg > m_idrownrestored) {
            m_bitsDamageType |= DMG_DROWNRECOVER;
            m_bitsDamageType &= ~DMG_DROWN;
            m_rgbTimedDamageLeft[kDrownRecoverSlot] = 0;
        }
    } else {
        m_rgbTimedDamageLeft[kDrownRecoverSlot] = 0;
        if (vars->air_finished < now) {
            m_bitsDamageType &= ~DMG_DROWNRECOVER;
            if (vars->pain_finished < now) {
                vars->dmg += 1;
                if (vars->dmg > kDrownMaxDamage) vars->dmg = kDrownMaxDamage;
                TakeDamage(WorldVars(), WorldVars(), vars->dmg, DMG_DROWN);
                vars->pain_finished = now + 1;
                m_idrowndmg += static_cast<int>(vars->dmg);
            }
        } else {
            m_bitsDamageType &= ~(DMG_DROWNRECOVER | DMG_DROWN);
        }
    }

    if (vars->waterlevel == 0) {
        vars->flags &= ~FL_INWATER;
        return;
    }

    // Swimming strokes, more often as the air runs out.
    if (RANDOM_INT(0, 31) == 0 && RANDOM_INT(0, PLAYER_AIR_SUPPLY - 1) >= static_cast<int>(vars->air_finished - now))
        EMIT_SOUND_DYN(edict(), CHAN_BODY, kSwimSounds[RANDOM_INT(0, 3) & 3], 0.8f, ATTN_NORM, 0, PITCH_NORM);

    // Lava and slime hurt every frame they are touched (dmgtime only gates lava).
    if (vars->watertype == CONTENTS_LAVA) {
        if (vars->dmgtime < now)
            TakeDamage(WorldVars(), WorldVars(), static_cast<float>(kLavaDamagePerLevel * vars->waterlevel), kBurnDamage);
    } else if (vars->watertype == CONTENTS_SLIME) {
        vars->dmgtime = now + 1;
        TakeDamage(WorldVars(), WorldVars(), static_cast<float>(kSlimeDamagePerLevel * vars->waterlevel), DMG_ACID);
    }

    if (!(vars->flags & FL_INWATER)) {
        vars->flags |= FL_INWATER;
        vars->dmgtime = 0;
    }
}
