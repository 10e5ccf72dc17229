// The laser mine both trip mines and snark mines are: attaching to the
// surface behind it, powering up, the beam and its watch, the spawn-column
// rule, damage and the delayed death.
#include <cmath>
#include <cstdio>

#include "engine/level_precache.h"
#include "engine/skill.h"
#include "engine/sound.h"
#include "entities/beams.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "weapons/explosives.h"
#include "weapons/explosives_common.h"

namespace {

// Runs a mine through its life by swapping think functions. PowerupThink finds the supporting
// surface and waits out the arming time, MakeBeam measures the free path and draws the beam, and
// BeamBreakThink compares that path with a fresh trace every 0.1 s. A broken beam, a moved support
// or the spawn rule leads to Killed, which schedules DelayDeathThink for the blast. The engine's
// owner field holds the support while the mine is attached, so m_pRealOwner keeps the placer for
// credit.
constexpr float kQuickPowerUp = 1.0f;
constexpr float kPowerUp = 2.5f;
constexpr float kFirstThink = 0.2f;
constexpr float kThinkInterval = 0.1f;
constexpr float kRetryDelay = 0.1f;
constexpr float kRemoveDelay = 0.1f;
constexpr float kBeamReach = 2048.0f;
constexpr float kAttachFront = 8.0f;
constexpr float kAttachBack = 32.0f;
constexpr float kDropOffset = 24.0f;
constexpr float kBlastBack = 64.0f;
// Compared with trace fractions of the 2048 unit reach, so it allows about 2 units of change.
constexpr float kBeamTolerance = 0.001f;
constexpr float kDeathDelayMin = 0.1f;
constexpr float kDeathDelayMax = 0.3f;
constexpr int kBeamWidth = 10;
constexpr int kBeamScroll = 255;
constexpr int kTraceSimpleBox = 1;

// The sequences and body of the view model a mine is drawn with.
constexpr int kMineBody = 3;
constexpr int kMineSequence = 7;

}  // namespace

void CBeamMine::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_FLY;
    // Not solid until PowerupThink arms it.
    vars->solid = SOLID_NOT;
    SET_MODEL(edict(), "models/v_tripmine.mdl");
    vars->frame = 0;
    vars->body = kMineBody;
    vars->sequence = kMineSequence;
    ResetSequenceInfo();
    vars->framerate = 0;
    UTIL_SetSize(vars, Vector(-8, -8, -8), Vector(8, 8, 8));
    UTIL_SetOrigin(vars, vars->origin);

    // Arming takes 1 s with the quick flag and 2.5 s without; each failed attempt to attach pushes
    // this time back.
    m_flPowerUp = gpGlobals->time + ((vars->spawnflags & SF_TRIPMINE_QUICK) ? kQuickPowerUp : kPowerUp);
    SetThink(&CBeamMine::PowerupThink);
    vars->nextthink = gpGlobals->time + kFirstThink;
    vars->takedamage = DAMAGE_YES;
    vars->health = 1;

    // The placer is copied because PowerupThink overwrites the owner field with the support. A
    // mine without an owner deploys silently and credits nobody.
    if (vars->owner) {
        EMIT_SOUND(edict(), CHAN_VOICE, "weapons/mine_deploy.wav", 1.0f, ATTN_NORM);
        EMIT_SOUND(edict(), CHAN_BODY, "weapons/mine_charge.wav", 0.2f, ATTN_NORM);
        m_pRealOwner = vars->owner;
    }
    // The direction and the far end of the beam are fixed here, and the later beam traces all run
    // to this same end.
    UTIL_MakeAimVectors(vars->angles);
    m_vecDir = gpGlobals->forward;
    m_vecEnd = vars->origin + m_vecDir * kBeamReach;
}

void CBeamMine::StopSounds() {
    STOP_SOUND(edict(), CHAN_VOICE, "weapons/mine_deploy.wav");
    STOP_SOUND(edict(), CHAN_BODY, "weapons/mine_charge.wav");
}

