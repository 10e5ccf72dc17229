// The alien-world plants: each animates its model; the light plant and the
// tree react to touches, the tree strikes through an invisible trigger in
// front of it.
#include "entities/xen.h"

#include "engine/combat.h"
#include "engine/sound.h"
#include "entities/sprites.h"
#include "util.h"

// These names are what the engine looks up to build an entity from its class name. The tree
// trigger and the hulls are made in code further down, which writes the same strings into
// classname by hand, so the two spellings must agree.
LINK_ENTITY_TO_CLASS(xen_plantlight, CXenPLight);
LINK_ENTITY_TO_CLASS(xen_hair, CXenHair);
LINK_ENTITY_TO_CLASS(xen_ttrigger, CXenTreeTrigger);
LINK_ENTITY_TO_CLASS(xen_tree, CXenTree);
LINK_ENTITY_TO_CLASS(xen_hull, CXenHull);
LINK_ENTITY_TO_CLASS(xen_spore_small, CXenSporeSmall);
LINK_ENTITY_TO_CLASS(xen_spore_medium, CXenSporeMed);
LINK_ENTITY_TO_CLASS(xen_spore_large, CXenSporeLarge);

namespace {

constexpr const char* kAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                            "zombie/claw_strike3.wav"};
constexpr const char* kAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};
constexpr int kTreeStrikeDamage = 25;
constexpr int kTreeStrikeBits = DMG_CRUSH | DMG_SLASH;
// Both the size of the strike's victim array and the limit given to the box search, so entities
// found beyond the eighth are not struck.
constexpr int kTreeStrikeTargets = 8;
constexpr int kRenderGlowMode = 3;

// N comes from the array itself, so adding a sound needs no count here. RANDOM_INT includes both
// ends, hence N - 1: three sounds draw 0 to 2. The pitch varies by up to 5 around 100, so that
// repeats sound less alike.
template <std::size_t N>
void PlayRandom(edict_s* e, const char* const (&sounds)[N]) {
    EMIT_SOUND_DYN(e, CHAN_WEAPON, sounds[RANDOM_INT(0, static_cast<int>(N) - 1) % static_cast<int>(N)], 1.0f,
                   ATTN_NORM, 0, RANDOM_INT(95, 105));
}

// A kept link is good while its edict is in use, unchanged, and still holds it.
template <class T>
T* Linked(T* entity, int serial) {
    if (!entity) return nullptr;
    edict_s* e = entity->edict();
    // The serial tells a reused slot from the entity first linked: a link kept with serial 7 fails
    // once the slot holds serial 8. The private data must also still be this very object.
    if (!e || e->free || e->serial_number != serial || e->private_data != static_cast<CBaseEntity*>(entity))
        return nullptr;
    return entity;
}

int SerialOf(const CBaseEntity* entity) { return entity ? entity->edict()->serial_number : 0; }

}  // namespace

// ---- CActAnimating --------------------------------------------------------------------------

SAVE_TABLE(CActAnimating) = {
    SAVE_FIELD(CActAnimating, m_Activity, FIELD_INTEGER),
};
IMPLEMENT_SAVE_RESTORE(CActAnimating, CBaseAnimating);

// An activity the model lacks changes nothing, not even m_Activity, so GetActivity reports the
// last one that took effect. The frame goes back to 0 and the sequence data is reset, so callers
// wanting their own frame or framerate must set it after this call.
void CActAnimating::SetActivity(int activity) {
    const int sequence = LookupActivity(activity);
    if (sequence == -1) return;
    m_Activity = activity;
    m_pevSelf->sequence = sequence;
    m_pevSelf->frame = 0;
    ResetSequenceInfo();
}

// ---- xen_plantlight ------------------------------------------------------------------------

SAVE_TABLE(CXenPLight) = {
    SAVE_FIELD(CXenPLight, m_pGlow, FIELD_CLASSPTR),
};
SAVE_TABLE_COUNT(CXenPLight);

int CXenPLight::Save(CSave& save) {
    if (!CActAnimating::Save(save)) return 0;
    return save.WriteFields("CXenPLight", this, m_SaveData, m_SaveDataCount);
}

