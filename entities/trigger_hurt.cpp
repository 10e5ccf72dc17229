// trigger_hurt: damage (or healing) at a fixed rate to whatever stands in
// it, the radiation counter of nearby players, and the respawn of a rune
// that falls into it.
#include <cstdint>

#include "entities/trigger_volumes.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(trigger_hurt, CTriggerHurt);

namespace {

// A player's bit in the trigger's mask of players hurt this interval; the
// mask has room for the 32 client slots only.
std::uint32_t PlayerBit(const CBaseEntity* player) {
    const int number = player->entindex();
    if (number < 1 || number > 32) return 0u;
    return 1u << static_cast<unsigned>(number - 1);
}

}  // namespace

void CTriggerHurt::Spawn() {
    InitTrigger();
    SetTouch(&CBaseTrigger::HurtTouch);
    if (!FStringNull(m_pevSelf->targetname))
        SetUse(&CBaseTrigger::ToggleUse);
    else
        SetUse(nullptr);
    if (m_bitsDamageInflict & DMG_RADIATION) {
        SetThink(&CTriggerHurt::RadiationThink);
        m_pevSelf->nextthink = gpGlobals->time + RANDOM_FLOAT(0.0f, 0.5f);
    }
    if (m_pevSelf->spawnflags & SF_TRIGGER_HURT_START_OFF) m_pevSelf->solid = SOLID_NOT;
    UTIL_SetOrigin(m_pevSelf, m_pevSelf->origin);
}

void CTriggerHurt::RadiationThink() {
    entvars_s* vars = m_pevSelf;
    // The engine looks for a client from the centre of the box, not from
    // the brush's own origin.
    const Vector origin = vars->origin;
    const Vector viewOffset = vars->view_ofs;
    vars->origin = (vars->absmin + vars->absmax) * 0.5f;
    vars->view_ofs = Vector();
    edict_s* client = FIND_CLIENT_IN_VISIBLE_SET(edict());
    vars->origin = origin;
    vars->view_ofs = viewOffset;

    if (!FNullEnt(client)) {
        CBaseEntity* entity = CBaseEntity::Instance(client);
        if (entity && entity->IsPlayer()) {
            CBasePlayer* player = static_cast<CBasePlayer*>(entity);
            const Vector playerCentre = (player->m_pevSelf->absmin + player->m_pevSelf->absmax) * 0.5f;
            const Vector centre = (vars->absmin + vars->absmax) * 0.5f;
            const float range = (centre - playerCentre).Length();
            // The counter follows the nearest source.
            if (player->m_flRadiationRange >= range) player->m_flRadiationRange = range;
        }
    }
    vars->nextthink = gpGlobals->time + RADIATION_PERIOD;
}

void CBaseTrigger::HurtTouch(CBaseEntity* other) {
    if (!other) return;
    entvars_s* vars = m_pevSelf;
    // A rune that falls in shows again at another point.
    if (FStrEq(STRING(other->m_pevSelf->classname), "rune")) other->Respawn();

    if (other->m_pevSelf->takedamage == DAMAGE_NO) return;
    const bool player = other->IsPlayer();
    if ((vars->spawnflags & SF_TRIGGER_HURT_CLIENTONLYTOUCH) && !player) return;
    if ((vars->spawnflags & SF_TRIGGER_HURT_NO_CLIENTS) && player) return;

    const float now = gpGlobals->time;
    const bool sameInterval = vars->dmgtime > now;
    const bool sameFrame = now == vars->pain_finished;
    if (GameRulesIsMultiplayer()) {
        if (sameInterval && !sameFrame) {
            // A later frame of this interval: each player once.
            if (!player) return;
            const std::uint32_t bit = PlayerBit(other);
            std::uint32_t hurt = static_cast<std::uint32_t>(vars->impulse);
            if (hurt & bit) return;
            hurt |= bit;
            vars->impulse = static_cast<int>(hurt);
        } else if (!sameInterval) {
            std::uint32_t hurt = 0u;
            if (player) hurt |= PlayerBit(other);
            vars->impulse = static_cast<int>(hurt);
        }
    } else if (sameInterval && !sameFrame) {
        return;
    }

    const float amount = vars->dmg * HURT_INTERVAL;
    if (amount < 0)
        other->TakeHealth(-amount, m_bitsDamageInflict);
    else
        other->TakeDamage(vars, vars, amount, m_bitsDamageInflict);

    vars->pain_finished = now;
    vars->dmgtime = now + HURT_INTERVAL;

    if (!FStringNull(vars->target)) {
        if ((vars->spawnflags & SF_TRIGGER_HURT_CLIENTONLYFIRE) && !player) return;
        SUB_UseTargets(other, USE_TOGGLE, 0);
        if (vars->spawnflags & SF_TRIGGER_HURT_TARGETONCE) vars->target = 0;
    }
}
