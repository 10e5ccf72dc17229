// Damage tests on the real host: the module's combat code linked in, a room
// to shoot in, and a test creature that records what reached it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/combat.h"
#include "engine/decals.h"
#include "engine/monsters.h"
#include "engine/skill.h"
#include "linked_host.h"

namespace combat_test {

// A creature standing in for the player and the module's monsters.
class Dummy : public CBaseMonster {
public:
    int classify = 0;
    bool player = false;
    int takeDamageCalls = 0;
    float lastDamage = 0;
    int lastBits = 0;
    Vector lastHit;

    int Classify() override { return classify; }
    bool IsPlayer() override { return player; }
    void TraceAttack(entvars_s* attacker, float damage, Vector direction, TraceResult* tr, int bits) override {
        if (tr) lastHit = tr->end_pos;
        CBaseMonster::TraceAttack(attacker, damage, direction, tr, bits);
    }
    int TakeDamage(entvars_s* inflictor, entvars_s* attacker, float damage, int bits) override {
        takeDamageCalls++;
        lastDamage = damage;
        lastBits = bits;
        return CBaseMonster::TakeDamage(inflictor, attacker, damage, bits);
    }
};

class CombatHost : public linked::LinkedHostTest {
protected:
    void SetUp() override;
    // A room with a pillar (a wall to hide behind) at x 150..170.
    virtual host::MapBuilder Map() const;

    // A standing creature (player box and hit boxes) with its feet at the floor point.
    Dummy* NewDummy(const Vector& feet, float health = 100);
    // A plain entity to shoot from or to inflict with.
    CBaseEntity* NewPoint(const Vector& origin);

    // Temporary effects of one type, in order.
    std::vector<const host::RecordedMessage*> Effects(int type) const;
    int CountClass(const std::string& className);
    void RunFrames(int frames) { server_->RunFrames(frames); }
    std::vector<std::string> EngineErrors() const { return server_->Logs().EngineErrors(); }
};

}  // namespace combat_test
