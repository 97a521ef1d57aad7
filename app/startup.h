// Start-up and teardown of the monitor on the process's main thread.
#pragma once

// Points the DDS library at its configuration file: MONITOR_VODAZADA_CONFIG, else
// "monitor_vodazada.yaml", else (when the chosen file does not exist) the fixed path under
// /etc, exported as VODAZADA_CONFIG.
void orrery_export_dds_config();

// Runs the monitor from start-up to teardown. Always returns the exit status 0.
int orrery_main();
