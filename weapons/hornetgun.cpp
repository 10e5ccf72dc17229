// The hornet gun: it regrows its own hornets, one every 0.5 s. Plain, it
// launches tracking hornets and volleys of darts. With the modification's
// switch it carries 12 and has five modes chosen with the secondary attack:
// acid spit, a charged lightning bolt that opens a rift in water, a charged
// bouncing bolt, a freeze ray and a snark launcher. Its timers are absolute
// server times.
#include "weapons/hornetgun.h"

#include <algorithm>
#include <cstdio>

#include "engine/combat.h"
#include "engine/multidamage.h"
#include "engine/sound.h"
#include "entities/beams.h"
#include "player/player.h"
#include "rules/SRL_util.h"
#include "rules/gamerules.h"
#include "weapons/firearms.h"
#include "weapons/zap.h"

// Each attack starts by building the view vectors, which Muzzle and the attacks below it then read
// from gpGlobals. The server switch sr_hornet_mod is read on each press and picks the plain pair
// of attacks or the mode table. Ammunition is reached through Hornets() and brought up to date by
// Recharge, which works out the growth from elapsed time. m_iFirePhase is shared: it is the dart
// position for plain volleys and the step of the charge for the lightning modes, and WeaponIdle
// and Holster set it back to 0.
LINK_ENTITY_TO_CLASS(weapon_hornetgun, CHgun)

int iBSquidSpitSprite = 0;

