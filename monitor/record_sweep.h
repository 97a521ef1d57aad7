// The retention sweep: records that have not been alive for longer than the retention leave the
// registries, so that memory stays flat while a domain churns, and so do the ROS 2 nodes that
// left a participant's list that long ago. Writers and readers go first; a
// participant goes only once none of its writers and readers is left in the registries; an alive
// record never goes. Each record that leaves is handed to the listener's removed slot, which
// deletes it once its outputs have let go of it (or deleted at once without a slot).
#pragma once

#include <chrono>
#include <cstddef>

#include "orrery_monitor.h"

// How often the monitor sweeps, in the window and as a service.
const std::chrono::seconds RECORD_SWEEP_INTERVAL{5};

// Sweeps once, under the monitor's lock (taken here), as of now. A zero retention keeps every
// record. Returns how many records left.
size_t sweep_records(orrery_monitor *monitor, EntityInfo::Clock::time_point now, std::chrono::seconds retention);
// Every record leaves the same way, alive or not (a replay starting again from the beginning).
// Takes the monitor's lock. Returns how many records left.
size_t clear_records(orrery_monitor *monitor);
