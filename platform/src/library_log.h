// The library's own messages on LOG_CORE_GLOBAL_INSTANCE. The level is checked first so that a
// message the logger drops is not formatted at all.
#pragma once

#include "norvadds/log_core.h"

#define NORVADDS_LOG(message_level, ...)                                                     \
    do {                                                                                     \
        if (LOG_CORE_GLOBAL_INSTANCE->level <= (message_level))                              \
            log_core_write(LOG_CORE_GLOBAL_INSTANCE, (message_level), 0, 0, 0, __VA_ARGS__); \
    } while (0)
