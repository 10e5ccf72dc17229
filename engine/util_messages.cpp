// Client messages (print texts, chat, HUD text, screen shakes and fades) and
// the formatted text that goes to the server log.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cbase.h"

// Sends text, HUD, shake and fade messages to clients, and formats text for callers and the log.
// Each message is opened, filled field by field in the order the client reads it, then closed, so
// recipient checks come before the opening. Fractional values pass through FixedClamped to become
// integers, and strings are cut before they are written. Variants for all players either broadcast
// one message or walk the player slots and send singly.
int gmsgTextMsg = 0;
int gmsgSayText = 0;
int gmsgHudText = 0;
int gmsgShake = 0;
int gmsgFade = 0;

namespace {

// A user message carries at most this many bytes; longer text from a map or
// a player is cut to fit instead of breaking the message.
constexpr int kUserMessagePayload = 192;

// Fixed-point fields are truncated and clamped, never wrapped.
int FixedClamped(float value, float scale, int lowest, int highest) {
    // 1.5 at scale 4096 becomes 6144. The finite and range checks must precede the cast, because
    // converting NaN or an out-of-range double to int is undefined.
    const double scaled = static_cast<double>(value) * static_cast<double>(scale);
    if (!std::isfinite(scaled)) return 0;
    if (scaled <= lowest) return lowest;
    if (scaled >= highest) return highest;
    return static_cast<int>(scaled);
}

// At scale 4096 a value of 16 would need 65536, so it sticks at 65535; negative values become 0.
int FixedUnsigned16(float value, float scale) { return FixedClamped(value, scale, 0, 0xFFFF); }
int FixedSigned16(float value, float scale) { return FixedClamped(value, scale, -32768, 32767); }

// The low 8 bits of a colour component, as the engine's byte writer takes it.
int ColourByte(float component) { return FixedClamped(component, 1.0f, -0x7FFFFFFF, 0x7FFFFFFF) & 0xFF; }

bool IsNetClient(CBaseEntity* entity) { return entity && entity->IsNetClient(); }

// The text cut to a capacity (capacity - 1 characters and the terminator).
template <int N>
const char* Cut(char (&buffer)[N], const char* text) {
    // Null text is sent as an empty string, so the field is still present in the message.
    std::snprintf(buffer, N, "%s", text ? text : "");
    return buffer;
}

// The kind byte, then the message and its parameters. Texts with names in
// them can be longer than the payload: each string is cut to the room left,
// keeping a terminator for every string still to come.
void WriteTextMsg(int kind, const char* message, const char* p1, const char* p2, const char* p3, const char* p4) {
    WRITE_BYTE(kind);
    // A null message still occupies its place as an empty string, but a null parameter is skipped
    // without a placeholder, so later ones move up.
    const char* strings[] = {message ? message : "", p1, p2, p3, p4};
    int pending = 0;
    for (const char* p : strings)
        if (p) ++pending;
    // The kind byte has already used one byte of the payload, leaving 191.
    int room = kUserMessagePayload - 1;
    char cut[kUserMessagePayload];
    for (const char* p : strings) {
        if (!p) continue;
        --pending;
        // With a long message and two parameters, pending is 2 and size is 189, so 188 characters
        // are kept. The 2 bytes left then hold two empty strings. Size never drops below 1, which
        // leaves room for the terminator.
        const int size = room - pending;  // this string's characters and terminator
        std::snprintf(cut, static_cast<std::size_t>(size), "%s", p);
        WRITE_STRING(cut);
        // Charges the length actually written, so a short string passes its unused room on to the
        // later ones.
        room -= static_cast<int>(std::strlen(cut)) + 1;
    }
}

}  // namespace

// ---- Texts -----------------------------------------------------------------------

void ClientPrint(entvars_s* client, int kind, const char* message, const char* p1, const char* p2, const char* p3,
                 const char* p4) {
    if (!client || !IsNetClient(CBaseEntity::Instance(client))) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgTextMsg, nullptr, ENT(client));
    WriteTextMsg(kind, message, p1, p2, p3, p4);
    MESSAGE_END();
}

void UTIL_ClientPrintAll(int kind, const char* message, const char* p1, const char* p2, const char* p3,
                         const char* p4) {
    MESSAGE_BEGIN(MSG_ALL, gmsgTextMsg);
    WriteTextMsg(kind, message, p1, p2, p3, p4);
    MESSAGE_END();
}

void UTIL_SayText(const char* text, CBaseEntity* client) {
    if (!IsNetClient(client)) return;
    char cut[kUserMessagePayload - 1];  // after the entity byte, with the terminator
    MESSAGE_BEGIN(MSG_ONE, gmsgSayText, nullptr, client->edict());
    WRITE_BYTE(client->entindex());
    WRITE_STRING(Cut(cut, text));
    MESSAGE_END();
}

