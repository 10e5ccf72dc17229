// Box markers and camera points.
#include "rules/SRL_markers.h"

#include "engine/level_precache.h"
#include "engine/util.h"
#include "entities/beams.h"
#include "player/player.h"
#include "rules/multiplay_placeholders.h"

// Provides two helper entities. A box marker draws the edges of a box, one laser beam per think,
// until its table of edges runs out. A typing camera hovers over a player, copies his position on
// each think, and asks to be removed once he stops typing, leaves or is hidden. For both, the
// creating function fills in the extents or the player after Create, so Spawn only lays down
// defaults.
LINK_ENTITY_TO_CLASS(boxmarker, CBoxMarker);
LINK_ENTITY_TO_CLASS(campoint, CCamPoint);

namespace {

// The two corners of each edge, as signs of the extents per axis.
struct Edge {
    signed char from[3];
    signed char to[3];
};
constexpr Edge kEdges[BOXMARKER_EDGES] = {
    {{1, 1, 1}, {-1, 1, 1}},    {{-1, -1, 1}, {1, -1, 1}},  {{1, 1, 1}, {1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}},  {{-1, -1, 1}, {-1, -1, -1}}, {{1, -1, 1}, {1, -1, -1}},
    {{-1, 1, -1}, {-1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}},
};

// With the origin at zero and extents of 16, the signs -1, 1, 1 give the corner (-16, 16, 16).
Vector Corner(const Vector& o, const Vector& e, const signed char (&sign)[3]) {
    return Vector(o.x + sign[0] * e.x, o.y + sign[1] * e.y, o.z + sign[2] * e.z);
}

constexpr float kCameraHeight = 40.0f;
constexpr float kCameraPitch = 22.0f;
constexpr int kTypingFieldOfView = 140;

}  // namespace

CBaseEntity* SRL_CreateBoxMarker(const Vector& centre, const Vector& extents) {
    CBaseEntity* entity = CBaseEntity::Create("boxmarker", centre, g_vecZero, nullptr);
    CBoxMarker* marker = entity ? dynamic_cast<CBoxMarker*>(entity) : nullptr;
    // Set after Create, because Spawn writes the default of 16 per axis.
    if (marker) marker->m_vecExtents = extents;
    return marker;
}

void CBoxMarker::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->classname = MAKE_STRING("boxmarker");
    vars->movetype = MOVETYPE_FLY;
    SetThink(&CBoxMarker::PowerupThink);
    vars->nextthink = gpGlobals->time + RANDOM_FLOAT(0.1f, 1.0f);
    m_vecExtents = Vector(16, 16, 16);
    m_iEdge = 0;
}

void CBoxMarker::PowerupThink() {
    if (m_iEdge < 0 || m_iEdge >= BOXMARKER_EDGES) {
        SetThink(nullptr);
        return;
    }
    const Edge& edge = kEdges[m_iEdge];
    const Vector o = m_pevSelf->origin;
    if (CBeam* beam = CBeam::BeamCreate(g_pModelNameLaser, 10)) {
        beam->PointsInit(Corner(o, m_vecExtents, edge.from), Corner(o, m_vecExtents, edge.to));
        beam->SetColor(0, 255, 0);
        beam->SetBrightness(64);
        beam->SetScrollRate(255);
        m_pBeams[m_iEdge] = beam;
    }
    m_iEdge++;
    if (m_iEdge >= BOXMARKER_EDGES) {
        SetThink(nullptr);
        return;
    }
    m_pevSelf->nextthink = gpGlobals->time + RANDOM_FLOAT(0.1f, 0.5f);
}

void CCamPoint::SetPlayer(CBasePlayer* player) { m_hPlayer = player; }

void SRL_StartTypingCamera(CBasePlayer* player) {
    if (!player) return;
    entvars_s* vars = player->m_pevSelf;
    const Vector angles(vars->angles.x + kCameraPitch, vars->angles.y + 180, 0);
    CBaseEntity* created = CBaseEntity::Create("campoint", vars->origin + Vector(0, 0, kCameraHeight), angles,
                                               player->edict());
    CCamPoint* camera = dynamic_cast<CCamPoint*>(created);
    if (!camera) return;
    // The player has to be known before the first Think, which removes a camera with nobody to
    // follow. His m_fTyping must be set by then too.
    camera->SetPlayer(player);
    camera->Think();
    SET_VIEW(player->edict(), camera->edict());
    SET_MODEL(camera->edict(), STRING(vars->model));
    player->m_iFOV = kTypingFieldOfView;
    vars->field_of_view = kTypingFieldOfView;
}

void CCamPoint::Spawn() {
    entvars_s* vars = m_pevSelf;
    vars->movetype = MOVETYPE_NOCLIP;
    vars->solid = SOLID_NOT;
    // Transparent mode with an amount of 0 keeps the model given in SRL_StartTypingCamera from
    // being seen.
    vars->rendermode = kRenderTransTexture;
    vars->renderamt = 0;
    vars->nextthink = gpGlobals->time + 0.1f;
}

void CCamPoint::Think() {
    CBaseEntity* followed = m_hPlayer;
    // The handle may hold nothing or some other entity, so the cast waits for IsPlayer.
    CBasePlayer* player = (followed && followed->IsPlayer()) ? static_cast<CBasePlayer*>(followed) : nullptr;
    const entvars_s* p = player ? player->m_pevSelf : nullptr;
    if (player && player->m_fInGame && player->m_fTyping && !(p->effects & EF_NODRAW) && !FStringNull(p->netname) &&
        *STRING(p->netname)) {
        m_pevSelf->origin = p->origin + Vector(0, 0, kCameraHeight);
        m_pevSelf->angles = Vector(p->angles.x + kCameraPitch, p->angles.y + 180, 0);
        m_pevSelf->nextthink = gpGlobals->time + 0.01f;
        return;
    }
    UTIL_Remove(this);
    m_pevSelf->nextthink = gpGlobals->time + 0.1f;
}
