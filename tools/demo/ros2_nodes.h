// The ROS 2 nodes of the demo's ROS 2 participant program, as data. The program is built twice:
// demo_ros2_iron (ros2_iron.cpp: 16-byte Gids, type hashes in the endpoints' user data) and
// demo_ros2_humble (ros2_humble.cpp: 24-byte Gids, no type hashes); each build defines its nodes.
#pragma once

#include <string>
#include <vector>

// The ROS 2 interfaces the demo knows: four messages and one service type.
enum class Ros2Interface { string, point, log, parameter_event, add_two_ints };

// What a node does under a name: publishes or subscribes a topic, serves or calls a service.
enum class Ros2Role { publisher, subscription, service, client };

struct Ros2Endpoint {
    Ros2Role role;
    std::string name;  // the ROS 2 name: "/chatter", "/add_two_ints"
    Ros2Interface interface;
    const char *type_hash;  // "RIHS01_..." in the user data, or nullptr for none
    double rate_hz;         // publishers and clients: samples or requests per second; 0: none
};

struct Ros2Node {
    std::string name_space;  // "/", "/robot"
    std::string name;
    std::vector<Ros2Endpoint> endpoints;
};

// This build's nodes, in the order they start; SIGUSR1 removes the last one still there. Each
// node also has the writers every ROS 2 node has, on "/rosout" and "/parameter_events".
std::vector<Ros2Node> ros2_demo_nodes();

// This build's type hashes of the types every participant or node has, or nullptr for none:
// the node lists' (for the participant's "ros_discovery_info" writer and reader), the logs' and
// the parameter events'.
struct Ros2CommonTypeHashes {
    const char *participant_entities_info, *log, *parameter_event;
};
extern const Ros2CommonTypeHashes ROS2_COMMON_TYPE_HASHES;
