// The player's HUD update on the real host with the module linked in: each
// message is sent exactly when its value changed, with its exact payload,
// to this player alone; the full update; the status bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/const.h"
#include "engine/game.h"
#include "engine/globalstate.h"
#include "engine/world.h"
#include "linked_host.h"
#include "player/player.h"
#include "player/user_messages.h"
#include "rules/singleplay_gamerules.h"
#include "weapons/weapons.h"

namespace {

// Each test changes a field of one player, runs his HUD update and checks which messages came out,
// in what order and with what payload. The update compares current values with the copies it last
// sent, so SetUp makes the two agree and a test then sees only what it changed itself. Update
// clears the recorder before the call and returns copies of the messages, which Find, Names and
// Ints pick apart. The status bar has a timer of its own, held off in the base fixture and made
// due in the derived one, which also places a second player in view. Time passes only where a test
// moves the clock.
class ClientHud : public linked::LinkedHostTest {
protected:
    void SetUp() override {
        LinkedHostTest::SetUp();
        ASSERT_TRUE(StartRoom());
        LinkUserMessages();
        player_ = PlaceClient<CBasePlayer>(1);
        ASSERT_NE(player_, nullptr);
        // As a spawn leaves it, with everything already sent once.
        entvars_s* v = player_->m_pevSelf;
        v->health = 100;
        v->origin = Vector(0, 0, 36);
        v->view_ofs = Vector(0, 0, 28);
        // Equal to the health above, so the first update has no difference to report. The other
        // sent copies below serve the same end.
        player_->m_iSentHealth = 100;
        player_->m_iSentBattery = 0;
        player_->m_iSentFOV = 0;
        // Marks the weapon list as delivered; otherwise it would lead to extra messages in the
        // first update.
        player_->m_fKnownItemsSent = 1;
        player_->m_flNextStatusBarTime = 1e6f;  // the status bar only where a test asks for it
        gDisplayTitle = 0;
        S().Msgs().Clear();
    }

    // Messages this update sent, in order.
    std::vector<host::RecordedMessage> Update() {
        // Clearing first leaves exactly the messages of this call. They are returned by value, so
        // they outlast the next clear.
        S().Msgs().Clear();
        player_->UpdateClientData();
        return S().Msgs().All();
    }
    static std::vector<std::string> Names(const std::vector<host::RecordedMessage>& all) {
        std::vector<std::string> names;
        for (const host::RecordedMessage& m : all) names.push_back(m.name);
        return names;
    }
    // Returns the first message of that name, or null. The pointer leads into the caller's vector,
    // so a test that reads the message keeps the vector in a variable, while a temporary is enough
    // for a null check.
    static const host::RecordedMessage* Find(const std::vector<host::RecordedMessage>& all, const char* name) {
        for (const host::RecordedMessage& m : all)
            if (m.name == name) return &m;
        return nullptr;
    }
    static std::vector<int> Ints(const host::RecordedMessage& m) {
        std::vector<int> values;
        for (const host::MessageWrite& w : m.writes) values.push_back(w.ivalue);
        return values;
    }

    CBasePlayer* player_ = nullptr;
};

// This also proves the fixture: if SetUp left a difference behind, the other tests would see
// messages they did not cause.
TEST_F(ClientHud, NothingChangedNothingSent) { EXPECT_TRUE(Update().empty()); }

TEST_F(ClientHud, EveryMessageGoesToThePlayerAlone) {
    player_->m_pevSelf->health = 50;
    player_->m_pevSelf->armorvalue = 10;
    player_->m_rgAmmo[2] = 5;
    player_->m_iTrain = TRAIN_NEW | TRAIN_SLOW;
    for (const host::RecordedMessage& m : Update()) {
        EXPECT_EQ(m.dest, MSG_ONE) << m.name;
        EXPECT_EQ(m.target, 1) << m.name;
    }
    EXPECT_TRUE(S().Logs().EngineErrors().empty());
}

TEST_F(ClientHud, HealthIsSentTruncatedAndNeverBelowZero) {
    struct Case {
        float health;
        int sent;
    };
    // The second and third cases both send 0, yet each must send. The change is judged on the
    // truncated value before it is raised to zero, so going from -5 to 0 counts as a change.
    for (const Case& c : {Case{99.9f, 99}, Case{-5.0f, 0}, Case{0.5f, 0}, Case{150.0f, 150}}) {
        player_->m_pevSelf->health = c.health;
        const auto all = Update();
        const host::RecordedMessage* m = Find(all, "Health");
        ASSERT_NE(m, nullptr) << c.health;
        EXPECT_EQ(m->bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.sent)})) << c.health;
    }
    player_->m_pevSelf->health = 150.4f;
    EXPECT_EQ(Find(Update(), "Health"), nullptr) << "the same whole number is no change";
}