namespace {

constexpr int kDefaultHornets = 8;
constexpr int kModHornets = 12;
constexpr float kRegrowInterval = 0.5f;
constexpr float kHolsterDelay = 0.5f;
constexpr float kModeDelay = 0.5f;
constexpr float kShotDelay = 0.25f;
constexpr float kSnarkDelay = 0.4f;
constexpr float kDartDelay = 0.1f;
constexpr float kReach = 2048.0f;
constexpr float kArmReach = 512.0f;
constexpr int kLoudVolume = 600;
constexpr int kQuietVolume = 200;
constexpr int kFlash = 128;
constexpr int kSpitCost = 3;
constexpr int kLightningCost = 4;
constexpr int kBigCost = 12;  // Multizap and the freeze ray
constexpr float kSpitSpeed = 1100.0f;
constexpr float kMinFreeze = 0.6f;
constexpr float kZapDamage = 90.0f;
constexpr float kSelfShock = 100.0f;
constexpr float kWaterShockDelay = 1.5f;

// View animations.
constexpr int kAnimIdle1 = 0;
constexpr int kAnimFidget = 1;
constexpr int kAnimIdle2 = 2;
constexpr int kAnimHolster = 3;
constexpr int kAnimDraw = 4;
constexpr int kAnimShoot = 5;

// Temporary effects.
constexpr int kTeSpriteTrail = 15;
constexpr int kTeSpriteSpray = 110;

// Decal rows.
constexpr int kDecalScorch = 37;     // 37-39
constexpr int kDecalMommaBlob = 41;
constexpr int kGlowShell = 19;  // renderfx of a frozen player

constexpr const char* kModeNames[HGUN_MODE_COUNT] = {"Acid Spit", "Lightning", "Multizap", "Freeze Ray",
                                                     "Snark Launcher"};
constexpr const char* kModeLines[HGUN_MODE_COUNT] = {
    "\n\nAcid Spit  Mode - 3 per shot",
    "\n\nLightning  Mode - 4 per shot",
    "\n\nMultizap  Mode - 12 per shot",
    "\n\nFreeze Ray Mode - 12 per shot",
    "\n\nSnark Launcher Mode - 1 Snark per shot",
};

constexpr const char* kModels[] = {"models/v_hgun.mdl", "models/w_hgun.mdl", "models/p_hgun.mdl"};
constexpr const char* kSounds[] = {"debris/zap4.wav",
                                   "weapons/electro4.wav",
                                   "hassault/hw_shoot1.wav",
                                   "bullchicken/bc_acid1.wav",
                                   "bullchicken/bc_spithit1.wav",
                                   "bullchicken/bc_spithit2.wav",
                                   "bullchicken/bc_attack2.wav",
                                   "bullchicken/bc_attack3.wav",
                                   "leech/leech_bite1.wav"};

// Where each dart of a volley leaves, by the phase: (up, right) in units of 8.
struct DartOffset {
    float up;
    float right;
};
// The ring runs clockwise from straight up as the shooter sees it; phase 1 leaves 8 units up and 8
// to the right. OldSecondaryAttack counts to 8, so the number of rows must match.
constexpr DartOffset kVolley[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

struct HgunIdle {
    // The upper end of this row's share of a 0 to 1 roll. The rows must be in rising order, as the
    // first one that reaches the roll wins.
    float upTo;
    int animation;
    float duration;
};
// The shares are 75, 12.5 and 12.5 percent, and the durations are frames over rate: 3.75, 2.5 and
// about 2.19 s. A roll of 0.8 picks the fidget.
constexpr HgunIdle kIdles[] = {{0.75f, kAnimIdle1, 30.0f / 16 * 2}, {0.875f, kAnimFidget, 40.0f / 16},
                                 {1.0f, kAnimIdle2, 35.0f / 16}};

const Vector kLightningArms(96, 128, 16);
const Vector kMultizapArms(16, 96, 128);
const Vector kZapFade(180, 255, 96);

// Usable only between MESSAGE_BEGIN and MESSAGE_END; it writes x, y and z in the order the client
// reads a position.
void WriteCoords(const Vector& v) {
    WRITE_COORD(v.x);
    WRITE_COORD(v.y);
    WRITE_COORD(v.z);
}

}  // namespace

// ---- Set-up -------------------------------------------------------------------------

void CHgun::Spawn() {
    m_pevSelf->classname = MAKE_STRING("weapon_hornetgun");
    Precache();
    m_iId = WEAPON_HORNETGUN;
    SET_MODEL(edict(), "models/w_hgun.mdl");
    m_iDefaultAmmo = kDefaultHornets;
    m_iFirePhase = 0;
    m_iMode = HGUN_MODE_SPIT;
    FallInit();
}

void CHgun::Precache() {
    for (const char* model : kModels) PRECACHE_MODEL(model);
    // The things this weapon creates later are precached here, since the engine takes precaches
    // only while the map loads.
    UTIL_PrecacheOther("hornet");
    PRECACHE_EVENT(1, "events/firehornet.sc");
    UTIL_PrecacheOther("zaprift");
    UTIL_PrecacheOther("zapbounce");
    // Kept as a short because the effect messages send the index with WRITE_SHORT.
    m_iLightningSprite = static_cast<short>(PRECACHE_MODEL("sprites/lgtning.spr"));
    PRECACHE_MODEL("sprites/bigspit.spr");
    iBSquidSpitSprite = PRECACHE_MODEL("sprites/tinyspit.spr");
    for (const char* sound : kSounds) PRECACHE_SOUND(sound);
    m_iGlowSprite = static_cast<short>(PRECACHE_MODEL("sprites/glow04.spr"));
}

int CHgun::GetItemInfo(ItemInfo* info) {
    info->pszName = STRING(m_pevSelf->classname);
    info->pszAmmo1 = "Hornets";
    // Reports the limit that Recharge last set from the server switch, not a fixed number.
    info->iMaxAmmo1 = m_iMaxHornets;
    info->pszAmmo2 = nullptr;
    info->iMaxAmmo2 = -1;
    info->iMaxClip = -1;
    info->iSlot = 3;
    info->iPosition = 3;
    info->iId = m_iId = WEAPON_HORNETGUN;
    // An empty gun fills itself again, so running dry must not make the player switch away, and
    // there is no reload to start.
    info->iFlags = ITEM_FLAG_NOAUTOSWITCHEMPTY | ITEM_FLAG_NOAUTORELOAD;
    info->iWeight = 10;
    return 1;
}

int CHgun::AddToPlayer(CBasePlayer* player) {
    if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
    // Comes after the base call because Hornets() needs the owner and the ammo slot. With the
    // switch off, the next Recharge trims the 12 to 8.
    if (GameRulesIsMultiplayer()) Hornets() = kModHornets;
    SendWeaponPickup(player, m_iId);
    return 1;
}

int CHgun::Deploy() {
    if (m_pPlayer && CvarValue(CvarId::sr_hornet_mod) != 0) {
        char text[128];
        // The size passed to snprintf cuts the text to the buffer if a mode name grows.
        std::snprintf(text, sizeof(text), "HORNET GUN\nSECONDARY FIRE: Switches modes.\nCurrent Mode: %s",
                      kModeNames[Mode()]);
        WeaponModMessage(m_pPlayer, text, 2.0f);
    }
    return DefaultDeploy("models/v_hgun.mdl", "models/p_hgun.mdl", kAnimDraw, "hive");
}

void CHgun::Holster(int) {
    // Beams and phase are reset before the owner test, so a half-built charge is dropped even when
    // there is no player.
    ClearBeams();
    m_iFirePhase = 0;
    m_fInReload = 0;
    CBasePlayer* player = m_pPlayer;
    if (!player) return;
    player->m_flNextAttack = UTIL_WeaponTimeBase() + kHolsterDelay;
    SendWeaponAnim(kAnimHolster);
    // Put away empty, it keeps one hornet so that it can be drawn again.
    if (Hornets() <= 0) Hornets() = 1;
    player->m_pevSelf->viewmodel = 0;
    player->m_pevSelf->weaponmodel = 0;
}

// ---- Hornets ---------------------------------------------------------------------------

int& CHgun::Hornets() {
    // Stands in when there is no owner or valid slot, so callers can use the reference without a
    // test. It is set to 0 on each call, so a value written to it is never seen by a later one.
    static int none;
    none = 0;
    if (!m_pPlayer || m_iPrimaryAmmoType <= 0 || m_iPrimaryAmmoType >= MAX_AMMO_SLOTS) return none;
    return m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType];
}

