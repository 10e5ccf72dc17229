// The module's console variables with their defaults and flags, typed in
// here on their own (not taken from the module's table), so that tests can
// hold the registration against an independent copy.
#pragma once

#include <string>
#include <vector>

namespace cvar_table {

// Builds the expected console variables as rows of name, default text and flags, and lists the
// server commands beside them. All joins three sources: the General rows, the skill names expanded
// to three levels with SkillDefault giving the values, and the Modification rows. A row holds bare
// pointers and owns no text, so whatever it points at must outlive it: the literals do, and the
// skill texts are kept in a static inside All. Position carries meaning, because a row put in the
// middle of a list shifts the rows after it.
struct Row {
    const char* name;
    // Kept as text, since defaults such as "4.5" and "hgrunt;scientist" are not whole numbers. As
    // text, "1.0" and "1" are different defaults.
    const char* value;
    // Bits added into one number: 260 is 256 + 4, so such a row has the bit of the plain 4 rows
    // and one more.
    int flags;
};

// General variables, in registration order.
inline const std::vector<Row>& General() {
    // Built at the first call and shared by later ones through a const reference; All copies it
    // before adding to it.
    static const std::vector<Row> rows = {
        {"displaysoundlist", "0", 0},   {"mp_teamplay", "0", 4},        {"mp_fraglimit", "0", 4},
        {"mp_timelimit", "0", 4},       {"mp_fragsleft", "0", 260},     {"mp_timeleft", "0", 260},
        {"mp_friendlyfire", "0", 4},    {"mp_falldamage", "0", 4},      {"mp_weaponstay", "0", 4},
        {"mp_forcerespawn", "1", 4},    {"mp_flashlight", "0", 4},      {"mp_autocrosshair", "1", 4},
        {"decalfrequency", "30", 4},    {"mp_teamlist", "hgrunt;scientist", 4},
        {"mp_teamoverride", "1", 0},    {"mp_defaultteam", "0", 0},     {"mp_allowmonsters", "0", 4},
        {"mp_chattime", "10", 4},
    };
    return rows;
}

// Skill names, in registration order; each is registered as sk_<name>1..3.
inline const std::vector<std::string>& SkillNames() {
    // Written without the prefix and the level: "agrunt_health" becomes sk_agrunt_health1,
    // sk_agrunt_health2 and sk_agrunt_health3. One name added here therefore adds three rows to
    // All.
    static const std::vector<std::string> names = {
        "agrunt_health", "agrunt_dmg_punch", "apache_health", "velkor_health", "bullsquid_health",
        "bullsquid_dmg_bite", "bullsquid_dmg_whip", "bullsquid_dmg_spit", "bigmomma_health_factor",
        "bigmomma_dmg_slash", "bigmomma_dmg_blast", "bigmomma_radius_blast", "gargantua_health",
        "gargantua_dmg_slash", "gargantua_dmg_fire", "gargantua_dmg_stomp", "hassassin_health", "headcrab_health",
        "headcrab_dmg_bite", "hgrunt_health", "hgrunt_kick", "hgrunt_pellets", "hgrunt_gspeed", "houndeye_health",
        "houndeye_dmg_blast", "islave_health", "islave_dmg_claw", "islave_dmg_clawrake", "islave_dmg_zap",
        "ichthyosaur_health", "ichthyosaur_shake", "leech_health", "leech_dmg_bite", "controller_health",
        "controller_dmgzap", "controller_speedball", "controller_dmgball", "nihilanth_health", "nihilanth_zap",
        "scientist_health", "snark_health", "snark_dmg_bite", "snark_dmg_pop", "zombie_health",
        "zombie_dmg_one_slash", "zombie_dmg_both_slash", "turret_health", "miniturret_health", "sentry_health",
        "plr_crowbar", "plr_9mm_bullet", "plr_357_bullet", "plr_9mmAR_bullet", "plr_9mmAR_grenade",
        "plr_buckshot", "plr_xbow_bolt_monster", "plr_xbow_bolt_client", "plr_rpg", "plr_gauss",
        "plr_egon_narrow", "plr_egon_wide", "plr_hand_grenade", "plr_satchel", "plr_tripmine", "12mm_bullet",
        "9mmAR_bullet", "9mm_bullet", "hornet_dmg", "suitcharger", "battery", "healthcharger", "healthkit",
        "scientist_heal", "monster_head", "monster_chest", "monster_stomach", "monster_arm", "monster_leg",
        "player_head", "player_chest", "player_stomach", "player_arm", "player_leg",
    };
    return names;
}

// The default of every level of a skill name: "0" but for these.
inline std::string SkillDefault(const std::string& name) {
    struct Exception {
        const char* name;
        const char* value;
    };
    // The names must be spelled as in SkillNames, without prefix or level. An entry that matches
    // no skill name is silently without effect.
    static const Exception exceptions[] = {
        {"bigmomma_health_factor", "1.0"}, {"bigmomma_dmg_slash", "50"}, {"bigmomma_dmg_blast", "100"},
        {"bigmomma_radius_blast", "250"},  {"monster_head", "2"},        {"player_head", "2"},
        {"monster_chest", "1"},            {"monster_stomach", "1"},     {"monster_arm", "1"},
        {"monster_leg", "1"},              {"player_chest", "1"},        {"player_stomach", "1"},
        {"player_arm", "1"},               {"player_leg", "1"},
    };
    // The std::string on the left makes this a comparison of characters, not of pointers. The
    // first match wins, so a second entry for the same name would not be reached.
    for (const Exception& e : exceptions)
        if (name == e.name) return e.value;
    // An unknown or misspelled name ends here too and gets "0" with no sign of the mistake.
    return "0";
}

// The modification's variables, in registration order.
inline const std::vector<Row>& Modification() {
    // These rows close the list of All, so sr_ver comes directly after sk_player_leg3.
    static const std::vector<Row> rows = {
        {"sr_ver", "", 260},
        {"sr_url", "", 260},
        {"sr_cache_spectator", "1", 0},
        {"sr_cache_frags", "1", 0},
        {"sr_cache_deaths", "1", 0},
        {"sr_cache_health", "1", 0},
        {"sr_cache_armor", "1", 0},
        {"sr_blood", "1", 0},
        {"sr_guns", "crowbar;357;9mmhandgun", 0},
        {"sr_ammo", "9mmclip;9mmclip;357;357", 0},
        {"sr_items", "", 0},
        {"sr_g", "7", 260},
        {"sr_dmg_messages", "1", 0},
        {"sr_matchkills", "1", 0},
        {"sr_freezetime", "4.5", 4},
        {"sr_thrust", "100", 0},
        {"sr_spawneffects", "1", 0},
        {"sr_snarktrails", "0AE00AC8", 0},
        {"sr_xbowtracers", "1", 0},
        {"sr_spawnkilltime", "10", 4},
        {"sr_maxspawnkills", "3", 0},
        {"sr_typekills", "0", 4},
        {"sr_maxtypekills", "3", 0},
        {"sr_typecam", "1", 0},
        {"sr_playerid", "1", 0},
        {"sr_bantime", "30", 0},
        {"sr_spawnmines", "0", 4},
        {"sr_spawnsatchels", "0", 4},
        {"sr_voting", "1", 4},
        {"sr_votetime", "180", 4},
        {"sr_maxtime", "120", 0},
        {"sr_maxfrags", "100", 0},
        {"sr_mods", "", 4},
        {"sr_rpg_mod", "1", 0},
        {"sr_shotty_mod", "1", 0},
        {"sr_xbow_mod", "1", 0},
        {"sr_mp5_mod", "1", 0},
        {"sr_cbar_mod", "1", 0},
        {"sr_tau_mod", "1", 0},
        {"sr_snarks_mod", "1", 0},
        {"sr_gluon_mod", "1", 0},
        {"sr_hornet_mod", "1", 0},
        {"sr_trip_mod", "1", 0},
        {"sr_map", "", 0},
        {"sr_nextmap", "", 260},
        {"sr_rune_rand", "0", 4},
        {"sr_runemask", "63", 4},
        {"sr_rune_cbar", "1", 4},
        {"sr_rune_cbar_t", "30", 0},
        {"sr_rune_cbar_r", "60", 0},
        {"sr_rune_gren", "1", 4},
        {"sr_rune_gren_t", "30", 0},
        {"sr_rune_gren_r", "120", 0},
        {"sr_rune_357", "1", 4},
        {"sr_rune_357_t", "30", 0},
        {"sr_rune_357_r", "60", 0},
        {"sr_rune_health", "1", 4},
        {"sr_rune_health_t", "30", 0},
        {"sr_rune_health_r", "60", 0},
        {"sr_rune_armor", "1", 4},
        {"sr_rune_armor_t", "30", 0},
        {"sr_rune_armor_r", "60", 0},
        {"sr_rune_shotty", "1", 4},
        {"sr_rune_shotty_t", "30", 0},
        {"sr_rune_shotty_r", "180", 0},
    };
    return rows;
}

// Every variable in registration order: general, skill (each name at levels
// 1, 2, 3), modification.
inline std::vector<Row> All() {
    // Static because the returned rows point into these strings; with a local vector the pointers
    // would dangle once All returned.
    static std::vector<std::string> skillTexts;  // keeps the names and defaults the rows point at
    // Filled once. Filling again on a second call would double the skill rows and could move the
    // strings that rows from an earlier call still point at.
    if (skillTexts.empty())
        for (const std::string& name : SkillNames())
            for (int level = 1; level <= 3; ++level) {
                // The texts go in as pairs, name at the even index and default at the odd one. For
                // the first skill name, level 2 puts "sk_agrunt_health2" at index 2 and its "0" at
                // index 3.
                skillTexts.push_back("sk_" + name + std::to_string(level));
                skillTexts.push_back(SkillDefault(name));
            }
    std::vector<Row> rows = General();
    // Pointers are taken in a loop of their own, after the filling is complete: a growing vector
    // moves its strings, and a short string may keep its characters inside the object that moves.
    // The step of 2 walks the pairs. With 18 general rows before them, sk_agrunt_health1 lands at
    // row 18 and sk_agrunt_dmg_punch1 at row 21.
    for (std::size_t i = 0; i < skillTexts.size(); i += 2)
        rows.push_back(Row{skillTexts[i].c_str(), skillTexts[i + 1].c_str(), 0});
    // The two calls give iterators of the same vector because Modification returns a reference to
    // its static. If it returned by value, begin and end would belong to different temporaries.
    rows.insert(rows.end(), Modification().begin(), Modification().end());
    return rows;
}

// The server commands, in the order they are added.
inline const std::vector<std::string>& ServerCommands() {
    // Kept out of All, as a command has neither default nor flags. Order counts here too, so a new
    // command belongs at its place in the adding order.
    static const std::vector<std::string> names = {"s",       "w",      "markspawnpoints", "sspeak",
                                                   "create",  "remove", "delete",          "replace",
                                                   "info",    "llama",  "unllama"};
    return names;
}

}  // namespace cvar_table