TEST_F(ClientHud, ArmourIsAShortAndAFractionIsNoChange) {
    player_->m_pevSelf->armorvalue = 300.8f;
    auto all = Update();
    const host::RecordedMessage* m = Find(all, "Battery");
    ASSERT_NE(m, nullptr);
    // 300 does not fit in a byte, so this value would come out wrong if armour were written like
    // health.
    EXPECT_EQ(Ints(*m), std::vector<int>{300});
    player_->m_pevSelf->armorvalue = 300.2f;
    EXPECT_EQ(Find(Update(), "Battery"), nullptr);
}

TEST_F(ClientHud, AmmunitionCountsAreClampedAndOnlyChangesSent) {
    player_->m_rgAmmo[0] = 300;
    player_->m_rgAmmo[7] = -5;
    // The remembered count must differ from -5, or slot 7 would have nothing to send. Slot 9 is
    // the opposite case, with 12 on both sides.
    player_->m_rgAmmoSent[7] = 1;
    player_->m_rgAmmo[9] = 12;
    player_->m_rgAmmoSent[9] = 12;
    const auto all = Update();
    std::vector<std::vector<int>> payloads;
    for (const host::RecordedMessage& m : all)
        if (m.name == "AmmoX") payloads.push_back(Ints(m));
    // 300 is cut to 254 and -5 is raised to 0; the slot number comes first in each payload.
    EXPECT_EQ(payloads, (std::vector<std::vector<int>>{{0, 254}, {7, 0}}));
    // If 254 were remembered, the real 300 would differ from it at every update and the message
    // would be sent without end.
    EXPECT_EQ(player_->m_rgAmmoSent[0], 300) << "the real count is remembered";
    EXPECT_EQ(Find(Update(), "AmmoX"), nullptr);
}

TEST_F(ClientHud, DamagePayloadMasksTheHudBitsAndKeepsLastingDamage) {
    entvars_s* v = player_->m_pevSelf;
    v->dmg_take = 12.7f;
    v->dmg_save = 3.0f;
    player_->m_bitsDamageType = DMG_CRUSH | DMG_SHOCK | DMG_DROWN;
    CBaseEntity* inflictor = GetClassPtr<CPointEntity>(nullptr);
    // The box runs from (100, 0, 0) to (110, 10, 20), so its centre is (105, 5, 10), the position
    // expected in the payload.
    inflictor->m_pevSelf->absmin = Vector(100, 0, 0);
    inflictor->m_pevSelf->absmax = Vector(110, 10, 20);
    v->dmg_inflictor = inflictor->edict();

    const auto all = Update();
    const host::RecordedMessage* m = Find(all, "Damage");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->writes.size(), 6u);
    EXPECT_EQ(m->writes[0].ivalue, 3);
    EXPECT_EQ(m->writes[1].ivalue, 12);
    EXPECT_EQ(m->writes[2].ivalue, DMG_SHOCK | DMG_DROWN) << "crush (0x1) never reaches the HUD";
    EXPECT_FLOAT_EQ(m->writes[3].fvalue, 105.0f) << "the inflictor's centre";
    EXPECT_FLOAT_EQ(m->writes[4].fvalue, 5.0f);
    EXPECT_FLOAT_EQ(m->writes[5].fvalue, 10.0f);
    // One byte each for armour and health damage, four for the bits and two for each of the three
    // coordinates make 12.
    EXPECT_EQ(m->bytes.size(), 12u);
    // Crush and shock are dropped once reported, while drowning stays set because it lasts beyond
    // one hit.
    EXPECT_EQ(player_->m_bitsDamageType, DMG_DROWN) << "drowning goes on";
    EXPECT_EQ(player_->m_bitsHUDDamage, DMG_CRUSH | DMG_SHOCK | DMG_DROWN) << "before masking";
    EXPECT_EQ(v->dmg_take, 0.0f);
    EXPECT_EQ(v->dmg_save, 0.0f);
}

