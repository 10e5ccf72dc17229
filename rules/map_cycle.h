// The map cycle: the deathmatch maps in the order of the file that
// "mapcyclefile" names, each entry with optional bounds on the number of
// players. The next map is chosen when a level starts.
#pragma once

constexpr int MAPCYCLE_NAME_SIZE = 32;     // a map name: at most 31 characters
constexpr int MAPCYCLE_RULES_SIZE = 1024;  // an entry's info text: at most 1023
constexpr int COM_TOKEN_SIZE = 1500;       // a token: at most 1499 characters

struct mapcycle_entry_s {
    mapcycle_entry_s* next;
    char mapname[MAPCYCLE_NAME_SIZE];
    int minplayers;  // 0: no lower bound
    int maxplayers;  // 0: no upper bound
    char rulebuffer[MAPCYCLE_RULES_SIZE];  // the info text without the bounds; kept, not used
};

// A circular list: entries is its first entry (null when empty), next_entry
// the entry the next choice starts from.
struct mapcycle_s {
    mapcycle_entry_s* entries;
    mapcycle_entry_s* next_entry;
};

// Reads one token of text into the token buffer and answers the position
// after it; null (and an empty token) at the end of the text or for a null
// text. Bytes that read as a signed 8-bit number of at most 32 are white
// space; "//" starts a comment to the end of the line; a quoted token runs
// to the next quote or the end of the text; each of { } ( ) ' , is a token
// by itself. A longer token is cut to COM_TOKEN_SIZE - 1 characters.
char* COM_Parse(char* text);
// The token COM_Parse read last.
const char* COM_Token();
// 1 when a character that is not white space comes before the next line
// feed or the end of the text.
int COM_TokenWaiting(const char* text);

// Loads the named cycle file into an empty cycle; 1 when at least one entry
// was loaded. Names that are not plain map names or that the engine does not
// know are skipped with a console message.
int ReloadMapCycleFile(const char* fileName, mapcycle_s* cycle);
// Frees every entry and empties the cycle.
void DestroyMapCycle(mapcycle_s* cycle);

// The entry the cycle plays next with that many players, from next_entry
// on; null for an empty cycle. Does not advance the cycle.
mapcycle_entry_s* ChooseMapCycleEntry(const mapcycle_s& cycle, int players);
