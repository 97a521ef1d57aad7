// Set-up shared by the benchmarks: the monitor's configuration and the DDS library's, written
// into a folder of their own, for a monitor on the in-process transport that logs errors only.
#pragma once

void configure_inprocess_monitor(const char *folder);
