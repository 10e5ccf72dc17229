// Saved-game writer and reader. Only declared here so far: the entity
// classes name them in their Save/Restore operations; the field format
// itself comes with the saved-games work.
#pragma once

class CSave;
class CRestore;
