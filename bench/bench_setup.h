// Set-up shared by the benchmarks: the monitor's configuration and the DDS library's, written
// into a folder of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A monitor on the in-process transport that logs errors only.
void configure_inprocess_monitor(const char *folder);

// A monitor on the cyclone transport, on domain, with the monitoring topics' real names, that
// logs errors only. cyclone_xml: the Cyclone DDS configuration (empty: Cyclone's own rules).
// Sets MONITOR_CONFIG, VODAZADA_CONFIG and MONITOR_VODAZADA_CONFIG, for this process and the
// monitor executables it starts.
void configure_cyclone_monitor(const char *folder, int domain, const std::string &cyclone_xml);

// Cyclone DDS on loopback only: no multicast, unicast discovery to localhost, with room for
// max_participants participant indexes (each process of the domain takes one per participant).
std::string loopback_cyclone_xml(int max_participants);

// Set-up of a benchmark that starts the monitor executable on loopback, on domain: Cyclone's
// configuration (loopback_cyclone_xml) for this process and its helpers (CYCLONEDDS_URI) and
// for the monitor, the monitor's files in /tmp/<name>.<pid>, and the environment GTK wants
// under Xvfb. Returns the folder, for the caller to remove.
std::string configure_monitor_run(const char *name, int domain, int max_participants);

// Copies a configuration or scenario file of domain 0 ("domain_id: 0") to target, on domain.
void copy_with_domain(const std::string &source, const std::string &target, int domain);

// A number a benchmark lets the environment set: the variable when it is set to a number from 1,
// else default_value.
int bench_setting(const char *variable, int default_value);
// Rounds of a benchmark: VODAZADA_BENCH_ROUNDS, else default_rounds (fewer rounds for a quick
// figure).
int bench_rounds(int default_rounds);

// Removes a recording the monitor wrote, with its SQLite log files.
void remove_recording(const std::string &path);

// This process's resident set in KiB, read after malloc_trim has handed freed memory back.
long trimmed_rss_kb();

// The wall time of one run of step, in milliseconds.
double elapsed_ms(const std::function<void()> &step);
// The median of the figures (the upper one of an even count), and the value below which the
// given share (0..1) of them fall; 0 for none.
double median(std::vector<double> figures);
double percentile(std::vector<double> figures, double share);
