// What the agent learns about the participant's entities from Cyclone: its writers and readers,
// their monitoring keys and their type hashes.
#pragma once

#include <dds/dds.h>

#include <array>
#include <vector>

namespace monitoring_agent {

using Key = std::array<unsigned char, 16>;

struct Endpoint {
    dds_entity_t entity;
    bool is_writer;
};

// The writers and readers of participant, except those under skipped_publisher.
std::vector<Endpoint> list_endpoints(dds_entity_t participant, dds_entity_t skipped_publisher);

// The participant's key: its GUID prefix, then four zero bytes.
Key participant_key(dds_entity_t participant);
// A writer's or reader's key: its GUID prefix, then its entity id in reverse byte order.
Key endpoint_key(dds_entity_t endpoint);

// The equivalence hash of the entity's XTypes type identifier (complete, else minimal) in the
// first 14 bytes; all zero when Cyclone has no type information for it.
std::array<unsigned char, 16> type_hash(dds_entity_t endpoint);

}  // namespace monitoring_agent
