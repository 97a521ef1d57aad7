// The headless launch mode: the monitor without a window, a JSON snapshot once discovery
// settles, and an exit status a CI job can test.
#pragma once

#include "launch_options.h"
#include "replay_source.h"

// Exit status when the snapshot lists a finding; 0 when it lists none.
const int EXIT_FINDINGS = 1;

// Joins the configured domain, waits until no new entity appeared for the settle time (at most
// the timeout) or, with a replay, replays the recording up to the moment asked, writes the snapshot to options.snapshot_path and tears the monitor down. No GTK
// is initialised, so no display is needed. Standard output carries the snapshot alone: whatever
// else would go there (console log lines) goes to standard error. Returns 0, EXIT_FINDINGS or
// EXIT_CANNOT_RUN (the reason on standard error). Expects the DDS configuration path exported.
int run_headless_snapshot(const LaunchOptions &options, const ReplaySource *replay);
