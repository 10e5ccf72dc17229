// A fixture for the effect entities through the host: a room, entities
// used by name, and the temporary effects they send, read by position
// (write 0 is the effect's type).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/const.h"
#include "support/fixture.h"

namespace host_test {

class EffectsTest : public HostTest {
protected:
    edict_s* Named(const std::string& name) {
        auto found = S().FindByTargetname(name);
        return found.empty() ? nullptr : found[0];
    }
    void Use(const std::string& name) {
        edict_s* e = Named(name);
        ASSERT_NE(e, nullptr) << name;
        S().Entries().DispatchUse(e, nullptr);
    }
    float Now() { return S().Globals().time; }

    // The temporary effects of one type sent so far, in order.
    std::vector<const host::RecordedMessage*> Effects(int type) const {
        std::vector<const host::RecordedMessage*> found;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty() && m.writes[0].ivalue == type) found.push_back(&m);
        return found;
    }
    // Every temporary effect's type, in order.
    std::vector<int> EffectTypes() const {
        std::vector<int> types;
        for (const host::RecordedMessage& m : server_->Msgs().All())
            if (m.type == SVC_TEMPENTITY && !m.writes.empty()) types.push_back(m.writes[0].ivalue);
        return types;
    }
    static int I(const host::RecordedMessage* m, std::size_t write) { return m->writes.at(write).ivalue; }
    static float F(const host::RecordedMessage* m, std::size_t write) { return m->writes.at(write).fvalue; }
    // The three coordinates starting at a write.
    static Vector At(const host::RecordedMessage* m, std::size_t write) {
        return Vector(F(m, write), F(m, write + 1), F(m, write + 2));
    }
    int ModelIndex(const std::string& name) const {
        for (const auto& p : server_->Precaches())
            if (p.kind == "model" && p.name == name) return p.index;
        return -1;
    }
    // Joins a player standing at a point.
    int Join(const std::string& name, const Vector& at) {
        const int slot = S().AddClient(name);
        EXPECT_GT(slot, 0);
        RunFrames(3);
        S().SetPos(slot, at);
        RunFrames(1);
        return slot;
    }
    float Health(int slot) { return S().ClientEdict(slot)->vars.health; }
};

}  // namespace host_test
