// The Iron participant: the talker (chatter, the add_two_ints service and position) and, in a
// namespace of its own, a position logger built against another geometry_msgs: a different type
// hash for the same Point. Every endpoint announces its type hash.
#include "ros2_nodes.h"
#include "ros2_type_hashes.h"

std::vector<Ros2Node> ros2_demo_nodes() {
    return {
        {"/",
         "talker",
         {{Ros2Role::publisher, "/chatter", Ros2Interface::string, ROS2_HASH_STRING, 2},
          {Ros2Role::service, "/add_two_ints", Ros2Interface::add_two_ints, ROS2_HASH_ADD_TWO_INTS, 0},
          {Ros2Role::publisher, "/position", Ros2Interface::point, ROS2_HASH_POINT_TALKER, 1}}},
        {"/robot",
         "position_logger",
         {{Ros2Role::subscription, "/position", Ros2Interface::point, ROS2_HASH_POINT_LOGGER, 0}}},
    };
}

const Ros2CommonTypeHashes ROS2_COMMON_TYPE_HASHES{ROS2_HASH_PARTICIPANT_ENTITIES_INFO, ROS2_HASH_LOG,
                                                   ROS2_HASH_PARAMETER_EVENT};
