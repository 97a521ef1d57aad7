// The --metrics launch option: the HTTP endpoint (metrics_endpoint.h) for the whole run, in
// every launch mode. It is started before the mode runs, so that a port already taken is
// reported at once, and serves only the monitor's own metrics until the monitor exists;
// orrery_teardown stops it before the monitor shuts down.
#pragma once

#include <string>

#include "launch_options.h"
#include "replay_source.h"

// Starts the endpoint when the options ask for it, and says where on standard error. False with
// *error set (the address and the reason) when it cannot be served. replay: the recording
// replayed instead of the domain, or null.
bool metrics_start(const LaunchOptions &options, const ReplaySource *replay, std::string *error);

// Stops the endpoint once the requests under way are answered; harmless when none runs.
void metrics_stop();