// The limit is read again on each call, so a change of the server switch takes effect in mid-game;
// a count above a lowered limit is cut to it.
void CHgun::Recharge() {
    m_iMaxHornets = CvarValue(CvarId::sr_hornet_mod) == 0 ? kDefaultHornets : kModHornets;
    int& count = Hornets();
    if (count >= m_iMaxHornets) {
        count = m_iMaxHornets;
        return;
    }
    // Catches up on all the time since the last call. With the next hornet due at 10.0 and the
    // clock at 11.2, it adds those of 10.0, 10.5 and 11.0 and leaves 11.5 as the next.
    while (m_flRechargeTime < gpGlobals->time) {
        count++;
        m_flRechargeTime += kRegrowInterval;
        // Stopping at the limit can leave the recharge time in the past. The shots that spend
        // hornets set it afresh, so time spent full is not paid out as extra ones.
        if (count >= m_iMaxHornets) break;
    }
}

void CHgun::WeaponIdle() {
    Recharge();
    // The reset comes before the idle time test, so it happens on every call: a volley starts
    // again from the top and a spent charge can begin anew.
    m_iFirePhase = 0;
    // Beams still present here belong to a charge that was let go before it fired.
    if (m_iBeams) ClearBeams();
    if (!m_pPlayer || m_flTimeWeaponIdle > gpGlobals->time) return;
    const float r = RANDOM_FLOAT(0, 1);
    // The last row is the fallback, so there is a choice even if no limit matches the roll.
    const HgunIdle* choice = &kIdles[2];
    for (const HgunIdle& row : kIdles) {
        if (r <= row.upTo) {
            choice = &row;
            break;
        }
    }
    SendWeaponAnim(choice->animation);
    m_flTimeWeaponIdle = gpGlobals->time + choice->duration;
}

// Reads the view vectors in gpGlobals, so UTIL_MakeVectors must have run for this player, with
// nothing else changing them in between.
Vector CHgun::Muzzle() {
    return m_pPlayer->GetGunPosition() + gpGlobals->forward * 16 + gpGlobals->right * 8 + gpGlobals->up * -12;
}

void CHgun::ShotBookkeeping() {
    CBasePlayer* player = m_pPlayer;
    player->m_iWeaponVolume = kLoudVolume;
    player->m_iWeaponFlash = kFlash;
    // Each shot pushes the next regrown hornet 0.5 s away, so none grow during steady fire. A
    // snark launch delays them too, although it spends no hornets.
    m_flRechargeTime = gpGlobals->time + kRegrowInterval;
    SendWeaponAnim(kAnimShoot);
    player->SetAnimation(PLAYER_ATTACK1);
    m_flTimeWeaponIdle = gpGlobals->time + RANDOM_FLOAT(10, 15);
    player->m_pevSelf->punchangle.x = RANDOM_FLOAT(0, 2);
}

// ---- The attacks --------------------------------------------------------------------------