TEST_F(ClientHud, DamageFromAFreedInflictorComesFromThePlayer) {
    entvars_s* v = player_->m_pevSelf;
    v->dmg_take = 5;
    CBaseEntity* inflictor = GetClassPtr<CPointEntity>(nullptr);
    v->dmg_inflictor = inflictor->edict();
    S().FreeEdict(inflictor->edict());  // gone before the HUD update
    // With both sets of bits equal, the damage taken is the only reason left to send the message.
    player_->m_bitsHUDDamage = player_->m_bitsDamageType;
    const auto all = Update();
    const host::RecordedMessage* m = Find(all, "Damage");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->writes[3].fvalue, 0.0f);
    // The position falls back to the player's own origin, (0, 0, 36), instead of reading the freed
    // edict.
    EXPECT_FLOAT_EQ(m->writes[5].fvalue, 36.0f);
}

TEST_F(ClientHud, FlashlightBatteryRechargesThenStops) {
    player_->m_iFlashBattery = 99;
    player_->m_flFlashLightTime = 1.0f;  // due: the light is off
    auto all = Update();
    const host::RecordedMessage* m = Find(all, "FlashBat");
    ASSERT_NE(m, nullptr);
    // One unit is added when the timer is due, 99 to 100, and the next step is set 0.2 seconds
    // ahead.
    EXPECT_EQ(Ints(*m), std::vector<int>{100});
    EXPECT_FLOAT_EQ(player_->m_flFlashLightTime, gpGlobals->time + 0.2f);

    // 0.25 seconds passes that step. The battery is already full, so the timer is set to 0, which
    // means no further recharge is due.
    gpGlobals->time += 0.25f;
    all = Update();
    ASSERT_NE(Find(all, "FlashBat"), nullptr) << "the full battery is told once more";
    EXPECT_EQ(player_->m_flFlashLightTime, 0.0f);
    gpGlobals->time += 5.0f;
    EXPECT_EQ(Find(Update(), "FlashBat"), nullptr) << "until the light is used again";
}

TEST_F(ClientHud, TrainStateIsSentOnceWithoutItsMarks) {
    player_->m_iTrain = TRAIN_NEW | TRAIN_MEDIUM;
    auto all = Update();
    const host::RecordedMessage* m = Find(all, "Train");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Ints(*m), std::vector<int>{TRAIN_MEDIUM});
    // The new mark is removed from the field as well as from the payload; left in place, it would
    // cause the same state to be sent at each update.
    EXPECT_EQ(player_->m_iTrain, TRAIN_MEDIUM);
    EXPECT_EQ(Find(Update(), "Train"), nullptr);
}

TEST_F(ClientHud, HudResetEverySpawnInitialisationOncePerConnection) {
    // This flag asks for the HUD reset of one spawn. It is raised again below to act as a second
    // spawn on the same connection.
    player_->m_fInitHUD = 1;
    gInitHUD = 1;
    auto all = Update();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].name, "ResetHUD");
    EXPECT_EQ(all[0].bytes, std::vector<std::uint8_t>{0});
    EXPECT_EQ(all[1].name, "InitHUD");
    EXPECT_TRUE(all[1].bytes.empty());
    EXPECT_EQ(gInitHUD, 0);
    EXPECT_EQ(player_->m_fInitHudSent, 1);

    player_->m_fInitHUD = 1;
    all = Update();
    EXPECT_NE(Find(all, "ResetHUD"), nullptr);
    EXPECT_EQ(Find(all, "InitHUD"), nullptr) << "once per connection";
}

