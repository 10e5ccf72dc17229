// The per-client network picture on the real host with the module linked
// in: AddToFullPack's tests in their order and the state it fills, the
// visibility sets, the baselines, the three delta encoders and the weapon
// records. The delta and visibility operations are recorded by small
// stand-ins installed in the module's operation table for the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/const.h"
#include "common/delta.h"
#include "common/network.h"
#include "engine/cbase.h"
#include "engine/entry_points.h"
#include "linked_host.h"
#include "player/client_data.h"

namespace {

// ---- Recorders installed in g_engfuncs -------------------------------------------------
struct DeltaLog {
    std::map<std::string, int> fields;  // what FindDeltaField answers
    // Counts each FindDeltaField call, whether or not the name is found, so a test can tell cached
    // indices from fresh lookups.
    int lookups = 0;
    std::vector<int> set, unset;
    int currentPlayer = 0;
    // The map is sorted by name and so loses the order of registration; encoderOrder below keeps
    // that order for the test that checks it.
    std::map<std::string, DeltaEncoderFn> encoders;
    std::vector<std::string> encoderOrder;
    Vector visibleOrigin, audibleOrigin;
};
// The operation table holds plain function pointers with no context argument, so the recorders
// reach the running fixture's log through this global. It is set before the recorders are
// installed and null between tests; a recorder called outside a test would dereference null.
DeltaLog* g_log = nullptr;

// A name missing from the map answers -1 rather than adding an entry, which is why find is used
// and not operator[].
int RecFind(delta_s*, const char* name) {
    g_log->lookups++;
    auto it = g_log->fields.find(name);
    return it == g_log->fields.end() ? -1 : it->second;
}
void RecSet(delta_s*, int index) { g_log->set.push_back(index); }
void RecUnset(delta_s*, int index) { g_log->unset.push_back(index); }
// Counts clients from 0, while entity indices count from 1: a current player of 3 belongs to the
// entity with index 4.
int RecCurrent() { return g_log->currentPlayer; }
void RecAddEncoder(const char* name, DeltaEncoderFn fn) {
    g_log->encoders[name] = fn;
    g_log->encoderOrder.push_back(name);
}
// Only the addresses of these arrays matter: the tests compare the returned pointers and never
// read the bytes.
unsigned char g_visibleSet[4], g_audibleSet[4];
// The three floats are copied out, so the log does not depend on the caller's array living on
// after the call.
unsigned char* RecVisible(const float* origin) {
    g_log->visibleOrigin = Vector(origin[0], origin[1], origin[2]);
    return g_visibleSet;
}
unsigned char* RecAudible(const float* origin) {
    g_log->audibleOrigin = Vector(origin[0], origin[1], origin[2]);
    return g_audibleSet;
}

// Field indices of the recorder's description.
enum { O0 = 10, O1, O2, A0, A1, A2, SKIN, SEQ, ANIM };

// Starts a room, places two clients in slots 1 and 2 and one ordinary entity, and swaps part of
// the engine table for the recorders. Since googletest builds a new fixture for each test, the log
// starts empty every time and the encoders are registered again when first needed.
class ClientNetwork : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
        // The whole table is copied after the room has started and before any entry is replaced.
        // TearDown puts it back from here, and HostSet calls the real visibility function through
        // it.
        saved_ = g_engfuncs;
        g_log = &log_;
        log_.fields = {{"origin[0]", O0}, {"origin[1]", O1}, {"origin[2]", O2}, {"angles[0]", A0},
                       {"angles[1]", A1}, {"angles[2]", A2}, {"skin", SKIN},    {"sequence", SEQ},
                       {"animtime", ANIM}};
        g_engfuncs.FindDeltaField = RecFind;
        g_engfuncs.SetDeltaFieldByIndex = RecSet;
        g_engfuncs.UnsetDeltaFieldByIndex = RecUnset;
        g_engfuncs.GetCurrentPlayer = RecCurrent;
        g_engfuncs.AddDeltaEncoder = RecAddEncoder;
        g_engfuncs.GetVisibleSet = RecVisible;
        g_engfuncs.GetAudibleSet = RecAudible;

