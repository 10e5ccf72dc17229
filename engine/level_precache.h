// The precaches of the weapons and of the clients that the world's precache
// runs at every level start, and the shared sprite indices they fill.
#pragma once

// Every weapon, item and ammunition class, then the sprites, models and
// sounds the weapons share.
void W_Precache();
// The player's model and sounds.
void ClientPrecache();

// Sprite indices of the shared effects (bubbles and blood: combat.h).
extern int g_sModelIndexFireball;
extern int g_sModelIndexWExplosion;
extern int g_sModelIndexSmoke;
extern int g_sModelIndexSpit;
extern int g_sModelIndexLightning;
extern int g_sModelIndexSmokeTrail;
extern int g_sModelIndexFire;
extern int g_sModelIndexFlare;
extern int g_sModelIndexLaser;
extern int g_sModelIndexLaserDot;
extern const char* g_pModelNameLaser;
