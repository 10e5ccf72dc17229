// Placeholders for the callees of the client hooks that belong to later
// work: the level-transition list. It
// does nothing harmful until its real definition replaces it here.
#include "client_placeholders.h"

// ---- placeholder until level transitions ----------------------------------------------------
// No entity travels with the players yet.
int BuildChangeList(LEVELLIST*, int) { return 0; }
