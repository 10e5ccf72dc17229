// The network picture of each client: what it can see and hear, the state
// of each entity it is sent, the baselines, and the three delta encoders
// that leave out fields the client predicts or derives itself.
//
// AddToFullPack and the encoders run for every entity and client each
// frame: every rejection comes before the state is touched, and the field
// indices are looked up once per encoder.
#include <cstring>

#include "common/delta.h"
#include "common/network.h"
#include "engine/cbase.h"
#include "engine/entry_points.h"
#include "truncate.h"

namespace {

// host_flags bit: the client predicts its own entities (skip-local-host).
constexpr int kHostPredictsLocal = 1;
constexpr int kExtraInterpolate = 1;
constexpr int kGroupOpAnd = 0;

// Standing minus ducked hull minimum: how far a ducking eye drops.
const Vector kStandingMins(-16, -16, -36);
const Vector kDuckedMins(-16, -16, -18);

// Beam kinds in the low bits of a beam's rendermode.
constexpr int BEAM_POINTS = 0;
constexpr int BEAM_ENTPOINT = 1;
constexpr int BEAM_ENTS = 2;
constexpr int kBeamTypeMask = 0xF;

struct FieldAlias {
    const char* name;
    int index;
};

// Indices into the tables below.
enum { FIELD_ORIGIN0, FIELD_ORIGIN1, FIELD_ORIGIN2, FIELD_ANGLES0, FIELD_ANGLES1, FIELD_ANGLES2 };
enum { CUSTOMFIELD_SKIN = 6, CUSTOMFIELD_SEQUENCE, CUSTOMFIELD_ANIMTIME };

FieldAlias entity_field_alias[] = {
    {"origin[0]", 0}, {"origin[1]", 0}, {"origin[2]", 0}, {"angles[0]", 0}, {"angles[1]", 0}, {"angles[2]", 0},
};
FieldAlias player_field_alias[] = {
    {"origin[0]", 0}, {"origin[1]", 0}, {"origin[2]", 0},
};
FieldAlias custom_entity_field_alias[] = {
    {"origin[0]", 0}, {"origin[1]", 0}, {"origin[2]", 0}, {"angles[0]", 0}, {"angles[1]", 0},
    {"angles[2]", 0}, {"skin", 0},      {"sequence", 0},  {"animtime", 0},
};

template <int N>
void LookUpFields(FieldAlias (&table)[N], delta_s* description) {
    for (FieldAlias& alias : table) alias.index = FIND_DELTA_FIELD(description, alias.name);
}

void Entity_FieldInit(delta_s* description) { LookUpFields(entity_field_alias, description); }
void Player_FieldInit(delta_s* description) { LookUpFields(player_field_alias, description); }
void Custom_Entity_FieldInit(delta_s* description) { LookUpFields(custom_entity_field_alias, description); }

void UnsetFields(delta_s* description, const FieldAlias* table, int first, int last) {
    for (int i = first; i <= last; ++i) UNSET_DELTA_FIELD_BY_INDEX(description, table[i].index);
}
void SetFields(delta_s* description, const FieldAlias* table, int first, int last) {
    for (int i = first; i <= last; ++i) SET_DELTA_FIELD_BY_INDEX(description, table[i].index);
}

// Origin rules shared by entities and players: the client knows its own
// origin, and a follower's origin comes from what it follows.
void UnsetOwnOrigin(delta_s* description, const FieldAlias* table, const entity_state_s* to) {
    if (to->index - 1 == GET_CURRENT_PLAYER()) UnsetFields(description, table, FIELD_ORIGIN0, FIELD_ORIGIN2);
}
void EncodeFollow(delta_s* description, const FieldAlias* table, const entity_state_s* from,
                  const entity_state_s* to) {
    if (to->movetype == MOVETYPE_FOLLOW && to->aiment != 0)
        UnsetFields(description, table, FIELD_ORIGIN0, FIELD_ORIGIN2);
    else if (to->aiment != from->aiment)
        SetFields(description, table, FIELD_ORIGIN0, FIELD_ORIGIN2);
}

void Entity_Encode(delta_s* description, const unsigned char* fromBytes, const unsigned char* toBytes) {
    static bool initialized = false;
    if (!initialized) {
        Entity_FieldInit(description);
        initialized = true;
    }
    const auto* from = reinterpret_cast<const entity_state_s*>(fromBytes);
    const auto* to = reinterpret_cast<const entity_state_s*>(toBytes);

    UnsetOwnOrigin(description, entity_field_alias, to);
    // A parametric trajectory (a rocket) is run by the client itself.
    if (to->impact_time != 0.0f && to->start_time != 0.0f)
        UnsetFields(description, entity_field_alias, FIELD_ORIGIN0, FIELD_ANGLES2);
    EncodeFollow(description, entity_field_alias, from, to);
}

void Player_Encode(delta_s* description, const unsigned char* fromBytes, const unsigned char* toBytes) {
    static bool initialized = false;
    if (!initialized) {
        Player_FieldInit(description);
        initialized = true;
    }
    const auto* from = reinterpret_cast<const entity_state_s*>(fromBytes);
    const auto* to = reinterpret_cast<const entity_state_s*>(toBytes);
    UnsetOwnOrigin(description, player_field_alias, to);
    EncodeFollow(description, player_field_alias, from, to);
}

void Custom_Encode(delta_s* description, const unsigned char* fromBytes, const unsigned char* toBytes) {
    static bool initialized = false;
    if (!initialized) {
        Custom_Entity_FieldInit(description);
        initialized = true;
    }
    const auto* from = reinterpret_cast<const entity_state_s*>(fromBytes);
    const auto* to = reinterpret_cast<const entity_state_s*>(toBytes);
    const int beamType = to->rendermode & kBeamTypeMask;

    if (beamType != BEAM_POINTS && beamType != BEAM_ENTPOINT)
        UnsetFields(description, custom_entity_field_alias, FIELD_ORIGIN0, FIELD_ORIGIN2);
    if (beamType != BEAM_POINTS) UnsetFields(description, custom_entity_field_alias, FIELD_ANGLES0, FIELD_ANGLES2);
    if (beamType != BEAM_ENTS && beamType != BEAM_ENTPOINT)
        UnsetFields(description, custom_entity_field_alias, CUSTOMFIELD_SKIN, CUSTOMFIELD_SEQUENCE);
    // Beams animate by whole seconds; a fraction is no change.
    if (TruncToInt(from->animtime) == TruncToInt(to->animtime))
        UnsetFields(description, custom_entity_field_alias, CUSTOMFIELD_ANIMTIME, CUSTOMFIELD_ANIMTIME);
}

void CopyRenderColour(std::uint8_t* out, const Vector& colour) {
    out[0] = TruncToByte(colour.x);
    out[1] = TruncToByte(colour.y);
    out[2] = TruncToByte(colour.z);
}

}  // namespace

