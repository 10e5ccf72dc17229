/*
 * Client commands and the frame clock meet here: a command only stores a client's mute mask or
 * voice switch in the globals, and the timed pass later combines them with the policy's answers.
 * That pass compares the result with the masks last sent, messages the client on a difference, and
 * sets the engine's listening flag for each pair of slots. Init has to run first, since it
 * supplies the message ids, the policy and the slot count; the count is 0 until then, so a pass
 * does nothing. The free functions at the end forward to the one global manager.
 */
#include "rules/voice_gamemgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/gamerules.h"
#include "rules/multiplay_placeholders.h"

CVoiceGameMgr g_VoiceGameMgr;
CMultiplayGameMgrHelper g_GameMgrHelper;

namespace {

constexpr double kUpdateInterval = 0.3;
constexpr int kDebugBufferSize = 4096;

// Process globals: they keep their masks across levels.
CPlayerBitVec g_PlayerModEnable;
// Set on connection and cleared by the client's VModEnable; while it is set, each pass asks for
// the state again.
CPlayerBitVec g_bWantModEnable;
CPlayerBitVec g_BanMasks[VOICE_MAX_PLAYERS];
CPlayerBitVec g_SentBanMasks[VOICE_MAX_PLAYERS];
CPlayerBitVec g_SentGameRulesMasks[VOICE_MAX_PLAYERS];

cvar_record_s voice_serverdebug = {"voice_serverdebug", "0", 0, 0, nullptr};
cvar_record_s sv_alltalk = {"sv_alltalk", "0", FCVAR_SERVER, 0, nullptr};

// Init runs again at each level start, so the lookup by name keeps a record from being registered
// twice.
void RegisterWhenMissing(cvar_record_s& record) {
    if (!GET_CVAR_POINTER(record.name)) REGISTER_CVAR(&record);
}

// Takes a zero-based slot, while player entities are numbered from 1. The IsPlayer test has to
// precede the downcast; an empty slot gives null.
CBasePlayer* VoicePlayer(int index) {
    CBaseEntity* entity = UTIL_PlayerByIndex(index + 1);
    return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}

bool DebugOn() {
    cvar_record_s* record = GET_CVAR_POINTER("voice_serverdebug");
    return record && record->value != 0;
}

const char* Arg(int i) {
    const char* text = COMMAND_ARGV(i);
    return text ? text : "";
}

}  // namespace

