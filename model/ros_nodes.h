// The ROS 2 nodes of one participant as the monitor keeps them: each node's full name and the
// keys of the writers and readers it owns, in the monitor's key form; a node the participant's
// list no longer holds is kept, not alive, as a record that left is. Plain data: no threads, no
// DDS calls.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "entity_key.h"
#include "ros_discovery_info.h"

struct RosNodeEntry {
    std::string name;  // "/talker", "/robot/position_logger"
    std::vector<DDS_EntityKey_t> writers, readers;
    bool alive = true;  // false once the participant's list left it out
    std::chrono::steady_clock::time_point not_alive_since{};
};

using RosNodes = std::vector<RosNodeEntry>;

// "/talker" for namespace "/" and name "talker", "/robot/position_logger" for "/robot" and
// "position_logger": the namespace without its trailing '/', then '/', then the name.
std::string ros_node_full_name(const std::string &name_space, const std::string &name);

// The decoded node list of the participant whose key is participant_key. The list's Gids carry
// the participant's GUID prefix as the participant sent it, while the monitor's keys may carry
// another one (the host address in bytes 0-3): a Gid with the list's own prefix takes the key's
// prefix; any other keeps its bytes.
RosNodes ros_nodes_of(const ParticipantEntitiesInfo &info, const DDS_EntityKey_t &participant_key);

// The nodes of a new list, then the nodes of the previous one it leaves out, not alive (since
// now, or since they left).
RosNodes ros_nodes_after(const RosNodes &previous, RosNodes listed, std::chrono::steady_clock::time_point now);

// The name of the node that owns the writer or reader, or empty when no node lists it: the first
// node that lists it (ros_nodes_after puts the nodes in the list before those that left).
std::string ros_node_owning(const RosNodes &nodes, const DDS_EntityKey_t &endpoint_key);

// The owner of each writer and reader the nodes list, by the same rule, for many at once.
using RosNodeOwners = std::unordered_map<DDS_EntityKey_t, std::string, EntityKeyHash, EntityKeyEqual>;
RosNodeOwners ros_node_owners(const RosNodes &nodes);
