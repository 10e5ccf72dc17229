/*
 * Builds the scene for the damage tests and reads back what happened in it. SetUp starts the map,
 * precaches what the combat code needs and resets shared settings, and it must run before NewDummy
 * or NewPoint can create entities. Effects and CountClass then query the server for the messages
 * and entities that the code under test produced.
 */
#include "combat_host.h"

#include <cstring>

namespace combat_test {

void CombatHost::SetUp() {
    LinkedHostTest::SetUp();
    ASSERT_TRUE(StartMap(Map()));
    // What the world and the player precache in the game; precached here so
    // that the host reports no use of an unknown name.
    for (const char* model : {"models/player.mdl", "models/hgibs.mdl", "models/agibs.mdl", "models/germangibs.mdl",
                              "models/stickygib.mdl"})
        PRECACHE_MODEL(model);
    for (const char* sound : {"common/null.wav", "common/bodysplat.wav"}) PRECACHE_SOUND(sound);
    DecalsPrecache();
    // These globals outlive a single test, so a language set to 1 in one would otherwise change
    // the gibs of the next.
    tracerCount = 0;
    gSkillData = skilldata_t{};
    g_Language = 0;
}

host::MapBuilder CombatHost::Map() const {
    host::MapBuilder map;
    map.Room(Vector(-512, -256, 0), Vector(512, 256, 256));
    // The pillar reaches from floor to ceiling, so nothing passes over it.
    map.Box(Vector(150, -32, 0), Vector(170, 32, 256));
    return map;
}

Dummy* CombatHost::NewDummy(const Vector& feet, float health) {
    Dummy* d = GetClassPtr<Dummy>(nullptr);
    entvars_s* vars = d->m_pevSelf;
    vars->classname = S().AllocString("test_dummy");
    SET_MODEL(d->edict(), "models/player.mdl");
    UTIL_SetSize(vars, Vector(-16, -16, -36), Vector(16, 16, 36));
    vars->solid = SOLID_SLIDEBOX;
    vars->movetype = MOVETYPE_NONE;
    vars->takedamage = DAMAGE_YES;
    vars->health = health;
    vars->max_health = health;
    vars->flags = FL_MONSTER;
    vars->view_ofs = Vector(0, 0, 28);
    d->m_iBloodColor = BLOOD_COLOR_RED;
    // The box reaches 36 below the origin, so feet at z 0 need an origin at z 36.
    UTIL_SetOrigin(vars, feet + Vector(0, 0, 36));
    return d;
}

CBaseEntity* CombatHost::NewPoint(const Vector& origin) {
    CBaseEntity* e = GetClassPtr<CPointEntity>(nullptr);
    e->m_pevSelf->classname = S().AllocString("test_point");
    UTIL_SetOrigin(e->m_pevSelf, origin);
    return e;
}

std::vector<const host::RecordedMessage*> CombatHost::Effects(int type) const {
    std::vector<const host::RecordedMessage*> found;
    // The first write holds the effect type; messages without writes are skipped before it is
    // read. The pointers refer to the server's own records, so clearing the messages invalidates
    // them.
    for (const auto& m : server_->Msgs().All())
        if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == type) found.push_back(&m);
    return found;
}

int CombatHost::CountClass(const std::string& className) {
    return static_cast<int>(server_->FindByClass(className).size());
}

}  // namespace combat_test
