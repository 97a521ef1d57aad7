// A change of a participant's ROS 2 nodes (a new list, or nodes that left forgotten), carried to
// its writers and readers: each one the nodes named before or after learns its node now, and the
// listener hears of the participant and of each writer and reader whose node changed. The
// caller holds the monitor's lock.
#pragma once

#include <functional>

#include "orrery_monitor.h"

// change: changes participant->ros_nodes; returns whether it changed anything (nothing is
// reported otherwise).
void change_ros_nodes(orrery_monitor *monitor, DomainParticipantInfo *participant,
                      const std::function<bool()> &change);
