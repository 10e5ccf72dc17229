// The operator's server commands (admin_commands.h). Every word of a
// command line comes from outside: words travel only as "%s" arguments or
// as data of a message, class names are copied into bounded local buffers
// before any rewrite, and numbers are read with range clamping.
#include "rules/admin_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/const.h"
#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "rules/multiplay_placeholders.h"

namespace {

// A chat or announcer text holds at most this many characters before its
// line feed.
constexpr int kSayMax = 126;
// Class names are copied into this much room (aliases may be longer than
// what was typed).
constexpr int kClassNameSize = 64;
// The walks of "remove" and "replace" cover this far around the world origin.
constexpr float kLevelRadius = 4096.0f;
// "delete" looks this far around the given position.
constexpr float kDeleteRadius = 64.0f;
// The marked column: from the floor below a spawn point to this far above it.
constexpr float kMarkTraceDepth = 1024.0f;
constexpr float kMarkHeadroom = 36.0f;
constexpr float kMarkHalfWidth = 24.0f;

constexpr char kSayMark = 2;
constexpr const char* kAdminLogId = "\"ADMIN<-1><-1><>\"";

const char* Arg(int index) {
    const char* text = COMMAND_ARGV(index);
    return text ? text : "";
}

const char* AllArgs() {
    const char* text = COMMAND_ARGS();
    return text ? text : "";
}

// A word as a number: decimal, garbage reads 0, out of range the nearest int.
int ArgInt(int index) {
    const long value = std::strtol(Arg(index), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// True when the text holds a character other than white space and control
// characters.
bool HasPrintable(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c > ' ' && *c != 0x7F) return true;
    return false;
}

// ---- class names --------------------------------------------------------------------------

struct Alias {
    const char* given;
    const char* old;  // what "remove", "delete" and the old class of "replace" look for; null: unchanged
    const char* now;  // the new class of "replace"; null: unchanged
};

// What an operator types, mapped onto what the level's entities carry (and
// onto what the spawner knows for a new entity).
constexpr Alias kAliases[] = {
    {"weapon_glock", "weapon_9mmhandgun", nullptr},
    {"weapon_mp5", "weapon_9mmAR", nullptr},
    {"weapon_python", "weapon_357", "weapon_357"},
    {"weapon_9mmhandgun", nullptr, "weapon_glock"},
    {"weapon_9mmAR", nullptr, "weapon_mp5"},
    {"ammo_9mmclip", "ammo_glockclip", "ammo_glockclip"},
    {"ammo_9mmAR", "ammo_mp5clip", "ammo_mp5clip"},
    {"ammo_ARgrenades", "ammo_mp5grenades", "ammo_mp5grenades"},
};

enum class AliasColumn { Old, New };

// Copies the word into out (capacity bytes) and rewrites it by its column.
void AliasedClass(const char* word, AliasColumn column, char* out, int capacity) {
    std::snprintf(out, static_cast<std::size_t>(capacity), "%s", word);
    for (const Alias& alias : kAliases) {
        if (std::strcmp(out, alias.given) != 0) continue;
        const char* rewritten = column == AliasColumn::Old ? alias.old : alias.now;
        if (rewritten) std::snprintf(out, static_cast<std::size_t>(capacity), "%s", rewritten);
        return;
    }
}

constexpr const char* kAllowedItems[] = {"item_healthkit", "item_battery", "item_longjump"};
constexpr const char* kSpawnPointClass = "info_player_deathmatch";

bool AllowedItem(const char* name) {
    if (std::strncmp(name, "weapon_", 7) == 0 || std::strncmp(name, "ammo_", 5) == 0) return true;
    for (const char* item : kAllowedItems)
        if (std::strcmp(name, item) == 0) return true;
    return false;
}

// A lying entity of the class: not carried (no owner) and not already on
// its way out of the level.
bool Matches(CBaseEntity* entity, const char* className) {
    entvars_s* vars = entity->m_pevSelf;
    return !(vars->flags & FL_KILLME) && vars->owner == nullptr && FClassnameIs(vars, className);
}

void KillEntity(CBaseEntity* entity) { entity->Killed(nullptr, 0); }

void PrintSpawned(const char* className) {
    char text[kClassNameSize + 32];
    std::snprintf(text, sizeof(text), "Successfully spawned %s\n", className);
    SERVER_PRINT(text);
}

CBasePlayer* PlayerOfWord(int index) {
    CBasePlayer* player = ToBasePlayer(GetPlayerByUID(ArgInt(index)));
    if (!player) SERVER_PRINT("Invalid Player UID.\n");
    return player;
}

// ---- the commands ---------------------------------------------------------------------------

// A chat line into out (kSayMax + 2 bytes): the mark, the prefix, a space
// and the text, at most 126 characters, then a line feed. Answers where the
// (cut) text starts.
int ChatLine(char* out, const char* prefix, const char* text) {
    const int start = std::snprintf(out, kSayMax + 1, "%c%s ", kSayMark, prefix);
    std::snprintf(out + start, static_cast<std::size_t>(kSayMax + 1 - start), "%s", text);
    const std::size_t length = std::strlen(out);
    out[length] = '\n';
    out[length + 1] = '\0';
    return start;
}

// The length of the cut text of a chat line, without its line feed.
int CutLength(const char* line, int start) { return static_cast<int>(std::strlen(line)) - 1 - start; }

// To everyone; echoed and logged with the cut text.
void AdminSay() {
    const char* text = AllArgs();
    if (!HasPrintable(text)) return;
    char message[kSayMax + 2];
    const int start = ChatLine(message, "<ADMIN>", text);
    UTIL_ClientPrintAll(HUD_PRINTTALK, message);
    SERVER_PRINT(message);
    UTIL_LogPrintf("%s say \"%.*s\"\n", kAdminLogId, CutLength(message, start), message + start);
}

// To one player, addressed by user id; the text starts after the first
// space of the argument text (no space: nothing is whispered).
void AdminWhisper() {
    CBasePlayer* player = PlayerOfWord(1);
    if (!player) return;
    const char* text = std::strchr(AllArgs(), ' ');
    if (!text) return;
    while (*text == ' ') ++text;
    if (!HasPrintable(text)) return;
    char message[kSayMax + 2];
    const int start = ChatLine(message, "<ADMIN>(whispers)", text);
    ClientPrint(player->m_pevSelf, HUD_PRINTTALK, message);
    SERVER_PRINT(message);
    UTIL_LogPrintf("%s say \"(to %s) %.*s\"\n", kAdminLogId, STRING(player->m_pevSelf->netname),
                   CutLength(message, start), message + start);
}

// A marker round every deathmatch spawn point: a 48 x 48 column from the
// floor below it to 36 units above it.
void ShowSpawns() {
    if (UTIL_FindEntityByClassname(nullptr, "boxmarker")) {
        SERVER_PRINT("Spawn points already marked!\n");
        return;
    }
    for (CBaseEntity* spot = UTIL_FindEntityByClassname(nullptr, kSpawnPointClass); spot;
         spot = UTIL_FindEntityByClassname(spot, kSpawnPointClass)) {
        const Vector origin = spot->m_pevSelf->origin;
        TraceResult tr;
        UTIL_TraceLine(origin, origin - Vector(0, 0, kMarkTraceDepth), ignore_monsters, spot->edict(), &tr);
        const float top = origin.z + kMarkHeadroom;
        const float floor = tr.end_pos.z;
        const float half = (top > floor ? top - floor : floor - top) / 2;
        SRL_CreateBoxMarker(Vector(origin.x, origin.y, (floor + top) / 2),
                            Vector(kMarkHalfWidth, kMarkHalfWidth, half));
    }
}

// The announcer to everyone; a text in quotes loses them.
void SpeakAll() {
    char text[kSayMax + 1];
    const char* args = AllArgs();
    std::size_t length = std::strlen(args);
    if (args[0] == '"') {
        ++args;
        length = length >= 2 ? length - 2 : 0;
    }
    if (length > static_cast<std::size_t>(kSayMax)) length = kSayMax;
    std::memcpy(text, args, length);
    text[length] = '\0';
    if (!HasPrintable(text)) return;
    UTIL_SpeakAll(text);
}

void Create() {
    char className[kClassNameSize];
    std::snprintf(className, sizeof(className), "%s", Arg(1));
    const Vector origin(static_cast<float>(ArgInt(2)), static_cast<float>(ArgInt(3)), static_cast<float>(ArgInt(4)));
    const Vector angles(0, static_cast<float>(ArgInt(5)), 0);
    if (!SRLUTIL_SpawnItem(className, sizeof(className), origin, angles)) {
        SERVER_PRINT("Create failed.\n");
        return;
    }
    PrintSpawned(className);
}

void Remove() {
    char className[kClassNameSize];
    AliasedClass(Arg(1), AliasColumn::Old, className, sizeof(className));
    if (!AllowedItem(className)) {
        SERVER_PRINT("You only remove items, ammo, or weapons with this command.\n");
        return;
    }
    for (CBaseEntity* entity = UTIL_FindEntityInSphere(nullptr, g_vecZero, kLevelRadius); entity;
         entity = UTIL_FindEntityInSphere(entity, g_vecZero, kLevelRadius))
        if (Matches(entity, className)) KillEntity(entity);
}

void Delete() {
    char className[kClassNameSize];
    AliasedClass(Arg(1), AliasColumn::Old, className, sizeof(className));
    const Vector position(static_cast<float>(ArgInt(2)), static_cast<float>(ArgInt(3)),
                          static_cast<float>(ArgInt(4)));
    if (!AllowedItem(className) && std::strcmp(className, kSpawnPointClass) != 0) {
        SERVER_PRINT("You only delete items, ammo, weapons, or spawn points with this command.\n");
        return;
    }
    for (CBaseEntity* entity = UTIL_FindEntityInSphere(nullptr, position, kDeleteRadius); entity;
         entity = UTIL_FindEntityInSphere(entity, position, kDeleteRadius)) {
        if (!Matches(entity, className)) continue;
        KillEntity(entity);
        SERVER_PRINT("Entity deleted.\n");
        return;
    }
    SERVER_PRINT("Entity not found.\n");
}

// Every lying entity of the old class gives way to one of the new class at
// its place and angles. The matches are collected before anything is
// spawned, so the new entities are never replaced again by the same walk.
void Replace() {
    char oldClass[kClassNameSize];
    char newClass[kClassNameSize];
    AliasedClass(Arg(1), AliasColumn::Old, oldClass, sizeof(oldClass));
    AliasedClass(Arg(2), AliasColumn::New, newClass, sizeof(newClass));
    if (!AllowedItem(oldClass) || !AllowedItem(newClass)) {
        SERVER_PRINT("You only replace items, ammo, or weapons with this command.\n");
        return;
    }
    std::vector<EHANDLE> matches;
    for (CBaseEntity* entity = UTIL_FindEntityInSphere(nullptr, g_vecZero, kLevelRadius); entity;
         entity = UTIL_FindEntityInSphere(entity, g_vecZero, kLevelRadius))
        if (Matches(entity, oldClass)) {
            matches.emplace_back();
            matches.back() = entity;
        }

    for (EHANDLE& handle : matches) {
        CBaseEntity* entity = handle;
        if (!entity) continue;
        char spawned[kClassNameSize];
        std::snprintf(spawned, sizeof(spawned), "%s", newClass);
        if (SRLUTIL_SpawnItem(spawned, sizeof(spawned), entity->m_pevSelf->origin, entity->m_pevSelf->angles))
            PrintSpawned(spawned);
        else
            SERVER_PRINT("Create failed.\n");
        KillEntity(entity);
    }
}

void Info() {
    CBasePlayer* player = PlayerOfWord(1);
    if (!player) return;
    entvars_s* vars = player->m_pevSelf;
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Player: %s\nHealth/Armor: %d/%d\nSpawn Kills: %d\nType Kills: %d\nLeet: %d\nLocate: %d\n"
                  "Llama: %d\n\n",
                  STRING(vars->netname), static_cast<int>(vars->health), static_cast<int>(vars->armorvalue),
                  player->m_iSpawnKills, player->m_iTypeKills, player->m_fLeet, player->m_fLocate, player->m_fLlama);
    SERVER_PRINT(text);
}

// The llama flag, with the text that tells everyone ("<SERVER> " first)
// and the console what became of the player.
struct LlamaChange {
    int llama;
    const char* tail;  // after the player's name
};
constexpr LlamaChange kLlama{1, " is now a llama! Bleeet!\n"};
constexpr LlamaChange kUnllama{0, " is unllamafied.\n"};

void SetLlama(const LlamaChange& change) {
    CBasePlayer* player = PlayerOfWord(1);
    if (!player) return;
    player->m_fLlama = change.llama;
    const char* name = STRING(player->m_pevSelf->netname);
    char text[160];
    std::snprintf(text, sizeof(text), "<SERVER> %s%s", name, change.tail);
    UTIL_ClientPrintAll(HUD_PRINTTALK, text);
    SERVER_PRINT(text + std::strlen("<SERVER> "));
}

void Llama() { SetLlama(kLlama); }
void Unllama() { SetLlama(kUnllama); }

// ---- the table ------------------------------------------------------------------------------

struct AdminCommand {
    const char* name;
    int minWords;  // fewer words (the command included) print the usage
    const char* usage;
    void (*run)();
};

// In the order they are added.
constexpr AdminCommand kCommands[] = {
    {"s", 2, "Not enough arguments.\nUSAGE: s \"<string>\"\n", AdminSay},
    {"w", 3, "Not enough arguments.\nUSAGE: w <PlayerUID> \"<string>\"\n", AdminWhisper},
    {"markspawnpoints", 0, nullptr, ShowSpawns},
    {"sspeak", 2, "Not enough arguments.\nUSAGE: sspeak \"<vox string>\"\n", SpeakAll},
    {"create", 6, "Not enough arguments.\nUSAGE: create <entity> <xpos> <ypos> <zpos> <y angle>\n", Create},
    {"remove", 2, "Not enough arguments.\nUSAGE: remove <entity name>\n", Remove},
    {"delete", 5, "Not enough arguments.\nUSAGE: delete <entity name> <xpos> <ypos> <zpos>\n", Delete},
    {"replace", 3, "Not enough arguments.\nUSAGE: replace <entity> <with entity>\n", Replace},
    {"info", 2, "Not enough arguments.\nUSAGE: info <PlayerUID>\n", Info},
    {"llama", 2, "Not enough arguments.\nUSAGE: llama <PlayerUID>\n", Llama},
    {"unllama", 2, "Not enough arguments.\nUSAGE: unllama <PlayerUID>\n", Unllama},
};
constexpr int kCommandCount = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
static_assert(kCommandCount == 11, "eleven commands");

// The engine calls a handler without arguments: one entry per row, each
// checking its row's word count first.
template <int Row>
void Handler() {
    const AdminCommand& command = kCommands[Row];
    if (COMMAND_ARGC() < command.minWords) {
        SERVER_PRINT(command.usage);
        return;
    }
    command.run();
}

template <int... Rows>
struct HandlerList {
    static constexpr ServerCommandFn handlers[sizeof...(Rows)] = {Handler<Rows>...};
};
template <int... Rows>
constexpr ServerCommandFn HandlerList<Rows...>::handlers[sizeof...(Rows)];

using Handlers = HandlerList<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10>;
static_assert(sizeof(Handlers::handlers) / sizeof(Handlers::handlers[0]) == kCommandCount, "a handler per row");

}  // namespace

CBaseEntity* GetPlayerByUID(int uid) {
    for (CBaseEntity* entity = UTIL_FindEntityByClassname(nullptr, "player"); entity;
         entity = UTIL_FindEntityByClassname(entity, "player")) {
        if (!entity->IsPlayer()) break;
        if (GET_PLAYER_USER_ID(entity->edict()) == uid) return entity;
    }
    return nullptr;
}

void AddAdminCommands() {
    for (int i = 0; i < kCommandCount; ++i) ADD_SERVER_COMMAND(kCommands[i].name, Handlers::handlers[i]);
}
