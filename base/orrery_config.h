// The monitor's own configuration file: located, checked key by key (all-or-nothing) and kept
// in one process-wide record for the whole run.
#pragma once

#include <atomic>
#include <cstdint>

#include <norvadds/config_doc.h>
#include <norvadds/log_core.h>

// Topic and type names of one monitoring topic; they point into the configuration document.
struct orrery_topic_config {
    const char *topic_name;
    const char *type_name;
};

struct orrery_config {
    config_doc *doc;  // owned; every string below points into it
    int32_t domain_id;
    orrery_topic_config participant_description;
    orrery_topic_config datawriter_description;
    orrery_topic_config datareader_description;
    orrery_topic_config participant_statistics;
    orrery_topic_config datawriter_statistics;
    orrery_topic_config datareader_statistics;
    int32_t retention_seconds;  // how long a record stays once not alive; 0: for ever
    int32_t capture_minimum_separation_sec;
    uint32_t capture_minimum_separation_nanosec;
    log_core_config logging;
};

// Null while no configuration is loaded.
extern std::atomic<orrery_config *> ORRERY_CONFIG;

// Loads and checks the file MONITOR_CONFIG names (which must exist), else "monitor.yaml", else
// the fixed path under /etc (config_files.h). True when ORRERY_CONFIG holds a complete record (also when already loaded).
bool orrery_config_init();
// Releases the record and its document; harmless when nothing is loaded.
void orrery_config_shutdown();

// True and *out set when the node at path reads as a non-null string; *out untouched otherwise.
bool config_string(const config_doc *doc, const char *path, const char **out);
// Checks the /LOGGING section and fills logging from it. Messages go to the library's global
// logger.
bool config_logging(log_core_config *logging, const config_doc *doc);