void VoiceServerDebug(const char* format, ...) {
    if (!DebugOn()) return;
    char text[kDebugBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    text[sizeof(text) - 1] = '\0';
    // The finished text goes in as an argument, so a percent sign in a client's command isn't read
    // as a format.
    ALERT(at_console, "%s", text);
}

bool CMultiplayGameMgrHelper::CanPlayerHearPlayer(CBasePlayer* listener, CBasePlayer* talker) {
    if (!g_teamplay) return true;
    return g_pGameRules && g_pGameRules->PlayerRelationship(listener, talker) == RELATION_TEAMMATE;
}

bool CVoiceGameMgr::Init(IVoiceGameMgrHelper* policy, int maxClients) {
    // Clamped to 0..32, so 40 gives 32 and -3 gives 0: the mask arrays have 32 entries and a mask
    // 32 bits.
    m_nClients = maxClients < VOICE_MAX_PLAYERS ? (maxClients < 0 ? 0 : maxClients) : VOICE_MAX_PLAYERS;
    m_pPolicy = policy;
    PRECACHE_MODEL("sprites/voiceicon.spr");
    m_msgVoiceMask = REGISTER_USER_MESSAGE("VoiceMask", 8);
    m_msgReqState = REGISTER_USER_MESSAGE("ReqState", 0);
    RegisterWhenMissing(voice_serverdebug);
    RegisterWhenMissing(sv_alltalk);
    return true;
}

void CVoiceGameMgr::ClientConnected(edict_s* client) {
    const int index = ENTINDEX(client) - 1;
    if (index < 0 || index >= VOICE_MAX_PLAYERS) return;
    g_bWantModEnable.Set(index, true);
    // Zeroed copies make a nonzero mask differ at the next pass, which then sends it.
    g_SentGameRulesMasks[index].SetAll(0);
    g_SentBanMasks[index].SetAll(0);
}

bool CVoiceGameMgr::ClientCommand(CBasePlayer* player, const char* command) {
    if (!player || !command) return false;
    const int index = player->entindex() - 1;
    if (index < 0 || index >= m_nClients) {
        VoiceServerDebug("CVoiceGameMgr::ClientCommand: cmd %s from invalid client (%d)\n", command, index);
        return true;
    }
    const int argc = COMMAND_ARGC();
    if (FStrEqNoCase(command, "vban") && argc >= 2) {
        for (int i = 1; i < argc; ++i) {
            // Hexadecimal; unreadable text reads 0.
            const unsigned long mask = std::strtoul(Arg(i), nullptr, 16);
            if (i == 1) {
                // One word covers all 32 slots: "vban 5" sets bits 0 and 2, muting clients 1 and
                // 3.
                g_BanMasks[index].SetAll(static_cast<std::uint32_t>(mask));
                VoiceServerDebug("CVoiceGameMgr::ClientCommand: vban (0x%x) from %d\n",
                                 static_cast<unsigned>(mask), index);
            } else {
                VoiceServerDebug("CVoiceGameMgr::ClientCommand: invalid index (%d)\n", i);
            }
        }
        return true;
    }
    if (FStrEqNoCase(command, "VModEnable") && argc >= 2) {
        const bool on = std::atoi(Arg(1)) != 0;
        VoiceServerDebug("CVoiceGameMgr::ClientCommand: VModEnable (%d)\n", on ? 1 : 0);
        g_PlayerModEnable.Set(index, on);
        g_bWantModEnable.Set(index, false);
        return true;
    }
    return false;
}

bool CVoiceGameMgr::PlayerHasBlockedPlayer(CBasePlayer* receiver, CBasePlayer* sender) {
    if (!receiver || !sender) return false;
    const int r = receiver->entindex() - 1;
    const int s = sender->entindex() - 1;
    if (r < 0 || r >= m_nClients || s < 0 || s >= m_nClients) return false;
    return g_BanMasks[r].Get(s);
}

void CVoiceGameMgr::Update(double frameTime) {
    m_flSinceUpdate += frameTime;
    // UpdateMasks restarts the count from 0 and drops the excess: with 0.25 s frames a pass runs
    // every 0.5 s.
    if (m_flSinceUpdate < kUpdateInterval) return;
    UpdateMasks();
}

void CVoiceGameMgr::UpdateMasks() {
    m_flSinceUpdate = 0;
    const bool allTalk = GET_CVAR_FLOAT("sv_alltalk") != 0;
    for (int i = 0; i < m_nClients; ++i) {
        CBasePlayer* listener = VoicePlayer(i);
        if (!listener) continue;
        edict_s* client = listener->edict();
        if (g_bWantModEnable.Get(i)) {
            MESSAGE_BEGIN(MSG_ONE, m_msgReqState, nullptr, client);
            MESSAGE_END();
        }

        // Stays empty while the client's voice support is off, so the last loop turns off its
        // listening to everyone.
        CPlayerBitVec hearing;
        if (g_PlayerModEnable.Get(i)) {
            for (int j = 0; j < m_nClients; ++j) {
                CBasePlayer* talker = VoicePlayer(j);
                if (!talker) continue;
                if (allTalk || (m_pPolicy && m_pPolicy->CanPlayerHearPlayer(listener, talker))) hearing.Set(j, true);
            }
        }

        if (hearing != g_SentGameRulesMasks[i] || g_BanMasks[i] != g_SentBanMasks[i]) {
            g_SentGameRulesMasks[i] = hearing;
            g_SentBanMasks[i] = g_BanMasks[i];
            MESSAGE_BEGIN(MSG_ONE, m_msgVoiceMask, nullptr, client);
            // Hearing first, then mutes: two longs that fill the 8 bytes registered for this
            // message.
            WRITE_LONG(static_cast<int>(hearing.Word()));
            WRITE_LONG(static_cast<int>(g_BanMasks[i].Word()));
            MESSAGE_END();
        }

        // Mutes are applied here and not in the hearing mask: hearing 0x7 with mutes 0x2 leaves
        // clients 1 and 3 audible. This runs at every pass, even when no message was due.
        for (int j = 0; j < m_nClients; ++j)
            SET_CLIENT_LISTENING(i + 1, j + 1, hearing.Get(j) && !g_BanMasks[i].Get(j) ? 1 : 0);
    }
}

// ---- The rules' calls ---------------------------------------------------------------

void VoiceManagerInit(int maxClients) { g_VoiceGameMgr.Init(&g_GameMgrHelper, maxClients); }
void VoiceManagerUpdate(float frameTime) { g_VoiceGameMgr.Update(frameTime); }
void VoiceManagerClientConnected(edict_s* client) { g_VoiceGameMgr.ClientConnected(client); }
int VoiceManagerClientCommand(CBasePlayer* player, const char* command) {
    return g_VoiceGameMgr.ClientCommand(player, command) ? 1 : 0;
}
int VoiceManagerPlayerHasBlockedPlayer(CBasePlayer* listener, CBasePlayer* talker) {
    return g_VoiceGameMgr.PlayerHasBlockedPlayer(listener, talker) ? 1 : 0;
}