void CHgun::PrimaryAttack() {
    if (!m_pPlayer) return;
    // The view vectors the player's pre-think made.
    UTIL_MakeVectors(m_pPlayer->m_pevSelf->v_angle);
    if (CvarValue(CvarId::sr_hornet_mod) == 0) {
        OldPrimaryAttack();
        return;
    }
    // Brings the count up to date first, because the modes compare it with their cost.
    Recharge();
    switch (Mode()) {
        case HGUN_MODE_SPIT: SquidSpit(); break;
        case HGUN_MODE_LIGHTNING: ChargedAttack(false); break;
        case HGUN_MODE_MULTIZAP: ChargedAttack(true); break;
        case HGUN_MODE_FREEZE: FreezeRay(); break;
        case HGUN_MODE_SNARK: LaunchSnark(); break;
    }
}

void CHgun::SecondaryAttack() {
    if (!m_pPlayer) return;
    UTIL_MakeVectors(m_pPlayer->m_pevSelf->v_angle);
    if (CvarValue(CvarId::sr_hornet_mod) == 0) {
        OldSecondaryAttack();
        return;
    }
    // The remainder wraps the step after the last mode back to 0, which keeps the index inside the
    // two text tables.
    m_iMode = (Mode() + 1) % HGUN_MODE_COUNT;
    WeaponModMessage(m_pPlayer, kModeLines[m_iMode], 2.0f);
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "leech/leech_bite1.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM);
    m_flNextSecondaryAttack = gpGlobals->time + kModeDelay;
}

void CHgun::OldPrimaryAttack() {
    CBasePlayer* player = m_pPlayer;
    Recharge();
    if (Hornets() <= 0) return;
    // The player goes in as the owner, which the hornet's Spawn reads to choose its damage and
    // side.
    CBaseEntity* hornet =
        CBaseEntity::Create("hornet", Muzzle(), player->m_pevSelf->v_angle, player->edict());
    // Only a gentle start: after its first two thinks the hornet sets its own speed.
    if (hornet) hornet->m_pevSelf->velocity = gpGlobals->forward * 300;
    Hornets()--;
    player->m_iWeaponVolume = kQuietVolume;
    player->m_iWeaponFlash = kFlash;
    m_flRechargeTime = gpGlobals->time + kRegrowInterval;
    SendWeaponAnim(kAnimShoot);
    player->SetAnimation(PLAYER_ATTACK1);
    // Adding to the old time keeps the rate even: due at 10.0 and fired at 10.05, the next shot
    // comes at 10.25. After a pause the sum lies in the past, so it counts from now instead.
    m_flNextPrimaryAttack += kShotDelay;
    if (m_flNextPrimaryAttack < gpGlobals->time) m_flNextPrimaryAttack = gpGlobals->time + kShotDelay;
    m_flTimeWeaponIdle = gpGlobals->time + RANDOM_FLOAT(10, 15);
}

void CHgun::OldSecondaryAttack() {
    CBasePlayer* player = m_pPlayer;
    Recharge();
    if (Hornets() <= 0) return;
    // The phase is shared with the charged modes and indexes kVolley, so a value outside 0 to 7
    // falls back to the first position.
    const int phase = m_iFirePhase >= 0 && m_iFirePhase < 8 ? m_iFirePhase : 0;
    const Vector src = Muzzle() + gpGlobals->up * (kVolley[phase].up * 8) + gpGlobals->right * (kVolley[phase].right * 8);
    m_iFirePhase = (phase + 1) % 8;

    CBaseEntity* dart = CBaseEntity::Create("hornet", src, player->m_pevSelf->v_angle, player->edict());
    // The cast gives null both for a failed creation and for an entity of another class, so one
    // test covers both.
    if (CHornet* hornet = dynamic_cast<CHornet*>(dart)) {
        hornet->m_pevSelf->velocity = gpGlobals->forward * 1200;
        hornet->m_pevSelf->angles = UTIL_VecToAngles(hornet->m_pevSelf->velocity);
        // Replaces the StartTrack that Spawn installed but keeps its think time, so the hornet
        // becomes a dart 0.1 s after launch.
        hornet->SetThink(&CHornet::StartDart);
    }
    player->m_iWeaponVolume = kLoudVolume;
    Hornets()--;
    player->m_iWeaponFlash = kFlash;
    m_flRechargeTime = gpGlobals->time + kRegrowInterval;
    SendWeaponAnim(kAnimShoot);
    player->SetAnimation(PLAYER_ATTACK1);
    // Both attacks wait, so a tracking hornet cannot be slipped in between darts.
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = gpGlobals->time + kDartDelay;
    m_flTimeWeaponIdle = gpGlobals->time + RANDOM_FLOAT(10, 15);
    player->m_pevSelf->punchangle.x = RANDOM_FLOAT(0, 2);
}

