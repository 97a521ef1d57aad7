// What a ROS 2 node offers, read from the DDS names of its writers and readers, as ROS 2
// engineers list it: publishers and subscribers of topics, the services it serves and the ones it
// calls (clients). Plain functions of strings: no threads, no DDS calls.
#pragma once

#include <string>
#include <vector>

// One writer or reader of the node, by its DDS names.
struct RosEndpointNames {
    std::string topic, type;
    bool writer;
};

// A topic or service by its ROS 2 names ("/chatter", "std_msgs/msg/String"); a name that is not
// ROS 2's keeps its DDS text.
struct RosInterface {
    std::string name, type;
    bool operator==(const RosInterface &other) const { return name == other.name && type == other.type; }
};

struct RosNodeInterfaces {
    std::vector<RosInterface> publishers, subscribers, services, clients;
};

// A service's request reader or reply writer makes the node its server; its request writer or
// reply reader, its client (each service once, its type without "(request)" or "(response)"). Every
// other writer publishes and every other reader subscribes, action parts and plain DDS topics
// included. Each list in the order of the endpoints.
RosNodeInterfaces ros_node_interfaces(const std::vector<RosEndpointNames> &endpoints);
