// The weapons' share of the level precache, run by the world at every level
// start. Each class is precached through an entity made for the purpose;
// classes that are not built yet report themselves and are skipped, so the
// order and the shared resources stay as they will be.
#include "level_precache.h"

#include "combat.h"
#include "rules/gamerules.h"
#include "util.h"

int g_sModelIndexFireball = 0;
int g_sModelIndexWExplosion = 0;
int g_sModelIndexSmoke = 0;
int g_sModelIndexSpit = 0;
int g_sModelIndexLightning = 0;
int g_sModelIndexSmokeTrail = 0;
int g_sModelIndexFire = 0;
int g_sModelIndexFlare = 0;
int g_sModelIndexLaser = 0;
int g_sModelIndexLaserDot = 0;
const char* g_pModelNameLaser = "sprites/laserbeam.spr";

namespace {

// In this order, so that the ammunition indices the weapons register come
// out the same on every level.
constexpr const char* kPrecachedClasses[] = {
    "item_suit", "item_battery", "item_antidote", "item_security", "item_longjump", "item_rune",
    "item_CrowbarRune", "item_HealthRune", "item_BatteryRune", "item_ShotgunRune", "item_357Rune",
    "item_GrenadeRune", "weapon_shotgun", "ammo_buckshot", "weapon_crowbar", "weapon_9mmhandgun", "ammo_9mmclip",
    "ammo_9mmbox", "weapon_9mmAR", "ammo_9mmAR", "ammo_ARgrenades", "weapon_357", "ammo_357", "weapon_gauss",
    "ammo_gaussclip", "weapon_rpg", "ammo_rpgclip", "weapon_crossbow", "ammo_crossbow", "weapon_egon",
    "weapon_tripmine", "weapon_satchel", "weapon_handgrenade", "weapon_snark", "weapon_hornetgun",
};

struct SharedSprite {
    int* index;
    const char* name;
};
const SharedSprite kSharedSprites[] = {
    {&g_sModelIndexFireball, "sprites/zerogxplode.spr"},
    {&g_sModelIndexWExplosion, "sprites/WXplo1.spr"},
    {&g_sModelIndexSmoke, "sprites/steam1.spr"},
    {&g_sModelIndexBubbles, "sprites/bubble.spr"},
    {&g_sModelIndexBloodSpray, "sprites/bloodspray.spr"},
    {&g_sModelIndexBloodDrop, "sprites/blood.spr"},
    {&g_sModelIndexSpit, "sprites/tinyspit.spr"},
    {&g_sModelIndexLightning, "sprites/lgtning.spr"},
    {&g_sModelIndexSmokeTrail, "sprites/smoke.spr"},
    {&g_sModelIndexFire, "sprites/fire.spr"},
    {&g_sModelIndexFlare, "sprites/flare6.spr"},
    {&g_sModelIndexLaser, "sprites/laserbeam.spr"},
    {&g_sModelIndexLaserDot, "sprites/laserdot.spr"},
};

constexpr const char* kSharedModels[] = {"models/grenade.mdl", "sprites/explode1.spr"};

constexpr const char* kSharedSounds[] = {
    "weapons/debris1.wav", "weapons/debris2.wav", "weapons/debris3.wav", "weapons/grenade_hit1.wav",
    "weapons/grenade_hit2.wav", "weapons/grenade_hit3.wav", "weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav",
    "items/weapondrop1.wav", "debris/beamstart8.wav", "fvox/alert.wav",
};

}  // namespace

void W_Precache() {
    for (const char* className : kPrecachedClasses) UTIL_PrecacheOther(className);
    // Dead players drop their weapons in boxes only in deathmatch.
    if (GameRulesIsDeathmatch()) UTIL_PrecacheOther("weaponbox");

    for (const SharedSprite& sprite : kSharedSprites) *sprite.index = PRECACHE_MODEL(sprite.name);
    for (const char* model : kSharedModels) PRECACHE_MODEL(model);
    for (const char* sound : kSharedSounds) PRECACHE_SOUND(sound);
}