// Until a support is known each call tries to attach; after that it checks that the support has
// not moved and arms the mine once the time is up.
void CBeamMine::PowerupThink() {
    entvars_s* vars = m_pevSelf;
    CBaseEntity* support = m_hOwner;
    if (!support) {
        // Find the surface behind: it becomes the owner, so that its own
        // traces pass through the mine.
        edict_s* placer = vars->owner;
        // A trace skips the owner of the entity it ignores, so the owner is cleared to let the
        // trace notice the placer standing in the way.
        vars->owner = nullptr;
        TraceResult tr;
        UTIL_TraceLine(vars->origin + m_vecDir * kAttachFront, vars->origin - m_vecDir * kAttachBack,
                       dont_ignore_monsters, edict(), &tr);
        // Starting inside something solid or hitting the placer is only a temporary obstacle: the
        // owner is put back and both the arming time and the next try move on by 0.1 s.
        if (tr.start_solid || (placer && tr.hit == placer)) {
            vars->owner = placer;
            m_flPowerUp += kRetryDelay;
            vars->nextthink = gpGlobals->time + kRetryDelay;
            return;
        }
        // Nothing within 32 units behind means there is no surface to hold the mine, so it is
        // removed.
        if (tr.fraction >= 1.0f) {
            StopSounds();
            SetThink(&CBaseEntity::SUB_Remove);
            vars->nextthink = gpGlobals->time + kRemoveDelay;
            ALERT(at_console, "WARNING:Tripmine at %.0f, %.0f, %.0f removed\n", vars->origin.x, vars->origin.y,
                  vars->origin.z);
            KillBeam();
            return;
        }
        CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
        vars->owner = hit ? hit->edict() : nullptr;
        m_hOwner = hit;
        if (hit) {
            // This pose is the reference for later checks; a change in origin or angles counts as
            // the support moving.
            m_posOwner = hit->m_pevSelf->origin;
            m_angleOwner = hit->m_pevSelf->angles;
        }
    } else if (m_posOwner != support->m_pevSelf->origin || m_angleOwner != support->m_pevSelf->angles) {
        // The support moved before the mine armed: it falls off as a pick-up.
        StopSounds();
        CBaseEntity* pickup = CBaseEntity::Create(Kind().fallsOffAs, vars->origin + m_vecDir * kDropOffset, vars->angles);
        // The flag keeps the dropped pick-up from coming back after it is taken.
        if (pickup) pickup->m_pevSelf->spawnflags |= SF_NORESPAWN;
        SetThink(&CBaseEntity::SUB_Remove);
        KillBeam();
        vars->nextthink = gpGlobals->time + kRemoveDelay;
        return;
    }

    // Set before the beam: a mine the spawn-column rule sets off keeps the
    // death delay its Killed gives it.
    vars->nextthink = gpGlobals->time + kThinkInterval;
    if (gpGlobals->time > m_flPowerUp) {
        // Setting the origin again relinks the entity, so that the world takes note of its new
        // solidity.
        vars->solid = SOLID_BBOX;
        UTIL_SetOrigin(vars, vars->origin);
        MakeBeam();
        ArmedSound();
    }
}

// Gives the beam only while the handle still leads to the same object. If the beam entity is gone,
// the stale pointer is dropped and null returned, so callers should use this and not m_pBeam.
CBeam* CBeamMine::Beam() {
    if (!m_pBeam) return nullptr;
    edict_s* e = m_hBeam.Get();
    if (!e || e->private_data != m_pBeam) {
        m_pBeam = nullptr;
        return nullptr;
    }
    return m_pBeam;
}

// The handle is rebuilt from the restored pointer, since Beam() needs both to agree.
void CBeamMine::RestoreBeam() {
    KeepRestoredPointerOfClass(m_pBeam);
    m_hBeam = m_pBeam;
}

int CBeamMine::SaveMine(CSave& save, const char* name, const TYPEDESCRIPTION* table, int count) {
    if (!CBaseToggle::Save(save)) return 0;
    return save.WriteFields(name, this, table, count);
}

