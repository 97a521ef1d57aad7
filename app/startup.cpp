#include "startup.h"

#include <cstdlib>

#include <norvadds/dds.h>
#include <norvadds/file_utils.h>

#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"

namespace {

const char DEFAULT_DDS_CONFIG_PATH[] = "monitor_vodazada.yaml";
const char FALLBACK_DDS_CONFIG_PATH[] = "/etc/dizirare/dds-tools/monitor/monitor_vodazada.yaml";

// Releases everything in its fixed order; every step tolerates what was never created.
void teardown() {
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    dds_DomainParticipantFactory_shutdown();
}

}  // namespace

void orrery_export_dds_config() {
    const char *path = getenv("MONITOR_VODAZADA_CONFIG");
    if (path == nullptr) path = DEFAULT_DDS_CONFIG_PATH;
    if (!file_exists(path)) path = FALLBACK_DDS_CONFIG_PATH;
    setenv("VODAZADA_CONFIG", path, 1);
}

int orrery_main() {
    orrery_export_dds_config();
    if (!orrery_config_init()) {
        ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR,
                         "Main Cannot initialize monitor configuration");
    } else if (!orrery_logger_init()) {
        ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR,
                         "Main Cannot initialize monitor logger");
        orrery_logger_shutdown();
    } else {
        orrery_monitor_init(nullptr);
        if (orrery_monitor_get_instance() == nullptr)
            ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "Main Cannot create monitor module");
    }
    teardown();
    return 0;
}
