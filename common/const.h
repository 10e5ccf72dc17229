// Numbers shared by the module and the engine: entity flag bits, effects,
// solid and move types, contents codes, message destinations, alert levels.
#pragma once

// Entity flags (entvars_s::flags).
constexpr int FL_CONVEYOR = 0x4;
constexpr int FL_CLIENT = 0x8;
constexpr int FL_INWATER = 0x10;
constexpr int FL_MONSTER = 0x20;
constexpr int FL_GODMODE = 0x40;
constexpr int FL_NOTARGET = 0x80;
constexpr int FL_SKIPLOCALHOST = 0x100;
constexpr int FL_ONGROUND = 0x200;
constexpr int FL_WATERJUMP = 0x800;
constexpr int FL_FROZEN = 0x1000;
constexpr int FL_DUCKING = 0x4000;
constexpr int FL_FLOAT = 0x8000;
constexpr int FL_GRAPHED = 0x10000;
constexpr int FL_PROXY = 0x100000;
constexpr int FL_ALWAYSTHINK = 0x200000;
constexpr int FL_BASEVELOCITY = 0x400000;
constexpr int FL_MONSTERCLIP = 0x800000;
constexpr int FL_ONTRAIN = 0x1000000;
constexpr int FL_WORLDBRUSH = 0x2000000;
constexpr int FL_SPECTATOR = 0x4000000;
constexpr int FL_CUSTOMENTITY = 0x20000000;
constexpr int FL_KILLME = 0x40000000;
constexpr int FL_DORMANT = static_cast<int>(0x80000000u);

// Effects (entvars_s::effects).
constexpr int EF_MUZZLEFLASH = 0x02;
constexpr int EF_NOINTERP = 0x20;
constexpr int EF_NODRAW = 0x80;

// Solid types.
constexpr int SOLID_NOT = 0;
constexpr int SOLID_TRIGGER = 1;
constexpr int SOLID_BBOX = 2;
constexpr int SOLID_SLIDEBOX = 3;
constexpr int SOLID_BSP = 4;

// Move types.
constexpr int MOVETYPE_NONE = 0;
constexpr int MOVETYPE_WALK = 3;
constexpr int MOVETYPE_STEP = 4;
constexpr int MOVETYPE_FLY = 5;
constexpr int MOVETYPE_TOSS = 6;
constexpr int MOVETYPE_PUSH = 7;
constexpr int MOVETYPE_NOCLIP = 8;
constexpr int MOVETYPE_FLYMISSILE = 9;
constexpr int MOVETYPE_BOUNCE = 10;
constexpr int MOVETYPE_BOUNCEMISSILE = 11;
constexpr int MOVETYPE_FOLLOW = 12;
constexpr int MOVETYPE_PUSHSTEP = 13;

// Contents codes answered by PointContents.
constexpr int CONTENTS_EMPTY = -1;
constexpr int CONTENTS_SOLID = -2;
constexpr int CONTENTS_WATER = -3;
constexpr int CONTENTS_SLIME = -4;
constexpr int CONTENTS_LAVA = -5;
constexpr int CONTENTS_SKY = -6;
constexpr int CONTENTS_ORIGIN = -7;
constexpr int CONTENTS_CLIP = -8;
constexpr int CONTENTS_CURRENT_0 = -9;
constexpr int CONTENTS_CURRENT_90 = -10;
constexpr int CONTENTS_CURRENT_180 = -11;
constexpr int CONTENTS_CURRENT_270 = -12;
constexpr int CONTENTS_CURRENT_UP = -13;
constexpr int CONTENTS_CURRENT_DOWN = -14;
constexpr int CONTENTS_TRANSLUCENT = -15;
constexpr int CONTENTS_LADDER = -16;

// Trace options (the noMonsters argument of TraceLine and TraceHull).
constexpr int dont_ignore_monsters = 0;
constexpr int ignore_monsters = 1;
constexpr int missile = 2;
constexpr int ignore_glass = 0x100;

// Engine hull numbers for TraceHull.
constexpr int point_hull = 0;
constexpr int human_hull = 1;
constexpr int large_hull = 2;
constexpr int head_hull = 3;

// Message destinations.
constexpr int MSG_BROADCAST = 0;
constexpr int MSG_ONE = 1;
constexpr int MSG_ALL = 2;
constexpr int MSG_INIT = 3;
constexpr int MSG_PVS = 4;
constexpr int MSG_PAS = 5;
constexpr int MSG_PVS_R = 6;
constexpr int MSG_PAS_R = 7;
constexpr int MSG_ONE_UNRELIABLE = 8;
constexpr int MSG_SPEC = 9;

