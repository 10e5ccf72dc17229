// func_ladder: a brush the player movement climbs. It is not solid; its
// skin carries the ladder contents and the brush stays invisible unless
// triggers are shown.
#include "entities/trigger_volumes.h"

#include "util.h"

LINK_ENTITY_TO_CLASS(func_ladder, CLadder);

void CLadder::Precache() {
    // Also runs on restore, which does not spawn.
    entvars_s* vars = m_pevSelf;
    vars->solid = SOLID_NOT;
    vars->skin = CONTENTS_LADDER;
    vars->effects &= ~EF_NODRAW;
    if (GET_CVAR_FLOAT("showtriggers") == 0) {
        vars->rendermode = kRenderTransTexture;
        vars->renderamt = 0;
    }
}

void CLadder::Spawn() {
    Precache();
    SET_MODEL(edict(), STRING(m_pevSelf->model));
    m_pevSelf->movetype = MOVETYPE_PUSH;
}
