// Writing to a logger, following the rule that the level is tested before anything is
// formatted. A null logger writes nothing.
#pragma once

#include <norvadds/log_core.h>

#define ORRERY_LOG_WRITE(logger, message_level, ...)                                 \
    do {                                                                             \
        log_core *orrery_log_target_ = (logger);                                     \
        if (orrery_log_target_ != nullptr && orrery_log_target_->level <= (message_level)) \
            log_core_write(orrery_log_target_, (message_level), 0, 0, 0, __VA_ARGS__); \
    } while (0)

#define ORRERY_LOG_VERBOSE 0
#define ORRERY_LOG_DEBUG 1
#define ORRERY_LOG_INFO 2
#define ORRERY_LOG_WARN 3
#define ORRERY_LOG_ERROR 4
#define ORRERY_LOG_FATAL 6
