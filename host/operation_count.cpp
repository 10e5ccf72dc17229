// The table handed to the module: each slot counts the call, then runs the
// host's own operation. The host itself calls its real table, so only the
// module's calls are counted (tests ask, for example, that the movement code
// calls no operation at all).
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "runtime.h"

namespace host {

namespace {

enginefuncs_s g_counted;  // lives for the process: the module may keep the pointer

void Count(Runtime& r, int slot) {
    ++r.operationCalls[static_cast<std::size_t>(slot)];
    ++r.operationCallTotal;
}

// Runs the runtime's operation hook around one call.
class HookScope {
public:
    HookScope(Runtime& r, int slot) : hook_(r.operationHook), slot_(slot) {
        if (hook_) hook_(slot_, true);
    }
    ~HookScope() {
        if (hook_) hook_(slot_, false);
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    void (*hook_)(int, bool);
    int slot_;
};

template <typename Fn, Fn enginefuncs_s::*Member, int Slot>
struct Counted;

template <typename Result, typename... Args, Result (*enginefuncs_s::*Member)(Args...), int Slot>
struct Counted<Result (*)(Args...), Member, Slot> {
    static Result Call(Args... args) {
        Runtime* r = Runtime::Instance();
        if (!r) return Result();  // the host is gone: nothing answers
        HookScope hook(*r, Slot);
        Count(*r, Slot);
        return (r->engine.*Member)(args...);
    }
};

// The one variadic slot: formatted here, passed on as text.
constexpr int kConsoleMessageSlot = static_cast<int>(offsetof(enginefuncs_s, ConsoleMessage) / sizeof(void*));
constexpr std::size_t kConsoleMessageSize = 2048;

void CountedConsoleMessage(int level, const char* format, ...) SORREL_PRINTF(2, 3);
void CountedConsoleMessage(int level, const char* format, ...) {
    Runtime* r = Runtime::Instance();
    if (!r) return;
    HookScope hook(*r, kConsoleMessageSlot);
    Count(*r, kConsoleMessageSlot);
    if (!format) return;  // the host ignores a null format
    char text[kConsoleMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    r->engine.ConsoleMessage(level, "%s", text);
}

}  // namespace

#define SORREL_COUNTED(name)                                                                                     \
    if (real.name)                                                                                               \
        g_counted.name = Counted<decltype(enginefuncs_s::name), &enginefuncs_s::name,                              \
                                 static_cast<int>(offsetof(enginefuncs_s, name) / sizeof(void*))>::Call;

enginefuncs_s& CountedEngineTable(const enginefuncs_s& real) {
    // A slot the host leaves empty stays empty, so the module still sees it missing.
    g_counted = enginefuncs_s{};
    SORREL_COUNTED(PrecacheModel) SORREL_COUNTED(PrecacheSound) SORREL_COUNTED(SetModel)
    SORREL_COUNTED(ModelIndex) SORREL_COUNTED(ModelFrameCount) SORREL_COUNTED(SetSize)
    SORREL_COUNTED(StartLevelChange) SORREL_COUNTED(VectorToYaw) SORREL_COUNTED(VectorToAngles)
    SORREL_COUNTED(MoveToOrigin) SORREL_COUNTED(FindEntityByString) SORREL_COUNTED(EntityIllumination)
    SORREL_COUNTED(FindEntityInSphere) SORREL_COUNTED(FindClientInVisibleSet) SORREL_COUNTED(EntitiesInVisibleSet)
    SORREL_COUNTED(MakeVectors) SORREL_COUNTED(AnglesToVectors) SORREL_COUNTED(CreateEntity)
    SORREL_COUNTED(RemoveEntity) SORREL_COUNTED(CreateNamedEntity) SORREL_COUNTED(DropToFloor)
    SORREL_COUNTED(SetOrigin) SORREL_COUNTED(EmitSound) SORREL_COUNTED(EmitAmbientSound)
    SORREL_COUNTED(TraceLine) SORREL_COUNTED(TraceHull) SORREL_COUNTED(TraceModel)
    SORREL_COUNTED(TraceTexture) SORREL_COUNTED(GetAimVector) SORREL_COUNTED(ServerCommand)
    SORREL_COUNTED(ServerExecute) SORREL_COUNTED(SendClientCommand) SORREL_COUNTED(ParticleEffect)
    SORREL_COUNTED(SetLightStyle) SORREL_COUNTED(DecalIndex) SORREL_COUNTED(PointContents)
    SORREL_COUNTED(MessageBegin) SORREL_COUNTED(MessageEnd) SORREL_COUNTED(MessageWriteByte)
    SORREL_COUNTED(MessageWriteShort) SORREL_COUNTED(MessageWriteLong) SORREL_COUNTED(MessageWriteAngle)
    SORREL_COUNTED(MessageWriteCoord) SORREL_COUNTED(MessageWriteString) SORREL_COUNTED(RegisterCvar)
    SORREL_COUNTED(GetCvarFloat) SORREL_COUNTED(GetCvarString) SORREL_COUNTED(SetCvarFloat)
    SORREL_COUNTED(SetCvarString)
    if (real.ConsoleMessage) g_counted.ConsoleMessage = CountedConsoleMessage;
    SORREL_COUNTED(AllocEntityPrivateData) SORREL_COUNTED(AllocString) SORREL_COUNTED(EntityFromOffset)
    SORREL_COUNTED(OffsetOfEntity) SORREL_COUNTED(EntityNumber) SORREL_COUNTED(EntityByNumber)
    SORREL_COUNTED(GetStudioHeader) SORREL_COUNTED(RegisterUserMessage) SORREL_COUNTED(GetModelBonePosition)
    SORREL_COUNTED(FunctionFromName) SORREL_COUNTED(NameFromFunction) SORREL_COUNTED(PrintToClient)
    SORREL_COUNTED(ServerPrint) SORREL_COUNTED(CommandArgs) SORREL_COUNTED(CommandArgv)
    SORREL_COUNTED(CommandArgc) SORREL_COUNTED(GetModelAttachment) SORREL_COUNTED(RandomInt)
    SORREL_COUNTED(RandomFloat) SORREL_COUNTED(SetView) SORREL_COUNTED(SetCrosshairAngle)
    SORREL_COUNTED(LoadFile) SORREL_COUNTED(FreeFile) SORREL_COUNTED(EndSection)
    SORREL_COUNTED(EntityCount) SORREL_COUNTED(GetInfoBuffer) SORREL_COUNTED(InfoKeyValue)
    SORREL_COUNTED(SetClientKeyValue) SORREL_COUNTED(IsMapValid) SORREL_COUNTED(PlaceStaticDecal)
    SORREL_COUNTED(GetPlayerUserId) SORREL_COUNTED(IsDedicatedServer) SORREL_COUNTED(GetCvarPointer)
    SORREL_COUNTED(RemoveInfoKey) SORREL_COUNTED(SetMovementInfoKey) SORREL_COUNTED(GetMovementInfo)
    SORREL_COUNTED(PrecacheEvent) SORREL_COUNTED(PlaybackEvent) SORREL_COUNTED(GetVisibleSet)
    SORREL_COUNTED(GetAudibleSet) SORREL_COUNTED(CheckVisibility) SORREL_COUNTED(AddDeltaEncoder)
    SORREL_COUNTED(GetCurrentPlayer) SORREL_COUNTED(CanSkipPlayer) SORREL_COUNTED(FindDeltaField)
    SORREL_COUNTED(SetDeltaFieldByIndex) SORREL_COUNTED(UnsetDeltaFieldByIndex) SORREL_COUNTED(SetTraceGroupMask)
    SORREL_COUNTED(SetCvarDirect) SORREL_COUNTED(AddServerCommand) SORREL_COUNTED(SetClientListening)
    SORREL_COUNTED(GetPlayerAuthId) SORREL_COUNTED(MessageWriteChar) SORREL_COUNTED(MessageWriteEntity)
    // A slot named after this list was written would reach the module uncounted: hand it over as it is.
    const auto* from = reinterpret_cast<void* const*>(&real);
    auto* to = reinterpret_cast<void**>(&g_counted);
    for (int i = 0; i < ENGINE_OPERATION_SLOTS; ++i)
        if (!to[i] && from[i]) to[i] = from[i];
    return g_counted;
}

#undef SORREL_COUNTED

}  // namespace host
