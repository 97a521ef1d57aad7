/*
 * Loads the monitor's configuration into one calloc'd orrery_config published through the atomic
 * ORRERY_CONFIG. orrery_config_init picks the file with choose_config_file and parses it with
 * config_doc_create. It then reads the /MONITORING and /DATA_CAPTURE keys, then /LOGGING. Each
 * reader checks the key's representation before fetching it. On any failure init calls
 * orrery_config_shutdown, which leaves ORRERY_CONFIG null again.
 */
#include "orrery_config.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include <string>

#include "config_files.h"
#include "log_levels.h"
#include "orrery_log.h"

// Null until orrery_config_init stores its object.
std::atomic<orrery_config *> ORRERY_CONFIG{nullptr};

namespace {

const size_t KEY_PATH_SIZE = 256;
const char RETENTION_PATH[] = "/MONITORING/retention_seconds";
const int32_t DEFAULT_RETENTION_SECONDS = 600;

// Configuration messages go to the library's logger: the monitor's own does not exist yet.
#define CONFIG_LOG_ERROR(...) ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR, __VA_ARGS__)

void log_cannot_get(const char *path) { CONFIG_LOG_ERROR("Config Cannot get %s", path); }

// True when the representation mask config_doc_get_datatypes reports for path includes bit.
bool has_representation(const config_doc *doc, const char *path, uint32_t bit) {
    return (config_doc_get_datatypes(doc, path) & bit) != 0;
}

// Reads "<section><suffix>" as a signed 32-bit value; logs the key path on failure.
bool read_int32(const config_doc *doc, const char *section, const char *suffix, int32_t *out) {
    char path[KEY_PATH_SIZE] = {};
    snprintf(path, sizeof path, "%s%s", section, suffix);
    // Both the representation check and the getter must succeed; either failing logs the full
    // path, e.g. "/MONITORING/domain_id".
    if (has_representation(doc, path, CONFIG_DOC_INT32) && config_doc_get_int32(doc, path, out))
        return true;
    log_cannot_get(path);
    return false;
}

bool read_uint32(const config_doc *doc, const char *section, const char *suffix, uint32_t *out) {
    char path[KEY_PATH_SIZE] = {};
    snprintf(path, sizeof path, "%s%s", section, suffix);
    if (has_representation(doc, path, CONFIG_DOC_UINT32) && config_doc_get_uint32(doc, path, out))
        return true;
    log_cannot_get(path);
    return false;
}

bool read_string(const config_doc *doc, const char *section, const char *suffix,
                 const char **out) {
    char path[KEY_PATH_SIZE] = {};
    snprintf(path, sizeof path, "%s%s", section, suffix);
    if (config_string(doc, path, out)) return true;
    log_cannot_get(path);
    return false;
}

bool read_topic(const config_doc *doc, const char *topic, orrery_topic_config *out) {
    char section[KEY_PATH_SIZE] = {};
    // With topic "DataWriterDescription", the section is "/MONITORING/DataWriterDescription" and
    // the keys read are its /topic_name and /type_name.
    snprintf(section, sizeof section, "/MONITORING/%s", topic);
    // Short-circuit: when topic_name fails, type_name is not read, so that failure is the only one
    // logged for the topic.
    return read_string(doc, section, "/topic_name", &out->topic_name) &&
           read_string(doc, section, "/type_name", &out->type_name);
}

// The optional retention: absent means the default; present, a whole number of seconds, 0 or more.
bool read_retention(const config_doc *doc, int32_t *out) {
    // Only an absent key takes the default of 600; a key that is present with the wrong type fails
    // in read_int32 below.
    if (config_doc_type(doc, RETENTION_PATH) == CONFIG_DOC_UNDEFINED) {
        *out = DEFAULT_RETENTION_SECONDS;
        return true;
    }
    // Passing the whole path as section with an empty suffix makes read_int32 read RETENTION_PATH
    // itself.
    if (!read_int32(doc, RETENTION_PATH, "", out)) return false;
    if (*out >= 0) return true;
    // For example, -5 is logged as "[/MONITORING/retention_seconds: -5]" and rejected, while 0 is
    // accepted.
    CONFIG_LOG_ERROR("Config Invalid configuration. [%s: %d] cannot be a negative number of seconds",
                     RETENTION_PATH, *out);
    return false;
}

// The /MONITORING (retention optional) and /DATA_CAPTURE keys, in their fixed order, stopping at the first failure.
bool read_required_keys(orrery_config *config) {
    const config_doc *doc = config->doc;
    // && stops at the first failing key, so only that key is logged and the later fields keep
    // calloc's zeros.
    return read_int32(doc, "/MONITORING", "/domain_id", &config->domain_id) &&
           read_topic(doc, "DomainParticipantDescription", &config->participant_description) &&
           read_topic(doc, "DataWriterDescription", &config->datawriter_description) &&
           read_topic(doc, "DataReaderDescription", &config->datareader_description) &&
           read_topic(doc, "DomainParticipantEntityStatistics", &config->participant_statistics) &&
           read_topic(doc, "DataWriterEntityStatistics", &config->datawriter_statistics) &&
           read_topic(doc, "DataReaderEntityStatistics", &config->datareader_statistics) &&
           read_retention(doc, &config->retention_seconds) &&
           read_int32(doc, "/DATA_CAPTURE", "/time_based_filter/minimum_separation/sec",
                      &config->capture_minimum_separation_sec) &&
           read_uint32(doc, "/DATA_CAPTURE", "/time_based_filter/minimum_separation/nanosec",
                       &config->capture_minimum_separation_nanosec);
}

bool read_logging_file_keys(log_core_config *logging, const config_doc *doc) {
    // Failures here are not logged, so config_logging's generic /LOGGING message is their only
    // report.
    return config_string(doc, "/LOGGING/file/path", &logging->path) &&
           has_representation(doc, "/LOGGING/file/max_size", CONFIG_DOC_UINT64) &&
           config_doc_get_uint64(doc, "/LOGGING/file/max_size", &logging->max_size) &&
           has_representation(doc, "/LOGGING/file/max_rotation", CONFIG_DOC_UINT64) &&
           config_doc_get_uint64(doc, "/LOGGING/file/max_rotation", &logging->max_rotation) &&
           has_representation(doc, "/LOGGING/file/max_lifespan", CONFIG_DOC_INT32) &&
           config_doc_get_int32(doc, "/LOGGING/file/max_lifespan", &logging->max_lifespan);
}

// The /LOGGING checks without the closing generic message.
bool check_logging(log_core_config *logging, const config_doc *doc) {
    const char *type = nullptr;
    if (!config_string(doc, "/LOGGING/type", &type)) return false;
    // Any type other than "file" (case ignored) becomes console logging rather than an error.
    logging->type = strcasecmp(type, "file") == 0 ? LOG_CORE_TYPE_FILE : LOG_CORE_TYPE_CONSOLE;

    const char *level = nullptr;
    if (!config_string(doc, "/LOGGING/level", &level)) return false;
    if (!log_level_from_name(level, &logging->level)) {
        CONFIG_LOG_ERROR("Config Invalid configuration. [%s: %s] cannot be represented by logger level",
                         "/LOGGING/level", level);
        return false;
    }
    // Console logging needs only type and level; the file keys are not consulted.
    if (logging->type != LOG_CORE_TYPE_FILE) return true;
    return read_logging_file_keys(logging, doc);
}

}  // namespace

