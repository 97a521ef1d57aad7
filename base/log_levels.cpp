/*
 * Maps level names to logger levels by a case-insensitive scan of the six entries; the first match
 * wins, and *level is untouched when none matches.
 */
#include "log_levels.h"

#include <strings.h>

const log_level_item LOG_LEVEL_ITEMS[6] = {
    {"verbose", 0}, {"debug", 1}, {"info", 2}, {"warn", 3}, {"error", 4}, {"fatal", 6},
};

bool log_level_from_name(const char *name, int32_t *level) {
    for (const log_level_item &item : LOG_LEVEL_ITEMS) {
        if (strcasecmp(name, item.name) == 0) {
            *level = item.level;
            return true;
        }
    }
    return false;
}
