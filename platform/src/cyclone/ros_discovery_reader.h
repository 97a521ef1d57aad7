// Feeds the library's reader of ROS 2's node lists from the DDS topic "ros_discovery_info": a
// Cyclone reader of the serialized type (see serialized_sertype.h), RELIABLE and TRANSIENT_LOCAL
// so that it gets each ROS 2 participant's current list when it joins. Each sample goes to the
// library reader as its bytes, under the key of the participant that wrote it. Cyclone calls
// the listener on its own threads.
#pragma once

#include <dds/dds.h>

#include <mutex>

#include "host_addresses.h"
#include "reader.h"

namespace norvadds {

class RosDiscoveryReader {
public:
    RosDiscoveryReader(Reader &target, const HostAddresses &addresses);
    RosDiscoveryReader(const RosDiscoveryReader &) = delete;
    RosDiscoveryReader &operator=(const RosDiscoveryReader &) = delete;

    // Creates the topic and reader on cyclone_participant (deleted with it). false, with the
    // reason logged, when either cannot be made.
    bool start(dds_entity_t cyclone_participant);

private:
    static void on_data_available(dds_entity_t reader, void *self);
    void take_all(dds_entity_t reader);
    void deliver(dds_entity_t reader, const ddsi_serdata *sample, const dds_sample_info_t &info);

    Reader &target_;
    const HostAddresses &addresses_;
    std::mutex take_mutex_;  // one take-and-deliver pass at a time keeps samples in order
};

}  // namespace norvadds
