/*
 * Binds the linked-in module to the test server through its two entry points and prepares client
 * slots, so that tests can call module routines on edicts the host knows.
 */
#include "linked_host.h"

#include <cstring>

#include "common/const.h"
#include "common/entry_api.h"
#include "engine/cbase.h"

extern "C" void SORREL_BINDING_CALL GiveFnptrsToDll(enginefuncs_s* engineFunctions, globalvars_t* globals);
extern "C" int GetEntityAPI2(entry_table_s* table, int* interfaceVersion);

namespace linked {

bool LinkedHostTest::Bind(std::string* error) { return server_->BindLinked(GiveFnptrsToDll, GetEntityAPI2, error); }

edict_s* LinkedHostTest::PrepareClientSlot(int slot) {
    edict_s* e = S().Edict(slot);
    if (!e || slot < 1 || slot > R().edicts.MaxClients()) return nullptr;
    e->free = 0;
    // The wipe also clears the link back to the edict, so containing_edict, the class name and the
    // flags must be set after it.
    std::memset(static_cast<void*>(&e->vars), 0, sizeof(e->vars));
    e->vars.containing_edict = e;
    e->vars.classname = S().AllocString("player");
    e->vars.flags = FL_CLIENT;
    R().clients.MarkStandIn(slot);
    return e;
}

void LinkedHostTest::RegisterUtilityMessages() {
    // A size of -1 declares a message of variable length; the others are fixed byte counts.
    gmsgTextMsg = REGISTER_USER_MESSAGE("TextMsg", -1);
    gmsgSayText = REGISTER_USER_MESSAGE("SayText", -1);
    gmsgHudText = REGISTER_USER_MESSAGE("HudText", -1);
    gmsgShake = REGISTER_USER_MESSAGE("ScreenShake", 6);
    gmsgFade = REGISTER_USER_MESSAGE("ScreenFade", 10);
}

}  // namespace linked