// Reads in the order Save wrote: the base class first, then this table.
int CXenPLight::Restore(CRestore& restore) {
    if (!CActAnimating::Restore(restore)) return 0;
    const int status = restore.ReadFields("CXenPLight", this, m_SaveData, m_SaveDataCount);
    KeepRestoredPointerOfClass(m_pGlow);
    // Taken afresh because the edict may carry another serial after a load. It follows the
    // pointer, so it must come after the pointer has been read and checked.
    m_iGlowSerial = SerialOf(m_pGlow);
    return status;
}

CSprite* CXenPLight::Glow() { return Linked(m_pGlow, m_iGlowSerial); }

void CXenPLight::Precache() {
    PRECACHE_MODEL("models/light.mdl");
    PRECACHE_MODEL("sprites/flare3.spr");
}

void CXenPLight::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    SET_MODEL(edict(), "models/light.mdl");
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_TRIGGER;
    // A wide, low trigger volume, 160 by 160 by 32 units, so players set the plant off well before
    // reaching its middle. It is set after the model, because setting a model also sets bounds.
    UTIL_SetSize(vars, Vector(-80, -80, 0), Vector(80, 80, 32));
    SetActivity(XEN_ACT_IDLE);
    vars->nextthink = gpGlobals->time + 0.1f;
    // Must follow SetActivity, which puts the frame back to 0. The random start keeps neighbouring
    // plants out of step.
    vars->frame = RANDOM_FLOAT(0, 255);

    // The glow sits at half the height of the box: (0 + 32) * 0.5 is 16 units above the origin.
    m_pGlow = CSprite::SpriteCreate("sprites/flare3.spr", vars->origin + Vector(0, 0, (vars->mins.z + vars->maxs.z) * 0.5f), 0);
    m_iGlowSerial = SerialOf(m_pGlow);
    if (CSprite* glow = Glow()) {
        // The glow takes its colour, brightness and effect from the plant's own render settings,
        // so the mapper tunes it on the plant.
        glow->SetTransparency(kRenderGlowMode, static_cast<int>(vars->rendercolor.x), static_cast<int>(vars->rendercolor.y),
                              static_cast<int>(vars->rendercolor.z), static_cast<int>(vars->renderamt), vars->renderfx);
        glow->SetAttachment(edict(), 1);
    }
}

// Runs the cycle idle, crouch, crouch-idle, stand, idle. Touch starts it and the steps here carry
// it on; the light goes off only when the crouch has played out and comes back as the plant starts
// to rise. The frame advance comes first because it updates m_fSequenceFinished, which the cases
// read.
void CXenPLight::Think() {
    StudioFrameAdvance();
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
    switch (GetActivity()) {
    case XEN_ACT_CROUCH:
        if (m_fSequenceFinished) {
            SetActivity(XEN_ACT_CROUCHIDLE);
            LightOff();
        }
        break;
    case XEN_ACT_CROUCHIDLE:
        // Each player touch moves dmgtime on, so the plant stays in until five seconds after the
        // last one: touched last at 20.0, it rises at the first think past 25.0.
        if (gpGlobals->time > m_pevSelf->dmgtime) {
            SetActivity(XEN_ACT_STAND);
            LightOn();
        }
        break;
    case XEN_ACT_STAND:
        if (m_fSequenceFinished) SetActivity(XEN_ACT_IDLE);
        break;
    default: break;
    }
}

void CXenPLight::Touch(CBaseEntity* other) {
    if (!other || !other->IsPlayer()) return;
    m_pevSelf->dmgtime = gpGlobals->time + 5;
    // A touch repeats while the player stays inside. Restarting the crouch each time would set its
    // frame back to 0 and it would never finish, so only idle and rising plants react.
    if (GetActivity() == XEN_ACT_IDLE || GetActivity() == XEN_ACT_STAND) SetActivity(XEN_ACT_CROUCH);
}