        host_ = PlaceClient<CBaseEntity>(1)->edict();
        // A model index of 0 makes AddToFullPack reject an entity, so every entity the fixture
        // makes gets a nonzero one.
        host_->vars.modelindex = 1;
        other_ = PlaceClient<CBaseEntity>(2)->edict();
        other_->vars.modelindex = 1;
        thing_ = Thing();
    }
    void TearDown() override {
        // Restoring the whole table also undoes entries that a single test replaced, such as
        // GetMovementInfo. It comes before the log pointer is cleared so that no installed
        // recorder is left with a null log.
        g_engfuncs = saved_;
        g_log = nullptr;
    }

    edict_s* Thing() {
        CBaseEntity* entity = GetClassPtr<CPointEntity>(nullptr);
        entity->m_pevSelf->modelindex = 2;
        return entity->edict();
    }
    // The host's visible set (every entity unless a test marks it out).
    unsigned char* HostSet() {
        // Calls the saved function, since the table's own entry is now RecVisible, whose array
        // knows nothing of the marks made with SetVisible.
        const float origin[3] = {0, 0, 0};
        return saved_.GetVisibleSet(origin);
    }
    // Packs e for host_ (or another client) with the host's visible set.
    int Pack(edict_s* e, int hostFlags = 0, edict_s* host = nullptr) { return PackIn(e, HostSet(), hostFlags, host); }
    // Fills the state with a known byte before the call, so a test can see both what was written
    // and what was left alone. The player argument is worked out from the entity number: 1 up to
    // max_clients counts as a player, so host_ and other_ do and the world, number 0, does not.
    int PackIn(edict_s* e, unsigned char* set, int hostFlags = 0, edict_s* host = nullptr, int garbage = 0x5A) {
        std::memset(static_cast<void*>(&state_), garbage, sizeof(state_));
        const int number = S().EdictNumber(e);
        return AddToFullPack(&state_, number, e, host ? host : host_, hostFlags,
                             number >= 1 && number <= gpGlobals->max_clients, set);
    }
    // Compares with 0x5A, the default fill of PackIn, so it means something only right after a
    // pack that used that default.
    bool StateUntouched() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&state_);
        for (std::size_t i = 0; i < sizeof(state_); ++i)
            if (bytes[i] != 0x5A) return false;
        return true;
    }
    // Registers on first use, so a test need not call RegisterEncoders itself. A name that was not
    // registered yields a null function, because operator[] inserts an empty entry.
    DeltaEncoderFn Encoder(const char* name) {
        if (log_.encoders.empty()) RegisterEncoders();
        return log_.encoders[name];
    }
    // Clears the two index lists but not the lookup count, which therefore adds up over several
    // calls in one test. The description can be an empty object because the recorders ignore it.
    void Encode(const char* name, const entity_state_s& from, const entity_state_s& to) {
        log_.set.clear();
        log_.unset.clear();
        delta_s description{};
        Encoder(name)(&description, reinterpret_cast<const unsigned char*>(&from),
                      reinterpret_cast<const unsigned char*>(&to));
    }

    enginefuncs_s saved_{};
    DeltaLog log_;
    entity_state_s state_{};
    edict_s* host_ = nullptr;
    edict_s* other_ = nullptr;
    edict_s* thing_ = nullptr;
};

// ---- AddToFullPack ----------------------------------------------------------------------

