// The skill record: the damage, health and charge numbers of the current
// skill level, loaded from the sk_ variables at every level start.
#pragma once

struct skilldata_t {
    int iSkillLevel;  // 1 easy, 2 medium, 3 hard
    float agrunt_health;
    float agrunt_dmg_punch;
    float apache_health;
    float velkor_health;
    float bigmomma_health_factor;
    float bigmomma_dmg_slash;
    float bigmomma_dmg_blast;
    float bigmomma_radius_blast;
    float bullsquid_health;
    float bullsquid_dmg_bite;
    float bullsquid_dmg_whip;
    float bullsquid_dmg_spit;
    float gargantua_health;
    float gargantua_dmg_slash;
    float gargantua_dmg_fire;
    float gargantua_dmg_stomp;
    float hassassin_health;
    float headcrab_health;
    float headcrab_dmg_bite;
    float hgrunt_health;
    float hgrunt_kick;
    float hgrunt_pellets;
    float hgrunt_gspeed;
    float houndeye_health;
    float houndeye_dmg_blast;
    float islave_health;
    float islave_dmg_claw;
    float islave_dmg_clawrake;
    float islave_dmg_zap;
    float ichthyosaur_health;
    float ichthyosaur_shake;
    float leech_health;
    float leech_dmg_bite;
    float controller_health;
    float controller_dmgzap;
    float controller_speedball;
    float controller_dmgball;
    float nihilanth_health;
    float nihilanth_zap;
    float scientist_health;
    float snark_health;
    float snark_dmg_bite;
    float snark_dmg_pop;
    float zombie_health;
    float zombie_dmg_one_slash;
    float zombie_dmg_both_slash;
    float turret_health;
    float miniturret_health;
    float sentry_health;
    float plr_crowbar;
    float plr_9mm_bullet;
    float plr_357_bullet;
    float plr_9mmAR_bullet;
    float plr_9mmAR_grenade;
    float plr_buckshot;
    float plr_xbow_bolt_client;
    float plr_xbow_bolt_monster;
    float plr_rpg;
    float plr_gauss;
    float plr_egon_narrow;
    float plr_egon_wide;
    float plr_hornet;
    float plr_hand_grenade;
    float plr_satchel;
    float plr_tripmine;
    float dmg_9mm_bullet;  // monster bullets: "sk_9mm_bullet", "sk_9mmAR_bullet", "sk_12mm_bullet"
    float dmg_9mmAR_bullet;
    float dmg_12mm_bullet;
    float hornet_dmg;
    float suitcharger;
    float battery;
    float healthcharger;
    float healthkit;
    float scientist_heal;
    float monster_head;
    float monster_chest;
    float monster_stomach;
    float monster_leg;
    float monster_arm;
    float player_head;
    float player_chest;
    float player_stomach;
    float player_leg;
    float player_arm;};
static_assert(sizeof(skilldata_t) == 4 + 84 * 4, "the level and 84 values, 4 bytes each");

extern skilldata_t gSkillData;

// The player's hornet damage has no variable: every load sets it.
constexpr float kPlayerHornetDamage = 7.0f;

// The value of the variable name + the level digit of gSkillData ("sk_plr_crowbar"
// at level 2 reads "sk_plr_crowbar2"). A value of 0 or less is returned as
// it is, with a console report.
float GetSkillCvar(const char* name);

// Fills every value of gSkillData (not the level) from its sk_ variable at
// the record's level, in record order. The rules' skill refresh sets the
// level first, then calls this.
void LoadSkillData();