// Sends an explicit on, not a toggle, so targets stay in step with the plant even if they were
// switched elsewhere. The glow is only hidden and shown, never removed, and may be gone.
void CXenPLight::LightOn() {
    SUB_UseTargets(this, USE_ON, 0);
    if (CSprite* glow = Glow()) glow->m_pevSelf->effects &= ~EF_NODRAW;
}

void CXenPLight::LightOff() {
    SUB_UseTargets(this, USE_OFF, 0);
    if (CSprite* glow = Glow()) glow->m_pevSelf->effects |= EF_NODRAW;
}

// ---- xen_hair ---------------------------------------------------------------------------------

void CXenHair::Precache() { PRECACHE_MODEL("models/hair.mdl"); }

// Picks sequence 0 directly instead of going through SetActivity, so m_Activity is not set here
// and nothing in this class reads it.
void CXenHair::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    SET_MODEL(edict(), "models/hair.mdl");
    UTIL_SetSize(vars, Vector(-4, -4, 0), Vector(4, 4, 32));
    vars->sequence = 0;
    if (!(vars->spawnflags & SF_HAIR_SYNC)) vars->frame = RANDOM_FLOAT(0, 255);
    ResetSequenceInfo();
    vars->solid = SOLID_NOT;
    vars->movetype = MOVETYPE_NONE;
    // The random first delay spreads the thinking of many hairs over different frames.
    vars->nextthink = gpGlobals->time + RANDOM_FLOAT(0.1f, 0.4f);
}

void CXenHair::Think() {
    StudioFrameAdvance();
    m_pevSelf->nextthink = gpGlobals->time + 0.5f;
}

// ---- xen_tree and its trigger -------------------------------------------------------------

CXenTreeTrigger* CXenTreeTrigger::TriggerCreate(edict_s* owner, const Vector& position) {
    edict_s* e = CREATE_ENTITY();
    if (FNullEnt(e)) return nullptr;
    CXenTreeTrigger* trigger = GetClassPtr(reinterpret_cast<CXenTreeTrigger*>(VARS(e)));
    entvars_s* vars = trigger->m_pevSelf;
    vars->origin = position;
    vars->classname = MAKE_STRING("xen_ttrigger");
    vars->solid = SOLID_TRIGGER;
    vars->movetype = MOVETYPE_NONE;
    vars->owner = owner;
    return trigger;
}

// The trigger decides nothing itself; the tree's Touch filters who sets it off.
void CXenTreeTrigger::Touch(CBaseEntity* other) {
    edict_s* owner = m_pevSelf->owner;
    if (!owner || owner->free) return;
    if (CBaseEntity* tree = CBaseEntity::Instance(owner)) tree->Touch(other);
}

SAVE_TABLE(CXenTree) = {
    SAVE_FIELD(CXenTree, m_pTrigger, FIELD_CLASSPTR),
};
SAVE_TABLE_COUNT(CXenTree);

int CXenTree::Save(CSave& save) {
    if (!CActAnimating::Save(save)) return 0;
    return save.WriteFields("CXenTree", this, m_SaveData, m_SaveDataCount);
}

int CXenTree::Restore(CRestore& restore) {
    if (!CActAnimating::Restore(restore)) return 0;
    const int status = restore.ReadFields("CXenTree", this, m_SaveData, m_SaveDataCount);
    KeepRestoredPointerOfClass(m_pTrigger);
    m_iTriggerSerial = SerialOf(m_pTrigger);
    return status;
}

CXenTreeTrigger* CXenTree::Trigger() { return Linked(m_pTrigger, m_iTriggerSerial); }

void CXenTree::Precache() {
    PRECACHE_MODEL("models/tree.mdl");
    PRECACHE_MODEL("sprites/flare3.spr");
    for (const char* s : kAttackHitSounds) PRECACHE_SOUND(s);
    for (const char* s : kAttackMissSounds) PRECACHE_SOUND(s);
}

