// A ROS 2 node list ("ros_discovery_info") serialized as a ROS 2 participant sends it: CDR
// (XCDR1, little endian) after its encapsulation header, with Gids of 16 (Iron) or 24 (Humble)
// bytes. For tests and benchmarks that feed the monitor node lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entity_key.h"
#include "ros_discovery_info.h"

// The Gid of an entity: its key's 16 bytes (a GUID: prefix, then entity id).
RosGid gid_of(const DDS_EntityKey_t &key);

// The node list of the participant whose key is participant (its Gid), with the nodes given.
std::vector<uint8_t> node_list_bytes(const DDS_EntityKey_t &participant, const std::vector<RosNode> &nodes,
                                     size_t gid_size = 16);
