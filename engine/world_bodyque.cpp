// The body queue: a ring of corpse entities that respawning players leave
// their bodies in, the oldest reused first, so corpses never pile up.
#include "world.h"

LINK_ENTITY_TO_CLASS(bodyque, CCorpse)

edict_s* g_pBodyQueueHead = nullptr;

namespace {

// The head may be freed by an administrator's removal while the level runs;
// a corpse is only written while it is still one of the level's corpses.
bool IsLiveCorpse(edict_s* e) {
    return e && !e->free && e->private_data && FClassnameIs(&e->vars, "bodyque");
}

}  // namespace

void InitBodyQue() {
    g_pBodyQueueHead = nullptr;
    edict_s* corpses[BODYQUE_SIZE] = {};
    for (edict_s*& corpse : corpses) {
        corpse = CREATE_NAMED_ENTITY(MAKE_STRING("bodyque"));
        if (FNullEnt(corpse)) {
            ALERT(at_error, "worldspawn: could not create the body queue; no corpses this level\n");
            return;
        }
    }
    for (int i = 0; i < BODYQUE_SIZE; ++i) corpses[i]->vars.owner = corpses[(i + 1) % BODYQUE_SIZE];
    g_pBodyQueueHead = corpses[0];
}

void CopyToBodyQue(entvars_s* dead) {
    if (!dead || (dead->effects & EF_NODRAW)) return;
    edict_s* head = g_pBodyQueueHead;
    if (!IsLiveCorpse(head)) {
        ALERT(at_aiconsole, "CopyToBodyQue: the body queue is gone; no corpse left\n");
        g_pBodyQueueHead = nullptr;
        return;
    }
    entvars_s* body = &head->vars;
    body->angles = dead->angles;
    body->model = dead->model;
    body->modelindex = dead->modelindex;
    body->frame = dead->frame;
    body->colormap = dead->colormap;
    body->movetype = MOVETYPE_TOSS;
    body->velocity = dead->velocity;
    body->flags = 0;
    body->deadflag = dead->deadflag;
    body->renderfx = kRenderFxDeadPlayer;
    body->renderamt = static_cast<float>(ENTINDEX(ENT(dead)));
    body->effects = dead->effects | EF_NOINTERP;
    body->sequence = dead->sequence;
    body->animtime = dead->animtime;
    UTIL_SetOrigin(body, dead->origin);
    UTIL_SetSize(body, dead->mins, dead->maxs);
    g_pBodyQueueHead = body->owner;
}