TEST_F(ClientNetwork, NoDrawSkipsOnlyExactly128AndNeverTheHost) {
    struct Case {
        int effects;
        bool host;
        int sent;
    };
    // The second case carries the EF_NODRAW bit plus another and is still sent, so the whole
    // effects value is compared, not the single bit. The third shows that the host gets its own
    // entity even with exactly that value.
    const Case cases[] = {{EF_NODRAW, false, 0}, {EF_NODRAW | EF_NOINTERP, false, 1}, {EF_NODRAW, true, 1}, {0, false, 1}};
    for (const Case& c : cases) {
        edict_s* e = c.host ? host_ : thing_;
        e->vars.effects = c.effects;
        EXPECT_EQ(Pack(e), c.sent) << "effects " << c.effects << (c.host ? " (host)" : "");
        // The entities are shared by the cases, so the value is cleared before the next one.
        e->vars.effects = 0;
    }
}

TEST_F(ClientNetwork, RejectionsLeaveTheStateUntouched) {
    thing_->vars.modelindex = 0;
    EXPECT_EQ(Pack(thing_), 0) << "no model";
    EXPECT_TRUE(StateUntouched());
    thing_->vars.modelindex = 2;

    // Both entities are hidden, so the different answers below come from the host's exemption and
    // not from the set.
    S().SetVisible(S().EdictNumber(thing_), false);
    S().SetVisible(S().EdictNumber(host_), false);
    EXPECT_EQ(Pack(thing_), 0) << "outside the visible set";
    EXPECT_TRUE(StateUntouched());
    EXPECT_EQ(Pack(host_), 1) << "the host is always in its own picture";
    EXPECT_EQ(PackIn(thing_, nullptr), 0) << "no set at all";
}

TEST_F(ClientNetwork, SpectatorIsSentOnlyToItself) {
    other_->vars.flags |= FL_SPECTATOR;
    EXPECT_EQ(Pack(other_), 0);
    // Here the spectator is also the receiving client, the one case in which it is sent.
    EXPECT_EQ(Pack(other_, 0, other_), 1);
    EXPECT_EQ(state_.is_spectator, FL_SPECTATOR) << "the bit's value, not 1";
}

TEST_F(ClientNetwork, SkipLocalHostRocketStaysWithItsPredictingOwnerOnly) {
    thing_->vars.flags = FL_SKIPLOCALHOST;
    thing_->vars.owner = host_;
    // Three things must hold together for the entity to be held back: the FL_SKIPLOCALHOST flag,
    // an owner equal to the receiving host, and host flags of 1. The next two calls each break one
    // of them.
    EXPECT_EQ(Pack(thing_, 1), 0) << "the owner predicts it";
    EXPECT_EQ(Pack(thing_, 0), 1) << "the owner does not predict";
    EXPECT_EQ(Pack(thing_, 1, other_), 1) << "everybody else sees it";
    // The owner goes out as an entity number; host_ sits in slot 1.
    EXPECT_EQ(state_.owner, 1);
}

TEST_F(ClientNetwork, GroupBitsFilterAndTheGroupTraceIsUndone) {
    host_->vars.group_bits = 2;
    struct Case {
        int bits;
        int sent;
    };
    // The host has bits 2. An entity with 4 shares none (4 & 2 = 0) and is dropped, one with 6
    // shares a bit (6 & 2 = 2) and is sent, and one with 0 belongs to no group and is not
    // filtered.
    for (const Case& c : {Case{4, 0}, Case{6, 1}, Case{0, 1}}) {
        thing_->vars.group_bits = c.bits;
        EXPECT_EQ(Pack(thing_), c.sent) << "group bits " << c.bits;
        // A mask left behind by a rejected or a sent entity would filter later traces in the same
        // frame.
        EXPECT_EQ(g_groupmask, 0) << "unset in both cases";
    }
}

