// The impulses a client sends with its user command (the logo message, the
// flashlight, the spray logo and, with cheats allowed, the developer
// impulses), and the two short-lived entities that paint decals: the spray
// can and the blood splat.
#include "engine/combat.h"
#include "engine/gib.h"
#include "engine/globalstate.h"
#include "engine/nodes.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "player/client.h"
#include "player/player.h"
#include "weapons/weapons.h"

// Also serves as the on/off state of the logo: zero means off. It is one value for the whole
// server, so any player's impulse 99 flips it for the next caller.
int gmsgLogo = 0;

namespace {

constexpr int kImpulseLogo = 99;
constexpr int kImpulseFlashlight = 100;
constexpr int kImpulseSpray = 201;

constexpr float kSprayReach = 128.0f;
constexpr float kForwardReach = 8192.0f;
constexpr float kTextureReach = 1024.0f;
constexpr float kGruntDistance = 128.0f;
constexpr float kDecalThinkInterval = 0.1f;
const Vector kDecalOffset(0, 0, 32);
constexpr int kLambdaDecal = 10;  // the world decal of a player without a logo

// Impulse 101 hands these out, in this order.
constexpr const char* kEverything[] = {
    "item_suit",          "item_battery",    "weapon_crowbar", "weapon_9mmhandgun", "ammo_9mmclip",
    "weapon_shotgun",     "ammo_buckshot",   "weapon_9mmAR",   "ammo_9mmAR",        "ammo_ARgrenades",
    "weapon_handgrenade", "weapon_tripmine", "weapon_357",     "ammo_357",          "weapon_crossbow",
    "ammo_crossbow",      "weapon_egon",     "weapon_gauss",   "ammo_gaussclip",    "weapon_rpg",
    "ammo_rpgclip",       "weapon_satchel",  "weapon_snark",   "weapon_hornetgun",
};

// Impulses 195-197.
constexpr const char* kNodeViewers[] = {"node_viewer_fly", "node_viewer_large", "node_viewer_human"};

Vector EyeOf(const entvars_s* vars) { return vars->origin + vars->view_ofs; }

// Traces kSprayReach units along the view from the eye; true when it hit.
bool TraceAhead(CBasePlayer* player, TraceResult* tr) {
    // Monsters are ignored, so a creature in the way does not stop the trace. UTIL_MakeVectors
    // leaves gpGlobals->forward along the player's view for code that follows.
    entvars_s* vars = player->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle);
    UTIL_TraceLine(EyeOf(vars), EyeOf(vars) + gpGlobals->forward * kSprayReach, ignore_monsters, player->edict(),
                   tr);
    return tr->fraction != 1.0f;
}

}  // namespace

// ---- The spray can --------------------------------------------------------------------------

class CSprayCan : public CBaseEntity {
public:
    // Called directly by ImpulseCommands on a new entity, with the player's variables as the
    // source of position and view.
    void Spawn(entvars_s* owner);
    void Think() override;
    // A half-painted logo is not worth keeping in a saved game, so the can is left out of it.
    int ObjectCaps() override { return FCAP_DONT_SAVE; }
};

void CSprayCan::Spawn(entvars_s* owner) {
    entvars_s* vars = m_pevSelf;
    // Position and view are copied once. The player may walk or turn while the logo is painted,
    // and each frame still lands on the same spot.
    vars->origin = owner->origin + kDecalOffset;
    vars->angles = owner->v_angle;
    vars->owner = ENT(owner);
    vars->frame = 0;
    vars->nextthink = gpGlobals->time + kDecalThinkInterval;
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "player/sprayer.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
}

void CSprayCan::Think() {
    entvars_s* vars = m_pevSelf;
    CBasePlayer* owner = ToBasePlayer(CBaseEntity::Instance(vars->owner));
    const int frames = owner ? owner->GetCustomDecalFrames() : -1;
    const int playerNumber = vars->owner ? ENTINDEX(vars->owner) : 0;

    TraceResult tr;
    UTIL_MakeVectors(vars->angles);
    UTIL_TraceLine(vars->origin, vars->origin + gpGlobals->forward * kSprayReach, ignore_monsters, vars->owner,
                   &tr);
    if (frames == -1) {
        UTIL_DecalTrace(&tr, kLambdaDecal);
        UTIL_Remove(this);
    } else {
        const int frame = static_cast<int>(vars->frame);
        UTIL_PlayerDecalTrace(&tr, playerNumber, frame, true);
        vars->frame += 1;
        if (frame >= frames - 1) UTIL_Remove(this);
    }
    vars->nextthink = gpGlobals->time + kDecalThinkInterval;
}

