// The firearm tests' fixture: a deathmatch room with a weapon lying where
// the shooter stands, a shooter who picks it up and a target across the
// room; fire, reload and read the events, the HUD messages, the sounds and
// the host's trace record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "engine/util.h"
#include "host/runtime.h"
#include "support/fixture.h"

namespace host_test {

class FirearmsTest : public HostTest {
protected:
    static constexpr float kStand = 36.f;
    // The shooter stands at kShooterAt facing +x; the target at kTargetAt.
    const Vector kShooterAt{-200, 0, kStand};
    const Vector kTargetAt{-100, 0, kStand};

    // Starts the room with the weapon (and any extra pick-ups) under the
    // shooter, joins him and lets him pick it up; his slot.
    int Arm(const char* weaponClass, const std::vector<const char*>& extras = {}, bool deathmatch = true) {
        return ArmIn(Room(), weaponClass, extras, deathmatch);
    }
    // The same in a room a test built from Room().
    int ArmIn(host::MapBuilder map, const char* weaponClass, const std::vector<const char*>& extras = {},
              bool deathmatch = true) {
        S().Command(deathmatch ? "deathmatch 1" : "deathmatch 0");
        S().Command("sr_spawnkilltime 0");
        // No spawn equipment: these tests hand out what they need.
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
        // A hit in the chest counts plain, whatever the skill.
        S().Command("sk_monster_chest1 1; sk_monster_chest2 1; sk_monster_chest3 1");
        map.PointEntity(weaponClass, Vector(-380, -200, 20));
        for (const char* extra : extras) map.PointEntity(extra, Vector(-380, -200, 20));
        EXPECT_TRUE(StartMap(map));
        const int slot = S().AddClient("alice");
        RunFrames(5);
        S().SetPos(slot, Vector(-380, -200, kStand), Vector(0, 0, 0));
        RunFrames(80);  // picked up, drawn, and the draw's delay over
        Place(slot, kShooterAt);
        return slot;
    }
    void Place(int slot, const Vector& at, const Vector& view = Vector(0, 0, 0)) {
        S().SetPos(slot, at, view);
        S().SetInput(slot, 0, 0, 0, 0, view);
        RunFrames(1);
    }
    int Target(const char* name = "bob") {
        const int slot = S().AddClient(name);
        RunFrames(5);
        Place(slot, kTargetAt, Vector(0, 180, 0));
        return slot;
    }
    // Holds buttons for the frames, then lets go for one frame.
    void Hold(int slot, int buttons, int frames, const Vector& view = Vector(0, 0, 0)) {
        S().SetInput(slot, 0, 0, 0, buttons, view);
        RunFrames(frames);
        S().SetInput(slot, 0, 0, 0, 0, view);
        RunFrames(1);
    }
    void Press(int slot, int buttons) { Hold(slot, buttons, 1); }

    int EventIndex(const std::string& name) const {
        for (const host::Precache& p : server_->Precaches())
            if (p.kind == "event" && p.name == name) return p.index;
        return -1;
    }
    std::vector<host::EventRecord> Events(const std::string& name) {
        std::vector<host::EventRecord> found;
        const int index = EventIndex(name);
        for (const host::EventRecord& e : R().events)
            if (e.index == index) found.push_back(e);
        return found;
    }
    std::vector<const host::RecordedMessage*> ToClient(int slot, const std::string& name) const {
        std::vector<const host::RecordedMessage*> found;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->name == name) found.push_back(m);
        return found;
    }
    // The clip of the last "CurWeapon" (255 for none), -1 before any.
    int Clip(int slot) const {
        const auto sent = ToClient(slot, "CurWeapon");
        return sent.empty() ? -1 : sent.back()->writes.at(2).ivalue;
    }
    int WeaponId(int slot) const {
        const auto sent = ToClient(slot, "CurWeapon");
        return sent.empty() ? -1 : sent.back()->writes.at(1).ivalue;
    }
    // The last "AmmoX" count for an ammunition index, -1 before any.
    int Reserve(int slot, int ammoIndex) const {
        int count = -1;
        for (const auto* m : ToClient(slot, "AmmoX"))
            if (m->writes.at(0).ivalue == ammoIndex) count = m->writes.at(1).ivalue;
        return count;
    }
    // The row of "WeaponList" the client got for a weapon class (null before).
    const host::RecordedMessage* ListRow(int slot, const std::string& className) const {
        for (const auto* m : ToClient(slot, "WeaponList"))
            if (m->writes.at(0).text == className) return m;
        return nullptr;
    }
    // The ammunition index of a weapon's primary (or secondary) kind, by its row.
    int AmmoIndexOf(int slot, const std::string& className, bool secondary = false) const {
        const auto* row = ListRow(slot, className);
        return row ? row->writes.at(secondary ? 3 : 1).ivalue : -1;
    }
    int SoundCount(const std::string& sample) const {
        int n = 0;
        for (const host::SoundRecord& s : server_->Sounds())
            if (s.sample == sample) n++;
        return n;
    }
    float Health(int slot) { return S().ClientEdict(slot)->vars.health; }
    entvars_s& V(int slot) { return S().ClientEdict(slot)->vars; }
    // The last weapon animation sent to the client (engine message 35).
    int LastWeaponAnim(int slot) const {
        int anim = -1;
        for (const auto* m : server_->ClientMessages(slot))
            if (m->type == SVC_WEAPONANIM && m->name.empty()) anim = m->writes.at(0).ivalue;
        return anim;
    }

    // The line traces the shooter's bullets made since the traces were cleared:
    // those that start at his gun.
    std::vector<host::TraceRecord> ShotTraces(int slot) {
        std::vector<host::TraceRecord> found;
        const Vector gun = V(slot).origin + V(slot).view_ofs;
        for (const host::TraceRecord& t : S().Traces())
            if (std::string(t.kind) == "line" && (t.start - gun).Length() < 0.01f) found.push_back(t);
        return found;
    }
    // Where the pellets of a shot fired level along +x from the gun go, by
    // the shared random numbers of seed: the far end of each pellet's line.
    static std::vector<Vector> PelletEnds(unsigned seed, int pellets, const Vector& gun, const Vector& spread,
                                          float distance) {
        const Vector forward(1, 0, 0), right(0, -1, 0), up(0, 0, 1);
        std::vector<Vector> ends;
        for (int shot = 1; shot <= pellets; ++shot) {
            const unsigned s = seed + static_cast<unsigned>(shot);
            const float x = UTIL_SharedRandomFloat(s, -0.5f, 0.5f) + UTIL_SharedRandomFloat(s + 1, -0.5f, 0.5f);
            const float y = UTIL_SharedRandomFloat(s + 2, -0.5f, 0.5f) + UTIL_SharedRandomFloat(s + 3, -0.5f, 0.5f);
            ends.push_back(gun + (forward + right * (x * spread.x) + up * (y * spread.y)) * distance);
        }
        return ends;
    }
    unsigned Seed(int slot) { return R().clients.LastSeed(slot); }
};

}  // namespace host_test