// The base class is read first, matching the order in SaveMine, and the beam handle is renewed
// even if reading the fields reports a failure.
int CBeamMine::RestoreMine(CRestore& restore, const char* name, const TYPEDESCRIPTION* table, int count) {
    if (!CBaseToggle::Restore(restore)) return 0;
    const int status = restore.ReadFields(name, this, table, count);
    RestoreBeam();
    return status;
}

void CBeamMine::KillBeam() {
    if (CBeam* beam = Beam()) UTIL_Remove(beam);
    m_pBeam = nullptr;
    m_hBeam = nullptr;
}

void CBeamMine::MakeBeam() {
    entvars_s* vars = m_pevSelf;
    TraceResult tr;
    UTIL_TraceLine(vars->origin, m_vecEnd, dont_ignore_monsters, edict(), &tr);
    // The fraction is the undisturbed length that later traces are compared with. A wall 512 units
    // away gives 0.25, and the beam is drawn 2048 * 0.25 = 512 units long.
    m_flBeamLength = tr.fraction;
    // Set before the spawn rule below, because Killed must be able to replace both the think
    // function and its time.
    SetThink(&CBeamMine::BeamBreakThink);
    vars->nextthink = gpGlobals->time + kThinkInterval;

    const Vector end = vars->origin + m_vecDir * kBeamReach * m_flBeamLength;
    m_pBeam = CBeam::BeamCreate(g_pModelNameLaser, kBeamWidth);
    m_hBeam = m_pBeam;
    // If no beam could be created the mine still works, and BeamBreakThink tries again at its next
    // think.
    if (m_pBeam) {
        const BeamMineKind& kind = Kind();
        m_pBeam->PointEntInit(end, entindex());
        m_pBeam->SetColor(kind.red, kind.green, kind.blue);
        m_pBeam->SetScrollRate(kBeamScroll);
        m_pBeam->SetBrightness(kind.brightness);
    }

    if (SRL_IsSpawnMine()) {
        // The placer is put back as owner before Killed, or the blast would stay with the support.
        vars->owner = m_pRealOwner;
        vars->health = 0;
        Killed(m_pRealOwner ? VARS(m_pRealOwner) : nullptr, 0);
        char text[SPAWN_ANNOUNCEMENT_SIZE];
        std::snprintf(text, sizeof(text), "%s tried to place a spawn %s!\n", PlacerName(m_pRealOwner),
                      Kind().spawnName);
        AnnounceSpawnExplosive(text);
    }
}

// Tells whether the beam crosses the column of a deathmatch spawn point. A sr_spawnmines value
// other than 0 permits such mines, so the answer is then false.
bool CBeamMine::SRL_IsSpawnMine() {
    if (CvarValue(CvarId::sr_spawnmines) != 0) return false;
    entvars_s* vars = m_pevSelf;
    Vector source = vars->origin;
    const bool inWater = UTIL_PointContents(source) == CONTENTS_WATER;
    source.z += 1;
    const float reach = SpawnReach();

    bool crossed = false;
    for (CBaseEntity* spawn = UTIL_FindEntityInSphere(nullptr, source, reach); spawn;
         spawn = UTIL_FindEntityInSphere(spawn, source, reach)) {
        if (!FClassnameIs(spawn->m_pevSelf, "info_player_deathmatch")) continue;
        const int spawnWater = spawn->m_pevSelf->waterlevel;
        // Skips spawns on the other side of the water surface: fully submerged ones for a dry
        // mine, dry ones for a mine in water. Partly submerged spawns, levels 1 and 2, count for
        // both.
        if ((!inWater && spawnWater == 3) || (inWater && spawnWater == 0)) continue;
        TraceResult beam;
        // Walls cut the tested beam short, but players and monsters do not, so nobody can hide a
        // spawn by standing in front of the mine.
        UTIL_TraceLine(source, source + m_vecDir * reach, ignore_monsters, edict(), &beam);
        const SpawnColumn column = SpawnColumnOf(spawn, edict());
        if (UTIL_OBB_LineTest(source, beam.end_pos, column.centre, column.extents)) crossed = true;
    }
    return crossed;
}

