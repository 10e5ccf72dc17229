// The modification's part of the player's frame: spawn and typing
// protection with their looks and texts, the freeze of the freeze ray, the
// rune's end, the 0.1 s tick (location report, the llama's drops, a
// pending ban) and the identification of the player under the crosshair.
#include <cmath>
#include <cstdio>

#include "common/const.h"
#include "common/float_math.h"
#include "engine/cbase.h"
#include "engine/combat.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/level_precache.h"
#include "engine/sound.h"
#include "engine/util.h"
#include "player/player.h"
#include "player/protection.h"
#include "rules/SRL_markers.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "rules/rules_seams.h"

namespace {

constexpr float kTickInterval = 0.1f;
constexpr int kLlamaDropTicks = 5;  // every 0.5 s
constexpr int kScoreButton = 0x8000;
constexpr int kTeSprite = 17;
const Vector kGreen(20, 250, 20);
const Vector kRed(255, 0, 0);

// The player last identified, shared by every viewer, and when that player
// may be shown again.
EHANDLE LastIdentPlayer;
float LastIdentTimer = 0;
bool LastIdentTimerSet = false;

float Now() { return gpGlobals->time; }
float SpawnKillSeconds() { return CvarValue(CvarId::sr_spawnkilltime); }

// Spawn protection, the freeze and the rune share these three fields, so callers that end one
// effect may have to check that another is not still using them.
void NormalRendering(entvars_s* vars) {
    vars->rendermode = kRenderNormal;
    vars->renderfx = 0;
    vars->renderamt = 0;
}

// A player's text goes to a centre print as data; a '%' in it (a model
// name) would read as a format on the client.
void CleanPercent(char* text) {
    for (char* c = text; *c; ++c)
        if (*c == '%') *c = ' ';
}

// Expects one call per tick. The sprite appears on even ticks only, about every 0.2 s, and the
// bubbles on each call. The client reads message fields by position, so the order and size of the
// writes must not change.
void TypingEffects(CBasePlayer* player, int tickCount) {
    const Vector& o = player->m_pevSelf->origin;
    if (tickCount % 2 == 0) {
        MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, o.Data());
        WRITE_BYTE(kTeSprite);
        WRITE_COORD(o.x + static_cast<float>(RANDOM_INT(-10, 10)));
        WRITE_COORD(o.y + static_cast<float>(RANDOM_INT(-10, 10)));
        WRITE_COORD(o.z + static_cast<float>(RANDOM_INT(-30, 30)));
        WRITE_SHORT(g_sModelIndexFlare);
        WRITE_BYTE(3);
        WRITE_BYTE(255);
        MESSAGE_END();
    }
    // The point circles the player 8 units out at 4 radians a second, one turn in about 1.6 s. It
    // is written twice because the message takes the two corners of a box, here shrunk to a point.
    const float t = 4.0f * Now();
    const Vector point(o.x + 8.0f * MATH_CosF(t), o.y + 8.0f * MATH_SinF(t), o.z - 36.0f);
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, o.Data());
    WRITE_BYTE(TE_BUBBLES);
    WRITE_COORD(point.x);
    WRITE_COORD(point.y);
    WRITE_COORD(point.z);
    WRITE_COORD(point.x);
    WRITE_COORD(point.y);
    WRITE_COORD(point.z);
    WRITE_COORD(75);
    WRITE_SHORT(g_sModelIndexBubbles);
    WRITE_BYTE(3);
    WRITE_COORD(-1);
    MESSAGE_END();
}

}  // namespace

// Clears the state for all viewers at once. With LastIdentTimerSet false, the next SRL_Identify
// sets the timer from the current clock instead of comparing with an old time.
void SRL_ResetIdentification() {
    LastIdentPlayer = nullptr;
    LastIdentTimer = 0;
    LastIdentTimerSet = false;
}

// ---- Protection tests --------------------------------------------------------------------

int CBasePlayer::SRL_IsASpawn() {
    return IsAlive() && SpawnProtectionHolds(m_flSpawnTime, SpawnKillSeconds(), Now()) ? 1 : 0;
}

// The same test as SRL_IsASpawn for a dead player, so it relies on m_flSpawnTime still holding its
// value from before the death.
int CBasePlayer::SRL_WasSpawnKilled() {
    return !IsAlive() && SpawnProtectionHolds(m_flSpawnTime, SpawnKillSeconds(), Now()) ? 1 : 0;
}

// Works after death because SRL_ResetTypeKill does nothing for a dead player: buttons pressed
// while dead do not move m_flTypeCheckTime.
int CBasePlayer::SRL_WasTypeKilled() {
    return !IsAlive() && TypeCheckPassed(m_flTypeCheckTime, Now()) && CvarValue(CvarId::sr_typekills) == 0 ? 1 : 0;
}