void UTIL_SayTextAll(const char* text, CBaseEntity* speaker) {
    char cut[kUserMessagePayload - 1];
    MESSAGE_BEGIN(MSG_ALL, gmsgSayText);
    // Without a speaker the entity byte is 0.
    WRITE_BYTE(speaker ? speaker->entindex() : 0);
    WRITE_STRING(Cut(cut, text));
    MESSAGE_END();
}

void UTIL_ShowMessage(const char* text, CBaseEntity* player) {
    if (!IsNetClient(player)) return;
    char cut[kUserMessagePayload];  // the whole payload is the text and its terminator
    MESSAGE_BEGIN(MSG_ONE, gmsgHudText, nullptr, player->edict());
    WRITE_STRING(Cut(cut, text));
    MESSAGE_END();
}

void UTIL_ShowMessageAll(const char* text) {
    // Player slots count from 1 to max_clients inclusive; slots that yield no player are skipped.
    for (int i = 1; i <= gpGlobals->max_clients; i++)
        if (CBaseEntity* player = UTIL_PlayerByIndex(i)) UTIL_ShowMessage(text, player);
}

void UTIL_HudMessage(CBaseEntity* player, const hudtextparms_s& params, const char* text) {
    if (!IsNetClient(player)) return;
    char cut[HUD_TEXT_MAX + 1];
    MESSAGE_BEGIN(MSG_ONE, SVC_TEMPENTITY, nullptr, player->edict());
    WRITE_BYTE(TE_TEXTMESSAGE);
    WRITE_BYTE(params.channel & 0xFF);
    // Positions have 8192 steps per unit: 0.5 is sent as 4096 and -1 as -8192. The signed field
    // covers -4 to just under 4.
    WRITE_SHORT(FixedSigned16(params.x, 1 << 13));
    WRITE_SHORT(FixedSigned16(params.y, 1 << 13));
    // The effect is clamped while the channel is masked: 256 becomes effect 255 but channel 0.
    WRITE_BYTE(params.effect < 0 ? 0 : (params.effect > 255 ? 255 : params.effect));
    for (const hudcolor_s& c : {params.color1, params.color2}) {
        WRITE_BYTE(c.r);
        WRITE_BYTE(c.g);
        WRITE_BYTE(c.b);
        WRITE_BYTE(c.a);
    }
    // Times have 256 steps per unit, so 0.5 is sent as 128 and the longest is just under 256.
    WRITE_SHORT(FixedUnsigned16(params.fadein, 1 << 8));
    WRITE_SHORT(FixedUnsigned16(params.fadeout, 1 << 8));
    WRITE_SHORT(FixedUnsigned16(params.holdtime, 1 << 8));
    // This field exists only for effect 2. Writing it for another effect would shift the text that
    // follows.
    if (params.effect == 2) WRITE_SHORT(FixedUnsigned16(params.fxtime, 1 << 8));
    WRITE_STRING(Cut(cut, text));
    MESSAGE_END();
}

void UTIL_HudMessageAll(const hudtextparms_s& params, const char* text) {
    for (int i = 1; i <= gpGlobals->max_clients; i++)
        if (CBaseEntity* player = UTIL_PlayerByIndex(i)) UTIL_HudMessage(player, params, text);
}

// ---- Screen effects ------------------------------------------------------------------

void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius) {
    for (int i = 1; i <= gpGlobals->max_clients; i++) {
        CBaseEntity* player = UTIL_PlayerByIndex(i);
        // Only a player standing on something feels the ground shake.
        if (!player || !(player->m_pevSelf->flags & FL_ONGROUND)) continue;
        float local = 0.0f;
        // There is no falloff: a player inside the radius gets the full amplitude, one at or
        // beyond it gets none. A radius of zero or less skips the distance test.
        if (radius <= 0.0f) local = amplitude;
        else if ((centre - player->m_pevSelf->origin).Length() < radius) local = amplitude;
        if (local == 0.0f || !IsNetClient(player)) continue;

        MESSAGE_BEGIN(MSG_ONE, gmsgShake, nullptr, player->edict());
        // Amplitude and duration have 4096 steps per unit and top out just under 16; frequency has
        // 256 steps and reaches just under 256.
        WRITE_SHORT(FixedUnsigned16(local, 1 << 12));
        WRITE_SHORT(FixedUnsigned16(duration, 1 << 12));
        WRITE_SHORT(FixedUnsigned16(frequency, 1 << 8));
        MESSAGE_END();
    }
}