void SetupVisibility(edict_s* viewEntity, edict_s* client, unsigned char** pvs, unsigned char** pas) {
    if (!pvs || !pas) return;
    if (!client || (client->vars.flags & FL_PROXY)) {
        // A proxy relays everything, so it is given no sets.
        *pvs = nullptr;
        *pas = nullptr;
        return;
    }
    const edict_s* eye = viewEntity ? viewEntity : client;
    Vector origin = eye->vars.origin + eye->vars.view_ofs;
    if (eye->vars.flags & FL_DUCKING) origin = origin + (kStandingMins - kDuckedMins);
    *pvs = GET_VISIBLE_SET(origin);
    *pas = GET_AUDIBLE_SET(origin);
}

int AddToFullPack(entity_state_s* state, int entityNumber, edict_s* e, edict_s* host, int hostFlags, int isPlayer,
                  unsigned char* set) {
    if (!state || !e || !host) return 0;
    const entvars_s& v = e->vars;

    if (v.effects == EF_NODRAW && e != host) return 0;
    if (v.modelindex == 0) return 0;
    if (v.flags & FL_SPECTATOR) {
        if (e != host) return 0;
    } else if (e != host && !CHECK_VISIBILITY(e, set)) {
        return 0;
    }
    if ((v.flags & FL_SKIPLOCALHOST) && (hostFlags & kHostPredictsLocal) && v.owner == host) return 0;
    if (host->vars.group_bits) {
        UTIL_SetGroupTrace(host->vars.group_bits, kGroupOpAnd);
        const bool sharesGroup = v.group_bits == 0 || (v.group_bits & host->vars.group_bits) != 0;
        UTIL_UnsetGroupTrace();
        if (!sharesGroup) return 0;
    }

    // The whole state is written, the fields this entity does not give as 0:
    // the state a clear and a fill would leave, in one pass (this runs for
    // every entity and client each frame).
    static_assert(sizeof(entity_state_s) == 52 * 4, "a field added to entity_state_s must be written here too");
    state->entity_type = (v.flags & FL_CUSTOMENTITY) ? ENTITY_BEAM : ENTITY_NORMAL;
    state->index = entityNumber;
    // Whole milliseconds: finer times only make the delta churn.
    state->animtime = static_cast<float>(TruncToInt(1000.0 * v.animtime) / 1000.0);
    state->origin = v.origin;
    state->angles = v.angles;
    state->mins = v.mins;
    state->maxs = v.maxs;
    state->beam_start = v.trajectory_start;
    state->beam_end = v.trajectory_end;
    state->impact_time = v.impact_time;
    state->start_time = v.launch_time;
    state->modelindex = v.modelindex;
    state->effects = v.effects;
    state->frame = v.frame;
    state->skin = static_cast<short>(v.skin);
    state->colormap = v.colormap;
    state->scale = v.scale;
    state->solid = static_cast<short>(v.solid);
    state->movetype = v.movetype;
    state->framerate = v.framerate;
    state->sequence = v.sequence;
    state->body = v.body;
    std::memcpy(state->controller, v.controller, sizeof(state->controller));
    state->blending[0] = v.blending[0];
    state->blending[1] = v.blending[1];
    state->blending[2] = 0;
    state->blending[3] = 0;
    state->rendermode = v.rendermode;
    state->renderamt = TruncToInt(v.renderamt);
    CopyRenderColour(state->rendercolor, v.rendercolor);
    state->renderfx = v.renderfx;

    state->extra_flags =
        (!isPlayer && v.animtime != 0.0f && v.velocity.x == 0.0f && v.velocity.y == 0.0f && v.velocity.z == 0.0f)
            ? kExtraInterpolate
            : 0;

    // Numbers only: the edicts behind these may be gone by the next frame.
    state->aiment = v.aiment ? ENTINDEX(v.aiment) : 0;
    state->owner = 0;
    if (v.owner) {
        const int owner = ENTINDEX(v.owner);
        if (owner >= 1 && owner <= gpGlobals->max_clients) state->owner = owner;
    }

    if (!isPlayer) {
        state->player_class = v.player_class;
        state->basevelocity = Vector(0, 0, 0);
        state->weaponmodel = 0;
        state->gait_sequence = 0;
        state->friction = 0;
        state->is_spectator = 0;
        state->gravity = 0;
        state->hull = 0;
        state->health = 0;
        return 1;
    }
    state->player_class = 0;
    state->basevelocity = v.basevelocity;
    state->weaponmodel = MODEL_INDEX(STRING(v.weaponmodel));
    state->gait_sequence = v.gait_sequence;
    state->friction = v.friction;
    state->is_spectator = v.flags & FL_SPECTATOR;
    state->gravity = v.gravity;
    state->hull = (v.flags & FL_DUCKING) ? 1 : 0;
    state->health = TruncToInt(v.health);
    return 1;
}

