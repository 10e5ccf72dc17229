#pragma once
// Class pointers read from a saved game name entities restored in the same
// load. The engine frees an entity whose restore the module refuses, after
// others have already taken pointers to it; those pointers are noted here
// while the load runs and dropped once the level starts, before anything
// can call through them.

class CBaseEntity;
struct edict_s;

// The entity whose data is being restored now (null between entities).
void RestoredLinksOwner(CBaseEntity* owner);
// A class pointer member of the current owner was just read.
void NoteRestoredLink(CBaseEntity** member);
// Whether links were noted since the last drop (a game was restored).
bool RestoredLinksPending();
// Clears every noted member that still names an entity that is no longer
// live (freed, or marked for removal); members the game has changed since
// are its own. Forgets the notes.
void DropDeadRestoredLinks(edict_s* edicts, int edictCount);