void CHgun::SpraySpit(const Vector& src, const Vector& dir, int count, int speed) {
    MESSAGE_BEGIN(MSG_PVS, SVC_TEMPENTITY, src);
    WRITE_BYTE(kTeSpriteSpray);
    WriteCoords(src);
    WriteCoords(dir);
    WRITE_SHORT(iBSquidSpitSprite);
    WRITE_BYTE(count);
    WRITE_BYTE(speed);
    WRITE_BYTE(25);  // noise
    MESSAGE_END();
}

void CHgun::AttackSound() {
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON,
                   RANDOM_INT(0, 1) == 0 ? "bullchicken/bc_attack2.wav" : "bullchicken/bc_attack3.wav", 1.0f,
                   ATTN_NORM, 0, PITCH_NORM);
}

void CHgun::SquidSpit() {
    CBasePlayer* player = m_pPlayer;
    // A phase other than 0 means that a volley or charge has not been cleared by the idle yet, and
    // the spit waits for that.
    if (Hornets() < kSpitCost || m_iFirePhase != 0) return;
    const Vector gun = player->GetGunPosition();
    const Vector src = Muzzle();
    TraceResult tr;
    // The trace starts at the eyes but the spit leaves from the muzzle, so it is aimed at the
    // point the trace reached and meets the crosshair there. With nothing in the way, that point
    // is 2048 units ahead.
    UTIL_TraceLine(gun, gun + gpGlobals->forward * kReach, dont_ignore_monsters, player->edict(), &tr);
    const Vector dir = (tr.end_pos - src).Normalize();

    int count = 15;
    int speed = 120;
    // With the head under water no projectile is made, only a thicker and faster spray, yet the
    // three hornets are still spent.
    if (player->m_pevSelf->waterlevel != 3) {
        SRLSquidSpit::Shoot(player->m_pevSelf, src, dir * kSpitSpeed);
        count = 5;
        speed = 80;
    }
    m_flNextPrimaryAttack = gpGlobals->time + kShotDelay;
    SpraySpit(src, dir, count, speed);
    AttackSound();
    Hornets() -= kSpitCost;
    ShotBookkeeping();
}

void CHgun::LaunchSnark() {
    CBasePlayer* player = m_pPlayer;
    const int snarks = CBasePlayer::GetAmmoIndex("Snarks");
    // This mode is paid for with the player's snarks and leaves the hornets alone. The slot is
    // checked before it is used as an index.
    if (snarks <= 0 || snarks >= MAX_AMMO_SLOTS || player->m_rgAmmo[snarks] < 1 || m_iFirePhase != 0) return;
    const Vector src = Muzzle();
    TraceResult tr;
    // The snark appears where this short trace ends, at most 40 units ahead of the muzzle and
    // short of a wall that is nearer. Starting 20 units out keeps the trace away from the shooter,
    // since no entity is ignored.
    UTIL_TraceLine(src + gpGlobals->forward * 20, src + gpGlobals->forward * 40, dont_ignore_monsters, nullptr, &tr);
    const Vector dir = (tr.end_pos - src).Normalize();

    int count = 15;
    int speed = 120;
    if (player->m_pevSelf->waterlevel != 3) {
        CBaseEntity* snark =
            CBaseEntity::Create("monster_snark", tr.end_pos, player->m_pevSelf->v_angle, player->edict());
        if (snark) {
            snark->m_pevSelf->velocity = gpGlobals->forward * 1500 + player->m_pevSelf->velocity;
            EMIT_SOUND_DYN(snark->edict(), CHAN_VOICE, "squeek/sqk_hunt2.wav", 1.0f, ATTN_NORM, 0, 105);
        }
        count = 5;
        speed = 80;
    }
    m_flNextPrimaryAttack = gpGlobals->time + kSnarkDelay;
    SpraySpit(src, dir, count, speed);
    AttackSound();
    // The snark is spent under water as well, where only the spray comes out.
    player->m_rgAmmo[snarks]--;
    ShotBookkeeping();
}

