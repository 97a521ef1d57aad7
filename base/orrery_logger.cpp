/*
 * Builds the process-wide logger ORRERY_LOG from the /LOGGING section of the loaded configuration,
 * and tears it down. orrery_logger_init checks the atomic pointer, then takes a one-byte spin lock
 * and checks again, so concurrent first calls create one logger. create_logger starts from the
 * library's stdout defaults and overlays what config_logger reads, using the warn level when no
 * configuration is loaded or the section is unusable. config_logger reads type and level, and for
 * the file type also the path and limits, reporting each problem on the library's global logger.
 */
#include "orrery_logger.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log_levels.h"
#include "orrery_config.h"
#include "orrery_log.h"

std::atomic<log_core *> ORRERY_LOG{nullptr};

namespace {

// 0 means free and 1 means held; a spinning caller keeps swapping in 1 until the old value it gets
// back is 0.
std::atomic<uint8_t> logger_lock{0};

// Holds the log file path handed to the library, so that it outlives the document's string.
char file_path[1024];

const size_t KEY_PATH_SIZE = 256;
// The level used when the section cannot be read; it equals ORRERY_LOG_WARN.
const int32_t FALLBACK_LEVEL = 3;

#define LOGGER_LOG_ERROR(...) ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR, __VA_ARGS__)

void acquire_logger_lock() {
    while (logger_lock.exchange(1, std::memory_order_acq_rel) != 0) {
    }
}

void release_logger_lock() { logger_lock.store(0, std::memory_order_release); }

// Reads a text key, reporting an undefined node or one that is not a string.
bool read_text(const config_doc *doc, const char *suffix, const char **out) {
    char path[KEY_PATH_SIZE] = {};
    // The suffix is appended to the section, so "/level" gives "/LOGGING/level".
    snprintf(path, sizeof path, "/LOGGING%s", suffix);
    if (config_doc_type(doc, path) == CONFIG_DOC_UNDEFINED) {
        LOGGER_LOG_ERROR("Invalid configuration. [%s] is undefined.", path);
        return false;
    }
    *out = config_doc_get(doc, path);
    if (*out == nullptr) {
        LOGGER_LOG_ERROR("Invalid configuration. [%s] cannot be represented by string in yaml", path);
        return false;
    }
    return true;
}

bool read_file_limits(const config_doc *doc, log_core_config *logging) {
    const char *size = "/LOGGING/file/max_size";
    const char *rotation = "/LOGGING/file/max_rotation";
    const char *lifespan = "/LOGGING/file/max_lifespan";
    // Each limit's type is checked before it is read. The first mismatch returns false with no
    // message of its own, and the generic /LOGGING message follows from config_logger.
    if ((config_doc_get_datatypes(doc, size) & CONFIG_DOC_UINT64) == 0) return false;
    config_doc_get_uint64(doc, size, &logging->max_size);
    if ((config_doc_get_datatypes(doc, rotation) & CONFIG_DOC_UINT64) == 0) return false;
    config_doc_get_uint64(doc, rotation, &logging->max_rotation);
    if ((config_doc_get_datatypes(doc, lifespan) & CONFIG_DOC_INT32) == 0) return false;
    config_doc_get_int32(doc, lifespan, &logging->max_lifespan);
    return true;
}

// The /LOGGING reading without the closing generic message.
bool read_logging(const config_doc *doc, log_core_config *logging) {
    const char *type = nullptr;
    if (!read_text(doc, "/type", &type)) return false;
    // The comparison ignores case, so "File" selects the file type, while any other text, such as
    // "syslog", selects the console.
    logging->type = strcasecmp(type, "file") == 0 ? LOG_CORE_TYPE_FILE : LOG_CORE_TYPE_CONSOLE;

    const char *level = nullptr;
    if (!read_text(doc, "/level", &level)) return false;
    if (!log_level_from_name(level, &logging->level)) {
        LOGGER_LOG_ERROR("Invalid configuration. [%s: %s] cannot be represented by logger level",
                         "/LOGGING/level", level);
        return false;
    }
    // For the console, the path and the file limits are neither read nor required.
    if (logging->type != LOG_CORE_TYPE_FILE) return true;

    const char *path = nullptr;
    if (!read_text(doc, "/file/path", &path)) return false;
    // The zeroed buffer and the size minus one bound keep the copy terminated. A longer path is
    // cut to 1023 characters.
    memset(file_path, 0, sizeof file_path);
    strncpy(file_path, path, sizeof file_path - 1);
    logging->path = file_path;
    return read_file_limits(doc, logging);
}

// Creation under the lock: the configuration (or the warn level without one), then the logger.
bool create_logger() {
    log_core_config logging;
    log_core_default_config_stdout(&logging);
    orrery_config *config = ORRERY_CONFIG.load();
    if (config == nullptr || !config_logger(config->doc, &logging)) logging.level = FALLBACK_LEVEL;
    logging.name = "ORRERY";
    log_core *logger = log_core_create(&logging, "ORRERY");
    // The pointer is stored even when it is null, so a failed creation leaves ORRERY_LOG empty and
    // a later init tries again.
    ORRERY_LOG.store(logger);
    if (logger == nullptr) {
        fwrite("Failed to create norvadds logger\n", 1, 33, stderr);
        return false;
    }
    return true;
}

}  // namespace

bool config_logger(const config_doc *doc, log_core_config *logging) {
    if (read_logging(doc, logging)) return true;
    LOGGER_LOG_ERROR("Invalid configuration. [%s] cannot be represented by logger", "/LOGGING");
    return false;
}

bool orrery_logger_init() {
    if (ORRERY_LOG.load() != nullptr) return true;
    acquire_logger_lock();
    // This second check catches a logger that another thread created between the unlocked check
    // and taking the lock.
    bool created = ORRERY_LOG.load() != nullptr || create_logger();
    release_logger_lock();
    return created;
}

void orrery_logger_shutdown() {
    // The logger is detached before it is destroyed, so a repeated or concurrent shutdown finds
    // null and destroys nothing.
    log_core *logger = ORRERY_LOG.exchange(nullptr);
    if (logger != nullptr) log_core_destroy(logger);
}
