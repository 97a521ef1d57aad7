// The monitor's own logger "ORRERY", built from the /LOGGING section of the monitor's
// configuration. Until it exists, messages go to the library's LOG_CORE_GLOBAL_INSTANCE.
#pragma once

#include <atomic>

#include <norvadds/config_doc.h>
#include <norvadds/log_core.h>

// Null until created and after shutdown.
extern std::atomic<log_core *> ORRERY_LOG;

// Creates ORRERY_LOG once (under a one-byte spin lock). True when it exists on return; false
// only when the library refused to create it. An unusable /LOGGING section falls back to the
// warn level instead of failing.
bool orrery_logger_init();
// Detaches and destroys ORRERY_LOG; harmless before init or when repeated.
void orrery_logger_shutdown();

// Reads /LOGGING into logging, reporting each problem on the library's global logger.
bool config_logger(const config_doc *doc, log_core_config *logging);
