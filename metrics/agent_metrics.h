// What the monitoring agents report, as counters and gauges: per live writer and reader its
// sample and byte counters and its lost and rejected samples (left out with per_endpoint off,
// for very large domains), per live participant its CPU seconds and memory. Only records that
// have had a statistics sample appear: zeros before it are no data. The caller holds the
// monitor's lock.
#pragma once

#include <vector>

#include <prometheus/metric_family.h>

#include "orrery_monitor.h"

void add_agent_metrics(const orrery_monitor &monitor, bool per_endpoint,
                       std::vector<prometheus::MetricFamily> *families);