// Not a pure query: a weapon that rules typing out also restarts the delay through
// SRL_ResetTypeKill, even when another player's SRL_Identify asks. A non-zero sr_typekills makes
// the answer 0.
int CBasePlayer::SRL_IsTyping() {
    const float typeKills = CvarValue(CvarId::sr_typekills);
    if (!IsAlive() || !TypeCheckPassed(m_flTypeCheckTime, Now()) || typeKills != 0) return 0;
    // Any weapon but the crowbar in hand means he is not typing.
    if (!TypingAllowedWith(RulesItemClassName(m_pActiveItem), typeKills)) {
        SRL_ResetTypeKill();
        return 0;
    }
    return 1;
}

// The look is left alone while a rune or a freeze still needs it. A zero m_flSpawnTime stops the
// countdown in SRL_PreThink, and the empty text replaces the last one shown.
void CBasePlayer::SRL_ResetSpawnKill() {
    if (!m_iRune && !(m_flFrozenUntil > 0)) NormalRendering(m_pevSelf);
    m_flSpawnTime = 0;
    PrintMessage(this, PRINT_MIDDLE, kGreen, Vector(0.1f, 1, 0.1f), "");
}

void CBasePlayer::SRL_ResetTypeKill() {
    if (!IsAlive()) return;
    // Only a player marked as typing gets the sound and his own view back, so repeated calls do
    // not repeat them. The delay below restarts on each call for a living player.
    if (m_fTyping) {
        EMIT_SOUND_DYN(edict(), CHAN_VOICE, "fvox/alert.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
        SET_VIEW(edict(), edict());
        m_iFOV = 0;
        m_pevSelf->field_of_view = 0;
    }
    m_fTyping = 0;
    m_flTypeCheckTime = Now() + kTypeCheckDelay;
}

// ---- The frame ----------------------------------------------------------------------------

void CBasePlayer::SRL_Think() {
    const float now = Now();
    if (now > m_flNextTickTime) {
        ++m_iTickCount;
        m_fTick = 1;
        // Counted from now, not from the missed time, so a long frame gives one tick and no burst
        // to catch up: a tick at 1.13 puts the next one after 1.23.
        m_flNextTickTime = now + kTickInterval;
    }
    if (!m_fTick) return;

    if (m_fLocate) {
        // Negative yaw is brought to the compass range: -90 is reported as 270.
        int yaw = static_cast<int>(m_pevSelf->angles.y);
        if (m_pevSelf->angles.y < 0) yaw += 360;
        char text[128];
        std::snprintf(text, sizeof(text), "Location: %dx %dy %dz, facing %d", static_cast<int>(m_pevSelf->origin.x),
                      static_cast<int>(m_pevSelf->origin.y), static_cast<int>(m_pevSelf->origin.z), yaw);
        ClientPrint(m_pevSelf, HUD_PRINTCENTER, text);
        PrintMessage(this, PRINT_BANNER, kGreen, Vector(0.5f, 15, 2), PRINT_BANNER_KEY);
    }

    if (m_fLlama && m_iTickCount % kLlamaDropTicks == 0) SEND_CLIENT_COMMAND(edict(), "drop\n");

    if (m_fBanPending) {
        char command[kBanCommandSize];
        // m_fBanPending set to 2 still counts as pending, so later ticks go on trying to build the
        // command, but without another report.
        if (BuildBanCommand(command, sizeof(command), CvarInt(CvarId::sr_bantime), GET_PLAYER_AUTH_ID(edict()))) {
            SERVER_COMMAND(command);
        } else if (m_fBanPending == 1) {
            // Reported once per pending ban; the flag stays set.
            ALERT(at_error, "Ban of player %d not sent: the auth id is not usable in a command\n", entindex());
            m_fBanPending = 2;
        }
    }
}

void CBasePlayer::SRL_PreThink() {
    entvars_s* vars = m_pevSelf;
    const float now = Now();
    const float protectSeconds = SpawnKillSeconds();

    // Zero means not frozen. Until the time runs out the stored angles are put back each frame,
    // and fixangle makes the client take them over its own.
    if (m_flFrozenUntil > 0) {
        if (now > m_flFrozenUntil) {
            EnableControl(1);
            NormalRendering(vars);
            m_flFrozenUntil = 0;
        } else {
            vars->v_angle = m_vecFreezeAngles;
            vars->fixangle = 1;
        }
    }

    if (m_flSpawnTime != 0 && m_flSpawnTime + protectSeconds >= now && m_fTick) {
        char text[64];
        std::snprintf(text, sizeof(text), "Spawn Protection: %d seconds",
                      SpawnProtectionSecondsLeft(m_flSpawnTime, protectSeconds, now));
        PrintMessage(this, PRINT_MIDDLE, kRed, Vector(0.1f, protectSeconds, 0.1f), text);
    }

    // Comes after the freeze block, so a freeze that ended in this frame has already been zeroed
    // and no longer holds back the normal look.
    if (SpawnProtectionEnds(m_flSpawnTime, protectSeconds, now)) {
        if (!m_iRune && !(m_flFrozenUntil > 0)) NormalRendering(vars);
        SRL_ResetSpawnKill();
    }

    if (m_iRune && now > m_flRuneEndTime) {
        m_iRune = 0;
        NormalRendering(vars);
    }

    // The score button alone does not end typing: 0x8000 masks to 0, while 0x8001 leaves 1 and
    // resets. This stands before the typing test so that a press counts in the same frame.
    if (vars->button & ~kScoreButton) SRL_ResetTypeKill();

    if (m_fTick && SRL_IsTyping()) {
        TypingEffects(this, m_iTickCount);
        m_pLastItem = m_pActiveItem;
        // m_fTyping marks the change into typing, so the camera starts once and not on each tick;
        // SRL_ResetTypeKill clears the mark and returns the view.
        if (!m_fTyping) {
            m_fTyping = 1;
            if (CvarValue(CvarId::sr_typecam) != 0) SRL_StartTypingCamera(this);
        }
    }
}

// ---- Identification -------------------------------------------------------------------------

void CBasePlayer::SRL_Identify() {
    entvars_s* vars = m_pevSelf;
    // Fills gpGlobals->forward and up, which the next two lines read, so it must come first.
    UTIL_MakeVectors(vars->v_angle);
    const Vector start = GetGunPosition() - gpGlobals->up;
    const Vector end = start + gpGlobals->forward * 8192;
    TraceResult tr;
    gpGlobals->trace_flags = 1;
    UTIL_TraceLine(start, end, dont_ignore_monsters, edict(), &tr);

    CBaseEntity* hit = tr.hit ? CBaseEntity::Instance(tr.hit) : nullptr;
    CBasePlayer* target = ToBasePlayer(hit);
    // This concerns the viewer, not the target: looking at a player, or at nothing within
    // kTypingReach, restarts his own typing delay.
    if ((tr.end_pos - start).Length() > kTypingReach || target) SRL_ResetTypeKill();

    const float now = Now();
    if (!LastIdentTimerSet) {
        LastIdentTimer = now;
        LastIdentTimerSet = true;
    }
    if (!target) {
        // Looking away forgets the player, so he is shown at once when next aimed at. The wait
        // below applies only to the same target; a different one is shown immediately.
        LastIdentPlayer = nullptr;
        return;
    }
    if (static_cast<CBaseEntity*>(LastIdentPlayer) == target && now < LastIdentTimer) return;

    char state[64];
    // Starts with a line break so that it can follow the name line directly. Both notices appear
    // when both protections hold.
    std::snprintf(state, sizeof(state), "\n%s%s", target->SRL_IsASpawn() ? "\nFresh Spawn! DO NOT SHOOT!" : "",
                  target->SRL_IsTyping() ? "\nTyping! DO NOT SHOOT!" : "");

    const bool teammate = g_pGameRules && g_pGameRules->PlayerRelationship(target, this) == RELATION_TEAMMATE;
    const char* name = STRING(target->m_pevSelf->netname);
    const char* info = GET_INFO_BUFFER(target->edict());
    const char* model = info ? INFO_KEY_VALUE(info, "model") : nullptr;
    // Passing a null pointer to %s is undefined, so a missing model becomes empty text.
    if (!model) model = "";
    const int health = static_cast<int>(target->m_pevSelf->health);
    const int armour = static_cast<int>(target->m_pevSelf->armorvalue);

    char text[256];
    text[0] = '\0';
    bool show = true;
    // With sr_playerid on, a viewer with user_int1 set sees everything, a teammate sees health and
    // armour without the notices, and others see the model and the notices. With it off, teammates
    // get nothing and others only the notices.
    if (CvarValue(CvarId::sr_playerid) != 0) {
        if (vars->user_int1)
            std::snprintf(text, sizeof(text), "-%s-\n(%s) %i / %i%s", name, model, health, armour, state);
        else if (teammate)
            std::snprintf(text, sizeof(text), "-%s-\n%i / %i", name, health, armour);
        else
            std::snprintf(text, sizeof(text), "-%s-\n(%s)%s", name, model, state);
    } else if (teammate) {
        show = false;
    } else {
        std::snprintf(text, sizeof(text), "%s", state);
    }
    if (show) {
        CleanPercent(text);
        ClientPrint(vars, HUD_PRINTCENTER, text);
    }
    // Recorded even when nothing was printed, so the repeat delay runs for a silent teammate too.
    LastIdentPlayer = target;
    LastIdentTimer = now + kIdentRepeatDelay;
}