TEST_F(ClientHud, HiddenPartsFieldOfViewAndTitle) {
    player_->m_iHideHUD = HIDEHUD_FLASHLIGHT;
    // A remembered value of -1 matches no real set of hidden parts, so the message is certain to
    // be due.
    player_->m_iSentHideHUD = -1;
    player_->m_iFOV = 90;
    gDisplayTitle = 1;
    auto all = Update();
    EXPECT_EQ(Names(all), (std::vector<std::string>{"HideWeapon", "SetFOV", "GameTitle"}));
    EXPECT_EQ(Ints(all[0]), std::vector<int>{2}) << "the flashlight's bit, as the client reads it";
    EXPECT_EQ(Ints(all[1]), std::vector<int>{90});
    EXPECT_EQ(Ints(all[2]), std::vector<int>{0});
    EXPECT_EQ(player_->m_iSentFOV, 90);
    EXPECT_EQ(gDisplayTitle, 0);
    // The silent second update shows that all three values were noted as sent.
    EXPECT_TRUE(Update().empty());
}

TEST_F(ClientHud, FullUpdateResendsAllButUnchangedAmmunition) {
    player_->m_pevSelf->armorvalue = 0;
    player_->m_iTrain = TRAIN_OFF;
    // The HUD counts as initialised for this connection, so the full update must not include
    // InitHUD.
    player_->m_fInitHudSent = 1;
    player_->m_rgAmmo[1] = 20;
    player_->m_rgAmmoSent[1] = 20;
    S().Msgs().Clear();
    // This call does the sending itself, so Update is not used. Armour of 0 goes out although it
    // equals the copy last sent.
    player_->ForceClientDllUpdate();
    const auto all = S().Msgs().All();
    // The weapon list goes again: a row for each of the game's weapons built in.
    std::vector<std::string> expected{"ResetHUD", "Health", "Battery", "Train"};
    // Rows with id 0 hold no weapon and get no message, so the expected count follows the table
    // instead of a fixed number.
    for (const ItemInfo& info : CBasePlayerItem::ItemInfoArray)
        if (info.iId) expected.push_back("WeaponList");
    EXPECT_EQ(Names(all), expected);
    EXPECT_EQ(Ints(all[1]), std::vector<int>{100});
    EXPECT_EQ(Ints(all[3]), std::vector<int>{TRAIN_OFF});
    EXPECT_EQ(player_->m_fKnownItemsSent, 1) << "the weapon list went again";
}

// ---- Status bar --------------------------------------------------------------------------

class ClientStatusBar : public ClientHud {
protected:
    void SetUp() override {
        ClientHud::SetUp();
        // With the setting at 0 the update traces along the view to find whom the player is
        // looking at.
        SetCvarText(CvarId::sr_playerid, "0");
        target_ = PlaceClient<CBasePlayer>(2);
        entvars_s* t = target_->m_pevSelf;
        t->solid = SOLID_SLIDEBOX;
        t->mins = Vector(-16, -16, -36);
        t->maxs = Vector(16, 16, 36);
        t->health = 80;
        t->max_health = 100;
        // The move goes through the engine so that the box is linked into the world where a trace
        // can hit it. The eye is at height 36 + 28 = 64, and the target's box spans heights 0 to
        // 72 from x = 184, so a level look along +x strikes it.
        UTIL_SetOrigin(t, Vector(200, 0, 36));
        player_->m_pevSelf->v_angle = Vector(0, 0, 0);  // looking along +x at the target
        player_->m_flNextStatusBarTime = 0;
    }
    CBasePlayer* target_ = nullptr;
};