// ---- The blood splat --------------------------------------------------------------------------

class CBloodSplat : public CBaseEntity {
public:
    void Spawn(entvars_s* owner);
    SORREL_SAVED_FN void Spray();
};

void CBloodSplat::Spawn(entvars_s* owner) {
    entvars_s* vars = m_pevSelf;
    vars->origin = owner->origin + kDecalOffset;
    vars->angles = owner->v_angle;
    vars->owner = ENT(owner);
    // The think is set by pointer because Spray later swaps it for SUB_Remove.
    SetThink(&CBloodSplat::Spray);
    vars->nextthink = gpGlobals->time + kDecalThinkInterval;
}

void CBloodSplat::Spray() {
    entvars_s* vars = m_pevSelf;
    // In the German version no blood is painted, but the entity still goes on to remove itself.
    if (!LanguageIsGerman()) {
        TraceResult tr;
        UTIL_MakeVectors(vars->angles);
        UTIL_TraceLine(vars->origin, vars->origin + gpGlobals->forward * kSprayReach, ignore_monsters,
                       vars->owner, &tr);
        UTIL_BloodDecalTrace(&tr, BLOOD_COLOR_RED);
    }
    // Removal waits for the next think, one interval later.
    SetThink(&CBaseEntity::SUB_Remove);
    vars->nextthink = gpGlobals->time + kDecalThinkInterval;
}

// ---- Impulses -----------------------------------------------------------------------------------

void CBasePlayer::ImpulseCommands() {
    entvars_s* vars = m_pevSelf;
    // Runs on each call, even when the impulse is 0.
    PlayerUse();

    const int impulse = vars->impulse;
    switch (impulse) {
    case kImpulseLogo:
        // Works as a switch. The first use registers the message and sends 1, the next sends 0 and
        // zeroes the id, and a third registers again.
        if (!gmsgLogo) {
            gmsgLogo = REGISTER_USER_MESSAGE("Logo", 1);
            MESSAGE_BEGIN(MSG_ONE, gmsgLogo, nullptr, edict());
            WRITE_BYTE(1);
            MESSAGE_END();
        } else {
            MESSAGE_BEGIN(MSG_ONE, gmsgLogo, nullptr, edict());
            WRITE_BYTE(0);
            MESSAGE_END();
            gmsgLogo = 0;
        }
        break;
    case kImpulseFlashlight:
        if (FlashlightIsOn())
            FlashlightTurnOff();
        else
            FlashlightTurnOn();
        break;
    case kImpulseSpray: {
        // A spray asked for too early is dropped, not postponed: the impulse is cleared here too,
        // because this return skips the clearing at the end.
        if (gpGlobals->time < m_flNextSprayTime) {
            vars->impulse = 0;
            return;
        }
        TraceResult tr;
        if (TraceAhead(this, &tr)) {
            // The waiting time starts only when a surface was in reach, so a spray into empty air
            // costs the player nothing.
            m_flNextSprayTime = gpGlobals->time + GET_CVAR_FLOAT("decalfrequency");
            CSprayCan* can = GetClassPtr(static_cast<CSprayCan*>(nullptr));
            can->Spawn(vars);
        }
        break;
    }
    default:
        // Unknown numbers, 0 among them, end up here and are ignored there unless they match a
        // cheat.
        CheatImpulseCommands(impulse);
        break;
    }
    // Cleared so that one impulse acts once and is not carried out again on the next call.
    vars->impulse = 0;
}

// Returns what the view from the entity's eye meets first, creatures included. Nothing in range
// and the world itself both give null, so callers must test the result but need not rule out the
// world.
CBaseEntity* CBasePlayer::FindEntityForward(CBaseEntity* from) {
    if (!from) return nullptr;
    entvars_s* vars = from->m_pevSelf;
    UTIL_MakeVectors(vars->v_angle);
    TraceResult tr;
    UTIL_TraceLine(EyeOf(vars), EyeOf(vars) + gpGlobals->forward * kForwardReach, dont_ignore_monsters,
                   from->edict(), &tr);
    if (tr.fraction == 1.0f || FNullEnt(tr.hit)) return nullptr;
    return CBaseEntity::Instance(tr.hit);
}

