/*
 * Sends one spark message to clients; the coordinates must follow the effect type as x, y, z.
 */
#include "impact_effects.h"

#include "common/const.h"
#include "enginecallback.h"

void UTIL_Sparks(const Vector& position) {
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, position.Data());
    WRITE_BYTE(TE_SPARKS);
    WRITE_COORD(position.x);
    WRITE_COORD(position.y);
    WRITE_COORD(position.z);
    MESSAGE_END();
}
