// The Humble participant: a listener of chatter and a client of the add_two_ints service, one
// request a second. Humble announces no type hashes.
#include "ros2_nodes.h"

std::vector<Ros2Node> ros2_demo_nodes() {
    return {
        {"/", "listener", {{Ros2Role::subscription, "/chatter", Ros2Interface::string, nullptr, 0}}},
        {"/", "add_two_ints_client", {{Ros2Role::client, "/add_two_ints", Ros2Interface::add_two_ints, nullptr, 1}}},
    };
}

const Ros2CommonTypeHashes ROS2_COMMON_TYPE_HASHES{nullptr, nullptr, nullptr};