// A radius of 0 turns the distance test off, so the centre has no effect, but players off the
// ground are still left out.
void UTIL_ScreenShakeAll(const Vector& centre, float amplitude, float frequency, float duration) {
    UTIL_ScreenShake(centre, amplitude, frequency, duration, 0.0f);
}

void UTIL_ScreenFadeBuild(ScreenFade& fade, const Vector& colour, float fadeTime, float holdTime, int alpha,
                          int flags) {
    // Half a unit of time is stored as 2048; 16 or more is held at 65535.
    fade.fade_time = static_cast<unsigned short>(FixedUnsigned16(fadeTime, 1 << 12));
    fade.hold_time = static_cast<unsigned short>(FixedUnsigned16(holdTime, 1 << 12));
    // Colour components wrap rather than clamp: 256 becomes 0 and -1 becomes 255.
    fade.red = static_cast<unsigned char>(ColourByte(colour.x));
    fade.green = static_cast<unsigned char>(ColourByte(colour.y));
    fade.blue = static_cast<unsigned char>(ColourByte(colour.z));
    fade.alpha = static_cast<unsigned char>(alpha & 0xFF);
    fade.flags = static_cast<short>(flags);
}

void UTIL_ScreenFadeWrite(const ScreenFade& fade, CBaseEntity* player) {
    if (!IsNetClient(player)) return;
    MESSAGE_BEGIN(MSG_ONE, gmsgFade, nullptr, player->edict());
    WRITE_SHORT(fade.fade_time);
    WRITE_SHORT(fade.hold_time);
    WRITE_SHORT(fade.flags);
    WRITE_BYTE(fade.red);
    WRITE_BYTE(fade.green);
    WRITE_BYTE(fade.blue);
    WRITE_BYTE(fade.alpha);
    MESSAGE_END();
}

void UTIL_ScreenFade(CBaseEntity* player, const Vector& colour, float fadeTime, float holdTime, int alpha,
                     int flags) {
    ScreenFade fade;
    UTIL_ScreenFadeBuild(fade, colour, fadeTime, holdTime, alpha, flags);
    UTIL_ScreenFadeWrite(fade, player);
}

void UTIL_ScreenFadeAll(const Vector& colour, float fadeTime, float holdTime, int alpha, int flags) {
    ScreenFade fade;
    // Built once before the loop, since the fade is the same for every recipient.
    UTIL_ScreenFadeBuild(fade, colour, fadeTime, holdTime, alpha, flags);
    for (int i = 1; i <= gpGlobals->max_clients; i++)
        if (CBaseEntity* player = UTIL_PlayerByIndex(i)) UTIL_ScreenFadeWrite(fade, player);
}

// ---- Formatted text -------------------------------------------------------------------

char* UTIL_VarArgs(const char* format, ...) {
    // All callers share this buffer: a result lasts only until the next call, so copy it to keep
    // it. Text beyond 1023 characters is cut.
    static char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

namespace {
// Eight bytes hold seven characters and the terminator, with a minus sign counting as one:
// 12345678 comes out as 1234567.
char* FormatNumber(char (&buffer)[8], int number) {
    std::snprintf(buffer, sizeof(buffer), "%d", number);
    return buffer;
}
}  // namespace

// Each of the four variants owns a separate buffer, so one expression can use four numbers at
// once. Calling the same variant again overwrites its earlier result.
char* UTIL_dtos1(int number) {
    static char text[8];
    return FormatNumber(text, number);
}
char* UTIL_dtos2(int number) {
    static char text[8];
    return FormatNumber(text, number);
}
char* UTIL_dtos3(int number) {
    static char text[8];
    return FormatNumber(text, number);
}
char* UTIL_dtos4(int number) {
    static char text[8];
    return FormatNumber(text, number);
}

void UTIL_LogPrintf(const char* format, ...) {
    static char text[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A negative result means formatting failed, so nothing is logged.
    if (written < 0) return;

    // The length is counted from the buffer because vsnprintf returns the untruncated length,
    // which can exceed the array.
    int length = 0;
    while (text[length]) length++;
    // One closing newline is spared as the end of the entry; earlier ones are blanked, so "a\nb\n"
    // becomes "a b\n".
    const int last = length > 0 && text[length - 1] == '\n' ? length - 1 : length;
    for (int i = 0; i < last; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A control character inside a logged value could otherwise split the entry into several
        // lines. Bytes from 0x80 up pass unchanged.
        if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) text[i] = ' ';
    }
    // The finished text goes in as an argument, so percent signs in it are not read as format
    // directives again.
    g_engfuncs.ConsoleMessage(at_logged, "%s", text);
}
