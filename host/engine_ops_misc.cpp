// Console, cvars, messages, random numbers, files and client queries. The
// per-client state and the network operations are answered by the clients
// (clients.cpp, network.cpp).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/const.h"
#include "engine_ops_internal.h"
#include "info_buffer.h"

namespace host {

namespace {

// Forwards the module's console, cvar, message, random number, file and client calls to the parts
// of the Runtime that hold that state. Many wrappers turn null text into an empty string or a
// neutral answer before passing it on. A message is built across calls in r.messages:
// MessageBegin, then the writes in order, then MessageEnd. Info buffers go out as raw pointers
// from GetInfoBuffer, and SetClientKeyValue recognises them by address when they come back.
// FillMiscOperations binds the functions to their slots.
constexpr std::size_t kConsoleMessageSize = 2048;

// The text is appended to the console and not run here; ServerExecute is the call that has the
// console execute. The command is also kept in serverCommands and noted with client number -1.
void ServerCommand(const char* text) {
    Runtime& r = R();
    if (!text) return;
    r.serverCommands.push_back(text);
    r.NoteCommand("server", -1, text);
    r.console.Append(text);
}

void ServerExecute() { R().console.Execute(); }

// Keeps the text as a record; nothing is sent from here. The print type -1 marks it as a command
// in the list it shares with PrintToClient, and a client of -1 means none was given.
void SendClientCommand(edict_s* client, const char* text) {
    Runtime& r = R();
    r.clientTexts.push_back(ClientTextRecord{r.Frame(), client ? r.edicts.NumberOf(client) : -1, -1, text ? text : ""});
    r.NoteCommand("to", client ? r.edicts.NumberOf(client) : -1, text ? text : "");
}

void PrintToClient(edict_s* client, int printType, const char* text) {
    Runtime& r = R();
    r.clientTexts.push_back(
        ClientTextRecord{r.Frame(), client ? r.edicts.NumberOf(client) : -1, printType, text ? text : ""});
}

void ConsoleMessage(int level, const char* format, ...) SORREL_PRINTF(2, 3);
void ConsoleMessage(int level, const char* format, ...) {
    if (!format) return;
    char text[kConsoleMessageSize];
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: text beyond 2047 characters is cut, leaving room for the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    R().log.ConsoleMessage(level, text);
}

void ServerPrint(const char* text) { R().log.Print(text ? text : ""); }

const char* CommandArgs() { return R().console.Args(); }
const char* CommandArgv(int index) { return R().console.Argv(index); }
int CommandArgc() { return R().console.Argc(); }

// A null record, or one without a name, is dropped without a report.
void RegisterCvar(cvar_record_s* cvar) {
    if (cvar && cvar->name) R().console.RegisterModuleCvar(cvar);
}
float GetCvarFloat(const char* name) { return name ? R().console.GetFloat(name) : 0.f; }
const char* GetCvarString(const char* name) { return name ? R().console.GetString(name) : ""; }
// Setting a cvar that nobody registered is reported and creates nothing.
bool KnownCvar(const char* operation, const char* name) {
    Runtime& r = R();
    if (!name) return false;
    if (r.console.Find(name)) return true;
    char text[160];
    // The name is cut to 64 characters so that the rest of the sentence fits: with the longer
    // operation name, 13 + 11 + 64 + 15 makes 103 of the 160 bytes.
    std::snprintf(text, sizeof(text), "%s: no cvar \"%.64s\"; nothing set\n", operation, name);
    r.log.Print(text);
    return false;
}
void SetCvarFloat(const char* name, float value) {
    if (KnownCvar("SetCvarFloat", name)) R().console.SetFloat(name, value);
}
void SetCvarString(const char* name, const char* value) {
    if (KnownCvar("SetCvarString", name)) R().console.Set(name, value ? value : "");
}
cvar_record_s* GetCvarPointer(const char* name) { return name ? R().console.Find(name) : nullptr; }
// Takes the record itself, not a name, so the KnownCvar check has nothing to look up and is left
// out.
void SetCvarDirect(cvar_record_s* cvar, const char* value) {
    if (cvar) R().console.SetDirect(cvar, value ? value : "");
}

void AddServerCommand(const char* name, ServerCommandFn handler) {
    if (!name || !*name || !handler) return;
    // The handler is captured by value because the lambda is kept past this call. The scope object
    // needs its name: it then lives until the handler has returned, where an unnamed temporary
    // would end before the handler started.
    R().console.AddCommand(name, [handler] {
        PlayScope play(R());
        handler();
    }, true);
}

void MessageBegin(int dest, int type, const float* origin, edict_s* client) {
    Runtime& r = R();
    // A null client becomes -1; the frame is stored with the message.
    r.messages.Begin(dest, type, origin, client ? r.edicts.NumberOf(client) : -1, r.Frame());
}
void MessageEnd() { R().messages.End(); }

// Makes one record per value, with the kind telling which field counts: fvalue for Angle and
// Coord, ivalue for the others that come through here. The number is not narrowed, so 300 given to
// MessageWriteByte goes on as 300 with the kind Byte.
void Write(WriteKind kind, int ivalue, float fvalue = 0.f) {
    MessageWrite w;
    w.kind = kind;
    w.ivalue = ivalue;
    w.fvalue = fvalue;
    R().messages.Write(w);
}
void MessageWriteByte(int value) { Write(WriteKind::Byte, value); }
void MessageWriteChar(int value) { Write(WriteKind::Char, value); }
void MessageWriteShort(int value) { Write(WriteKind::Short, value); }
void MessageWriteLong(int value) { Write(WriteKind::Long, value); }
void MessageWriteAngle(float value) { Write(WriteKind::Angle, 0, value); }
void MessageWriteCoord(float value) { Write(WriteKind::Coord, 0, value); }
void MessageWriteEntity(int number) { Write(WriteKind::Entity, number); }
// Builds its own record because Write carries numbers only.
void MessageWriteString(const char* text) {
    MessageWrite w;
    w.kind = WriteKind::String;
    w.text = text ? text : "";
    R().messages.Write(w);
}

// An empty name is an engine error and answers 0; the size is passed on unchecked.
int RegisterUserMessage(const char* name, int size) {
    if (!name || !*name) {
        R().EngineError("RegisterUserMessage: empty name");
        return 0;
    }
    return R().messages.Register(name, size);
}

std::int32_t RandomInt(std::int32_t low, std::int32_t high) { return R().random.Int(low, high); }
float RandomFloat(float low, float high) { return R().random.Float(low, high); }

unsigned char* LoadFile(const char* name, int* length) {
    // Set before anything can fail, so a null name leaves the caller with length 0 and not an old
    // value.
    if (length) *length = 0;
    return name ? R().files.LoadFile(name, length) : nullptr;
}
// The counterpart of LoadFile: the module gives back here the buffers it got there.
void FreeFile(void* buffer) { Files::FreeFile(buffer); }

// Expects a bare name without folder or extension: "crossfire" looks for maps/crossfire.map.
// Slashes, ".." and names over 31 characters answer 0 before the files are asked. Unlike
// SafeMapName in engine_ops.cpp, other characters such as spaces pass.
int IsMapValid(const char* name) {
    if (!name || !*name) return 0;
    const std::size_t length = std::strlen(name);
    if (length > 31 || std::strpbrk(name, "/\\") || std::strstr(name, "..")) return 0;
    return R().files.Exists(std::string("maps/") + name + ".map") ? 1 : 0;
}

// Info buffers: clients own theirs; anything else reads as empty.
char* GetInfoBuffer(edict_s* e) {
    Runtime& r = R();
    const int number = r.edicts.NumberOf(e);
    return r.clients.EngineConnected(number) ? r.clients.UserInfo(number) : r.clients.EmptyInfo();
}

const char* InfoKeyValue(const char* buffer, const char* key) { return InfoValueAnswer(buffer, key); }

void SetClientKeyValue(int client, char* buffer, const char* key, const char* value) {
    Runtime& r = R();
    if (!buffer || !key) return;
    // The empty buffer is shared by everything that is not a connected client, so a key written
    // into it would show up for all of them. The write is dropped quietly.
    if (buffer == r.clients.EmptyInfo()) return;
    if (!r.clients.UserInfo(client) || buffer != r.clients.UserInfo(client)) {
        // Only a buffer of known size may be written.
        r.EngineError("SetClientKeyValue: not that client's info buffer");
        return;
    }
    // A null value is written as an empty string, and a false answer is reported as a refusal.
    if (!InfoSetValue(buffer, kInfoTextSize, key, value ? value : ""))
        r.EngineError(std::string("SetClientKeyValue: refused \"") + key + "\"");
}

void RemoveInfoKey(char* buffer, const char* key) { InfoRemoveKey(buffer, key); }

void SetMovementInfoKey(const edict_s* client, const char* key, const char* value) {
    Runtime& r = R();
    // Recorded before the buffer is looked up, as "key=value", so calls that change nothing are in
    // the record as well.
    r.Record("SetMovementInfoKey", {static_cast<float>(client ? r.edicts.NumberOf(client) : -1)},
             std::string(key ? key : "") + "=" + (value ? value : ""));
    char* buffer = r.clients.MovementInfo(r.edicts.NumberOf(client));
    // A number without a movement buffer ends the call here without an error.
    if (!buffer || !key) return;
    if (!InfoSetValue(buffer, kInfoTextSize, key, value ? value : ""))
        r.EngineError(std::string("SetMovementInfoKey: refused \"") + key + "\"");
}

const char* GetMovementInfo(const edict_s* client) {
    Runtime& r = R();
    const char* info = r.clients.MovementInfo(r.edicts.NumberOf(client));
    return info ? info : "";
}

int GetPlayerUserId(edict_s* e) {
    Runtime& r = R();
    return r.clients.UserId(r.edicts.NumberOf(e));
}

const char* GetPlayerAuthId(edict_s* e) {
    Runtime& r = R();
    // The characters belong to the string AuthId refers to, so the pointer is good only while that
    // string lives unchanged.
    return r.clients.AuthId(r.edicts.NumberOf(e)).c_str();
}

int IsDedicatedServer() { return R().dedicated ? 1 : 0; }

// Sight and hearing share one set and the position is ignored. The module gets a pointer to the
// runtime's own storage, not a copy, so a write through either one shows in both.
unsigned char* GetVisibleSet(const float*) { return R().allVisible.data(); }
unsigned char* GetAudibleSet(const float*) { return R().allVisible.data(); }

}  // namespace

// Adds its slots to a table that FillEngineTable has already cleared. The order of the lines does
// not matter, but an operation left out here keeps a null slot.
void FillMiscOperations(enginefuncs_s& t) {
    t.ServerCommand = ServerCommand;
    t.ServerExecute = ServerExecute;
    t.SendClientCommand = SendClientCommand;
    t.MessageBegin = MessageBegin;
    t.MessageEnd = MessageEnd;
    t.MessageWriteByte = MessageWriteByte;
    t.MessageWriteShort = MessageWriteShort;
    t.MessageWriteLong = MessageWriteLong;
    t.MessageWriteAngle = MessageWriteAngle;
    t.MessageWriteCoord = MessageWriteCoord;
    t.MessageWriteString = MessageWriteString;
    t.RegisterCvar = RegisterCvar;
    t.GetCvarFloat = GetCvarFloat;
    t.GetCvarString = GetCvarString;
    t.SetCvarFloat = SetCvarFloat;
    t.SetCvarString = SetCvarString;
    t.ConsoleMessage = ConsoleMessage;
    t.RegisterUserMessage = RegisterUserMessage;
    t.PrintToClient = PrintToClient;
    t.ServerPrint = ServerPrint;
    t.CommandArgs = CommandArgs;
    t.CommandArgv = CommandArgv;
    t.CommandArgc = CommandArgc;
    t.RandomInt = RandomInt;
    t.RandomFloat = RandomFloat;
    t.LoadFile = LoadFile;
    t.FreeFile = FreeFile;
    t.GetInfoBuffer = GetInfoBuffer;
    t.InfoKeyValue = InfoKeyValue;
    t.SetClientKeyValue = SetClientKeyValue;
    t.IsMapValid = IsMapValid;
    t.GetPlayerUserId = GetPlayerUserId;
    t.IsDedicatedServer = IsDedicatedServer;
    t.GetCvarPointer = GetCvarPointer;
    t.RemoveInfoKey = RemoveInfoKey;
    t.SetMovementInfoKey = SetMovementInfoKey;
    t.GetMovementInfo = GetMovementInfo;
    t.GetVisibleSet = GetVisibleSet;
    t.GetAudibleSet = GetAudibleSet;
    t.SetCvarDirect = SetCvarDirect;
    t.AddServerCommand = AddServerCommand;
    t.GetPlayerAuthId = GetPlayerAuthId;
    t.MessageWriteChar = MessageWriteChar;
    t.MessageWriteEntity = MessageWriteEntity;
}

}  // namespace host
