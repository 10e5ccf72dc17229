/*
 * Fills the global skill record from console variables whose names end in the digit of the current
 * level. A table pairs each float of the record with a base name; LoadSkillData walks it and
 * stores what GetSkillCvar answers, or a constant for the row that has no name. The two functions
 * share gSkillData: GetSkillCvar takes the level from it, so the level has to be in place before a
 * load. After a change of level the old numbers stay until LoadSkillData runs again.
 */
#include "skill.h"

#include <cstdio>

#include "common/const.h"
#include "enginecallback.h"

// Static storage starts zeroed, so until a level is set the lookups build names ending in 0.
skilldata_t gSkillData;

namespace {

// One value of the record and the variable it comes from (without the
// level digit); null for a value no variable sets.
struct SkillField {
    // A pointer to a float member, which lets one loop fill the whole record. The level is an int
    // and can't have a row, so a load never overwrites the value it depends on.
    float skilldata_t::*field;
    // Stored without the digit, so one row serves all levels.
    const char* name;
};

// In record order, which differs from the registration order in a few
// places (client before monster crossbow bolts; leg before arm).
const SkillField kSkillFields[] = {
    {&skilldata_t::agrunt_health, "sk_agrunt_health"},
    {&skilldata_t::agrunt_dmg_punch, "sk_agrunt_dmg_punch"},
    {&skilldata_t::apache_health, "sk_apache_health"},
    {&skilldata_t::velkor_health, "sk_velkor_health"},
    {&skilldata_t::bigmomma_health_factor, "sk_bigmomma_health_factor"},
    {&skilldata_t::bigmomma_dmg_slash, "sk_bigmomma_dmg_slash"},
    {&skilldata_t::bigmomma_dmg_blast, "sk_bigmomma_dmg_blast"},
    {&skilldata_t::bigmomma_radius_blast, "sk_bigmomma_radius_blast"},
    {&skilldata_t::bullsquid_health, "sk_bullsquid_health"},
    {&skilldata_t::bullsquid_dmg_bite, "sk_bullsquid_dmg_bite"},
    {&skilldata_t::bullsquid_dmg_whip, "sk_bullsquid_dmg_whip"},
    {&skilldata_t::bullsquid_dmg_spit, "sk_bullsquid_dmg_spit"},
    {&skilldata_t::gargantua_health, "sk_gargantua_health"},
    {&skilldata_t::gargantua_dmg_slash, "sk_gargantua_dmg_slash"},
    {&skilldata_t::gargantua_dmg_fire, "sk_gargantua_dmg_fire"},
    {&skilldata_t::gargantua_dmg_stomp, "sk_gargantua_dmg_stomp"},
    {&skilldata_t::hassassin_health, "sk_hassassin_health"},
    {&skilldata_t::headcrab_health, "sk_headcrab_health"},
    {&skilldata_t::headcrab_dmg_bite, "sk_headcrab_dmg_bite"},
    {&skilldata_t::hgrunt_health, "sk_hgrunt_health"},
    {&skilldata_t::hgrunt_kick, "sk_hgrunt_kick"},
    {&skilldata_t::hgrunt_pellets, "sk_hgrunt_pellets"},
    {&skilldata_t::hgrunt_gspeed, "sk_hgrunt_gspeed"},
    {&skilldata_t::houndeye_health, "sk_houndeye_health"},
    {&skilldata_t::houndeye_dmg_blast, "sk_houndeye_dmg_blast"},
    {&skilldata_t::islave_health, "sk_islave_health"},
    {&skilldata_t::islave_dmg_claw, "sk_islave_dmg_claw"},
    {&skilldata_t::islave_dmg_clawrake, "sk_islave_dmg_clawrake"},
    {&skilldata_t::islave_dmg_zap, "sk_islave_dmg_zap"},
    {&skilldata_t::ichthyosaur_health, "sk_ichthyosaur_health"},
    {&skilldata_t::ichthyosaur_shake, "sk_ichthyosaur_shake"},
    {&skilldata_t::leech_health, "sk_leech_health"},
    {&skilldata_t::leech_dmg_bite, "sk_leech_dmg_bite"},
    {&skilldata_t::controller_health, "sk_controller_health"},
    {&skilldata_t::controller_dmgzap, "sk_controller_dmgzap"},
    {&skilldata_t::controller_speedball, "sk_controller_speedball"},
    {&skilldata_t::controller_dmgball, "sk_controller_dmgball"},
    {&skilldata_t::nihilanth_health, "sk_nihilanth_health"},
    {&skilldata_t::nihilanth_zap, "sk_nihilanth_zap"},
    {&skilldata_t::scientist_health, "sk_scientist_health"},
    {&skilldata_t::snark_health, "sk_snark_health"},
    {&skilldata_t::snark_dmg_bite, "sk_snark_dmg_bite"},
    {&skilldata_t::snark_dmg_pop, "sk_snark_dmg_pop"},
    {&skilldata_t::zombie_health, "sk_zombie_health"},
    {&skilldata_t::zombie_dmg_one_slash, "sk_zombie_dmg_one_slash"},
    {&skilldata_t::zombie_dmg_both_slash, "sk_zombie_dmg_both_slash"},
    {&skilldata_t::turret_health, "sk_turret_health"},
    {&skilldata_t::miniturret_health, "sk_miniturret_health"},
    {&skilldata_t::sentry_health, "sk_sentry_health"},
    {&skilldata_t::plr_crowbar, "sk_plr_crowbar"},
    {&skilldata_t::plr_9mm_bullet, "sk_plr_9mm_bullet"},
    {&skilldata_t::plr_357_bullet, "sk_plr_357_bullet"},
    {&skilldata_t::plr_9mmAR_bullet, "sk_plr_9mmAR_bullet"},
    {&skilldata_t::plr_9mmAR_grenade, "sk_plr_9mmAR_grenade"},
    {&skilldata_t::plr_buckshot, "sk_plr_buckshot"},
    {&skilldata_t::plr_xbow_bolt_client, "sk_plr_xbow_bolt_client"},
    {&skilldata_t::plr_xbow_bolt_monster, "sk_plr_xbow_bolt_monster"},
    {&skilldata_t::plr_rpg, "sk_plr_rpg"},
    {&skilldata_t::plr_gauss, "sk_plr_gauss"},
    {&skilldata_t::plr_egon_narrow, "sk_plr_egon_narrow"},
    {&skilldata_t::plr_egon_wide, "sk_plr_egon_wide"},
    {&skilldata_t::plr_hornet, nullptr},  // fixed, see kPlayerHornetDamage
    {&skilldata_t::plr_hand_grenade, "sk_plr_hand_grenade"},
    {&skilldata_t::plr_satchel, "sk_plr_satchel"},
    {&skilldata_t::plr_tripmine, "sk_plr_tripmine"},
    {&skilldata_t::dmg_9mm_bullet, "sk_9mm_bullet"},
    {&skilldata_t::dmg_9mmAR_bullet, "sk_9mmAR_bullet"},
    {&skilldata_t::dmg_12mm_bullet, "sk_12mm_bullet"},
    {&skilldata_t::hornet_dmg, "sk_hornet_dmg"},
    {&skilldata_t::suitcharger, "sk_suitcharger"},
    {&skilldata_t::battery, "sk_battery"},
    {&skilldata_t::healthcharger, "sk_healthcharger"},
    {&skilldata_t::healthkit, "sk_healthkit"},
    {&skilldata_t::scientist_heal, "sk_scientist_heal"},
    {&skilldata_t::monster_head, "sk_monster_head"},
    {&skilldata_t::monster_chest, "sk_monster_chest"},
    {&skilldata_t::monster_stomach, "sk_monster_stomach"},
    {&skilldata_t::monster_leg, "sk_monster_leg"},
    {&skilldata_t::monster_arm, "sk_monster_arm"},
    {&skilldata_t::player_head, "sk_player_head"},
    {&skilldata_t::player_chest, "sk_player_chest"},
    {&skilldata_t::player_stomach, "sk_player_stomach"},
    {&skilldata_t::player_leg, "sk_player_leg"},
    {&skilldata_t::player_arm, "sk_player_arm"},};
// Counts rows only: a new value needs its member, its row and both counts of 84 raised together. A
// member listed twice in place of another would still pass, so check that every new row pairs the
// right member and name.
static_assert(sizeof(kSkillFields) / sizeof(kSkillFields[0]) == 84, "a row for every value of the record");

}  // namespace