TEST_F(ClientNetwork, FillCopiesAndTruncates) {
    entvars_s& v = thing_->vars;
    v.flags = FL_CUSTOMENTITY;
    // 1.2349 s is 1234.9 ms; the fraction is cut, not rounded, which leaves 1.234.
    v.animtime = 1.2349f;
    v.origin = Vector(1, 2, 3);
    v.angles = Vector(4, 5, 6);
    v.trajectory_start = Vector(7, 8, 9);
    v.trajectory_end = Vector(10, 11, 12);
    v.impact_time = 3.5f;
    v.launch_time = 1.5f;
    v.skin = -3;
    v.solid = SOLID_BBOX;
    v.renderamt = 200.9f;
    // Each colour is cut to a whole number and then stored in a byte: 255.7 gives 255, 1.2 gives
    // 1, and 300 wraps to 300 - 256 = 44 instead of stopping at 255.
    v.rendercolor = Vector(255.7f, 1.2f, 300.0f);
    v.controller[3] = 9;
    v.blending[1] = 7;
    v.player_class = 5;
    v.aiment = other_;
    ASSERT_EQ(Pack(thing_), 1);
    EXPECT_EQ(state_.entity_type, ENTITY_BEAM);
    EXPECT_EQ(state_.index, S().EdictNumber(thing_));
    EXPECT_FLOAT_EQ(state_.animtime, 1.234f) << "whole milliseconds";
    EXPECT_EQ(state_.origin, Vector(1, 2, 3));
    EXPECT_EQ(state_.beam_start, Vector(7, 8, 9));
    EXPECT_EQ(state_.beam_end, Vector(10, 11, 12));
    // The state's start_time comes from the entity's launch_time, not from animtime or
    // impact_time.
    EXPECT_FLOAT_EQ(state_.start_time, 1.5f);
    EXPECT_EQ(state_.skin, -3);
    EXPECT_EQ(state_.renderamt, 200);
    EXPECT_EQ(state_.rendercolor[0], 255);
    EXPECT_EQ(state_.rendercolor[1], 1);
    EXPECT_EQ(state_.rendercolor[2], 300 & 0xFF);
    EXPECT_EQ(state_.controller[3], 9);
    EXPECT_EQ(state_.blending[1], 7);
    EXPECT_EQ(state_.blending[2], 0) << "only two blends";
    EXPECT_EQ(state_.aiment, 2);
    EXPECT_EQ(state_.player_class, 5);
    // The flag needs a nonzero animtime, no velocity and an entity that is not a player; the
    // interpolation test below breaks the last two in turn.
    EXPECT_EQ(state_.extra_flags, 1) << "animated and not moving";
    EXPECT_EQ(state_.health, 0) << "players only";
}

// Every byte of a sent state is the entity's or 0, whatever the buffer held.
TEST_F(ClientNetwork, ASentStateKeepsNothingOfTheBuffer) {
    other_->vars.weaponmodel = S().AllocString("models/player.mdl");
    for (edict_s* e : {thing_, other_}) {
        ASSERT_EQ(PackIn(e, HostSet(), 0, nullptr, 0x5A), 1);
        const entity_state_s first = state_;
        // 0xA5 has every bit of 0x5A inverted, so any byte the fill leaves alone differs between
        // the two runs. The memcmp covers padding too, hence the state must be cleared as a whole
        // and not field by field.
        ASSERT_EQ(PackIn(e, HostSet(), 0, nullptr, 0xA5), 1);
        EXPECT_EQ(std::memcmp(&first, &state_, sizeof(state_)), 0) << S().EdictNumber(e);
        // An entity with nothing to give sends zeros beyond what it must.
        EXPECT_EQ(state_.player_class, 0);
        EXPECT_EQ(state_.blending[3], 0);
        EXPECT_EQ(state_.basevelocity, Vector(0, 0, 0));
    }
}

