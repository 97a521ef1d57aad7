// The "Matches" section of the details of a writer or reader: each counterpart on its topic (its
// participant, host and key) with DDS's verdict on the pair and every reason, in words. GTK-free;
// the caller holds the monitor's lock.
#pragma once

#include <string>

#include "orrery_monitor.h"

std::string matches_text(const orrery_monitor &monitor, const DataWriterInfo &writer);
std::string matches_text(const orrery_monitor &monitor, const DataReaderInfo &reader);
