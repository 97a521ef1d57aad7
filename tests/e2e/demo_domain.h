// The demo domain for end-to-end tests: the demo's scenario (two QoS clashes, a type clash, a
// participant that leaves and comes back, one without the agent, the ROS 2 participants of
// Iron and Humble, ddsperf beside them) on a domain of the test's own, on the loopback
// configuration.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "orrery_monitor.h"
#include "test_support.h"

namespace e2e {

// Writes the scenario and the DDS library's file into dir; returns the command line that starts
// the demo launcher (demo_exe) on them.
std::vector<std::string> demo_command(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                      int leave_every_sec);
// The same for a scenario of the caller's (whose domain_id it sets).
std::vector<std::string> demo_command_of(const std::string &demo_exe, const test_support::TempDir &dir, int domain_id,
                                         const std::string &scenario);

// What the monitor knows of the demo's processes; the caller holds the monitor's lock.
// The participant whose name holds name_part ("(/demotalker)"), alive or gone, or null.
const DomainParticipantInfo *demo_participant(orrery_monitor &monitor, const std::string &name_part,
                                              bool alive = true);
// The owner's writer or reader of the topic, alive or gone, or null (also for a null owner).
template <typename Record>
Record *endpoint_on_topic(const EndpointRegistry<Record> &registry, const char *topic,
                          const DomainParticipantInfo *owner, bool alive = true) {
    Record *found = nullptr;
    if (owner == nullptr) return found;
    registry.walk([&](Record *record) {
        if (std::strcmp(record->topic_name, topic) == 0 && record->is_alive() == alive &&
            same_participant_prefix(record->get_entity_key(), owner->get_entity_key()))
            found = record;
    });
    return found;
}

}  // namespace e2e