void CBasePlayer::CheatImpulseCommands(int impulse) {
    // The one gate for all impulses below; a new cheat belongs after it.
    if (g_flWeaponCheat == 0.0f) return;
    entvars_s* vars = m_pevSelf;

    switch (impulse) {
    case 76:
        // Models and sounds can be precached only while a map loads, so the first use just sets
        // the flag and asks for a restart. Later uses create the creature.
        if (!giPrecacheGrunt) {
            giPrecacheGrunt = 1;
            ALERT(at_console, "You must now restart to use Grunt-o-matic.\n");
        } else {
            // Only yaw is used, so looking up or down does not lift the creature or sink it into
            // the floor; it appears 128 units ahead on the level.
            UTIL_MakeVectors(Vector(0, vars->v_angle.y, 0));
            // Not every build has the creature: Create answers null then.
            CBaseEntity::Create("monster_human_grunt", vars->origin + gpGlobals->forward * kGruntDistance,
                                vars->angles);
        }
        break;
    case 101:
        // Raised only for the length of the handout, so that code reading it can tell these items
        // from ordinary pickups. It has to drop back to 0 afterwards.
        gEvilImpulse101 = 1;
        for (const char* name : kEverything) GiveNamedItem(name);
        gEvilImpulse101 = 0;
        break;
    case 102:
        CGib::SpawnRandomGibs(vars, 1, true);
        break;
    case 103: {
        CBaseEntity* entity = FindEntityForward(this);
        // Either step may give null: nothing in view, or an entity that is not a monster.
        CBaseMonster* monster = entity ? entity->MyMonsterPointer() : nullptr;
        if (monster) monster->ReportAIState();
        break;
    }
    case 104:
        gGlobalState.DumpGlobals();
        break;
    case 105:
        m_fSilent = !m_fSilent;
        ALERT(at_console, m_fSilent ? "Player is silent\n" : "Player is audible\n");
        break;
    case 106: {
        CBaseEntity* entity = FindEntityForward(this);
        if (!entity) break;
        entvars_s* found = entity->m_pevSelf;
        // No line end here, because the target name, or the note that there is none, finishes the
        // same line.
        ALERT(at_console, "Classname: %s", STRING(found->classname));
        if (!FStringNull(found->targetname))
            ALERT(at_console, " - Targetname: %s\n", STRING(found->targetname));
        else
            ALERT(at_console, " - TargetName: No Targetname\n");
        ALERT(at_console, "Model: %s\n", STRING(found->model));
        if (!FStringNull(found->globalname)) ALERT(at_console, "Globalname: %s\n", STRING(found->globalname));
        break;
    }
    case 107: {
        TraceResult tr;
        const Vector start = EyeOf(vars);
        const Vector end = start + gpGlobals->forward * kTextureReach;
        UTIL_TraceLine(start, end, ignore_monsters, edict(), &tr);
        // Where the trace names no entity the world is used, since walls and floors take their
        // texture from it.
        edict_s* hit = tr.hit ? tr.hit : INDEXENT(0);
        const char* texture = TRACE_TEXTURE(hit, start, end);
        if (texture) ALERT(at_console, "Texture: %s\n", texture);
        break;
    }
    case 195:
    case 196:
    case 197:
        // The impulse picks the row: 195 gives row 0 and 197 row 2. Another viewer needs both a
        // case and a row.
        CBaseEntity::Create(kNodeViewers[impulse - 195], vars->origin, vars->angles);
        break;
    case 199:
        ALERT(at_console, "%d\n", WorldGraph.FindNearestNode(vars->origin, this));
        WorldGraph.ShowNodeConnections(WorldGraph.FindNearestNode(vars->origin, this));
        break;
    case 202: {
        TraceResult tr;
        // This trace only decides whether a splat is made; the splat later traces again from its
        // own position to place the blood.
        if (TraceAhead(this, &tr)) {
            CBloodSplat* splat = GetClassPtr(static_cast<CBloodSplat*>(nullptr));
            splat->Spawn(vars);
        }
        break;
    }
    case 203: {
        // Anything that takes damage, except a player: players are not removed.
        CBaseEntity* entity = FindEntityForward(this);
        // The takedamage test also keeps plain map geometry from being removed. SetThink only
        // swaps the function, so the entity goes at its next think.
        if (entity && entity->m_pevSelf->takedamage != DAMAGE_NO && !entity->IsPlayer())
            entity->SetThink(&CBaseEntity::SUB_Remove);
        break;
    }
    default:
        break;
    }
}

int CBasePlayer::GetCustomDecalFrames() { return m_iSprayFrames; }

// Counts from 1 to 7 are kept, and others, such as 0 or 8, become -1, which CSprayCan::Think takes
// as no logo.
void CBasePlayer::SetCustomDecalFrames(int frames) { m_iSprayFrames = frames >= 1 && frames <= 7 ? frames : -1; }