bool config_string(const config_doc *doc, const char *path, const char **out) {
    // Missing keys and non-string values both return false without logging; callers decide what to
    // report.
    if (!has_representation(doc, path, CONFIG_DOC_STRING)) return false;
    const char *text = config_doc_get(doc, path);
    if (text == nullptr) return false;
    *out = text;
    return true;
}

bool config_logging(log_core_config *logging, const config_doc *doc) {
    // Every /LOGGING failure ends with this generic message, after any specific one such as an
    // unknown level.
    if (check_logging(logging, doc)) return true;
    CONFIG_LOG_ERROR("Config Invalid configuration. [%s] cannot be represented by logger",
                     "/LOGGING");
    return false;
}

bool orrery_config_init() {
    // A second call returns true without rereading the file.
    if (ORRERY_CONFIG.load() != nullptr) return true;
    // calloc zeroes every field, so doc is null until parsed and shutdown can release a
    // half-filled object.
    auto *config = static_cast<orrery_config *>(calloc(1, sizeof(orrery_config)));
    if (config == nullptr) return false;
    // Published before any key is read; on failure, shutdown takes it back.
    ORRERY_CONFIG.store(config);

    ChosenConfigFile file;
    std::string error;
    // With an empty option value, only MONITOR_CONFIG, the working-directory monitor.yaml or the
    // fallback path can choose the file.
    if (!choose_config_file(MONITOR_CONFIG_FILE, "", &file, &error)) {
        CONFIG_LOG_ERROR("Config %s", error.c_str());
        orrery_config_shutdown();
        return false;
    }
    config->doc = config_doc_create(file.path.c_str());
    if (config->doc == nullptr) {
        CONFIG_LOG_ERROR("Config Cannot read monitor.yaml");
        orrery_config_shutdown();
        return false;
    }
    // Logging is checked only after every required key has been read.
    if (!read_required_keys(config) || !config_logging(&config->logging, config->doc)) {
        orrery_config_shutdown();
        return false;
    }
    return true;
}

void orrery_config_shutdown() {
    // exchange takes the pointer and leaves null in one step, so a repeated shutdown returns at
    // once and only one caller frees the object.
    orrery_config *config = ORRERY_CONFIG.exchange(nullptr);
    if (config == nullptr) return;
    if (config->doc != nullptr) config_doc_destroy(config->doc);
    free(config);
}
