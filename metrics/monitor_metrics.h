// The monitor's records as Prometheus metrics, computed when a scrape asks: a prometheus-cpp
// Collectable whose Collect() runs on the HTTP server's thread. It takes the monitor's lock a
// slice at a time, for the counts of the domain and its match analysis, then for the agents'
// statistics, and builds the families after each (domain_metrics.h, agent_metrics.h), plus the
// monitor's own: discovery samples handled, recording drops and build information. Before the monitor exists (start-up) and after it is gone, only the
// monitor's own families are served.
#pragma once

#include <vector>

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include "metrics_settings.h"

class MonitorMetrics : public prometheus::Collectable {
public:
    explicit MonitorMetrics(MetricsSettings settings) : settings_(std::move(settings)) {}
    std::vector<prometheus::MetricFamily> Collect() const override;

private:
    MetricsSettings settings_;
};