TEST_F(ClientNetwork, InterpolationAndOwnerRules) {
    thing_->vars.animtime = 2.0f;
    // One unit of downward speed is enough to count as moving, although the entity is animated
    // just as in the copying test.
    thing_->vars.velocity = Vector(0, 0, -1);
    thing_->vars.owner = Thing();  // not a player
    ASSERT_EQ(Pack(thing_), 1);
    EXPECT_EQ(state_.extra_flags, 0) << "moving";
    EXPECT_EQ(state_.owner, 0) << "only player owners are sent";

    // This entity is animated and was given no velocity, so being a player is what keeps the flag
    // at 0.
    other_->vars.animtime = 2.0f;
    ASSERT_EQ(Pack(other_), 1);
    EXPECT_EQ(state_.extra_flags, 0) << "players never";
}

TEST_F(ClientNetwork, PlayerFieldsHullAndHealth) {
    entvars_s& v = other_->vars;
    v.flags |= FL_DUCKING;
    v.health = 57.9f;
    v.gravity = 0.5f;
    v.friction = 0.25f;
    v.gait_sequence = 4;
    v.basevelocity = Vector(0, 0, 9);
    v.weaponmodel = S().AllocString("models/player.mdl");
    ASSERT_EQ(Pack(other_), 1);
    EXPECT_EQ(state_.hull, 1);
    EXPECT_EQ(state_.health, 57);
    EXPECT_FLOAT_EQ(state_.gravity, 0.5f);
    EXPECT_FLOAT_EQ(state_.friction, 0.25f);
    EXPECT_EQ(state_.gait_sequence, 4);
    EXPECT_EQ(state_.basevelocity, Vector(0, 0, 9));
    // The entity keeps the weapon model as a string, while the state carries the model's index in
    // the precache list.
    EXPECT_EQ(state_.weaponmodel, S().Engine().ModelIndex("models/player.mdl"));
    EXPECT_EQ(state_.is_spectator, 0);
    v.flags &= ~FL_DUCKING;
    ASSERT_EQ(Pack(other_), 1);
    // The hull follows the ducking flag at the time of each pack: 1 while ducking, 0 once the flag
    // is gone.
    EXPECT_EQ(state_.hull, 0);
}

// ---- SetupVisibility ------------------------------------------------------------------

TEST_F(ClientNetwork, VisibilityFromTheEyeDuckingDropsIt18) {
    host_->vars.origin = Vector(10, 20, 30);
    host_->vars.view_ofs = Vector(0, 0, 28);
    unsigned char* pvs = nullptr;
    unsigned char* pas = nullptr;
    SetupVisibility(nullptr, host_, &pvs, &pas);
    EXPECT_EQ(pvs, g_visibleSet);
    EXPECT_EQ(pas, g_audibleSet);
    // The eye is the origin plus the view offset: 30 + 28 = 58. Both sets are asked for from this
    // same point.
    EXPECT_EQ(log_.visibleOrigin, Vector(10, 20, 58));
    EXPECT_EQ(log_.audibleOrigin, Vector(10, 20, 58));

    host_->vars.flags |= FL_DUCKING;
    SetupVisibility(nullptr, host_, &pvs, &pas);
    // Ducking takes 18 off the eye height: 58 - 18 = 40.
    EXPECT_EQ(log_.visibleOrigin, Vector(10, 20, 40));

    // The host is still ducking, yet the height stays 0: when a separate view entity is given,
    // neither the host's offset nor its ducking is applied.
    thing_->vars.origin = Vector(-5, 0, 0);  // a camera, not ducking
    SetupVisibility(thing_, host_, &pvs, &pas);
    EXPECT_EQ(log_.visibleOrigin, Vector(-5, 0, 0));
}

TEST_F(ClientNetwork, ProxyGetsNullSets) {
    host_->vars.flags |= FL_PROXY;
    // Both pointers start out non-null, so the test passes only if SetupVisibility writes the
    // nulls itself.
    unsigned char* pvs = g_visibleSet;
    unsigned char* pas = g_audibleSet;
    SetupVisibility(nullptr, host_, &pvs, &pas);
    EXPECT_EQ(pvs, nullptr);
    EXPECT_EQ(pas, nullptr);
}

