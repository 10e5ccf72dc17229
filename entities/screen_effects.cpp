// One-shot effects on players' screens and in the world: blood, screen
// shakes and fades, titled messages with a sound, and the particle funnel.
#include <climits>
#include <cmath>

#include "engine/combat.h"
#include "engine/sound.h"
#include "entities/oneshot_effects.h"

// Map keys are parked in general entvars fields, Spawn makes the entity inert, and Use reads the
// fields back to send the effect. The same field means different things here: dmg is the amount
// for blood but the radius for a shake, and dmg_save is a frequency or a hold time. Fades and
// messages pass the use on to their targets, whether or not a player saw them. The funnel removes
// itself after one use, and a message does so under its once flag.
LINK_ENTITY_TO_CLASS(env_blood, CBlood);
LINK_ENTITY_TO_CLASS(env_shake, CShake);
LINK_ENTITY_TO_CLASS(env_fade, CFade);
LINK_ENTITY_TO_CLASS(env_message, CMessage);
LINK_ENTITY_TO_CLASS(env_funnel, CEnvFunnel);

namespace {

// The first client, when a player is in that slot.
CBaseEntity* FirstPlayer() {
    // Stands in when the activator is missing or is not a player, such as a trigger fired by the
    // world. The result may still be null.
    CBaseEntity* entity = UTIL_PlayerByIndex(1);
    return (entity && entity->IsPlayer()) ? entity : nullptr;
}

constexpr int kStreamRed = 70;

// Point entities of this family neither collide nor move nor draw.
void MakeInert(entvars_s* vars) {
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    vars->effects = 0;
    vars->frame = 0;
}

// "messageattenuation" values to sound attenuations; any other is 2.0.
struct Attenuation {
    int key;
    float attenuation;
};
constexpr Attenuation kAttenuations[] = {{1, 1.25f}, {2, 0.8f}, {3, 0.0f}};

float AttenuationFor(int key) {
    for (const Attenuation& a : kAttenuations)
        if (a.key == key) return a.attenuation;
    return 2.0f;
}

}  // namespace

// ---- env_blood --------------------------------------------------------------------------

void CBlood::Spawn() {
    MakeInert(m_pevSelf);
    SetMovedir(m_pevSelf);
}

void CBlood::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "color")) {
        // Only 1 gives yellow; any other value gives red.
        m_pevSelf->impulse = UTIL_StringToInt(kv->value) == 1 ? BLOOD_COLOR_YELLOW : BLOOD_COLOR_RED;
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "amount")) {
        m_pevSelf->dmg = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

int CBlood::Amount() const {
    // Widened to double so that both int limits compare exactly before the cast. A value that is
    // not finite becomes 0.
    const double amount = m_pevSelf->dmg;
    if (!std::isfinite(amount)) return 0;
    if (amount >= INT_MAX) return INT_MAX;
    if (amount <= INT_MIN) return INT_MIN;
    return static_cast<int>(amount);
}

Vector CBlood::Direction() {
    // Draws a new direction on each call, so the decal trace in Use may go another way than the
    // blood it follows.
    if (m_pevSelf->spawnflags & SF_BLOOD_RANDOM) return UTIL_RandomBloodVector();
    return m_pevSelf->movedir;
}

Vector CBlood::BloodPosition(CBaseEntity* activator) {
    if (m_pevSelf->spawnflags & SF_BLOOD_PLAYER) {
        // Starts from the eyes of the activating player, else of the first player, moved by up to
        // 10 units on each axis. The offset is drawn anew on each call, and with no player the
        // entity's own origin serves.
        CBaseEntity* player = (activator && activator->IsPlayer()) ? activator : FirstPlayer();
        if (player) {
            const entvars_s* p = player->m_pevSelf;
            return p->origin + p->view_ofs +
                   Vector(RANDOM_FLOAT(-10, 10), RANDOM_FLOAT(-10, 10), RANDOM_FLOAT(-10, 10));
        }
    }
    return m_pevSelf->origin;
}

void CBlood::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    // A red stream is sent with the stream's own red, 70.
    if (m_pevSelf->spawnflags & SF_BLOOD_STREAM)
        UTIL_BloodStream(BloodPosition(activator), Direction(), Colour() == BLOOD_COLOR_RED ? kStreamRed : Colour(),
                         Amount());
    else
        UTIL_BloodDrips(BloodPosition(activator), Direction(), Colour(), Amount());

    if (m_pevSelf->spawnflags & SF_BLOOD_DECAL) {
        const Vector forward = Direction();
        const Vector start = BloodPosition(activator);
        TraceResult tr;
        // Reaches two units for each unit of blood, so an amount of 100 looks for a wall within
        // 200 units (for a direction of length one). Monsters are passed through.
        UTIL_TraceLine(start, start + forward * (static_cast<float>(Amount()) * 2), ignore_monsters, nullptr, &tr);
        // A fraction of 1 means that the trace hit nothing, so there is no surface to mark.
        if (tr.fraction != 1.0f) UTIL_BloodDecalTrace(&tr, Colour());
    }
}

// ---- env_shake ----------------------------------------------------------------------------

void CShake::Spawn() {
    MakeInert(m_pevSelf);
    // A radius of zero makes the shake reach everyone. Keys are read before Spawn, so this
    // overrides a radius set by the map.
    if (m_pevSelf->spawnflags & SF_SHAKE_EVERYONE) m_pevSelf->dmg = 0;
}

