// One library participant on the Cyclone DDS network: a Cyclone participant on the same domain
// with the library participant's user data and name, feeding its discovery readers, its reader
// of ROS 2's node lists and, with the monitoring subscription, its monitoring readers.
#pragma once

#include <dds/dds.h>

#include <memory>
#include <vector>

#include "discovery_feed.h"
#include "host_addresses.h"
#include "participant.h"
#include "ros_discovery_reader.h"

namespace norvadds {

class CycloneParticipant {
public:
    CycloneParticipant(Participant &participant, HostAddresses &addresses, bool monitoring);
    // Deletes the Cyclone participant; Cyclone waits for running listeners, so none delivers
    // afterwards.
    ~CycloneParticipant();
    CycloneParticipant(const CycloneParticipant &) = delete;
    CycloneParticipant &operator=(const CycloneParticipant &) = delete;

    // (Re)creates the Cyclone participant with the library participant's current name: Cyclone
    // cannot rename a participant that exists, so a rename makes a new one, which peers see as
    // a new participant. false, with the reason logged, on failure.
    bool start();
    bool started() const { return entity_ > 0; }
    // The Cyclone participant, or 0 before start.
    dds_entity_t entity() const { return entity_; }

private:
    void stop();
    bool start_feeds();
    bool start_ros_discovery_reader();

    Participant &participant_;
    HostAddresses &addresses_;
    const bool monitoring_;
    dds_entity_t entity_ = 0;
    std::vector<std::unique_ptr<DiscoveryFeed>> feeds_;
    std::unique_ptr<RosDiscoveryReader> ros_discovery_reader_;
};

}  // namespace norvadds
