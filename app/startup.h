// Start-up and teardown of the monitor on the process's main thread.
#pragma once

// The exit status when the monitor could not run (command line, configuration, DDS, file).
const int EXIT_CANNOT_RUN = 2;

// Points the DDS library at its configuration file: MONITOR_VODAZADA_CONFIG, else
// "monitor_vodazada.yaml", else (when the chosen file does not exist) the fixed path under
// /etc, exported as VODAZADA_CONFIG.
void orrery_export_dds_config();

// Loads the monitor's configuration and creates its logger; false, with the reason logged, when
// either fails.
bool orrery_start_shell();

// Releases everything in its fixed order; every step tolerates what was never created.
void orrery_teardown();

// Runs the monitor from start-up to teardown as the command line asks: the window (exit status
// 0 however it ends; with --web in a browser page, 2 when the page cannot be served),
// --version, the headless snapshot (see headless_snapshot.h) or the capture of a topic's samples
// (headless_capture.h).
int orrery_main(int argc, char **argv);
