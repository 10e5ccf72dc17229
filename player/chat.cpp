// Host_Say: a player's chat line from the command's text to every listener,
// the server console and the log, then the chat words.
#include "player/chat.h"

#include <cstdio>
#include <cstring>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "rules/multiplay_placeholders.h"
#include "rules/player_log.h"

namespace {

// Room for a command word, a blank and the arguments, when chat is said
// through a word other than "say".
constexpr int kComposedSize = 2048;
// Prefix and message together stay within the line, before its line feed.
constexpr int kLineTextMax = CHAT_LINE_SIZE - 2;

constexpr const char* kBleats[] = {"Bleeeet!", "Blaaaaa!!", "Snort!", "Blleehhaa!"};

bool IsSayWord(const char* word) { return FStrEqNoCase(word, "say") || FStrEqNoCase(word, "say_team"); }

bool IsVisible(unsigned char c) { return c > ' ' && c < 0x7F; }

// A piece of the command's text: trimmed in place by moving its ends.
struct Span {
    const char* text;
    std::size_t length;
};

// One leading double quote takes itself and the last character away; then
// the blanks at both ends go.
Span Trim(Span s) {
    if (s.length > 0 && s.text[0] == '"') {
        ++s.text;
        --s.length;
        if (s.length > 0) --s.length;
    }
    while (s.length > 0 && s.text[0] == ' ') {
        ++s.text;
        --s.length;
    }
    while (s.length > 0 && s.text[s.length - 1] == ' ') --s.length;
    return s;
}

bool HasVisible(Span s) {
    for (std::size_t i = 0; i < s.length; ++i)
        if (IsVisible(static_cast<unsigned char>(s.text[i]))) return true;
    return false;
}

void SendSayText(CBaseEntity* listener, int speakerNumber, const char* line) {
    MESSAGE_BEGIN(MSG_ONE, gmsgSayText, nullptr, listener->edict());
    WRITE_BYTE(speakerNumber);
    WRITE_STRING(line);
    MESSAGE_END();
}

bool Hears(CBaseEntity* listener, CBasePlayer* speaker, int teamOnly) {
    if (listener == speaker || !listener->IsNetClient()) return false;
    CBasePlayer* player = ToBasePlayer(listener);
    if (player && VoiceManagerPlayerHasBlockedPlayer(player, speaker)) return false;
    if (teamOnly && (!g_pGameRules || g_pGameRules->PlayerRelationship(listener, speaker) != RELATION_TEAMMATE))
        return false;
    return true;
}

}  // namespace

void Host_Say(edict_s* client, int teamOnly) {
    if (COMMAND_ARGC() == 0) return;
    CBasePlayer* speaker = UTIL_CastPlayer(client);
    if (!speaker || speaker->m_flChatAllowedTime > gpGlobals->time) return;

    const char* word = COMMAND_ARGV(0);
    if (!word) word = "";
    const char* args = COMMAND_ARGS();
    if (!args) args = "";
    char composed[kComposedSize];
    Span said{args, std::strlen(args)};
    if (IsSayWord(word)) {
        if (COMMAND_ARGC() < 2) return;
    } else {
        if (COMMAND_ARGC() >= 2)
            std::snprintf(composed, sizeof(composed), "%s %s", word, args);
        else
            std::snprintf(composed, sizeof(composed), "%s", word);
        said = Span{composed, std::strlen(composed)};
    }
    said = Trim(said);
    if (!HasVisible(said)) return;

    const char* name = STRING(speaker->m_pevSelf->netname);
    char line[CHAT_LINE_SIZE];
    std::snprintf(line, sizeof(line), teamOnly ? "%c(TEAM) %s: " : "%c%s: ", 2, name);
    // A name too long for the line leaves the message no room; the line
    // still ends in its line feed.
    std::size_t prefixLength = std::strlen(line);
    if (prefixLength > static_cast<std::size_t>(kLineTextMax)) prefixLength = kLineTextMax;
    line[prefixLength] = '\0';

    char message[CHAT_LINE_SIZE];
    const std::size_t room = kLineTextMax - prefixLength;
    const std::size_t kept = said.length < room ? said.length : room;
    std::memcpy(message, said.text, kept);
    message[kept] = '\0';

    if (speaker->m_fLlama) std::snprintf(message, sizeof(message), "%s", kBleats[RANDOM_INT(0, 3) & 3]);

    if (speaker->m_fLeet)
        UTIL_Speak_2_l33t(line, kLineTextMax + 1, message);
    else
        std::snprintf(line + prefixLength, sizeof(line) - prefixLength, "%.*s", static_cast<int>(room), message);
    const std::size_t end = std::strlen(line);
    line[end] = '\n';
    line[end + 1] = '\0';

    speaker->m_flChatAllowedTime = gpGlobals->time + 1.0f;

    const int speakerNumber = speaker->entindex();
    for (CBaseEntity* listener = UTIL_FindEntityByClassname(nullptr, "player"); listener;
         listener = UTIL_FindEntityByClassname(listener, "player")) {
        if (FNullEnt(listener->edict())) break;
        if (Hears(listener, speaker, teamOnly)) SendSayText(listener, speakerNumber, line);
    }
    SendSayText(speaker, speakerNumber, line);
    SERVER_PRINT(line);

    char id[kPlayerLogIdSize];
    FormatPlayerLogId(speaker, RulesLogForm(), id, sizeof(id));
    UTIL_LogPrintf("%s %s \"%s\"\n", id, teamOnly ? "say_team" : "say", message);

    speaker->m_iSayCount++;
    SRL_ChatWord(speaker, message);
}
