// The acid spit of the hornet gun's first mode: a glob that flies straight
// with a short trail, and on any touch hisses, splashes, marks the surface
// and burns a player it hit for 30.
#include "weapons/hornetgun.h"

#include "common/const.h"
#include "engine/combat.h"
#include "engine/level_precache.h"
#include "engine/multidamage.h"
#include "engine/sound.h"
#include "weapons/weapons.h"

// A glob is made by Shoot, which spawns it, places it and sets its owner and speed. Animate then
// steps its sprite every tenth of a second while the engine moves it. Touch ends the flight: it
// traces ahead to find the surface, uses that one result for the decal, the splash and the damage,
// and schedules removal.
LINK_ENTITY_TO_CLASS(squidspit, SRLSquidSpit)

namespace {

constexpr int kTeBeamFollow = 22;
constexpr int kTeSpriteSpray = 110;
constexpr int kRenderTransAlpha = 4;
constexpr float kSpitDamage = 30.0f;
constexpr int kDecalSpit = 33;  // 33-34
const Vector kSpitMins(-4, -4, -4);
const Vector kSpitMaxs(4, 4, 4);

}  // namespace

entvars_s* SRLSquidSpit::Shooter() {
    // The handle is tested before the raw m_pevOwner is handed out, because a plain pointer cannot
    // tell that the shooter has gone.
    CBaseEntity* owner = m_hOwner;
    return owner ? m_pevOwner : nullptr;
}

void SRLSquidSpit::Shoot(entvars_s* owner, const Vector& origin, const Vector& velocity) {
    SRLSquidSpit* spit = GetClassPtr(static_cast<SRLSquidSpit*>(nullptr));
    if (!spit) return;
    // Spawn comes first because it sets up the entity and starts the trail; position, speed and
    // owner are filled in afterwards.
    spit->Spawn();
    UTIL_SetOrigin(spit->m_pevSelf, origin);
    spit->m_pevSelf->velocity = velocity;
    spit->m_pevOwner = owner;
    spit->m_hOwner = CBaseEntity::Instance(owner);
    // The engine does not let an entity collide with its owner, so the glob can leave from inside
    // the shooter's box.
    spit->m_pevSelf->owner = owner ? ENT(owner) : nullptr;
    spit->SetThink(&SRLSquidSpit::Animate);
    spit->m_pevSelf->nextthink = gpGlobals->time + 0.1f;
}

void SRLSquidSpit::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_FLY;
    vars->classname = MAKE_STRING("squidspit");
    vars->solid = SOLID_BBOX;
    vars->rendermode = kRenderTransAlpha;
    vars->renderamt = 255;
    SET_MODEL(edict(), "sprites/bigspit.spr");
    vars->frame = 0;
    vars->scale = 0.5f;
    UTIL_SetSize(vars, kSpitMins, kSpitMaxs);
    // Holds the last frame's index, not the count: a sprite of 5 frames gives 4.
    m_maxFrame = MODEL_FRAME_COUNT(vars->modelindex) - 1;

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(kTeBeamFollow);
    WRITE_SHORT(entindex());
    WRITE_SHORT(g_sModelIndexLightning);
    WRITE_BYTE(2);  // life in tenths
    WRITE_BYTE(4);  // width
    WRITE_BYTE(128);
    WRITE_BYTE(200);
    WRITE_BYTE(0);
    WRITE_BYTE(255);  // brightness
    MESSAGE_END();
}

void SRLSquidSpit::Animate() {
    entvars_s* vars = m_pevSelf;
    const float previous = vars->frame;
    vars->frame = previous + 1;
    // With a last index of 4, frame 4 steps to 5, which is past the end, and goes back to 0.
    if (previous != 0 && vars->frame > static_cast<float>(m_maxFrame)) vars->frame = 0;
    vars->nextthink = gpGlobals->time + 0.1f;
}

void SRLSquidSpit::Touch(CBaseEntity* other) {
    entvars_s* vars = m_pevSelf;
    const int pitch = static_cast<int>(RANDOM_FLOAT(90, 110));
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "bullchicken/bc_acid1.wav", 1.0f, ATTN_NORM, 0, pitch);
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON,
                   RANDOM_INT(0, 1) == 0 ? "bullchicken/bc_spithit1.wav" : "bullchicken/bc_spithit2.wav", 1.0f,
                   ATTN_NORM, 0, pitch);

    TraceResult tr;
    // Touch is told what was hit but not where, so a line as long as one second of flight finds
    // the point and the surface normal.
    UTIL_TraceLine(vars->origin, vars->origin + vars->velocity, dont_ignore_monsters, edict(), &tr);
    UTIL_DecalTrace(&tr, kDecalSpit + RANDOM_INT(0, 1));

    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, tr.end_pos);
    WRITE_BYTE(kTeSpriteSpray);
    WRITE_COORD(tr.end_pos.x);
    WRITE_COORD(tr.end_pos.y);
    WRITE_COORD(tr.end_pos.z);
    WRITE_COORD(tr.plane_normal.x);
    WRITE_COORD(tr.plane_normal.y);
    WRITE_COORD(tr.plane_normal.z);
    WRITE_SHORT(iBSquidSpitSprite);
    WRITE_BYTE(5);   // count
    WRITE_BYTE(30);  // speed
    WRITE_BYTE(80);  // noise
    MESSAGE_END();

    // Other entities get the sound, decal and splash but no damage.
    if (other && other->IsPlayer()) {
        entvars_s* shooter = Shooter();
        // Damage is gathered between these calls; clearing first keeps an earlier hit out of the
        // sum.
        ClearMultiDamage();
        other->TraceAttack(shooter, kSpitDamage, tr.plane_normal, &tr, DMG_GENERIC);
        ApplyMultiDamage(vars, shooter);
    }
    SetThink(&CBaseEntity::SUB_Remove);
    // Removal waits for the next think, so the entity is not freed inside its own touch call.
    vars->nextthink = gpGlobals->time;
}
