// The ROS 2 side of the snapshot: the ROS 2 names of a topic, writer or reader beside their DDS
// names, and a participant's nodes with what each offers. The caller holds the monitor's lock.
#pragma once

#include <nlohmann/json.hpp>

#include "orrery_monitor.h"

// "/chatter" for "rt/chatter"; null for a plain DDS name.
nlohmann::ordered_json ros_topic_json(const std::string &dds_topic);
// {"topic": "/chatter", "type": "std_msgs/msg/String"}, null where a name is not ROS 2's; null
// when neither is.
nlohmann::ordered_json ros_name_json(const std::string &dds_topic, const std::string &dds_type);
// The participant's nodes, in its list's order: "name", "writers" and "readers" (the keys the
// node lists), "publishers", "subscribers", "services", "clients" (each {"name", "type"}).
nlohmann::ordered_json ros_nodes_json(const orrery_monitor &monitor, const DomainParticipantInfo &participant);