// Credits the placer, whose place in the owner field the support has taken until now.
void CBeamMine::SetOff() {
    entvars_s* vars = m_pevSelf;
    vars->owner = m_pRealOwner;
    vars->health = 0;
    Killed(m_pRealOwner ? VARS(m_pRealOwner) : nullptr, GIB_NORMAL);
}

void CBeamMine::BeamBreakThink() {
    entvars_s* vars = m_pevSelf;
    // Makes the next trace treat models as plain boxes.
    gpGlobals->trace_flags = kTraceSimpleBox;
    TraceResult tr;
    UTIL_TraceLine(vars->origin, m_vecEnd, dont_ignore_monsters, edict(), &tr);

    // A lost beam is made again, which also measures a new reference length.
    if (!Beam()) {
        MakeBeam();
        if (tr.hit) m_hOwner = CBaseEntity::Instance(tr.hit);
        if (vars->takedamage == DAMAGE_NO) return;  // the spawn-column rule set it off
    }

    CBaseEntity* support = m_hOwner;
    // The beam must keep its length in both directions and the support must exist and stay put.
    // With a reference of 0.25, somebody at 400 units gives about 0.195, far beyond the tolerance,
    // and a door opening at the far end sets it off as well.
    const bool quiet = std::fabs(m_flBeamLength - tr.fraction) <= kBeamTolerance && support &&
                       m_posOwner == support->m_pevSelf->origin && m_angleOwner == support->m_pevSelf->angles;
    if (!quiet) {
        SetOff();
        return;
    }
    vars->nextthink = gpGlobals->time + kThinkInterval;
}

int CBeamMine::TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int damageBits) {
    entvars_s* vars = m_pevSelf;
    // Health is 1, so before arming a hit of 0.5 dismantles the mine without a blast, while 1 or
    // more goes on to the grenade's damage code.
    if (gpGlobals->time < m_flPowerUp && damage < vars->health) {
        // A small hit before it armed dismantles it.
        SetThink(&CBaseEntity::SUB_Remove);
        vars->nextthink = gpGlobals->time + kRemoveDelay;
        KillBeam();
        return 0;
    }
    return CGrenade::TakeDamage(inflictor, attacker, damage, damageBits);
}

void CBeamMine::Killed(entvars_s* attacker, int) {
    entvars_s* vars = m_pevSelf;
    // Stops further damage from killing it again during the delay, and tells BeamBreakThink that
    // the mine is already set off.
    vars->takedamage = DAMAGE_NO;
    // Whoever shot it gets the blast.
    if (attacker && (attacker->flags & FL_CLIENT)) vars->owner = ENT(attacker);
    SetThink(&CBeamMine::DelayDeathThink);
    // The random 0.1 to 0.3 s spreads out the blasts of mines that set each other off.
    vars->nextthink = gpGlobals->time + RANDOM_FLOAT(kDeathDelayMin, kDeathDelayMax);
    // A silent sample on the same channel cuts off the charging sound.
    EMIT_SOUND(edict(), CHAN_BODY, "common/null.wav", 0.5f, ATTN_NORM);
}

void CBeamMine::DelayDeathThink() {
    entvars_s* vars = m_pevSelf;
    KillBeam();
    TraceResult tr;
    // The beam is gone by now; this trace from 8 units in front to 64 behind finds the surface
    // that Blow is given.
    UTIL_TraceLine(vars->origin + m_vecDir * kAttachFront, vars->origin - m_vecDir * kBlastBack, dont_ignore_monsters,
                   edict(), &tr);
    Blow(&tr);
}

// Takes the mine away without a blast. The beam is an entity of its own and has to be removed
// separately.
void CBeamMine::Deactivate() {
    m_pevSelf->solid = SOLID_NOT;
    KillBeam();
    UTIL_Remove(this);
}
