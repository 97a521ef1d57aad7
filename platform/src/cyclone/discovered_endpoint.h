// A writer or reader that Cyclone DDS has discovered, found by the key the library's discovery
// gives it (GUID prefix with the host address in bytes 0-3, entity id reversed), with what a
// capture of its topic needs: names, partitions and the type information it announced.
#pragma once

#include <dds/dds.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_addresses.h"

namespace norvadds {

struct TypeInformationDeleter {
    void operator()(dds_typeinfo_t *information) const;
};
using TypeInformation = std::unique_ptr<dds_typeinfo_t, TypeInformationDeleter>;

struct DiscoveredEndpoint {
    std::string topic_name;
    std::string type_name;
    std::vector<std::string> partitions;  // empty: the default partition
    bool keyed;                           // from its entity kind; Cyclone matches only alike
    TypeInformation type_information;     // null when it announced none
};

// Reads the DCPSPublication (writer) or DCPSSubscription (reader) built-in topic through a
// reader made for the call. nullopt when no live endpoint has the key.
std::optional<DiscoveredEndpoint> find_discovered_endpoint(dds_entity_t cyclone_participant,
                                                           const std::array<unsigned char, 16> &key,
                                                           bool writer, const HostAddresses &addresses);

}  // namespace norvadds