// Level 3 and "sk_zombie_health" give "sk_zombie_health3", and the float value of that variable is
// the result. The level is read at each call, so two calls with the same name can differ once the
// level has changed. A null name counts as empty text, which leaves just the digit as the
// variable.
float GetSkillCvar(const char* name) {
    char variable[64];
    // snprintf answers the length the whole text would have had, even when it had to cut it. Up to
    // 63 characters fit beside the terminator; a result of 64 or more means the digit may be lost,
    // and the engine is then not asked at all.
    const int length = std::snprintf(variable, sizeof(variable), "%s%d", name ? name : "", gSkillData.iSkillLevel);
    // A name that does not fit names no variable.
    const float value = length > 0 && length < static_cast<int>(sizeof(variable)) ? GET_CVAR_FLOAT(variable) : 0.0f;
    // Reports and carries on, so a missing setting shows up in the console without stopping the
    // load. For a name that was too long, the text printed is the cut one.
    if (value <= 0) ALERT(at_console, "\n\n** GetSkillCVar Got a zero for %s **\n\n", variable);
    return value;
}

// Can be repeated at any time: each row is overwritten and nothing is accumulated. Values changed
// by hand in the record are lost at the next call.
void LoadSkillData() {
    // The null name is tested before the call, since GetSkillCvar would accept it and look up a
    // variable named by the digit alone.
    for (const SkillField& row : kSkillFields)
        gSkillData.*row.field = row.name ? GetSkillCvar(row.name) : kPlayerHornetDamage;
}
