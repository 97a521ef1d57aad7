// The command line, parsed with GLib's option parser: --help and --version, the configuration
// files and the domain, the headless modes' options, and (for the window) --web and GTK's own
// options.
#pragma once

#include <cstdint>
#include <string>

struct LaunchOptions {
    bool show_version = false;
    bool no_window = false;    // the monitor as a service: headless until a stop signal
    int domain_id = -1;        // -1: the configuration's domain id
    std::string config_path;      // empty: MONITOR_CONFIG, else the working directory's, else /etc
    std::string dds_config_path;  // the same for the DDS library's file (MONITOR_VODAZADA_CONFIG)
    std::string snapshot_path;  // empty: open the window; "-": standard output
    double settle_sec = 3;
    double timeout_sec = 30;
    int web_port = 0;  // 0: the window on the display; else served to a browser on this port
    std::string web_address = "127.0.0.1";
    std::string record_path;  // empty: no recording
    std::string replay_path;  // empty: the live domain
    std::string replay_at;    // with --replay: seconds from the start or a clock time; empty: the end
    double replay_speed = 1;  // 0: as fast as possible
    std::string capture_topic;  // empty: no --capture
    uint64_t capture_count = 0;  // with --capture: stop after this many samples; 0: until a stop signal
    bool fail_on_warning = false;  // with --snapshot: exit status 1 for warnings of the match analysis too
    int metrics_port = -1;  // -1: no HTTP endpoint; 0: on a free port the system picks
    std::string metrics_address = "127.0.0.1";
    bool metrics_per_endpoint = true;  // false with --metrics-detail=topic
};

// Fills options from the command line; false with *error set when it is not valid. --help
// prints the options and ends the process with status 0, as GLib does.
bool parse_launch_options(int argc, char **argv, LaunchOptions *options, std::string *error);
