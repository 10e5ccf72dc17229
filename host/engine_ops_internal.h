// Shared by the engine operation files: the runtime behind the C functions
// and the parts of the table each file fills.
#pragma once

#include "runtime.h"

namespace host {

inline Runtime& R() { return *Runtime::Instance(); }

void FillWorldOperations(enginefuncs_s& table);  // engine_ops_world.cpp
void FillMiscOperations(enginefuncs_s& table);   // engine_ops_misc.cpp

}  // namespace host
