// The explosives tests' fixture: a wide deathmatch room where a thrower
// picks up the weapon under test (and whatever else lies at the pick-up
// spot), then stands at his own spot; the blasts, beams and fades the
// clients got, the objects in the world and the kill lines to read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firearms_host.h"

namespace host_test {

class ExplosivesTest : public FirearmsTest {
protected:
    // The inside of the room, and where the pick-ups lie.
    const Vector kRoomMin{-768, -768, 0};
    const Vector kRoomMax{768, 768, 384};
    const Vector kPickupAt{-700, -700, 20};
    // Far corners for the spawn points, away from where the tests throw.
    const Vector kFarStartA{700, 700, 36};
    const Vector kFarStartB{-700, 700, 36};

    void SetUp() override {
        FirearmsTest::SetUp();
        S().Command("deathmatch 1");
        S().Command("sr_spawnkilltime 0");
        S().Command("sr_guns \"\"");
        S().Command("sr_ammo \"\"");
        for (const char* rune : {"cbar", "gren", "357", "health", "armor", "shotty"})
            S().Command(std::string("sr_rune_") + rune + " 0");
    }

    // The room with the two far spawn points.
    host::MapBuilder Arena() const {
        host::MapBuilder map;
        map.Room(kRoomMin, kRoomMax);
        map.PointEntity("info_player_deathmatch", kFarStartA);
        map.PointEntity("info_player_deathmatch", kFarStartB);
        return map;
    }

    // Starts the map with the pick-ups at kPickupAt, joins a player who
    // takes them and stands at `at` looking along `view`; his slot.
    int Join(const std::string& name, const Vector& at, const std::vector<const char*>& pickups,
             const Vector& view = Vector(0, 0, 0)) {
        const int slot = S().AddClient(name);
        RunFrames(5);
        if (!pickups.empty()) {
            S().SetPos(slot, kPickupAt + Vector(0, 0, 16), Vector(0, 0, 0));
            S().SetInput(slot, 0, 0, 0, 0, Vector(0, 0, 0));
            RunFrames(80);
        }
        Place(slot, at, view);
        return slot;
    }
    int Arm(host::MapBuilder map, const std::vector<const char*>& pickups, const Vector& at,
            const Vector& view = Vector(0, 0, 0), const std::string& name = "alice") {
        for (const char* pickup : pickups) map.PointEntity(pickup, kPickupAt);
        EXPECT_TRUE(StartMap(map, "arena"));
        return Join(name, at, pickups, view);
    }

    // The temporary effects of one kind sent so far, in order.
    std::vector<const host::RecordedMessage*> Effects(int kind) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == kind) found.push_back(&m);
        return found;
    }
    // Runs single frames until an entity of the class exists (at most the
    // given frames); its edict, or null.
    edict_s* RunUntilFound(const std::string& className, int frames) {
        for (int i = 0; i < frames; ++i) {
            const auto found = S().FindByClass(className);
            if (!found.empty()) return found.back();
            RunFrames(1);
        }
        const auto found = S().FindByClass(className);
        return found.empty() ? nullptr : found.back();
    }
    // Runs single frames until the count of explosions grows; the frame it
    // grew in, or -1.
    int RunUntilBlast(int frames) {
        const std::size_t before = Effects(TE_EXPLOSION).size();
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            if (Effects(TE_EXPLOSION).size() > before) return S().Frame();
        }
        return -1;
    }
    // The server log lines since the given count.
    std::vector<std::string> LogLinesSince(std::size_t count) {
        const auto& lines = S().Logs().LogLines();
        return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(count, lines.size())), lines.end());
    }
    // A kill line of killer on victim with the weapon's name.
    static bool IsKillLine(const std::string& line, const std::string& killer, const std::string& victim,
                           const std::string& weapon) {
        return line.find("\"" + killer + "<") == 0 && line.find("\" killed \"" + victim + "<") != std::string::npos &&
               line.find(" with \"" + weapon + "\"") != std::string::npos;
    }
    bool SawKill(std::size_t since, const std::string& killer, const std::string& victim, const std::string& weapon) {
        for (const std::string& line : LogLinesSince(since))
            if (IsKillLine(line, killer, victim, weapon)) return true;
        return false;
    }
    // The chat-area texts every client got ("TextMsg" of kind 3).
    std::vector<std::string> ChatTexts(int slot) const {
        std::vector<std::string> found;
        for (const auto* m : ToClient(slot, "TextMsg"))
            if (!m->writes.empty() && m->writes[0].ivalue == 3 && m->writes.size() > 1) found.push_back(m->writes[1].text);
        return found;
    }
};

}  // namespace host_test