void CreateBaseline(int isPlayer, int entityNumber, entity_state_s* baseline, edict_s* e, int playerModelIndex,
                    Vector playerMins, Vector playerMaxs) {
    if (!baseline || !e) return;
    const entvars_s& v = e->vars;
    baseline->origin = v.origin;
    baseline->angles = v.angles;
    baseline->frame = v.frame;
    baseline->skin = static_cast<short>(v.skin);
    baseline->rendermode = static_cast<std::uint8_t>(v.rendermode);
    baseline->renderamt = TruncToByte(v.renderamt);
    CopyRenderColour(baseline->rendercolor, v.rendercolor);
    baseline->renderfx = static_cast<std::uint8_t>(v.renderfx);

    if (isPlayer) {
        baseline->mins = playerMins;
        baseline->maxs = playerMaxs;
        baseline->colormap = entityNumber;
        baseline->modelindex = playerModelIndex;
        baseline->friction = 1.0f;
        baseline->movetype = MOVETYPE_WALK;
        baseline->scale = v.scale;
        baseline->solid = SOLID_SLIDEBOX;
        baseline->framerate = 1.0f;
        baseline->gravity = 1.0f;
        return;
    }
    baseline->mins = v.mins;
    baseline->maxs = v.maxs;
    baseline->colormap = 0;
    baseline->modelindex = v.modelindex;
    baseline->movetype = v.movetype;
    baseline->scale = v.scale;
    baseline->solid = static_cast<short>(v.solid);
    baseline->framerate = v.framerate;
    baseline->gravity = v.gravity;
}

void RegisterEncoders() {
    ADD_DELTA_ENCODER("Entity_Encode", Entity_Encode);
    ADD_DELTA_ENCODER("Custom_Encode", Custom_Encode);
    ADD_DELTA_ENCODER("Player_Encode", Player_Encode);
}

// The module defines no instanced baselines.
void CreateInstancedBaselines() {}
