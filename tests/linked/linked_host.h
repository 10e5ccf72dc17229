// White-box tests on the real test host: the module's own code, linked into
// the test program, bound to a host::Server as the engine binds the library.
// Module routines can be called directly while the host answers every engine
// operation (edicts, traces, contents, messages, the log) as it does for the
// loaded library. Everything else is the fixture of tests through the host
// (support/fixture.h): options, rooms, maps, spawns, the records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"

namespace linked {

class LinkedHostTest : public host_test::HostTest {
protected:
    // Binds the linked-in module instead of loading the library.
    bool Bind(std::string* error) override;

    // Puts an object of T into client slot n and marks the slot connected,
    // standing in for a player until the client code exists.
    template <class T>
    T* PlaceClient(int slot) {
        edict_s* e = PrepareClientSlot(slot);
        return e ? GetClassPtr(reinterpret_cast<T*>(&e->vars)) : nullptr;
    }
    // Registers the five user messages of the utility layer (the client code
    // owns their registration order; here only the ids matter).
    void RegisterUtilityMessages();

private:
    edict_s* PrepareClientSlot(int slot);
};

}  // namespace linked
