// Models as the engine knows them: studio model files (common/studio.h)
// and sprite files, read from the game directory on first use and kept for
// the process. A studio model without a usable file is stood in for by one
// with a single one-frame "idle" sequence (a warning says so; the precache
// record already says the file is missing).
#pragma once

#include <cstdint>
#include <string>

#include "common/edict.h"
#include "common/engine_api.h"
#include "common/studio.h"

namespace host {

// The bytes of a studio model by its precache name (".mdl"); null for any
// other kind of model.
const StudioHeader* StudioModel(const std::string& name);
// The studio model an edict shows; null without one.
const StudioHeader* StudioModelOf(const edict_s* e);

// Frames of a sprite, bodies of a studio model (the product of its body
// parts' model counts), 1 for anything else.
int ModelFrames(const std::string& name);

// The world position of a point given in an entity's model frame: its
// origin plus the point turned by its angles.
Vector ModelPointToWorld(const edict_s* e, const float* point);

// The hit group of the hit box of e's model that the line from start to end
// enters first; 0 when it crosses none or the model has no hit boxes. The
// boxes are laid out for a standing body; a ducked entity (FL_DUCKING) has
// them squeezed into the ducked hull.
int StudioHitGroup(const edict_s* e, const Vector& start, const Vector& end);

// Fills the model slots of the operation table (GetStudioHeader,
// ModelFrameCount, GetModelBonePosition, GetModelAttachment), makes the
// generated game files readable and gives the world its hit groups.
void FillModelOperations(enginefuncs_s& table);

}  // namespace host