TEST_F(ClientStatusBar, APlayerUnderTheCrosshairIsNamed) {
    auto all = Update();
    ASSERT_EQ(Names(all), (std::vector<std::string>{"StatusText", "StatusValue", "StatusValue", "StatusValue"}));
    EXPECT_EQ(all[0].writes[0].ivalue, 1);
    EXPECT_EQ(all[0].writes[1].text, "1 %p1\n2 Health: %i2%%\n3 Armor: %i3%%");
    EXPECT_EQ(Ints(all[1]), (std::vector<int>{1, 2})) << "slot 1: the target's entity number";
    EXPECT_EQ(Ints(all[2]), (std::vector<int>{2, 0})) << "not a team mate: no health";
    EXPECT_EQ(Ints(all[3]), (std::vector<int>{3, 0}));
    EXPECT_FLOAT_EQ(player_->m_flNextStatusBarTime, gpGlobals->time + 0.2f);

    // 0.3 seconds passes the 0.2 second interval, so the bar really is worked out again and the
    // silence is not just the timer.
    gpGlobals->time += 0.3f;
    EXPECT_TRUE(Update().empty()) << "nothing changed";
}

// Rules in which every pair of players is on one team.
class OneTeamRules : public CKestrelRules {
public:
    int PlayerRelationship(CBaseEntity*, CBaseEntity*) override { return RELATION_TEAMMATE; }
};

TEST_F(ClientStatusBar, ATeamMateShowsHealthAndArmourHeldBrieflyAfterLookingAway) {
    // The global owns the rules, so the old ones are deleted before the replacement. This happens
    // before the first update, which decides by them whether to show health and armour.
    delete g_pGameRules;
    g_pGameRules = new OneTeamRules;
    target_->m_pevSelf->armorvalue = 45.5f;
    auto all = Update();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Ints(all[2]), (std::vector<int>{2, 80}));
    EXPECT_EQ(Ints(all[3]), (std::vector<int>{3, 45}));
    EXPECT_FLOAT_EQ(player_->m_flStatusValueHoldUntil, gpGlobals->time + 1.0f);

    player_->m_pevSelf->v_angle = Vector(0, 180, 0);  // at the wall behind
    // The trace now misses the target, but only 0.3 of the hold's 1.0 second is gone.
    gpGlobals->time += 0.3f;
    EXPECT_TRUE(Update().empty()) << "the values are held";

    // 1.3 seconds after the last sight the hold is over, so all three values fall to 0 and are
    // sent; the text has not changed and is not.
    gpGlobals->time += 1.0f;
    all = Update();
    ASSERT_EQ(Names(all), (std::vector<std::string>{"StatusValue", "StatusValue", "StatusValue"}));
    EXPECT_EQ(Ints(all[0]), (std::vector<int>{1, 0}));
    EXPECT_EQ(std::string(player_->m_szStatusLine1Sent), "1 %p1\n2 Health: %i2%%\n3 Armor: %i3%%")
        << "the line stays as last sent";
}

TEST_F(ClientStatusBar, DamageLineShowsWhileItLastsAndForcesTheValues) {
    std::snprintf(player_->m_szDamageMessage, sizeof(player_->m_szDamageMessage), "%s", "Hit by Bob for 30");
    player_->m_flDamageMessageUntil = gpGlobals->time + 1.0f;
    SetCvarText(CvarId::sr_playerid, "1");  // no trace: values stay 0
    auto all = Update();
    // The values are 0 both now and when last sent, so without the damage line none of them would
    // go out.
    ASSERT_EQ(Names(all), (std::vector<std::string>{"StatusText", "StatusValue", "StatusValue", "StatusValue"}));
    EXPECT_EQ(all[0].writes[0].ivalue, 0);
    EXPECT_EQ(all[0].writes[1].text, "Hit by Bob for 30");

    gpGlobals->time += 2.0f;
    // A zero time makes the bar due at once. The message's one second has also run out, since the
    // clock moved by two.
    player_->m_flNextStatusBarTime = 0;
    all = Update();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].writes[1].text, "") << "the line is emptied once it is over";
}

TEST_F(ClientStatusBar, IdentificationOnReplacesTheTrace) {
    SetCvarText(CvarId::sr_playerid, "1");
    // Without a trace the values stay at 0, as last sent, and there is no damage line to force
    // them.
    EXPECT_TRUE(Update().empty());
}

}  // namespace
