// White-box tests on the real test host: the module's own code, linked into
// the test program, bound to a host::Server as the engine binds the library.
// Module routines can be called directly while the host answers every engine
// operation (edicts, traces, contents, messages, the log) as it does for the
// loaded library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/map_builder.h"
#include "host/runtime.h"
#include "host/server.h"

namespace linked {

class LinkedHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    virtual host::Options MakeOptions() const { return host::Options(); }

    host::Server& S() { return *server_; }
    host::Runtime& R() { return server_->Internals(); }
    bool StartMap(const host::MapBuilder& map, const std::string& name = "linked");
    // A 512 x 512 x 256 room.
    bool StartRoom();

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

    std::unique_ptr<host::Server> server_;

private:
    edict_s* PrepareClientSlot(int slot);
};

}  // namespace linked
