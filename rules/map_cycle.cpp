// The map cycle: reading the cycle file, the choice of the next map by the
// number of players, and the level start's "sr_map" and "sr_nextmap".
#include "rules/map_cycle.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "engine/cbase.h"
#include "engine/enginecallback.h"
#include "engine/game.h"
#include "engine/util.h"
#include "player/player.h"
#include "rules/multiplay_gamerules.h"
#include "rules/name_rules.h"
#include "rules/vote_tally.h"

namespace {

char com_token[COM_TOKEN_SIZE];

bool IsBlank(char c) { return static_cast<signed char>(c) <= ' '; }
bool IsBreak(char c) { return std::strchr("{}()',", c) != nullptr && c != '\0'; }

// A bounded copy that always terminates; a plain copy rather than a format, so an
// optimised build does not warn about the cut it is there to make.
void Copy(char* out, std::size_t size, const char* text) {
    if (size == 0) return;
    std::size_t length = std::strlen(text);
    if (length >= size) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// A bound from the info text: a decimal number held within 0..max_clients.
int ReadBound(const char* info, const char* key) {
    const char* value = INFO_KEY_VALUE(info, key);
    if (!value || !value[0]) return 0;
    long n = std::strtol(value, nullptr, 10);
    const long most = gpGlobals->max_clients;
    if (n < 0) n = 0;
    if (n > most) n = most;
    return static_cast<int>(n);
}

}  // namespace

// ---- Tokens ----------------------------------------------------------------------

const char* COM_Token() { return com_token; }

char* COM_Parse(char* text) {
    com_token[0] = '\0';
    if (!text) return nullptr;
    int length = 0;
    const auto add = [&length](char c) {
        if (length < COM_TOKEN_SIZE - 1) com_token[length++] = c;
    };
    for (;;) {
        while (IsBlank(*text)) {
            if (*text == '\0') return nullptr;
            ++text;
        }
        if (text[0] != '/' || text[1] != '/') break;
        while (*text && *text != '\n') ++text;
    }
    if (*text == '"') {
        ++text;
        while (*text && *text != '"') add(*text++);
        com_token[length] = '\0';
        // Past the closing quote; an unclosed quote leaves the end of the text.
        return *text ? text + 1 : text;
    }
    if (IsBreak(*text)) {
        add(*text);
        com_token[length] = '\0';
        return text + 1;
    }
    while (!IsBlank(*text) && !IsBreak(*text)) add(*text++);
    com_token[length] = '\0';
    return text;
}

int COM_TokenWaiting(const char* text) {
    if (!text) return 0;
    for (; *text && *text != '\n'; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return 1;
    return 0;
}

// ---- The cycle file --------------------------------------------------------------

void DestroyMapCycle(mapcycle_s* cycle) {
    if (!cycle) return;
    mapcycle_entry_s* start = cycle->entries;
    if (start) {
        mapcycle_entry_s* entry = start->next;
        while (entry && entry != start) {
            mapcycle_entry_s* next = entry->next;
            delete entry;
            entry = next;
        }
        delete start;
    }
    cycle->entries = nullptr;
    cycle->next_entry = nullptr;
}

int ReloadMapCycleFile(const char* fileName, mapcycle_s* cycle) {
    if (!cycle || !fileName) return 0;
    int length = 0;
    char* file = reinterpret_cast<char*>(LOAD_FILE(fileName, &length));
    if (!file) return 0;

    mapcycle_entry_s* list = nullptr;  // newest first while reading
    char name[COM_TOKEN_SIZE];
    char info[MAPCYCLE_RULES_SIZE];
    char* at = file;
    for (;;) {
        at = COM_Parse(at);
        if (!com_token[0]) break;
        Copy(name, sizeof(name), com_token);
        info[0] = '\0';
        if (COM_TokenWaiting(at)) {
            at = COM_Parse(at);
            if (com_token[0]) Copy(info, sizeof(info), com_token);
        }
        // A name that could not be a map never reaches the engine.
        if (!IsSafeMapName(name) || !IS_MAP_VALID(name)) {
            ALERT(at_console, "Skipping %s from mapcycle, not a valid map\n", name);
            if (!at) break;
            continue;
        }
        mapcycle_entry_s* entry = new (std::nothrow) mapcycle_entry_s();
        if (!entry) break;
        Copy(entry->mapname, sizeof(entry->mapname), name);
        if (info[0]) {
            entry->minplayers = ReadBound(info, "minplayers");
            entry->maxplayers = ReadBound(info, "maxplayers");
            REMOVE_INFO_KEY(info, "minplayers");
            REMOVE_INFO_KEY(info, "maxplayers");
            Copy(entry->rulebuffer, sizeof(entry->rulebuffer), info);
        }
        entry->next = list;
        list = entry;
        if (!at) break;
    }
    FREE_FILE(file);

    // Into file order, then round into a circle.
    mapcycle_entry_s* first = nullptr;
    while (list) {
        mapcycle_entry_s* next = list->next;
        list->next = first;
        first = list;
        list = next;
    }
    if (!first) return 0;
    mapcycle_entry_s* last = first;
    while (last->next) last = last->next;
    last->next = first;
    cycle->entries = first;
    cycle->next_entry = first;
    return 1;
}

// ---- The choice ------------------------------------------------------------------

mapcycle_entry_s* ChooseMapCycleEntry(const mapcycle_s& cycle, int players) {
    mapcycle_entry_s* start = cycle.next_entry;
    if (!start) return nullptr;
    bool found = false;
    mapcycle_entry_s* entry = start;
    // The last entry of the pass (the one before start) is reached but not
    // examined.
    for (; entry->next != start; entry = entry->next) {
        bool skip = false;
        if (entry->minplayers != 0) {
            if (players < entry->minplayers)
                skip = true;
            else
                found = true;
        }
        if (entry->maxplayers != 0) {
            if (players > entry->maxplayers)
                skip = true;
            else
                found = true;
        }
        if (!skip) return entry;
    }
    return found ? entry : start;
}

void CKestrelMultiplay::SRL_PreChangeLevel() {
    // Process-long: loaded once, kept across levels, reloaded only when the
    // variable names another file.
    static mapcycle_s mapcycle;
    static char szPreviousMapCycleFile[256];

    char fallback[MAPCYCLE_NAME_SIZE] = "krdm1";
    char next[MAPCYCLE_NAME_SIZE] = "";
    const int players = CountPlayers();
    const char* file = GET_CVAR_STRING("mapcyclefile");
    if (!file) file = "";
    const char* current = STRING(gpGlobals->map_name);
    if (!current) current = "";

    if (strcasecmp(file, szPreviousMapCycleFile) != 0) {
        Copy(szPreviousMapCycleFile, sizeof(szPreviousMapCycleFile), file);
        DestroyMapCycle(&mapcycle);
        if (!ReloadMapCycleFile(file, &mapcycle) || !mapcycle.entries)
            ALERT(at_console, "Unable to load map cycle file %s\n", file);
    }

    if (mapcycle.entries) {
        Copy(next, sizeof(next), current);
        Copy(fallback, sizeof(fallback), current);
        mapcycle_entry_s* chosen = ChooseMapCycleEntry(mapcycle, players);
        mapcycle.next_entry = chosen->next;
        Copy(next, sizeof(next), chosen->mapname);
        if (!IS_MAP_VALID(next)) Copy(next, sizeof(next), fallback);
    } else {
        Copy(next, sizeof(next), fallback);
    }

    SetCvarText(CvarId::sr_map, current);
    SetCvarText(CvarId::sr_nextmap, next);
}
