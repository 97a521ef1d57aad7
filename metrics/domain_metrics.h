// The domain as discovery and the match analysis see it: participants, writers and readers by
// host and status, the findings by kind and severity, and per topic its live writers and
// readers with its matched and unmatched pairs. The same analysis as the snapshot's
// (topic_analysis.h), so that the two agree. The caller holds the monitor's lock.
#pragma once

#include <vector>

#include <prometheus/metric_family.h>

#include "orrery_monitor.h"

void add_domain_metrics(const orrery_monitor &monitor, std::vector<prometheus::MetricFamily> *families);
