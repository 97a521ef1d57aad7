/*
 * Builds the Prometheus families a scrape returns. Collect fetches the monitor instance, always
 * adds the monitor's own families, and only when the instance exists adds the domain counts and
 * then the agents' statistics, each read by its own call before its families are built. The
 * settings supply the version label, whether per-endpoint series appear, and a recording callback
 * asked afresh at each scrape.
 */
#include "monitor_metrics.h"

#include "agent_metrics.h"
#include "domain_metrics.h"
#include "metric_family.h"
#include "orrery_monitor.h"

namespace {

void add_own_metrics(const orrery_monitor *monitor, const MetricsSettings &settings,
                     std::vector<prometheus::MetricFamily> *families) {
    prometheus::MetricFamily build = gauge_family("vodazada_build_info", "The monitor's version; always 1");
    add_sample(build, {{"version", settings.version}}, 1);
    families->push_back(std::move(build));
    if (monitor != nullptr) {
        prometheus::MetricFamily handled = counter_family(
            "vodazada_discovery_samples_total", "Discovery samples (and ROS 2 node lists) the monitor has handled");
        // The counter is read atomically on its own, without taking the monitor's lock.
        add_sample(handled, {}, monitor->discovery_samples_handled.load(std::memory_order_relaxed));
        families->push_back(std::move(handled));
    }
    // An unset callback and one returning nullopt both leave the recording family out.
    std::optional<SnapshotRecording> recording = settings.recording ? settings.recording() : std::nullopt;
    if (recording) {
        prometheus::MetricFamily dropped = counter_family(
            "vodazada_recording_dropped_samples_total",
            "Samples the recording dropped (its queue was full): so far while recording, in the whole file in a replay");
        add_sample(dropped, {}, recording->dropped_samples);
        families->push_back(std::move(dropped));
    }
}

}  // namespace

std::vector<prometheus::MetricFamily> MonitorMetrics::Collect() const {
    std::vector<prometheus::MetricFamily> families;
    orrery_monitor *monitor = orrery_monitor_get_instance();
    add_own_metrics(monitor, settings_, &families);
    // With no monitor only the own families go out; the domain and agent readers are given a live
    // monitor.
    if (monitor == nullptr) return families;
    add_domain_metrics(count_domain(*monitor), &families);
    add_agent_metrics(read_agent_statistics(*monitor, settings_.per_endpoint), &families);
    return families;
}
