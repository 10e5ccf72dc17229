/*
 * Turns a player into the quoted identity used in log lines, taking the name from his entity
 * variables and the ids and user info from the engine, with "" in place of a missing auth id or
 * info value.
 */
#include "rules/player_log.h"

#include <cstdio>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "rules/gamerules.h"

const char* PlayerInfoValue(CBaseEntity* player, const char* key) {
    if (!player) return "";
    const char* info = GET_INFO_BUFFER(player->edict());
    const char* value = info ? INFO_KEY_VALUE(info, key) : nullptr;
    return value ? value : "";
}

PlayerLogForm RulesLogForm() { return g_teamplay ? PlayerLogForm::Model : PlayerLogForm::UserId; }

void FormatPlayerLogId(CBaseEntity* player, PlayerLogForm form, char* out, std::size_t size) {
    // With no room even for the terminator, out is left untouched.
    if (!out || size == 0) return;
    if (!player) {
        std::snprintf(out, size, "\"<-1><><-1>\"");
        return;
    }
    edict_s* e = player->edict();
    const char* name = STRING(player->m_pevSelf->netname);
    const int userId = GET_PLAYER_USER_ID(e);
    const char* auth = GET_PLAYER_AUTH_ID(e);
    if (!auth) auth = "";
    // User id 7 with auth id A gives "name<7><A><7>" in the UserId form; the Model form replaces
    // only the last field.
    if (form == PlayerLogForm::Model)
        std::snprintf(out, size, "\"%s<%i><%s><%s>\"", name, userId, auth, PlayerInfoValue(player, "model"));
    else
        std::snprintf(out, size, "\"%s<%i><%s><%i>\"", name, userId, auth, userId);
}