void CHgun::FreezeRay() {
    CBasePlayer* player = m_pPlayer;
    // Needs the full 12 hornets and does nothing at all, at no cost, when the head is under water.
    if (Hornets() < kBigCost || player->m_pevSelf->waterlevel == 3) return;
    const Vector gun = player->GetGunPosition();
    const Vector src = Muzzle();
    TraceResult tr;
    UTIL_TraceLine(gun, gun + gpGlobals->forward * kReach, dont_ignore_monsters, player->edict(), &tr);

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(TE_BEAMPOINTS);
    WriteCoords(src);
    WriteCoords(tr.end_pos);
    WRITE_SHORT(m_iLightningSprite);
    WRITE_BYTE(0);    // start frame
    WRITE_BYTE(0);    // frame rate
    WRITE_BYTE(3);    // life in tenths
    WRITE_BYTE(200);  // width
    WRITE_BYTE(2);    // noise
    WRITE_BYTE(220);
    WRITE_BYTE(220);
    WRITE_BYTE(255);
    WRITE_BYTE(255);  // brightness
    WRITE_BYTE(0);    // scroll
    MESSAGE_END();

    UTIL_DecalTrace(&tr, kDecalMommaBlob);

    MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
    WRITE_BYTE(kTeSpriteTrail);
    WriteCoords(src);
    WriteCoords(tr.end_pos);
    WRITE_SHORT(m_iGlowSprite);
    WRITE_BYTE(20);  // count
    WRITE_BYTE(10);  // life in tenths
    WRITE_BYTE(RANDOM_INT(1, 2));  // scale in tenths
    WRITE_BYTE(10);  // speed
    WRITE_BYTE(0);   // speed noise
    MESSAGE_END();

    // A trace that names no entity is taken as having hit the world, entity 0.
    CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
    if (hit && hit->m_pevSelf->takedamage) {
        // Only players are frozen; other things that can be hurt get the beam and the decal but no
        // damage.
        if (CBasePlayer* victim = ToBasePlayer(hit)) {
            entvars_s* pv = victim->m_pevSelf;
            UTIL_ScreenFade(victim, Vector(0, 0, 255), 2, 1, 128, 0);
            pv->rendermode = kRenderNormal;
            pv->rendercolor = Vector(240, 240, 255);
            pv->renderfx = kGlowShell;
            pv->renderamt = 60;
            const float setting = CvarValue(CvarId::sr_freezetime);
            // A setting of 0.2 becomes 0.6, which also keeps the seconds - 0.5 passed to the
            // message below at 0.1 or more.
            const float seconds = setting >= kMinFreeze ? setting : kMinFreeze;  // also for a value that is no number
            victim->EnableControl(0);
            // Records the view at the moment of freezing, next to the time at which the freeze
            // ends.
            victim->m_vecFreezeAngles = pv->v_angle;
            victim->m_flFrozenUntil = gpGlobals->time + seconds;
            PrintMessage(victim, PRINT_BOTTOM, Vector(100, 100, 255), Vector(0.1f, seconds - 0.5f, 0.1f),
                         "YOU ARE FROZEN!!!");
        }
    }
    UTIL_EmitAmbientSound(edict(), tr.end_pos, "weapons/electro4.wav", 0.5f, ATTN_NORM, 0, RANDOM_INT(140, 160));
    Hornets() = 0;
    m_flNextPrimaryAttack = gpGlobals->time + kShotDelay;
    ShotBookkeeping();
}

// ---- Lightning and Multizap ------------------------------------------------------------------

