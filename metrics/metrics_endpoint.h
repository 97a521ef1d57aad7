// The monitor's HTTP endpoint, served by prometheus-cpp's Exposer (civetweb) on its own
// threads: /metrics (monitor_metrics.h in the text format, written by prometheus-cpp's
// TextSerializer), /snapshot.json (the snapshot document of that moment, as --snapshot writes
// it) and /healthz ("ok" while the monitor runs, 503 before it exists and after it is gone).
// /metrics is answered by a request callback rather than by the Exposer's own handler, which
// adds series of its own (exposer_*, latencies in microseconds) outside the one prefix and the
// base units. One endpoint per process. Stop it (destroy it) before the monitor shuts down: a
// request under way holds the monitor's lock.
#pragma once

#include <memory>
#include <string>

#include <prometheus/exposer.h>

#include "metrics_settings.h"
#include "monitor_metrics.h"

class MetricsEndpoint {
public:
    // Serves at address:port (port 0: a free port the system picks). Null with *error set (the
    // address and the reason, such as a port already taken) when it cannot.
    static std::unique_ptr<MetricsEndpoint> start(const std::string &address, int port, MetricsSettings settings,
                                                  std::string *error);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint &) = delete;
    MetricsEndpoint &operator=(const MetricsEndpoint &) = delete;

    int port() const { return port_; }
    // "http://ADDRESS:PORT" (an IPv6 address in brackets).
    const std::string &url() const { return url_; }
    const MetricsSettings &settings() const { return settings_; }
    const MonitorMetrics &metrics() const { return metrics_; }

private:
    explicit MetricsEndpoint(MetricsSettings settings);

    MetricsSettings settings_;
    MonitorMetrics metrics_;
    std::unique_ptr<prometheus::Exposer> exposer_;
    int port_ = 0;
    std::string url_;
};
