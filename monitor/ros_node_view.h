// The writers and readers a ROS 2 node lists, found in the monitor's registries, with what the
// node offers (ros_node_interfaces.h). The caller holds the monitor's lock.
#pragma once

#include "orrery_monitor.h"
#include "ros_node_interfaces.h"

struct RosNodeView {
    RosNodeInterfaces interfaces;
    size_t not_discovered = 0;  // listed by the node, not (yet) announced by DDS discovery
};

RosNodeView ros_node_view(const orrery_monitor &monitor, const RosNodeEntry &node);
