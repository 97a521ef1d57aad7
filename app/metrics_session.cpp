/*
 * Keeps the run's one metrics endpoint in a file-level pointer: metrics_start builds its settings
 * from the launch options and the replay, and metrics_stop resets it.
 */
#include "metrics_session.h"

#include <cstdio>
#include <memory>

#include "metrics_endpoint.h"
#include "recording_note.h"

namespace {

std::unique_ptr<MetricsEndpoint> endpoint;

}  // namespace

bool metrics_start(const LaunchOptions &options, const ReplaySource *replay, std::string *error) {
    if (options.metrics_port < 0) return true;
    MetricsSettings settings;
    settings.version = VODAZADA_VERSION;
    settings.per_endpoint = options.metrics_per_endpoint;
    // The lambdas hold only the replay pointer, so the ReplaySource must outlive the endpoint;
    // with no replay, the note reports a recording in progress or nothing.
    if (replay != nullptr) settings.domain_id = [replay] { return replay->file().domain_id(); };
    settings.recording = [replay] { return recording_note(replay, nullptr); };
    endpoint = MetricsEndpoint::start(options.metrics_address, options.metrics_port, std::move(settings), error);
    if (endpoint == nullptr) return false;
    fprintf(stderr, "vodazada_monitor: metrics served at %s/metrics\n", endpoint->url().c_str());
    return true;
}

void metrics_stop() { endpoint.reset(); }
