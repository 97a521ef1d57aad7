// The level names of the monitor's configuration and their logger levels. "fatal" is 6: the
// logger has no level 5.
#pragma once

#include <cstdint>

struct log_level_item {
    const char *name;
    int32_t level;
};

extern const log_level_item LOG_LEVEL_ITEMS[6];

// Looks the name up ignoring case; false when it is not a level name.
bool log_level_from_name(const char *name, int32_t *level);
