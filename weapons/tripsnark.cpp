// The snark mine: a laser mine that, set off, vanishes in sparks, throws
// out five live snarks along its beam and crackles for 3 s.
#include "engine/sound.h"
#include "entities/sprites.h"
#include "player/player.h"
#include "weapons/explosives.h"

// Builds the snark mine on the common beam mine. Blow hides the mine without removing it, creates
// a glowing sprite and the snarks, and hands over to RiftThink, which draws lightning until
// m_flRiftEnd. The sprite is a separate entity, so it is held by both a pointer and a handle, and
// RiftSprite checks one against the other before use. At the end the sprite is let go to finish by
// itself, while CloseRift removes it at once.
LINK_ENTITY_TO_CLASS(monster_tripsnark, CTripSnarkGrenade)

namespace {

constexpr BeamMineKind kSnarkMine = {255, 20, 20, 40, "snark mine", "weapon_snark"};

constexpr float kSpawnReach = 375.0f;
constexpr float kPullOut = 20.0f;
constexpr float kSnarkSpeed = 200.0f;
constexpr float kRiftTime = 3.0f;
constexpr float kThinkInterval = 0.1f;
constexpr float kLightningReach = 128.0f;
constexpr float kRiftScale = 1.4f;
constexpr float kExpandScale = 10.0f;
constexpr float kExpandFade = 500.0f;

// Where the five snarks appear, around the blast point.
const Vector kSnarkOffsets[] = {Vector(0, 0, 0), Vector(8, 8, 0), Vector(-8, 8, 0), Vector(8, -8, 0),
                                Vector(-8, -8, 0)};

constexpr const char* kSounds[] = {"weapons/mine_deploy.wav", "squeek/sqk_deploy1.wav", "weapons/mine_charge.wav",
                                   "debris/beamstart2.wav"};

}  // namespace

SAVE_TABLE(CTripSnarkGrenade) = {BEAM_MINE_SAVE_FIELDS(CTripSnarkGrenade)};
SAVE_TABLE_COUNT(CTripSnarkGrenade);

// The class name has to be the same in Save and Restore, since it identifies the stored block.
int CTripSnarkGrenade::Save(CSave& save) { return SaveMine(save, "CTripSnarkGrenade", m_SaveData, m_SaveDataCount); }
int CTripSnarkGrenade::Restore(CRestore& restore) {
    return RestoreMine(restore, "CTripSnarkGrenade", m_SaveData, m_SaveDataCount);
}

void CTripSnarkGrenade::Spawn() { CBeamMine::Spawn(); }

void CTripSnarkGrenade::Precache() {
    PRECACHE_MODEL("models/v_tripmine.mdl");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    PRECACHE_MODEL("sprites/xspark3.spr");
    // Cast to short because the beam message carries the sprite index in 16 bits.
    m_iBeamSprite = static_cast<short>(PRECACHE_MODEL("sprites/laserbeam.spr"));
}

const BeamMineKind& CTripSnarkGrenade::Kind() { return kSnarkMine; }

float CTripSnarkGrenade::SpawnReach() { return kSpawnReach; }

void CTripSnarkGrenade::ArmedSound() {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "squeek/sqk_deploy1.wav", 0.5f, ATTN_NORM, 1, 75);
}

void CTripSnarkGrenade::Blow(TraceResult* tr) {
    entvars_s* vars = m_pevSelf;
    vars->model = 0;
    // The mine stays in the world as the centre of the rift, so it must no longer be hit, seen or
    // bumped into.
    vars->takedamage = DAMAGE_NO;
    vars->effects |= EF_NODRAW;
    vars->solid = SOLID_NOT;
    // Moves 20 units out from the surface, to give the snarks room. This must precede the sprite
    // and the snarks, which are placed at the new origin. A fraction of 1 means nothing was hit,
    // so there is no plane to move along.
    if (tr->fraction != 1.0f) vars->origin = tr->end_pos + tr->plane_normal * kPullOut;

    EMIT_SOUND(edict(), CHAN_BODY, "debris/beamstart2.wav", 0.5f, ATTN_NORM);
    m_pRiftSprite = CSprite::SpriteCreate("sprites/xspark3.spr", vars->origin, 1);
    m_hRiftSprite = m_pRiftSprite;
    if (m_pRiftSprite) {
        m_pRiftSprite->SetScale(kRiftScale);
        m_pRiftSprite->SetTransparency(kRenderGlow, 255, 255, 255, 255, kRenderFxNoDissipation);
        m_pRiftSprite->m_pevSelf->spawnflags |= SF_SPRITE_TEMPORARY;
    }

    const Vector angles = m_vecDir;
    for (const Vector& offset : kSnarkOffsets) {
        // Passing on the mine's owner lets each snark record it as its thrower when it spawns.
        CBaseEntity* snark = CBaseEntity::Create("monster_snark", vars->origin + offset, angles, vars->owner);
        // If one creation fails, the remaining ones are not tried.
        if (!snark) break;
        snark->m_pevSelf->velocity = m_vecDir * kSnarkSpeed;
    }

    SetThink(&CTripSnarkGrenade::RiftThink);
    vars->nextthink = gpGlobals->time + kThinkInterval;
    // At one think per 0.1 s this makes about thirty flashes.
    m_flRiftEnd = gpGlobals->time + kRiftTime;
}