// ---- Baselines --------------------------------------------------------------------------

TEST_F(ClientNetwork, BaselinesForPlayersAndOtherEntities) {
    entvars_s& v = thing_->vars;
    v.origin = Vector(1, 1, 1);
    v.mins = Vector(-2, -2, -2);
    v.maxs = Vector(2, 2, 2);
    v.movetype = MOVETYPE_TOSS;
    v.solid = SOLID_BBOX;
    v.scale = 2;
    v.framerate = 0.5f;
    v.gravity = 0.25f;
    v.renderamt = 511.0f;  // truncated, then a byte
    v.rendermode = 2;
    v.colormap = 77;
    entity_state_s base{};
    // The first argument says this is not a player, so the player model 55 and the player box
    // passed here must leave no trace: model 2 and the small box come from the entity. Its
    // colormap of 77 is not copied either.
    CreateBaseline(0, 9, &base, thing_, 55, Vector(-16, -16, -36), Vector(16, 16, 36));
    EXPECT_EQ(base.origin, Vector(1, 1, 1));
    EXPECT_EQ(base.mins, Vector(-2, -2, -2));
    EXPECT_EQ(base.movetype, MOVETYPE_TOSS);
    EXPECT_EQ(base.solid, SOLID_BBOX);
    EXPECT_EQ(base.colormap, 0);
    EXPECT_EQ(base.modelindex, 2);
    // 511 & 0xFF = 255.
    EXPECT_EQ(base.renderamt, 255);
    EXPECT_EQ(base.rendermode, 2);
    EXPECT_FLOAT_EQ(base.gravity, 0.25f);

    entity_state_s player{};
    // A player's baseline is built from fixed values and the arguments, not from the entity: the
    // model is 55 although other_ has model 1, and the colormap is the entity index 2.
    CreateBaseline(1, 2, &player, other_, 55, Vector(-16, -16, -36), Vector(16, 16, 36));
    EXPECT_EQ(player.solid, SOLID_SLIDEBOX);
    EXPECT_EQ(player.movetype, MOVETYPE_WALK);
    EXPECT_EQ(player.colormap, 2);
    EXPECT_EQ(player.modelindex, 55);
    EXPECT_EQ(player.mins, Vector(-16, -16, -36));
    EXPECT_EQ(player.maxs, Vector(16, 16, 36));
    EXPECT_FLOAT_EQ(player.friction, 1.0f);
    EXPECT_FLOAT_EQ(player.framerate, 1.0f);
    EXPECT_FLOAT_EQ(player.gravity, 1.0f);
}

// ---- Delta encoders -----------------------------------------------------------------------

TEST_F(ClientNetwork, EncodersRegisterInOrder) {
    RegisterEncoders();
    EXPECT_EQ(log_.encoderOrder, (std::vector<std::string>{"Entity_Encode", "Custom_Encode", "Player_Encode"}));
}

TEST_F(ClientNetwork, OwnOriginIsNeverInTheClientsDeltaAndFieldsAreLookedUpOnce) {
    entity_state_s from{}, to{};
    to.index = 4;
    // Player 3 counted from 0 is entity 4, so the client is about to receive its own state and the
    // three origin fields are taken out.
    log_.currentPlayer = 3;
    Encode("Player_Encode", from, to);
    EXPECT_EQ(log_.unset, (std::vector<int>{O0, O1, O2}));
    EXPECT_EQ(log_.lookups, 3);

    log_.currentPlayer = 0;
    Encode("Player_Encode", from, to);
    EXPECT_TRUE(log_.unset.empty()) << "another client gets it";
    EXPECT_EQ(log_.lookups, 3) << "looked up on the first call only";

    log_.currentPlayer = 3;
    Encode("Entity_Encode", from, to);
    EXPECT_EQ(log_.unset, (std::vector<int>{O0, O1, O2}));
    // Each encoder keeps its own indices: the player encoder has looked up three origin names, and
    // the entity encoder adds three for the origin and three for the angles, 3 + 6 = 9.
    EXPECT_EQ(log_.lookups, 9);
}

