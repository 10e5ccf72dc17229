// Voice routing: who hears whom. The manager keeps, per client, the
// players it has muted and whether its voice support is on, asks each new
// client for its voice state, and every 0.3 s works out whom each client
// may hear (the policy's answer, or everybody under "sv_alltalk"), tells
// the engine and sends each client its hearing and mute masks.
#pragma once

#include <cstdint>

#include "common/platform.h"

class CBasePlayer;
struct edict_s;

// A set of N bits (N at most 32); bit i stands for client number i + 1.
template <int N>
class CBitVec {
    static_assert(N > 0 && N <= 32, "one word of bits");

public:
    bool Get(int i) const { return i >= 0 && i < N && ((bits_ >> i) & 1u) != 0; }
    void Set(int i, bool on) {
        if (i < 0 || i >= N) return;
        if (on)
            bits_ |= 1u << i;
        else
            bits_ &= ~(1u << i);
    }
    void SetAll(std::uint32_t bits) { bits_ = bits; }
    std::uint32_t Word() const { return bits_; }
    bool operator==(const CBitVec& other) const { return bits_ == other.bits_; }
    bool operator!=(const CBitVec& other) const { return bits_ != other.bits_; }

private:
    std::uint32_t bits_ = 0;
};

constexpr int VOICE_MAX_PLAYERS = 32;
using CPlayerBitVec = CBitVec<VOICE_MAX_PLAYERS>;

// The routing policy: may the listener hear the talker?
class IVoiceGameMgrHelper {
public:
    virtual ~IVoiceGameMgrHelper() = default;
    virtual bool CanPlayerHearPlayer(CBasePlayer* listener, CBasePlayer* talker) = 0;
};

// The deathmatch rules' policy: everybody outside team play, team mates only
// in team play.
class CMultiplayGameMgrHelper : public IVoiceGameMgrHelper {
public:
    bool CanPlayerHearPlayer(CBasePlayer* listener, CBasePlayer* talker) override;
};

class CVoiceGameMgr {
public:
    virtual ~CVoiceGameMgr() = default;

    // At every deathmatch level start: the policy, the client slots handled
    // (at most 32), the icon, the two messages and the two variables.
    bool Init(IVoiceGameMgrHelper* policy, int maxClients);
    void SetHelper(IVoiceGameMgrHelper* policy) { m_pPolicy = policy; }
    // A new client: ask its voice state, resend both masks.
    void ClientConnected(edict_s* client);
    // True when the command was the manager's ("vban", "VModEnable").
    bool ClientCommand(CBasePlayer* player, const char* command);
    // True when the receiver has muted the sender.
    bool PlayerHasBlockedPlayer(CBasePlayer* receiver, CBasePlayer* sender);
    // Every server frame with its frame time.
    void Update(double frameTime);

    int ClientCount() const { return m_nClients; }

private:
    void UpdateMasks();

    int m_msgVoiceMask = 0;
    int m_msgReqState = 0;
    IVoiceGameMgrHelper* m_pPolicy = nullptr;
    int m_nClients = 0;
    double m_flSinceUpdate = 0;
};

extern CVoiceGameMgr g_VoiceGameMgr;
extern CMultiplayGameMgrHelper g_GameMgrHelper;

// Prints to the console while "voice_serverdebug" is on; the text is cut at
// 4095 characters.
void VoiceServerDebug(const char* format, ...) SORREL_PRINTF(1, 2);
