// How the server log names a player: "\"name<user id><auth id><user id>\"",
// or with the user-info "model" as the last field (team play, and the
// modification's own "// " lines).
#pragma once

#include <cstddef>

class CBaseEntity;

// Room for the longest form: a name, two ids, an auth id and a model.
constexpr std::size_t kPlayerLogIdSize = 512;

enum class PlayerLogForm { UserId, Model };

// Writes the quoted form into out; a missing player writes "\"<-1><><-1>\"".
void FormatPlayerLogId(CBaseEntity* player, PlayerLogForm form, char* out, std::size_t size);
// The form the rules' own lines use: the model form in team play.
PlayerLogForm RulesLogForm();
// The user-info value of a key; "" when missing.
const char* PlayerInfoValue(CBaseEntity* player, const char* key);