TEST_F(ClientNetwork, FollowSendsNoOriginAndAChangedAimForcesIt) {
    for (const char* encoder : {"Entity_Encode", "Player_Encode"}) {
        entity_state_s from{}, to{};
        to.index = 6;
        log_.currentPlayer = 0;
        to.movetype = MOVETYPE_FOLLOW;
        to.aiment = 2;
        // The aim also changes here, from 0 to 2, but following wins: the origin is withheld and
        // not forced.
        Encode(encoder, from, to);
        EXPECT_EQ(log_.unset, (std::vector<int>{O0, O1, O2})) << encoder;
        EXPECT_TRUE(log_.set.empty()) << encoder;

        to.movetype = MOVETYPE_NONE;
        // Without the follow movetype the same change of aim forces the origin, even though both
        // origins are equal and a plain comparison would send nothing.
        Encode(encoder, from, to);
        EXPECT_EQ(log_.set, (std::vector<int>{O0, O1, O2})) << encoder << ": aiment changed";
        from.aiment = 2;
        Encode(encoder, from, to);
        EXPECT_TRUE(log_.set.empty() && log_.unset.empty()) << encoder;
    }
}

TEST_F(ClientNetwork, TrajectoryEntitiesSendNeitherOriginNorAngles) {
    entity_state_s from{}, to{};
    to.index = 7;
    to.impact_time = 2.0f;
    to.start_time = 1.0f;
    Encode("Entity_Encode", from, to);
    EXPECT_EQ(log_.unset, (std::vector<int>{O0, O1, O2, A0, A1, A2}));
    // Both times must be nonzero for the origin and angles to be dropped; with a start time of 0
    // the impact time alone does nothing.
    to.start_time = 0.0f;
    Encode("Entity_Encode", from, to);
    EXPECT_TRUE(log_.unset.empty());
}

TEST_F(ClientNetwork, CustomEncoderByBeamType) {
    struct Case {
        int rendermode;
        std::vector<int> unset;
    };
    // ANIM is in every list because 3.2 and 3.9 both cut to the whole second 3, so the time counts
    // as unchanged. The lists are compared in order, so the order in which the encoder unsets
    // fields matters too.
    const Case cases[] = {
        {0, {SKIN, SEQ, ANIM}},
        {1, {A0, A1, A2, ANIM}},
        {2, {O0, O1, O2, A0, A1, A2, ANIM}},
        {3, {O0, O1, O2, A0, A1, A2, SKIN, SEQ, ANIM}},
        {0x12, {O0, O1, O2, A0, A1, A2, ANIM}},  // only the low bits name the type
    };
    for (const Case& c : cases) {
        entity_state_s from{}, to{};
        to.rendermode = c.rendermode;
        from.animtime = 3.2f;
        to.animtime = 3.9f;
        Encode("Custom_Encode", from, to);
        EXPECT_EQ(log_.unset, c.unset) << "rendermode " << c.rendermode;
    }
    entity_state_s from{}, to{};
    // 3.9 cuts to 3 and 4.0 to 4, so a step of only 0.1 s counts as new. The rendermode is 0,
    // which still drops skin and sequence.
    from.animtime = 3.9f;
    to.animtime = 4.0f;
    Encode("Custom_Encode", from, to);
    EXPECT_EQ(log_.unset, (std::vector<int>{SKIN, SEQ})) << "a new whole second is sent";
}

// ---- Weapon records -----------------------------------------------------------------------

