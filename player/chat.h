// Chat: a player's "say" and "say_team" lines, and the chat words that ask
// the server for the time, the limits, the maps, or open and cast a map
// vote.
#pragma once

struct edict_s;
class CBasePlayer;

// The chat line holds the prefix, the message and a line feed.
constexpr int CHAT_LINE_SIZE = 128;

// Says the current command's text for the client: to everyone, or to the
// speaker's team mates only (teamOnly non-zero). At most one line a second.
void Host_Say(edict_s* client, int teamOnly);

// Answers a chat word (matched against the whole message) said by speaker.
// Messages that are no chat word do nothing.
void SRL_ChatWord(CBasePlayer* speaker, const char* message);