// Engine message types the module writes.
constexpr int SVC_TEMPENTITY = 23;
constexpr int SVC_INTERMISSION = 30;
constexpr int SVC_WEAPONANIM = 35;
constexpr int SVC_ROOMTYPE = 37;
constexpr int SVC_DIRECTOR = 51;

// Temporary effects: the first byte of an SVC_TEMPENTITY message.
constexpr int TE_BEAMPOINTS = 0;
constexpr int TE_BEAMENTPOINT = 1;
constexpr int TE_EXPLOSION = 3;
constexpr int TE_EXPLFLAG_NONE = 0;  // the explosion's flags byte
constexpr int TE_SMOKE = 5;
constexpr int TE_TRACER = 6;
constexpr int TE_BEAMENTS = 8;
constexpr int TE_SPARKS = 9;
constexpr int TE_BSPDECAL = 13;
constexpr int TE_BEAMTORUS = 19;
constexpr int TE_BEAMFOLLOW = 22;
constexpr int TE_BEAMRING = 24;
constexpr int TE_TEXTMESSAGE = 29;
constexpr int TE_BLOODSTREAM = 101;
constexpr int TE_DECAL = 104;
constexpr int TE_FIZZ = 105;
constexpr int TE_MODEL = 106;
constexpr int TE_GUNSHOTDECAL = 109;
constexpr int TE_ARMOR_RICOCHET = 111;
constexpr int TE_PLAYERDECAL = 112;
constexpr int TE_BUBBLES = 113;
constexpr int TE_BUBBLETRAIL = 114;
constexpr int TE_BLOODSPRITE = 115;
constexpr int TE_WORLDDECAL = 116;
constexpr int TE_WORLDDECALHIGH = 117;
constexpr int TE_DECALHIGH = 118;
constexpr int TE_KILLPLAYERATTACHMENTS = 125;

// Alert levels of ConsoleMessage.
constexpr int at_console = 1;
constexpr int at_aiconsole = 2;  // developer
constexpr int at_warning = 3;
constexpr int at_error = 4;
constexpr int at_logged = 5;  // the server log

// Use types.
enum USE_TYPE { USE_OFF = 0, USE_ON = 1, USE_SET = 2, USE_TOGGLE = 3 };

// Dead states (entvars_s::deadflag).
constexpr int DEAD_NO = 0;
constexpr int DEAD_DYING = 1;
constexpr int DEAD_DEAD = 2;
constexpr int DEAD_RESPAWNABLE = 3;

// Damage states (entvars_s::takedamage).
constexpr int DAMAGE_NO = 0;
constexpr int DAMAGE_YES = 1;
constexpr int DAMAGE_AIM = 2;

// Render modes.
constexpr int kRenderNormal = 0;
constexpr int kRenderTransTexture = 2;

// Sound channels, attenuation, flags, pitch.
constexpr int CHAN_AUTO = 0;
constexpr int CHAN_WEAPON = 1;
constexpr int CHAN_VOICE = 2;
constexpr int CHAN_ITEM = 3;
constexpr int CHAN_BODY = 4;
constexpr int CHAN_STATIC = 6;
constexpr float ATTN_NONE = 0.0f;
constexpr float ATTN_NORM = 0.8f;
constexpr int SND_STOP = 32;
constexpr int SND_CHANGE_VOL = 64;
constexpr int SND_CHANGE_PITCH = 128;
constexpr int SND_SPAWNING = 256;
constexpr int PITCH_NORM = 100;

// Buttons of the user command and entvars_s::button.
constexpr int IN_ATTACK = 1;
constexpr int IN_JUMP = 2;
constexpr int IN_DUCK = 4;
constexpr int IN_FORWARD = 8;
constexpr int IN_BACK = 0x10;
constexpr int IN_USE = 0x20;
constexpr int IN_MOVELEFT = 0x200;
constexpr int IN_MOVERIGHT = 0x400;
constexpr int IN_ATTACK2 = 0x800;
constexpr int IN_RELOAD = 0x2000;
constexpr int IN_SCORE = 0x8000;

// Light styles the engine keeps: 0..MAX_LIGHTSTYLES - 1.
constexpr int MAX_LIGHTSTYLES = 64;
