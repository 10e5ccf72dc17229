// The engine's own console variables with their defaults: what the module
// reads from the engine and what the world and lights write.
#include <string>

#include "common/edict.h"
#include "console.h"

namespace host {

namespace {

struct EngineCvar {
    const char* name;
    const char* value;
    int flags;
};

constexpr EngineCvar kEngineCvars[] = {
    // Movement; the movement code's jump and edge numbers assume 800 and 320.
    {"sv_gravity", "800", FCVAR_SERVER},
    {"sv_stopspeed", "100", FCVAR_SERVER},
    {"sv_maxspeed", "320", FCVAR_SERVER},
    {"sv_spectatormaxspeed", "500", 0},
    {"sv_accelerate", "10", FCVAR_SERVER},
    {"sv_airaccelerate", "10", FCVAR_SERVER},
    {"sv_wateraccelerate", "10", FCVAR_SERVER},
    {"sv_friction", "4", FCVAR_SERVER},
    {"edgefriction", "2", FCVAR_SERVER},
    {"sv_waterfriction", "1", FCVAR_SERVER},
    {"sv_bounce", "1", FCVAR_SERVER},
    {"sv_stepsize", "18", FCVAR_SERVER},
    {"sv_maxvelocity", "2000", 0},
    {"sv_rollangle", "0", 0},
    {"sv_rollspeed", "0", 0},
    {"mp_footsteps", "1", FCVAR_SERVER},
    // Game mode.
    {"deathmatch", "1", FCVAR_SERVER},
    {"coop", "0", FCVAR_SERVER},
    {"teamplay", "0", FCVAR_SERVER},
    {"skill", "1", 0},
    {"sv_cheats", "0", FCVAR_SERVER},
    {"sv_aim", "0", FCVAR_ARCHIVE},
    // Effects.
    {"violence_hgibs", "1", 0},
    {"violence_agibs", "1", 0},
    {"violence_hblood", "1", 0},
    {"violence_ablood", "1", 0},
    {"sv_language", "0", 0},
    {"suitvolume", "0.25", FCVAR_ARCHIVE},
    {"showtriggers", "0", 0},
    // Written by the world and the lights.
    {"sv_skyname", "", 0},
    {"sv_wateramp", "0", 0},
    {"sv_newunit", "0", 0},
    {"room_type", "0", 0},
    {"sv_zmax", "4096", FCVAR_SERVER},
    {"v_dark", "0", 0},
    {"sv_skycolor_r", "0", 0},
    {"sv_skycolor_g", "0", 0},
    {"sv_skycolor_b", "0", 0},
    {"sv_skyvec_x", "0", 0},
    {"sv_skyvec_y", "0", 0},
    {"sv_skyvec_z", "0", 0},
    // Server.
    {"hostname", "Sorrel", 0},
    {"mapcyclefile", "mapcycle.txt", 0},
    {"motdfile", "motd.txt", 0},
    {"servercfgfile", "server.cfg", 0},
    {"lservercfgfile", "listenserver.cfg", 0},
    {"mp_consistency", "0", FCVAR_SERVER},
    {"developer", "0", 0},
};

}  // namespace

void RegisterEngineCvars(Console& console, int maxPlayers) {
    for (const EngineCvar& cvar : kEngineCvars) console.AddEngineCvar(cvar.name, cvar.value, cvar.flags);
    console.AddEngineCvar("maxplayers", std::to_string(maxPlayers), FCVAR_SERVER);
}

}  // namespace host
