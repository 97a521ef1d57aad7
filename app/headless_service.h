// The --no-window launch mode: the monitor as a service, without a window, until a stop signal.
#pragma once

#include "launch_options.h"

// Joins the configured domain and keeps the registries as the window would, sweeping out the
// records gone for longer than the retention, until SIGINT or SIGTERM; then tears the monitor
// down (its participant leaves the domain at once). Returns 0 after a stop signal,
// EXIT_CANNOT_RUN when the configuration, the logger or the monitor cannot be made (the reason
// logged and on standard error). No GTK is initialised, so no display is needed. Expects the
// configuration files chosen (orrery_choose_config_files).
int run_headless_service(const LaunchOptions &options);