void CHgun::ChargedAttack(bool multizap) {
    CBasePlayer* player = m_pPlayer;
    // A charge is spread over many calls: phase 0 starts it, 1 adds beams, 2 fires and 3 waits for
    // the idle. This method returns after one step each time.
    const int cost = multizap ? kBigCost : kLightningCost;
    const float now = gpGlobals->time;
    if (m_iFirePhase == 0) Recharge();
    // The zap time paces the steps and also blocks a new charge after a shot. It is tested before
    // the phases, so starting again from 0 cannot get round it.
    if (Hornets() < cost || now < m_flNextZapTime) return;

    // Even shallow water is enough. It comes before the phases, so wading in during a charge
    // shocks the holder instead of firing, and no hornets are spent.
    if (player->m_pevSelf->waterlevel > 0) {
        // The charge goes into its holder.
        UTIL_ScreenFade(player, kZapFade, 2, 0.5f, 128, 0);
        if (!multizap) CBaseEntity::Create("zaprift", m_pevSelf->origin, m_pevSelf->angles, edict());
        player->TakeDamage(player->m_pevSelf, player->m_pevSelf, kSelfShock, DMG_SHOCK);
        EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "debris/zap4.wav", 1.0f, ATTN_NORM, 0, PITCH_NORM + 10 * m_iBeams);
        // From now when the old time has passed, so that the shock repeats every 1.5 s.
        m_flNextPrimaryAttack = std::max(m_flNextPrimaryAttack, now) + kWaterShockDelay;
        return;
    }

    switch (m_iFirePhase) {
        case 0:
            m_flTimeWeaponIdle = now;
            m_iFirePhase = 1;
            // Zero lets the first beam appear in this same call, as the case below tests for a
            // time already passed.
            m_flNextZapTime = 0;
            player->m_iWeaponVolume = kQuietVolume;
            player->m_iWeaponFlash = kFlash;
            [[fallthrough]];
        case 1:
            if (now > m_flNextZapTime) {
                // One beam is added each 0.1 s, and the phase moves on only when the count is
                // full. For Multizap that is three beams, then one step to phase 2 and one to
                // fire, so about 0.4 s in all. A step in which ArmBeam finds no surface adds no
                // beam, and the charge waits.
                if (m_iBeams < (multizap ? 3 : HGUN_MAX_BEAMS)) {
                    ArmBeam(multizap ? kMultizapArms : kLightningArms);
                    BeamGlow();
                    EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "debris/zap4.wav", 1.0f, ATTN_NORM, 0,
                                   PITCH_NORM + 10 * m_iBeams);
                } else {
                    m_iFirePhase = 2;
                }
                m_flNextZapTime = now + 0.1f;
            }
            break;
        case 2: {
            // The arms go before the shot, and the charging sound stops with them.
            ClearBeams();
            if (!multizap) {
                ZapBeam();
            } else {
                const Vector src = Muzzle();
                CBaseEntity* made = CBaseEntity::Create("zapbounce", src, gpGlobals->forward, player->edict());
                if (CZapBounce* bolt = dynamic_cast<CZapBounce*>(made)) {
                    bolt->m_flDamage = kZapDamage;
                    bolt->m_iBounces = 5;
                    bolt->m_fFirstHop = 1;
                    bolt->m_pIgnoreEdict = player->edict();
                    // Called directly, so the first hop happens now; the damage, bounce count and
                    // ignored player must be set before it.
                    bolt->BounceThink();
                }
            }
            // Phase 3 holds until WeaponIdle sets it back to 0, so keeping the button down does
            // not begin another charge.
            m_iFirePhase = 3;
            // A full second must pass before the next charge, even if the idle has already reset
            // the phase.
            m_flNextZapTime = now + 1.0f;
            EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "hassault/hw_shoot1.wav", 1.0f, ATTN_NORM, 0,
                           RANDOM_INT(130, 160));
            SendWeaponAnim(kAnimShoot);
            player->SetAnimation(PLAYER_ATTACK1);
            Hornets() -= cost;
            m_flRechargeTime = now + kRegrowInterval;
            player->m_pevSelf->punchangle.x = RANDOM_FLOAT(0, 2);
            break;
        }
        default:
            // Spent: one press fires once; the idle starts the next charge.
            ClearBeams();
            m_flNextPrimaryAttack = now + kShotDelay;
            m_flTimeWeaponIdle = now + 0.1f;
            break;
    }
}

void CHgun::ArmBeam(const Vector& colour) {
    // m_iBeams is the next free index in m_pBeam, so a full array must stop here.
    if (m_iBeams >= HGUN_MAX_BEAMS) return;
    CBasePlayer* player = m_pPlayer;
    const Vector src = Muzzle();
    TraceResult best;
    // A trace that hits nothing has fraction 1, so starting there means only real hits can win.
    float nearest = 1.0f;
    Vector end;
    for (int i = 0; i < 3; ++i) {
        const float r = RANDOM_FLOAT(-1, 1);
        const float u = RANDOM_FLOAT(-1, 1);
        TraceResult tr;
        // The target mixes only right and up, so the arms reach out to the sides of the gun and
        // not along the aim. Of three tries the nearest hit is kept: fractions 0.8, 0.3 and 1.0
        // choose the second.
        UTIL_TraceLine(src, src + (gpGlobals->right * r + gpGlobals->up * u) * kArmReach, dont_ignore_monsters,
                       player->edict(), &tr);
        if (tr.fraction < nearest) {
            nearest = tr.fraction;
            best = tr;
            end = tr.end_pos;
        }
    }
    if (nearest == 1.0f) return;  // nothing within reach to arc to

    CBeam* beam = CBeam::BeamCreate("sprites/lgtning.spr", 30);
    if (!beam) return;
    // The beam runs from the point on the surface to the player, and the attachment ties that end
    // to the model so that it follows the gun.
    beam->PointEntInit(end, player->entindex());
    beam->SetEndAttachment(1);
    beam->SetColor(static_cast<int>(colour.x), static_cast<int>(colour.y), static_cast<int>(colour.z));
    beam->SetNoise(80);
    beam->SetBrightness(64);
    // Marks the beam as not to be saved, since it lasts only as long as the charge.
    beam->m_pevSelf->spawnflags |= SF_BEAM_TEMPORARY;
    m_pBeam[m_iBeams] = beam;
    m_iBeams++;
}