void CXenTree::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    SET_MODEL(edict(), "models/tree.mdl");
    vars->movetype = MOVETYPE_NONE;
    vars->solid = SOLID_BBOX;
    vars->takedamage = DAMAGE_YES;
    UTIL_SetSize(vars, Vector(-30, -30, 0), Vector(30, 30, 188));
    SetActivity(XEN_ACT_IDLE);
    vars->nextthink = gpGlobals->time + 0.1f;
    vars->frame = RANDOM_FLOAT(0, 255);
    vars->framerate = RANDOM_FLOAT(0.7f, 1.4f);

    // Fills the global direction vectors, which any later call may overwrite, so the next line
    // reads them at once.
    UTIL_MakeVectors(vars->angles);
    // For a tree facing along x, the 24-unit half width puts the trigger from 40 to 88 units
    // ahead, clear of the tree's own box, which ends at 30. The box does not turn with the tree;
    // only its centre does.
    m_pTrigger = CXenTreeTrigger::TriggerCreate(edict(), vars->origin + gpGlobals->forward * 64);
    m_iTriggerSerial = SerialOf(m_pTrigger);
    if (CXenTreeTrigger* trigger = Trigger()) UTIL_SetSize(trigger->m_pevSelf, Vector(-24, -24, 0), Vector(24, 24, 128));
}

// Reached both by contact with the tree's solid box and through the trigger. Anything but
// monster_bigmomma sets off a swing.
void CXenTree::Touch(CBaseEntity* other) {
    if (!other) return;
    if (!other->IsPlayer() && FClassnameIs(other->m_pevSelf, "monster_bigmomma")) return;
    Attack();
}

// Only starts the swing and its sound; the damage comes later, when the animation reaches its
// strike event. Anything but idle is refused, so touches during a swing do not restart it.
void CXenTree::Attack() {
    if (GetActivity() != XEN_ACT_IDLE) return;
    SetActivity(XEN_ACT_MELEE_ATTACK1);
    m_pevSelf->framerate = RANDOM_FLOAT(1.0f, 1.4f);
    PlayRandom(edict(), kAttackMissSounds);
}

// Being hurt provokes a swing but takes no health, so the tree cannot be killed this way.
int CXenTree::TakeDamage(entvars_s*, entvars_s*, float, int) {
    Attack();
    return 0;
}

void CXenTree::HandleAnimEvent(MonsterEvent_t* event) {
    if (!event || event->event_number != XEN_TREE_EVENT_STRIKE) {
        CActAnimating::HandleAnimEvent(event);
        return;
    }
    CXenTreeTrigger* trigger = Trigger();
    if (!trigger) return;
    CBaseEntity* list[kTreeStrikeTargets];
    // Looks up who is in the trigger's box now, not who set off the swing: someone who has stepped
    // out is missed, and a newcomer is hit.
    const int count = UTIL_EntitiesInBox(list, kTreeStrikeTargets, trigger->m_pevSelf->absmin,
                                         trigger->m_pevSelf->absmax, FL_CLIENT | FL_MONSTER);
    // The push goes along the tree's own facing.
    UTIL_MakeVectors(m_pevSelf->angles);
    // Copied because TakeDamage runs the victims' code, which may refill the global vectors before
    // the next push.
    const Vector forward = gpGlobals->forward;
    bool hit = false;
    for (int i = 0; i < count; i++) {
        CBaseEntity* victim = list[i];
        if (!victim || victim == this || victim->m_pevSelf->owner == edict()) continue;
        hit = true;
        victim->TakeDamage(m_pevSelf, m_pevSelf, kTreeStrikeDamage, kTreeStrikeBits);
        victim->m_pevSelf->punchangle.x = 15;
        victim->m_pevSelf->velocity = victim->m_pevSelf->velocity + forward * 100;
    }
    // One hit sound per strike, however many were struck.
    if (hit) PlayRandom(edict(), kAttackHitSounds);
}

void CXenTree::Think() {
    const float interval = StudioFrameAdvance();
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
    // Events due in the interval just advanced must go out before the change to idle below, which
    // resets the sequence and would lose a strike near its end.
    DispatchAnimEvents(interval);
    if (GetActivity() == XEN_ACT_MELEE_ATTACK1 && m_fSequenceFinished) {
        SetActivity(XEN_ACT_IDLE);
        m_pevSelf->framerate = RANDOM_FLOAT(0.6f, 1.4f);
    }
}

