// Label values of the records that every family shares.
#pragma once

#include <string>

#include "orrery_monitor.h"

// The host a record runs on, as valid UTF-8: its participant's host label, or for a writer or
// reader whose participant discovery has not reported, the address its key's first four bytes
// hold. The caller holds the monitor's lock.
std::string host_label(const orrery_monitor &monitor, const DDS_EntityKey_t &key);