void CHgun::BeamGlow() {
    // All beams brighten together as their number grows: three give 96, seven give 224, and from
    // eight on the value is set to the full 255.
    const int brightness = m_iBeams * 32;
    for (EHANDLE& handle : m_pBeam) {
        // Unused or already removed entries come out of the cast as null and are skipped.
        CBeam* beam = dynamic_cast<CBeam*>(static_cast<CBaseEntity*>(handle));
        if (beam && beam->GetBrightness() != 255) beam->SetBrightness(brightness < 225 ? brightness : 255);
    }
}

void CHgun::ClearBeams() {
    for (EHANDLE& handle : m_pBeam) {
        // The handle reads as null once its beam is gone, so a beam removed elsewhere is not
        // removed twice, and calling this again with no beams left only stops the sound.
        if (CBaseEntity* beam = handle) UTIL_Remove(beam);
        handle = nullptr;
    }
    m_iBeams = 0;
    if (m_pPlayer) STOP_SOUND(m_pPlayer->edict(), CHAN_WEAPON, "debris/zap4.wav");
}

void CHgun::ZapBeam() {
    CBasePlayer* player = m_pPlayer;
    const Vector gun = player->GetGunPosition();
    const Vector src = Muzzle();
    TraceResult tr;
    UTIL_TraceLine(gun, gun + gpGlobals->forward * kReach, dont_ignore_monsters, player->edict(), &tr);

    // The same beam is sent twice; the noise makes the two bend differently, so the bolt looks
    // thicker and more ragged.
    for (int i = 0; i < 2; ++i) {
        MESSAGE_BEGIN(MSG_BROADCAST, SVC_TEMPENTITY);
        WRITE_BYTE(TE_BEAMPOINTS);
        WriteCoords(src);
        WriteCoords(tr.end_pos);
        WRITE_SHORT(m_iLightningSprite);
        WRITE_BYTE(0);
        WRITE_BYTE(0);
        WRITE_BYTE(2);   // life in tenths
        WRITE_BYTE(50);  // width
        WRITE_BYTE(20);  // noise
        WRITE_BYTE(180);
        WRITE_BYTE(255);
        WRITE_BYTE(96);
        WRITE_BYTE(255);
        WRITE_BYTE(0);
        MESSAGE_END();
    }
    // Picks one of the three scorch decals at random.
    UTIL_DecalTrace(&tr, kDecalScorch + RANDOM_INT(0, 2));

    CBaseEntity* hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
    if (hit && hit->m_pevSelf->takedamage) {
        // TraceAttack only gathers damage. The clear drops anything left from before, and
        // ApplyMultiDamage then delivers the 90 with the player as the attacker.
        ClearMultiDamage();
        hit->TraceAttack(player->m_pevSelf, kZapDamage, gpGlobals->forward, &tr, DMG_SHOCK | DMG_ALWAYSGIB);
        ApplyMultiDamage(m_pevSelf, player->m_pevSelf);
        UTIL_ScreenFade(hit, kZapFade, 2, 0.5f, 128, 0);
    }
    UTIL_EmitAmbientSound(edict(), tr.end_pos, "weapons/electro4.wav", 0.5f, ATTN_NORM, 0, RANDOM_INT(140, 160));
    // The trace passes through a water surface and ends on what lies below, so this tests whether
    // the struck point is submerged. The shooter is dry here, as ChargedAttack deals with a wet
    // one earlier.
    if (UTIL_PointContents(tr.end_pos) == CONTENTS_WATER)
        CBaseEntity::Create("zaprift", tr.end_pos, UTIL_VecToAngles(tr.plane_normal), player->edict());
}
