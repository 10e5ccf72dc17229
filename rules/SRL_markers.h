// The modification's two utility entities: the box marker, which outlines
// a box with laser beams, and the camera point a typing player's view is
// switched to.
#pragma once

#include "engine/cbase.h"

class CBasePlayer;

// Edges a box marker draws (the top two along x, the four uprights, the
// bottom two along y) and the beams it has room for.
constexpr int BOXMARKER_EDGES = 8;
constexpr int BOXMARKER_BEAMS = 12;

class CBoxMarker : public CPointEntity {
public:
    Vector m_vecExtents;
    int m_iEdge;
    EHANDLE m_pBeams[BOXMARKER_BEAMS];

    void Spawn() override;
    SORREL_SAVED_FN void PowerupThink();
};

class CCamPoint : public CPointEntity {
public:
    EHANDLE m_hPlayer;  // the player followed, set by the creator

    void Spawn() override;
    void Precache() override {}
    void Think() override;
    void SetPlayer(CBasePlayer* player);
};

// The typing camera: a camera point just above the typing player, facing
// the other way, that his client views through with a wide field of view
// until he stops typing.
void SRL_StartTypingCamera(CBasePlayer* player);
