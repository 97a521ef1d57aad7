// Label values of the records that every family shares.
#pragma once

#include <string>

#include "orrery_monitor.h"

// The host a record runs on, as its bytes came (label values go through valid_utf8 once the
// lock is released): its participant's host label, or for a writer or reader whose participant
// discovery has not reported, the address its key's first four bytes hold. The caller holds the
// monitor's lock.
std::string host_of(const orrery_monitor &monitor, const DDS_EntityKey_t &key);