// ---- hulls and spores --------------------------------------------------------------------

CXenHull* CXenHull::CreateHull(CBaseEntity* source, const Vector& mins, const Vector& maxs, const Vector& offset) {
    // The hull borrows the source's model but is drawn with zero opacity, so only its box counts.
    // The size must be set after the model, which brings its own bounds.
    if (!source) return nullptr;
    edict_s* e = CREATE_ENTITY();
    if (FNullEnt(e)) return nullptr;
    CXenHull* hull = GetClassPtr(reinterpret_cast<CXenHull*>(VARS(e)));
    entvars_s* vars = hull->m_pevSelf;
    UTIL_SetOrigin(vars, source->m_pevSelf->origin + offset);
    SET_MODEL(e, STRING(source->m_pevSelf->model));
    vars->classname = MAKE_STRING("xen_hull");
    vars->solid = SOLID_BBOX;
    vars->movetype = MOVETYPE_NONE;
    vars->owner = source->edict();
    UTIL_SetSize(vars, mins, maxs);
    vars->renderamt = 0;
    vars->rendermode = kRenderTransTexture;
    return hull;
}

const char* const CXenSpore::pModelNames[3] = {"models/fungus(small).mdl", "models/fungus.mdl",
                                              "models/fungus(large).mdl"};

const Vector CXenSporeLarge::m_hullSizes[XEN_LARGE_SPORE_HULLS] = {
    Vector(90, -25, 0), Vector(25, 75, 0), Vector(-15, -100, 0), Vector(-90, -35, 0), Vector(-90, 60, 0),
};

// The skin serves as index into the model names, so the sized classes set it before calling
// CXenSpore::Spawn, which calls this.
void CXenSpore::Precache() {
    const int skin = m_pevSelf->skin;
    if (skin >= 0 && skin < 3) PRECACHE_MODEL(pModelNames[skin]);
}

void CXenSpore::Spawn() {
    Precache();
    entvars_s* vars = m_pevSelf;
    const int skin = (vars->skin >= 0 && vars->skin < 3) ? vars->skin : 0;
    SET_MODEL(edict(), pModelNames[skin]);
    vars->movetype = MOVETYPE_NONE;
    vars->sequence = 0;
    vars->solid = SOLID_BBOX;
    vars->takedamage = DAMAGE_YES;
    vars->frame = RANDOM_FLOAT(0, 255);
    ResetSequenceInfo();
    vars->nextthink = gpGlobals->time + RANDOM_FLOAT(0.1f, 0.4f);
}

void CXenSpore::Think() {
    StudioFrameAdvance();
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
}

void CXenSporeSmall::Spawn() {
    m_pevSelf->skin = 0;
    CXenSpore::Spawn();
    UTIL_SetSize(m_pevSelf, Vector(-16, -16, 0), Vector(16, 16, 64));
}

void CXenSporeMed::Spawn() {
    m_pevSelf->skin = 1;
    CXenSpore::Spawn();
    UTIL_SetSize(m_pevSelf, Vector(-40, -40, 0), Vector(40, 40, 120));
}

void CXenSporeLarge::Spawn() {
    m_pevSelf->skin = 2;
    CXenSpore::Spawn();
    // The fungus's own box covers only the cap, from 110 to 240 units up; the hulls below stand in
    // for what is under it.
    UTIL_SetSize(m_pevSelf, Vector(-48, -48, 110), Vector(48, 48, 240));
    UTIL_MakeVectors(m_pevSelf->angles);
    const Vector forward = gpGlobals->forward;
    const Vector right = gpGlobals->right;
    // Each entry counts x along the fungus's facing and y to its right. At yaw 0 right is negative
    // y, so (90, -25) lands at offset (90, 25). The positions turn with the fungus, the boxes do
    // not.
    for (const Vector& size : m_hullSizes)
        CXenHull::CreateHull(this, Vector(-12, -12, 0), Vector(12, 12, 120), forward * size.x + right * size.y);
}
