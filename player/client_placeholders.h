// Callees of the client hooks not written yet: the level-transition list
// (a placeholder in client_placeholders.cpp until then).
#pragma once

#include "common/savedata.h"

// Fills the level list of a transition with the entities that travel;
// answers the number of connections.
int BuildChangeList(LEVELLIST* levels, int maxLevels);
