// Start-up and teardown of the monitor on the process's main thread.
#pragma once

#include <string>

#include "launch_options.h"

// The exit status when the monitor could not run (command line, configuration, DDS, file).
const int EXIT_CANNOT_RUN = 2;

// Chooses the two configuration files (config_files.h) with the command line's --config and
// --dds-config: the DDS library's path exported as VODAZADA_CONFIG for the library, the
// monitor's as MONITOR_CONFIG when --config named it. False with *error set when an option or a
// variable names a file that does not exist.
bool orrery_choose_config_files(const LaunchOptions &options, std::string *error);

// Loads the monitor's configuration, puts --domain in place of its domain id and creates its
// logger, then logs the files and the domain; false, with the reason logged, when either fails.
bool orrery_start_shell(const LaunchOptions &options);

// Releases everything in its fixed order; every step tolerates what was never created.
void orrery_teardown();

// Runs the monitor from start-up to teardown as the command line asks: the window (exit status
// 0 however it ends; with --web in a browser page, 2 when the page cannot be served),
// --version, the headless snapshot (see headless_snapshot.h), the capture of a topic's samples
// (headless_capture.h) or the service (headless_service.h).
int orrery_main(int argc, char **argv);