void CShake::KeyValue(KeyValueData_s* kv) {
    entvars_s* vars = m_pevSelf;
    // Stays null when the key is none of the four, which sends it to the base class.
    float* field = nullptr;
    if (FStrEq(kv->key_name, "amplitude")) field = &vars->scale;
    else if (FStrEq(kv->key_name, "frequency")) field = &vars->dmg_save;
    else if (FStrEq(kv->key_name, "duration")) field = &vars->dmg_take;
    else if (FStrEq(kv->key_name, "radius")) field = &vars->dmg;
    if (!field) return CPointEntity::KeyValue(kv);
    *field = UTIL_StringToFloat(kv->value);
    kv->handled = 1;
}

void CShake::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const entvars_s* vars = m_pevSelf;
    UTIL_ScreenShake(vars->origin, vars->scale, vars->dmg_save, vars->dmg_take, vars->dmg);
}

// ---- env_fade ------------------------------------------------------------------------------

void CFade::Spawn() { MakeInert(m_pevSelf); }

void CFade::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "duration")) {
        m_pevSelf->dmg_take = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "holdtime")) {
        m_pevSelf->dmg_save = UTIL_StringToFloat(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

void CFade::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    const entvars_s* vars = m_pevSelf;
    // Fades out unless the flag asks for a fade in.
    int flags = (vars->spawnflags & SF_FADE_IN) ? FFADE_IN : FFADE_OUT;
    if (vars->spawnflags & SF_FADE_MODULATE) flags |= FFADE_MODULATE;
    const int alpha = static_cast<int>(vars->renderamt);
    if (vars->spawnflags & SF_FADE_ONLYONE) {
        // With no client as activator nobody sees the fade, but the targets below still fire.
        if (activator && activator->IsNetClient())
            UTIL_ScreenFade(activator, vars->rendercolor, vars->dmg_take, vars->dmg_save, alpha, flags);
    } else {
        UTIL_ScreenFadeAll(vars->rendercolor, vars->dmg_take, vars->dmg_save, alpha, flags);
    }
    SUB_UseTargets(this, USE_TOGGLE, 0);
}

// ---- env_message -----------------------------------------------------------------------

void CMessage::KeyValue(KeyValueData_s* kv) {
    if (FStrEq(kv->key_name, "messagesound")) {
        m_pevSelf->noise = ALLOC_STRING(kv->value);
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "messagevolume")) {
        // The map scale is 0 to 10, so 8 gives 0.8; Spawn turns zero or less into full volume.
        m_pevSelf->scale = UTIL_StringToFloat(kv->value) * 0.1f;
        kv->handled = 1;
    } else if (FStrEq(kv->key_name, "messageattenuation")) {
        // Holds the raw key only until Spawn.
        m_pevSelf->impulse = UTIL_StringToInt(kv->value);
        kv->handled = 1;
    } else {
        CPointEntity::KeyValue(kv);
    }
}

void CMessage::Precache() {
    if (!FStringNull(m_pevSelf->noise)) PRECACHE_SOUND(STRING(m_pevSelf->noise));
}

void CMessage::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    // Turns the key into an attenuation kept in speed, which Use passes to the sound: 1 gives
    // 1.25, 2 gives 0.8, 3 gives 0 (no fading with distance), and an unset key gives 2.0. It must
    // run before impulse is cleared on the next line.
    vars->speed = AttenuationFor(vars->impulse);
    vars->impulse = 0;
    if (vars->scale <= 0) vars->scale = 1;
}

void CMessage::Use(CBaseEntity* activator, CBaseEntity*, USE_TYPE, float) {
    entvars_s* vars = m_pevSelf;
    const char* text = STRING(vars->message);
    if (vars->spawnflags & SF_MESSAGE_ALL) {
        UTIL_ShowMessageAll(text);
    } else {
        // Without the all flag one player sees the text: the activator, or the first player when
        // something else fired it.
        CBaseEntity* player = (activator && activator->IsPlayer()) ? activator : FirstPlayer();
        if (player) UTIL_ShowMessage(text, player);
    }
    if (!FStringNull(vars->noise))
        EMIT_SOUND_DYN(edict(), CHAN_BODY, STRING(vars->noise), vars->scale, vars->speed, 0, PITCH_NORM);
    // The targets fire after this, which relies on the removal being a mark that the engine acts
    // on later, not an immediate delete.
    if (vars->spawnflags & SF_MESSAGE_ONCE) UTIL_Remove(this);
    SUB_UseTargets(this, USE_TOGGLE, 0);
}

// ---- env_funnel ------------------------------------------------------------------------

void CEnvFunnel::Precache() { m_iFunnelSprite = PRECACHE_MODEL("sprites/flare6.spr"); }

void CEnvFunnel::Spawn() {
    Precache();
    m_pevSelf->solid = SOLID_NOT;
    m_pevSelf->effects = EF_NODRAW;
}

void CEnvFunnel::Use(CBaseEntity*, CBaseEntity*, USE_TYPE, float) {
    const Vector& origin = m_pevSelf->origin;
    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    // The client reads these fields by position, so their order and sizes must stay as they are.
    WRITE_BYTE(TE_LARGEFUNNEL);
    WRITE_COORD(origin.x);
    WRITE_COORD(origin.y);
    WRITE_COORD(origin.z);
    WRITE_SHORT(m_iFunnelSprite);
    WRITE_SHORT((m_pevSelf->spawnflags & SF_FUNNEL_REVERSE) ? 1 : 0);
    MESSAGE_END();
    // Removal is left to a think due at once, so the entity outlives the use call that is still
    // running.
    SetThink(&CBaseEntity::SUB_Remove);
    m_pevSelf->nextthink = gpGlobals->time;
}