// Returns the sprite only while it still exists. The handle yields null once its entity is gone,
// and comparing private_data catches an entity slot that now holds another object. A stale pointer
// is cleared, so later calls stop at the first test.
CSprite* CTripSnarkGrenade::RiftSprite() {
    if (!m_pRiftSprite) return nullptr;
    edict_s* e = m_hRiftSprite.Get();
    if (!e || e->private_data != m_pRiftSprite) {
        m_pRiftSprite = nullptr;
        return nullptr;
    }
    return m_pRiftSprite;
}

// Can be called at any time, also when no rift was ever opened, and leaves both references empty.
void CTripSnarkGrenade::CloseRift() {
    if (CSprite* sprite = RiftSprite()) UTIL_Remove(sprite);
    m_pRiftSprite = nullptr;
    m_hRiftSprite = nullptr;
}

void CTripSnarkGrenade::RiftThink() {
    entvars_s* vars = m_pevSelf;
    vars->nextthink = gpGlobals->time + kThinkInterval;

    Vector direction(RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1), RANDOM_FLOAT(-1, 1));
    // A zero vector has no direction to normalise, so straight up takes its place.
    direction = direction == g_vecZero ? Vector(0, 0, 1) : direction.Normalize();
    TraceResult tr;
    // Creatures are ignored, so a bolt passes through them and ends at a wall or after 128 units.
    UTIL_TraceLine(vars->origin, vars->origin + direction * kLightningReach, ignore_monsters, edict(), &tr);

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    // The beam message has a fixed layout; each value below must keep its place and size.
    WRITE_BYTE(TE_BEAMPOINTS);
    WRITE_COORD(vars->origin.x);
    WRITE_COORD(vars->origin.y);
    WRITE_COORD(vars->origin.z);
    WRITE_COORD(tr.end_pos.x);
    WRITE_COORD(tr.end_pos.y);
    WRITE_COORD(tr.end_pos.z);
    WRITE_SHORT(m_iBeamSprite);
    WRITE_BYTE(0);    // start frame
    WRITE_BYTE(0);    // frame rate
    WRITE_BYTE(5);    // life
    WRITE_BYTE(3);    // width
    WRITE_BYTE(64);   // noise
    WRITE_BYTE(10);   // colour
    WRITE_BYTE(200);
    WRITE_BYTE(255);
    WRITE_BYTE(255);  // brightness
    WRITE_BYTE(0);    // scroll
    MESSAGE_END();

    CSprite* sprite = RiftSprite();
    if (sprite) sprite->Animate(1);
    if (gpGlobals->time >= m_flRiftEnd) {
        // The sprite grows, fades and removes itself.
        if (sprite) sprite->Expand(kExpandScale, kExpandFade);
        // The sprite outlives the mine from here on, so both references are dropped before the
        // mine is removed.
        m_pRiftSprite = nullptr;
        m_hRiftSprite = nullptr;
        UTIL_Remove(this);
    }
}

void DeactivateSnarkTrips(CBasePlayer* owner) {
    if (!owner) return;
    edict_s* placer = owner->edict();
    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "monster_tripsnark"); entity;
         entity = UTIL_FindEntityByClassname(entity, "monster_tripsnark")) {
        auto* mine = dynamic_cast<CTripSnarkGrenade*>(entity);
        if (!mine || mine->m_pRealOwner != placer) continue;
        // The mine may already have gone off. Its sprite would then stay behind, so the rift is
        // closed before the mine is deactivated.
        mine->CloseRift();
        mine->Deactivate();
    }
}
