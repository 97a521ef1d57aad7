// Feeds one of the library's discovery readers from one Cyclone DDS built-in topic. Cyclone
// calls the listener on its own threads; each call takes every waiting sample, converts it and
// delivers it with its instance key. Entities of the local participant are skipped.
#pragma once

#include <dds/dds.h>

#include <array>
#include <mutex>

#include "host_addresses.h"
#include "reader.h"

namespace norvadds {

// A participant's instance key: its GUID prefix and four zero bytes (host address not applied).
InstanceKey participant_key(const dds_guid_t &guid);
// A writer's or reader's instance key: GUID prefix, then the entity id's bytes reversed (host
// address not applied).
InstanceKey endpoint_key(const dds_guid_t &guid);

enum class DiscoveryTopic { participant, publication, subscription };

class DiscoveryFeed {
public:
    DiscoveryFeed(DiscoveryTopic topic, Reader &target, HostAddresses &addresses);
    DiscoveryFeed(const DiscoveryFeed &) = delete;
    DiscoveryFeed &operator=(const DiscoveryFeed &) = delete;

    // Creates the built-in topic reader on cyclone_participant (deleted with it), then takes
    // what it already holds. false, with the reason logged, when the reader cannot be made.
    bool start(dds_entity_t cyclone_participant);

private:
    static void on_data_available(dds_entity_t reader, void *feed);
    void take_all(dds_entity_t reader);
    void deliver(const void *sample, const dds_sample_info_t &info);
    void learn_host_address(const dds_builtintopic_participant_t &sample);
    void deliver_participant(const dds_builtintopic_participant_t &sample, bool alive);
    template <typename Sample>
    void deliver_endpoint(const dds_builtintopic_endpoint_t &sample, bool alive);

    const DiscoveryTopic topic_;
    Reader &target_;
    HostAddresses &addresses_;
    std::array<unsigned char, 12> own_prefix_ = {};
    std::mutex take_mutex_;  // one take-and-deliver pass at a time keeps samples in order
};

}  // namespace norvadds
