// When discovery has settled: no new entity for a while. A consumer of the monitor's record
// changes: every info change is checked against the number of records the registries hold, and a
// different number stamps the time of the last new entity.
#pragma once

#include <atomic>
#include <chrono>

#include "orrery_monitor.h"

// Fills the three info-changed slots of listener; the other slots stay null.
void discovery_settle_listener(orrery_monitor_listener *listener);

// Blocks until the number of records has not changed for quiet (counted from the call at the
// earliest), until limit has passed since the call, or until *stop (when given) is set. True when
// discovery settled.
bool discovery_settle_wait(std::chrono::milliseconds quiet, std::chrono::milliseconds limit,
                           const std::atomic<bool> *stop = nullptr);