TEST_F(ClientNetwork, WeaponTimersAreRaisedToTheFloor) {
    PredictedWeapon w{};
    w.id = 3;
    w.clip = 17;
    // A timer below -0.001 is raised to -0.001, so -3 ends there. The idle time of -0.0005 is
    // already above the floor and stays, as does the positive 0.25.
    w.nextPrimaryAttack = -3.0f;
    w.nextSecondaryAttack = 0.25f;
    w.idleTime = -0.0005f;
    w.userFloat1 = -2.0f;
    w.throwStartTime = -5.0f;  // not a timer: sent as it is
    w.chargeReady = 1;
    w.inAttack = 2;
    w.fireState = 3;
    weapon_data_s record{};
    FillWeaponRecord(w, &record);
    EXPECT_EQ(record.weapon_id, 3);
    EXPECT_EQ(record.clip, 17);
    EXPECT_FLOAT_EQ(record.next_primary_attack, -0.001f);
    EXPECT_FLOAT_EQ(record.next_secondary_attack, 0.25f);
    EXPECT_FLOAT_EQ(record.idle_time, -0.0005f);
    EXPECT_FLOAT_EQ(record.user_float1, -0.001f);
    EXPECT_FLOAT_EQ(record.user_float2, -5.0f);
    EXPECT_EQ(record.user_int1, 1);
    EXPECT_EQ(record.user_int2, 2);
    EXPECT_EQ(record.user_int3, 3);
}

TEST_F(ClientNetwork, WeaponDataWithoutAPlayerIsZeroAndStillAnswers) {
    weapon_data_s records[MAX_WEAPON_RECORDS];
    // The nonzero fill makes sure that the zero ids read below were written by GetWeaponData.
    std::memset(static_cast<void*>(records), 0x33, sizeof(records));
    EXPECT_EQ(GetWeaponData(host_, records), 1) << "a client slot holding no player";
    for (const weapon_data_s& r : records) EXPECT_EQ(r.weapon_id, 0);
    EXPECT_EQ(GetWeaponData(nullptr, records), 1);
}

// ---- Client data ----------------------------------------------------------------------------

const char* LongInfo(const edict_s*) {
    // The string is static because the caller gets a bare pointer that must outlive this call. Its
    // 11 leading characters and 400 more make 411, well over what physics_info can hold.
    static std::string text = "\\slj\\0\\pad\\" + std::string(400, 'x');
    return text.c_str();
}

TEST_F(ClientNetwork, ClientDataCopiesTheVariablesAndCutsTheMovementInfo) {
    g_engfuncs.GetMovementInfo = LongInfo;
    entvars_s& v = host_->vars;
    v.flags = FL_CLIENT | FL_ONGROUND;
    v.health = 42.5f;
    v.teleport_time = 2.7f;
    v.viewmodel = S().AllocString("models/player.mdl");
    v.user_int1 = 3;
    v.user_int2 = 5;
    v.origin = Vector(1, 2, 3);
    clientdata_s data{};
    UpdateClientData(host_, 1, &data);
    EXPECT_EQ(data.flags, FL_CLIENT | FL_ONGROUND);
    EXPECT_FLOAT_EQ(data.health, 42.5f);
    // The time of 2.7 lands in an integer field and loses its fraction.
    EXPECT_EQ(data.water_jump_time, 2);
    EXPECT_EQ(data.viewmodel, S().Engine().ModelIndex("models/player.mdl"));
    EXPECT_EQ(data.user_int1, 3);
    EXPECT_EQ(data.user_int2, 5);
    EXPECT_EQ(data.origin, Vector(1, 2, 3));
    // The text is cut at the end, so the first keys survive; the terminator is still written, and
    // without it strlen would run past the array.
    EXPECT_EQ(std::strlen(data.physics_info), 255u) << "255 characters and the terminator";
    EXPECT_EQ(std::string(data.physics_info, 10), "\\slj\\0\\pad");
    // Holds even though 1 is passed as the second argument, because host_ was placed as a plain
    // CBaseEntity.
    EXPECT_FLOAT_EQ(data.next_attack, 0.0f) << "no player object: no weapon fields";
}

}  // namespace
